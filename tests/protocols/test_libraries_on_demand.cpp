#include "protocols/CurlEasyHolder.h"
#include "protocols/CurlLibrary.h"
#include "protocols/MailHtml.h"
#include "protocols/MailManager.h"
#include "protocols/MimeMessage.h"
#include "protocols/ZipLibrary.h"
#include "tests/support/AddressLimit.h"
#include "tests/support/TestSupport.h"

#include <QCoreApplication>
#include <QProcess>

#include <gtest/gtest.h>

#include <dlfcn.h>

namespace {

bool loaded(const char* name)
{
    void* library = dlopen(name, RTLD_NOW | RTLD_NOLOAD);
    if (library)
        dlclose(library); // NOLOAD took a reference of its own
    return library != nullptr;
}

bool curlLoaded() { return loaded("libcurl.so.4"); }

// Which were in the process at its start, before any test used one (a test repeated in the
// same process finds them opened by its first run).
struct AtStart {
    bool curl = curlLoaded();
    bool zip = loaded("libzip.so.4");
    bool gmime = loaded("libgmime-3.0.so.0");
    bool gobject = loaded("libgobject-2.0.so.0");
    bool gumbo = loaded("libgumbo.so.1");
};
const AtStart atStart;

} // namespace

// The programs start without libcurl and what it brings along; the first transfer opens it.
TEST(CurlLibrary, OpenedByTheFirstTransferNotAtTheStart)
{
    EXPECT_FALSE(atStart.curl) << "a library the programs link brings libcurl in at the start";
    controls::CurlEasyHolder handle;
    ASSERT_TRUE(handle.make());
    EXPECT_TRUE(curlLoaded());
    controls::CurlListHolder list;
    EXPECT_TRUE(list.append("a@example.com"));
    EXPECT_TRUE(list.append("b@example.com"));
    EXPECT_STREQ(list.get()->next->data, "b@example.com");
    EXPECT_STRNE(controls::curl::api().easy_strerror(CURLE_COULDNT_CONNECT), "libcurl could not be loaded");
}

TEST(ZipLibrary, OpenedByTheFirstArchiveNotAtTheStart)
{
    EXPECT_FALSE(atStart.zip) << "a library the programs link brings libzip in at the start";
    testsupport::TempFolder dir;
    int error = 0;
    zip_t* archive = controls::libzip::api().zip_open(dir.file("a.zip").toLocal8Bit().constData(), ZIP_CREATE, &error);
    ASSERT_NE(archive, nullptr);
    EXPECT_TRUE(loaded("libzip.so.4"));
    EXPECT_EQ(controls::libzip::api().zip_get_num_entries(archive, 0), 0);
    controls::libzip::api().zip_discard(archive);
}

TEST(GMimeLibrary, OpenedByTheFirstMessageNotAtTheStart)
{
    EXPECT_FALSE(atStart.gmime) << "a library the programs link brings GMime in at the start";
    EXPECT_FALSE(atStart.gobject) << "a library the programs link brings GObject in at the start";
    const controls::MimeMessage m = controls::MimeMessage::fromBytes("From: a@example.com\r\nSubject: Hi\r\n\r\nBody\r\n");
    EXPECT_TRUE(loaded("libgmime-3.0.so.0"));
    EXPECT_EQ(m.subject(), "Hi");
}

TEST(GumboLibrary, OpenedByTheFirstMailHtmlNotAtTheStart)
{
    EXPECT_FALSE(atStart.gumbo) << "a library the programs link brings Gumbo in at the start";
    const QString safe = controls::safeMailHtml(QStringLiteral("<p onclick=\"x()\">Čćžšđ <b>ŽĐ</b></p><script>y()</script>"));
    EXPECT_TRUE(loaded("libgumbo.so.1"));
    EXPECT_TRUE(safe.contains(QStringLiteral("Čćžšđ"))) << safe.toStdString();
    EXPECT_TRUE(safe.contains(QStringLiteral("<b>ŽĐ</b>"))) << safe.toStdString();
    EXPECT_FALSE(safe.contains(QStringLiteral("script"))) << safe.toStdString();
    EXPECT_FALSE(safe.contains(QStringLiteral("onclick"))) << safe.toStdString();
}

// Run in a process of its own by the test below, where libcurl is not open yet.
TEST(CurlLibrary, DISABLED_StarvedThenOpened)
{
    ASSERT_FALSE(curlLoaded());
    bool starved = true;
    {
        // No room in the address space for libcurl and what it brings along.
        const testsupport::ScopedAddressRoom room(1 << 20);
        ASSERT_TRUE(room.set());
        controls::CurlEasyHolder handle;
        starved = !handle.make();
    }
    ASSERT_TRUE(starved);
    EXPECT_FALSE(controls::curl::whyNotOpen().empty());
    controls::MailManager mail;
    mail.MailHost = QStringLiteral("127.0.0.1");
    mail.MailPort = 9; // nobody listens: what matters is that the session starts
    EXPECT_FALSE(mail.GetUidls());
    EXPECT_FALSE(mail.LastErrorText().contains(QStringLiteral("libcurl"))) << mail.LastErrorText().toStdString();
    EXPECT_TRUE(curlLoaded());
    EXPECT_TRUE(controls::curl::whyNotOpen().empty());
}

// A libcurl that could not be opened (no address space for it at that moment) is opened at the
// next use: the failure is not kept for the life of the process, so mail works again once
// there is room.
TEST(CurlLibrary, OneThatCouldNotBeOpenedIsOpenedAtTheNextUse)
{
    if (!testsupport::addressLimitWorks())
        GTEST_SKIP() << "the sanitizers do not run under an address-space limit";
    QProcess child;
    child.setProcessChannelMode(QProcess::MergedChannels);
    // The helper runs once, whole, whatever repeat or shards this run was given.
    QProcessEnvironment environment = QProcessEnvironment::systemEnvironment();
    for (const char* name : {"GTEST_REPEAT", "GTEST_SHUFFLE", "GTEST_TOTAL_SHARDS", "GTEST_SHARD_INDEX"})
        environment.remove(QString::fromLatin1(name));
    child.setProcessEnvironment(environment);
    child.start(QCoreApplication::applicationFilePath(),
                {QStringLiteral("--gtest_filter=CurlLibrary.DISABLED_StarvedThenOpened"), QStringLiteral("--gtest_also_run_disabled_tests")});
    ASSERT_TRUE(child.waitForFinished(60000));
    const QString said = QString::fromUtf8(child.readAll());
    EXPECT_EQ(child.exitCode(), 0) << said.toStdString();
    EXPECT_TRUE(said.contains(QStringLiteral("[  PASSED  ] 1 test"))) << said.toStdString();
}
