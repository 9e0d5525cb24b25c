/*
 * Tests how ItemCalc::apply rewrites an item's eight amount texts after one entry is edited, and
 * how business::formatAmount, formatPercent, formatPrice and parseAmount turn stored amounts into
 * screen text and back. The main test takes each row of a table, copies its input into an item,
 * applies the edited entry and compares every field with the hand-worked result. Other tests check
 * that an amount too large for its column is refused and the item is left unchanged, and that fit
 * cuts only the fraction. The formatting tests run under a Qt default locale that ProgramLocale
 * sets and later restores. The last tests pass the item through typedInto, which retypes one entry
 * and hands the item as it was before to apply, to check that a typed net, gross or discount
 * amount survives later edits.
 */
#include <gtest/gtest.h>

#include <QLocale>

#include <tuple>

#include "procedures/documents/ItemCalc.h"

using business::ItemAmounts;
using business::ItemCalc;
using business::ItemField;

namespace {

// One table row. The field order in `in` and `out` is the aggregate order that expectItem
// compares: quantity, price, discount amount, discount percent, tax rate, tax amount, net, gross.
struct CalcCase {
    const char* name;
    // The entry the user changed. Each case assumes apply treats this entry as the one to keep and
    // recomputes the others from it.
    ItemField edited;
    ItemAmounts in;  // Q P D R S T N G
    ItemAmounts out; // expected texts, worked out by hand
};

// Each row: the user changed one entry of an item holding `in`; the item then holds `out`.
const CalcCase kCases[] = {
    {"example line", ItemField::Quantity, {"3", "3.33", "", "15", "25", "", "", ""},
     {"3", "3.33", "1.5", "15", "25", "2.12", "8.49", "10.61"}},
    {"price edit same step", ItemField::Price, {"3", "3.33", "", "15", "25", "", "", ""},
     {"3", "3.33", "1.5", "15", "25", "2.12", "8.49", "10.61"}},
    {"tax rate zero", ItemField::TaxRate, {"2", "5", "", "", "0", "", "", ""}, {"2", "5", "0", "", "0", "0.00", "10", "10"}},
    {"percent above 100 capped", ItemField::DiscountPercent, {"3", "3.33", "", "150", "25", "", "", ""},
     {"3", "3.33", "9.99", "100", "25", "0.00", "0", "0"}},
    {"negative percent not capped", ItemField::DiscountPercent, {"1", "10", "", "-10", "0", "", "", ""},
     {"1", "10", "-1", "-10", "0", "0.00", "11", "11"}},
    {"discount amount above the line", ItemField::DiscountAmount, {"3", "3.33", "20", "", "25", "", "", ""},
     {"3", "3.33", "9.99", "100", "25", "0.00", "0", "0"}},
    {"discount amount back to percent", ItemField::DiscountAmount, {"3", "3.33", "1.4985", "", "25", "", "", ""},
     {"3", "3.33", "1.5", "15.02", "25", "2.12", "8.49", "10.61"}},
    {"discount share that does not terminate", ItemField::DiscountAmount, {"3", "1", "1", "", "0", "", "", ""},
     {"3", "1", "1", "33.33", "0", "0.00", "2", "2"}},
    {"gross 100 at 25 %", ItemField::Gross, {"2", "1", "1", "5", "25", "", "", "100"},
     {"2", "40", "0", "0", "25", "20.00", "80", "100"}},
    {"gross 99.99 at 25 % stays as typed", ItemField::Gross, {"3", "", "", "", "25", "", "", "99.99"},
     {"3", "26.663", "0", "0", "25", "20.00", "79.99", "99.99"}},
    {"net typed", ItemField::Net, {"4", "1", "0.4", "10", "25", "", "10", ""},
     {"4", "2.5", "0", "0", "25", "2.50", "10", "12.5"}},
    {"net over three", ItemField::Net, {"3", "1", "", "", "0", "", "10", ""},
     {"3", "3.333", "0", "0", "0", "0.00", "10", "10"}},
    {"negative quantity", ItemField::Quantity, {"-2", "10", "", "10", "25", "", "", ""},
     {"-2", "10", "-2", "10", "25", "-4.50", "-18", "-22.5"}},
    {"tax half rounds away from zero", ItemField::Quantity, {"1", "0.1", "", "", "25", "", "", ""},
     {"1", "0.1", "0", "", "25", "0.03", "0.1", "0.13"}},
    {"negative tax half rounds away from zero", ItemField::Quantity, {"-1", "0.1", "", "", "25", "", "", ""},
     {"-1", "0.1", "0", "", "25", "-0.03", "-0.1", "-0.13"}},
    {"zero quantity with a typed gross keeps the price", ItemField::Gross, {"0", "7", "", "", "25", "", "", "100"},
     {"0", "7", "0", "0", "25", "20.00", "80", "100"}},
    {"zero quantity with a discount amount", ItemField::DiscountAmount, {"0", "3", "5", "", "25", "", "", ""},
     {"0", "3", "0", "0", "25", "0.00", "0", "0"}},
    {"zero quantity with a typed net", ItemField::Net, {"", "3", "", "", "10", "", "50", ""},
     {"", "3", "0", "0", "10", "5.00", "50", "55"}},
    {"zero quantity keeps a typed net through another rate", ItemField::TaxRate, {"", "3", "0", "0", "25", "5.00", "50", "55"},
     {"", "3", "0", "0", "25", "12.50", "50", "62.5"}},
    {"zero quantity keeps the net of a typed gross through another rate", ItemField::TaxRate,
     {"0", "", "0", "0", "10", "25.00", "100", "125"}, {"0", "", "0", "0", "10", "10.00", "100", "110"}},
    {"negative line with a discount amount of zero", ItemField::DiscountAmount, {"-2", "10", "0", "", "0", "", "", ""},
     {"-2", "10", "0", "0", "0", "0.00", "-20", "-20"}},
    {"negative line with a negative discount amount", ItemField::DiscountAmount, {"-2", "10", "-5", "", "25", "", "", ""},
     {"-2", "10", "-5", "25", "25", "-3.75", "-15", "-18.75"}},
    {"negative line with a discount beyond the line", ItemField::DiscountAmount, {"-2", "10", "-30", "", "0", "", "", ""},
     {"-2", "10", "-20", "100", "0", "0.00", "0", "0"}},
    {"negative line with a positive discount amount", ItemField::DiscountAmount, {"-2", "10", "5", "", "0", "", "", ""},
     {"-2", "10", "5", "-25", "0", "0.00", "-25", "-25"}},
    {"quotient cut to the column", ItemField::Net, {"7", "", "", "", "0", "", "1234567891.1", ""},
     {"7", "176366841.586", "0", "0", "0", "0.00", "1234567891.1", "1234567891.1"}},
    {"a quantity with three places", ItemField::Quantity, {"1.125", "8", "", "", "25", "", "", ""},
     {"1.125", "8", "0", "", "25", "2.25", "9", "11.25"}},
    {"a discount that would leave a tenth of a cent", ItemField::DiscountPercent, {"9", "10", "", "11.11", "0", "", "", ""},
     {"9", "10", "10", "11.11", "0", "0.00", "80", "80"}},
    {"a rate of minus 100 %", ItemField::Gross, {"1", "", "", "", "-100", "", "", "50"},
     {"1", "50", "0", "0", "-100", "0.00", "50", "50"}},
};

// Gives the table test access to GetParam. It has no state of its own.
class ItemCalcTable : public ::testing::TestWithParam<CalcCase> {};

// Compares field by field with EXPECT rather than ASSERT, so a failure names each wrong field
// instead of stopping at the first one.
void expectItem(const ItemAmounts& got, const ItemAmounts& want)
{
    EXPECT_EQ(got.quantity, want.quantity);
    EXPECT_EQ(got.price, want.price);
    EXPECT_EQ(got.discountAmount, want.discountAmount);
    EXPECT_EQ(got.discountPercent, want.discountPercent);
    EXPECT_EQ(got.taxRate, want.taxRate);
    EXPECT_EQ(got.taxAmount, want.taxAmount);
    EXPECT_EQ(got.net, want.net);
    EXPECT_EQ(got.gross, want.gross);
}

} // namespace

