/*
 * Turns the filter and sort-order texts that query windows write into SQLite SQL with bound
 * parameters, checked against one table's fields. tokenize splits the text into tokens that keep
 * their positions. Parser then works through them by recursive descent: OR over AND over NOT over
 * comparisons over terms over operands. As it goes it appends SQL to one shared SqlPart and pushes
 * each literal as a parameter in the same order as its "?". Function arguments are parsed into
 * SqlParts of their own so a function can reorder them. translate drives both, and on any failure
 * it leaves the output empty and the message in error, with a 1-based position.
 */
#include "runtime/SqlFilter.h"
#include "runtime/DateTime.h"
#include "runtime/Pictures.h"
#include "runtime/SqliteDialect.h"

#include <algorithm>
#include <cctype>
#include <charconv>
#include <climits>
#include <string_view>
#include <strings.h>
#include <optional>

namespace vrt {

// Doubles every double quote inside the name and wraps the result in double quotes, so a column
// named a"b becomes "a""b" and cannot end the identifier early.
std::string quoteName(const std::string& name)
{
    std::string q = "\"";
    for (char ch : name) {
        if (ch == '"')
            q += '"';
        q += ch;
    }
    return q + "\"";
}

namespace {

enum class Tok { End, Ident, Number, String, Op, LParen, RParen, Comma, Picture };

struct Token {
    Tok kind = Tok::End;
    std::string text;
    // Byte offset of the token's first character; error messages add 1 to it so positions count
    // from 1.
    size_t pos = 0;
};

// Fills out with the tokens followed by one End token, and returns false with error set on an
// unclosed text, an '@' with nothing after it, or a character that no rule knows. Whitespace only
// separates tokens.
bool tokenize(const std::string& s, std::vector<Token>& out, std::string& error)
{
    size_t i = 0;
    while (i < s.size()) {
        const char c = s[i];
        if (std::isspace(static_cast<unsigned char>(c))) {
            ++i;
            continue;
        }
        Token t;
        t.pos = i;
        // An identifier may contain ':' so that a field reference such as CON:Ime is a single
        // token; fieldRef later splits it at the first colon.
        if (std::isalpha(static_cast<unsigned char>(c)) || c == '_') {
            size_t j = i;
            while (j < s.size() && (std::isalnum(static_cast<unsigned char>(s[j])) || s[j] == '_' || s[j] == ':'))
                ++j;
            t.kind = Tok::Ident;
            t.text = s.substr(i, j - i);
            i = j;
        } else if (std::isdigit(static_cast<unsigned char>(c))) {
            size_t j = i;
            while (j < s.size() && std::isdigit(static_cast<unsigned char>(s[j])))
                ++j;
            // A decimal fraction: "12.5" (a dot after digits and before digits).
            if (j + 1 < s.size() && s[j] == '.' && std::isdigit(static_cast<unsigned char>(s[j + 1]))) {
                ++j;
                while (j < s.size() && std::isdigit(static_cast<unsigned char>(s[j])))
                    ++j;
            }
            t.kind = Tok::Number;
            t.text = s.substr(i, j - i);
            i = j;
        } else if (c == '\'') {
            // Inside apostrophes a doubled apostrophe stands for one, so 'it''s' gives the text
            // it's; the token holds the text without its enclosing apostrophes.
            std::string v;
            size_t j = i + 1;
            bool closed = false;
            while (j < s.size()) {
                if (s[j] == '\'') {
                    if (j + 1 < s.size() && s[j + 1] == '\'') {
                        v += '\'';
                        j += 2;
                        continue;
                    }
                    closed = true;
                    ++j;
                    break;
                }
                v += s[j++];
            }
            // The reported position is that of the opening apostrophe.
            if (!closed) {
                error = "Unclosed text at position " + std::to_string(i + 1);
                return false;
            }
            t.kind = Tok::String;
            t.text = v;
            i = j;
        } else if (c == '@') {
            // A display picture: "@d6.", "@t04", "@n10.2", "@s20".
            size_t j = i + 1;
            // The picture runs over letters, digits and the listed punctuation, and the token
            // keeps its leading '@'.
            while (j < s.size() && (std::isalnum(static_cast<unsigned char>(s[j])) ||
                                    std::string_view(".-_`/:$~'").find(s[j]) != std::string_view::npos))
                ++j;
            if (j == i + 1) {
                error = "A picture is expected at position " + std::to_string(i + 1);
                return false;
            }
            t.kind = Tok::Picture;
            t.text = s.substr(i, j - i);
            i = j;
        } else if (c == '(') {
            t.kind = Tok::LParen;
            ++i;
        } else if (c == ')') {
            t.kind = Tok::RParen;
            ++i;
        } else if (c == ',') {
            t.kind = Tok::Comma;
            ++i;
        } else {
            // Two-character operators come before their one-character prefixes; otherwise "<="
            // would be read as "<" followed by "=", which then fails as a second operator.
            static const char* ops[] = {"<>", "~=", "!=", "<=", ">=", "==", "=", "<", ">", "~", "+", "-", "/", "*"};
            bool found = false;
            for (const char* op : ops) {
                const size_t n = std::char_traits<char>::length(op);
                if (s.compare(i, n, op) == 0) {
                    t.kind = Tok::Op;
                    t.text = op;
                    i += n;
                    found = true;
                    break;
                }
            }
            if (!found) {
                error = std::string("Unexpected '") + c + "' at position " + std::to_string(i + 1);
                return false;
            }
        }
        out.push_back(t);
    }
    // The End token sits at the text's length, so an error at the end reports the length plus 1;
    // peek and take never move past it.
    out.push_back(Token{Tok::End, {}, s.size()});
    return true;
}

// Compares an identifier with a word ignoring case, so and, And and AND all join conditions.
bool isWord(const Token& t, const char* word)
{
    return t.kind == Tok::Ident && strcasecmp(t.text.c_str(), word) == 0;
}

// Writes into the caller's SqlPart and error string through references; m_pos indexes a token list
// that always ends with End.
class Parser {
public:
    Parser(const TableDesc& table, std::vector<Token> tokens, SqlPart& out, std::string& error)
        : m_table(table), m_tokens(std::move(tokens)), m_out(out), m_error(error) {}

