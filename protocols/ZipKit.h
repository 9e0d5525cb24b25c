#pragma once
#include <QDateTime>
#include <QObject>
#include <QPointer>
#include <QRegularExpression>
#include <QString>
#include <QStringList>
#include <atomic>
#include <cstdint>
#include <functional>
#include <map>
#include <set>
#include <optional>
#include <vector>

#include "protocols/ComBase.h"
#include "protocols/ZipLimits.h"

namespace controls {

// What the zip component tells while Save and Extract work, on the calling thread.
class ZipKitSink {
public:
    virtual ~ZipKitSink() = default;
    // Progress in percent, rising; setting `abort` stops the work.
    virtual void archiveProgress(int percent, bool& abort) {}
    // Asked between the blocks written, however slowly the percent rises: true stops the work
    // at once (a session that ends does not wait for a large file to be packed).
    virtual bool abortRequested() { return false; }
    // An entry would replace an existing file: true replaces it.
    virtual bool confirmOverwrite(const QString& name) { return false; }
};

// An entry name is safe when it is relative and every part stays below the archive's root.
bool isSafeEntryName(const QString& name);

// One entry of the archive, as item() and items() give it; indexes count from 0.
struct ZipItem {
    int index = -1;
    QString name;
    qint64 size = 0;
    qint64 compressedSize = 0;
    QDateTime modified;
    bool tagged = false;
};

// A file a walk found and did not take into the archive, and why in the user's words.
struct ZipPassedOver {
    QString path;
    QString reason;
    bool operator==(const ZipPassedOver&) const = default;
};

// The zip-archive component over libzip. A failing operation answers false (count: no value)
// and leaves errorText(); the next operation clears it. Sinks are told of progress and asked
// before a file is replaced, on the calling thread.
class ZipKit : public QObject, public ComUnknown {
    Q_OBJECT
public:
    static QString progId();
    // Makes the component creatable by its program identifier (part of registering the
    // library's built-in components; idempotent).
    static void registerComponent();
    // The library file that serves the component.
    static QString serverFile();

    // What setStoreOptions selects.
    enum StoreOption : int32_t {
        StoreRecurse = 8,     // take the files of subfolders too
        StoreFolderName = 16, // names start with the listed folder's own name
        StorePrivate = 32,    // entries unpack as the user's alone: files 0600, folders 0700
    };
    // What setExtractOptions selects.
    enum ExtractOption : int32_t {
        ExtractOverwrite = 1, // replace existing files without asking the sinks
    };

    explicit ZipKit(QObject* parent = nullptr);
    ~ZipKit() override;

    int32_t AddRef() override;
    int32_t Release() override;

    // Adds the files a pattern names ("folder\*.*", "folder/*.txt", one file); names
    // matching `exclude` (a wildcard, empty for none) are left out. With `folderAs` the names
    // start with it instead of the folder's own name.
    bool add(const QString& fileSpec, const QString& exclude = {}, const QString& folderAs = {});
    // Adds one file under the entry name given (replacing an entry of that name).
    bool addFileAs(const QString& file, const QString& entryName);
    // Files or a comment waiting for save().
    bool hasPending() const { return !m_pending.empty() || m_comment.has_value(); }
    // Writes the added files into the archive (an existing archive keeps its other entries);
    // nothing added is nothing to do. The archive is swapped in only when complete. A file
    // a pattern found that is gone when it is read is left out (see vanished()), one that
    // cannot be read then is passed over (see passedOver()); a file added by addFileAs must be
    // there and readable.
    bool save();
    // The files the last save() left out because they had gone.
    QStringList vanished() const { return m_vanished; }
    // What the adds and saves since the file name was set found and left out: files that
    // cannot be read, what is not a regular file (a pipe, a socket, a device: never opened so
    // as to wait on it or read it), names that are not UTF-8 or cannot be stored safely. Only
    // regular files are archived.
    std::vector<ZipPassedOver> passedOver() const { return m_passedOver; }
    // Extracts the entries matching `pattern` (empty or "*.*": all) into `targetFolder`.
    bool extract(const QString& pattern, const QString& targetFolder);
    // Entries the archive file holds now (0 while there is no file).
    std::optional<int> count();

