#include "procedures/organiser/lists/ListSet.h"

#include <QCoreApplication>
#include <QTimer>

#include <algorithm>
#include <optional>
#include <set>
#include <utility>

#include "data/TableManagers.h"
#include "procedures/common/BalanceRow.h"
#include "procedures/common/ReservedRows.h"
#include "procedures/common/VelmoraDll.h"
#include "runtime/DateTime.h"
#include "runtime/StepFault.h"
#include "runtime/Dialogs.h"
#include "runtime/ErrorClass.h"
#include "runtime/Odbc.h"
#include "runtime/SqlFilter.h"
#include "runtime/UpdateForm.h"
#include "runtime/WindowManager.h"
#include "services/Quilvo.h"

namespace organiser {

namespace {
// The user's settings root, as the sort class writes root handles.
const QString kCurrentUser = QStringLiteral("-2147483647");
// The order of the task category that stands for all of them ("*** Sve kategorije ***").
constexpr long kAllCategoriesOrder = 999999;
} // namespace

ListSet::ListSet(vrt::WindowManager* window, ListSetSide* side) : m_side(side)
{
    for (const ListDef& def : organiserLists())
        m_lists[def.control] = std::make_unique<OrganiserList>(def, window, static_cast<ListOwner*>(this));
    // What the window's opening sets on a list not shown is only noted for its first read.
    for (const ListDef& def : organiserLists())
        if (m_side && !m_side->shows(def.control))
            list(def.control).browse().deferRead();
    ListSortManager* mail = list(ctl::Email).sorter();
    mail->SetStorage(QStringLiteral("Velmora\\W_First"), kCurrentUser);
    mail->MULTIPLECOLUMNS = false;
    wire();
}

ListSet::~ListSet()
{
    // The mail sort is saved as the list closes; one never restored would overwrite the
    // stored sort with none.
    if (ListSortManager* mail = list(ctl::Email).sorter(); mail && !m_mailSortRestored)
        mail->SetStorage(QString(), QString());
}

OrganiserList& ListSet::list(int control) { return *m_lists.at(control); }

OrganiserList* ListSet::find(int control)
{
    const auto it = m_lists.find(control);
    return it == m_lists.end() ? nullptr : it->second.get();
}

void ListSet::wire()
{
    // A list that follows another's selection is read after it, with the range it set.
    for (const auto& [master, followers] : std::vector<std::pair<int, std::vector<int>>>{
             {ctl::Kontakti, {ctl::PZadaci, ctl::PUD, ctl::PID}},
             {ctl::TaskCategory, {ctl::Zadaci}},
             {ctl::PKat, {ctl::Pass}},
             {ctl::IDK, {ctl::ID}},
             {ctl::ID, {ctl::Stavke}},
             {ctl::UDK, {ctl::UD}}})
        for (int follower : followers)
            list(follower).browse().setMaster(&list(master).browse());
    list(ctl::Notes).model().editableColumns = noteEditableColumns();
    m_wired = true;
}

void ListSet::updated(OrganiserList& l, int)
{
    // An item form changes its document's amount: the documents are read again first.
    if (l.def().control != ctl::Stavke)
        return;
    OrganiserList& docs = list(ctl::ID);
    const QVariant keep = docs.selectedId();
    docs.reset();
    docs.browse().selectId(keep);
}

void ListSet::newSelection(OrganiserList& l)
{
    if (!m_wired) // a list moved while the set is still being made: the others are not there yet
        return;
    const auto idOr = [&l](const char* field) {
        return l.selected() < 0 ? kNoRecord : l.cell(QLatin1String(field)).toLong();
    };
    // The identifiers come from the row being selected, never from the one left behind.
    switch (l.def().control) {
    case ctl::Kontakti:
        SelectedContactID = idOr("CON:ID");
        for (int c : {ctl::PZadaci, ctl::PUD, ctl::PID})
            list(c).setRange(qlonglong(SelectedContactID));
        break;
    case ctl::TaskCategory: {
        // The task list shows the tasks of the category selected beside it; the category that
        // stands for all of them ("*** Sve kategorije ***") shows every task.
        vrt::SqlPart only;
        if (l.selected() < 0 || l.cell(QStringLiteral("CALC:ORDER")).toLong() != kAllCategoriesOrder) {
            only.sql = "\"LABELID\" = ?";
            only.params.push_back({true, qlonglong(idOr("CALC:ID")), {}});
        }
        list(ctl::Zadaci).setCondition(only);
        break;
    }
    case ctl::Zadaci: PrintRecordID = l.cell(QStringLiteral("CAL:EVENTID")).toLong(); break;
    case ctl::PKat: list(ctl::Pass).setRange(qlonglong(idOr("PASK:ID"))); break;
    case ctl::IDK: list(ctl::ID).setRange(qlonglong(idOr("IDK:ID"))); break;
    case ctl::ID:
        SelectedDocumentID = idOr("ID:ID");
        if (l.selected() >= 0)
            PrintRecordID = SelectedDocumentID;
        list(ctl::Stavke).setRange(qlonglong(SelectedDocumentID));
        break;
    case ctl::UDK: list(ctl::UD).setRange(qlonglong(idOr("UDK:ID"))); break;
    case ctl::UD:
        if (l.selected() >= 0)
            PrintRecordID = l.cell(QStringLiteral("UD:ID")).toLong();
        break;
    case ctl::Email:
        if (m_side)
            m_side->mailSelected(l);
        break;
    case ctl::Notes:
        // Once the selection has settled (an edit the click ended is written first), a new
        // note left behind untouched goes.
        if (m_untouchedNote.isValid())
            QTimer::singleShot(0, qApp, [this, life = l.browse().lifeToken()] {
                if (!life.expired())
                    dropNewNote(false);
            });
        break;
    default: break;
    }
}

bool anyGone(Tbl table, const std::vector<long>& ids)
{
    std::set<long> wanted(ids.begin(), ids.end());
    vrt::odbc::Connection* c = corvalde::ThreadSession().connection();
    if (wanted.empty() || !c)
        return false;
    std::string in;
    for (long id : wanted)
        in += (in.empty() ? "" : ",") + std::to_string(id);
    vrt::odbc::Statement s(*c);
    if (!s.execDirect("SELECT COUNT(*) FROM " + vrt::quoteName(Access(table).SqlName()) + " WHERE \"ID\" IN (" + in + ")") ||
        !s.fetch())
        return false;
    return s.integer(1).value_or(qint64(wanted.size())) < qint64(wanted.size());
}

namespace {

// The row a new record of a list goes under: the list, the table of that row, and what is said
// when none is chosen (nothing: the form asks for one, or the record goes under none).
struct NewRecordParent {
    int control;
    Tbl table;
    const char* noneChosen;
};
const NewRecordParent kParents[] = {
    {ctl::Kontakti, Tbl::CON_Group, nullptr},
    {ctl::Pr, Tbl::PrihodiRashodiKategorija, nullptr},
    {ctl::ID, Tbl::IDKategorija, "Prethodno odaberite kategoriju !"},
    {ctl::UD, Tbl::UDKategorija, "Prethodno odaberite kategoriju !"},
    {ctl::Stavke, Tbl::IDokumenti, "Prethodno unesite dokument !"},
    {ctl::Pass, Tbl::PasswordsKategorija, nullptr},
    {ctl::PZadaci, Tbl::CON_Contacts, nullptr},
    {ctl::PUD, Tbl::CON_Contacts, nullptr},
    {ctl::PID, Tbl::CON_Contacts, nullptr},
};

const NewRecordParent* parentOf(int control)
{
    const auto parent = std::find_if(std::begin(kParents), std::end(kParents),
                                     [control](const NewRecordParent& p) { return p.control == control; });
    return parent == std::end(kParents) ? nullptr : parent;
}

} // namespace

// A new record under a group, category, document or contact another program deleted
// meanwhile (or under none where one must be chosen) is not made: said once, and the tree or
// list the row was chosen in is read again.
bool ListSet::newRecordHasParent(OrganiserList& l)
{
    const int control = l.def().control;
    const NewRecordParent* parent = parentOf(control);
    if (!parent)
        return true;
    const long id = control == ctl::Pr ? m_financeCategory : long(l.source().rangeValue.toLongLong());
    const auto tr = [](const QString& t) { return VelmoraDll::translator().QVSTR(t); };
    if (id == kNoRecord && parent->noneChosen) {
        vrt::message(tr(QString::fromUtf8(parent->noneChosen)), tr(QStringLiteral("Velmora")), vrt::Icon::Exclamation);
        return false;
    }
    if (goneParent(l) == 0)
        return true;
    vrt::sayRecordGone(tr);
    readParentsAgain(control);
    return false;
}

long ListSet::goneParent(OrganiserList& l)
{
    const int control = l.def().control;
    const NewRecordParent* parent = parentOf(control);
    if (!parent)
        return 0;
    const long id = control == ctl::Pr ? m_financeCategory : long(l.source().rangeValue.toLongLong());
    // The finance tree's balance row is no category of the table.
    if (id <= 0 || (control == ctl::Pr && id == VelmoraDll::kBalanceRowId) || !anyGone(parent->table, {id}))
        return 0;
    return id;
}

void ListSet::readParentsAgain(int control)
{
    switch (control) {
    case ctl::ID: list(ctl::IDK).reset(); break;
    case ctl::UD: list(ctl::UDK).reset(); break;
    case ctl::Stavke: list(ctl::ID).reset(); break;
    case ctl::Pass: list(ctl::PKat).reset(); break;
    case ctl::PZadaci:
    case ctl::PUD:
    case ctl::PID: list(ctl::Kontakti).reset(); break;
    default:
        if (m_side)
            m_side->parentGone(control);
        break;
    }
}

bool ListSet::primeFields(OrganiserList& l)
{
    if (!newRecordHasParent(l))
        return false;
    switch (l.def().control) {
    case ctl::Pr: // a new entry belongs to the category selected in the tree, so the list shows it
        PR().KATEGORIJAID = int32_t(m_financeCategory);
        break;
    case ctl::Notes:
        NOTE().DATUM = vrt::today();
        NOTE().VRIJEME = vrt::clockNow();
        break;
    default: break;
    }
    return true;
}

bool ListSet::editCell(OrganiserList& l, int row, int column, const QString& text)
{
    return l.def().control == ctl::Notes && editNote(row, column, text);
}

long ListSet::taskCategoryId()
{
    // What the user sees chosen counts, not what the category record last held: the category
    // form, its picker and a cancelled new category all leave other rows there.
    const QVariant chosen = list(ctl::TaskCategory).selectedId();
    vrt::FileManager& f = Access(Tbl::CAL_EventCategories);
    f.clearBuffer();
    if (!chosen.isValid())
        return 0;
    CALC().ID = int32_t(chosen.toLongLong());
    if (f.TryFetch(CALC.CategorieIDKey) != 0) {
        f.clearBuffer();
        return 0;
    }
    return long(CALC().ID);
}

QIcon ListSet::icon(const QString& name) { return m_side ? m_side->icon(name) : QIcon(); }

void ListSet::setMailFolder(long inboxId)
{
    OrganiserList& mail = list(ctl::Email);
    mail.source().rangeValue = qlonglong(inboxId);
    if (!m_mailSortRestored) {
        // The first sort of the mail list brings back the stored one, before the list is
        // first read: a read in key order first would leave its first row (the lowest id)
        // selected somewhere in the middle of the sorted list.
        m_mailSortRestored = true;
        mail.sorter()->ClearSort();
        mail.source().setOrderText({});
        mail.sorter()->RestoreSortState();
    }
    mail.setRange(qlonglong(inboxId));
}

void ListSet::setContactGroup(long groupId)
{
    OrganiserList& contacts = list(ctl::Kontakti);
    contacts.setRange(qlonglong(groupId));
    if (contacts.rowCount() == 0) // an empty group empties the contact's lists too
        newSelection(contacts);
}

void ListSet::setFinanceCategory(long categoryId)
{
    m_financeCategory = categoryId;
    list(ctl::Pr).setCondition(categorySubtreeCondition(categoryId));
}

void ListSet::resetAll()
{
    // Every write in the program goes through the data layer, which counts it to its table:
    // a list whose tables were not written since it read them has nothing new to show.
    // A list not read yet (the window's first reset) is read at once, unless it waits for its
    // page or for something to ask for its rows or selection.
    for (const ListDef& def : organiserLists()) {
        vrt::Browse& b = list(def.control).browse();
        if (b.reads() > 0)
            b.refresh();
        else if (!b.readDeferred())
            b.readNow();
    }
    if (!m_dataVersion)
        m_dataVersion = databaseVersion();
}

void ListSet::freeChartQueues()
{
    // A page switch leaves the new note too, once what its editor held is written: the switch
    // takes the keyboard from the editor, and that writes a title typed into it.
    if (m_untouchedNote.isValid())
        QTimer::singleShot(0, qApp, [this, life = list(ctl::Notes).browse().lifeToken()] {
            if (!life.expired())
                dropNewNote(true);
        });
    const std::optional<long long> version = databaseVersion();
    if (version && version == m_dataVersion)
        return;
    m_dataVersion = version;
    for (int control : {ctl::Pr, ctl::Zadaci, ctl::UD, ctl::ID, ctl::Kontakti, ctl::PZadaci, ctl::PUD, ctl::PID})
        list(control).browse().markStale();
}

bool ListSet::clickNote(int row, int column)
{
    OrganiserList& notes = list(ctl::Notes);
    if (!notes.select(row))
        return false;
    if (column != 0)
        return true;
    const QString id = notes.cell(QStringLiteral("NOTE:ID"));
    TagSetClass& tags = VelmoraDll::tagSet();
    tags.Toggle(id);
    vrt::FileManager& f = Access(Tbl::Notes);
    f.clearBuffer();
    NOTE().ID = id.toInt();
    int rc = f.TryFetch(NOTE.IDKey);
    if (rc == 0) {
        NOTE().STATUS = tags.IsTagged(id) ? 1 : 0;
        rc = f.TryUpdate();
    }
    if (rc != 0) {
        // The icon shows what is stored: a failed write takes the toggle back.
        tags.Toggle(id);
        vrt::stepFailed(QStringLiteral("Notes SwapTag :"), rc, f.ErrorText());
    }
    notes.reset();
    return rc == 0;
}

void ListSet::restoreNoteTags()
{
    OrganiserList& notes = list(ctl::Notes);
    notes.reset();
    for (int r = 0; r < notes.rowCount(); ++r)
        if (notes.cell(QStringLiteral("NOTE:STATUS"), r).toInt() != 0)
            VelmoraDll::tagSet().Add(notes.cell(QStringLiteral("NOTE:ID"), r));
    notes.repaint(); // the tags show; the rows are as they were
}

std::vector<int> ListSet::noteEditableColumns()
{
    const ListDef& def = *listDef(ctl::Notes);
    std::vector<int> out;
    for (const char* field : {"NOTE:NASLOV", "NOTE:OPIS", "NOTE:NAPOMENA"})
        out.push_back(def.columnOf(QLatin1String(field)));
    return out;
}

bool ListSet::insertNote()
{
    OrganiserList& notes = list(ctl::Notes);
    // The note the user chose, not its row: the read below puts the rows back in date order,
    // and a row inserted earlier may have stood out of that order.
    // A second Unos on the new note the user has not written to yet stays on it.
    if (m_untouchedNote.isValid() && notes.selectedId() == m_untouchedNote)
        return true;
    dropNewNote(true);
    const QVariant chosen = notes.selectedId();
    // The row and its note in one step: a session that ends before the note is written to or
    // dropped leaves it for the next start to remove, never an empty note nobody asked for.
    // What the user may be told about the new note's fields is told before the step; inside it
    // nothing is told: a failure is carried out and told once the database is free again.
    vrt::FileManager& f = Access(Tbl::Notes);
    f.clearBuffer();
    if (!primeFields(notes))
        return false;
    vrt::odbc::Connection* c = corvalde::ThreadSession().connection();
    if (!c)
        return false;
    corvalde::ThreadSession().suspendReaders();
    QString why;
    int code = 0;
    {
        vrt::odbc::Transaction t(*c);
        code = f.TryInsert();
        if (code != 0)
            why = f.ErrorText();
        else if (!reserved::note(Tbl::Notes, NOTE().ID, &why) || !t.commit())
            code = vrt::DriverError;
        if (code != 0 && why.isEmpty())
            why = QString::fromStdString(c->error().text);
    }
    if (code != 0) {
        vrt::stepFailed(QStringLiteral("W_First Notes Insert :"), code, why);
        return false;
    }
    const QVariant id = qlonglong(NOTE().ID);
    // The new note stands before the chosen one until the list is read again in its order.
    rereadNotes(id, chosen);
    notes.selectId(id);
    m_untouchedNote = id;
    m_noteBeforeInsert = chosen;
    return true;
}

void ListSet::rereadNotes(const QVariant& added, const QVariant& before)
{
    // The rows keep the order the user saw (notes inserted earlier stay where they were put),
    // with what the read brings; `added` goes before `before`.
    OrganiserList& notes = list(ctl::Notes);
    std::vector<QVariant> order;
    for (const vrt::BrowseRow& row : notes.browse().model().rows()) {
        if (added.isValid() && row.id == before)
            order.push_back(added);
        order.push_back(row.id);
    }
    notes.browse().readNow();
    notes.browse().model().arrange(order);
}

bool ListSet::removeNewNote(const QVariant& id)
{
    vrt::odbc::Connection* c = corvalde::ThreadSession().connection();
    if (!c)
        return false;
    corvalde::ThreadSession().suspendReaders();
    // The note goes with the row: left behind, it would remove a later row given the same id.
    // Nothing is told while the step holds the database: a refusal is told after it.
    OrganiserList& notes = list(ctl::Notes);
    int code = 0;
    QString why;
    {
        vrt::odbc::Transaction t(*c);
        code = notes.source().load(id) ? Relate(Tbl::Notes).TryDelete() : notes.source().lastErrorCode();
        if (code != 0)
            why = Access(Tbl::Notes).ErrorText();
        // Another program deleted it meanwhile: its note goes all the same.
        if (code == vrt::RecordNotFound || code == vrt::RecordNotAvailable) {
            code = 0;
            why.clear();
        }
        if (code == 0 && (!reserved::forget(Tbl::Notes, id.toLongLong(), &why) || !t.commit())) {
            code = vrt::DriverError;
            if (why.isEmpty())
                why = QString::fromStdString(c->error().text);
        }
    }
    if (code != 0)
        vrt::stepFailed(QStringLiteral("W_First Notes Delete :"), code, why);
    return code == 0;
}

void ListSet::dropNewNote(bool evenWhenSelected)
{
    OrganiserList& notes = list(ctl::Notes);
    if (!m_untouchedNote.isValid() || (!evenWhenSelected && notes.selectedId() == m_untouchedNote))
        return;
    const QVariant id = std::exchange(m_untouchedNote, QVariant());
    m_noteBeforeInsert = QVariant();
    const QVariant keep = notes.selectedId();
    if (!removeNewNote(id))
        return;
    rereadNotes({}, {});
    if (keep != id)
        notes.selectId(keep);
}

bool ListSet::dropUntouchedNote()
{
    OrganiserList& notes = list(ctl::Notes);
    const QVariant id = std::exchange(m_untouchedNote, QVariant());
    if (!id.isValid() || notes.selectedId() != id)
        return false;
    // By id: the read may put another note at the dropped one's row.
    const int row = notes.selected();
    const QVariant after = notes.browse().model().idAt(row + 1), before = notes.browse().model().idAt(row - 1);
    if (!removeNewNote(id))
        return false;
    rereadNotes({}, {});
    // Back to the note chosen before the insert, wherever the read put it; else the note that
    // followed the dropped one.
    if (const QVariant chosen = std::exchange(m_noteBeforeInsert, QVariant());
        !notes.selectId(chosen) && !notes.selectId(after) && !notes.selectId(before) && notes.rowCount() > 0)
        notes.select(std::min(row, notes.rowCount() - 1));
    return true;
}

bool ListSet::editNote(int row, int column, const QString& text)
{
    OrganiserList& notes = list(ctl::Notes);
    const QString field = QLatin1String(notes.def().columns[size_t(column)].field);
    const auto editable = noteEditableColumns();
    if (std::find(editable.begin(), editable.end(), column) == editable.end())
        return false;
    vrt::FileManager& f = Access(Tbl::Notes);
    f.clearBuffer();
    NOTE().ID = notes.cell(QStringLiteral("NOTE:ID"), row).toInt();
    // Another program changed or deleted the note meanwhile: said, and the list shows it as stored.
    const auto refused = [&notes](bool changed) {
        const auto translate = [](const QString& s) { return VelmoraDll::translator().QVSTR(s); };
        if (changed)
            vrt::sayRecordChanged(translate);
        else
            vrt::sayRecordGone(translate);
        notes.reset();
        return false;
    };
    const bool isNew = m_untouchedNote.toLongLong() == NOTE().ID;
    // The note confirmed with its first text, in the same step: never removed at the next start.
    vrt::odbc::Connection* c = corvalde::ThreadSession().connection();
    std::optional<vrt::odbc::Transaction> t;
    if (isNew && c) {
        corvalde::ThreadSession().suspendReaders();
        t.emplace(*c);
    }
    int rc = f.TryFetch(NOTE.IDKey);
    if (rc == 0) {
        std::string& stored = field == QLatin1String("NOTE:NASLOV") ? NOTE().NASLOV
                              : field == QLatin1String("NOTE:OPIS")  ? NOTE().OPIS
                                                                     : NOTE().NAPOMENA;
        // The cell as the list read it is the row this edit started from.
        if (QString::fromStdString(stored) != notes.cell(field, row)) {
            t.reset(); // nothing held while the user is told
            return refused(true);
        }
        // An editor closed on what it opened with writes nothing: a new note stays new.
        if (QString::fromStdString(stored) == text)
            return true;
        stored = text.toStdString();
        rc = f.TryUpdate();
        if (rc == 0 && isNew) {
            QString why;
            if (!c || !reserved::forget(Tbl::Notes, NOTE().ID, &why) || !t->commit()) {
                if (why.isEmpty() && c)
                    why = QString::fromStdString(c->error().text);
                t.reset();
                vrt::stepFailed(QStringLiteral("W_First Notes Put :"), vrt::DriverError, why);
                notes.reset();
                return false;
            }
            m_untouchedNote = QVariant();
        }
    }
    t.reset(); // nothing held while the user is told
    if (rc == vrt::RecordNotFound || rc == vrt::RecordNotAvailable || rc == vrt::RecordChangedError)
        return refused(rc == vrt::RecordChangedError);
    if (rc != 0) {
        if (f.Errors()) {
            f.Errors()->setFile(QString::fromStdString(f.FILENAMEVALUE));
            f.Errors()->setErrorText(f.ErrorText(), rc);
            f.Errors()->throwMessage(vrt::Msg_PutFailed);
        }
        return false;
    }
    // The row changes in place: reading the list again would end the editing that Tab has
    // just moved to the next column.
    if (notes.browse().model().setCellText(row, column, text)) {
        notes.browse().markCurrent();
    } else {
        const QVariant keep = notes.cell(QStringLiteral("NOTE:ID"), row).toLongLong();
        notes.reset();
        notes.browse().selectId(keep);
    }
    return true;
}

QString ListSet::passwordLink(int mouseColumn)
{
    OrganiserList& pass = list(ctl::Pass);
    if (mouseColumn != pass.def().columnOf(QStringLiteral("PAS:LOKACIJA")) || pass.selected() < 0)
        return {};
    return pass.cell(QStringLiteral("PAS:LOKACIJA")).trimmed();
}

int ListSet::ask(int control, int request)
{
    OrganiserList& l = list(control);
    RememberedRow = l.selected();
    // By id: a read under the question may put another record at that row.
    const QVariant above = l.browse().model().idAt(RememberedRow - 1);
    const int response = l.browse().ask(request);
    if (response != vrt::REQUEST_COMPLETED) {
        // A form that failed because the row its record hangs under went (an item's document)
        // leaves that row no longer listed either.
        if (goneParent(l) != 0)
            readParentsAgain(control);
        return response;
    }
    if (control == ctl::Pr) {
        // Insert and change stay on their record (the browse selects it); a delete selects
        // the row above.
        if (request == vrt::DELETE_RECORD && above.isValid())
            l.browse().selectId(above);
        if (m_side)
            m_side->financeChanged();
    } else if (control == ctl::ID) {
        const QVariant keep = l.selectedId();
        resetAll();
        l.browse().selectId(keep);
    } else if (control == ctl::Kontakti && m_side) {
        const QVariant keep = l.selectedId();
        if (m_side->contactStored())
            l.browse().selectId(keep);
    }
    newSelection(l);
    return response;
}

} // namespace organiser
