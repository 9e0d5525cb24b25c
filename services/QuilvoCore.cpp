#include "services/QuilvoCore.h"

#include "services/AnsiCodePage.h"
#include "runtime/CallOut.h"
#include "runtime/Dialogs.h"
#include "runtime/ErrorClass.h"

#include "runtime/FileReplace.h"
#include "runtime/Paths.h"
#include "runtime/Text.h"
#include "services/QuilvoTables.h"

#include <QCoreApplication>
#include <QDir>
#include <QFileInfo>
#include <QHash>
#include <QLoggingCategory>
#include <QThread>
#include <QStringDecoder>

#include <clocale>
#include <mutex>
#include <set>
#include <unordered_map>

Q_LOGGING_CATEGORY(lcQuilvo, "velmora.translator", QtInfoMsg)

namespace {

std::atomic<unsigned long long> g_nextId{1};

std::mutex g_regionalMutex;
std::function<QuilvoRegional()> g_regionalSource;

QuilvoRegional monetaryLocale()
{
    std::setlocale(LC_MONETARY, "");
    const std::lconv* lc = std::localeconv();
    return {QString::fromLocal8Bit(lc->mon_decimal_point), QString::fromLocal8Bit(lc->mon_thousands_sep)};
}

int validLanguage(int language) { return (language <= 0 || language > quilvo::kLanguages) ? 1 : language; }

} // namespace

struct QuilvoCore::ThreadTables {
    quilvo::TableFile qui{quilvo::TableKind::Translation};
    quilvo::TableFile qvs{quilvo::TableKind::Substitution};
    unsigned long long generation = 0;
    long long lastRow = 0;
    int opens = 0;
    // Lookups already made in the open file: a window asks for the same texts again and
    // again, and a start asks for hundreds. A table of ordinary size is read whole, once for
    // every translator of the thread, at the first lookup; the program never writes to it.
    // Cleared with the file.
    static constexpr int kReadWholeRows = 5000;
    QHash<QString, std::optional<quilvo::ColumnRow>> memo; // nothing: no row
    int memoColumn = 0;
    bool columnAsked = false;
    std::optional<quilvo::WholeColumn> whole; // a text not in it is no row
    bool find(const QString& text, int column, QString* value)
    {
        if (memoColumn != column || memo.size() > 20000) {
            memo.clear();
            memoColumn = column;
            columnAsked = false;
            whole.reset();
        }
        if (!columnAsked && qui.isOpen()) {
            columnAsked = true;
            whole = qui.wholeColumn(column, kReadWholeRows);
        }
        const QString key = quilvo::keyOf(text, quilvo::kTranslationKeyChars);
        const quilvo::ColumnRow* row = nullptr;
        if (whole) {
            const auto it = whole->constFind(key);
            row = it == whole->constEnd() ? nullptr : &*it;
        } else {
            auto it = memo.constFind(key);
            if (it == memo.constEnd()) {
                quilvo::ColumnRow r;
                const bool found = qui.findTranslation(text, column, &r.value, &r.rowno);
                it = memo.insert(key, found ? std::optional(r) : std::nullopt);
            }
            row = it->has_value() ? &**it : nullptr;
        }
        lastRow = row ? row->rowno : 0;
        if (row && value)
            *value = row->value;
        return row != nullptr;
    }
    void close()
    {
        qui.close();
        qvs.close();
        memo.clear();
        columnAsked = false;
        whole.reset();
    }
};

QuilvoCore::QuilvoCore() : m_id(g_nextId++) {}

namespace {

// Set once the thread's tables are gone (a translator destroyed during process exit comes
// after them); a plain bool stays readable after its thread's objects are destroyed.
thread_local bool t_tablesGone = false;

struct ThreadTableMap {
    std::unordered_map<unsigned long long, std::unique_ptr<QuilvoCore::ThreadTables>> tables;
    ~ThreadTableMap() { t_tablesGone = true; }
};

ThreadTableMap& threadTableMap()
{
    // Closed when the thread ends; ids are never reused.
    thread_local ThreadTableMap map;
    return map;
}

} // namespace

QuilvoCore::~QuilvoCore()
{
    if (!t_tablesGone)
        threadTableMap().tables.erase(m_id);
}

