// Formulas and the results a saved workbook carries for them.
#include "services/XlsxWorkbook.h"
#include "services/XlsxShared.h"

#include <QLocale>
#include <algorithm>
#include <cmath>
#include <set>
#include <unordered_map>

namespace office::xlsx {

namespace {

// Works out the formulas a workbook holds, so a saved file carries results that match its
// formulas: a spreadsheet program that does not recalculate on opening shows what is stored.
// Arithmetic on numbers and cells of the same sheet (+ - * / ^, unary minus, per cent,
// parentheses) and SUM, MIN, MAX, AVERAGE, COUNT, ABS and ROUND are worked out; anything
// else (texts, other sheets, errors, other functions) is left for the reading program.
class FormulaEvaluator {
public:
    explicit FormulaEvaluator(pugi::xml_node sheetData) : m_data(sheetData) {}
    std::optional<double> formulaResult(pugi::xml_node c) { return valueOf(c, 0); }

private:
    // The cell at a place, or none. The rows are listed once, when a formula first names a
    // cell, and a row's cells when a formula first names one of them: a sheet of many rows
    // with a few formulas is not indexed cell by cell.
    pugi::xml_node find(int row, int column)
    {
        if (!m_indexed) {
            m_indexed = true;
            int last = 0;
            bool sorted = true;
            for (pugi::xml_node x : m_data.children("row")) {
                const int r = x.attribute("r").as_int();
                sorted = sorted && r > last;
                last = r;
                m_rows.emplace_back(r, x);
            }
            if (!sorted)
                std::stable_sort(m_rows.begin(), m_rows.end(), [](const auto& a, const auto& b) { return a.first < b.first; });
        }
        auto cells = m_rowCells.find(row);
        if (cells == m_rowCells.end()) {
            // A cell is known by its own reference, whichever row holds it; a row without a
            // number of its own may hold any.
            std::vector<std::pair<int, pugi::xml_node>> list;
            auto gather = [&](pugi::xml_node x) {
                for (pugi::xml_node c : x.children("c")) {
                    int r = 0, col = 0;
                    refOf(c, &r, &col);
                    if (r == row)
                        list.emplace_back(col, c);
                }
            };
            auto from = std::lower_bound(m_rows.begin(), m_rows.end(), 1, [](const auto& a, int v) { return a.first < v; });
            for (auto it = m_rows.begin(); it != from; ++it)
                gather(it->second);
            for (auto it = from; it != m_rows.end() && it->first <= row; ++it)
                if (it->first == row)
                    gather(it->second);
            std::stable_sort(list.begin(), list.end(), [](const auto& a, const auto& b) { return a.first < b.first; });
            cells = m_rowCells.emplace(row, std::move(list)).first;
        }
        // The last of cells that share a place is the one a reader keeps.
        const auto& list = cells->second;
        const auto at = std::upper_bound(list.begin(), list.end(), column, [](int v, const auto& a) { return v < a.first; });
        return at == list.begin() || std::prev(at)->first != column ? pugi::xml_node() : std::prev(at)->second;
    }
    // The cell's value as a number; nullopt when it is a text, an error or cannot be worked out.
    std::optional<double> value(int row, int column, int chain) { return valueOf(find(row, column), chain); }

    // Chains of formulas deeper than this are left to the reading program.
    static constexpr int MaxChain = 64;
    static constexpr int MaxNesting = 64;

    std::optional<double> valueOf(pugi::xml_node c, int chain)
    {
        if (!c)
            return 0.0;
        if (pugi::xml_node f = c.child("f")) {
            const auto known = m_results.find(c.internal_object());
            if (known != m_results.end())
                return known->second;
            if (chain > MaxChain || m_busy.count(c.internal_object()) || f.attribute("t") || !*f.text().get())
                return std::nullopt;
            m_busy.insert(c.internal_object());
            Parser p{this, f.text().get(), chain + 1};
            std::optional<double> r = p.whole();
            m_busy.erase(c.internal_object());
            if (r && !std::isfinite(*r))
                r.reset();
            m_results[c.internal_object()] = r;
            return r;
        }
        const std::string t = c.attribute("t").value();
        if (t == "s" || t == "inlineStr" || t == "str" || t == "e")
            return c.child("v") || c.child("is") ? std::nullopt : std::optional<double>(0.0);
        const char* v = c.child("v").text().get();
        if (!*v)
            return 0.0;
        char* end = nullptr;
        const double d = std::strtod(v, &end);
        if (end == v || *end)
            return std::nullopt;
        return d;
    }