    bool filter()
    {
        // The whole text must be one OR expression; anything left after it fails with "Unexpected
        // text".
        if (!orExpr())
            return false;
        return expectEnd();
    }

    // Reads a comma-separated list of fields, each with an optional + or - and optionally inside
    // UPPER or LOWER, and writes each one as "col ASC" or "col DESC". For example
    // "-UPPER(CON:Ime)" gives UPPER("Ime") DESC, plus the text suffix when Ime is a text field.
    bool order()
    {
        bool first = true;
        for (;;) {
            if (!first)
                m_out.sql += ", ";
            first = false;
            bool desc = false;
            if (peek().kind == Tok::Op && (peek().text == "+" || peek().text == "-"))
                desc = take().text == "-";
            std::string fn;
            // The function name is written in upper case and its '(' is skipped; the matching ')'
            // is required after the field.
            if ((isWord(peek(), "UPPER") || isWord(peek(), "LOWER")) && peek(1).kind == Tok::LParen) {
                fn = upperWord(take().text);
                take();
            }
            int kind = -1;
            std::string col;
            if (!fieldRef(take(), col, kind))
                return false;
            if (!fn.empty()) {
                if (take().kind != Tok::RParen)
                    return fail("')' expected");
                col = fn + "(" + col + ")";
            }
            // A text column gets dialect::alphabetical() appended after the column and after any
            // UPPER or LOWER around it, before ASC or DESC.
            if (kind == int(FieldKind::Text))
                col += dialect::alphabetical();
            m_out.sql += col + (desc ? " DESC" : " ASC");
            if (peek().kind == Tok::Comma) {
                take();
                continue;
            }
            return expectEnd();
        }
    }

private:
    const Token& peek(size_t ahead = 0) const
    {
        // Looking beyond the list is clamped to the last token, End, instead of reading past the
        // vector.
        return m_tokens[std::min(m_pos + ahead, m_tokens.size() - 1)];
    }
    const Token& take()
    {
        // Returns the current token and moves on unless it is already on End, so taking at the end
        // keeps returning End. The reference stays valid because m_tokens never changes after
        // construction.
        const Token& t = m_tokens[std::min(m_pos, m_tokens.size() - 1)];
        if (m_pos < m_tokens.size() - 1)
            ++m_pos;
        return t;
    }
    bool fail(const std::string& what)
    {
        // The position is that of the token now current, after whatever was already taken, counted
        // from 1.
        m_error = what + " at position " + std::to_string(peek().pos + 1);
        return false;
    }
    bool expectEnd() { return peek().kind == Tok::End || fail("Unexpected text"); }
    static std::string upperWord(std::string s)
    {
        for (char& c : s)
            c = char(std::toupper(static_cast<unsigned char>(c)));
        return s;
    }

    // A field is written PREFIX:name. The prefix must equal the table's prefix or keyPrefix,
    // ignoring case, and the name must be found by fieldIndex. The column is written quoted, in
    // the table's own spelling, and kind receives the field's FieldKind as an int. An identifier
    // without a colon fails as an unknown name.
    bool fieldRef(const Token& t, std::string& col, int& kind)
    {
        if (t.kind != Tok::Ident) {
            m_error = "A field is expected at position " + std::to_string(t.pos + 1);
            return false;
        }
        const size_t colon = t.text.find(':');
        if (colon == std::string::npos) {
            m_error = "Unknown name " + t.text;
            return false;
        }
        const std::string prefix = t.text.substr(0, colon);
        const std::string name = t.text.substr(colon + 1);
        if (strcasecmp(prefix.c_str(), m_table.prefix.c_str()) != 0 &&
            strcasecmp(prefix.c_str(), m_table.keyPrefix.c_str()) != 0) {
            m_error = "The field " + t.text + " is not in " + m_table.label;
            return false;
        }
        const int f = m_table.fieldIndex(name);
        if (f < 0) {
            m_error = "Unknown field " + t.text;
            return false;
        }
        col = quoteName(m_table.fields[size_t(f)].name);
        kind = int(m_table.fields[size_t(f)].kind);
        return true;
    }