    // A new file name drops what was added and excluded for the old one.
    void setFileName(const QString& value);
    QString fileName() const { return m_fileName; }
    // With auto-save each add saves at once.
    void setAutoSave(bool value) { m_autoSave = value; }
    bool autoSave() const { return m_autoSave; }
    void setStoreOptions(int32_t value) { m_storeOptions = value; }
    int32_t storeOptions() const { return m_storeOptions; }
    void setExtractOptions(int32_t value) { m_extractOptions = value; }
    int32_t extractOptions() const { return m_extractOptions; }
    // Files and folders (with all they hold) that add() leaves out, by absolute path; kept
    // until the next setFileName. A path whose last part is a wildcard ("folder/work-*")
    // leaves out whatever of that name the folder holds when it is walked, made later too.
    void setExcludedPaths(const QStringList& paths);
    // Bounds on what extract() unpacks: entries, each entry's size and the total.
    void setExtractCaps(const ZipCaps& caps) { m_extractCaps = caps; }

    // Adds an entry holding `data` (replacing an entry of that name).
    bool addData(const QString& entryName, const QByteArray& data);
    // Takes again, from the files a pattern names, those the archive holds under the same
    // name with an older time.
    bool freshen(const QString& fileSpec, const QString& exclude = {});
    // The entries and their details; nullopt with errorText() when the archive cannot be read.
    std::optional<std::vector<ZipItem>> items();
    std::optional<ZipItem> item(int index);
    // The index of the entry named `name` (without regard to case); -1 for none.
    std::optional<int> find(const QString& name);
    // Deletes from the archive, at once, the entries a pattern names (a name with a '/' is
    // matched whole, else by its last part), less those `exclude` names; none is a failure.
    bool remove(const QString& pattern, const QString& exclude = {});
    bool removeAt(int index);
    // Extracts the one entry at `index` into `targetFolder`.
    bool extractAt(int index, const QString& targetFolder);
    // The entry named `name` whole, within the extract caps.
    std::optional<QByteArray> extractToBytes(const QString& name);

    // Tags mark entries by name for the tagged operations; a new file name clears them.
    // tag and untag answer how many entries the pattern named (0 is a failure).
    int tag(const QString& pattern);
    int untag(const QString& pattern);
    void clearTags() { m_tags.clear(); }
    bool removeTagged();
    // Into the base folder, which must be set.
    bool extractTagged();
    // Takes the tagged entries again from the base folder, where newer.
    bool freshenTagged();
    // Reads every tagged entry through, checking its data against its checksum.
    bool testTagged();

    // Relative patterns and target folders are taken from here; empty: the current folder.
    void setBaseDirectory(const QString& value);
    QString baseDirectory() const { return m_baseDirectory; }
    // Where save() builds the new archive before it is put in place; empty: beside the archive.
    // Must be an existing folder.
    bool setTempDirectory(const QString& value);
    QString tempDirectory() const { return m_tempDirectory; }
    // 0 stores entries as they are, 8 deflates them; other methods are refused.
    bool setCompressionMethod(int32_t value);
    int32_t compressionMethod() const { return m_method; }
    // The deflate level, 1 (fastest) to 9 (smallest); 0 is the usual 6.
    bool setDeflateLevel(int32_t value);
    int32_t deflateLevel() const { return m_level; }
    // With a password, entries saved are encrypted (AES-256) and entries read are decrypted.
    void setPassword(const QString& value) { m_password = value; }
    QString password() const { return m_password; }
    // The archive's comment, written by the next save(); the archive's own while none waits.
    void setComment(const QString& value) { m_comment = value; }
    std::optional<QString> comment();
    // With logging on, log() appends a line to the log file: the operation, and "OK" or the
    // failure's reason. Turning it on needs a log file that can be appended to.
    void setLogFile(const QString& value) { m_logFile = value; }
    QString logFile() const { return m_logFile; }
    bool setLogging(bool value);
    bool logging() const { return m_logging; }
    void log(const QString& operation, bool ok, const QString& reason = {});

