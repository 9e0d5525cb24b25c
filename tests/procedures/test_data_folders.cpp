// The folders the organiser window makes in the data folder, as velmora opens it: the user's
// alone whatever the umask, and one another user owns there never used, the user told.
#include <gtest/gtest.h>

#include "tests/procedures/AssembledFixture.h"
#include "tests/support/FileModes.h"
#include "tests/support/TestSupport.h"
#include "tests/support/WaitFor.h"

#include <QDir>
#include <QFile>

#include <sys/stat.h>
#include <unistd.h>

namespace {

struct stat statOf(const QString& path)
{
    struct stat st {};
    ::lstat(QFile::encodeName(path).constData(), &st);
    return st;
}

} // namespace

TEST_F(AssembledOrganiserTest, FoldersMadeInTheDataFolderArePrivateAndAnotherUsersIsRefused)
{
    const QString documents = m_folder->file("Documents"), signatures = m_folder->file("Documents/Signature");
    QDir(documents).removeRecursively();
    {
        testsupport::ScopedUmask openToAll(0);
        openWindow();
        if (HasFatalFailure())
            return;
    }
    for (const QString& folder : {documents, signatures}) {
        EXPECT_TRUE(S_ISDIR(statOf(folder).st_mode)) << folder.toStdString();
        EXPECT_EQ(statOf(folder).st_mode & 07777, 0700u) << folder.toStdString();
    }
    EXPECT_TRUE(testsupport::presenter().calls("message").empty());
    closeWindow();

    if (::geteuid() != 0)
        GTEST_SKIP() << "another user's folder is made by root only";
    // Another user replaced the signatures' folder while the data folder was open to them, and
    // planted a signature in it.
    QDir(signatures).removeRecursively();
    ASSERT_TRUE(QDir().mkdir(signatures));
    m_folder->write("Documents/Signature/1_NewEmail.html", "<p>tuđi potpis</p>");
    const uid_t nobody = 65534;
    for (const QString& path : {signatures, m_folder->file("Documents/Signature/1_NewEmail.html")}) {
        ASSERT_EQ(::chown(QFile::encodeName(path).constData(), nobody, nobody), 0);
        ASSERT_EQ(::chmod(QFile::encodeName(path).constData(), 0777), 0);
    }
    // The documents' folder the user's own, left open to all by an older build: closed to the
    // others' writing, what they may read kept.
    ASSERT_EQ(::chmod(QFile::encodeName(documents).constData(), 0777), 0);
    testsupport::presenter().clear();
    openWindow();
    if (HasFatalFailure())
        return;
    EXPECT_EQ(statOf(documents).st_mode & 07777, 0755u);
    ASSERT_TRUE(testsupport::waitFor([] { return !testsupport::presenter().calls("message").empty(); }));
    const auto told = testsupport::presenter().calls("message");
    ASSERT_EQ(told.size(), 1u);
    EXPECT_EQ(told[0].text, "Potpisi se ne spremaju: Mapa " + signatures + " pripada drugom korisniku.");
    // Left as that user made it: not taken over, not opened or closed.
    EXPECT_EQ(statOf(signatures).st_uid, nobody);
    EXPECT_EQ(statOf(signatures).st_mode & 07777, 0777u);
    EXPECT_EQ(statOf(m_folder->file("Documents/Signature/1_NewEmail.html")).st_mode & 07777, 0777u);
}
