/*
 * Builds, on first use, one descriptor per table and alias slot from the declaration macros. Each
 * descriptor holds its field accessors into the record struct, keys, relations, exact-case keys,
 * speed indexes, delete rules and save rules. Aliases are copied from their base table afterwards.
 * declaration, slotOf and nameVariable look slots up, and setTableNames writes each table's stored
 * name into its name variable. A static initialiser registers the names users see for the tables
 * that messages mention.
 */
#include "data/Dictionary.h"

#include "runtime/RefusedSave.h"

#include <array>
#include <cstdio>
#include <cstdlib>
#include <strings.h>

namespace FILENAME {
// For example, (EMAIL, 255) defines FILENAME::EMAIL with capacity 255.
#define VEL_NAMEVAR_DEFINE_(name, capacity) vrt::NameVar name(capacity);
#define VEL_NAMEVAR_DEFINE(label, prefix, stored, nameVar, ...) VEL_WITH_NAMEVAR(VEL_NAMEVAR_DEFINE_, nameVar)
VEL_TABLES(VEL_NAMEVAR_DEFINE)
} // namespace FILENAME

namespace corvalde {
namespace {

// A captureless lambda giving a member's address inside a record passed as void*.
#define VEL_AT(n) [](void* r) -> void* { return &static_cast<Rec*>(r)->n; }
#define VEL_FD(name, kind, cap) VEL_FD_##kind(name, cap)
#define VEL_FD_Long(n, cap) vrt::FieldDesc{#n, vrt::FieldKind::Long, cap, VEL_AT(n), nullptr},
#define VEL_FD_Byte(n, cap) vrt::FieldDesc{#n, vrt::FieldKind::Byte, cap, VEL_AT(n), nullptr},
#define VEL_FD_Text(n, cap) vrt::FieldDesc{#n, vrt::FieldKind::Text, cap, VEL_AT(n), nullptr},
#define VEL_FD_Decimal(n, cap) vrt::FieldDesc{#n, vrt::FieldKind::Decimal, cap, VEL_AT(n), nullptr},
#define VEL_FD_Date(n, cap) vrt::FieldDesc{#n, vrt::FieldKind::Date, cap, VEL_AT(n), nullptr},
#define VEL_FD_Time(n, cap) vrt::FieldDesc{#n, vrt::FieldKind::Time, cap, VEL_AT(n), nullptr},
// One logical field spread over two members. For example, STARTDATETIME uses STARTDATETIME_DATE
// and STARTDATETIME_TIME, the member the key "-STARTDATETIME_DATE" sorts on.
#define VEL_FD_DateTime(n, cap) vrt::FieldDesc{#n, vrt::FieldKind::DateTime, cap, VEL_AT(n##_DATE), VEL_AT(n##_TIME)},
// makeKey reads t.fields, so the fields must be assigned before the keys, as the describe block
// does.
#define VEL_KD(name, comps, unique, primary, autonum) vrt::makeKey(t.fields, #name, comps, unique, primary, autonum),

// Type-erased create, destroy, reset to a default-constructed record, and copy, all for one record
// struct.
template <class Rec>
vrt::RecordOps recordOps()
{
    return {[]() -> void* { return new Rec(); }, [](void* r) { delete static_cast<Rec*>(r); },
            [](void* r) { *static_cast<Rec*>(r) = Rec(); },
            [](void* to, const void* from) { *static_cast<Rec*>(to) = *static_cast<const Rec*>(from); }};
}

struct Dictionary {
    // Rule descriptors keep addresses of these elements; the array lives inside a function-local
    // static and never moves.
    std::array<vrt::TableDesc, size_t(Tbl::Count)> tables;