    // OR binds loosest, then AND, then NOT. joined parses one part, then any number of
    // word-and-part pairs, writing the word in upper case between them.
    bool orExpr() { return joined("OR", &Parser::andExpr); }
    bool andExpr() { return joined("AND", &Parser::notExpr); }
    bool joined(const char* word, bool (Parser::*part)())
    {
        if (!(this->*part)())
            return false;
        while (isWord(peek(), word)) {
            take();
            m_out.sql += std::string(" ") + word + " ";
            if (!(this->*part)())
                return false;
        }
        return true;
    }
    bool notExpr()
    {
        // NOT and '~' are both prefixes and recurse, so "NOT ~ x" gives "NOT NOT x".
        if (isWord(peek(), "NOT") || (peek().kind == Tok::Op && peek().text == "~")) {
            take();
            m_out.sql += "NOT ";
            return notExpr();
        }
        return comparison();
    }

    // An operand, multiplied or divided by further operands: "CON:Iznos/100".
    bool term(int& kind, int otherKind)
    {
        // kind is the first operand's kind. Once a * or / follows, it becomes -1 because the
        // result is no longer a plain field, so comparison adds no "<> 0" and does not convert day
        // or time numbers against it. Operands after an operator get otherKind -1.
        if (!operand(kind, otherKind))
            return false;
        while (peek().kind == Tok::Op && (peek().text == "/" || peek().text == "*")) {
            m_out.sql += " " + take().text + " ";
            int inner = -1;
            if (!operand(inner, -1))
                return false;
            kind = -1;
        }
        return true;
    }

    static bool isFunction(const Token& t)
    {
        // Only names on this list count as functions, and operand also requires a '(' after them;
        // any other name followed by '(' reaches fieldRef and fails.
        for (const char* name : {"INSTRING", "INRANGE", "RIGHT", "INT", "MONTH", "DAY", "YEAR", "MATCH", "FORMAT",
                                 "DEFORMAT", "LEFT", "INLIST", "NULL"})
            if (isWord(t, name))
                return true;
        return false;
    }

