/*
 * Joins an XQUICKFILTERCLASS filter to a Qt browse view. QuickFilterWindowsSide is handed to the
 * filter as its side, so the filter asks these windows for its input, save and load dialogs,
 * popups and status text. QuickFilterWindows in turn watches the view's keys and the keys and
 * clicks of registered entry regions, and passes them to the filter. Each call that may run the
 * program's code goes through CallOut's survives or answerOr, and the objects named to CallOut are
 * touched afterwards only when it reports they still exist. Dialogs live in a HeldWindow on the
 * view and run modally, and filterGone is checked again after every wait.
 */
#include "extensions/QuickFilterWindows.h"

#include "controls/Images.h"
#include "extensions/PictureText.h"
#include "runtime/BrowseView.h"
#include "runtime/DateTime.h"
#include "runtime/CallOut.h"
#include "runtime/Dialogs.h"
#include "runtime/HeldWindow.h"
#include "runtime/WindowManager.h"

#include <QCheckBox>
#include <QComboBox>
#include <QCursor>
#include <QDialog>
#include <QDialogButtonBox>
#include <QDoubleValidator>
#include <QFormLayout>
#include <QHBoxLayout>
#include <QHeaderView>
#include <QKeyEvent>
#include <QLabel>
#include <QLineEdit>
#include <QListWidget>
#include <QMenu>
#include <QMouseEvent>
#include <QPlainTextEdit>
#include <QPushButton>
#include <QSignalBlocker>
#include <QTableWidget>
#include <QVBoxLayout>

namespace ext {

// The filter's side as these windows give it.
class QuickFilterWindowsSide : public QuickFilterSide {
public:
    // Made by QuickFilterWindows' constructor and owned through m_side, so the reference to the
    // windows cannot outlive them.
    explicit QuickFilterWindowsSide(QuickFilterWindows& windows) : w(windows) {}

