/*
 * Edits one cell of a list at a time with a control laid over the list's viewport. addColumn gives
 * a column its EditColumn. edit opens the control that the column's kind calls for. The event
 * filter turns the control's keys into actions, and take stores each one through the column's
 * stored, fits and set before opening the next cell and emitting finished. While a control is
 * open, the model's row signals are watched, so the edit follows its row by key or ends when the
 * row is gone. Calls into program code run inside CallOut, and when one ends this object the
 * method returns at once.
 */
#include "extensions/EditInPlaceView.h"

#include <utility>

#include "runtime/DateTime.h"
#include "runtime/Dialogs.h"
#include "runtime/Pictures.h"
#include "runtime/CallOut.h"

#include <QAction>
#include <QApplication>
#include <QPushButton>
#include <QStyle>

#include <QAbstractItemView>
#include <QCheckBox>
#include <QComboBox>
#include <QKeyEvent>
#include <QLineEdit>
#include <QPlainTextEdit>
#include <QSpinBox>

namespace SBRW {

// Only the list is kept. With a null list, or a list without a model, edit refuses every cell.
EditInPlace::EditInPlace(QAbstractItemView* list, QObject* parent) : QObject(parent), m_list(list) {}

int EditInPlace::today() const
{
    return vrt::today();
}

// m_columns is ordered by column number, and nextColumn walks Tab and Shift+Tab in that order. A
// second edit for a column replaces the first.
void EditInPlace::addColumn(int column, EditColumn edit)
{
    m_columns[column] = std::move(edit);
}

// Reads a date cell that has no date picture as day.month.year, with one or two digits for day and
// month and four for the year. Surrounding spaces are ignored.
int EditInPlace::dayOf(const QString& text)
{
    return vrt::dayFromDate(QDate::fromString(text.trimmed(), QStringLiteral("d.M.yyyy")));
}

// Writes the same order with two-digit day and month. A day number that gives no valid date writes
// an empty text.
QString EditInPlace::dateText(int day)
{
    const QDate d = vrt::dateFromDay(day);
    return d.isValid() ? d.toString(QStringLiteral("dd.MM.yyyy")) : QString();
}

// The text a control starts with. A date or time picture takes either a day or time number or a
// text vrt can read. A numeric picture fixes the decimals, so with two decimals "3.14159" becomes
// "3.14". Whatever cannot be read is shown as it came.
QString EditColumn::shown(const QString& value) const
{
    const QString v = value.trimmed();
    if (vrt::picture::isDate(m_picture)) {
        bool number = false;
        const int day = v.toInt(&number);
        const QDate d = number ? vrt::dateFromDay(day) : vrt::dateFromDay(vrt::dayFromText(v));
        return d.isValid() ? vrt::picture::writeDate(d, m_picture) : value;
    }
    if (vrt::picture::isTime(m_picture)) {
        bool number = false;
        const int time = v.toInt(&number);
        const QTime t = number ? vrt::qtimeFromTime(time) : vrt::qtimeFromTime(vrt::timeFromText(v));
        return t.isValid() ? vrt::picture::writeTime(t, m_picture) : value;
    }
    if (const auto decimals = vrt::picture::numberDecimals(m_picture)) {
        bool ok = false;
        const double n = v.toDouble(&ok);
        return ok ? QString::number(n, 'f', *decimals) : value;
    }
    return value;
}

// The reverse of shown. It returns none when the text cannot be read, which makes take keep the
// edit open. An empty date, time or number stores "0". A readable number is stored trimmed, and
// any other picture stores the text untrimmed.
std::optional<QString> EditColumn::stored(const QString& text) const
{
    const QString t = text.trimmed();
    if (t.isEmpty() && (vrt::picture::isDate(m_picture) || vrt::picture::isTime(m_picture)))
        return QString::number(0); // no date, no time
    if (vrt::picture::isDate(m_picture)) {
        const auto d = vrt::picture::readDate(t, m_picture);
        return d ? std::optional<QString>(QString::number(vrt::dayFromDate(*d))) : std::nullopt;
    }
    if (vrt::picture::isTime(m_picture)) {
        const auto time = vrt::picture::readTime(t, m_picture);
        return time ? std::optional<QString>(QString::number(vrt::timeFromQTime(*time))) : std::nullopt;
    }
    if (vrt::picture::numberDecimals(m_picture)) {
        bool ok = false;
        t.toDouble(&ok);
        return ok || t.isEmpty() ? std::optional<QString>(t.isEmpty() ? QStringLiteral("0") : t) : std::nullopt;
    }
    return text;
}

bool EditInPlace::edit(int row, int column)
{
    close();
    const auto it = m_columns.find(column);
    // Refused when the column has no editor or the row is out of range. Any open edit has already
    // been closed without storing.
    if (!m_list || !m_list->model() || it == m_columns.end() || row < 0 || row >= m_list->model()->rowCount())
        return false;
    const QModelIndex index = m_list->model()->index(row, column);
    // The list's current-row handlers are the program's: they may end this edit or the list.
    if (!CallOut(this, m_list).survives([&] { m_list->setCurrentIndex(index); }))
        return false;
    m_list->scrollTo(index);
    const EditColumn& c = it->second;
    // The column's getter, when it has one, gives the raw value; otherwise the model's display
    // text does. The raw value is kept in m_read so rowsChanged can tell whether anything was
    // typed.
    const QString raw = c.hasGet() ? c.get(row) : index.data().toString();
    const QString v = c.shown(raw);
    QWidget* parent = m_list->viewport();
    QWidget* w = nullptr;
    switch (c.kind()) {
    case CellKind::Entry:
    case CellKind::Date:
    case CellKind::NoUpDown:
        w = new QLineEdit(v, parent);
        break;
    // The line edit's trailing action runs the column's button callback through pressButton, as a
    // Button cell does.
    case CellKind::Lookup: {
        auto* e = new QLineEdit(v, parent);
        QAction* lookup = e->addAction(e->style()->standardIcon(QStyle::SP_FileDialogContentsView), QLineEdit::TrailingPosition);
        lookup->setObjectName(QStringLiteral("lookup"));
        lookup->setToolTip(tr("Choose"));
        connect(lookup, &QAction::triggered, this, &EditInPlace::pressButton);
        w = e;
        break;
    }
    // Labelled with the column header, and filling its background so the cell's text does not show
    // through. Only "1" checks it.
    case CellKind::Check: {
        auto* b = new QCheckBox(m_list->model()->headerData(column, Qt::Horizontal).toString(), parent);
        b->setChecked(v.trimmed() == QLatin1String("1"));
        b->setAutoFillBackground(true);
        w = b;
        break;
    }
    case CellKind::DropList:
    case CellKind::FileDrop: {
        auto* b = new QComboBox(parent);
        b->addItems(c.choices(row));
        // A value that is not among the choices stays the cell's value until another is chosen.
        if (b->findText(v) < 0 && !v.isEmpty())
            b->insertItem(0, v);
        // An empty value that is not among the choices gives index -1, so no item is chosen.
        b->setCurrentIndex(b->findText(v));
        if (c.kind() == CellKind::FileDrop)
            connect(b, &QComboBox::activated, this, [this, b](int) {
                // A combo from an earlier edit lives until deleteLater removes it, so only the
                // open control's choices count.
                if (m_control != b)
                    return;
                const int action = m_columns[m_column].newSelection(m_row, b->currentText());
                if (action != EDIT_NONE)
                    take(action);
            });
        w = b;
        break;
    }
    // Typed text is not added to the items. The line edit inside gets the keys, so it is filtered
    // too, and eventFilter accepts children of the control.
    case CellKind::DropCombo: {
        auto* b = new QComboBox(parent);
        b->setEditable(true);
        b->setInsertPolicy(QComboBox::NoInsert);
        b->addItems(c.choices(row));
        b->setCurrentIndex(b->findText(v));
        b->setEditText(v);
        b->lineEdit()->installEventFilter(this);
        w = b;
        break;
    }
    case CellKind::Spin: {
        auto* b = new QSpinBox(parent);
        b->setRange(-999999999, 999999999);
        b->setValue(v.toInt());
        w = b;
        break;
    }
    case CellKind::Text:
        w = new QPlainTextEdit(v, parent);
        break;
    case CellKind::Button: {
        auto* b = new QPushButton(v, parent);
        connect(b, &QPushButton::clicked, this, &EditInPlace::pressButton);
        w = b;
        break;
    }
    }
    // cellRect gives the box; a check box or text cell gets a shifted or taller one.
    w->setGeometry(cellRect(index, c.kind()));
    w->installEventFilter(this);
    w->show();
    w->setFocus();
    // State is set only after the control exists. Without a row key function m_key stays invalid,
    // so rowsChanged never finds the row and any change of rows ends the edit.
    m_control = w;
    m_row = row;
    m_column = column;
    m_key = m_rowKey ? m_rowKey(row) : QVariant();
    m_read = raw;
    // Connections are per edit: edit closes first, and close drops them, so they never double.
    watchRows();
    return true;
}

void EditInPlace::watchRows()
{
    // Resets, layout changes, inserted, removed and moved rows all lead to rowsChanged. Data
    // changes inside a row do not.
    QAbstractItemModel* model = m_list ? m_list->model() : nullptr;
    if (!model)
        return;
    const auto changed = [this] { rowsChanged(); };
    m_watching << connect(model, &QAbstractItemModel::modelReset, this, changed)
               << connect(model, &QAbstractItemModel::layoutChanged, this, changed)
               << connect(model, &QAbstractItemModel::rowsInserted, this, changed)
               << connect(model, &QAbstractItemModel::rowsRemoved, this, changed)
               << connect(model, &QAbstractItemModel::rowsMoved, this, changed);
}

// The list's rows changed under the open edit (read again, a row added, gone or moved): the
// edit follows its own row by its key, never the position it began at.
void EditInPlace::rowsChanged()
{
    QAbstractItemModel* model = m_list ? m_list->model() : nullptr;
    if (!m_control || !model)
        return;
    const int rows = model->rowCount();
    int found = -1;
    // The old position is tried first, and all rows are scanned only when its key differs. For
    // example, a row inserted above row 4 finds the key at row 5.
    if (m_rowKey && m_key.isValid()) {
        if (m_row >= 0 && m_row < rows && m_rowKey(m_row) == m_key)
            found = m_row;
        for (int r = 0; found < 0 && r < rows; ++r)
            if (m_rowKey(r) == m_key)
                found = r;
    }
    if (found >= 0) {
        m_row = found;
        // The view lays its rows out after this signal.
        QMetaObject::invokeMethod(this, &EditInPlace::placeControl, Qt::QueuedConnection);
        return;
    }
    if (m_taking) { // the `set` running tells why itself
        m_abandoned = true;
        return;
    }
    // The row is gone. The value is compared with what the control started with, so a message
    // appears only when typed text would be lost.
    const EditColumn& c = m_columns[m_column];
    const QString kept = value();
    const bool typed = kept != c.shown(m_read);
    m_lastAction = EDIT_CANCEL;
    close();
    // Told once the list's re-read is over, not from inside it.
    QMetaObject::invokeMethod(this, [this, kept, typed, field = c.field()] {
        if (typed) {
            QString text = QStringLiteral("The list was read again and no longer shows the row this edit began on, so "
                                          "nothing was stored. The text typed was: %1");
            if (m_translate)
                text = m_translate(text);
            // The program's handlers run while the box is open and may end this edit.
            if (!CallOut(this).survives([&] { vrt::message(text.arg(kept), field, vrt::Icon::Exclamation); }))
                return;
        }
        CallOut(this).survives([&] { emit finished(EDIT_CANCEL); });
    }, Qt::QueuedConnection);
}

// Queued until the view has laid out its rows. It scrolls the moved row into view and gives the
// control the cell's new box.
void EditInPlace::placeControl()
{
    if (!m_control || !m_list || !m_list->model())
        return;
    const QModelIndex index = m_list->model()->index(m_row, m_column);
    m_list->scrollTo(index);
    m_control->setGeometry(cellRect(index, m_columns[m_column].kind()));
}

QRect EditInPlace::cellRect(const QModelIndex& index, CellKind kind) const
{
    // A check box starts 8 pixels left of the cell. A text cell spans three row heights, e.g. 60
    // pixels for a row 20 high.
    QRect r = m_list->visualRect(index);
    if (kind == CellKind::Check)
        r.translate(-8, 0);
    else if (kind == CellKind::Text)
        r.setHeight(r.height() * 3); // a text of three lines
    return r;
}

// Runs the column's button callback with the current value. A chosen value replaces a line edit's
// or button's text as shown writes it; nothing changes when none is chosen.
void EditInPlace::pressButton()
{
    if (!m_control)
        return;
    const EditColumn& c = m_columns[m_column];
    if (!c.button())
        return;
    const auto chosen = c.button()(m_row, value());
    // m_control is checked again, since the callback may have closed the edit.
    if (!chosen || !m_control)
        return;
    if (auto* e = qobject_cast<QLineEdit*>(m_control.data()))
        e->setText(c.shown(*chosen));
    else if (auto* b = qobject_cast<QPushButton*>(m_control.data()))
        b->setText(c.shown(*chosen));
    m_control->setFocus();
}

// The control's value as text, by control type: a check box gives "1" or "0", a spin box its
// number. No open control gives an empty text.
QString EditInPlace::value() const
{
    if (auto* e = qobject_cast<QLineEdit*>(m_control.data()))
        return e->text();
    if (auto* b = qobject_cast<QCheckBox*>(m_control.data()))
        return b->isChecked() ? QStringLiteral("1") : QStringLiteral("0");
    if (auto* b = qobject_cast<QComboBox*>(m_control.data()))
        return b->currentText();
    if (auto* b = qobject_cast<QSpinBox*>(m_control.data()))
        return QString::number(b->value());
    if (auto* t = qobject_cast<QPlainTextEdit*>(m_control.data()))
        return t->toPlainText();
    if (auto* b = qobject_cast<QPushButton*>(m_control.data()))
        return b->text();
    return {};
}

// Trailing spaces do not count, so "abc  " fits a column of length 3. A length of 0 or less means
// no limit. False keeps the edit open, with the focus back on the control.
bool EditInPlace::fits(const EditColumn& c) const
{
    QString v = value();
    while (v.endsWith(QLatin1Char(' ')))
        v.chop(1);
    // Characters as the column counts them: a letter outside the first plane is one.
    const qsizetype characters = v.toUcs4().size();
    if (c.length() <= 0 || characters <= c.length())
        return true;
    QString text = QStringLiteral("%1 may be at most %2 characters long, and this value has %3. Shorten it, or press "
                                  "Esc to keep the value it had.");
    if (m_translate)
        text = m_translate(text);
    text = text.arg(c.field()).arg(c.length()).arg(characters);
    // The program's handlers run while the box is open and may end this edit.
    if (!CallOut(this).survives([&] { vrt::message(text, c.field(), vrt::Icon::Exclamation); }))
        return false;
    if (m_control)
        m_control->setFocus();
    return false;
}

void EditInPlace::close()
{
    if (m_control) {
        // The list takes the focus first: a focused control that is hidden passes the focus on
        // as Tab would, and a list moves its current cell on Tab.
        QWidget* focused = QApplication::focusWidget();
        if (m_list && focused && (focused == m_control || m_control->isAncestorOf(focused)))
            m_list->setFocus(Qt::OtherFocusReason);
        // The filter comes off first, and the control is deleted later, not now. close runs from
        // take inside eventFilter while the control is still handling its own key.
        m_control->removeEventFilter(this);
        m_control->hide();
        m_control->deleteLater();
    }
    m_control = nullptr;
    for (const QMetaObject::Connection& c : std::exchange(m_watching, {}))
        disconnect(c);
}

// The registered column after or before `from`, or -1 past either end. With columns 1, 3 and 5,
// forward from 3 gives 5, backward gives 1, and backward from 1 gives -1.
int EditInPlace::nextColumn(int from, int step) const
{
    if (step > 0) {
        const auto it = m_columns.upper_bound(from);
        return it == m_columns.end() ? -1 : it->first;
    }
    auto it = m_columns.lower_bound(from);
    if (it == m_columns.begin())
        return -1;
    return std::prev(it)->first;
}

// Ends the open edit without storing. Inside the setter it only marks the edit, and take cancels
// it once the setter returns.
void EditInPlace::abandon()
{
    if (m_taking) { // inside `set`: the edit ends once it returns
        m_abandoned = true;
        return;
    }
    if (m_control)
        take(EDIT_CANCEL);
}

bool EditInPlace::take(int action)
{
    m_lastAction = action;
    if (action != EDIT_CANCEL) {
        // stored converts, fits checks the length and set writes; the first to fail stops the
        // rest. m_taking makes rowsChanged and abandon only mark m_abandoned while set runs.
        const EditColumn& c = m_columns[m_column];
        const auto v = c.stored(value());
        m_abandoned = false;
        m_taking = true;
        // The box that refuses a value and the program's setter may end this edit.
        bool taken = false;
        if (!CallOut(this).survives([&] { taken = v && fits(c) && c.set(m_row, *v); }))
            return false;
        m_taking = false;
        // A mark made during set wins over the stored result: the edit is cancelled, which closes
        // it and emits finished with cancel.
        if (std::exchange(m_abandoned, false))
            return take(EDIT_CANCEL);
        if (!taken) {
            m_lastAction = EDIT_NONE; // the value is refused: the edit stays here
            return false;
        }
    }
    // Taken before close and before the next edit overwrites m_row and m_column.
    const int row = m_row, column = m_column;
    const int rows = m_list->model()->rowCount();
    close();
    // The next cell's edit moves the list's current row, whose handlers may end this edit.
    const CallOut stays(this);
    // Tab past the last column opens the first column of the next row, and Shift+Tab before the
    // first opens the last column of the row above. At the list's ends the edit just closes.
    switch (action) {
    case EDIT_FORWARD: {
        const int next = nextColumn(column, 1);
        if (next >= 0)
            edit(row, next);
        else if (row + 1 < rows && !m_columns.empty())
            edit(row + 1, m_columns.begin()->first);
        break;
    }
    case EDIT_BACKWARD: {
        const int prev = nextColumn(column, -1);
        if (prev >= 0)
            edit(row, prev);
        else if (row > 0 && !m_columns.empty())
            edit(row - 1, m_columns.rbegin()->first);
        break;
    }
    case EDIT_NEXTROW:
        if (row + 1 < rows)
            edit(row + 1, column);
        break;
    case EDIT_PREVROW:
        if (row > 0)
            edit(row - 1, column);
        break;
    default:
        break;
    }
    // When no new control opened, the list gets the focus back before finished reports the action.
    if (!stays.alive())
        return true;
    if (!m_control && m_list)
        m_list->setFocus();
    CallOut(this).survives([&] { emit finished(action); });
    return true;
}

bool EditInPlace::eventFilter(QObject* watched, QEvent* event)
{
    const bool ours = m_control && (watched == m_control || watched->parent() == m_control);
    if (!ours || (event->type() != QEvent::KeyPress && event->type() != QEvent::ShortcutOverride))
        return QObject::eventFilter(watched, event);
    auto* key = static_cast<QKeyEvent*>(event);
    const EditColumn& c = m_columns[m_column];
    // The quick date keys change the date in the cell.
    if (c.kind() == CellKind::Date && event->type() == QEvent::KeyPress) {
        // A Date cell always holds a line edit. Its text is read by the column's date picture when
        // there is one, else as dayOf reads it; unreadable text counts as day 0.
        auto* e = static_cast<QLineEdit*>(m_control.data());
        const bool pictured = vrt::picture::isDate(c.picture());
        int day = 0;
        if (pictured) {
            const auto d = vrt::picture::readDate(e->text(), c.picture());
            day = d ? vrt::dayFromDate(*d) : 0;
        } else {
            day = dayOf(e->text());
        }
        // A class of the program gives today, and may end this edit while it does.
        int now = 0;
        if (!CallOut(this).survives([&] { now = today(); }))
            return true;
        if (const auto next = SEIP::QUICKENDATECLASS::newDate(key->key(), key->modifiers(), day, now)) {
            e->setText(pictured ? vrt::picture::writeDate(vrt::dateFromDay(*next), c.picture()) : dateText(*next));
            return true;
        }
    }
    // A bare EDITCLASS copies and accepts nothing, so TAKEKEY here only maps the key; storing is
    // take's job. Controls that use the arrows themselves lose Up and Down.
    EDITCLASS keys;
    switch (c.kind()) {
    case CellKind::DropList:
    case CellKind::Spin:
    case CellKind::Text:
    case CellKind::DropCombo:
    case CellKind::FileDrop:
    case CellKind::NoUpDown:
        keys.upDown = false;
        break;
    default:
        break;
    }
    int action = EDIT_NONE;
    switch (key->key()) {
    case Qt::Key_Tab:
    case Qt::Key_Backtab:
    case Qt::Key_Return:
    case Qt::Key_Enter:
    case Qt::Key_Escape:
    case Qt::Key_Up:
    case Qt::Key_Down:
        action = keys.TAKEKEY(key->key(), key->modifiers());
        break;
    default:
        break;
    }
    if (action == EDIT_NONE)
        return false;
    // Accepting the override keeps window shortcuts from taking the key, so it comes back as a key
    // press and is taken below.
    if (event->type() == QEvent::ShortcutOverride) {
        event->accept();
        return true;
    }
    take(action);
    return true;
}

} // namespace SBRW