    // The runtime's functions the query windows write, as SQLite expressions. Every literal
    // inside them stays a bound parameter.
    bool function(int& kind, int otherKind)
    {
        // Functions that yield a number set kind to kNumberFunction; the others leave it at -1.
        kind = -1;
        // The name is taken in upper case, so calls are case-insensitive; operand has already
        // checked that '(' follows.
        const std::string name = upperWord(take().text);
        take(); // (
        if (name == "INRANGE") {
            // INRANGE(x, low, high); the bounds take x's kind (a day number against a date).
            SqlPart x, low, high;
            int kx = -1, kl = -1, kh = -1;
            // x is parsed first so its kind can be passed as otherKind to both bounds, which turns
            // literal day numbers against a date field into dayToText texts.
            if (!argument(x, kx) || !separator(false) || !argument(low, kl, kx) || !separator(false) ||
                !argument(high, kh, kx) || !separator(true))
                return false;
            append("(" + x.sql + " BETWEEN " + low.sql + " AND " + high.sql + ")", {&x, &low, &high});
            return true;
        }
        if (name == "INSTRING") {
            // INSTRING(needle, haystack, step[, start]): the position of needle in haystack, 0
            // when absent; only a step and start of 1 are known here.
            SqlPart needle, haystack, step, start;
            int kn = -1, kh = -1, ks = -1, kt = -1;
            if (!argument(needle, kn) || !separator(false) || !argument(haystack, kh) || !separator(false) ||
                !argument(step, ks))
                return false;
            const bool withStart = peek().kind == Tok::Comma;
            if (withStart && (!separator(false) || !argument(start, kt)))
                return false;
            if (!separator(true))
                return false;
            // Step and start are checked only after every argument is parsed; only a literal
            // integer 1 passes. instr takes the haystack first, so its parameters are appended
            // before the needle's to match the order of the "?" marks.
            if (!literalNumber(step, 1) || (withStart && !literalNumber(start, 1)))
                return fail("INSTRING is known with step 1 and start 1 only");
            append("instr(" + haystack.sql + ", " + needle.sql + ")", {&haystack, &needle});
            kind = kNumberFunction;
            return true;
        }
        if (name == "RIGHT") {
            SqlPart x, n;
            int kx = -1, kn = -1;
            if (!argument(x, kx) || !separator(false) || !argument(n, kn) || !separator(true))
                return false;
            // A negative start in substr counts from the end, so RIGHT('abcdef', 2) gives 'ef'.
            append("substr(" + x.sql + ", -(" + n.sql + "))", {&x, &n});
            return true;
        }
        if (name == "INT") {
            SqlPart x;
            int kx = -1;
            if (!argument(x, kx) || !separator(true))
                return false;
            // The CAST drops the fractional part toward zero, so INT(2.7) gives 2.
            append("CAST(" + x.sql + " AS INTEGER)", {&x});
            return true;
        }
        if (name == "MONTH" || name == "DAY" || name == "YEAR") {
            SqlPart x;
            int kx = -1;
            if (!argument(x, kx) || !separator(true))
                return false;
            const char* part = name == "MONTH" ? "%m" : name == "DAY" ? "%d" : "%Y";
            // A date or date-time field is read through strftime on its stored value; for example
            // MONTH gives CAST(strftime('%m', col) AS INTEGER).
            if (kx == int(FieldKind::Date) || kx == int(FieldKind::DateTime)) {
                append(std::string("CAST(strftime('") + part + "', " + x.sql + ") AS INTEGER)", {&x});
                return true;
            }
            // Of a day number: worked out here, bound as a number.
            if (kx >= 0 || x.params.size() != 1 || !x.params[0].isInt)
                return fail(name + " needs a date field or a day number");
            const QDate date = dateFromDay(int(std::clamp<int64_t>(x.params[0].number, 0, LastDay)));
            SqlParam v;
            v.isInt = true;
            v.number = !date.isValid() ? 0 : name == "MONTH" ? date.month() : name == "DAY" ? date.day() : date.year();
            return bind(std::move(v));
        }
        if (name == "FORMAT")
            return format(kind);
        if (name == "DEFORMAT")
            return deformat(kind, otherKind);
        if (name == "LEFT") {
            // LEFT(text[, length]): the text without its leading blanks.
            SqlPart x, n;
            int kx = -1, kn = -1;
            if (!argument(x, kx))
                return false;
            const bool withLength = peek().kind == Tok::Comma;
            if (withLength && (!separator(false) || !argument(n, kn)))
                return false;
            if (!separator(true))
                return false;
            // With a length, the first n characters after the leading blanks are removed.
            if (withLength)
                append("substr(ltrim(" + x.sql + "), 1, " + n.sql + ")", {&x, &n});
            else
                append("ltrim(" + x.sql + ")", {&x});
            return true;
        }
        if (name == "INLIST") {
            // INLIST(x, v1, v2, ...): the position of x among the values, 0 when absent. The
            // values take x's kind (day numbers against a date).
            SqlPart x;
            int kx = -1;
            if (!argument(x, kx))
                return false;
            std::string sql = "(CASE " + x.sql;
            std::vector<SqlPart> values;
            while (peek().kind == Tok::Comma) {
                take();
                SqlPart v;
                int kv = -1;
                if (!argument(v, kv, kx))
                    return false;
                // Values are numbered from 1 in the order they are written. For example
                // INLIST(CON:Kod, 'A', 'B') gives (CASE "Kod" WHEN ? THEN 1 WHEN ? THEN 2 ELSE 0
                // END) with the parameters A and B.
                sql += " WHEN " + v.sql + " THEN " + std::to_string(values.size() + 1);
                values.push_back(std::move(v));
            }
            if (!separator(true))
                return false;
            if (values.empty())
                return fail("INLIST needs at least one value");
            // Parameters follow the order of the "?" marks: x's first, then each value's in turn.
            m_out.sql += sql + " ELSE 0 END)";
            m_out.params.insert(m_out.params.end(), x.params.begin(), x.params.end());
            for (const SqlPart& v : values)
                m_out.params.insert(m_out.params.end(), v.params.begin(), v.params.end());
            kind = kNumberFunction;
            return true;
        }
        if (name == "NULL") {
            // NULL(field): 1 when the field holds nothing (no value or an empty text); the field
            // may be upper- or lower-cased.
            SqlPart x;
            int kx = -1;
            if (!argument(x, kx) || !separator(true))
                return false;
            // Only a bare field, possibly inside UPPER or LOWER, qualifies: SQL with no parameter.
            // That is why x.sql can appear twice in the output without binding anything twice.
            if (x.sql.empty() || !x.params.empty())
                return fail("NULL needs a field");
            m_out.sql += "(" + x.sql + " IS NULL OR " + x.sql + " = '')";
            kind = kNumberFunction;
            return true;
        }
        return match();
    }

