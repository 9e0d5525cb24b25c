#pragma once
#include <map>
#include <memory>

#include "procedures/organiser/lists/OrganiserLists.h"

// The sixteen lists of the organiser window together: which list follows which selection,
// the print identifier, the notes' tags and the re-selection after a form.
namespace organiser {

// What the set asks of the window that shows it.
class ListSetSide {
public:
    virtual ~ListSetSide() = default;
    virtual void mailSelected(OrganiserList& mail) = 0; // the mail list's selection changed
    // The selection of the income/expense list changed through a form: the category totals
    // are computed again.
    virtual void financeChanged() = 0;
    // A contact was stored through its form, which may have made groups: true when the
    // group tree was shown again (the contact list read again).
    virtual bool contactStored() { return false; }
    virtual QIcon icon(const QString& name) = 0; // of an icon-table name ("~smiley1.ico")
    // Whether the list is on screen or made to be; one that is not is read when first asked.
    virtual bool shows(int control) { return true; }
    // The group or finance category a new record of the list was to go into is no longer
    // stored: its tree is read again.
    virtual void parentGone(int control) {}
};

// Whether one of `ids` names no stored row of `table` (another program deleted it). A read
// that fails says nothing: false.
bool anyGone(Tbl table, const std::vector<long>& ids);

class ListSet : private ListOwner {
public:
    // `side` (none: the lists alone) outlives the set.
    explicit ListSet(vrt::WindowManager* window = nullptr, ListSetSide* side = nullptr);
    ~ListSet();

    OrganiserList& list(int control);
    OrganiserList* find(int control);

    long PrintRecordID = 0;
    long SelectedContactID = 0;
    long SelectedDocumentID = 0;
    int RememberedRow = -1;

    // The folder, group and finance category selected in their trees.
    void setMailFolder(long inboxId);
    void setContactGroup(long groupId);
    void setFinanceCategory(long categoryId);
    // The window's reset: every list whose data changed since it was read reads it again.
    void resetAll();
    // A page switch: the lists that follow the pages' selections (finance, tasks, documents,
    // contacts and the contact's own) are read again at the window's next reset when another
    // connection wrote to the database since the last switch. This process's own writes the
    // lists' stamps count already.
    void freeChartQueues();

    // A click on a row of the notes list; a click on the tag column toggles the tag and
    // writes NOTE:STATUS. False when the write failed (the tag stays as it was).
    bool clickNote(int row, int column);
    // Tags the notes stored as tagged (an earlier run's).
    void restoreNoteTags();
    // Notes are edited in the list: a new note dated now, shown before the selected row, and
    // a cell written back. False when the record could not be written (reported).
    bool insertNote();
    bool editNote(int row, int column, const QString& text);
    // A new note left with Esc before anything was written to it goes again, unasked; true
    // when one went. One left by another row or page goes too; one left by the session's end
    // is noted as unconfirmed, and the next start removes it.
    bool dropUntouchedNote();
    // The columns of the notes list that take an editor: not the tag, date and time.
    static std::vector<int> noteEditableColumns();

    // The link of the password list's location column: the selected row's location when the
    // mouse is over that column (from 0), else nothing.
    QString passwordLink(int mouseColumn);

    // The task category chosen in its list, read into CALC:; 0 when none is chosen or the one
    // chosen is no longer stored.
    long taskCategoryId();

    // The update procedure of a list with its re-selection afterwards; answers the response.
    int ask(int control, int request);

private:
    void newSelection(OrganiserList& list) override;
    bool primeFields(OrganiserList& list) override;
    void updated(OrganiserList& list, int request) override;
    bool editCell(OrganiserList& list, int row, int column, const QString& text) override;
    QIcon icon(const QString& name) override;
    void wire();
    bool newRecordHasParent(OrganiserList& list);
    // The row `list`'s records hang under, when another program deleted it: its id, else 0.
    long goneParent(OrganiserList& list);
    // Reads again the tree or list the parent row of `control`'s records was chosen in.
    void readParentsAgain(int control);
    // Reads the notes again in the order shown, `added` placed before `before`.
    void rereadNotes(const QVariant& added, const QVariant& before);
    // The new note nothing was written to goes, unasked, when the user is no longer on it (or
    // at once with `evenWhenSelected`); the list stays on the row the user is on.
    void dropNewNote(bool evenWhenSelected);
    bool removeNewNote(const QVariant& id);

    ListSetSide* m_side;
    bool m_wired = false;
    std::map<int, std::unique_ptr<OrganiserList>> m_lists;
    bool m_mailSortRestored = false;
    long m_financeCategory = 0;
    QVariant m_untouchedNote; // the note inserted last, while nothing is written to it
    QVariant m_noteBeforeInsert; // the note selected when it was inserted
    std::optional<long long> m_dataVersion; // at the first reset, then at every page switch
};

// The id a range takes when nothing is selected: no record has it.
constexpr long kNoRecord = -1;

} // namespace organiser
