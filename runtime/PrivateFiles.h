#pragma once
#include <QString>

// Mail bodies, attachments, Sent copies, exports, temporary copies and backups are the
// user's alone: folders 0700 and files 0600, whatever the umask. Links are never followed.
namespace vrt {

// Creates `folder` with any missing parents; the folder and those it created are 0700. One that
// is there is made 0700 only when it is the user's own (`ownFolder`); false otherwise.
bool makePrivateFolder(const QString& folder);
// Whether the folder `folder` (a link to one followed) is the user's own to keep files in: one
// another user owns is refused, and one of the user's that others may write is closed to their
// writing (its other permissions kept) or refused. A missing folder is not refused. False with
// the reason in `why`, in the user's language, naming the folder.
bool ownFolder(const QString& folder, QString* why = nullptr);
// Whether another user owns the folder `folder` (a link to one followed); nothing is changed.
// True with the reason in `why`, as `ownFolder` gives it.
bool othersFolder(const QString& folder, QString* why = nullptr);
// Creates the folders of `folder` that are missing, each 0700; a folder that is there keeps its
// permissions. False (errno set) when one cannot be made.
bool makeMissingPrivateFolders(const QString& folder);
// An existing file (or folder) made 0600 (0700); false when it cannot be.
bool makePrivate(const QString& path);
// An existing file or folder no longer open to the group or others; what its owner may do is
// kept (a read-only file stays read-only). False when it cannot be.
bool keepFromOthers(const QString& path);
// A folder and everything below it.
void makePrivateTree(const QString& folder);
// The data folder's private parts (Email/, Excel/, the editor's HtmlFile_*.html) as an older
// build left them: a folder that is not yet private is made so with all it holds.
void makeDataFolderPrivate(const QString& dataFolder);

} // namespace vrt