    // MATCH(text, pattern[, mode]): mode 16 equal ignoring case; 17 and 1 (and no mode) a
    // wildcard pattern (* any run, ? one character), ignoring case or not. The pattern is a
    // text, optionally in UPPER(...) or LOWER(...); a pattern written first is taken as the
    // pattern all the same, so MATCH('An*', CON:Ime, 1) looks for names beginning with An.
    bool match()
    {
        SqlPart x, pattern;
        int kx = -1, kp = -1;
        if (!argument(x, kx) || !separator(false) || !argument(pattern, kp))
            return false;
        int64_t mode = 1;
        if (peek().kind == Tok::Comma) {
            take();
            SqlPart m;
            int km = -1;
            if (!argument(m, km))
                return false;
            // The mode must be a single bound integer literal; any expression or text fails.
            if (m.sql != "?" || m.params.size() != 1 || !m.params[0].isInt)
                return fail("MATCH needs a number as its mode");
            mode = m.params[0].number;
        }
        if (!separator(true))
            return false;
        const auto isPattern = [](const SqlPart& part) {
            // A pattern is one bound value, alone or inside UPPER or LOWER; a field or an
            // expression never qualifies.
            return part.params.size() == 1 && (part.sql == "?" || part.sql == "UPPER(?)" || part.sql == "LOWER(?)");
        };
        if (!isPattern(pattern) && isPattern(x))
            std::swap(x, pattern);
        if (!isPattern(pattern))
            return fail("MATCH needs a text pattern");
        SqlParam p = pattern.params[0];
        // A numeric pattern is used as its digits, so 12 becomes the text "12".
        if (p.isInt) {
            p.text = std::to_string(p.number);
            p.isInt = false;
        }
        if (mode == 16) {
            // Only x's parameters are appended by append; the pattern's single parameter follows,
            // matching the order of the "?" marks.
            append("UPPER(" + x.sql + ") = UPPER(" + pattern.sql + ")", {&x});
            m_out.params.push_back(p);
            return true;
        }
        if (mode != 17 && mode != 1)
            return fail("MATCH mode " + std::to_string(mode) + " is not known");
        std::string converted;
        for (char c : p.text) {
            // For LIKE, the characters LIKE itself treats specially (%, _ and backslash) are
            // escaped with a backslash, then * becomes % and ? becomes _. For example 50%* becomes
            // 50\%%.
            if (mode == 17) {
                if (c == '%' || c == '_' || c == '\\')
                    converted += '\\';
                converted += c == '*' ? '%' : c == '?' ? '_' : c;
            } else {
                // GLOB already uses * and ?; a literal '[' is written as "[[]" so that it cannot
                // open a character class. For example a[1]* becomes a[[]1]*.
                converted += c == '[' ? std::string("[[]") : std::string(1, c);
            }
        }
        p.text = converted;
        // pattern.sql is kept as written, so an UPPER(?) or LOWER(?) still wraps the converted
        // parameter.
        append("(" + x.sql + (mode == 17 ? " LIKE " : " GLOB ") + pattern.sql + (mode == 17 ? " ESCAPE '\\')" : ")"), {&x});
        m_out.params.push_back(p);
        return true;
    }

    bool pictureArgument(QString& out)
    {
        const Token& t = take();
        // A picture token or a quoted text is accepted, trimmed, with its '@' kept.
        if (t.kind != Tok::Picture && t.kind != Tok::String)
            return fail("A picture is expected");
        out = QString::fromStdString(t.text).trimmed();
        return true;
    }

    static std::optional<QString> literalText(const SqlPart& part)
    {
        // Only a single bound value yields a text, an integer as its digits; anything else gives
        // nullopt.
        if (part.sql != "?" || part.params.size() != 1)
            return std::nullopt;
        const SqlParam& p = part.params[0];
        return p.isInt ? QString::number(p.number) : QString::fromStdString(p.text);
    }
    static bool allDigits(const QString& text)
    {
        // The text is trimmed first; an empty text is not all digits.
        const QString t = text.trimmed();
        if (t.isEmpty())
            return false;
        for (const QChar c : t)
            if (!c.isDigit())
                return false;
        return true;
    }

    // A date or time column written by a Qt date or time format, as SQL over its stored text.
    bool formatColumn(const std::string& column, const QString& format, bool time)
    {
        // Walks the format in runs of one repeated character. Each known run becomes an strftime
        // piece; other non-letters collect into literal text that is bound as a parameter; an
        // unknown letter fails.
        std::vector<std::string> parts;
        std::vector<SqlParam> params;
        std::string literal;
        const auto flushLiteral = [&] {
            if (literal.empty())
                return;
            SqlParam p;
            p.text = literal;
            params.push_back(p);
            parts.push_back("?");
            literal.clear();
        };
        const auto field = [&](const char* code, bool padded) {
            const std::string f = std::string("strftime('") + code + "', " + column + ")";
            // A doubled code keeps strftime's zero-padded text, while a single one is cast to an
            // integer to drop the leading zero. For example, on 2024-03-05 the format d.M.yyyy
            // gives 5, then ".", then 3, then ".", then 2024, joined with ||.
            return padded ? f : "CAST(" + f + " AS INTEGER)";
        };
        for (int i = 0; i < format.size();) {
            const QChar c = format.at(i);
            int n = 1;
            while (i + n < format.size() && format.at(i + n) == c)
                ++n;
            // Characters outside ASCII map to 0 and so never match a code; a non-ASCII letter
            // fails and any other is kept as literal text.
            const char ch = char(c.unicode() < 128 ? c.unicode() : 0);
            std::string part;
            if (!time && ch == 'd' && n <= 2)
                part = field("%d", n == 2);
            else if (!time && ch == 'M' && n <= 2)
                part = field("%m", n == 2);
            else if (!time && ch == 'y' && n == 4)
                part = field("%Y", true);
            else if (!time && ch == 'y' && n == 2)
                part = "substr(" + field("%Y", true) + ", 3, 2)";
            else if (time && (ch == 'h' || ch == 'H') && n <= 2)
                part = field("%H", n == 2);
            else if (time && ch == 'm' && n <= 2)
                part = field("%M", n == 2);
            else if (time && ch == 's' && n <= 2)
                part = field("%S", n == 2);
            else if (c.isLetter())
                return fail("The picture's format " + format.toStdString() + " is not known");
            if (part.empty()) {
                literal += QString(n, c).toStdString();
            } else {
                flushLiteral();
                parts.push_back(part);
            }
            i += n;
        }
        flushLiteral();
        // A format made only of literal text fails, so the result always depends on the column.
        if (parts.empty())
            return fail("The picture writes nothing");
        std::string sql = "(";
        for (size_t i = 0; i < parts.size(); ++i)
            sql += (i ? " || " : "") + parts[i];
        m_out.sql += sql + ")";
        m_out.params.insert(m_out.params.end(), params.begin(), params.end());
        return true;
    }