// Worked example for the first row: 3 × 3.33 = 9.99, and 15 % of that is 1.4985, shown as "1.5".
// The net is 8.4915, shown as "8.49". Tax at 25 % is 2.122875, shown as "2.12", and the gross of
// 10.614375 is shown as "10.61".
TEST_P(ItemCalcTable, RecomputesFromTheEditedEntry)
{
    const CalcCase& c = GetParam();
    // apply rewrites the item in place, so the test works on a copy of the row's input and
    // compares the copy afterwards.
    ItemAmounts item = c.in;
    const auto out = ItemCalc::apply(item, c.edited);
    // Stops a refused case before the field comparisons and prints the label of the entry that
    // apply reported.
    ASSERT_TRUE(out.ok) << out.field.toStdString();
    expectItem(item, c.out);
}

// gtest accepts only letters, digits and underscores in parameter names, so every other character
// becomes '_'. The cast avoids passing a negative char to isalnum, which is undefined. The row
// names must stay distinct after this replacement.
INSTANTIATE_TEST_SUITE_P(Cases, ItemCalcTable, ::testing::ValuesIn(kCases), [](const auto& info) {
    std::string n = info.param.name;
    for (char& ch : n)
        if (!isalnum(static_cast<unsigned char>(ch)))
            ch = '_';
    return n;
});