    Dictionary()
    {
#define VEL_DESCRIBE(label, prefix, stored, nameVar, ...) \
    { \
        using Rec = label##_Rec; \
        vrt::TableDesc& t = tables[size_t(Tbl::label)]; \
        setNames(t, #label, #prefix, VEL_KEY_PREFIX(#prefix, __VA_OPT__(#__VA_ARGS__))); \
        t.sqlName = stored; \
        t.fields = {VEL_FIELDS_##label(VEL_FD)}; \
        t.keys = {VEL_KEYS_##label(VEL_KD)}; \
        t.ops = recordOps<Rec>(); \
    }
        // Aliases are filled last, so each copies its base's exact keys, speed indexes, delete
        // rules and save rules, and then drops only the relations.
        VEL_TABLES(VEL_DESCRIBE)
#define VEL_RELATE(parent, child, childKey, parentField, childField) \
    tables[size_t(Tbl::parent)].relations.push_back({#child, #childKey, #parentField, #childField});
        VEL_RELATIONS(VEL_RELATE)
#define VEL_EXACT(table, key) exactKey(tables[size_t(Tbl::table)], #key);
        VEL_EXACT_KEYS(VEL_EXACT)
#define VEL_SPEED(table, name, column, onlyIf, value) \
    tables[size_t(Tbl::table)].speedIndexes.push_back({#name, #column, #onlyIf, value});
        VEL_SPEED_INDEXES(VEL_SPEED)
#define VEL_REFUSED(table, other, column, text) \
    tables[size_t(Tbl::table)].deleteRules.push_back( \
        {false, &tables[size_t(Tbl::other)], nameVariable(Tbl::other), #column, nullptr, nullptr, {}, text});
#define VEL_ASKED(table, other, column, text, ...) \
    tables[size_t(Tbl::table)].deleteRules.push_back(asked(Tbl::other, #column, text __VA_OPT__(, VEL_VIA_(__VA_ARGS__))));
#define VEL_VIA_(via, viaColumn) Tbl::via, #viaColumn
        VEL_DELETE_RULES(VEL_REFUSED, VEL_ASKED)
#define VEL_NAMED(table, column, text) tables[size_t(Tbl::table)].saveRules.push_back({#column, nullptr, nullptr, text});
#define VEL_UNDER(table, column, parent) \
    tables[size_t(Tbl::table)].saveRules.push_back( \
        {#column, &tables[size_t(Tbl::parent)], nameVariable(Tbl::parent), {}});
        VEL_SAVE_RULES(VEL_NAMED, VEL_UNDER)
        // An alias is its table's declaration under its own names, without relations.
#define VEL_ALIAS(label, prefix, table, ...) \
    { \
        vrt::TableDesc& t = tables[size_t(Tbl::label)]; \
        t = tables[size_t(Tbl::table)]; \
        setNames(t, #label, #prefix, VEL_KEY_PREFIX(#prefix, __VA_OPT__(#__VA_ARGS__))); \
        t.relations.clear(); \
        t.base = &tables[size_t(Tbl::table)]; \
    }
        VEL_ALIASES(VEL_ALIAS)
    }

    static void setNames(vrt::TableDesc& t, const char* label, const char* prefix, const char* keyPrefix)
    {
        t.label = label;
        t.prefix = prefix;
        t.keyPrefix = keyPrefix;
    }

    // With no via table the via fields stay null. With ASKED(Accounts, EMAIL, INBOXID, …, Inbox,
    // ACCOUNTID), via is Inbox and viaColumn is "ACCOUNTID".
    vrt::DeleteRuleDesc asked(Tbl other, const char* column, const char* text, Tbl via = Tbl::Count,
                              const char* viaColumn = "")
    {
        const bool through = via != Tbl::Count;
        return {true, &tables[size_t(other)], nameVariable(other), column,
                through ? &tables[size_t(via)] : nullptr, through ? nameVariable(via) : nullptr, viaColumn, text};
    }

    // A misspelt key in VEL_EXACT_KEYS stops the process the first time the dictionary is built.
    static void exactKey(vrt::TableDesc& t, const char* key)
    {
        const int k = t.keyIndex(key);
        if (k < 0) {
            std::fprintf(stderr, "exact key %s is not a key of %s\n", key, t.label.c_str());
            std::abort();
        }
        t.keys[size_t(k)].noCase = false;
    }

    // Linear and case-insensitive. The labels array must follow the Tbl order, tables then
    // aliases, and an unknown label gives Tbl::Count.
    static Tbl slotOfLabel(const char* label)
    {
#define VEL_LABEL(label, ...) #label,
        static const char* const labels[] = {VEL_TABLES(VEL_LABEL) VEL_ALIASES(VEL_LABEL)};
        for (size_t i = 0; i < size_t(Tbl::Count); ++i)
            if (strcasecmp(labels[i], label) == 0)
                return Tbl(i);
        return Tbl::Count;
    }
};

const Dictionary& dictionary()
{
    // Built on the first call; the language makes that construction happen once, even across
    // threads.
    static const Dictionary d;
    return d;
}

} // namespace

// at() throws std::out_of_range for Tbl::Count or any slot past it.
const vrt::TableDesc& declaration(Tbl slot) { return dictionary().tables.at(size_t(slot)); }

Tbl slotOf(const std::string& label) { return Dictionary::slotOfLabel(label.c_str()); }

// Uses no dictionary state, so the constructor can call it while the dictionary is still being
// built.
vrt::NameVar* nameVariable(Tbl slot)
{
#define VEL_NAMEVAR_ADDRESS_(...) VEL_FIRST_(__VA_OPT__(&FILENAME::VEL_FIRST_(__VA_ARGS__), ) nullptr)
#define VEL_NAMEVAR_ADDRESS(label, prefix, stored, nameVar, ...) VEL_NAMEVAR_ADDRESS_(VEL_UNPAREN_ nameVar),
    static vrt::NameVar* const variables[] = {VEL_TABLES(VEL_NAMEVAR_ADDRESS)};
#define VEL_ALIAS_TABLE(label, prefix, table, ...) Tbl::table,
    static const Tbl aliasTables[] = {VEL_ALIASES(VEL_ALIAS_TABLE)};
    constexpr size_t tableCount = std::size(variables);
    const size_t i = size_t(slot);
    if (i < tableCount)
        return variables[i];
    // An alias slot maps to its base table's variable. For example, the first alias slot, AEMAIL,
    // reads aliasTables[0], which is EMAIL.
    if (i < size_t(Tbl::Count))
        return variables[size_t(aliasTables[i - tableCount])];
    return nullptr;
}

void setTableNames()
{
    for (size_t i = 0; i < size_t(Tbl::Count); ++i) {
        const vrt::TableDesc& t = declaration(Tbl(i));
        // Aliases are skipped through base, so each variable is set once, from its own table; for
        // example, FILENAME::EMAIL gets "EMAIL".
        if (vrt::NameVar* v = nameVariable(Tbl(i)); v && !t.base)
            v->set(t.sqlName);
    }
}

namespace {
// What the user calls the tables a form or a list writes, for the messages that name one.
const bool g_shownNames = [] {
    // Runs during static initialisation; the lookup through slotOf uses only the labels array, not
    // the dictionary.
    vrt::setTableNames([](const QString& label) {
        static const std::pair<Tbl, const char*> names[] = {
            {Tbl::CON_Contacts, "Kontakti"},
            {Tbl::CON_Group, "Grupe kontakata"},
            {Tbl::EMAIL, "Emailovi"},
            {Tbl::Inbox, "Direktoriji pošte"},
            {Tbl::Accounts, "Email računi"},
            {Tbl::CAL_CalendarEvents, "Zadaci"},
            {Tbl::CAL_EventCategories, "Kategorije zadataka"},
            {Tbl::PrihodiRashodi, "Prihodi i troškovi"},
            {Tbl::PrihodiRashodiKategorija, "Kategorije prihoda i troškova"},
            {Tbl::UDKategorija, "Kategorije ulaznih dokumenata"},
            {Tbl::UDokumenti, "Ulazni dokumenti"},
            {Tbl::IDKategorija, "Kategorije izlaznih dokumenata"},
            {Tbl::IDokumenti, "Izlazni dokumenti"},
            {Tbl::IDStavke, "Stavke dokumenta"},
            {Tbl::ProizvodUsluga, "Proizvodi/usluge"},
            {Tbl::Passwords, "Lozinke"},
            {Tbl::PasswordsKategorija, "Kategorije lozinki"},
            {Tbl::Notes, "Bilješke"},
        };
        const Tbl slot = slotOf(label.toStdString());
        for (const auto& [table, name] : names)
            if (table == slot)
                return QString::fromUtf8(name);
        // An empty string for unknown labels and for slots not listed, which includes every alias,
        // since AEMAIL's slot differs from EMAIL's.
        return QString();
    });
    return true;
}();
} // namespace

} // namespace corvalde