QuilvoCore::ThreadTables& QuilvoCore::tables() const
{
    auto& slot = threadTableMap().tables[m_id];
    if (!slot)
        slot = std::make_unique<ThreadTables>();
    return *slot;
}

void QuilvoCore::INIT() { m_initialised = true; }

void QuilvoCore::KILL() { m_initialised = false; }

QString QuilvoCore::namedText(const QString& text) const
{
    std::lock_guard<std::mutex> l(m_nameMutex);
    return text;
}

QString QuilvoCore::translationFile() const { return namedText(m_translationFile); }
QString QuilvoCore::substitutionFile() const { return namedText(m_substitutionFile); }
QString QuilvoCore::EXTRACTTEXT() const { return namedText(m_extractText); }
QString QuilvoCore::DECIMALSYMBOL() const { return namedText(m_decimalSymbol); }
QString QuilvoCore::GROUPINGSYMBOL() const { return namedText(m_groupingSymbol); }

void QuilvoCore::setEXTRACTTEXT(const QString& text)
{
    std::lock_guard<std::mutex> l(m_nameMutex);
    m_extractText = text;
}

std::vector<vrt::ErrorEntry> QuilvoCore::ERRORSQ() const
{
    std::lock_guard<std::recursive_mutex> l(FILELOCK);
    return m_errorsQ;
}

std::vector<vrt::ErrorEntry> QuilvoCore::ERRORSQ2() const
{
    std::lock_guard<std::recursive_mutex> l(FILELOCK);
    return m_errorsQ2;
}

bool QuilvoCore::setShownError(size_t index, const QString& title, const QString& text)
{
    std::lock_guard<std::recursive_mutex> l(FILELOCK);
    if (index >= m_errorsQ.size())
        return false;
    m_errorsQ[index].title = title;
    m_errorsQ[index].text = text;
    return true;
}

void QuilvoCore::setRegionalSource(std::function<QuilvoRegional()> source)
{
    std::lock_guard<std::mutex> l(g_regionalMutex);
    g_regionalSource = std::move(source);
}

int QuilvoCore::charsetOfLanguage(int language)
{
    static const int charsets[] = {238, 0, 204, 238, 238, 204, 238, 134, 238, 238, 204, 222};
    return language >= 1 && language <= 12 ? charsets[language - 1] : -1;
}

QString QuilvoCore::codePageOfCharset(int charset)
{
    switch (charset) {
    case 0: return QStringLiteral("windows-1252");
    case 134: return QStringLiteral("GBK");
    case 161: return QStringLiteral("windows-1253");
    case 162: return QStringLiteral("windows-1254");
    case 177: return QStringLiteral("windows-1255");
    case 178: return QStringLiteral("windows-1256");
    case 186: return QStringLiteral("windows-1257");
    case 204: return QStringLiteral("windows-1251");
    case 222: return QStringLiteral("windows-874");
    case 238: return QStringLiteral("windows-1250");
    }
    return {};
}

QString QuilvoCore::codePage() const { return codePageOfCharset(m_langCharset); }

void QuilvoCore::setLanguage(int language) { m_transLang = validLanguage(language); }

bool QuilvoCore::takeCharsetOfLanguage()
{
    // The character set belongs to the start: a later change of language keeps it.
    const int charset = charsetOfLanguage(m_transLang);
    if (charset >= 0)
        m_langCharset = charset;
    // The program's timers run while the box is open and may end the translator.
    else if (!CallOut(*this).survives([] { vrt::message(QStringLiteral("B:Slova not defined - Dudevev2 !")); }))
        return false;
    // Single-byte text at the program's edges follows the language's code page, a name of
    // this class's own table that every converter knows.
    if (const QString page = codePage(); !page.isEmpty())
        ansicp::takeCodePage(page);
    return true;
}