    // FORMAT(value, picture): a date or time field written by its picture in SQL; a text or
    // number written by the picture here (a date as a day number or "YYYY-MM-DD", a time as a
    // time number or "HH:MM:SS").
    bool format(int& kind)
    {
        kind = -1;
        SqlPart x;
        int kx = -1;
        QString pic;
        if (!argument(x, kx) || !separator(false) || !pictureArgument(pic) || !separator(true))
            return false;
        const bool datePic = picture::isDate(pic), timePic = picture::isTime(pic);
        // The letter after '@', lower-cased. A @d or @t picture that picture::isDate or
        // picture::isTime does not recognise fails here, before any argument kind is looked at.
        const QChar kindOfPicture = pic.size() > 1 && pic.at(0) == QLatin1Char('@') ? pic.at(1).toLower() : QChar();
        if (!datePic && !timePic && (kindOfPicture == QLatin1Char('d') || kindOfPicture == QLatin1Char('t')))
            return fail("The picture " + pic.toStdString() + " is not known");
        const bool dateField = kx == int(FieldKind::Date) || kx == int(FieldKind::DateTime);
        const bool timeField = kx == int(FieldKind::Time) || kx == int(FieldKind::DateTime);
        // A bare field: its kind is known and it has no parameters.
        if (kx >= 0 && x.params.empty()) {
            if (datePic && dateField)
                return formatColumn(x.sql, picture::dateFormat(pic), false);
            if (timePic && timeField)
                return formatColumn(x.sql, picture::timeFormat(pic), true);
            if (datePic || timePic)
                return fail("FORMAT with " + pic.toStdString() + " needs a date or time field");
            if (const auto decimals = picture::numberDecimals(pic)) {
                // A number picture with d decimals gives printf with that precision; for example 2
                // gives printf('%.2f', col).
                m_out.sql += "printf('%." + std::to_string(*decimals) + "f', " + x.sql + ")";
                return true;
            }
            // Any other picture on a field writes the column as text.
            m_out.sql += "CAST(" + x.sql + " AS TEXT)";
            return true;
        }
        const auto text = literalText(x);
        if (!text) {
            // Any other expression: its text, when the picture writes texts.
            if (datePic || timePic || picture::numberDecimals(pic))
                return fail("FORMAT with " + pic.toStdString() + " needs a field or a value");
            append("CAST(" + x.sql + " AS TEXT)", {&x});
            return true;
        }
        QString written;
        if (datePic) {
            // An all-digit text is a day number; otherwise dayFromText is tried, and if that gives
            // an invalid date the picture's own reading is tried.
            QDate d = allDigits(*text) ? dateFromDay(text->trimmed().toInt()) : dateFromDay(dayFromText(*text));
            if (!d.isValid())
                d = picture::readDate(*text, pic).value_or(QDate());
            if (!d.isValid())
                return fail("'" + text->toStdString() + "' is not a date");
            written = picture::writeDate(d, pic);
        } else if (timePic) {
            QTime t = allDigits(*text) ? qtimeFromTime(text->trimmed().toInt()) : qtimeFromTime(timeFromText(*text));
            if (!t.isValid())
                t = picture::readTime(*text, pic).value_or(QTime());
            if (!t.isValid())
                return fail("'" + text->toStdString() + "' is not a time");
            written = picture::writeTime(t, pic);
        } else if (const auto decimals = picture::numberDecimals(pic)) {
            bool ok = false;
            const double v = text->trimmed().toDouble(&ok);
            if (!ok)
                return fail("'" + text->toStdString() + "' is not a number");
            // For example "3.14159" with 2 decimals is bound as "3.14".
            written = QString::number(v, 'f', *decimals);
        } else {
            written = *text;
        }
        SqlParam p;
        p.text = written.toStdString();
        // The formatted literal is bound as text, so the database sees the written value.
        return bind(std::move(p));
    }

