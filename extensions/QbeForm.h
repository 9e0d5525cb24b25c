#pragma once
#include "extensions/QbeSearch.h"
#include "runtime/Dialogs.h"

#include <QDialog>
#include <QObject>
#include <QPointer>

#include <vector>

class QAbstractButton;
class QAction;
class QLabel;
class QPushButton;
class QTimer;
class QToolButton;

namespace DTRV {

// The tasks of the "Begin Search" window.
enum SearchTask : int { TASK_SELECT = 1, TASK_UNSELECT, TASK_EDIT, TASK_CANCEL };
struct SearchTaskButtons {
    std::vector<int> order; // left to right
    int focus = 0;
};
// The buttons the window shows for SUPPORTEDIT (0, 1, 2) and whether records are marked.
SearchTaskButtons beginSearchButtons(int supportEdit, bool marked);

// How a form reads the records a filter matches into its record buffer.
class QbeReader {
public:
    virtual ~QbeReader() = default;
    virtual bool first(const QString& filter) = 0; // opens the view, reads the first match
    virtual bool next() = 0;
    virtual void close() = 0;
};

// "Searching for Matching Records": marks or unmarks every match, a few per timer tick, with
// the number found and a turning bar; Cancel stops.
class QbeProgress : public QDialog {
    Q_OBJECT
public:
    QbeProgress(SEARCHCLASS& search, QbeReader& reader, bool mark, QWidget* parent = nullptr);
    // Reads the first match; false when there is none.
    bool start();
    int found() const { return m_found; }
    QLabel* label() const { return m_label; }
    // Matches taken per tick: 25, or 1 when the first read was slow.
    int perTick() const { return m_perTick; }

private:
    void tick();
    SEARCHCLASS& m_search;
    QbeReader& m_reader;
    bool m_mark;
    int m_found = 0;
    int m_perTick = 25;
    int m_turn = 0;
    QLabel* m_label;
    QTimer* m_timer;
};

// An update form that doubles as the search window: opened for a query, its fields start
// empty, typed values become criteria (a small button beside each field sets the match
// type), and the work button finds the first match to edit, marks or unmarks all matches, or
// only builds the filter.
class FORMCLASS : public QObject, public SEARCHCLASS {
    Q_OBJECT
public:
    // `reader` reads the matches into the record buffer; it must outlive the form.
    explicit FORMCLASS(QbeReader& reader) : m_reader(reader) {}
    // For a form opened for a normal update (PREPAREUPDATEWINDOW): nothing to search.
    FORMCLASS();

    struct Control {
        QPointer<QWidget> FEQ;
        QString FILE, FIELD;
        QPointer<QToolButton> FLAG; // beside controls other than entries
        QPointer<QAction> ACTION;   // inside an entry, at its end
    };

    using SEARCHCLASS::ADDFIELD;
    void ADDFIELD(const QString& file, const QString& prefix, const QString& name, const QString& display, int type,
                  const QString& picture, const QString& prompt, bool useMatch, QWidget* control);
    std::vector<Control>& controls() { return m_controls; }
    // Walks the bound controls, making each one's field current: RESETCONTROL, then NEXTCONTROL
    // until it answers 5 (0 while there was one).
    void RESETCONTROL() { CONTROLINDEX = 1; }
    int NEXTCONTROL();
    Control* currentControl();

    // Query mode: controls emptied, their match-type buttons beside them, the work button the
    // default one (on the OK button's place with MOVEWORKCONTROL), OK hidden. The NONQBES
    // controls are hidden; any other input of the window that is not bound to a field is
    // disabled and emptied, since nothing typed there would be searched for.
    void PREPAREQBEWINDOW(QWidget* window, QAbstractButton* help, QPushButton* work, QPushButton* ok,
                          QAbstractButton* cancel, QLabel* actionMessage = nullptr);
    // The same form opened for a normal update: the help and work buttons hidden (or, with
    // `hide` false, disabled), OK the default button; a change opens where the search's
    // preview stood when a place was kept in WINDOWX/WINDOWY, which are then cleared.
    void PREPAREUPDATEWINDOW(QWidget* window, int request, QAbstractButton* help, QPushButton* work, QPushButton* ok,
                             bool hide = true);
    // 2 nothing to report, 10 found (preview), 11 marking done, 12 filter built.
    int WORK(bool findNext);
    void UPDATEQBEWINDOW();
    void SETQBEWINDOW();
    void SETPREVIEWWINDOW();
    // The preview belongs to this form alone.
    bool preview() const { return m_preview; }
    QString actionText() const;
    // The match-type window for `control`'s field.
    void askMatchType(QWidget* control);

    int SUPPORTEDIT = 0;
    bool SKIPSELECTCANCEL = false;
    bool MOVEWORKCONTROL = false;
    // Controls that take no part in the query.
    std::vector<QPointer<QWidget>> NONQBES;
    // Where "Edit This" keeps the window's place for the change that follows (both or none).
    int* WINDOWX = nullptr;
    int* WINDOWY = nullptr;
    int CONTROLINDEX = 0;
    int RESPONSE = 0;
    QbeReader& reader() { return m_reader; }

signals:
    // The form's controls are to show the record buffer (the preview shows the match).
    void showRecord();
    // The form is to close with a response: 10 edit the found record, 11 marking done, 12 filter.
    void closeForm(int response);

protected:
    // Windows the form opens, modal; tests override them. The match-type window for the
    // current field (its answer as MatchTypeWindow::run gives it).
    virtual int matchTypeWindow();
    // "Begin Search": the task chosen.
    virtual int askTask(const SearchTaskButtons& buttons);
    // The marking progress: true when it ran to its end.
    virtual bool runProgress(QbeProgress& progress);

    bool eventFilter(QObject* watched, QEvent* event) override;

private:
    Control* controlOf(QObject* widget);
    // Takes the control's value as its field's first criterion; false when it is refused.
    bool accepted(Control& c);
    // False once a control's handler ended this form.
    bool clearUnbound();
    void updateFlag(Control& c);
    void placeFlag(Control& c);
    void setAction(const QString& key);
    void helpPressed();
    void workPressed();
    void cancelPressed();
    int beginSearch(const SearchTaskButtons& buttons);
    QString text(const QString& key);
    // Shows the text of `key` in a box; false when this form went while it was open.
    bool tell(const QString& key, vrt::Icon icon);

    QbeReader& m_reader;
    std::vector<Control> m_controls;
    std::vector<QPointer<QWidget>> m_unbound; // inputs disabled in query mode
    int m_currentControl = -1;
    QPointer<QWidget> m_window;
    QPointer<QAbstractButton> m_help, m_cancel;
    QPointer<QPushButton> m_work, m_ok;
    QPointer<QLabel> m_action;
    QWidget* m_current = nullptr;
    QString m_oldHelpText, m_oldWorkText;
    bool m_preview = false;
};

} // namespace DTRV