    int inputWindow(bool wildcard, const XFILTERENTRY& e, QString& low, QString& high) override
    {
        // Passes on the dialog's answer: 0 for a search, 1 for a range, 2 for cancelled or a
        // filter that went.
        return w.inputWindow(wildcard, e, low, high);
    }
    // The windows' own code may end them, with this side.
    void saveWindow() override
    {
        // The quick list is refilled only when the windows outlived the dialog, since
        // fillQuickList reads their members.
        if (CallOut(&w).survives([&] { w.saveWindow(); }))
            w.fillQuickList();
    }
    void loadWindow() override
    {
        if (CallOut(&w).survives([&] { w.loadWindow(); }))
            w.fillQuickList();
    }
    QString showPopup(vrt::PopupMenu& menu) override
    {
        // ask answers 0 when nothing was chosen, which gives an empty name.
        const int id = menu.ask(QCursor::pos(), &w.m_view);
        return id ? menu.item(id)->name : QString();
    }
    int regionPopup(const QStringList& items) override
    {
        const vrt::HeldWindow<QMenu> menu(&w.m_view);
        // Actions carry i + 1 so that 0 stays free for no choice: picking the third item returns
        // 3.
        for (int i = 0; i < items.size(); ++i)
            menu->addAction(items[i])->setData(i + 1);
        const QAction* chosen = nullptr;
        // Both a menu ended during exec and a menu dismissed without a choice give 0.
        if (!CallOut(menu.get()).survives([&] { chosen = menu->exec(QCursor::pos()); }) || !chosen)
            return 0;
        return chosen->data().toInt();
    }
    void showStatus(const QString& text) override
    {
        if (w.m_status) {
            w.m_status->setText(text);
            // HIDESTATUS keeps the label hidden even though its text is updated.
            w.m_status->setVisible(!w.m_filter.HIDESTATUS);
        }
    }
    void inform(const QString& text, const QString& caption) override
    {
        vrt::message(text, caption, vrt::Icon::Information);
    }
    QString columnHeader(int column) override
    {
        // Header text for the column as the view's model gives it, for the horizontal header's
        // display role.
        return w.m_view.model()->headerData(column, Qt::Horizontal, Qt::DisplayRole).toString();
    }
    // The filter's texts stay as its group gives them.
    QString translate(const QString& text) override { return text; }

private:
    QuickFilterWindows& w;
};

QuickFilterWindows::QuickFilterWindows(XQUICKFILTERCLASS& filter, vrt::BrowseView& view, QLabel* status)
    : QObject(&view), m_filter(filter), m_filterLife(filter.lifeToken()), m_side(std::make_unique<QuickFilterWindowsSide>(*this)), m_view(view),
      m_status(status)
{
    // The side is registered before anything here can call back into the filter. The event filter
    // is installed only if the windows outlive the first status update.
    m_filter.setSide(m_side.get());
    // The status label is the program's: showing or hiding it may run its code.
    if (CallOut(this).survives([&] { m_side->showStatus(m_filter.STATUSTEXT); }))
        m_view.installEventFilter(this);
}

// The side detaches itself from the filter as it goes, whichever of the two ends first.
QuickFilterWindows::~QuickFilterWindows() = default;

void QuickFilterWindows::setQuickList(QComboBox* list)
{
    // The list is filled before the connection is made, and the activated signal comes only from
    // the user's choices, so filling does not reach takeQuickList.
    m_quickList = list;
    fillQuickList();
    connect(list, &QComboBox::activated, this, [this](int index) {
        if (!filterGone() && CallOut(this, m_filter).survives([&] { m_filter.takeQuickList(index); }))
            m_view.syncSelection();
    });
}

void QuickFilterWindows::fillQuickList()
{
    if (!m_quickList || filterGone())
        return;
    // Filling reads the saved filters and may tell the user of a fault: the program's code then
    // runs and may end the filter, these windows or the list.
    int selected = 0;
    // SETQUICKLIST refreshes the filter's FL entries and answers the row to select; nothing of the
    // list is touched if the call ended the filter, these windows or the list.
    if (!CallOut(this, m_filter, m_quickList).survives([&] { selected = m_filter.SETQUICKLIST(); }))
        return;
    // Other connections to the list see no signals while it is cleared and refilled.
    QSignalBlocker block(m_quickList.data());
    m_quickList->clear();
    // Rows follow FL's order, which is the order in which selected indexes them.
    for (const auto& entry : m_filter.FL)
        m_quickList->addItem(entry.FILTERNAME);
    m_quickList->setCurrentIndex(selected);
}

int QuickFilterWindows::keyCode(int key, Qt::KeyboardModifiers modifiers)
{
    // Only Shift, Control and Alt are kept, so Meta or keypad modifiers do not change the code:
    // for example, Shift+F3 gives the combined value of Shift with Key_F3.
    return QKeyCombination(modifiers & (Qt::ShiftModifier | Qt::ControlModifier | Qt::AltModifier), Qt::Key(key))
        .toCombined();
}

void QuickFilterWindows::addRegion(QWidget* entry, int control, QColor colour)
{
    QPalette palette = entry->palette();
    palette.setColor(QPalette::Base, colour);
    entry->setPalette(palette);
    QCursor pointer = Qt::PointingHandCursor;
    // A CURSOR image that loads becomes the cursor with its hot spot at the top-left; an empty
    // name or a null image keeps the pointing hand.
    if (!m_filter.CURSOR.isEmpty())
        if (const QPixmap image = controls::imageIcon(QString(), m_filter.CURSOR).pixmap(32, 32); !image.isNull())
            pointer = QCursor(image, 0, 0);
    entry->setCursor(pointer);
    entry->installEventFilter(this);
    // eventFilter looks up the control number by widget and passes it to TAKEREGIONKEY or
    // TAKEREGIONCLICK.
    m_regions[entry] = control;
}

bool QuickFilterWindows::eventFilter(QObject* watched, QEvent* event)
{
    // These windows belong to the list's view and may outlive the filter.
    if (filterGone() || !m_side->attached())
        return QObject::eventFilter(watched, event);
    if (event->type() == QEvent::KeyPress) {
        auto* key = static_cast<QKeyEvent*>(event);
        const int code = keyCode(key->key(), key->modifiers());
        if (watched == &m_view) {
            // A view with no current index gives column -1, which is clamped to 0.
            const int column = std::max(0, m_view.currentIndex().column());
            // The key counts as handled when TAKEKEY says so, or when it changed the filter count
            // or the loaded state, read before and compared after.
            const int before = m_filter.FILTERNUM;
            const bool loaded = m_filter.FILTERLOADED;
            // The filter's windows run the program's code, which may end the view or the filter:
            // the key is then taken, and nothing of either is touched.
            bool handled = false;
            // When the call ended the view or the filter, the key is consumed and nothing more is
            // read.
            if (!CallOut(this, m_filter).survives([&] { handled = m_filter.TAKEKEY(code, column); }))
                return true;
            if (handled || before != m_filter.FILTERNUM || loaded != m_filter.FILTERLOADED) {
                m_view.syncSelection();
                return true;
            }
            // Keys the filter left alone reach the view as usual.
            return false;
        }
        const auto region = m_regions.find(watched);
        // Keys reach a region only while VORNISET is zero, and clicks only while it is set.
        if (region != m_regions.end() && !m_filter.VORNISET) {
            const XQUICKFILTERCLASS::Keys& k = m_filter.KEYS;
            // The field's own key is one of the region's keys too: it reaches TAKEDOUBLE.
            const XFILTERENTRY* own = m_filter.entryOfRegion(region->second);
            // Only the listed codes go to the filter; others reach the widget. answerOr gives
            // TAKEREGIONKEY's answer, or true when the call ended the objects.
            if (code == k.enable || code == k.enableInstring || code == k.enableInstringString ||
                code == k.enableWildcard || code == k.global || code == m_filter.CANCELLOADEDKEY ||
                code == m_filter.LOADFILTERKEY || code == m_filter.SAVEFILTERKEY || (own && own->FIELDDBLKEY && code == own->FIELDDBLKEY))
                return CallOut(this, m_filter).answerOr(true, [&] { return m_filter.TAKEREGIONKEY(code, region->second); });
        }
    } else if (event->type() == QEvent::MouseButtonPress) {
        const auto region = m_regions.find(watched);
        if (region != m_regions.end() && m_filter.VORNISET &&
            static_cast<QMouseEvent*>(event)->button() == Qt::LeftButton)
            return CallOut(this, m_filter).answerOr(true, [&] { return m_filter.TAKEREGIONCLICK(region->second); });
    }
    // Every other event, and every key or click on an unregistered widget, passes on unfiltered.
    return false;
}

int QuickFilterWindows::inputWindow(bool wildcard, const XFILTERENTRY& entry, QString& low, QString& high)
{
    // Returns 2 (cancelled) at once when the filter is gone, so low and high are left as they
    // were.
    if (filterGone())
        return 2;
    // What the window shows of the filter and its entry is read now: the filter may go while
    // the window is open.
    const int fieldType = entry.FIELDTYPE;
    const QString fieldPicture = entry.FIELDPICTURE;
    const QString searchTitle = m_filter.TRN(QStringLiteral("Search")), rangeTitle = m_filter.TRN(QStringLiteral("Numbers"));
    const QString searchPrompt = m_filter.TRN(QStringLiteral("Search :")), minPrompt = m_filter.TRN(QStringLiteral("Min :"));
    // The window, and this dialog with it, may go while it is open.
    vrt::HeldWindow<> held(&m_view);
    // Child widgets are created without parents and are taken over by the dialog when the layout
    // is set on it.
    QDialog& dialog = *held;
    dialog.setObjectName(QStringLiteral("QuickFilterSearch"));
    auto* lowPrompt = new QLabel(searchPrompt);
    auto* lowEdit = new QLineEdit(low);
    lowEdit->setObjectName(QStringLiteral("low"));
    auto* highPrompt = new QLabel(m_filter.TRN(QStringLiteral("Max :")));
    auto* highEdit = new QLineEdit(high);
    highEdit->setObjectName(QStringLiteral("high"));
    auto* apply = new QPushButton(m_filter.TRN(QStringLiteral("Apply filter")));
    apply->setObjectName(QStringLiteral("apply"));
    apply->setDefault(true);
    auto* cancel = new QPushButton(m_filter.TRN(QStringLiteral("Cancel operation")));
    cancel->setObjectName(QStringLiteral("cancel"));
    auto* range = new QPushButton(QStringLiteral("▼"));
    range->setObjectName(QStringLiteral("range"));
    range->setToolTip(m_filter.TRN(QStringLiteral("Od-do filter")));
    auto* grid = new QFormLayout;
    grid->addRow(lowPrompt, lowEdit);
    grid->addRow(highPrompt, highEdit);
    auto* buttons = new QHBoxLayout;
    buttons->addStretch();
    buttons->addWidget(range);
    buttons->addWidget(apply);
    buttons->addWidget(cancel);
    auto* layout = new QVBoxLayout(&dialog);
    layout->addLayout(grid);
    layout->addLayout(buttons);

    // Starts false on every call, so the dialog always opens in single-search mode.
    bool rangeMode = false;
    // Switches between one search entry and a min/max pair, and updates the title, the prompt and
    // the arrow to match.
    const auto setMode = [&](bool on) {
        rangeMode = on;
        highPrompt->setVisible(on);
        highEdit->setVisible(on);
        highEdit->setEnabled(on);
        dialog.setWindowTitle(on ? rangeTitle : searchTitle);
        lowPrompt->setText(on ? minPrompt : searchPrompt);
        range->setText(on ? QStringLiteral("▲") : QStringLiteral("▼"));
        // In range mode both entries take the field's picture: a date or time as the list
        // shows it, else a number.
        const bool dated = (fieldType == 1 && ext::picture::isDate(fieldPicture)) ||
                           (fieldType == 2 && ext::picture::isTime(fieldPicture));
        // The placeholder shows today in a date picture, or 9:30 in a time picture; it is empty
        // outside range mode or for undated fields.
        const QString example = !on || !dated    ? QString()
                                : fieldType == 1 ? ext::picture::writeDate(vrt::currentDay(), fieldPicture)
                                                 : ext::picture::writeTime(QTime(9, 30), fieldPicture);
        for (QLineEdit* e : {lowEdit, highEdit}) {
            // The old validator is deleted before a new one is set, so switching modes does not
            // pile up validators. Numbers are enforced only in range mode on undated fields.
            delete e->validator();
            e->setValidator(on && !dated ? new QDoubleValidator(e) : nullptr);
            e->setPlaceholderText(example);
        }
        // The text is selected so that typing replaces it.
        lowEdit->setFocus();
        lowEdit->selectAll();
    };
    setMode(false);
    // A wildcard search shows its own title in place of the search title.
    if (wildcard) {
        dialog.setWindowTitle(m_filter.TRN(QStringLiteral("WildCard")));
    }
    // With the range button hidden and disabled, rangeMode stays false and the answer can only be
    // 0 or 2.
    if (wildcard || fieldType == 4) { // only a text can be given
        range->hide();
        range->setEnabled(false);
    }
    // The default of 2 also covers the dialog closed by Escape or the title bar.
    int result = 2;
    // A filter that went takes no search: the window ends as cancelled.
    QObject::connect(range, &QPushButton::clicked, &dialog, [&] {
        if (filterGone())
            dialog.reject();
        else
            setMode(!rangeMode);
    });
    QObject::connect(apply, &QPushButton::clicked, &dialog, [&] {
        // For example, Apply in range mode with the filter still present gives 1 and accepts.
        result = filterGone() ? 2 : rangeMode ? 1 : 0;
        dialog.done(result == 2 ? QDialog::Rejected : QDialog::Accepted);
    });
    QObject::connect(cancel, &QPushButton::clicked, &dialog, [&] {
        result = 2;
        dialog.reject();
    });
    // When the dialog or the windows ended, or the filter went, the edits are not read and the
    // answer is 2.
    if (!CallOut(this, held.get()).survives([&] { vrt::runModal(dialog); }) || filterGone())
        return 2;
    // Reached for a cancel as well: low and high then take the edit texts while the answer stays
    // 2.
    low = lowEdit->text();
    high = highEdit->text();
    return result;
}

void QuickFilterWindows::saveWindow()
{
    if (filterGone())
        return;
    // The window, and this dialog with it, may go while it is open.
    vrt::HeldWindow<> held(&m_view);
    QDialog& dialog = *held;
    dialog.setObjectName(QStringLiteral("QuickFilterSave"));
    dialog.setWindowTitle(m_filter.TRN(QStringLiteral("Spremanje filtera")));
    // The name last entered is offered again for the next save.
    auto* name = new QLineEdit(m_lastName);
    name->setObjectName(QStringLiteral("name"));
    auto* makeDefault = new QCheckBox(m_filter.TRN(QStringLiteral(" Automatski učitaj ovaj filter kod otvaranja")));
    makeDefault->setObjectName(QStringLiteral("default"));
    auto* textPrompt = new QLabel(m_filter.TRN(QStringLiteral("Filter Text:")));
    // Read-only view of the global filter string, shown only when SHOWBODY is set.
    auto* text = new QPlainTextEdit(m_filter.GLOBALFILTERSTRING);
    text->setReadOnly(true);
    auto* ok = new QPushButton(m_filter.TRN(QStringLiteral("&Ok")));
    ok->setObjectName(QStringLiteral("ok"));
    auto* cancel = new QPushButton(m_filter.TRN(QStringLiteral("&Prekid")));
    auto* layout = new QVBoxLayout(&dialog);
    auto* form = new QFormLayout;
    form->addRow(m_filter.TRN(QStringLiteral("Naziv filtera")), name);
    form->addRow(QString(), makeDefault);
    layout->addLayout(form);
    layout->addWidget(textPrompt);
    layout->addWidget(text);
    textPrompt->setVisible(m_filter.SHOWBODY);
    text->setVisible(m_filter.SHOWBODY);
    auto* buttons = new QHBoxLayout;
    buttons->addStretch();
    buttons->addWidget(ok);
    buttons->addWidget(cancel);
    layout->addLayout(buttons);
    QObject::connect(ok, &QPushButton::clicked, &dialog, [&] {
        // A blank name is refused: focus returns to the name field and the dialog stays open.
        if (name->text().trimmed().isEmpty()) {
            name->setFocus();
            return;
        }
        // Remembered even if saving then fails. The dialog is accepted when the filter is already
        // gone or saving returned with the dialog still there; otherwise it is not touched.
        m_lastName = name->text();
        // Saving may tell the user of a fault: the program's code runs and may end the filter,
        // or the list with this dialog.
        if (filterGone() || CallOut(held.get()).survives([&] { m_filter.saveCurrent(name->text(), makeDefault->isChecked()); }))
            dialog.accept();
    });
    QObject::connect(cancel, &QPushButton::clicked, &dialog, &QDialog::reject);
    // The dialog's result is not used: saving happens, if at all, inside the Ok handler.
    CallOut(this, held.get()).survives([&] { vrt::runModal(dialog); });
}

void QuickFilterWindows::loadWindow()
{
    if (filterGone())
        return;
    // The window, and this dialog with it, may go while it is open.
    vrt::HeldWindow<> held(&m_view);
    QDialog& dialog = *held;
    dialog.setObjectName(QStringLiteral("QuickFilterLoad"));
    dialog.setWindowTitle(m_filter.TRN(QStringLiteral("Filteri (F2 za postavljanje ili skidanje standardnog filtera)")));
    auto* list = new QListWidget;
    list->setObjectName(QStringLiteral("list"));
    auto* clearAll = new QCheckBox(m_filter.TRN(QStringLiteral("Cancel all prevoius filters before load")));
    clearAll->setObjectName(QStringLiteral("clearAll"));
    // Both checkbox states live in members, so each opening shows the choices made last time.
    clearAll->setChecked(m_clearAll);
    auto* withOr = new QCheckBox(m_filter.TRN(QStringLiteral("Apply with current filter with OR")));
    withOr->setObjectName(QStringLiteral("withOr"));
    withOr->setChecked(m_withOr);
    auto* load = new QPushButton(m_filter.TRN(QStringLiteral("&Učitaj")));
    load->setObjectName(QStringLiteral("load"));
    auto* close = new QPushButton(m_filter.TRN(QStringLiteral("&Zatvori")));
    auto* remove = new QPushButton(m_filter.TRN(QStringLiteral("&Brisanje")));
    remove->setObjectName(QStringLiteral("delete"));
    auto* layout = new QVBoxLayout(&dialog);
    layout->addWidget(new QLabel(m_filter.TRN(QStringLiteral("Naziv filtera"))));
    layout->addWidget(list);
    layout->addWidget(clearAll);
    layout->addWidget(withOr);
    auto* buttons = new QHBoxLayout;
    buttons->addWidget(load);
    buttons->addWidget(remove);
    buttons->addStretch();
    buttons->addWidget(close);
    layout->addLayout(buttons);

    // Each answers false once the dialog went. A filter that went ends the dialog.
    const auto fill = [&] {
        if (filterGone()) {
            dialog.reject();
            return true;
        }
        // The current row is kept across the refill and clamped to the new last row: row 4 with
        // four items left becomes row 3.
        const int row = std::max(0, list->currentRow());
        if (!CallOut(held.get()).survives([&] { m_filter.FILLQUEUE(); }))
            return false;
        if (filterGone()) {
            dialog.reject();
            return true;
        }
        list->clear();
        for (const auto& f : m_filter.FF) {
            auto* item = new QListWidgetItem(f.FILTERNAME, list);
            item->setData(Qt::UserRole, f.FILTERID);
            // Entries with FILTERSTYLE 2 are shown bold and dark red with an apply icon.
            if (f.FILTERSTYLE == 2) {
                QFont bold = item->font();
                bold.setWeight(QFont::Bold);
                item->setFont(bold);
                item->setForeground(QColor(128, 0, 0));
                item->setIcon(dialog.style()->standardIcon(QStyle::SP_DialogApplyButton));
            }
        }
        load->setEnabled(!m_filter.FF.empty());
        remove->setEnabled(!m_filter.FF.empty());
        // Clearing earlier filters is offered only while FILTERNUM is above zero.
        clearAll->setEnabled(m_filter.FILTERNUM > 0);
        if (list->count() > 0)
            list->setCurrentRow(std::min(row, list->count() - 1));
        return true;
    };
    fill();
    // The filter id is stored in each item's UserRole; with no current item this gives an empty
    // id.
    const auto chosen = [&] { return list->currentItem() ? list->currentItem()->data(Qt::UserRole).toString() : QString(); };
    // Installed on both the list and its viewport, because key presses reach the list while mouse
    // events reach the viewport.
    struct F2 : QObject {
        std::function<void()> toggle;
        bool eventFilter(QObject*, QEvent* e) override
        {
            // F2, or a double click with Alt held (a plain one loads the filter).
            const bool key = e->type() == QEvent::KeyPress && static_cast<QKeyEvent*>(e)->key() == Qt::Key_F2;
            const bool altDouble = e->type() == QEvent::MouseButtonDblClick &&
                                   (static_cast<QMouseEvent*>(e)->modifiers() & Qt::AltModifier);
            if (key || altDouble) {
                toggle();
                // Consuming the Alt double click keeps it from reaching itemDoubleClicked, which
                // would load the filter.
                return true;
            }
            return false;
        }
    } f2;
    // After a default is toggled the list is refilled, so the new styles show.
    f2.toggle = [&] {
        if (filterGone())
            dialog.reject();
        else if (!chosen().isEmpty() && CallOut(held.get()).survives([&] { m_filter.toggleDefault(chosen()); }))
            fill();
    };
    list->installEventFilter(&f2);
    list->viewport()->installEventFilter(&f2);
    const auto doLoad = [&] {
        if (filterGone()) {
            dialog.reject();
            return;
        }
        if (chosen().isEmpty())
            return;
        // The checkbox states are stored before loading; clearing applies only while its checkbox
        // is enabled.
        m_clearAll = clearAll->isChecked();
        m_withOr = withOr->isChecked();
        if (CallOut(held.get()).survives([&] { m_filter.loadSaved(chosen(), m_clearAll && clearAll->isEnabled(), m_withOr); }))
            dialog.accept();
    };
    QObject::connect(list, &QListWidget::itemDoubleClicked, &dialog, doLoad);
    QObject::connect(load, &QPushButton::clicked, &dialog, doLoad);
    QObject::connect(close, &QPushButton::clicked, &dialog, &QDialog::reject);
    QObject::connect(remove, &QPushButton::clicked, &dialog, [&] {
        if (filterGone()) {
            dialog.reject();
            return;
        }
        if (chosen().isEmpty())
            return;
        // The question runs the program's code too.
        const QString asked = m_filter.TRN(QStringLiteral("Delete filter ?"));
        // Stays NO when the message box is closed without an answer.
        int answer = vrt::BUTTON_NO;
        if (!CallOut(held.get()).survives([&] {
                answer = vrt::message(asked, {}, vrt::Icon::Question, vrt::BUTTON_YES | vrt::BUTTON_NO, vrt::BUTTON_NO);
            }))
            return;
        if (filterGone()) {
            dialog.reject();
            return;
        }
        if (answer != vrt::BUTTON_YES)
            return;
        // The list is refilled after a delete and gets focus only when the dialog is still there.
        if (CallOut(held.get()).survives([&] { m_filter.deleteSaved(chosen()); }) && fill())
            list->setFocus();
    });
    // When the windows or the dialog ended, the checkboxes are not read; otherwise their states
    // are kept, after a cancel too.
    if (!CallOut(this, held.get()).survives([&] { vrt::runModal(dialog); }))
        return;
    m_clearAll = clearAll->isChecked();
    m_withOr = withOr->isChecked();
}

void QuickFilterWindows::showFilters()
{
    if (filterGone())
        return;
    // The window, and this dialog with it, may go while it is open.
    vrt::HeldWindow<> held(&m_view);
    QDialog& dialog = *held;
    dialog.setWindowTitle(QStringLiteral("Show Filters"));
    // One row per XFILTER entry and nine columns, one for each field listed in the header.
    auto* table = new QTableWidget(int(m_filter.XFILTER.size()), 9);
    table->setHorizontalHeaderLabels({"Name", "Number", "On", "Instring", "Type", "LastFilter", "FieldPicture",
                                      "FieldType", "FilterToFilter"});
    int row = 0;
    for (const auto& e : m_filter.XFILTER) {
        const QStringList cells = {e.FILTERNAME,
                                   QString::number(e.FIELDNUMBER),
                                   QString::number(e.FILTERON),
                                   QString::number(e.FILTERINSTRING),
                                   QString::number(e.FILTERTYPE),
                                   QString::number(e.LASTFILTER),
                                   e.FIELDPICTURE,
                                   QString::number(e.FIELDTYPE),
                                   e.FILTERTOFILTER};
        for (int c = 0; c < cells.size(); ++c)
            table->setItem(row, c, new QTableWidgetItem(cells[c]));
        ++row;
    }
    auto* layout = new QVBoxLayout(&dialog);
    layout->addWidget(table);
    auto* box = new QDialogButtonBox(QDialogButtonBox::Close);
    QObject::connect(box, &QDialogButtonBox::rejected, &dialog, &QDialog::reject);
    layout->addWidget(box);
    // The dialog only shows the entries; its result is not used.
    CallOut(this, held.get()).survives([&] { vrt::runModal(dialog); });
}

} // namespace ext