// Refusals, both of a computed result and of a typed entry, and the widest value that still fits.
TEST(ItemCalc, RefusesWhatDoesNotFitItsColumnAndChangesNothing)
{
    // Ten times a 19-digit price has 20 digits: the net amount would lose its whole part.
    ItemAmounts item{"10", "9999999999999999999", "", "", "25", "", "", ""};
    // Kept so the test can show that a refused apply leaves every field as it was.
    const ItemAmounts before = item;
    auto out = ItemCalc::apply(item, ItemField::Quantity);
    EXPECT_FALSE(out.ok);
    // The label reported belongs to the computed line amount that overflowed, not to the quantity
    // that was edited. Compare the label expected further down.
    EXPECT_EQ(out.field, QStringLiteral("Iznos stavke:"));
    expectItem(item, before);

    // A typed value longer than its column.
    ItemAmounts typed{"12345678901234567890", "1", "", "", "0", "", "", ""};
    // Here the refused entry is the typed quantity itself, so its own label is reported.
    out = ItemCalc::apply(typed, ItemField::Quantity);
    EXPECT_FALSE(out.ok);
    EXPECT_EQ(out.field, QStringLiteral("Količina:"));

    // The largest value that fits is taken whole.
    ItemAmounts wide{"1", "999999999999999999", "", "", "0", "", "", ""};
    // Eighteen nines at quantity 1 and rate 0 fit whole, and they come through to the gross
    // unchanged.
    ASSERT_TRUE(ItemCalc::apply(wide, ItemField::Price).ok);
    EXPECT_EQ(wide.gross, "999999999999999999");
}

// Expected texts agree with a width that counts sign and point. "-12.34" is six characters, and
// the fraction is cut, not rounded (rounding would give -12.35). When the whole part alone,
// "123456", is wider than 5, fit returns nullopt. Trailing zeros are dropped: "1.5000" becomes
// "1.5".
TEST(ItemCalc, FitCutsOnlyTheFraction)
{
    EXPECT_EQ(ItemCalc::fit(*vrt::Decimal::parse(std::string_view("1.5000")), 19), "1.5");
    EXPECT_EQ(ItemCalc::fit(*vrt::Decimal::parse(std::string_view("-12.3456789")), 6), "-12.34");
    EXPECT_EQ(ItemCalc::fit(*vrt::Decimal::parse(std::string_view("123456.7")), 5), std::nullopt);
    // Empty and unreadable texts add nothing. 0.1 + 0.2 - 0.05 must equal 0.25 exactly as a
    // decimal, which binary floating point would not give.
    EXPECT_EQ(business::sumTexts({"0.1", "0.2", "", "x", "-0.05"}), *vrt::Decimal::parse(std::string_view("0.25")));
}

// Amounts follow the program's language (Qt's default locale), not the system's.
class ProgramLocale {
public:
    // m_before is default-constructed before this body runs, so it holds the default locale as it
    // was before the change.
    explicit ProgramLocale(QLocale::Language language, QLocale::Country country)
    {
        QLocale::setDefault(QLocale(language, country));
    }
    // Restores the earlier default so later tests do not inherit this language.
    ~ProgramLocale() { QLocale::setDefault(m_before); }

private:
    QLocale m_before;
};