    // DEFORMAT(text, picture): the day, time or number a text written by the picture stands
    // for; against a date or time field it compares with the field's stored text.
    bool deformat(int& kind, int otherKind)
    {
        kind = -1;
        SqlPart x;
        int kx = -1;
        QString pic;
        if (!argument(x, kx) || !separator(false) || !pictureArgument(pic) || !separator(true))
            return false;
        const auto text = literalText(x);
        // Only a single literal can be read back; a field or an expression fails.
        if (!text)
            return fail("DEFORMAT needs a value");
        SqlParam p;
        if (picture::isDate(pic)) {
            int day = 0;
            // Reading by the picture comes first. A day of 0 counts as not read, and then the text
            // is taken as a day number or through dayFromText.
            if (const auto d = picture::readDate(*text, pic))
                day = dayFromDate(*d);
            if (!day)
                day = allDigits(*text) ? text->trimmed().toInt() : dayFromText(*text);
            if (!dateFromDay(day).isValid())
                return fail("'" + text->toStdString() + "' is not a date for " + pic.toStdString());
            // otherKind is the kind on the other side of a comparison. Against a date or date-time
            // field the day is bound as dayToText so it compares with the stored text; otherwise
            // it is bound as an integer.
            if (otherKind == int(FieldKind::Date) || otherKind == int(FieldKind::DateTime)) {
                p.text = dayToText(day).toStdString();
            } else {
                p.isInt = true;
                p.number = day;
            }
        } else if (picture::isTime(pic)) {
            int time = 0;
            if (const auto t = picture::readTime(*text, pic))
                time = timeFromQTime(*t);
            if (!time)
                time = allDigits(*text) ? text->trimmed().toInt() : timeFromText(*text);
            if (!qtimeFromTime(time).isValid())
                return fail("'" + text->toStdString() + "' is not a time for " + pic.toStdString());
            // Only a Time field gets the text form; against a date-time field or anything else the
            // time is bound as an integer.
            if (otherKind == int(FieldKind::Time)) {
                p.text = timeToText(time).toStdString();
            } else {
                p.isInt = true;
                p.number = time;
            }
        } else {
            bool ok = false;
            const QString t = text->trimmed();
            const qlonglong whole = t.toLongLong(&ok);
            if (ok) {
                p.isInt = true;
                p.number = whole;
            } else {
                t.toDouble(&ok);
                if (!ok)
                    return fail("'" + text->toStdString() + "' is not a number");
                p.text = t.toStdString();
            }
        }
        return bind(std::move(p));
    }

    // An operand: appends its SQL; kind is the field kind when it is a field (else -1).
    bool operand(int& kind, int otherKind)
    {
        kind = -1;
        const Token& t = peek();
        // A parenthesised part holds a full OR expression, and its kind stays -1.
        if (t.kind == Tok::LParen) {
            take();
            m_out.sql += "(";
            if (!orExpr())
                return false;
            if (take().kind != Tok::RParen)
                return fail("')' expected");
            m_out.sql += ")";
            return true;
        }
        if (t.kind == Tok::Ident && peek(1).kind == Tok::LParen && isFunction(t))
            return function(kind, otherKind);
        if ((isWord(t, "UPPER") || isWord(t, "LOWER")) && peek(1).kind == Tok::LParen) {
            // The inner operand's kind is dropped, so UPPER(CON:Ime) has kind -1 and gets no "<>
            // 0" when it stands alone.
            m_out.sql += upperWord(take().text) + "(";
            take();
            int inner = -1;
            if (!operand(inner, -1))
                return false;
            if (take().kind != Tok::RParen)
                return fail("')' expected");
            m_out.sql += ")";
            return true;
        }
        bool negative = false;
        // A '-' directly before a number makes the number negative. A '-' before anything else is
        // not consumed here and falls through to fieldRef, which fails on it.
        if (t.kind == Tok::Op && t.text == "-" && peek(1).kind == Tok::Number) {
            take();
            negative = true;
        }
        const Token& v = peek();
        if (v.kind == Tok::Number) {
            take();
            SqlParam p;
            const std::string digits = (negative ? "-" : "") + v.text;
            // Only a Date or Time field on the other side triggers conversion; a DateTime field
            // takes numbers as they stand.
            const bool dayOrTime = otherKind == int(FieldKind::Date) || otherKind == int(FieldKind::Time);
            if (v.text.find('.') != std::string::npos) {
                if (dayOrTime)
                    return fail("A day or time number has no decimals: " + digits);
                // A fraction compares as a number with numeric columns; it travels as its text.
                p.text = digits;
                return bind(std::move(p));
            }
            // Filter texts can come from outside: a number too big for the column is an error,
            // not an abort.
            long long n = 0;
            // from_chars refuses values beyond long long, for example 99999999999999999999, and
            // the whole string must be consumed.
            const auto [end, ec] = std::from_chars(digits.data(), digits.data() + digits.size(), n);
            if (ec != std::errc() || end != digits.data() + digits.size())
                return fail("Number out of range: " + digits);
            if (dayOrTime && (n < INT_MIN || n > INT_MAX))
                return fail("Number out of range: " + digits);
            if (otherKind == int(FieldKind::Date)) {
                // Against a date field the day number is bound as dayToText text, matching the
                // column's stored form.
                p.text = dayToText(int(n)).toStdString();
            } else if (otherKind == int(FieldKind::Time)) {
                p.text = timeToText(int(n)).toStdString();
            } else {
                p.isInt = true;
                p.number = n;
            }
            return bind(std::move(p));
        }
        if (v.kind == Tok::String) {
            take();
            SqlParam p;
            p.text = v.text;
            // A day or time number in apostrophes (a record's value as text) against a date or
            // time field.
            if (allDigits(QString::fromStdString(v.text)) && v.text.size() < 9) {
                if (otherKind == int(FieldKind::Date))
                    p.text = dayToText(std::stoi(v.text)).toStdString();
                else if (otherKind == int(FieldKind::Time))
                    p.text = timeToText(std::stoi(v.text)).toStdString();
            }
            return bind(std::move(p));
        }
        std::string col;
        // Anything else must be a field reference; its column goes straight into the SQL with no
        // parameter.
        if (!fieldRef(take(), col, kind))
            return false;
        m_out.sql += col;
        return true;
    }

