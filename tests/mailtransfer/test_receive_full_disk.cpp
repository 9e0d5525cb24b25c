// A receive from a real POP3 server into a data folder whose disk fills part-way: every mail is
// stored whole (row, body file, attachments) or not at all, the receive stops at the full disk
// and says so once, and the next receive with room brings the rest, each mail once.
#include <gtest/gtest.h>

#include "mailtransfer/DatabaseStore.h"
#include "mailtransfer/ReceiveController.h"
#include "protocols/MailNames.h"
#include "runtime/FileReplace.h"
#include "corvalde/Corvalde.h"
#include "services/Quilvo.h"
#include "tests/mailtransfer/BodyFiles.h"
#include "tests/mailtransfer/MailServerFixture.h"
#include "tests/support/SmallDisk.h"
#include "tests/support/TestSupport.h"
#include "tests/support/Watchdog.h"

#include <QDir>
#include <QDirIterator>
#include <QFile>
#include <QFileInfo>

#include <cerrno>
#include <map>
#include <memory>
#include <numeric>

namespace {

constexpr int Mails = 60;

QString tr(const QString& text) { return corvalde::translator().QVSTR(text); }

// The last line of mail `i`'s text: a body file that has it was written to its end.
QByteArray lastLine(int i) { return "Kraj poruke " + QByteArray::number(i) + "."; }

bool hasAttachment(int i) { return i % 6 == 5; }

// About 26 KB of text; every sixth mail also carries a 20 KB attachment of its own.
QByteArray mail(int i)
{
    QByteArray text;
    while (text.size() < 26 * 1024)
        text += "Redak poruke " + QByteArray::number(i) + ": \xC5\xA1ljunak, \xC4\x8D" "a\xC5\xA1" "a, \xC4\x91" "ak.\r\n";
    text += lastLine(i) + "\r\n";
    const QByteArray head = "From: Ana <ana@primjer.hr>\r\nTo: ivo@primjer.hr\r\nSubject: Puna " + QByteArray::number(i)
                            + "\r\nMessage-ID: <puna" + QByteArray::number(i) + "@primjer.hr>\r\nMIME-Version: 1.0\r\n";
    if (!hasAttachment(i))
        return head + "Content-Type: text/plain; charset=UTF-8\r\nContent-Transfer-Encoding: 8bit\r\n\r\n" + text;
    const QByteArray payload(20 * 1024, char('a' + i % 26));
    return head + "Content-Type: multipart/mixed; boundary=\"g\"\r\n\r\n--g\r\n"
                  "Content-Type: text/plain; charset=UTF-8\r\nContent-Transfer-Encoding: 8bit\r\n\r\n" + text
           + "--g\r\nContent-Type: application/octet-stream\r\nContent-Disposition: attachment; filename=\"prilog"
           + QByteArray::number(i) + ".bin\"\r\nContent-Transfer-Encoding: base64\r\n\r\n" + payload.toBase64() + "\r\n--g--\r\n";
}

} // namespace

// Where the disk fills: the room left on the 16 MB disk before the receive, and whether the
// receive commits in batches there (it does not on a disk with little room, unless told).
struct Filling {
    int freeKB;
    bool batches;
    bool partWay; // room for some of the mails, not for all
};

class ReceiveOnFullDisk : public MailServerTest<ReceiveOnFullDisk>, public ::testing::WithParamInterface<Filling> {
protected:
    static void SetUpTestSuite()
    {
        startServer([](testsupport::Dovecot& d) {
            d.addUser(QStringLiteral("puni"), QStringLiteral("lozinka"));
            for (int i = 0; i < Mails; ++i)
                d.deliver(QStringLiteral("puni"), mail(i));
        });
    }

    void placeDataFolder() override
    {
        m_disk = std::make_unique<testsupport::SmallDisk>(16 * 1024);
        ASSERT_TRUE(m_disk->ok());
        // The data folder, with the database, the body files and the settings, is on the disk.
        THISPCPATH = m_disk->path().toStdString();
    }
    void TearDown() override
    {
        DataTest::TearDown();
        m_disk.reset();
    }

    QString receive(bool batches = false) { return receiveMail(m_disk->path(), batches); }

    QString email(const QString& name) const { return m_disk->path() + QStringLiteral("/Email/") + name; }