    // Why the last operation failed; empty after a success.
    QString errorText() const { return m_error; }
    // The system's reason (an errno) when the last save failed on a file, 0 otherwise: ENOSPC
    // and the like say the archive's disk is full.
    int systemErrno() const { return m_systemErrno; }
    // The last operation stopped because a sink asked it to.
    bool cancelled() const { return m_cancelled; }

    // A sink that is also a ComUnknown is held while connected.
    uint32_t advise(ZipKitSink* sink);
    bool unadvise(uint32_t cookie);

    // Holds the kit across a call that tells the sinks: a sink that lets go of every other
    // reference stops the work, and the kit goes when the last hold ends.
    class Hold {
    public:
        explicit Hold(ZipKit& kit) : m_kit(kit)
        {
            kit.AddRef();
            ++kit.m_holds;
        }
        ~Hold()
        {
            --m_kit.m_holds;
            m_kit.Release();
        }
        Hold(const Hold&) = delete;
        Hold& operator=(const Hold&) = delete;

    private:
        ZipKit& m_kit;
    };

private:
    struct Pending {
        QString source;
        QString entryName;
        bool required = false; // added by name: its absence fails the save
        std::optional<QByteArray> data; // an entry given as bytes, not a file
    };
    bool scan(const QString& fileSpec, const QString& exclude, std::vector<Pending>& found, const QString& folderAs = {});
    bool queue(std::vector<Pending> found);
    QString resolved(const QString& path) const;
    struct zip* openRead();
    bool rewrite(const std::function<bool(struct zip*)>& change);
    bool extractEntries(const std::function<bool(int, const QString&)>& chosen, const QString& targetFolder);
    bool writePending();
    bool writeArchive(const QString& path);
    bool dropUnreadable();
    void passOver(const QString& path, const QString& reason);
    bool begin();
    bool fail(const QString& description, bool cancelled = false);
    bool raiseProgress(double fraction);
    template <class Tell>
    bool tellSinks(Tell&& tell);
    bool abandoned() const { return m_ref <= m_holds; }
    bool abortRequested();
    bool confirmOverwrite(const QString& name);

    std::atomic<int32_t> m_ref{1};
    int m_holds = 0; // the kit's own holds while it works
    QString m_fileName;
    bool m_autoSave = true;
    int32_t m_storeOptions = StoreRecurse | StoreFolderName;
    int32_t m_extractOptions = 0;
    ZipCaps m_extractCaps{100000, qint64(4) << 30, qint64(16) << 30};
    std::map<QString, Pending> m_pending; // by entry name: a later add replaces an earlier one
    QStringList m_excluded;
    std::vector<std::pair<QString, QRegularExpression>> m_excludedNames; // a folder, the names left out in it
    QStringList m_vanished;
    std::vector<ZipPassedOver> m_passedOver;
    std::map<QString, QString> m_unreadable; // a save's files that failed when read, and why
    std::map<uint32_t, ZipKitSink*> m_sinks;
    uint32_t m_nextCookie = 1;
    int m_lastPercent = -1;
    bool m_abort = false;
    QString m_error;
    int m_systemErrno = 0;
    bool m_cancelled = false;
    std::set<QString> m_tags;
    QString m_baseDirectory;
    QString m_tempDirectory;
    int32_t m_method = 8;
    int32_t m_level = 0;
    QString m_password;
    std::optional<QString> m_comment;
    QString m_logFile;
    bool m_logging = false;

    friend struct ZipKitCallbacks;
    friend struct ZipFileSource;
};

} // namespace controls