// Expected forms for both languages. A zero amount shows as blank and blank text reads back as
// "0". Amounts round to cents half away from zero: 0.005 becomes "0,01" and -0.004 becomes blank.
// Percentages keep every place but at least two ("15,00 %"), with no grouping. An amount that is
// read back keeps two places, as in "15.00".
TEST(AmountFormat, RoundTripsThroughTheScreenForms)
{
    struct Row {
        const char* stored;
        const char* amount;    // amount format
        const char* percent;   // percentage format
        const char* readBack;  // what the amount text parses to
    };
    const std::vector<Row> croatian = {
        {"0", "", "", "0"},
        {"", "", "", "0"},
        {"1234.56", "1.234,56", "1234,56 %", "1234.56"},
        {"-1234.5", "-1.234,50", "-1234,50 %", "-1234.50"},
        {"0.005", "0,01", "0,005 %", "0.01"},
        {"-0.004", "", "-0,004 %", "0"},
        {"1234567.891", "1.234.567,89", "1234567,891 %", "1234567.89"},
        {"15", "15,00", "15,00 %", "15.00"},
        {"10.6115", "10,61", "10,6115 %", "10.61"},
        {"99.992", "99,99", "99,992 %", "99.99"},
    };
    const std::vector<Row> english = {
        {"0", "", "", "0"},
        {"1234.56", "1,234.56", "1234.56 %", "1234.56"},
        {"-1234.5", "-1,234.50", "-1234.50 %", "-1234.50"},
        {"1234567.891", "1,234,567.89", "1234567.891 %", "1234567.89"},
        {"15", "15.00", "15.00 %", "15.00"},
    };
    const struct {
        QLocale::Language language;
        QLocale::Country country;
        // A reference to the vectors above, which outlive this array.
        const std::vector<Row>& rows;
    } languages[] = {{QLocale::Croatian, QLocale::Croatia, croatian}, {QLocale::English, QLocale::UnitedKingdom, english}};
    for (const auto& l : languages) {
        // Each pass sets its language and restores the earlier one when the pass ends.
        const ProgramLocale locale(l.language, l.country);
        for (const Row& r : l.rows) {
            SCOPED_TRACE(r.stored);
            EXPECT_EQ(business::formatAmount(r.stored), QString::fromUtf8(r.amount));
            EXPECT_EQ(business::formatPercent(r.stored), QString::fromUtf8(r.percent));
            EXPECT_EQ(business::parseAmount(QString::fromUtf8(r.amount)), std::optional<std::string>(r.readBack));
            // The percentage shows every place it holds: its text reads back as stored.
            const auto p = business::parseAmount(QString::fromUtf8(r.percent));
            ASSERT_TRUE(p);
            // Compared through value because the texts differ in trailing zeros, for example
            // "15.00" against "15".
            EXPECT_EQ(ItemCalc::value(*p), ItemCalc::value(r.stored));
        }
    }
}

// With Croatian separators, a point groups thousands and a comma is the decimal mark. So "1.234"
// reads as 1234, while "0.005" stays a fraction because grouping needs a lead that is not 0.
// "12.34,5" is rejected because "34" is not a group of three. "1,2,3" is rejected for having two
// decimal marks.
TEST(AmountFormat, ReadsWhatUsersType)
{
    const ProgramLocale locale(QLocale::Croatian, QLocale::Croatia);
    const std::pair<const char*, std::optional<std::string>> typed[] = {
        {"3.33", "3.33"}, {"1.234", "1234"}, {"1.234.567", "1234567"}, {"  12,5 ", "12.5"}, {"-3,5", "-3.5"},
        {"25 %", "25"}, {"1234,567", "1234.567"}, {"abc", std::nullopt}, {"1,2,3", std::nullopt}, {"", "0"},
        // Grouping is whole groups of three after a lead that is not 0.
        {"0.005", "0.005"}, {"0.005,5", std::nullopt}, {"12.34,5", std::nullopt}, {"1.234,5", "1234.5"}};
    for (const auto& [text, want] : typed)
        EXPECT_EQ(business::parseAmount(QString::fromUtf8(text)), want) << text;
}

