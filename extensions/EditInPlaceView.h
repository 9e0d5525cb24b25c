#pragma once
#include "extensions/EditInPlace.h"

#include <QList>
#include <QObject>
#include <QPointer>
#include <QStringList>
#include <QVariant>

#include <functional>
#include <map>
#include <optional>

class QAbstractItemView;
class QModelIndex;
class QRect;
class QWidget;

namespace SBRW {

// The kinds of control a cell is edited with: an entry; a date entry with the quick date keys;
// a check box; a drop list; a spin box; a text of three lines; a lookup entry with a button
// beside it; an editable drop combo; a button; a drop list filled when the edit starts, whose
// new selection is reported (a list from a file); an entry whose Up and Down keys stay in it.
enum class CellKind { Entry, Date, Check, DropList, Spin, Text, Lookup, DropCombo, Button, FileDrop, NoUpDown };

// One editable column: what the cell shows for editing (`get`; without it, the cell's own
// text) and where the edited value goes (`set`; false refuses the value and the edit stays in
// the cell; without it, every value is taken).
class EditColumn {
public:
    EditColumn() = default;
    EditColumn(CellKind kind, std::function<QString(int row)> get,
               std::function<bool(int row, const QString& value)> set, QStringList choices = {})
        : m_kind(kind), m_get(std::move(get)), m_set(std::move(set)), m_choices(std::move(choices))
    {
    }
    CellKind kind() const { return m_kind; }
    const QStringList& choices() const { return m_choices; } // drop lists
    bool hasGet() const { return bool(m_get); }
    QString get(int row) const { return m_get(row); }
    bool set(int row, const QString& value) const { return !m_set || m_set(row, value); }

    // The column's display picture ("@d6.", "@t04", "@n10.2"): the entry shows the value as
    // the picture writes it and hands `set` what the typed text stands for (a day or time
    // number, a number); text the picture cannot read is refused and the edit stays.
    EditColumn& withPicture(QString picture)
    {
        m_picture = std::move(picture);
        return *this;
    }
    const QString& picture() const { return m_picture; }
    // The most characters the column stores, and its name as the window shows it: a longer
    // value is refused with a message naming the field and the edit stays, never cut.
    EditColumn& withLength(int characters, QString field)
    {
        m_length = characters;
        m_field = std::move(field);
        return *this;
    }
    int length() const { return m_length; }
    const QString& field() const { return m_field; }
    // The lookup entry's button and the button cell: the new value of the cell, none to keep it.
    using Button = std::function<std::optional<QString>(int row, const QString& value)>;
    EditColumn& onButton(Button button)
    {
        m_button = std::move(button);
        return *this;
    }
    const Button& button() const { return m_button; }
    // A list from a file: its choices when the edit starts (else the fixed choices), and what a
    // new selection does (an edit action; EDIT_NONE keeps the edit).
    EditColumn& choicesFrom(std::function<QStringList(int row)> choices)
    {
        m_choicesFrom = std::move(choices);
        return *this;
    }
    QStringList choices(int row) const { return m_choicesFrom ? m_choicesFrom(row) : m_choices; }
    EditColumn& onNewSelection(std::function<int(int row, const QString& value)> selected)
    {
        m_newSelection = std::move(selected);
        return *this;
    }
    int newSelection(int row, const QString& value) const { return m_newSelection ? m_newSelection(row, value) : EDIT_NONE; }

    // The text the control shows for a value, and the value a typed text stands for (none
    // when the picture cannot read it).
    QString shown(const QString& value) const;
    std::optional<QString> stored(const QString& text) const;

private:
    CellKind m_kind = CellKind::Entry;
    std::function<QString(int row)> m_get;
    std::function<bool(int row, const QString& value)> m_set;
    QStringList m_choices;
    QString m_picture;
    int m_length = 0; // 0: any length
    QString m_field;
    Button m_button;
    std::function<QStringList(int row)> m_choicesFrom;
    std::function<int(int row, const QString& value)> m_newSelection;
};

// Edits the cells of a list in place: a control over the cell, ended by Tab and Shift+Tab
// (next and previous editable column, on to the next or previous row), Enter (done), Esc
// (the cell keeps its value) and Down and Up (the same column a row lower or higher; not in
// drop lists, combos, spin boxes, texts and no-up-down entries, which use the arrows
// themselves). Date cells take the quick date keys. Ending an edit leaves the list on the row
// it was on (the list takes the focus before the control goes).
class EditInPlace : public QObject {
    Q_OBJECT
public:
    EditInPlace(QAbstractItemView* list, QObject* parent = nullptr);
    void addColumn(int column, EditColumn edit);
    // The key of a row (its record's id). An open edit holds its row by it: when the list's
    // rows change under the edit it follows its row, or, when the row is no longer listed, it
    // ends with the text typed said and nothing stored. Without a key, any change of the
    // list's rows ends an open edit so.
    void setRowKey(std::function<QVariant(int row)> key) { m_rowKey = std::move(key); }
    // Opens the control over (row, column); false when the column is not editable, or once
    // the list's current-row handlers ended this edit or the list.
    bool edit(int row, int column);
    bool editing() const { return m_control != nullptr; }
    // Ends the edit with nothing stored, as Esc does; a column's `set` may call it when there
    // is nothing left to store the value in (the row is gone).
    void abandon();
    QWidget* control() const { return m_control; }
    int row() const { return m_row; }
    int column() const { return m_column; }
    // The open edit's row key, and the value the cell had when the edit began (what `get`
    // gave): a `set` compares the stored record with this, never with what the list shows now.
    const QVariant& key() const { return m_key; }
    const QString& readValue() const { return m_read; }
    // What ended the last edit.
    int lastAction() const { return m_lastAction; }
    // The texts the edit shows (written in English) in the window's language.
    void setTranslator(std::function<QString(const QString&)> translate) { m_translate = std::move(translate); }
    // The day number a date cell's text stands for (day.month.year), 0 when none; and back.
    static int dayOf(const QString& text);
    static QString dateText(int day);

signals:
    void finished(int action);

protected:
    bool eventFilter(QObject* watched, QEvent* event) override;
    // Today's day number for the T key: the runtime's clock (tests give another day).
    virtual int today() const;

private:
    bool take(int action);
    void close();
    void pressButton();
    QString value() const;
    // False, after saying so, when the control's value is longer than its column stores.
    bool fits(const EditColumn& c) const;
    std::function<QString(const QString&)> m_translate;
    int nextColumn(int from, int step) const;
    void watchRows();
    void rowsChanged();
    void placeControl();
    QRect cellRect(const QModelIndex& index, CellKind kind) const;

    QPointer<QAbstractItemView> m_list;
    std::map<int, EditColumn> m_columns;
    QPointer<QWidget> m_control;
    int m_row = -1, m_column = -1;
    std::function<QVariant(int row)> m_rowKey;
    QVariant m_key;
    QString m_read;
    QList<QMetaObject::Connection> m_watching;
    int m_lastAction = EDIT_NONE;
    bool m_taking = false, m_abandoned = false;
};

} // namespace SBRW
