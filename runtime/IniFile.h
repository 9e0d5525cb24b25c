#pragma once
#include <QString>
#include <QStringList>
#include <functional>
#include <optional>
#include <utility>
#include <vector>

namespace vrt {

// A settings file with the semantics of Windows private-profile files: sections and keys
// match case-insensitively, keys keep the spelling they were written with, every read sees
// the file as it is now (another process may have changed it), and a write changes one line
// and keeps the rest. Writes happen under a lock file and are swapped in atomically, so two
// processes writing different keys lose nothing; a line not changed keeps its bytes.
class IniFile {
public:
    // Settings name the user's mail and accounts, so a file is written for its owner alone
    // (0600, a readable one made private at its next write); a file that other users' programs
    // read as well (a share's) is written `Shared`, keeping the permission it has.
    enum class Access { Private, Shared };
    explicit IniFile(QString path, Access access = Access::Private);

    const QString& path() const { return m_path; }

    std::optional<QString> value(const QString& section, const QString& key) const;
    QString get(const QString& section, const QString& key, const QString& def = {}) const;
    // Reads like GetPrivateProfileInt: leading digits (with sign) count, otherwise `def`.
    long long getInt(const QString& section, const QString& key, long long def) const;

    // False (with errorString()) when the file could not be written; nothing is half-written.
    // Refused: a line break anywhere, "]" in the section, "=" in the key (or "[" or ";" first),
    // and any write to a file that exists but cannot be read.
    bool put(const QString& section, const QString& key, const QString& value);
    // Several keys of one section under one lock and one swap: each write costs the disk
    // three syncs. All or none: one unwritable key leaves the file as it was.
    bool put(const QString& section, const std::vector<std::pair<QString, QString>>& entries);
    // Keys of several sections the same way: one lock, one swap, all or none.
    struct Entry {
        QString section, key, value;
    };
    bool put(const std::vector<Entry>& entries);
    // The file as one writer sees it under its lock.
    class Reading {
    public:
        explicit Reading(const QStringList& lines) : m_lines(lines) {}
        std::vector<std::pair<QString, QString>> entries(const QString& section) const;

    private:
        const QStringList& m_lines;
    };
    // Keys written from what the file holds at the moment of writing: `plan` reads the file
    // under the write's lock and gives the keys to write, or nothing to write none (false, its
    // reason the plan's own). A check that decides what to write and the write are one step,
    // whoever else writes the file meanwhile.
    bool update(const std::function<std::optional<std::vector<Entry>>(const Reading&)>& plan);
    bool remove(const QString& section, const QString& key);

    QStringList sections() const;
    QStringList keys(const QString& section) const;
    // Every key of the section with its value, in the file's order, from one reading.
    std::vector<std::pair<QString, QString>> entries(const QString& section) const;

    QString errorString() const { return m_error; }

    // Removes the lock file a writer of `path` left when it died during a write; a live
    // writer's lock stays.
    static void clearDeadLock(const QString& path);

private:
    // Why the entries cannot be written as they would read back; empty when they can.
    QString refusal(const std::vector<Entry>& entries) const;
    QString m_path;
    Access m_access;
    mutable QString m_error;
};

} // namespace vrt
