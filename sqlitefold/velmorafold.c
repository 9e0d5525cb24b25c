/*
 * Case-insensitive text for every letter inside SQLite.
 *
 * SQLite's own UPPER, LOWER and LIKE change the case of ASCII letters only, so a search for
 * "bo" never finds "Božić" and "IĆ" never matches "ić". Loaded into every connection (the ODBC
 * driver's LoadExt key), this replaces the three functions with ones that map every letter
 * through the C library's Unicode case tables (the C.UTF-8 locale, used through a locale object
 * of its own, so the process's locale is left alone). Filters, quick filters and the query
 * windows all write their conditions with UPPER, LOWER and LIKE and get the folding here.
 *
 * UPPER maps each character to the upper case of its lower case: characters that differ only
 * in case ("Ǆ", "ǅ", "ǆ"; "ẞ" and "ß") always get one and the same key, so UPPER(a)=UPPER(b)
 * holds exactly when a and b are the same text but for case.
 *
 * The collation CASELESS compares text by the upper-case form of each character (as UPPER gives
 * it), code point by code point: the case-insensitive keys use it, so a unique name refuses
 * "čaj" beside "Čaj" as it refuses "tea" beside "TEA".
 *
 * The collation CROATIAN orders text by the Croatian alphabet (a b c č ć d dž đ e ... s š t u
 * v z ž, with dž, lj and nj each one letter), without regard to case first and with lower case
 * before upper case when that is all that differs. Other characters stand at the code point of
 * their lower case, so q, w, x and y fall where the Latin alphabet has them.
 */
#include <sqlite3ext.h>
SQLITE_EXTENSION_INIT1

#include <locale.h>
#include <pthread.h>
#include <string.h>
#include <wctype.h>

static locale_t foldLocale = (locale_t)0;
static pthread_once_t foldOnce = PTHREAD_ONCE_INIT;

static void makeFoldLocale(void)
{
    foldLocale = newlocale(LC_CTYPE_MASK, "C.UTF-8", (locale_t)0);
}

/* The driver unloads the module with its last connection: the locale goes with it. */
__attribute__((destructor)) static void freeFoldLocale(void)
{
    if (foldLocale != (locale_t)0)
        freelocale(foldLocale);
    foldLocale = (locale_t)0;
}

/* One character from UTF-8; a malformed byte stands for itself (as SQLite reads it). */
static unsigned decodeUtf8(const unsigned char** at, const unsigned char* end)
{
    const unsigned char* p = *at;
    const unsigned lead = *p++;
    unsigned c = lead;
    int more = 0;
    if (lead >= 0xC0 && lead < 0xE0) {
        c = lead & 0x1F;
        more = 1;
    } else if (lead >= 0xE0 && lead < 0xF0) {
        c = lead & 0x0F;
        more = 2;
    } else if (lead >= 0xF0 && lead < 0xF8) {
        c = lead & 0x07;
        more = 3;
    }
    while (more > 0 && p < end && (*p & 0xC0) == 0x80) {
        c = (c << 6) | (*p++ & 0x3F);
        --more;
    }
    if (more > 0) { /* cut short: the lead byte alone */
        c = lead;
        p = *at + 1;
    }
    *at = p;
    return c;
}

static int encodeUtf8(unsigned c, unsigned char* out)
{
    if (c < 0x80) {
        out[0] = (unsigned char)c;
        return 1;
    }
    if (c < 0x800) {
        out[0] = (unsigned char)(0xC0 | (c >> 6));
        out[1] = (unsigned char)(0x80 | (c & 0x3F));
        return 2;
    }
    if (c < 0x10000) {
        out[0] = (unsigned char)(0xE0 | (c >> 12));
        out[1] = (unsigned char)(0x80 | ((c >> 6) & 0x3F));
        out[2] = (unsigned char)(0x80 | (c & 0x3F));
        return 3;
    }
    out[0] = (unsigned char)(0xF0 | (c >> 18));
    out[1] = (unsigned char)(0x80 | ((c >> 12) & 0x3F));
    out[2] = (unsigned char)(0x80 | ((c >> 6) & 0x3F));
    out[3] = (unsigned char)(0x80 | (c & 0x3F));
    return 4;
}

static unsigned upperOf(unsigned c)
{
    if (c < 0x80)
        return c >= 'a' && c <= 'z' ? c - 32 : c;
    return (unsigned)towupper_l(towlower_l((wint_t)c, foldLocale), foldLocale);
}

static unsigned lowerOf(unsigned c)
{
    if (c < 0x80)
        return c >= 'A' && c <= 'Z' ? c + 32 : c;
    return (unsigned)towlower_l(towupper_l((wint_t)c, foldLocale), foldLocale);
}