    // Every stored mail is whole: its body file holds the whole text, its row the mail's size,
    // its attachment is there at the size its row gives; no file is left of a mail that was
    // not stored. Returns the numbers of the stored mails.
    std::map<int, int> expectStoredWhole()
    {
        std::map<int, int> stored; // mail number -> how many rows
        int attachments = 0;
        for (const std::string& line : query("SELECT ID || '|' || SUBSTR(SUBJECT, 6) || '|' || MESSAGEID || '|' || "
                                             "SIZE_DECIMAL || '|' || LENGTH(BODY) FROM EMAIL")) {
            const QStringList f = QString::fromStdString(line).split(QLatin1Char('|'));
            SCOPED_TRACE(line);
            if (f.size() != 5) {
                ADD_FAILURE() << "an unexpected row";
                continue;
            }
            const int i = f[1].toInt();
            ++stored[i];
            QFile body(email(controls::bodyFileName(f[2])));
            if (!body.open(QIODevice::ReadOnly)) {
                ADD_FAILURE() << "a row without its body file";
                continue;
            }
            const QByteArray html = body.readAll();
            EXPECT_TRUE(html.contains(lastLine(i) + "<br/>")) << "the whole text";
            EXPECT_EQ(html, bodyfiles::expectedBody(mail(i), f[0].toLongLong())) << "the whole text";
            EXPECT_EQ(f[3], QString::number(bodyfiles::servedSize(mail(i))));
            EXPECT_EQ(f[4].toInt(), 7999) << "the preview column";
            const auto files = query("SELECT NAZIV || '|' || VELICINA_DECIMAL FROM EMAILATTACH WHERE IDEMAIL = " + f[0].toStdString());
            EXPECT_EQ(files.size(), hasAttachment(i) ? 1u : 0u);
            for (const std::string& a : files) {
                const QStringList af = QString::fromStdString(a).split(QLatin1Char('|'));
                const QFileInfo file(controls::attachmentFile(email(QStringLiteral("Files")), f[0].toLongLong(), af[0]));
                EXPECT_TRUE(file.exists()) << file.filePath().toStdString();
                EXPECT_EQ(QString::number(file.size()), af[1]);
                ++attachments;
            }
        }
        EXPECT_EQ(QDir(email(QString())).entryList(QDir::Files | QDir::Hidden).size(), qsizetype(std::accumulate(
                      stored.begin(), stored.end(), 0, [](int sum, const auto& s) { return sum + s.second; })))
            << "a body file for every row and none besides";
        EXPECT_EQ(QDir(email(QStringLiteral("Files"))).entryList(QDir::Files | QDir::Hidden).size(), attachments)
            << "an attachment file for every attachment row and none besides";
        return stored;
    }

    std::unique_ptr<testsupport::SmallDisk> m_disk;
};

TEST_P(ReceiveOnFullDisk, EveryMailIsStoredWholeOnceWhereverTheDiskFilled)
{
    const testsupport::Watchdog watchdog(std::chrono::seconds(240), "the receive on a full disk does not end");
    ASSERT_NE(addServerAccount("Puni", "puni", "lozinka"), 0);
    ASSERT_TRUE(m_disk->fill(qint64(GetParam().freeKB) * 1024));

    const QString full = receive(GetParam().batches);
    const std::map<int, int> first = expectStoredWhole();
    EXPECT_LT(first.size(), size_t(Mails)) << "the disk never filled";
    if (GetParam().partWay) {
        EXPECT_GT(first.size(), 0u) << "the disk filled at the first mail";
    }
    const QString says = tr(QStringLiteral("Na disku nema mjesta: primanje je zaustavljeno. Poruke koje nisu spremljene stići će sljedećim primanjem."));
    EXPECT_EQ(full.count(says), 1) << full.toStdString();
    EXPECT_TRUE(testsupport::presenter().calls(QStringLiteral("stop")).empty())
        << testsupport::presenter().calls(QStringLiteral("stop"))[0].text.toStdString();
    // Only the mails stored first, in server order: the receive stopped at the full disk.
    for (int i = 0; i < int(first.size()); ++i)
        EXPECT_EQ(first.count(i), 1u) << "mail " << i;

    m_disk->release();
    testsupport::presenter().clear();
    const QString roomy = receive(GetParam().batches);
    EXPECT_TRUE(roomy.isEmpty()) << roomy.toStdString();
    const std::map<int, int> all = expectStoredWhole();
    ASSERT_EQ(all.size(), size_t(Mails));
    for (const auto& [i, rows] : all)
        EXPECT_EQ(rows, 1) << "mail " << i << " once";
}