// A unit price shows every place it holds, in the program's language; other amounts cents.
TEST(AmountFormat, APriceShowsThePlacesItHolds)
{
    const struct {
        QLocale::Language language;
        QLocale::Country country;
        std::vector<std::pair<const char*, const char*>> prices;
    } languages[] = {{QLocale::Croatian, QLocale::Croatia, {{"0.005", "0,005"}, {"33.333", "33,333"}, {"2.5", "2,50"},
                                                            {"1234.5678", "1.234,5678"}, {"0", ""}, {"", ""}}},
                     {QLocale::English, QLocale::UnitedKingdom, {{"0.005", "0.005"}, {"1234.5", "1,234.50"}}}};
    for (const auto& l : languages) {
        const ProgramLocale locale(l.language, l.country);
        for (const auto& [stored, shown] : l.prices) {
            EXPECT_EQ(business::formatPrice(stored), QString::fromUtf8(shown)) << stored;
            // What is shown reads back as what is stored.
            if (*shown) {
                EXPECT_EQ(ItemCalc::value(*business::parseAmount(QString::fromUtf8(shown))), ItemCalc::value(stored)) << stored;
            }
        }
    }
}

namespace {

// The item after the user typed `text` into `field` of the form showing `item`.
ItemAmounts typedInto(const ItemAmounts& item, ItemField field, std::string ItemAmounts::*member, const std::string& text)
{
    ItemAmounts next = item;
    next.*member = text;
    // The unedited item is passed as the third argument, so apply sees both what was shown before
    // the edit and the new text.
    const auto out = ItemCalc::apply(next, field, &item);
    EXPECT_TRUE(out.ok) << out.field.toStdString();
    return next;
}

} // namespace

// A net or gross the user typed stays as typed whatever entry is typed again later (each
// with the value it shows), and the price worked out from it gives it back.
TEST(ItemCalc, ATypedNetOrGrossStaysThroughLaterRecalculations)
{
    // Example for "net over three": 100 / 3 is stored as the price 33.333, cut to three places,
    // while the net stays 100, not 99.999. For "gross the rate cannot reach": a net of 80.02 at 25
    // % taxes 20.005, which rounds to 20.01 and gives 100.03, so the typed 100.02 is kept. The
    // price is then 80.02 / 3, cut to 26.673.
    const struct {
        const char* name;
        const char* quantity;
        const char* rate;
        ItemField typed;
        const char* amount;
        const char* price; // stored
        const char* net;
        const char* gross;
    } cases[] = {
        {"net over three", "3", "25", ItemField::Net, "100", "33.333", "100", "125"},
        {"net of a thousand pieces", "1000", "25", ItemField::Net, "5", "0.005", "5", "6.25"},
        {"net over seven", "7", "25", ItemField::Net, "100", "14.286", "100", "125"},
        {"gross the rate cannot reach", "3", "25", ItemField::Gross, "100.02", "26.673", "80.02", "100.02"},
        {"gross of two cents", "1", "25", ItemField::Gross, "0.02", "0.02", "0.02", "0.02"},
        {"gross at thirteen", "3", "13", ItemField::Gross, "99.99", "29.497", "88.49", "99.99"},
    };
    struct Retyped {
        ItemField field;
        std::string ItemAmounts::*member;
    };
    const Retyped again[] = {{ItemField::TaxRate, &ItemAmounts::taxRate},
                             {ItemField::Quantity, &ItemAmounts::quantity},
                             {ItemField::Price, &ItemAmounts::price},
                             {ItemField::DiscountPercent, &ItemAmounts::discountPercent},
                             {ItemField::DiscountAmount, &ItemAmounts::discountAmount}};
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        ItemAmounts item{c.quantity, "", "", "", c.rate, "", "", ""};
        item = typedInto(item, c.typed, c.typed == ItemField::Net ? &ItemAmounts::net : &ItemAmounts::gross, c.amount);
        EXPECT_EQ(item.price, c.price);
        EXPECT_EQ(ItemCalc::value(item.net), ItemCalc::value(c.net));
        EXPECT_EQ(ItemCalc::value(item.gross), ItemCalc::value(c.gross));
        // Each entry is retyped in turn, cumulatively, as the form shows it. The net, gross and
        // tax amount must not drift.
        for (const Retyped& r : again) {
            const ItemAmounts before = item;
            // The entry's text as the form shows it, read back.
            const QString shown = r.member == &ItemAmounts::price ? business::formatPrice(item.*r.member)
                                  : r.member == &ItemAmounts::taxRate || r.member == &ItemAmounts::discountPercent
                                      ? business::formatPercent(item.*r.member)
                                      : business::formatAmount(item.*r.member);
            // Dereferenced unchecked: every shown text is expected to parse.
            item = typedInto(item, r.field, r.member, *business::parseAmount(shown));
            EXPECT_EQ(ItemCalc::value(item.net), ItemCalc::value(c.net)) << shown.toStdString();
            EXPECT_EQ(ItemCalc::value(item.gross), ItemCalc::value(c.gross)) << shown.toStdString();
            EXPECT_EQ(ItemCalc::value(item.taxAmount), ItemCalc::value(before.taxAmount)) << shown.toStdString();
        }
    }
}