    // Decimal places of a number as written ("381198.46": 2); -1 when not known (a formula's
    // result, an exponent).
    static int placesOf(const char* text, const char* end)
    {
        const char* point = std::find(text, end, '.');
        if (std::find_if(text, end, [](char ch) { return ch == 'e' || ch == 'E'; }) != end)
            return -1;
        return point == end ? 0 : int(end - point - 1);
    }
    int placesOf(pugi::xml_node c)
    {
        if (!c || !c.child("v"))
            return c && c.child("f") ? -1 : 0;
        if (c.child("f"))
            return -1;
        const char* v = c.child("v").text().get();
        return placesOf(v, v + std::strlen(v));
    }

    struct Parser {
        FormulaEvaluator* ev;
        const char* p;
        int chain;
        int nesting = 0;
        // Sums and differences of written numbers are worked out in binary, which lands beside
        // the decimal result (381198.46 - 382409.70 gives -1211.2399999999907): such a formula's
        // result is given back at the places its numbers have, as a spreadsheet shows it.
        int places = 0;
        bool additive = true;
        void noteNumber(int written)
        {
            if (written < 0)
                additive = false;
            else
                places = std::max(places, written);
        }

        void blanks()
        {
            while (*p == ' ')
                ++p;
        }
        bool eat(char ch)
        {
            blanks();
            if (*p != ch)
                return false;
            ++p;
            return true;
        }
        std::optional<double> whole()
        {
            auto v = expr();
            blanks();
            if (*p)
                return std::nullopt;
            if (v && additive && places <= 15 && std::isfinite(*v)) {
                const double scale = std::pow(10.0, places);
                const double r = std::round(*v * scale) / scale;
                // The exact result is a whole number of the last place: only a slip far below
                // that is mended.
                if (std::fabs(r - *v) <= 1e-3 / scale)
                    v = r == 0 ? 0.0 : r;
            }
            return v;
        }
        std::optional<double> expr()
        {
            if (++nesting > MaxNesting)
                return std::nullopt;
            auto v = term();
            while (v) {
                if (eat('+')) {
                    const auto r = term();
                    v = r ? std::optional<double>(*v + *r) : std::nullopt;
                } else if (eat('-')) {
                    const auto r = term();
                    v = r ? std::optional<double>(*v - *r) : std::nullopt;
                } else
                    break;
            }
            --nesting;
            return v;
        }
        std::optional<double> term()
        {
            auto v = power();
            while (v) {
                if (eat('*')) {
                    additive = false;
                    const auto r = power();
                    v = r ? std::optional<double>(*v * *r) : std::nullopt;
                } else if (eat('/')) {
                    additive = false;
                    const auto r = power();
                    v = r && *r != 0 ? std::optional<double>(*v / *r) : std::nullopt;
                } else
                    break;
            }
            return v;
        }
        std::optional<double> power()
        {
            auto v = unary();
            while (v && eat('^')) {
                additive = false;
                const auto r = unary();
                v = r ? std::optional<double>(std::pow(*v, *r)) : std::nullopt;
            }
            return v;
        }
        std::optional<double> unary()
        {
            if (eat('-')) {
                const auto v = unary();
                return v ? std::optional<double>(-*v) : std::nullopt;
            }
            if (eat('+'))
                return unary();
            auto v = primary();
            while (v && eat('%')) {
                additive = false;
                *v /= 100;
            }
            return v;
        }
        // A cell reference at p ("B12", "$B$12"); false leaves p where it was.
        bool reference(int* row, int* column)
        {
            const char* q = p;
            if (*q == '$')
                ++q;
            const char* letters = q;
            while ((*q >= 'A' && *q <= 'Z') || (*q >= 'a' && *q <= 'z'))
                ++q;
            if (q == letters || q - letters > 3)
                return false;
            if (*q == '$')
                ++q;
            const char* digits = q;
            while (*q >= '0' && *q <= '9')
                ++q;
            if (q == digits || *q == '(' || *q == '!' || (*q >= 'A' && *q <= 'Z') || (*q >= 'a' && *q <= 'z') || *q == '_' || *q == '.')
                return false;
            if (!parseRefChars(p, q, row, column))
                return false;
            p = q;
            return true;
        }
        std::optional<double> primary()
        {
            blanks();
            if (eat('(')) {
                const auto v = expr();
                return v && eat(')') ? v : std::nullopt;
            }
            if ((*p >= '0' && *p <= '9') || *p == '.') {
                char* end = nullptr;
                const double d = std::strtod(p, &end);
                if (end == p)
                    return std::nullopt;
                noteNumber(placesOf(p, end));
                p = end;
                return d;
            }
            int r = 0, c = 0;
            if (reference(&r, &c)) {
                blanks();
                if (*p == ':')
                    return std::nullopt; // a block stands only inside a function
                noteNumber(ev->placesOf(ev->find(r, c)));
                return ev->value(r, c, chain);
            }
            const char* name = p;
            while ((*p >= 'A' && *p <= 'Z') || (*p >= 'a' && *p <= 'z'))
                ++p;
            const std::string fn = QByteArray(name, int(p - name)).toUpper().toStdString();
            if (fn.empty() || !eat('('))
                return std::nullopt;
            return function(fn);
        }
        std::optional<double> function(const std::string& fn)
        {
            std::vector<double> values;
            int counted = 0;
            if (!eat(')'))
                for (;;) {
                    blanks();
                    int r1 = 0, c1 = 0, r2 = 0, c2 = 0;
                    const char* save = p;
                    if (reference(&r1, &c1) && eat(':') && (blanks(), reference(&r2, &c2))) {
                        if (r2 < r1)
                            std::swap(r1, r2);
                        if (c2 < c1)
                            std::swap(c1, c2);
                        if (qint64(r2 - r1 + 1) * (c2 - c1 + 1) > 100000)
                            return std::nullopt;
                        // Functions over a block skip its texts and empty cells, as spreadsheets do.
                        for (int r = r1; r <= r2; ++r)
                            for (int c = c1; c <= c2; ++c) {
                                const pugi::xml_node cell = ev->find(r, c);
                                if (!cell || (!cell.child("v") && !cell.child("f")))
                                    continue;
                                const auto v = ev->valueOf(cell, chain);
                                if (v)
                                    noteNumber(ev->placesOf(cell));
                                if (!v) {
                                    const std::string t = cell.attribute("t").value();
                                    if (t == "s" || t == "inlineStr" || t == "str")
                                        continue;
                                    return std::nullopt;
                                }
                                values.push_back(*v);
                                ++counted;
                            }
                    } else {
                        p = save;
                        const auto v = expr();
                        if (!v)
                            return std::nullopt;
                        values.push_back(*v);
                        ++counted;
                    }
                    if (eat(')'))
                        break;
                    if (!eat(',') && !eat(';'))
                        return std::nullopt;
                }
            if (fn != "SUM" && fn != "MIN" && fn != "MAX" && fn != "ABS" && fn != "COUNT")
                additive = false;
            if (fn == "SUM") {
                double s = 0;
                for (double v : values)
                    s += v;
                return s;
            }
            if (fn == "COUNT")
                return double(counted);
            if (fn == "AVERAGE") {
                if (values.empty())
                    return std::nullopt;
                double s = 0;
                for (double v : values)
                    s += v;
                return s / double(values.size());
            }
            if (fn == "MIN" || fn == "MAX") {
                if (values.empty())
                    return 0.0;
                return fn == "MIN" ? *std::min_element(values.begin(), values.end()) : *std::max_element(values.begin(), values.end());
            }
            if (fn == "ABS" && values.size() == 1)
                return std::fabs(values[0]);
            if (fn == "ROUND" && values.size() == 2) {
                const double scale = std::pow(10.0, std::trunc(values[1]));
                // At fifteen digits first, so 2.345 rounds up as it reads, not as it is stored.
                const double v = QLocale::c().toDouble(QLocale::c().toString(values[0] * scale, 'g', 15));
                return (v < 0 ? -std::round(-v) : std::round(v)) / scale;
            }
            return std::nullopt;
        }
    };