static void mapText(sqlite3_context* ctx, sqlite3_value* arg, unsigned (*map)(unsigned))
{
    const unsigned char* in = sqlite3_value_text(arg);
    if (!in) {
        sqlite3_result_null(ctx);
        return;
    }
    const int n = sqlite3_value_bytes(arg);
    const unsigned char* end = in + n;
    /* A case pair may differ in length by a byte or two per character: room for the worst. */
    unsigned char* out = sqlite3_malloc64((sqlite3_uint64)n * 2 + 4);
    if (!out) {
        sqlite3_result_error_nomem(ctx);
        return;
    }
    int len = 0;
    while (in < end) {
        if (*in < 0x80) {
            out[len++] = (unsigned char)map(*in++);
            continue;
        }
        const unsigned char* start = in;
        const unsigned c = decodeUtf8(&in, end);
        /* A byte that is no character stays as it was; so does an unchanged character. */
        const unsigned m = in - start == 1 ? c : map(c);
        if (m == c) {
            memcpy(out + len, start, (size_t)(in - start));
            len += (int)(in - start);
        } else {
            len += encodeUtf8(m, out + len);
        }
    }
    sqlite3_result_text(ctx, (const char*)out, len, sqlite3_free);
}

static void upperFunc(sqlite3_context* ctx, int argc, sqlite3_value** argv)
{
    (void)argc;
    mapText(ctx, argv[0], upperOf);
}

static void lowerFunc(sqlite3_context* ctx, int argc, sqlite3_value** argv)
{
    (void)argc;
    mapText(ctx, argv[0], lowerOf);
}

/* "%" any run, "_" one character, `escape` (0: none) takes the next character as it is; letters
 * compare without regard to case. Returns 1 on a match. Each "%" tries the rest at every later
 * position, as SQLite's own LIKE does. */
static int likeMatch(const unsigned char* p, const unsigned char* pend, const unsigned char* s,
                     const unsigned char* send, unsigned escape)
{
    while (p < pend) {
        unsigned c = decodeUtf8(&p, pend);
        if (c == '%') {
            /* Runs of % and _ : each _ takes one character. */
            while (p < pend) {
                const unsigned char* q = p;
                const unsigned n = decodeUtf8(&q, pend);
                if (n == '%') {
                    p = q;
                } else if (n == '_') {
                    if (s >= send)
                        return 0;
                    decodeUtf8(&s, send);
                    p = q;
                } else {
                    break;
                }
            }
            if (p >= pend)
                return 1;
            for (;;) {
                if (likeMatch(p, pend, s, send, escape))
                    return 1;
                if (s >= send)
                    return 0;
                decodeUtf8(&s, send);
            }
        }
        if (s >= send)
            return 0;
        if (c == '_' && !(escape && c == escape)) {
            decodeUtf8(&s, send);
            continue;
        }
        if (escape && c == escape) {
            if (p >= pend)
                return 0; /* an escape with nothing after it matches nothing */
            c = decodeUtf8(&p, pend);
        }
        const unsigned t = decodeUtf8(&s, send);
        if (t != c && upperOf(t) != upperOf(c))
            return 0;
    }
    return s >= send;
}

static void likeFunc(sqlite3_context* ctx, int argc, sqlite3_value** argv)
{
    unsigned escape = 0;
    if (argc == 3) {
        const unsigned char* e = sqlite3_value_text(argv[2]);
        if (!e)
            return; /* NULL escape: NULL */
        const unsigned char* eend = e + sqlite3_value_bytes(argv[2]);
        const unsigned char* at = e;
        if (at < eend)
            escape = decodeUtf8(&at, eend);
        if (at != eend || e == eend) {
            sqlite3_result_error(ctx, "ESCAPE expression must be a single character", -1);
            return;
        }
    }
    const unsigned char* pattern = sqlite3_value_text(argv[0]);
    const unsigned char* text = sqlite3_value_text(argv[1]);
    if (!pattern || !text)
        return;
    const int plen = sqlite3_value_bytes(argv[0]);
    if (plen > sqlite3_limit(sqlite3_context_db_handle(ctx), SQLITE_LIMIT_LIKE_PATTERN_LENGTH, -1)) {
        sqlite3_result_error(ctx, "LIKE or GLOB pattern too complex", -1);
        return;
    }
    sqlite3_result_int(ctx, likeMatch(pattern, pattern + plen, text, text + sqlite3_value_bytes(argv[1]), escape));
}

/* One letter of the Croatian alphabet (a digraph counts as one) from `*at`, its weight without
 * case in *weight and its case in *caseRank (0 lower, higher for upper and title forms). The
 * weights leave room after each Latin letter for the Croatian letters that follow it. */