    // A value bound in the operand's place.
    bool bind(SqlParam p)
    {
        // The parameter is pushed at the same moment its "?" is written, which keeps params in the
        // order of the "?" marks.
        m_out.params.push_back(std::move(p));
        m_out.sql += "?";
        return true;
    }

    // One argument of a function (an operand, multiplied or divided by further ones), as SQL
    // of its own: the function may reorder them.
    bool argument(SqlPart& arg, int& kind, int otherKind = -1)
    {
        // m_out is swapped out so that term writes into a fresh SqlPart, then swapped back; arg
        // ends with only this argument's SQL and parameters, even on failure.
        SqlPart outer = std::move(m_out);
        m_out = {};
        const bool ok = term(kind, otherKind);
        arg = std::move(m_out);
        m_out = std::move(outer);
        return ok;
    }
    bool separator(bool last)
    {
        // On failure the position reported is that of the token after the wrong one, since it has
        // already been taken.
        if (take().kind != (last ? Tok::RParen : Tok::Comma))
            return fail(last ? "')' expected" : "',' expected");
        return true;
    }
    static bool literalNumber(const SqlPart& arg, int64_t value)
    {
        // True only for a lone bound integer equal to value; a field, an expression or a fraction
        // never matches.
        return arg.sql == "?" && arg.params.size() == 1 && arg.params[0].isInt && arg.params[0].number == value;
    }
    void append(const std::string& sql, std::initializer_list<const SqlPart*> args)
    {
        // The arguments' parameters are appended in the listed order, which must follow the order
        // of their "?" marks in sql; INSTRING lists the haystack first for that reason.
        m_out.sql += sql;
        for (const SqlPart* a : args)
            m_out.params.insert(m_out.params.end(), a->params.begin(), a->params.end());
    }

    // The value is not -1, so a lone function call is treated like a field by comparison and gets
    // "<> 0".
    static constexpr int kNumberFunction = 1000; // alone, true when not zero

    bool comparison()
    {
        int leftKind = -1;
        // paramMark is the index of the first parameter the left side binds; leftIsNumber is
        // decided before the left side is consumed.
        const size_t paramMark = m_out.params.size();
        const bool leftIsNumber = peek().kind == Tok::Number ||
                                  (peek().kind == Tok::Op && peek().text == "-" && peek(1).kind == Tok::Number);
        if (!term(leftKind, -1))
            return false;
        // When no comparison operator follows (End, ')', an AND or OR word, or ~, + or -), the
        // value stands alone. A field or a number function becomes "x <> 0", so NULL(CON:Ime)
        // alone means the field is empty; other values are written as they are.
        if (peek().kind != Tok::Op || peek().text == "~" || peek().text == "+" || peek().text == "-") {
            if (leftKind >= 0)
                m_out.sql += " <> 0";
            return true;
        }
        std::string op = take().text;
        // ~= and != become SQL's <>, and == becomes =.
        if (op == "~=" || op == "!=")
            op = "<>";
        if (op == "==")
            op = "=";
        m_out.sql += " " + op + " ";
        int rightKind = -1;
        // The right side is parsed with the left side's kind, so that literals against a date or
        // time field on the left are converted as they are bound.
        if (!term(rightKind, leftKind))
            return false;
        // A number on the left of a date or time field is a day or time number too.
        if (leftIsNumber && m_out.params.size() > paramMark) {
            SqlParam& p = m_out.params[paramMark];
            const bool dayOrTime = rightKind == int(FieldKind::Date) || rightKind == int(FieldKind::Time);
            if (dayOrTime && !p.isInt)
                return fail("A day or time number has no decimals: " + p.text);
            if (rightKind == int(FieldKind::Date)) {
                p.text = dayToText(int(p.number)).toStdString();
                p.isInt = false;
            } else if (rightKind == int(FieldKind::Time)) {
                p.text = timeToText(int(p.number)).toStdString();
                p.isInt = false;
            }
        }
        return true;
    }

    const TableDesc& m_table;
    std::vector<Token> m_tokens;
    size_t m_pos = 0;
    SqlPart& m_out;
    std::string& m_error;
};

} // namespace

namespace {

// Resets out and error first. A text holding only whitespace yields just the End token and
// succeeds with empty SQL. On a parse failure out is cleared, so partial SQL never reaches the
// caller, while error keeps the message.
bool translate(const TableDesc& table, const std::string& text, SqlPart& out, std::string& error,
               bool (Parser::*rule)())
{
    out = {};
    error.clear();
    std::vector<Token> tokens;
    if (!tokenize(text, tokens, error))
        return false;
    if (tokens.size() == 1)
        return true; // an empty text: no condition, no order
    Parser p(table, std::move(tokens), out, error);
    if (!(p.*rule)()) {
        out = {};
        return false;
    }
    return true;
}

} // namespace

bool translateFilter(const TableDesc& table, const std::string& text, SqlPart& out,
                     std::string& error)
{
    // Translates a filter text into a WHERE condition and its parameters.
    return translate(table, text, out, error, &Parser::filter);
}

bool translateOrder(const TableDesc& table, const std::string& text, SqlPart& out,
                    std::string& error)
{
    // Translates an order text into a comma-separated ORDER BY list.
    return translate(table, text, out, error, &Parser::order);
}

} // namespace vrt
