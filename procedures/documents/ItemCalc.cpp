#include "procedures/documents/ItemCalc.h"

#include <algorithm>
#include <vector>

namespace business {

using vrt::Decimal;

namespace {

// Drops the zeros a computation's scale leaves at the end of the fraction.
Decimal trimmed(const Decimal& v)
{
    __int128 u = v.unscaled();
    int scale = v.scale();
    while (scale > 0 && u % 10 == 0) {
        u /= 10;
        --scale;
    }
    return Decimal::fromUnscaled(u, scale);
}

// The percent as a fraction, exactly (15 -> 0.15).
Decimal percentOf(const Decimal& percent)
{
    const Decimal p = trimmed(percent);
    if (p.scale() + 2 <= Decimal::MaxScale)
        return Decimal::fromUnscaled(p.unscaled(), p.scale() + 2);
    return p.divide(100, Decimal::MaxScale);
}

// The results of one step, written back only when every one fits its column.
class Writer {
public:
    explicit Writer(ItemAmounts& item) : m_item(item), m_next(item) {}
    // A computed amount is kept as it is shown: to the cent.
    void set(std::string ItemAmounts::*field, const Decimal& v, int chars, const char* prompt)
    {
        if (!m_outcome.ok)
            return;
        const auto text = ItemCalc::fit(v.round(2), chars);
        if (!text) {
            m_outcome = {false, QString::fromUtf8(prompt)};
            return;
        }
        m_next.*field = *text;
    }
    // A quotient keeps the places it was worked out to (the column permitting).
    void setExact(std::string ItemAmounts::*field, const Decimal& v, int chars, const char* prompt)
    {
        if (!m_outcome.ok)
            return;
        const auto text = ItemCalc::fit(v, chars);
        if (!text) {
            m_outcome = {false, QString::fromUtf8(prompt)};
            return;
        }
        m_next.*field = *text;
    }
    // A rounded amount keeps its two places ("0.00").
    void setRounded(std::string ItemAmounts::*field, const Decimal& v, int chars, const char* prompt)
    {
        if (!m_outcome.ok)
            return;
        const std::string text = v.toString();
        if (int(text.size()) > chars) {
            m_outcome = {false, QString::fromUtf8(prompt)};
            return;
        }
        m_next.*field = text;
    }
    void setText(std::string ItemAmounts::*field, const char* text) { m_next.*field = text; }
    CalcOutcome commit()
    {
        if (m_outcome.ok)
            m_item = m_next;
        return m_outcome;
    }
    void fail(const char* prompt) { m_outcome = {false, QString::fromUtf8(prompt)}; }

private:
    ItemAmounts& m_item;
    ItemAmounts m_next;
    CalcOutcome m_outcome;
};

constexpr const char* kQ = "Količina:";
constexpr const char* kP = "Cijena:";
constexpr const char* kD = "Rabat jedinično:";
constexpr const char* kR = "Rabat %:";
constexpr const char* kT = "Porez iznos:";
constexpr const char* kN = "Iznos stavke:";
constexpr const char* kG = "Iznos s PDV-om:";

// The fewest places, two at least, at which `whole` ÷ `by` times `by` comes back to `whole`
// in cents: the price of a typed net gives that net again at the next recalculation.
Decimal quotientGivingBack(const Decimal& whole, const Decimal& by)
{
    const Decimal target = whole.round(2);
    for (int places = 2; places < kQuotientScale; ++places) {
        const Decimal q = whole.divide(by, places);
        if ((q * by).round(2) == target)
            return q;
    }
    return whole.divide(by, kQuotientScale);
}

// The discount share in percent that gives the discount `d` of `line` back in cents.
Decimal shareGivingBack(const Decimal& d, const Decimal& line)
{
    const Decimal target = d.round(2);
    for (int places = 2; places < kQuotientScale; ++places) {
        const Decimal r = (d * Decimal(100)).divide(line, places);
        if ((percentOf(r) * line).round(2) == target)
            return r;
    }
    return (d * Decimal(100)).divide(line, kQuotientScale);
}

// A gross at rate S split into net and tax, as a typed gross is.
struct GrossSplit {
    Decimal net, tax;
};
GrossSplit splitGross(const Decimal& g, const Decimal& s)
{
    const Decimal k = (Decimal(1) + percentOf(s)).round(4);
    // A rate of -100 % leaves no ratio: the whole gross is net.
    const Decimal h = k.isZero() ? Decimal() : s.divide(k, 4).round(6);
    const Decimal n = (g - percentOf(h) * g).round(2);
    return {n, (g - n).round(2)};
}

// T = ROUND(S/100 × N, 0.01); G = T + N. A gross the user typed is kept while its net and rate
// stay: ROUND(S/100 × N) may differ from it by a cent, and typing it again would give it back.
void taxAndGross(Writer& w, const Decimal& s, const Decimal& n, const ItemAmounts* before)
{
    if (before && ItemCalc::value(before->taxRate) == s && ItemCalc::value(before->net) == n) {
        const Decimal g = ItemCalc::value(before->gross);
        const GrossSplit typed = splitGross(g, s);
        if (typed.net == n && typed.tax == ItemCalc::value(before->taxAmount)) {
            w.setRounded(&ItemAmounts::taxAmount, typed.tax, kTaxColumnChars, kT);
            w.set(&ItemAmounts::gross, g, kItemColumnChars, kG);
            return;
        }
    }
    const Decimal t = (percentOf(s) * n).round(2);
    w.setRounded(&ItemAmounts::taxAmount, t, kTaxColumnChars, kT);
    w.set(&ItemAmounts::gross, t + n, kItemColumnChars, kG);
}

template <class Body>
CalcOutcome guarded(ItemAmounts& item, Body body)
{
    Writer w(item);
    try {
        body(w);
    } catch (const vrt::DecimalError&) {
        // A value beyond what the arithmetic holds fits no column either.
        w.fail(kG);
    }
    return w.commit();
}

} // namespace

Decimal ItemCalc::value(const std::string& text)
{
    if (const auto v = Decimal::parse(std::string_view(text)))
        return *v;
    return {};
}

std::optional<std::string> ItemCalc::fit(const Decimal& v, int chars)
{
    Decimal d = trimmed(v);
    std::string text = d.toString();
    while (int(text.size()) > chars && d.scale() > 0) {
        d = trimmed(d.round(d.scale() - 1, vrt::Rounding::Down));
        text = d.toString();
    }
    if (int(text.size()) > chars)
        return std::nullopt;
    return text;
}

CalcOutcome ItemCalc::calcLine(ItemAmounts& item, const ItemAmounts* before)
{
    return guarded(item, [&](Writer& w) {
        const Decimal q = value(item.quantity), p = value(item.price), r = value(item.discountPercent),
                      s = value(item.taxRate);
        const Decimal line = q * p;
        // N is what is left of the line after the discount as it is shown.
        const Decimal d = (percentOf(r) * line).round(2);
        const Decimal n = (line - d).round(2);
        w.set(&ItemAmounts::discountAmount, d, kItemColumnChars, kD);
        w.set(&ItemAmounts::net, n, kItemColumnChars, kN);
        taxAndGross(w, s, n, before);
    });
}

CalcOutcome ItemCalc::calcLineCapPercent(ItemAmounts& item, const ItemAmounts* before)
{
    ItemAmounts next = item;
    if (value(next.discountPercent) > Decimal(100))
        next.discountPercent = "100";
    const CalcOutcome out = calcLine(next, before);
    if (out.ok)
        item = next;
    return out;
}

CalcOutcome ItemCalc::calcFromDiscountAmount(ItemAmounts& item, const ItemAmounts* before)
{
    return guarded(item, [&](Writer& w) {
        Decimal d = value(item.discountAmount).round(2);
        const Decimal q = value(item.quantity), p = value(item.price), s = value(item.taxRate);
        const Decimal line = p * q;
        // The discount cannot take more than the whole line, on a negative line (a return)
        // too, where it is negative; the cap compares in cents.
        const Decimal cap = q.round(2) * p.round(2);
        if (cap < Decimal() ? d < cap : d > cap)
            d = line.round(2);
        w.set(&ItemAmounts::discountAmount, d, kItemColumnChars, kD);
        if (line.isZero())
            w.setText(&ItemAmounts::discountPercent, "0"); // no line to take a share of
        else
            w.setExact(&ItemAmounts::discountPercent, shareGivingBack(d, line), kItemColumnChars, kR);
        const Decimal n = (line - d).round(2);
        w.set(&ItemAmounts::net, n, kItemColumnChars, kN);
        taxAndGross(w, s, n, before);
    });
}

CalcOutcome ItemCalc::calcFromNet(ItemAmounts& item)
{
    return guarded(item, [&](Writer& w) {
        const Decimal q = value(item.quantity), s = value(item.taxRate), n = value(item.net).round(2);
        w.setText(&ItemAmounts::discountAmount, "0");
        w.setText(&ItemAmounts::discountPercent, "0");
        w.set(&ItemAmounts::net, n, kItemColumnChars, kN);
        taxAndGross(w, s, n, nullptr);
        // Without a quantity there is no price per unit: the typed price stays.
        if (!q.isZero())
            w.setExact(&ItemAmounts::price, quotientGivingBack(n, q), kItemColumnChars, kP);
    });
}

CalcOutcome ItemCalc::calcFromGross(ItemAmounts& item)
{
    return guarded(item, [&](Writer& w) {
        const Decimal q = value(item.quantity), s = value(item.taxRate), g = value(item.gross);
        const GrossSplit split = splitGross(g, s);
        w.setText(&ItemAmounts::discountAmount, "0");
        w.setText(&ItemAmounts::discountPercent, "0");
        w.set(&ItemAmounts::net, split.net, kItemColumnChars, kN);
        w.setRounded(&ItemAmounts::taxAmount, split.tax, kTaxColumnChars, kT);
        if (!q.isZero())
            w.setExact(&ItemAmounts::price, quotientGivingBack(split.net, q), kItemColumnChars, kP);
        w.set(&ItemAmounts::gross, split.tax + split.net, kItemColumnChars, kG);
    });
}

CalcOutcome ItemCalc::apply(ItemAmounts& item, ItemField edited, const ItemAmounts* before)
{
    // A typed value itself must fit before anything is computed from it.
    const std::pair<std::string ItemAmounts::*, const char*> typed[] = {
        {&ItemAmounts::quantity, kQ}, {&ItemAmounts::price, kP},      {&ItemAmounts::discountAmount, kD},
        {&ItemAmounts::discountPercent, kR}, {&ItemAmounts::taxRate, "Porez stopa %:"}, {&ItemAmounts::net, kN},
        {&ItemAmounts::gross, kG}};
    const auto& [field, prompt] = typed[int(edited)];
    const int chars = edited == ItemField::TaxRate ? kTaxColumnChars : kItemColumnChars;
    if (int((item.*field).size()) > chars)
        return {false, QString::fromUtf8(prompt)};
    switch (edited) {
    case ItemField::TaxRate:
        // Without a quantity the net is not quantity × price but what was typed: it stays,
        // and only its tax and gross follow the rate.
        if (value(item.quantity).isZero())
            return guarded(item, [&](Writer& w) { taxAndGross(w, value(item.taxRate), value(item.net).round(2), before); });
        return calcLine(item, before);
    case ItemField::Quantity:
    case ItemField::Price: return calcLine(item, before);
    case ItemField::DiscountPercent: return calcLineCapPercent(item, before);
    case ItemField::DiscountAmount: return calcFromDiscountAmount(item, before);
    case ItemField::Net: return calcFromNet(item);
    case ItemField::Gross: return calcFromGross(item);
    }
    return {};
}

Decimal sumTexts(const std::vector<std::string>& texts)
{
    Decimal sum;
    for (const auto& t : texts)
        sum += ItemCalc::value(t);
    return sum;
}

QString formatAmount(const std::string& text)
{
    const Decimal v = ItemCalc::value(text).round(2);
    if (v.isZero())
        return {};
    return vrt::amountText(v);
}

QString formatPrice(const std::string& text)
{
    const Decimal v = ItemCalc::value(text);
    if (v.isZero())
        return {};
    return vrt::amountTextAsHeld(v);
}

QString formatPercent(const std::string& text)
{
    const Decimal v = ItemCalc::value(text);
    if (v.isZero())
        return {};
    return v.format(std::max(2, trimmed(v).scale()), vrt::amountMarks().decimal) + QStringLiteral(" %");
}

std::optional<std::string> parseAmount(const QString& input)
{
    QString text = input.trimmed();
    if (text.endsWith(QLatin1Char('%')))
        text.chop(1);
    text = text.trimmed();
    if (text.isEmpty())
        return std::string("0");
    const std::optional<Decimal> v = vrt::parseAmount(QStringView(text));
    if (!v)
        return std::nullopt;
    return v->toString();
}

bool placesFit(const std::string& stored, int places)
{
    return trimmed(ItemCalc::value(stored)).scale() <= places;
}

QString tooManyPlacesText(const QString& translatedPrompt, const std::function<QString(const QString&)>& translate)
{
    const QString text = QStringLiteral("Polje prima najviše dvije decimale:");
    return (translate ? translate(text) : text) + QLatin1Char(' ') + translatedPrompt;
}

} // namespace business