    pugi::xml_node m_data;
    bool m_indexed = false;
    std::vector<std::pair<int, pugi::xml_node>> m_rows;                            // by number
    std::unordered_map<int, std::vector<std::pair<int, pugi::xml_node>>> m_rowCells; // by column
    std::unordered_map<const void*, std::optional<double>> m_results;
    std::set<const void*> m_busy;
};

} // namespace

QString resultText(double v) { return QLocale::c().toString(v == 0 ? 0.0 : v, 'g', 15); }

// Every formula of the sheet gets the result worked out here, or no stored result at all: a
// result kept from before would be shown as if the formula gave it.
void settleFormulas(pugi::xml_node worksheet)
{
    FormulaEvaluator ev(worksheet.child("sheetData"));
    for (pugi::xml_node row : worksheet.child("sheetData").children("row"))
        for (pugi::xml_node c : row.children("c")) {
            if (!c.child("f"))
                continue;
            const std::optional<double> v = ev.formulaResult(c);
            c.remove_child("v");
            c.remove_child("is");
            c.remove_attribute("t");
            if (v)
                c.append_child("v").text().set(resultText(*v).toUtf8().constData());
        }
}

std::optional<double> formulaResult(pugi::xml_node sheetData, pugi::xml_node cell)
{
    FormulaEvaluator ev(sheetData);
    return ev.formulaResult(cell);
}

} // namespace office::xlsx
