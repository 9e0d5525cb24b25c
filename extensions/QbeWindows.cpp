/*
 * Provides the search's windows: a value window that asks for a criterion's value or range, a
 * criteria window that edits the current field's list of criteria and their match types, and a
 * five-step wizard that lists the fields and opens the criteria window for the chosen one. The
 * wizard makes a field current before it opens the criteria window, which changes criteria through
 * the search's ADDCRITERION and PUTCRITERION; both act on the current field. Each call that can
 * run program code, such as exec, LOAD, SAVE, a message box or the beep signal, goes through
 * CallOut, and nothing of a window or the search is touched once it reports them gone. Texts are
 * translation keys passed to the search's GLOBAL, and are shown as they are without one.
 */
#include "extensions/QbeWindows.h"

#include "extensions/QbeGlobal.h"
#include "runtime/CallOut.h"
#include "runtime/DateTime.h"
#include "runtime/Dialogs.h"
#include "runtime/WindowManager.h"
#include "runtime/CallOut.h"
#include "runtime/HeldWindow.h"

#include <QApplication>
#include <QCheckBox>
#include <QDialogButtonBox>
#include <QFormLayout>
#include <QGroupBox>
#include <QHBoxLayout>
#include <QHeaderView>
#include <QKeyEvent>
#include <QLabel>
#include <QLineEdit>
#include <QPainter>
#include <QPixmap>
#include <QPushButton>
#include <QRadioButton>
#include <QStackedWidget>
#include <QTreeWidget>
#include <QVBoxLayout>

