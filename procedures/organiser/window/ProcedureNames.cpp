/*
 * Maps each Routine and Form enumerator to its own spelling as text and back, and keeps a quiet
 * flag for each routine. Two constexpr tables, built by stringizing the enumerators, serve both
 * directions. Lookups by value index the table directly, which the compile-time check makes valid.
 * Lookups by name scan the table from the start.
 */
#include "procedures/organiser/window/ProcedureNames.h"

#include <array>

namespace organiser {

namespace {

// One routine's row holds its enumerator, that enumerator's spelling and the flag that isQuiet
// returns.
struct RoutineEntry {
    Routine id;
    const char* name;
    bool quiet;
};

// #n stringizes the enumerator, so the stored name is exactly its spelling and a row cannot pair
// an id with some other name.
#define VELMORA_ROUTINE(n, q) RoutineEntry{Routine::n, #n, q}
// routineCount fixes the array's size. An extra row does not compile, and a missing one leaves a
// trailing value-initialised row with id 0, which inOrder rejects.
constexpr std::array<RoutineEntry, routineCount> routines = {{
    VELMORA_ROUTINE(SetMailFolderIcons, true), VELMORA_ROUTINE(ReadEmailsSQL, true),
    VELMORA_ROUTINE(InboxSelected, true), VELMORA_ROUTINE(DeleteEmail, false),
    VELMORA_ROUTINE(FillTaskPanel, true), VELMORA_ROUTINE(PopulateCalendar, true),
    VELMORA_ROUTINE(T_CategoriesColor, true), VELMORA_ROUTINE(SetupGantt, true),
    VELMORA_ROUTINE(RenumberGanttWbs, false), VELMORA_ROUTINE(IndentGanttActivity, false),
    VELMORA_ROUTINE(OutdentGanttActivity, false), VELMORA_ROUTINE(MoveGanttActivityUp, false),
    VELMORA_ROUTINE(MoveGanttActivityDown, false), VELMORA_ROUTINE(ExportProjectXml, false),
    VELMORA_ROUTINE(FillFinanceCategoryTree, true), VELMORA_ROUTINE(CategorySelected, true),
    VELMORA_ROUTINE(DrawFinanceChart, true), VELMORA_ROUTINE(ShowStateChart, false),
    VELMORA_ROUTINE(ExportExcelIncomeExpenses, false), VELMORA_ROUTINE(ExportExcelInputDocument, false),
    VELMORA_ROUTINE(ExportExcelInvoice, false), VELMORA_ROUTINE(ExportExcelState, false),
    VELMORA_ROUTINE(PrintIncomeExpenses, false), VELMORA_ROUTINE(PrintInputDocument, false),
    VELMORA_ROUTINE(PrintInvoice, false), VELMORA_ROUTINE(PrintState, false),
    VELMORA_ROUTINE(ShowEmail, false), VELMORA_ROUTINE(MarkUnread, false),
    VELMORA_ROUTINE(MarkFolderRead, false), VELMORA_ROUTINE(InsertContact, false),
    VELMORA_ROUTINE(AddToTasks, false), VELMORA_ROUTINE(MoveMailToJunk, false), VELMORA_ROUTINE(MoveMailToFolder, false),
    VELMORA_ROUTINE(EmptyMailFolder, false), VELMORA_ROUTINE(InsertMailFolder, false),
    VELMORA_ROUTINE(ChangeMailFolder, false), VELMORA_ROUTINE(DeleteMailFolder, false),
    VELMORA_ROUTINE(RenumberMailFolderTree, false),
    VELMORA_ROUTINE(MoveUpVrE, false), VELMORA_ROUTINE(MoveDownVrE, false),
    VELMORA_ROUTINE(MoveLeftVrE, false), VELMORA_ROUTINE(MoveRightVrE, false),
    VELMORA_ROUTINE(MoveUpVrPRK, false), VELMORA_ROUTINE(MoveDownVrPRK, false),
    VELMORA_ROUTINE(MoveLeftVrPRK, false), VELMORA_ROUTINE(MoveRightVrPRK, false),
    VELMORA_ROUTINE(MoveUpVr, false), VELMORA_ROUTINE(MoveDownVr, false),
    VELMORA_ROUTINE(MoveLeftVr, false), VELMORA_ROUTINE(MoveRightVr, false),
    VELMORA_ROUTINE(RenumberContactGroupTree, false),
    VELMORA_ROUTINE(InsertFinanceCategory, false), VELMORA_ROUTINE(ChangeFinanceCategory, false),
    VELMORA_ROUTINE(DeleteFinanceCategory, false), VELMORA_ROUTINE(DrawStateChart, false),
    VELMORA_ROUTINE(CalendarPrintPreview, false), VELMORA_ROUTINE(CalendarEditEvent, false),
    VELMORA_ROUTINE(CalendarDeleteEvent, false), VELMORA_ROUTINE(EditLinkDelay, false),
}};
#undef VELMORA_ROUTINE

// Forms carry no flag, so a plain pair of enumerator and spelling is enough; the same size rule
// holds with formCount.
#define VELMORA_FORM(n) std::pair<Form, const char*>{Form::n, #n}
constexpr std::array<std::pair<Form, const char*>, formCount> forms = {{
    VELMORA_FORM(F_Contact), VELMORA_FORM(F_TaskCategorie), VELMORA_FORM(F_Zadaci),
    VELMORA_FORM(F_PrihodiRashodi), VELMORA_FORM(F_ID_Kategorija), VELMORA_FORM(F_ID_Dokumenti),
    VELMORA_FORM(F_ID_Stavke), VELMORA_FORM(F_UD_Dokumenti), VELMORA_FORM(F_UD_Kategorija),
    VELMORA_FORM(F_PASS_Kategorija), VELMORA_FORM(F_PASS_Password), VELMORA_FORM(F_Notes),
    VELMORA_FORM(F_Proizvodi), VELMORA_FORM(W_Postavke), VELMORA_FORM(W_Backup), VELMORA_FORM(T_Accounti),
    VELMORA_FORM(R_Email), VELMORA_FORM(R_Task),
}};
#undef VELMORA_FORM

// The tables list every name once, in the enums' order, so a name is its entry's index.
constexpr bool inOrder()
{
    // Row i must carry enumerator i. For example, swapping two rows puts id 4 in row 3, so the
    // check returns false and the assertion stops the build.
    for (int i = 0; i < routineCount; ++i)
        if (int(routines[size_t(i)].id) != i)
            return false;
    for (int i = 0; i < formCount; ++i)
        if (int(forms[size_t(i)].first) != i)
            return false;
    return true;
}
static_assert(inOrder(), "the name tables follow the enums");

} // namespace

// at() throws std::out_of_range for a value cast from outside the table's range instead of reading
// past its end.
QString nameOf(Routine r) { return QString::fromLatin1(routines.at(size_t(r)).name); }
QString nameOf(Form f) { return QString::fromLatin1(forms.at(size_t(f)).second); }
bool isQuiet(Routine r) { return routines.at(size_t(r)).quiet; }

// Scans for an exact, case-sensitive match of the spelling and returns the first row that matches;
// any other text gives nullopt.
std::optional<Routine> routineNamed(QStringView name)
{
    for (const RoutineEntry& e : routines)
        if (name == QLatin1String(e.name))
            return e.id;
    return std::nullopt;
}

// Searches the form table the same way, returning the matching form or nullopt.
std::optional<Form> formNamed(QStringView name)
{
    for (const auto& [id, text] : forms)
        if (name == QLatin1String(text))
            return id;
    return std::nullopt;
}

} // namespace organiser
