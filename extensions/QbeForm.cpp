/*
 * Runs the query-by-example form. The program registers each searched field with ADDFIELD and a
 * control. PREPAREQBEWINDOW wires those controls, the buttons and the match-type flags, and
 * accepted turns typed values into criteria. The work button runs WORK, which checks and formats
 * the filter and may ask what to do with the matches. WORK then previews the first match, tags or
 * untags all matches through a QbeProgress dialog, or closes the form with a response code. In
 * preview the controls are read-only and SETQBEWINDOW returns to entry. Calls that may run the
 * program's code go through CallOut, and methods stop when such a call did not survive.
 */
#include "extensions/QbeForm.h"

#include "extensions/QbeGlobal.h"
#include "extensions/QbeWindows.h"
#include "runtime/DateTime.h"
#include "runtime/Dialogs.h"
#include "runtime/RequestCodes.h"
#include "runtime/CallOut.h"
#include "runtime/HeldWindow.h"

#include <QAbstractButton>
#include <QAbstractSpinBox>
#include <QAction>
#include <QApplication>
#include <QCheckBox>
#include <QComboBox>
#include <QDialogButtonBox>
#include <QElapsedTimer>
#include <QEvent>
#include <QHBoxLayout>
#include <QLabel>
#include <QLineEdit>
#include <QMouseEvent>
#include <QPlainTextEdit>
#include <QPushButton>
#include <QTextEdit>
#include <QTimer>
#include <QToolButton>
#include <QVBoxLayout>