namespace DTRV {

namespace {

// The names of the match types in their numeric order, so a type is its index here. comparisonText
// builds its translation key from them and must only be given a type within this table.
const char* const kComparisonKeys[MATCHTYPE_COUNT] = {
    "Ignore", "Equal", "NotEqual", "MoreThan", "LessThan", "MoreOrEqual", "LessOrEqual", "InRange", "OutsideRange",
    "BeginsWith", "EndsWith", "Contains", "NotContains", "ThisMonth", "ThisDay", "ThisYear", "ThisMonthDay",
    "ThisYearMonth"};

// Without a GLOBAL, the key itself is the text.
QString qbeText(SEARCHCLASS& s, const QString& key)
{
    return s.GLOBAL ? s.GLOBAL->TRANSLATE(key) : key;
}

QString comparisonText(SEARCHCLASS& s, int type)
{
    return qbeText(s, QStringLiteral("DTRV::ComparisonText:") + QLatin1String(kComparisonKeys[type]));
}

// Removes every "&", so the label shows no accelerator underline.
QString withoutAccelerator(QString text)
{
    return text.remove(QLatin1Char('&'));
}

// The field types whose ranges must have numeric bounds in the value window.
bool numberField(const SEARCHCLASS::Field& field)
{
    return field.TYPE == FIELD_NUMBER || field.TYPE == FIELD_PICTURE || field.TYPE == FIELD_OTHER;
}

} // namespace

// Draws a 16-pixel square with a rounded frame and the type's symbol. The table has one entry
// beyond the match types, reached with MATCHTYPE_COUNT; any other value outside the table draws
// the first symbol.
QIcon matchTypeIcon(int matchType)
{
    static const char* const symbols[MATCHTYPE_COUNT + 1] = {
        "–", "=", "≠", ">", "<", "≥", "≤", "[ ]", "] [", "a…", "…a", "*a*", "!a", "M", "D", "Y", "MD", "YM", "∑"};
    QPixmap pm(16, 16);
    pm.fill(Qt::transparent);
    QPainter p(&pm);
    p.setRenderHint(QPainter::Antialiasing);
    p.setPen(QColor(0x30, 0x50, 0x90));
    QFont f = p.font();
    // Symbols of two or more characters get 8 pixels; the single letters of types 13 to 15 and the
    // symbols of the lower types get 12.
    f.setPixelSize(matchType >= 7 && matchType != 13 && matchType != 14 && matchType != 15 ? 8 : 12);
    f.setBold(true);
    p.setFont(f);
    p.drawRoundedRect(QRectF(0.5, 0.5, 15, 15), 3, 3);
    const int i = matchType >= 0 && matchType <= MATCHTYPE_COUNT ? matchType : 0;
    p.drawText(QRect(0, 0, 16, 16), Qt::AlignCenter, QString::fromUtf8(symbols[i]));
    return QIcon(pm);
}

// Lists the match types a field type may use, in the order the criteria window shows them. A date
// field gets Ignore through OutsideRange and then ThisMonth through ThisYearMonth, 14 in all. A
// check or option field gets only Ignore, Equal and NotEqual, and unlisted types get Ignore
// through OutsideRange.
std::vector<int> offeredMatchTypes(int fieldType)
{
    std::vector<int> t;
    auto range = [&](int from, int to) {
        for (int i = from; i <= to; ++i)
            t.push_back(i);
    };
    switch (fieldType) {
    case FIELD_STRING: range(0, 12); break;
    case FIELD_PICTURE: range(0, 10); break;
    case FIELD_DATE: range(0, 8); range(13, 17); break;
    case FIELD_TEXT: range(0, 2); range(9, 12); break;
    case FIELD_CHECK:
    case FIELD_OPTION: range(0, 2); break;
    default: range(0, 8); break;
    }
    return t;
}

// ---------------------------------------------------------------------------------------------

ValueWindow::ValueWindow(SEARCHCLASS& search, const SEARCHCLASS::Field& field, QbeCriterion& criterion, QWidget* parent)
    : QDialog(parent), m_search(search), m_field(field), m_criterion(criterion)
{
    // A range asks for two bounds; a check field outside a range gets a check box in place of a
    // text entry.
    const bool ranged = criterion.type == MATCHTYPE_INSIDERANGE || criterion.type == MATCHTYPE_OUTSIDERANGE;
    auto* form = new QFormLayout;
    if (field.TYPE == FIELD_CHECK && !ranged) {
        setWindowTitle(qbeText(search, QStringLiteral("DTRV::AskCriterion:ValueTitle")));
        m_check = new QCheckBox(field.PROMPT.isEmpty() ? field.DISPLAY : field.PROMPT, this);
        // A check field's picture holds the true text before "|" and the false text after it; an
        // empty true text never checks the box.
        const QString trueValue = field.PICTURE.section(QLatin1Char('|'), 0, 0);
        m_check->setChecked(field.PICTURE.isEmpty() ? criterion.value.trimmed() == QLatin1String("1")
                                                    : criterion.value == trueValue && !trueValue.isEmpty());
        form->addRow(m_check);
    } else {
        setWindowTitle(qbeText(search, ranged ? QStringLiteral("DTRV::AskCriterion:RangeTitle")
                                         : QStringLiteral("DTRV::AskCriterion:ValueTitle")));
        // Entries show the stored value in the field's picture, as entryText gives it, and accept
        // reads them back with readEntry.
        m_lower = new QLineEdit(SEARCHCLASS::entryText(field, criterion.value), this);
        form->addRow(qbeText(search, ranged ? QStringLiteral("DTRV::AskCriterion:LowerPrompt")
                                       : QStringLiteral("DTRV::AskCriterion:ValuePrompt")),
                     m_lower);
        if (ranged) {
            m_upper = new QLineEdit(SEARCHCLASS::entryText(field, criterion.limit), this);
            form->addRow(qbeText(search, QStringLiteral("DTRV::AskCriterion:UpperPrompt")), m_upper);
            bool lowOk = false, highOk = false;
            const double low = criterion.value.toDouble(&lowOk);
            const double high = criterion.limit.toDouble(&highOk);
            // Bounds compare as numbers when both stored values are numbers or the field is a date
            // or number field; otherwise they compare as text.
            m_numeric = (lowOk && highOk) || field.TYPE == FIELD_DATE || numberField(field);
            // A stored upper bound below the lower one opens as a copy of the lower. Since accept
            // wants the upper bound strictly greater, the user must raise it before OK.
            if (lowOk && highOk ? high < low : criterion.limit < criterion.value)
                m_upper->setText(m_lower->text());
        }
    }
    auto* buttons = new QDialogButtonBox(this);
    buttons->addButton(withoutAccelerator(qbeText(search, QStringLiteral("DTRV::Button:OK"))), QDialogButtonBox::AcceptRole);
    buttons->addButton(qbeText(search, QStringLiteral("DTRV::Button:Cancel")), QDialogButtonBox::RejectRole);
    connect(buttons, &QDialogButtonBox::accepted, this, &QDialog::accept);
    connect(buttons, &QDialogButtonBox::rejected, this, &QDialog::reject);
    auto* layout = new QVBoxLayout(this);
    layout->addLayout(form);
    layout->addWidget(buttons);
}

// A check box writes the picture's true or false text, or "1" and "0" when the field has no
// picture.
void ValueWindow::accept()
{
    if (m_check) {
        const QString trueValue = m_field.PICTURE.section(QLatin1Char('|'), 0, 0);
        const QString falseValue = m_field.PICTURE.section(QLatin1Char('|'), 1, 1);
        if (m_field.PICTURE.isEmpty())
            m_criterion.value = m_check->isChecked() ? QStringLiteral("1") : QStringLiteral("0");
        else
            m_criterion.value = m_check->isChecked() ? trueValue : falseValue;
        QDialog::accept();
        return;
    }
    // A refused entry beeps and has the focus; the window stays open.
    const auto refuse = [this](QLineEdit* e) {
        // The beep signal reaches program code that may close the window or the entry, so the beep
        // and the focus follow only when both still exist.
        if (!CallOut(this, e).survives([&] { emit beep(); }))
            return;
        QApplication::beep();
        e->setFocus();
    };
    // What is no date or number of the field is refused like a range that does not rise.
    for (QLineEdit* e : {m_lower, m_upper})
        if (e && !SEARCHCLASS::readEntry(m_field, e->text()))
            return refuse(e);
    // Both entries were read successfully above, so the result is present.
    const QString low = *SEARCHCLASS::readEntry(m_field, m_lower->text());
    // A longer value would be cut to something else: it is refused, the window stays open.
    for (QLineEdit* e : {m_lower, m_upper})
        if (e && SEARCHCLASS::readEntry(m_field, e->text())->size() > SEARCHCLASS::VALUE_CAPACITY) {
            bool stays = false;
            // When the search or this window went while the message was open, nothing more is
            // touched; otherwise the entry that is too long gets the focus.
            if (!CallOut(this).survives([&] { stays = m_search.refuseValue(); }) || !stays)
                return;
            e->setFocus();
            return;
        }
    if (m_upper) {
        // For a number field both bounds must parse as numbers. The one that does not is refused,
        // the lower bound first.
        const QString high = *SEARCHCLASS::readEntry(m_field, m_upper->text());
        bool lowOk = false, highOk = false;
        const double l = low.toDouble(&lowOk);
        const double h = high.toDouble(&highOk);
        // A number field's bounds are numbers (9 to 10 is a range, though "10" sorts first);
        // text that is no number is no bound of it.
        if (numberField(m_field) && (!lowOk || !highOk))
            return refuse(lowOk ? m_upper : m_lower);
        // Text bounds compare without case: "apple" to "Banana" rises, while "b" to "B" does not,
        // because equal bounds are no range.
        const bool greater = m_numeric && lowOk && highOk ? h > l : QString::compare(high, low, Qt::CaseInsensitive) > 0;
        if (!greater)
            return refuse(m_upper);
        // Limit and value are written only after every check passed, so a refused entry leaves the
        // criterion unchanged.
        m_criterion.limit = high;
    }
    m_criterion.value = low;
    QDialog::accept();
}

// ---------------------------------------------------------------------------------------------

bool MatchTypeWindow::askValue(const SEARCHCLASS::Field& field, QbeCriterion& c)
{
    // The window below, and this one and the value window with it, may go while it is open.
    const vrt::HeldWindow<ValueWindow> w(m_search, field, c, this);
    // True only when both windows survived and the user pressed OK; `c` changes only when the
    // value window is accepted.
    int answer = QDialog::Rejected;
    return CallOut(this, w.get()).survives([&] { answer = w->exec(); }) && answer == QDialog::Accepted;
}

// Works on the search's current field, which must exist when the window opens. Its criteria are
// saved first, so Cancel can restore them.
MatchTypeWindow::MatchTypeWindow(SEARCHCLASS& search, QWidget* parent)
    : QDialog(parent), m_search(search), m_field(*search.currentField())
{
    setWindowTitle(qbeText(search, QStringLiteral("DTRV::MatchType:Title")) + QStringLiteral(" – ") + m_field.DISPLAY);
    auto* box = new QGroupBox(this);
    auto* radios = new QVBoxLayout(box);
    // A radio exists for every match type, so radios can be indexed by type; only the offered ones
    // are shown below.
    m_radios.resize(MATCHTYPE_COUNT);
    for (int t = 0; t < MATCHTYPE_COUNT; ++t) {
        auto* r = new QRadioButton(comparisonText(search, t), box);
        r->setIcon(matchTypeIcon(t));
        r->setVisible(false);
        m_radios[size_t(t)] = r;
        connect(r, &QRadioButton::clicked, this, [this, t] { setType(t); });
    }
    // Only the offered types, in their order; hidden ones take no room.
    for (int t : offeredMatchTypes(m_field.TYPE)) {
        radios->addWidget(m_radios[size_t(t)]);
        m_radios[size_t(t)]->setVisible(true);
    }
    radios->addStretch();

    m_list = new QTreeWidget(this);
    m_list->setColumnCount(1);
    m_list->setHeaderHidden(true);
    m_list->setRootIsDecorated(false);
    m_list->installEventFilter(this);
    // Moving through the list checks the radio of the selected criterion's type.
    connect(m_list, &QTreeWidget::currentItemChanged, this, [this] {
        const int row = currentRow();
        if (row >= 0)
            for (size_t t = 0; t < m_radios.size(); ++t)
                m_radios[t]->setChecked(int(t) == m_field.CRITERION[size_t(row)].type);
    });
    connect(m_list, &QTreeWidget::itemDoubleClicked, this, [this] { change(); });

    auto* column = new QVBoxLayout;
    // No button is an auto default, so Enter goes to OK, the only default. Help is the only button
    // that keeps its accelerator.
    auto add = [&](const QString& key, auto slot) {
        QString text = qbeText(search, QStringLiteral("DTRV::Button:") + key);
        if (key != QLatin1String("Help"))
            text = withoutAccelerator(text);
        auto* b = new QPushButton(text, this);
        b->setAutoDefault(false);
        m_buttons[key] = b;
        column->addWidget(b);
        connect(b, &QPushButton::clicked, this, slot);
        return b;
    };
    add(QStringLiteral("OK"), [this] { accept(); })->setDefault(true);
    add(QStringLiteral("Cancel"), [this] { reject(); });
    add(QStringLiteral("Insert"), [this] { insert(); });
    add(QStringLiteral("Change"), [this] { change(); });
    add(QStringLiteral("Delete"), [this] { remove(); });
    // Loading and saving are the search's to override: they may end it, or this window.
    add(QStringLiteral("Load"), [this] {
        int loaded = 1;
        if (!CallOut(this, m_search).survives([&] { loaded = m_search.LOAD(); }))
            return;
        // A successful load closes with -2 through QDialog::accept and skips this window's accept,
        // so placeholders are not dropped and -2 is not overwritten.
        if (loaded == 0) {
            m_result = -2;
            QDialog::accept();
        }
    })->setVisible(search.canLoadSave());
    add(QStringLiteral("Save"), [this] {
        // Placeholders are dropped before saving, so they are not stored.
        std::erase_if(m_field.CRITERION, [](const auto& c) { return c.type == MATCHTYPE_IGNOREFIELD; });
        int saved = 1;
        if (!CallOut(this, m_search).survives([&] { saved = m_search.SAVE(); }))
            return;
        if (saved == 0) {
            // Closed keeping the criteria, as OK does: the result says what the field holds.
            accept();
        } else if (m_field.CRITERION.empty()) {
            // When the save fails and the list held only placeholders, a new placeholder gives the
            // list a row again.
            m_search.ADDCRITERION(MATCHTYPE_IGNOREFIELD);
            showCriteria(0);
        }
    })->setVisible(search.canLoadSave());
    // Help is there when the application names its help for this window.
    setProperty("helpId", search.HELPID_CRITERIA.trimmed());
    add(QStringLiteral("Help"), [this] { help(); })->setVisible(!search.HELPID_CRITERIA.trimmed().isEmpty());
    column->addStretch();

    auto* layout = new QHBoxLayout(this);
    layout->addWidget(box);
    layout->addWidget(m_list, 1);
    layout->addLayout(column);

    // An empty field gets an IGNOREFIELD placeholder, so there is a row to pick a type on. m_saved
    // is taken before that, so Cancel removes the placeholder again.
    m_saved = m_field.CRITERION;
    if (m_field.CRITERION.empty())
        m_search.ADDCRITERION(MATCHTYPE_IGNOREFIELD);
    showCriteria(0);
}

// nullptr for a key that no button was made with.
QPushButton* MatchTypeWindow::button(const QString& key) const
{
    const auto it = m_buttons.find(key);
    return it == m_buttons.end() ? nullptr : it->second;
}

// -1 when nothing is selected.
int MatchTypeWindow::currentRow() const
{
    const QTreeWidgetItem* item = m_list->currentItem();
    return item ? m_list->indexOfTopLevelItem(const_cast<QTreeWidgetItem*>(item)) : -1;
}

// Rebuilds the list with its signals blocked, so currentItemChanged does not fire midway. The
// wanted row is clamped: after the last of three rows is deleted, the new last row is selected.
void MatchTypeWindow::showCriteria(int current)
{
    QSignalBlocker block(m_list);
    m_list->clear();
    for (const auto& c : m_field.CRITERION) {
        // A criterion without display text shows the name of its match type.
        auto* item = new QTreeWidgetItem(m_list, QStringList{c.DISPLAY.isEmpty() ? withoutAccelerator(comparisonText(m_search, c.type)) : c.DISPLAY});
        item->setIcon(0, matchTypeIcon(c.type));
        item->setToolTip(0, withoutAccelerator(comparisonText(m_search, c.type)));
    }
    const int n = m_list->topLevelItemCount();
    if (n > 0)
        m_list->setCurrentItem(m_list->topLevelItem(std::clamp(current, 0, n - 1)));
    const int row = currentRow();
    for (size_t t = 0; t < m_radios.size(); ++t)
        m_radios[t]->setChecked(row >= 0 && int(t) == m_field.CRITERION[size_t(row)].type);
    // Change and Delete need a row to act on.
    button(QStringLiteral("Change"))->setEnabled(n > 0);
    button(QStringLiteral("Delete"))->setEnabled(n > 0);
}

void MatchTypeWindow::setType(int matchType)
{
    // With no row selected, clicking a radio does nothing.
    const int row = currentRow();
    if (row < 0)
        return;
    QbeCriterion c = m_field.CRITERION[size_t(row)];
    const bool empty = c.type == MATCHTYPE_IGNOREFIELD;
    c.type = matchType;
    // A type picked for the empty criterion is no criterion yet: without a value it would
    // match every record while the list says a query is on. It becomes one with its value.
    bool valued = !empty || matchType == MATCHTYPE_IGNOREFIELD;
    if (!valued && !CallOut(this).survives([&] { valued = askValue(m_field, c); }))
        return;
    if (valued)
        m_search.PUTCRITERION(row, c);
    // The rebuild also sets the radios back to the stored type when the value window was
    // cancelled.
    showCriteria(row);
}

// When the list starts with a placeholder, that placeholder is filled in place of adding a row.
// Otherwise a row with the field's default match is appended and selected while the value is
// asked.
void MatchTypeWindow::insert()
{
    const bool reuse = !m_field.CRITERION.empty() && m_field.CRITERION.front().type == MATCHTYPE_IGNOREFIELD;
    int row = 0;
    QbeCriterion c;
    c.type = m_search.defaultMatch(m_field.TYPE);
    if (!reuse) {
        m_search.ADDCRITERION(c.type);
        row = m_field.CRITERIACOUNT() - 1;
    }
    c = m_field.CRITERION[size_t(row)];
    // The type is set again because a reused placeholder still carries IGNOREFIELD.
    c.type = m_search.defaultMatch(m_field.TYPE);
    showCriteria(row);
    bool valued = false;
    if (!CallOut(this).survives([&] { valued = askValue(m_field, c); }))
        return;
    // On Cancel, a reused placeholder gets a default criterion back, while an appended row is
    // removed and the row before it is selected.
    if (valued) {
        m_search.PUTCRITERION(row, c);
    } else if (reuse) {
        QbeCriterion blank;
        m_search.PUTCRITERION(row, blank);
    } else {
        m_field.CRITERION.erase(m_field.CRITERION.begin() + row);
        row = std::max(0, row - 1);
    }
    showCriteria(row);
}

// The help id is itself translated into the text shown; the title is the Help button's text
// without its accelerator.
void MatchTypeWindow::help()
{
    const QString id = m_search.HELPID_CRITERIA.trimmed();
    if (id.isEmpty())
        return;
    const QString text = qbeText(m_search, id);
    const QString title = withoutAccelerator(qbeText(m_search, QStringLiteral("DTRV::Button:Help")));
    CallOut(this).survives([&] { vrt::message(text, title, vrt::Icon::Information, vrt::BUTTON_OK); });
}

void MatchTypeWindow::keyPressEvent(QKeyEvent* event)
{
    // F1 opens help only when a help id is set; otherwise the key goes on to QDialog.
    if (event->key() == Qt::Key_F1 && !m_search.HELPID_CRITERIA.trimmed().isEmpty()) {
        help();
        return;
    }
    QDialog::keyPressEvent(event);
}

void MatchTypeWindow::change()
{
    const int row = currentRow();
    if (row < 0)
        return;
    // A placeholder is filled through insert, which gives it the field's default match and asks
    // for its value.
    if (m_field.CRITERION[size_t(row)].type == MATCHTYPE_IGNOREFIELD) {
        insert(); // the empty criterion gets the field's default match and a value
        return;
    }
    QbeCriterion c = m_field.CRITERION[size_t(row)];
    bool valued = false;
    if (!CallOut(this).survives([&] { valued = askValue(m_field, c); }))
        return;
    if (valued)
        m_search.PUTCRITERION(row, c);
    showCriteria(row);
}

void MatchTypeWindow::remove()
{
    const int row = currentRow();
    if (row < 0)
        return;
    m_field.CRITERION.erase(m_field.CRITERION.begin() + row);
    // An emptied list gets a placeholder again, so a row remains to work on.
    if (m_field.CRITERION.empty())
        m_search.ADDCRITERION(MATCHTYPE_IGNOREFIELD);
    showCriteria(row);
}

void MatchTypeWindow::accept()
{
    // Placeholders go first. The result then names what the field holds: 0 with no criterion, the
    // match type of a single one, and 100 for several.
    std::erase_if(m_field.CRITERION, [](const auto& c) { return c.type == MATCHTYPE_IGNOREFIELD; });
    const int n = m_field.CRITERIACOUNT();
    m_result = n == 0 ? 0 : n == 1 ? m_field.CRITERION.front().type : 100;
    QDialog::accept();
}

void MatchTypeWindow::reject()
{
    // Restores the criteria as they were when the window opened, undoing every insert, change and
    // delete.
    m_field.CRITERION = m_saved;
    m_result = -1;
    QDialog::reject();
}

// -1 when the window went while it was open; otherwise the result set by accept, reject or a
// successful Load.
int MatchTypeWindow::run()
{
    // Its parent window may go while it is open, and this with it.
    return CallOut(this).survives([&] { exec(); }) ? m_result : -1;
}

// Insert and Delete on the list act like their buttons and are consumed.
bool MatchTypeWindow::eventFilter(QObject* watched, QEvent* event)
{
    if (watched == m_list && event->type() == QEvent::KeyPress) {
        const int key = static_cast<QKeyEvent*>(event)->key();
        if (key == Qt::Key_Insert) {
            insert();
            return true;
        }
        if (key == Qt::Key_Delete) {
            remove();
            return true;
        }
    }
    return QDialog::eventFilter(watched, event);
}

// ---------------------------------------------------------------------------------------------

namespace {

// The heading and body of one wizard page; both are English texts used as translation keys.
struct PageText {
    const char* heading;
    const char* text;
};

// The five pages in step order. The empty text of Enter Criteria is never shown, since that page
// holds the lists.
const PageText kPages[5] = {
    {"Introduction",
     "This wizard helps you find records: for each field you may give one or more criteria, and only the "
     "records that match them all are listed.\n\nTo proceed with the query, press the [Next] button."},
    {"Load Criteria from Disk", "Press [Load] to retrieve a saved criteria set.  Otherwise, press [Next] to proceed."},
    {"Enter Criteria", ""},
    {"Save Criteria to Disk", "Press [Save] to memorize the current criteria.  Otherwise, press [Next] to proceed."},
    {"Conclusion", "If you are happy with your entries, then press [Finish] to search the database for matching records."},
};
// These replace the texts of the load and save pages when those buttons could not work.
const char* const kNothingToLoad = "There is no saved criteria set to load.  Press [Next] to proceed.";
const char* const kCannotSave = "Criteria cannot be saved in this search.  Press [Next] to proceed.";

} // namespace

// -1 when the criteria window or the wizard went while it was open; otherwise the window's result.
int QueryWizard::matchTypeWindow()
{
    const vrt::HeldWindow<MatchTypeWindow> w(m_search, this);
    int answer = -1;
    CallOut(w.get()).survives([&] { answer = w->run(); });
    return answer;
}

QueryWizard::QueryWizard(SEARCHCLASS& search, QWidget* parent) : QDialog(parent), m_search(search)
{
    setWindowTitle(qbeText(search, QStringLiteral("Dentravo Wizard")));
    m_step = new QLabel(this);
    m_heading = new QLabel(this);
    QFont bold = m_heading->font();
    bold.setBold(true);
    bold.setPointSizeF(bold.pointSizeF() * 1.3);
    m_heading->setFont(bold);
    m_pages = new QStackedWidget(this);

    // Every button is kept by its key, so setPage and the handlers can find it.
    auto button = [&](const QString& key, QWidget* owner) {
        auto* b = new QPushButton(qbeText(search, QStringLiteral("DTRV::Button:") + key), owner);
        b->setAutoDefault(false);
        m_buttons[key] = b;
        return b;
    };
    for (int i = 0; i < 5; ++i) {
        auto* page = new QWidget(m_pages);
        auto* v = new QVBoxLayout(page);
        // The third page holds the field list, showing each field's criteria count and name,
        // beside the current field's criteria.
        if (i == 2) {
            auto* h = new QHBoxLayout;
            m_fields = new QTreeWidget(page);
            m_fields->setColumnCount(2);
            m_fields->setHeaderHidden(true);
            m_fields->setRootIsDecorated(false);
            m_criteria = new QTreeWidget(page);
            m_criteria->setColumnCount(1);
            m_criteria->setHeaderHidden(true);
            m_criteria->setRootIsDecorated(false);
            h->addWidget(m_fields, 1);
            h->addWidget(m_criteria, 1);
            v->addLayout(h);
            v->addWidget(button(QStringLiteral("Change"), page), 0, Qt::AlignLeft);
            connect(m_fields, &QTreeWidget::currentItemChanged, this, [this] { showCriteria(); });
            connect(m_fields, &QTreeWidget::itemDoubleClicked, this, [this] { change(); });
            connect(m_criteria, &QTreeWidget::itemDoubleClicked, this, [this] { change(); });
            connect(m_buttons[QStringLiteral("Change")], &QPushButton::clicked, this, [this] { change(); });
        } else {
            // With no criteria set to load, or none to be saved, the page says so and offers no
            // Load or Save that cannot work.
            const bool loadable = search.canLoadSave() && search.hasSavedCriteria();
            // A search that can store sets but has none saved also gets the nothing-to-load text.
            const char* said = i == 1 && !loadable                ? kNothingToLoad
                               : i == 3 && !search.canLoadSave() ? kCannotSave
                                                                 : kPages[i].text;
            auto* text = new QLabel(qbeText(search, QString::fromUtf8(said)), page);
            text->setObjectName(QStringLiteral("pageText%1").arg(i + 1));
            text->setWordWrap(true);
            v->addWidget(text);
            if (i == 1 || i == 3) {
                const QString key = i == 1 ? QStringLiteral("Load") : QStringLiteral("Save");
                auto* b = button(key, page);
                b->setVisible(i == 1 ? loadable : search.canLoadSave());
                v->addWidget(b, 0, Qt::AlignLeft);
                // A successful load or save refreshes the counts and moves to the following step:
                // Load on step 2 goes to step 3, and Save on step 4 goes to step 5.
                connect(b, &QPushButton::clicked, this, [this, i] {
                    int done = 1;
                    if (!CallOut(this, m_search).survives([&] { done = i == 1 ? m_search.LOAD() : m_search.SAVE(); }))
                        return;
                    if (done == 0) {
                        showFields();
                        setPage(i + 2);
                    }
                });
            }
            v->addStretch();
        }
        m_pages->addWidget(page);
    }
    auto* nav = new QHBoxLayout;
    nav->addStretch();
    for (const char* key : {"Previous", "Next", "Finish", "Cancel"})
        nav->addWidget(button(QLatin1String(key), this));
    connect(m_buttons[QStringLiteral("Previous")], &QPushButton::clicked, this, [this] { setPage(page() - 1); });
    connect(m_buttons[QStringLiteral("Next")], &QPushButton::clicked, this, [this] { setPage(page() + 1); });
    // Finish ends with 1 and Cancel with 3; RUNWIZARD treats only 1 as success.
    connect(m_buttons[QStringLiteral("Finish")], &QPushButton::clicked, this, [this] { done(1); });
    connect(m_buttons[QStringLiteral("Cancel")], &QPushButton::clicked, this, [this] { done(3); });

    auto* layout = new QVBoxLayout(this);
    layout->addWidget(m_step);
    layout->addWidget(m_heading);
    layout->addWidget(m_pages, 1);
    layout->addLayout(nav);
    resize(520, 360);
    showFields();
    // Starts at WIZARDPAGE, which setPage clamps to 1–5.
    setPage(search.WIZARDPAGE);
}

QPushButton* QueryWizard::button(const QString& key) const
{
    const auto it = m_buttons.find(key);
    return it == m_buttons.end() ? nullptr : it->second;
}

int QueryWizard::page() const
{
    // The step number, from 1.
    return m_pages->currentIndex() + 1;
}

void QueryWizard::setPage(int p)
{
    p = std::clamp(p, 1, 5);
    m_pages->setCurrentIndex(p - 1);
    m_step->setText(qbeText(m_search, QStringLiteral("Step %1 of 5")).arg(p));
    m_heading->setText(qbeText(m_search, QString::fromUtf8(kPages[p - 1].heading)));
    button(QStringLiteral("Previous"))->setEnabled(p > 1);
    button(QStringLiteral("Next"))->setEnabled(p < 5);
    // Next is the default before the last step, and Finish is the default on it. Focus goes to
    // Finish on step 5, to the field list on step 3, and to Next otherwise.
    button(QStringLiteral("Finish"))->setDefault(p == 5);
    button(QStringLiteral("Next"))->setDefault(p < 5);
    if (p == 5)
        button(QStringLiteral("Finish"))->setFocus();
    else if (p == 3)
        m_fields->setFocus();
    else
        button(QStringLiteral("Next"))->setFocus();
}

void QueryWizard::showFields()
{
    // The selected row is kept by its index and clamped, so a shorter list selects its last field;
    // no selection counts as row 0.
    const int keep = std::max(0, m_fields->indexOfTopLevelItem(m_fields->currentItem()));
    // Signals stay blocked while the list is filled, and showCriteria runs once at the end.
    QSignalBlocker block(m_fields);
    m_fields->clear();
    for (const auto& f : m_search.fields()) {
        auto* item = new QTreeWidgetItem(m_fields, QStringList{QString::number(f.CRITERIACOUNT()), f.DISPLAY});
        item->setTextAlignment(0, Qt::AlignRight);
    }
    m_fields->header()->setSectionResizeMode(0, QHeaderView::ResizeToContents);
    if (m_fields->topLevelItemCount() > 0)
        m_fields->setCurrentItem(m_fields->topLevelItem(std::min(keep, m_fields->topLevelItemCount() - 1)));
    showCriteria();
}

void QueryWizard::showCriteria()
{
    m_criteria->clear();
    const int row = m_fields->indexOfTopLevelItem(m_fields->currentItem());
    if (row < 0)
        return;
    // Selecting a field in the wizard makes it the search's current field, which the criteria
    // window and ADDCRITERION then use. The list's rows follow the order of fields().
    m_search.setCurrentFieldIndex(row);
    for (const auto& c : m_search.fields()[size_t(row)].CRITERION) {
        auto* item = new QTreeWidgetItem(m_criteria, QStringList{c.DISPLAY});
        item->setIcon(0, matchTypeIcon(c.type));
    }
}

void QueryWizard::change()
{
    const int row = m_fields->indexOfTopLevelItem(m_fields->currentItem());
    if (row < 0)
        return;
    m_search.setCurrentFieldIndex(row);
    // The list is refreshed only when the wizard survived, so the counts show what the criteria
    // window left.
    if (CallOut(this).survives([&] { matchTypeWindow(); }))
        showFields();
}

int SEARCHCLASS::RUNWIZARD(QWidget* parent)
{
    // The window below may go while the wizard is open, and the wizard with it.
    const vrt::HeldWindow<QueryWizard> wizard(*this, parent);
    // Finish ends with 1; Cancel and closing the window with anything else. It runs as every
    // modal window of the program does, so a test's runner reaches it too.
    int answer = 0;
    CallOut(wizard.get()).survives([&] { answer = vrt::runModal(*wizard); });
    // 0 on Finish; 3 for everything else, including a wizard that went while it was open.
    return answer == 1 ? 0 : 3;
}

} // namespace DTRV