TEST_F(ReceiveOnFullDisk, AMailStoredWithoutItsBodyFileIsFetchedAnew)
{
    ASSERT_NE(addServerAccount("Puni", "puni", "lozinka"), 0);
    EXPECT_TRUE(receive().isEmpty());
    ASSERT_EQ(expectStoredWhole().size(), size_t(Mails));
    // What a full disk left behind in an earlier version: rows whose body file was never
    // written, one of them with its attachment. A row moved or read by the user keeps that.
    const auto idOf = [this](int i) {
        return query("SELECT MESSAGEID FROM EMAIL WHERE SUBJECT = 'Puna " + std::to_string(i) + "'").at(0);
    };
    for (int i : {3, 5, 40})
        ASSERT_TRUE(QFile::remove(email(controls::bodyFileName(QString::fromStdString(idOf(i))))));
    query("UPDATE EMAIL SET READ = 1 WHERE SUBJECT = 'Puna 7'");

    EXPECT_TRUE(receive().isEmpty());
    const std::map<int, int> all = expectStoredWhole();
    ASSERT_EQ(all.size(), size_t(Mails));
    for (const auto& [i, rows] : all)
        EXPECT_EQ(rows, 1) << "mail " << i << " once";
    EXPECT_EQ(query("SELECT READ FROM EMAIL WHERE SUBJECT = 'Puna 7'"), std::vector<std::string>{"1"}) << "a whole mail stays as it was";
    EXPECT_EQ(query("SELECT COUNT(*) FROM EMAILATTACH WHERE IDEMAIL NOT IN (SELECT ID FROM EMAIL)"), std::vector<std::string>{"0"});
}

// Files that cannot be synced to the disk (a failing device, or no room when they are
// written out) are never named by a kept row: their mails are not kept, and come whole with
// the next receive.
TEST_F(ReceiveOnFullDisk, AMailWhoseFilesCannotReachTheDiskIsNotKept)
{
    const testsupport::Watchdog watchdog(std::chrono::seconds(240), "the receive with a failing sync does not end");
    ASSERT_NE(addServerAccount("Puni", "puni", "lozinka"), 0);
    struct Case {
        const char* what;
        int error;
        bool batches;
    };
    const Case cases[] = {{"a device error, in batches", EIO, true},
                          {"no room at the sync, in batches", ENOSPC, true},
                          {"a device error, each mail on its own", EIO, false}};
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        query("DELETE FROM EMAILATTACH");
        query("DELETE FROM EMAIL");
        for (const QString& folder : {email(QString()), email(QStringLiteral("Files"))})
            for (const QString& name : QDir(folder).entryList(QDir::Files | QDir::Hidden))
                ASSERT_TRUE(QFile::remove(folder + QLatin1Char('/') + name));
        testsupport::presenter().clear();
        {
            // The first sync fails, the later ones go through.
            auto syncs = std::make_shared<int>(0);
            const testsupport::ScopedHook<vrt::FileSyncCall> failing(
                &vrt::setFileSyncCall, [syncs, error = c.error](int) { return ++*syncs == 1 ? error : 0; });
            receive(c.batches);
            EXPECT_GT(*syncs, 0);
        }
        const std::map<int, int> first = expectStoredWhole();
        EXPECT_LT(first.size(), size_t(Mails));
        EXPECT_EQ(first.count(0), 0u) << "the first mail's files never reached the disk";

        testsupport::presenter().clear();
        EXPECT_TRUE(receive(c.batches).isEmpty());
        const std::map<int, int> all = expectStoredWhole();
        ASSERT_EQ(all.size(), size_t(Mails));
        for (const auto& [i, rows] : all)
            EXPECT_EQ(rows, 1) << "mail " << i << " once";
    }
}

INSTANTIATE_TEST_SUITE_P(Free, ReceiveOnFullDisk,
                         ::testing::Values(Filling{40, false, false}, Filling{200, false, false}, Filling{600, false, false},
                                           Filling{900, false, false}, Filling{2000, false, true}, Filling{2600, false, true},
                                           Filling{900, true, false}, Filling{2600, true, false}),
                         [](const ::testing::TestParamInfo<Filling>& p) {
                             return std::to_string(p.param.freeKB) + "KB" + (p.param.batches ? "InBatches" : "");
                         });