// A typed gross is kept only while its net and rate stay: another rate or quantity works the
// tax out again.
TEST(ItemCalc, ATypedGrossGoesWithAnotherRateOrQuantity)
{
    // A gross of 1.25 at 25 % with quantity 1 gives a net of 1. Both later edits start from this
    // same item.
    ItemAmounts item{"1", "", "", "", "25", "", "", ""};
    item = typedInto(item, ItemField::Gross, &ItemAmounts::gross, "1.25");
    ASSERT_EQ(ItemCalc::value(item.net), ItemCalc::value("1"));
    // At 25.6 % the tax is 0.256, which rounds to "0.26", so the gross becomes 1.26 rather than
    // the typed 1.25.
    const ItemAmounts rate = typedInto(item, ItemField::TaxRate, &ItemAmounts::taxRate, "25.6");
    EXPECT_EQ(rate.taxAmount, "0.26");
    EXPECT_EQ(ItemCalc::value(rate.gross), ItemCalc::value("1.26"));
    // Doubling the quantity gives net 2 and tax 0.50; the typed gross is dropped.
    const ItemAmounts twice = typedInto(item, ItemField::Quantity, &ItemAmounts::quantity, "2");
    EXPECT_EQ(twice.net, "2");
    EXPECT_EQ(twice.taxAmount, "0.50");
}

// A discount typed as an amount keeps it through a later recalculation: its share keeps the
// places it needs even on a large line.
TEST(ItemCalc, ATypedDiscountAmountStaysThroughLaterRecalculations)
{
    // The locale matters here only for the formatPercent check below.
    const ProgramLocale locale(QLocale::Croatian, QLocale::Croatia);
    ItemAmounts item{"1", "99999", "", "", "0", "", "", ""};
    // A discount of 1 on 99999 is 0.0010000100… %, stored as "0.001". Retyping the quantity gives
    // 0.001 % of 99999 = 0.99999, which comes back as a discount amount of 1 and a net of 99998.
    item = typedInto(item, ItemField::DiscountAmount, &ItemAmounts::discountAmount, "1");
    EXPECT_EQ(item.discountPercent, "0.001");
    EXPECT_EQ(business::formatPercent(item.discountPercent), "0,001 %");
    item = typedInto(item, ItemField::Quantity, &ItemAmounts::quantity, "1");
    EXPECT_EQ(ItemCalc::value(item.discountAmount), ItemCalc::value("1"));
    EXPECT_EQ(item.net, "99998");
}

// Without a quantity the typed amount is the line: retyping the rate as it shows keeps a typed
// net or gross exactly, where it once became 0.
TEST(ItemCalc, WithoutAQuantityATypedNetOrGrossStaysWhenTheRateIsRetyped)
{
    // With an empty quantity, a net of 50 at 25 % gives a gross of 62.5, and a gross of 125 gives
    // a net of 100. The rate is then retyped from its shown form "25,00 %", read back as "25.00".
    const ProgramLocale locale(QLocale::Croatian, QLocale::Croatia);
    for (const auto& [field, member, amount, net, gross] :
         {std::tuple{ItemField::Net, &ItemAmounts::net, "50", "50", "62.5"},
          std::tuple{ItemField::Gross, &ItemAmounts::gross, "125", "100", "125"}}) {
        ItemAmounts item{"", "", "", "", "25", "", "", ""};
        item = typedInto(item, field, member, amount);
        item = typedInto(item, ItemField::TaxRate, &ItemAmounts::taxRate,
                         *business::parseAmount(business::formatPercent(item.taxRate)));
        EXPECT_EQ(ItemCalc::value(item.net), ItemCalc::value(net)) << amount;
        EXPECT_EQ(ItemCalc::value(item.gross), ItemCalc::value(gross)) << amount;
    }
}