void QuilvoCore::QVINIT(const QString& translationFile, int language, const QString& substitutionFile,
                    int, int silent)
{
    {
        std::lock_guard<std::mutex> l(m_nameMutex);
        m_translationFile = vrt::clipTrailing(vrt::clip(translationFile, 254));
        m_substitutionFile = vrt::clipTrailing(vrt::clip(substitutionFile, 254));
    }
    ++m_generation;
    m_stopTranslate = false;
    m_silence = silent != 0;
    m_useQueue = false;
    m_transLang = validLanguage(language);
    m_entryToText = false;
    m_noFileUpdate = false;
    m_reposPrompts = false;
    clearQueues();
    // A derived translator's steps may end it: nothing of it is touched after.
    if (!CallOut(*this).survives([&] { resetWindowState(true); }))
        return;
    // A table that fails to open is told in a box, whose time may end the translator.
    if (!CallOut(*this).survives([&] { OPENTRANFILES(); }))
        return;
    if (!CallOut(*this).survives([&] { QVSUBQL(); }))
        return;
    // The runtime's own messages, so a change of language translates them too.
    ADDERRORS(vrt::ErrorClass::standardEntries());
    if (!SETFLAGS())
        return;

    QuilvoRegional r;
    {
        std::lock_guard<std::mutex> l(g_regionalMutex);
        r = g_regionalSource ? g_regionalSource() : monetaryLocale();
    }
    QString decimal = vrt::clip(vrt::clipTrailing(r.decimal), 19);
    // The C and POSIX locales name no money separators: a picture still needs its decimal sign.
    if (decimal.isEmpty())
        decimal = QStringLiteral(".");
    if (decimal == QLatin1String(","))
        decimal = QStringLiteral("`");
    QString grouping = vrt::clip(vrt::clipTrailing(r.grouping), 19);
    if (grouping == QString(QChar(0x00A0)) || grouping == QString(QChar(0x202F)))
        grouping = QStringLiteral("_");
    else if (grouping == QLatin1String(","))
        grouping.clear();
    {
        std::lock_guard<std::mutex> l(m_nameMutex);
        m_decimalSymbol = decimal;
        m_groupingSymbol = grouping;
    }

    if (takeCharsetOfLanguage())
        m_started = true;
}

void QuilvoCore::QVDLC(const QString& translationFile, int language)
{
    const QString name = vrt::clipTrailing(vrt::clip(translationFile, 254));
    bool changed;
    {
        std::lock_guard<std::mutex> l(m_nameMutex);
        changed = m_translationFile.toUpper() != name.toUpper();
        if (changed)
            m_translationFile = name;
    }
    if (changed) {
        // Every thread reopens on its next lookup.
        ++m_generation;
        CLOSETRANFILES();
        if (!CallOut(*this).survives([&] { OPENTRANFILES(); }))
            return;
    }
    setLanguage(language);
    if (!SETFLAGS())
        return;
    // Queue mode reloads lazily for the new language (see QVSTR).
    CallOut(*this).survives([&] { languageChanged(); });
}

void QuilvoCore::clearQueues()
{
    std::lock_guard<std::recursive_mutex> l(FILELOCK);
    QVRANQ.clear();
    QVSUBQ.clear();
    m_queueFor = {0, 0};
    m_errorsQ.clear();
    m_errorsQ2.clear();
}

void QuilvoCore::QVKILL()
{
    clearQueues();
    if (!CallOut(*this).survives([&] { resetWindowState(false); }))
        return;
    ++m_generation;
    CLOSETRANFILES();
    m_started = false;
}

bool QuilvoCore::SETFLAGS()
{
    const char* const rows[] = {"_ENV:EntryToText", "_ENV:ReposEntryPrompt", "_ENV:ReverseListFormat"};
    bool on[std::size(rows)] = {};
    for (size_t i = 0; i < std::size(rows); ++i) {
        const QString name = QString::fromLatin1(rows[i]);
        QString value;
        // The lookups are a derived translator's to override, and may end it.
        if (!CallOut(*this).survives([&] { value = m_transLang == 1 ? QVSUB(name) : QVSTR(name); }))
            return false;
        bool ok = false;
        const int v = value.trimmed().toInt(&ok);
        on[i] = ok && v != 0;
    }
    m_entryToText = on[0];
    m_reposPrompts = on[1];
    m_reverseFormat = on[2];
    return true;
}

int QuilvoCore::threadOpenCount() const { return tables().opens; }

long long QuilvoCore::lastRecordPosition() const { return tables().lastRow; }

// The tables ship beside the programs, while the program runs in its data folder: a table
// in the data folder wins, the shipped one is next, and only then is an empty one created.
static QString locateTable(const QString& name)
{
    if (QDir::isAbsolutePath(name) || vrt::isRegularFile(name) || !QCoreApplication::instance())
        return name;
    const QString shipped = vrt::joinPath(QCoreApplication::applicationDirPath(), name);
    return vrt::isRegularFile(shipped) ? shipped : name;
}

