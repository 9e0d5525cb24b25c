/*
 * Keeps the shared texts and the per-file filter list. TRANSLATE looks a key up in a fixed table
 * of English texts and hands back the key itself when the table lacks it. GETFILTER and SETFILTER
 * read and write FILTERLIST under names trimmed and upper-cased, so " orders " and "ORDERS" reach
 * the same entry. SETFILTER refuses an over-long name or filter with a message box, and both take
 * SYNC only when asked to lock.
 */
#include "extensions/QbeGlobal.h"

#include "runtime/CallOut.h"
#include "runtime/Dialogs.h"

namespace DTRV {

const std::vector<std::pair<const char*, const char*>>& GLOBALCLASS::texts()
{
    // Built once, on the first call, and shared by every later one. Its keys are plain ASCII,
    // which the QLatin1String comparison in TRANSLATE depends on. Its texts are read as UTF-8.
    static const std::vector<std::pair<const char*, const char*>> table = {
        {"DTRV::EnterCriteria:Message", "Enter Search Criteria"},
        {"DTRV::AskEdit:Message", "Edit This Record?"},
        {"DTRV::ClearOldFirst:Message", "Clear old selections first?"},
        {"DTRV::NoMatches:Message", "There are no matching records!"},
        {"DTRV::NoMoreMatches:Message", "There are no more matching records!"},
        {"DTRV::CriterionReq:Message", "You must specify at least one search field!"},
        {"DTRV::Button:OK", "&OK"},
        {"DTRV::Button:Cancel", "Cancel"},
        {"DTRV::Button:Select", "&Select"},
        {"DTRV::Button:Unselect", "&Unselect"},
        {"DTRV::Button:Edit", "&Edit"},
        {"DTRV::Button:EditThis", "&Edit This"},
        {"DTRV::Button:FindNext", "&Find Next"},
        {"DTRV::Button:Insert", "&Insert"},
        {"DTRV::Button:Change", "&Change"},
        {"DTRV::Button:Delete", "&Delete"},
        {"DTRV::Button:Load", "&Load"},
        {"DTRV::Button:Save", "&Save"},
        {"DTRV::Button:Previous", "< &Back"},
        {"DTRV::Button:Next", "&Next >"},
        {"DTRV::Button:Finish", "&Finish"},
        {"DTRV::Button:Help", "&Help"},
        {"DTRV::Progress:Title", "Searching for Matching Records"},
        {"DTRV::Progress:Completed", "Completed"},
        {"DTRV::Progress:Found", "Found"},
        {"DTRV::MatchType:Title", "Specify Match Type"},
        {"DTRV::SelectQuerySet:Title", "Select Query Criteria Set"},
        {"DTRV::SelectQuerySet:LastSaved", "Last Saved"},
        {"DTRV::SelectQuerySet:Description", "Description"},
        {"DTRV::UpdateQuerySet:Title", "Query Criteria Set"},
        {"DTRV::UpdateQuerySet:Prompt", "&Description:"},
        {"DTRV::NothingToSave:Title", "Nothing to Save!"},
        {"DTRV::NothingToSave:Message", "You must enter some criteria before you can save it."},
        {"DTRV::OverwriteOnSave:Title", "Overwrite?"},
        {"DTRV::OverwriteOnSave:Message", "Do you wish to discard the criteria that you have already saved?"},
        {"DTRV::OverwriteOnLoad:Title", "Discard existing criteria?"},
        {"DTRV::OverwriteOnLoad:Message", "Do you wish to discard the criteria that you have already entered?"},
        {"DTRV::RestoreLastCriteria:Title", "Restore Previous Criteria"},
        {"DTRV::RestoreLastCriteria:Message", "Do you want to restore the search criteria from your last session?"},
        {"DTRV::SelectFieldFirst:Title", "Select Field First"},
        {"DTRV::SelectFieldFirst:Message",
         "You must select a field before pressing this button.||Alternatively, you could press the right mouse "
         "button when the mouse cursor is positioned over the field."},
        {"DTRV::SearchTask:Title", "Begin Search"},
        {"DTRV::SearchTask:Question", "What do you want to do?"},
        {"DTRV::AskCriterion:ValueTitle", "Enter Search Value"},
        {"DTRV::AskCriterion:RangeTitle", "Enter Range Limits"},
        {"DTRV::AskCriterion:ValuePrompt", "&Search Value:"},
        {"DTRV::AskCriterion:LowerPrompt", "&Lower Limit:"},
        {"DTRV::AskCriterion:UpperPrompt", "&Upper Limit:"},
        {"DTRV::DeleteQbeSet:Title", "Confirm Delete"},
        {"DTRV::DeleteQbeSet:Question",
         "You've selected to delete the highlighted record.||Press OK to confirm deletion of this record."},
        {"DTRV::LogoutError:Title", "Transaction Framing Error"},
        {"DTRV::LogoutError:Message", "Error initiating transaction frame!  Transaction cancelled."},
        {"DTRV::RefillBrowseWait:Title", "Warning..."},
        {"DTRV::RefillBrowseWait:Message",
         "It may take a while for the browse to refresh, so please be patient.||Press OK to proceed..."},
        {"DTRV::ComparisonText:Ignore", "&Ignore this field"},
        {"DTRV::ComparisonText:Equal", "&Equals"},
        {"DTRV::ComparisonText:NotEqual", "&Does not equal"},
        {"DTRV::ComparisonText:MoreThan", "&More than"},
        {"DTRV::ComparisonText:LessThan", "&Less than"},
        {"DTRV::ComparisonText:MoreOrEqual", "More &than or equal"},
        {"DTRV::ComparisonText:LessOrEqual", "Less t&han or equal"},
        {"DTRV::ComparisonText:InRange", "Inside &range"},
        {"DTRV::ComparisonText:OutsideRange", "&Outside range"},
        {"DTRV::ComparisonText:BeginsWith", "&Begins with"},
        {"DTRV::ComparisonText:EndsWith", "E&nds with"},
        {"DTRV::ComparisonText:Contains", "&Contains"},
        {"DTRV::ComparisonText:NotContains", "Doe&s not contain"},
        {"DTRV::ComparisonText:ThisMonth", "I&n this month of each year"},
        {"DTRV::ComparisonText:ThisDay", "On this d&ay of each month"},
        {"DTRV::ComparisonText:ThisYear", "In this &year"},
        {"DTRV::ComparisonText:ThisMonthDay", "On thi&s month + day"},
        {"DTRV::ComparisonText:ThisYearMonth", "I&n this year + month"},
        {"DTRV::BlankString", "[blank]"},
        {"DTRV::TrueString", "True"},
        {"DTRV::FalseString", "False"},
    };
    return table;
}

// Each call scans the table from the top and returns the first entry whose key matches. There is
// no index, so a duplicated key after its first entry is never reached.
QString GLOBALCLASS::TRANSLATE(const QString& key)
{
    for (const auto& [k, text] : texts())
        if (key == QLatin1String(k))
            return QString::fromUtf8(text);
    // Only keys under the DTRV:: prefix are expected to be in the table, so only their absence is
    // reported. Any other key, such as the sentences SETFILTER passes, comes back unchanged and
    // without a box, so it stays readable text.
    if (key.startsWith(QLatin1String("DTRV::"))) {
        // The program's handlers run while the box is open and may end this object; the answer is the caller's key.
        const QString text = QStringLiteral("Missing translation for Dentravo message:|") + key;
        CallOut(m_life).survives([&] { vrt::message(text, QStringLiteral("Error!"), vrt::Icon::Information, vrt::BUTTON_OK); });
    }
    // A missing key returns as the text itself. A caller that fills %1 or %2 with arg still gets
    // its placeholders, because the key passes through unaltered.
    return key;
}

QString GLOBALCLASS::GETFILTER(const QString& file, bool lock)
{
    // SYNC is taken only when `lock` is set; otherwise a null pointer is passed. A caller that
    // already holds SYNC passes false.
    ST::CRITICALPROCEDURE held(lock ? &SYNC : nullptr);
    const auto it = FILTERLIST.find(file.trimmed().toUpper());
    // An absent file gives an empty QString. This is the same answer as for a file whose filter
    // was cleared, since SETFILTER erases an entry rather than storing an empty filter.
    return it == FILTERLIST.end() ? QString() : it->second;
}

bool GLOBALCLASS::SETFILTER(const QString& file, const QString& filter, bool lock)
{
    // The capacity check and the map key both use this normalised name, so surrounding spaces do
    // not count toward NAME_CAPACITY. For example, "  ab  " is two characters long.
    const QString name = file.trimmed().toUpper();
    // Refused whole rather than cut, and the user is told why.
    const auto refuse = [this](const QString& text) {
        // The title goes through TRANSLATE too. "Filter" lacks the DTRV:: prefix and is not in the
        // table, so it is shown as written.
        const QString title = TRANSLATE(QStringLiteral("Filter"));
        // Refused whether or not the list is still there once the box closes: nothing of it is read after.
        CallOut(m_life).survives([&] { vrt::message(text, title, vrt::Icon::Exclamation, vrt::BUTTON_OK); });
        return false;
    };
    // Both limits are checked before SYNC is taken. A refusal therefore opens its box without
    // holding the lock, and a refused call leaves FILTERLIST untouched.
    if (name.size() > NAME_CAPACITY)
        return refuse(TRANSLATE(QStringLiteral("The filter is not kept: its name is %1 characters long, and a filter's name "
                                               "may be at most %2."))
                          .arg(name.size())
                          .arg(NAME_CAPACITY));
    // The filter's length is taken as passed, untrimmed. Trailing spaces count toward
    // FILTER_CAPACITY.
    if (filter.size() > FILTER_CAPACITY)
        return refuse(TRANSLATE(QStringLiteral("The filter is not kept: it is %1 characters long, and a filter may be at "
                                               "most %2."))
                          .arg(filter.size())
                          .arg(FILTER_CAPACITY));
    ST::CRITICALPROCEDURE held(lock ? &SYNC : nullptr);
    // An empty filter removes the entry; erasing a name that is not there does nothing. Setting ""
    // and then calling GETFILTER gives the same empty answer as never setting a filter.
    if (filter.isEmpty())
        FILTERLIST.erase(name);
    else
        FILTERLIST[name] = filter;
    // True means the list now holds exactly the filter given, or no entry for an empty one. False
    // comes only from the two length refusals above.
    return true;
}

} // namespace DTRV