namespace DTRV {

SearchTaskButtons beginSearchButtons(int supportEdit, bool marked)
{
    // supportEdit 1 with marks gives Edit, Select, Unselect, Cancel with Edit focused. supportEdit
    // 2 puts Edit after Unselect. Any other value leaves Edit out, and focus falls on Select.
    SearchTaskButtons b;
    if (supportEdit == 1)
        b.order.push_back(TASK_EDIT);
    b.order.push_back(TASK_SELECT);
    if (marked)
        b.order.push_back(TASK_UNSELECT);
    if (supportEdit == 2)
        b.order.push_back(TASK_EDIT);
    b.order.push_back(TASK_CANCEL);
    b.focus = supportEdit == 1 ? TASK_EDIT : TASK_SELECT;
    return b;
}

// ---------------------------------------------------------------------------------------------

QbeProgress::QbeProgress(SEARCHCLASS& search, QbeReader& reader, bool mark, QWidget* parent)
    : QDialog(parent), m_search(search), m_reader(reader), m_mark(mark)
{
    // With GLOBAL set, texts come from its translation; otherwise the key itself is shown.
    const auto tr = [&](const char* key) {
        return search.GLOBAL ? search.GLOBAL->TRANSLATE(QLatin1String(key)) : QString::fromLatin1(key);
    };
    setWindowTitle(tr("DTRV::Progress:Title"));
    m_label = new QLabel(this);
    m_label->setMinimumWidth(260);
    auto* buttons = new QDialogButtonBox(this);
    buttons->addButton(tr("DTRV::Button:Cancel"), QDialogButtonBox::RejectRole);
    connect(buttons, &QDialogButtonBox::rejected, this, &QDialog::reject);
    auto* layout = new QVBoxLayout(this);
    layout->addWidget(m_label);
    layout->addWidget(buttons);
    m_timer = new QTimer(this);
    // Interval 0 ticks whenever the event loop is idle. Finishing the dialog in any way stops the
    // timer.
    m_timer->setInterval(0);
    connect(m_timer, &QTimer::timeout, this, &QbeProgress::tick);
    connect(this, &QDialog::finished, m_timer, &QTimer::stop);
}

bool QbeProgress::start()
{
    QElapsedTimer clock;
    clock.start();
    // The day is read before and after the first read; a change of day, like a read over 100 ms,
    // gives one match a tick.
    const int day = vrt::today();
    // Nothing matches the filter: false, and no streaming is started.
    if (!m_reader.first(m_search.FILTER))
        return false;
    // A slow first read means slow reads: one match a tick keeps the window answering.
    m_perTick = clock.elapsed() > 100 || vrt::today() != day ? 1 : 25;
    // The search's hooks may end it, or its form with this window.
    if (!CallOut(this, m_search).survives([&] { m_search.STREAMFILE(); }))
        return false;
    m_timer->start();
    return true;
}

void QbeProgress::tick()
{
    static const char* const bar[] = {"|", "/", "--", "\\"};
    // Each tick tags or untags the record the reader stands on before asking for the next one, so
    // the match found by first is handled too. At most m_perTick records are handled per tick.
    for (int i = 0; i < m_perTick; ++i) {
        if (!CallOut(this, m_search).survives([&] { m_mark ? m_search.SETTAG() : m_search.CLRTAG(); }))
            return;
        ++m_found;
        // With no more matches, the timer stops and FLUSHFILE ends the streaming. The dialog is
        // accepted only if that call survived, and runProgress reads acceptance as done.
        if (!m_reader.next()) {
            m_timer->stop();
            if (CallOut(this, m_search).survives([&] { m_search.FLUSHFILE(); }))
                accept();
            return;
        }
    }
    const QString found = m_search.GLOBAL ? m_search.GLOBAL->TRANSLATE(QStringLiteral("DTRV::Progress:Found"))
                                          : QStringLiteral("Found");
    // Without GLOBAL, after two ticks of 25 this reads "50 Found   /": m_turn cycles the four
    // spinner strings.
    m_label->setText(QStringLiteral("%1 %2   %3").arg(m_found).arg(found, QLatin1String(bar[m_turn++ % 4])));
}

// ---------------------------------------------------------------------------------------------

namespace {

QString valueOf(QWidget* w)
{
    // A check box reads as 1 or 0; widgets of other kinds read as empty.
    if (auto* e = qobject_cast<QLineEdit*>(w))
        return e->text();
    if (auto* c = qobject_cast<QCheckBox*>(w))
        return c->isChecked() ? QStringLiteral("1") : QStringLiteral("0");
    if (auto* c = qobject_cast<QComboBox*>(w))
        return c->currentText();
    if (auto* t = qobject_cast<QPlainTextEdit*>(w))
        return t->toPlainText();
    return {};
}

void setValue(QWidget* w, const QString& v)
{
    // In a combo box, an empty value clears the selection, and a text not in the list also gives
    // index -1 through findText.
    if (auto* e = qobject_cast<QLineEdit*>(w))
        e->setText(v);
    else if (auto* c = qobject_cast<QCheckBox*>(w))
        c->setChecked(v.trimmed() == QLatin1String("1"));
    else if (auto* c = qobject_cast<QComboBox*>(w))
        c->setCurrentIndex(v.isEmpty() ? -1 : c->findText(v));
    else if (auto* t = qobject_cast<QPlainTextEdit*>(w))
        t->setPlainText(v);
}

// A form control the user types or picks a value in (buttons are not).
bool isInput(QWidget* w)
{
    return qobject_cast<QLineEdit*>(w) || qobject_cast<QPlainTextEdit*>(w) || qobject_cast<QTextEdit*>(w) ||
           qobject_cast<QComboBox*>(w) || qobject_cast<QCheckBox*>(w) || qobject_cast<QAbstractSpinBox*>(w);
}

// The layout under `root` that holds `w` directly.
QLayout* layoutHolding(QLayout* root, QWidget* w)
{
    // Searches nested layouts depth first; items that are widgets or spacers have no layout and
    // give null.
    if (!root)
        return nullptr;
    if (root->indexOf(w) >= 0)
        return root;
    for (int i = 0; i < root->count(); ++i)
        if (QLayout* found = layoutHolding(root->itemAt(i)->layout(), w))
            return found;
    return nullptr;
}

// Reads nothing: the form opened for a normal update searches for nothing.
class NoMatches : public QbeReader {
public:
    bool first(const QString&) override { return false; }
    bool next() override { return false; }
    void close() override {}
};

QbeReader& noMatches()
{
    // A single static reader is shared by every form built with the default constructor.
    static NoMatches reader;
    return reader;
}

void setReadOnly(QWidget* w, bool readOnly)
{
    // Entries become read-only, and other controls are disabled instead.
    if (auto* e = qobject_cast<QLineEdit*>(w))
        e->setReadOnly(readOnly);
    else if (auto* t = qobject_cast<QPlainTextEdit*>(w))
        t->setReadOnly(readOnly);
    else
        w->setEnabled(!readOnly);
}

} // namespace

FORMCLASS::FORMCLASS() : m_reader(noMatches()) {}

int FORMCLASS::NEXTCONTROL()
{
    // CONTROLINDEX counts from 1. Each call selects control CONTROLINDEX - 1 and its field and
    // returns 0. Out of range it resets to 0 and returns 5, so a walk starts at 1.
    if (CONTROLINDEX <= 0 || CONTROLINDEX > int(m_controls.size())) {
        CONTROLINDEX = 0;
        m_currentControl = -1;
        return 5;
    }
    m_currentControl = CONTROLINDEX - 1;
    ++CONTROLINDEX;
    const Control& c = m_controls[size_t(m_currentControl)];
    SETFIELD(c.FILE, c.FIELD);
    return 0;
}

FORMCLASS::Control* FORMCLASS::currentControl()
{
    return m_currentControl >= 0 && m_currentControl < int(m_controls.size()) ? &m_controls[size_t(m_currentControl)]
                                                                            : nullptr;
}

QString FORMCLASS::text(const QString& key)
{
    return GLOBAL ? GLOBAL->TRANSLATE(key) : key;
}

bool FORMCLASS::tell(const QString& key, vrt::Icon icon)
{
    // The answer is false when the box's handlers ended this form; callers stop then.
    const QString message = text(key);
    // The program's handlers run while the box is open and may end this form.
    return CallOut(this).survives([&] { vrt::message(message, {}, icon, vrt::BUTTON_OK); });
}

void FORMCLASS::ADDFIELD(const QString& file, const QString& prefix, const QString& name, const QString& display,
                         int type, const QString& picture, const QString& prompt, bool useMatch, QWidget* control)
{
    // The field is registered with the search even without a control. Only fields with a control
    // get a Control entry, whose trimmed file and field names are what SETFIELD is later given.
    SEARCHCLASS::ADDFIELD(file, prefix, name, display, type, picture, prompt, useMatch);
    if (control)
        m_controls.push_back({control, file.trimmed(), name.trimmed(), nullptr, nullptr});
}

FORMCLASS::Control* FORMCLASS::controlOf(QObject* widget)
{
    // An event or click on the control itself or on its flag button finds the same entry.
    for (Control& c : m_controls)
        if (c.FEQ == widget || c.FLAG == widget)
            return &c;
    return nullptr;
}

void FORMCLASS::PREPAREQBEWINDOW(QWidget* window, QAbstractButton* help, QPushButton* work, QPushButton* ok,
                                 QAbstractButton* cancel, QLabel* actionMessage)
{
    m_window = window;
    m_help = help;
    m_work = work;
    m_ok = ok;
    m_cancel = cancel;
    m_action = actionMessage;
    // No field is focused yet, so help asks the user to select a field first.
    m_current = nullptr;
    if (work) {
        work->setDefault(true);
        connect(work, &QAbstractButton::clicked, this, &FORMCLASS::workPressed);
    }
    if (ok) {
        ok->setDefault(false);
        // The work button takes the OK button's place in its layout (a button box places its
        // buttons by their roles and keeps that order).
        QWidget* okParent = ok->parentWidget();
        // Moved only when OK sits in a plain layout and work shares its parent. replaceWidget
        // returns the old item, which is deleted here.
        if (MOVEWORKCONTROL && work && okParent && okParent->layout() &&
            !qobject_cast<QDialogButtonBox*>(okParent)) {
            QLayout* okLayout = layoutHolding(okParent->layout(), ok);
            if (QLayout* workLayout = work->parentWidget() == okParent ? layoutHolding(okParent->layout(), work) : nullptr;
                okLayout && workLayout) {
                workLayout->removeWidget(work);
                delete okLayout->replaceWidget(ok, work, Qt::FindDirectChildrenOnly);
            }
        }
        ok->hide();
    }
    for (const QPointer<QWidget>& w : NONQBES)
        if (w)
            w->hide();
    if (help)
        connect(help, &QAbstractButton::clicked, this, &FORMCLASS::helpPressed);
    if (cancel) {
        // The form's own Cancel leaves the preview first; the query itself closes the form.
        cancel->installEventFilter(this);
    }
    for (Control& c : m_controls) {
        if (!c.FEQ)
            continue;
        // The form's controls are the program's: their change handlers may end this form.
        if (!CallOut(this).survives([&] { setValue(c.FEQ, {}); }))
            return;
        c.FEQ->installEventFilter(this);
        // Entries are taken when editing finishes and check boxes on click; neither is taken
        // during preview.
        if (auto* e = qobject_cast<QLineEdit*>(c.FEQ.data()))
            connect(e, &QLineEdit::editingFinished, this, [this, w = c.FEQ] {
                if (Control* k = controlOf(w); k && !m_preview)
                    accepted(*k);
            });
        else if (auto* b = qobject_cast<QCheckBox*>(c.FEQ.data()))
            connect(b, &QCheckBox::clicked, this, [this, w = c.FEQ] {
                if (Control* k = controlOf(w); k && !m_preview)
                    accepted(*k);
            });
        // The match-type button: inside an entry at its end, otherwise a small button left of
        // the control (kept there as the layout moves it).
        if (auto* e = qobject_cast<QLineEdit*>(c.FEQ.data())) {
            QAction* a = e->addAction(matchTypeIcon(MATCHTYPE_IGNOREFIELD), QLineEdit::TrailingPosition);
            connect(a, &QAction::triggered, this, [this, w = c.FEQ] { askMatchType(w); });
            c.ACTION = a;
        } else {
            auto* flag = new QToolButton(c.FEQ->parentWidget());
            flag->setFocusPolicy(Qt::NoFocus); // skipped by Tab
            flag->setAutoRaise(true);
            flag->setFixedSize(18, 16);
            flag->installEventFilter(this);
            connect(flag, &QToolButton::clicked, this, [this, w = c.FEQ] { askMatchType(w); });
            c.FLAG = flag;
            placeFlag(c);
            flag->show();
        }
    }
    // Inputs bound to no field would take what the user types and search for none of it.
    m_unbound.clear();
    if (window) {
        for (QWidget* w : window->findChildren<QWidget*>()) {
            if (!isInput(w))
                continue;
            // An input counts as part of a field when it is the control itself or lies inside it,
            // such as a combo box's own line edit. Inputs inside NONQBES are left alone as well.
            bool part = false;
            for (const Control& c : m_controls)
                part = part || (c.FEQ && (c.FEQ == w || c.FEQ->isAncestorOf(w)));
            for (const QPointer<QWidget>& n : NONQBES)
                part = part || (n && (n == w || n->isAncestorOf(w)));
            if (part)
                continue;
            // Disabled and remembered, so that clearUnbound can empty it now and after each
            // preview.
            w->setEnabled(false);
            m_unbound.push_back(w);
        }
    }
    if (!clearUnbound())
        return;
    setAction(QStringLiteral("DTRV::EnterCriteria:Message"));
    RESPONSE = 2;
    // Shows any criteria already set and puts focus on the first control.
    UPDATEQBEWINDOW();
}

bool FORMCLASS::clearUnbound()
{
    // Controls already destroyed are skipped; false as soon as a change handler ended this form.
    for (const QPointer<QWidget>& w : m_unbound)
        if (w && !CallOut(this).survives([&] { setValue(w, {}); }))
            return false;
    return true;
}

void FORMCLASS::PREPAREUPDATEWINDOW(QWidget* window, int request, QAbstractButton* help, QPushButton* work,
                                    QPushButton* ok, bool hide)
{
    // Help and work are hidden or, when hide is false, disabled; OK becomes the default button.
    for (QAbstractButton* b : {help, static_cast<QAbstractButton*>(work)}) {
        if (!b)
            continue;
        if (hide)
            b->hide();
        else
            b->setEnabled(false);
    }
    if (work)
        work->setDefault(false);
    if (ok)
        ok->setDefault(true);
    // The position is used once: both values are zeroed whatever the request.
    if (WINDOWX && WINDOWY) {
        // The change opens where the user saw the record found.
        if (window && request == vrt::CHANGE_RECORD && (*WINDOWX != 0 || *WINDOWY != 0))
            window->move(*WINDOWX, *WINDOWY);
        *WINDOWX = 0;
        *WINDOWY = 0;
    }
}

void FORMCLASS::placeFlag(Control& c)
{
    if (!c.FLAG || !c.FEQ)
        return;
    const QRect r = c.FEQ->geometry();
    // The 18x16 flag goes 20 px left of the control, clamped at 0, and is centred vertically. A
    // control at x 100, top 40 and height 24 puts the flag at 80, 44.
    c.FLAG->move(std::max(0, r.left() - 20), r.top() + (r.height() - 16) / 2);
}

void FORMCLASS::setAction(const QString& key)
{
    const QString t = text(key);
    // The message label is used when present, otherwise the window title.
    if (m_action)
        m_action->setText(t);
    else if (m_window)
        m_window->setWindowTitle(t);
}

QString FORMCLASS::actionText() const
{
    if (m_action)
        return m_action->text();
    return m_window ? m_window->windowTitle() : QString();
}

void FORMCLASS::updateFlag(Control& c)
{
    // Nothing is updated without a flag or action, or when SETFIELD does not find the field.
    if ((!c.FLAG && !c.ACTION) || SETFIELD(c.FILE, c.FIELD) != 0)
        return;
    const Field& f = *currentField();
    const int n = f.CRITERIACOUNT();
    // No criteria show the ignore icon, one criterion shows its own match type's icon, and several
    // show the MATCHTYPE_COUNT icon. The tip is set only for a single criterion.
    const QIcon icon = matchTypeIcon(n == 0 ? MATCHTYPE_IGNOREFIELD : n == 1 ? f.CRITERION[0].type : MATCHTYPE_COUNT);
    const QString tip = n == 1 ? f.CRITERION[0].DISPLAY : QString();
    if (c.FLAG) {
        c.FLAG->setIcon(icon);
        c.FLAG->setToolTip(tip);
    }
    if (c.ACTION) {
        c.ACTION->setIcon(icon);
        c.ACTION->setToolTip(tip);
    }
}

void FORMCLASS::UPDATEQBEWINDOW()
{
    for (Control& c : m_controls) {
        if (!c.FEQ || SETFIELD(c.FILE, c.FIELD) != 0)
            continue;
        const Field& f = *currentField();
        const bool has = f.CRITERIACOUNT() > 0;
        // Each control shows its field's first criterion through entryText, or nothing.
        if (!CallOut(this).survives([&] { setValue(c.FEQ, has ? SEARCHCLASS::entryText(f, f.CRITERION[0].value) : QString()); }))
            return;
        updateFlag(c);
    }
    // Focus returns to the last focused control, otherwise the first one.
    QWidget* focus = m_current ? m_current : (m_controls.empty() ? nullptr : m_controls.front().FEQ.data());
    if (focus)
        focus->setFocus();
}

bool FORMCLASS::accepted(Control& c)
{
    // A control whose field SETFIELD does not find counts as taken.
    if (SETFIELD(c.FILE, c.FIELD) != 0)
        return true;
    Field& f = *currentField();
    const std::optional<QString> read = SEARCHCLASS::readEntry(f, valueOf(c.FEQ));
    if (!read) {
        // No date or number of the field: the control keeps it for the user to mend.
        QApplication::beep();
        if (c.FEQ)
            c.FEQ->setFocus();
        return false;
    }
    const QString v = *read;
    bool taken = true;
    // Erasing the text removes the first criterion only when that criterion had a non-blank value.
    if (v.trimmed().isEmpty() && f.CRITERIACOUNT() > 0 && !f.CRITERION[0].value.trimmed().isEmpty()) {
        // The example was erased: the field no longer narrows the search.
        f.CRITERION.erase(f.CRITERION.begin());
    } else if (f.CRITERIACOUNT() > 0) {
        // Otherwise the first criterion keeps its match type and takes the new value, which may be
        // blank.
        QbeCriterion k = f.CRITERION[0];
        k.value = v;
        taken = PUTCRITERION(0, k);
    } else if (!v.trimmed().isEmpty()) {
        // A first non-blank value gets the default match of the field's type.
        taken = ADDCRITERION(defaultMatch(f.TYPE), v);
    }
    if (!taken) {
        // When refuseValue answers false, the method returns at once, without restoring focus or
        // updating the flag.
        if (!refuseValue())
            return false;
        if (c.FEQ)
            c.FEQ->setFocus();
    }
    updateFlag(c);
    return taken;
}

void FORMCLASS::askMatchType(QWidget* control)
{
    Control* c = controlOf(control);
    // No match-type window is opened during preview or for a field SETFIELD does not find.
    if (!c || m_preview || SETFIELD(c->FILE, c->FIELD) != 0)
        return;
    m_current = c->FEQ;
    // What is typed but not yet taken counts first.
    if (currentField()->CRITERIACOUNT() == 0 && !valueOf(c->FEQ).trimmed().isEmpty()
        && !CallOut(this).survives([&] { accepted(*c); }))
        return;
    // The field is selected again because accepted and its hooks work through the current field.
    SETFIELD(c->FILE, c->FIELD);
    // Whatever it answers (a set loaded, criteria changed, cancelled), the window shows the
    // criteria as they now are.
    if (CallOut(this).survives([&] { matchTypeWindow(); }))
        UPDATEQBEWINDOW();
}

void FORMCLASS::helpPressed()
{
    if (m_preview) {
        // Edit This: the form closes and reopens for a change of the found record, where
        // this window stands now.
        if (WINDOWX && WINDOWY && m_window) {
            *WINDOWX = m_window->x();
            *WINDOWY = m_window->y();
        }
        m_reader.close();
        // Response 10 closes the form for a change of the previewed record; the reader is closed
        // first.
        RESPONSE = 10;
        CallOut(this).survives([&] { emit closeForm(10); });
        return;
    }
    // Outside preview, help opens the focused control's match type, or otherwise tells the user to
    // select a field.
    if (m_current) {
        askMatchType(m_current);
        return;
    }
    const QString message = text(QStringLiteral("DTRV::SelectFieldFirst:Message"));
    const QString title = text(QStringLiteral("DTRV::SelectFieldFirst:Title"));
    CallOut(this).survives([&] { vrt::message(message, title, vrt::Icon::Information, vrt::BUTTON_OK); });
}

void FORMCLASS::workPressed()
{
    if (m_preview) {
        int r = 2;
        if (!CallOut(this).survives([&] { r = WORK(true); }))
            return;
        // WORK(true) answers 2 once no further match exists, which goes back to entering criteria;
        // otherwise the next record is shown.
        if (r == 2)
            SETQBEWINDOW();
        else
            CallOut(this).survives([&] { emit showRecord(); });
        return;
    }
    // A value typed but not yet taken (the field was not left) is a criterion too.
    for (Control& c : m_controls) {
        // A check box always has a value: it counts only when clicked.
        if (!c.FEQ || qobject_cast<QCheckBox*>(c.FEQ.data()) || SETFIELD(c.FILE, c.FIELD) != 0)
            continue;
        const Field& f = *currentField();
        const QString shown = f.CRITERIACOUNT() == 0 ? QString() : SEARCHCLASS::entryText(f, f.CRITERION[0].value);
        // Only a text that differs from what the first criterion shows is taken; a refusal stops
        // the search.
        if (valueOf(c.FEQ) != shown && !accepted(c))
            return;
    }
    int r = 2;
    if (!CallOut(this).survives([&] { r = WORK(false); }))
        return;
    // 10 means a match to preview. 11 (tagging done) or 12 (filter only) closes the form with that
    // code. Anything else shows the criteria again.
    if (r == 10) {
        SETPREVIEWWINDOW();
    } else if (r == 11 || r == 12) {
        RESPONSE = r;
        CallOut(this).survives([&] { emit closeForm(r); });
    } else {
        UPDATEQBEWINDOW();
    }
}

void FORMCLASS::cancelPressed()
{
    if (m_preview) {
        // Leaving preview closes the reader before the criteria come back.
        m_reader.close();
        SETQBEWINDOW();
        return;
    }
    CallOut(this).survives([&] { emit closeForm(2); });
}

bool FORMCLASS::eventFilter(QObject* watched, QEvent* event)
{
    if (watched == m_cancel && event->type() == QEvent::MouseButtonRelease) {
        auto* b = static_cast<QAbstractButton*>(watched);
        // Only a release inside the button counts as a click. The event is consumed, so
        // setDown(false) clears the pressed look the button would otherwise keep.
        if (b->rect().contains(static_cast<QMouseEvent*>(event)->position().toPoint())) {
            b->setDown(false);
            cancelPressed();
            return true;
        }
    }
    if (Control* c = controlOf(watched)) {
        // Focus marks the current control, and a move or resize of the control repositions its
        // flag. Outside preview, a context menu on the control or its flag opens the match type.
        if (event->type() == QEvent::FocusIn && watched == c->FEQ)
            m_current = c->FEQ;
        if ((event->type() == QEvent::Move || event->type() == QEvent::Resize) && watched == c->FEQ)
            placeFlag(*c);
        if (event->type() == QEvent::ContextMenu && !m_preview) {
            askMatchType(c->FEQ);
            return true;
        }
    }
    return QObject::eventFilter(watched, event);
}

int FORMCLASS::beginSearch(const SearchTaskButtons& buttons)
{
    // The window, and this dialog with it, may go while it is open.
    const vrt::HeldWindow<> held(m_window.data());
    QDialog& d = *held;
    d.setWindowTitle(text(QStringLiteral("DTRV::SearchTask:Title")));
    auto* layout = new QVBoxLayout(&d);
    layout->addWidget(new QLabel(text(QStringLiteral("DTRV::SearchTask:Question")), &d));
    auto* row = new QHBoxLayout;
    layout->addLayout(row);
    static const char* const keys[] = {"", "DTRV::Button:Select", "DTRV::Button:Unselect", "DTRV::Button:Edit",
                                       "DTRV::Button:Cancel"};
    // Closing the window without a choice is a cancel.
    int chosen = TASK_CANCEL;
    // Each task's text key is taken from keys by the task's value.
    for (int task : buttons.order) {
        auto* b = new QPushButton(text(QLatin1String(keys[task])), &d);
        row->addWidget(b);
        // chosen is captured by reference and set before accept, so it holds the pressed task once
        // exec returns.
        connect(b, &QPushButton::clicked, &d, [&d, &chosen, task] {
            chosen = task;
            d.accept();
        });
        if (task == buttons.focus) {
            b->setDefault(true);
            b->setFocus();
        }
    }
    // The result of survives is not needed: chosen is returned either way.
    CallOut(held.get()).survives([&] { d.exec(); });
    return chosen;
}

int FORMCLASS::matchTypeWindow()
{
    const vrt::HeldWindow<MatchTypeWindow> w(*this, m_window.data());
    int answer = -1;
    // answer stays -1 when the window ended before run returned.
    CallOut(w.get()).survives([&] { answer = w->run(); });
    return answer;
}

int FORMCLASS::askTask(const SearchTaskButtons& buttons)
{
    return beginSearch(buttons);
}

bool FORMCLASS::runProgress(QbeProgress& progress)
{
    return progress.exec() == QDialog::Accepted;
}

int FORMCLASS::WORK(bool findNext)
{
    // Find next answers 10 while the reader has another match. At the end it shows a message, sets
    // WIZARDPAGE 3 and answers 2.
    if (findNext) {
        if (m_reader.next())
            return 10;
        if (!tell(QStringLiteral("DTRV::NoMoreMatches:Message"), vrt::Icon::Information))
            return 2;
        WIZARDPAGE = 3;
        return 2;
    }
    if (!CHECKCRITERIONENTERED()) {
        tell(QStringLiteral("DTRV::CriterionReq:Message"), vrt::Icon::Exclamation);
        return 2;
    }
    // Criteria are cleaned before the filter text is formatted from them.
    CLEANALLCRITERIA();
    // Each hook below may end this form: WORK's callers check it before they go on.
    bool formatted = false;
    if (!CallOut(this).survives([&] { formatted = FORMATFILTER(FILTER); }) || !formatted)
        return 2;
    // Filter only: the caller takes FILTER and uses it as it likes.
    if (SUPPORTSELECT & 2)
        return 12;
    int task = TASK_EDIT;
    // A non-empty FSTTAG result means records are already tagged; this decides the Unselect offer
    // and the question about old tags.
    if (SUPPORTSELECT) {
        QString first;
        if (!CallOut(this).survives([&] { first = FSTTAG(); }))
            return 2;
        const bool marked = !first.isEmpty();
        // Select is chosen without asking when SKIPSELECTCANCEL is set, editing is not offered,
        // and there is no Unselect to offer.
        if (SKIPSELECTCANCEL && SUPPORTEDIT == 0 && !(SUPPORTUNSELECT && marked)) {
            task = TASK_SELECT;
        } else {
            SearchTaskButtons buttons = beginSearchButtons(SUPPORTEDIT, SUPPORTUNSELECT && marked);
            if (SUPPORTEDIT == 0)
                std::erase(buttons.order, TASK_EDIT);
            if (!CallOut(this).survives([&] { task = askTask(buttons); }))
                return 2;
        }
        if (task == TASK_CANCEL) {
            WIZARDPAGE = 5;
            return 2;
        }
        // Selecting over old tags asks whether to clear them, unless ALWAYSCLEARTAGS is set; a yes
        // calls NEWTAG.
        if (task == TASK_SELECT && marked) {
            int clear = vrt::BUTTON_YES;
            if (!ALWAYSCLEARTAGS) {
                const QString message = text(QStringLiteral("DTRV::ClearOldFirst:Message"));
                if (!CallOut(this).survives([&] {
                        clear = vrt::message(message, {}, vrt::Icon::Question, vrt::BUTTON_YES | vrt::BUTTON_NO, vrt::BUTTON_YES);
                    }))
                    return 2;
            }
            if (clear == vrt::BUTTON_YES && !CallOut(this).survives([&] { NEWTAG(); }))
                return 2;
        }
    }
    if (task == TASK_EDIT) {
        // Edit previews the first match with 10, or reports that nothing matched.
        if (m_reader.first(FILTER))
            return 10;
        tell(QStringLiteral("DTRV::NoMatches:Message"), vrt::Icon::Information);
        return 2;
    }
    // The progress dialog tags the matches for Select and untags them for any other task.
    const vrt::HeldWindow<QbeProgress> held(*this, m_reader, task == TASK_SELECT, m_window.data());
    QbeProgress& progress = *held;
    bool started = false;
    if (!CallOut(this, held.get()).survives([&] { started = progress.start(); }))
        return 2;
    if (!started) {
        tell(QStringLiteral("DTRV::NoMatches:Message"), vrt::Icon::Information);
        return 2;
    }
    bool done = false;
    if (!CallOut(this).survives([&] { done = runProgress(progress); }))
        return 2;
    m_reader.close();
    // 11 only when the progress dialog was accepted, meaning the reader ran out and FLUSHFILE
    // survived.
    return done ? 11 : 2;
}

void FORMCLASS::SETPREVIEWWINDOW()
{
    m_preview = true;
    if (m_help) {
        // The old texts are kept for SETQBEWINDOW to restore.
        m_oldHelpText = m_help->text();
        m_help->setText(text(QStringLiteral("DTRV::Button:EditThis")));
    }
    if (m_work) {
        m_oldWorkText = m_work->text();
        m_work->setText(text(QStringLiteral("DTRV::Button:FindNext")));
    }
    setAction(QStringLiteral("DTRV::AskEdit:Message"));
    for (Control& c : m_controls)
        if (c.FEQ)
            setReadOnly(c.FEQ, true);
    CallOut(this).survives([&] { emit showRecord(); });
}

void FORMCLASS::SETQBEWINDOW()
{
    m_preview = false;
    // A null text means nothing was saved, so the button keeps its current text.
    if (m_help && !m_oldHelpText.isNull())
        m_help->setText(m_oldHelpText);
    if (m_work && !m_oldWorkText.isNull())
        m_work->setText(m_oldWorkText);
    for (Control& c : m_controls)
        if (c.FEQ)
            setReadOnly(c.FEQ, false);
    // What the preview showed of the record in the other controls goes with it.
    if (!clearUnbound())
        return;
    setAction(QStringLiteral("DTRV::EnterCriteria:Message"));
    UPDATEQBEWINDOW();
}

} // namespace DTRV