int QuilvoCore::openTable(ThreadTables& t, bool translation)
{
    quilvo::TableFile& file = translation ? t.qui : t.qvs;
    if (file.isOpen())
        return 0;
    const QString name = locateTable(translation ? translationFile() : substitutionFile());
    if (translation)
        ++t.opens;
    if (const int error = file.open(name, m_createMissingTables)) {
        disableTranslation(error, name, file.detail());
        return 1;
    }
    return 0;
}

int QuilvoCore::OPENTRANFILES()
{
    // Once switched off, translation stays off until QVINIT: no second message.
    if (m_stopTranslate)
        return 1;
    ThreadTables& t = tables();
    if (t.generation != m_generation) {
        t.close();
        t.generation = m_generation;
    }
    return openTable(t, true) || openTable(t, false) ? 1 : 0;
}

void QuilvoCore::CLOSETRANFILES()
{
    ThreadTables& t = tables();
    t.close();
    t.lastRow = 0;
}

// Whether this fault of this file has not been reported yet in this process. A file that
// changes (another size or time) is a new one.
static bool firstReportOf(const QString& file, int error)
{
    static std::mutex mutex;
    static std::set<QString> reported;
    const QFileInfo info(file);
    const QString key = QString::number(error) + QLatin1Char('|') + info.absoluteFilePath() + QLatin1Char('|') +
                        QString::number(info.size()) + QLatin1Char('|') +
                        QString::number(info.lastModified().toMSecsSinceEpoch());
    std::lock_guard<std::mutex> l(mutex);
    return reported.insert(key).second;
}

void QuilvoCore::disableTranslation(int error, const QString& file, const QString& detail)
{
    CLOSETRANFILES();
    if (m_stopTranslate.exchange(true))
        return; // another thread has already told the user
    QString text = QStringLiteral("No Translation Will Be Done |File error (%1) with|%2 : %3 : %4|Translation will be disabled!")
                       .arg(error)
                       .arg(file, translationFile(), substitutionFile());
    if (!detail.isEmpty())
        text += QLatin1Char('|') + detail;
    if (!firstReportOf(file, error))
        return; // the program's translators share the file: the user hears of it once
    qCWarning(lcQuilvo).noquote() << text;
    const vrt::MessageArgs args{text, QStringLiteral("Info"), vrt::Icon::Question, vrt::BUTTON_OK, 0, 0};
    auto* app = QCoreApplication::instance();
    if (app && QThread::currentThread() != app->thread()) {
        // Message boxes belong to the GUI thread; nobody waits for the answer.
        QMetaObject::invokeMethod(app, [args] { vrt::message(args); }, Qt::QueuedConnection);
        return;
    }
    CallOut(*this).survives([&] { vrt::message(args); });
}

int QuilvoCore::columnFor() const
{
    const int rpt = m_rptDifLang;
    return rpt >= 1 && rpt <= quilvo::kLanguages ? rpt : m_transLang.load();
}

void QuilvoCore::loadQueueLocked()
{
    QVRANQ.clear();
    const int language = m_transLang;
    m_queueFor = {m_generation, language};
    ThreadTables& t = tables();
    t.qui.forEachTranslation(language, [this](const QString& deflang, const QString& value) {
        QVRANQ.emplace(quilvo::keyOf(deflang, quilvo::kTranslationKeyChars), value);
    });
}

void QuilvoCore::LOADTRANQ()
{
    if (m_stopTranslate || m_transLang == 1 || OPENTRANFILES())
        return;
    std::lock_guard<std::recursive_mutex> l(FILELOCK);
    loadQueueLocked();
}