static void nextLetter(const unsigned char** at, const unsigned char* end, unsigned* weight, unsigned* caseRank)
{
    const unsigned c = decodeUtf8(at, end);
    const unsigned lower = lowerOf(c);
    *caseRank = lower != c ? 2 : 0;
    /* dž, lj and nj written as two letters, in any case. */
    if (lower == 'd' || lower == 'l' || lower == 'n') {
        const unsigned char* next = *at;
        if (next < end) {
            const unsigned second = decodeUtf8(&next, end);
            const unsigned secondLower = lowerOf(second);
            const int digraph = lower == 'd' ? secondLower == 0x17E : secondLower == 'j';
            if (digraph) {
                *at = next;
                *weight = lower * 4 + 1;
                *caseRank += secondLower != second ? 1 : 0;
                return;
            }
        }
    }
    switch (lower) {
    case 0x10D: *weight = 'c' * 4 + 1; return; /* č */
    case 0x107: *weight = 'c' * 4 + 2; return; /* ć */
    case 0x111: *weight = 'd' * 4 + 2; return; /* đ */
    case 0x161: *weight = 's' * 4 + 1; return; /* š */
    case 0x17E: *weight = 'z' * 4 + 1; return; /* ž */
    default: break;
    }
    /* The digraphs written as one character: Ǆ ǅ ǆ, Ǉ ǈ ǉ, Ǌ ǋ ǌ. */
    if (c >= 0x1C4 && c <= 0x1CC) {
        static const unsigned letters[] = {'d', 'l', 'n'};
        static const unsigned ranks[] = {3, 2, 0}; /* as DŽ, Dž and dž */
        *weight = letters[(c - 0x1C4) / 3] * 4 + 1;
        *caseRank = ranks[(c - 0x1C4) % 3];
        return;
    }
    *weight = lower * 4;
}

/* Letters without case first, then case, then the bytes, so texts that differ at all never
 * compare equal. */
static int croatianCompare(void* unused, int lenA, const void* a, int lenB, const void* b)
{
    (void)unused;
    const unsigned char* const aStart = a;
    const unsigned char* const bStart = b;
    const unsigned char* const aEnd = aStart + lenA;
    const unsigned char* const bEnd = bStart + lenB;
    int caseOrder = 0;
    const unsigned char* p = aStart;
    const unsigned char* q = bStart;
    while (p < aEnd && q < bEnd) {
        unsigned wa, ca, wb, cb;
        nextLetter(&p, aEnd, &wa, &ca);
        nextLetter(&q, bEnd, &wb, &cb);
        if (wa != wb)
            return wa < wb ? -1 : 1;
        if (!caseOrder && ca != cb)
            caseOrder = ca < cb ? -1 : 1;
    }
    if (p < aEnd || q < bEnd)
        return p < aEnd ? 1 : -1;
    if (caseOrder)
        return caseOrder;
    const int n = memcmp(aStart, bStart, (size_t)(lenA < lenB ? lenA : lenB));
    return n ? n : (lenA > lenB) - (lenA < lenB);
}

/* Character by character by their upper-case form; a shorter text that is the start of a longer
 * one sorts first. */
static int caselessCompare(void* unused, int lenA, const void* a, int lenB, const void* b)
{
    (void)unused;
    const unsigned char* p = a;
    const unsigned char* q = b;
    const unsigned char* const aEnd = p + lenA;
    const unsigned char* const bEnd = q + lenB;
    while (p < aEnd && q < bEnd) {
        const unsigned char* pStart = p;
        const unsigned char* qStart = q;
        unsigned ca = decodeUtf8(&p, aEnd);
        unsigned cb = decodeUtf8(&q, bEnd);
        /* A malformed byte sorts past every character, so it never equals one. */
        ca = ca < 0x80 || p - pStart > 1 ? upperOf(ca) : 0x110000 + ca;
        cb = cb < 0x80 || q - qStart > 1 ? upperOf(cb) : 0x110000 + cb;
        if (ca != cb)
            return ca < cb ? -1 : 1;
    }
    if (p < aEnd || q < bEnd)
        return p < aEnd ? 1 : -1;
    return 0;
}

#ifdef _WIN32
__declspec(dllexport)
#endif
int sqlite3_velmorafold_init(sqlite3* db, char** error, const sqlite3_api_routines* api)
{
    SQLITE_EXTENSION_INIT2(api);
    pthread_once(&foldOnce, makeFoldLocale);
    if (foldLocale == (locale_t)0) {
        *error = sqlite3_mprintf("the C.UTF-8 locale is missing: letters cannot be compared without case");
        return SQLITE_ERROR;
    }
    const int flags = SQLITE_UTF8 | SQLITE_DETERMINISTIC | SQLITE_INNOCUOUS;
    int rc = sqlite3_create_function(db, "upper", 1, flags, 0, upperFunc, 0, 0);
    if (rc == SQLITE_OK)
        rc = sqlite3_create_function(db, "lower", 1, flags, 0, lowerFunc, 0, 0);
    if (rc == SQLITE_OK)
        rc = sqlite3_create_function(db, "like", 2, flags, 0, likeFunc, 0, 0);
    if (rc == SQLITE_OK)
        rc = sqlite3_create_function(db, "like", 3, flags, 0, likeFunc, 0, 0);
    if (rc == SQLITE_OK)
        rc = sqlite3_create_collation(db, "CROATIAN", SQLITE_UTF8, 0, croatianCompare);
    if (rc == SQLITE_OK)
        rc = sqlite3_create_collation(db, "CASELESS", SQLITE_UTF8, 0, caselessCompare);
    return rc;
}