QString QuilvoCore::QVSTR(const QString& text)
{
    const QString clipped = vrt::clipTrailing(text);
    const bool otherColumn = m_rptDifLang != 0;
    if (!otherColumn && (m_stopTranslate || m_transLang == 1))
        return text;
    if (quilvo::leftAligned(clipped).isEmpty() || OPENTRANFILES())
        return text;

    QString result;
    if (m_useQueue && !otherColumn) {
        bool missing = false;
        {
            std::lock_guard<std::recursive_mutex> l(FILELOCK);
            // Loading here also covers a caller that switches queue mode on after QVINIT.
            if (m_queueFor != std::make_pair(m_generation.load(), m_transLang.load()))
                loadQueueLocked();
            const QString key = quilvo::keyOf(text, quilvo::kTranslationKeyChars);
            auto it = QVRANQ.find(key);
            missing = it == QVRANQ.end();
            result = missing ? clipped : it->second;
        }
        // Queued outside the lock: a derived translator's ADDFILE may end it, and its lock with
        // it. A text another thread queued meanwhile keeps its first entry.
        if (missing)
            CallOut(*this).survives([&] { ADDFILE(text, {}, false); });
    } else {
        ThreadTables& t = tables();
        if (!t.find(text, columnFor(), &result))
            result = clipped;
    }
    // An empty column means "not translated yet", not "show nothing".
    if (vrt::clipTrailing(result).isEmpty())
        result = clipped;
    return vrt::clipTrailing(result);
}

QString QuilvoCore::QVSUB(const QString& text)
{
    const QString clipped = vrt::clipTrailing(text);
    if (clipped.isEmpty())
        return text;
    std::lock_guard<std::recursive_mutex> l(FILELOCK);
    auto it = QVSUBQ.find(quilvo::keyOf(text, 2255));
    const QString sub = it == QVSUBQ.end() ? QString() : vrt::clipTrailing(it->second);
    return sub.isEmpty() ? clipped : sub;
}

void QuilvoCore::ADDFILE(const QString& text, const QString& translation, bool lockHeld)
{
    if (m_noFileUpdate || m_stopTranslate || m_transLang == 1 || OPENTRANFILES()
        || vrt::clipTrailing(text).isEmpty())
        return;
    std::unique_lock<std::recursive_mutex> l(FILELOCK, std::defer_lock);
    if (!lockHeld)
        l.lock();
    ThreadTables& t = tables();
    QString value;
    if (!t.find(text, m_transLang, &value))
        value = vrt::clip(vrt::clipTrailing(translation), quilvo::kTranslationTextChars);
    if (m_useQueue)
        QVRANQ.emplace(quilvo::keyOf(text, quilvo::kTranslationKeyChars), value);
}

void QuilvoCore::QVSUBQL()
{
    {
        std::lock_guard<std::recursive_mutex> l(FILELOCK);
        QVSUBQ.clear();
    }
    if (OPENTRANFILES())
        return;
    std::lock_guard<std::recursive_mutex> l(FILELOCK);
    tables().qvs.forEachSubstitution([this](const QString& deftext, const QString& subtext) {
        QVSUBQ.emplace(quilvo::keyOf(deftext, 2255), subtext);
    });
}

void QuilvoCore::ADDERRORS(const std::vector<vrt::ErrorEntry>& entries)
{
    std::lock_guard<std::recursive_mutex> l(FILELOCK);
    for (const auto& e : entries) {
        m_errorsQ.push_back(e);
        m_errorsQ2.push_back({e.id, e.category, vrt::clip(e.title, 2256), vrt::clip(e.text, 2256)});
    }
}

bool QuilvoCore::ADDERRORS(const QByteArray& block)
{
    const auto* p = reinterpret_cast<const unsigned char*>(block.constData());
    const qsizetype size = block.size();
    qsizetype at = 0;
    auto u16 = [&](unsigned& out) {
        if (at + 2 > size)
            return false;
        out = unsigned(p[at]) | (unsigned(p[at + 1]) << 8);
        at += 2;
        return true;
    };
    auto counted = [&](QString& out) {
        if (at + 1 > size || at + 1 + p[at] > size)
            return false;
        // Error blocks are in the Windows code page of the base language, Croatian.
        QStringDecoder decode("windows-1250", QStringDecoder::Flag::Stateless);
        out = decode(QByteArrayView(p + at + 1, p[at]));
        at += 1 + p[at];
        return true;
    };
    unsigned count = 0;
    if (!u16(count))
        return false;
    std::vector<vrt::ErrorEntry> entries;
    for (unsigned i = 0; i < count; ++i) {
        unsigned id = 0;
        vrt::ErrorEntry e;
        if (!u16(id) || at + 1 > size)
            return false;
        e.id = int(id);
        e.category = vrt::Level(p[at++]);
        if (!counted(e.title) || !counted(e.text))
            return false;
        entries.push_back(e);
    }
    if (at != size)
        return false;
    ADDERRORS(entries);
    return true;
}
