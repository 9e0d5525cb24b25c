// Stored mail whose text went missing from the disk (body files deleted, the Email folder
// moved away) gets it back from a real POP3 server in the row it had: the same id, folder,
// read mark, flags and junk marker, each mail once. A mail the server no longer has, or whose
// copy cannot be received, keeps its row and is named in the receive's notice.
#include <gtest/gtest.h>

#include "corvalde/Corvalde.h"
#include "protocols/MailNames.h"
#include "runtime/FileReplace.h"
#include "runtime/IniFile.h"
#include "services/Quilvo.h"
#include "tests/mailtransfer/BodyFiles.h"
#include "tests/mailtransfer/MailServerFixture.h"
#include "tests/support/MailSamples.h"
#include "tests/support/TestSupport.h"
#include "tests/support/Watchdog.h"

#include <QDir>
#include <QDirIterator>
#include <QFile>
#include <QFileInfo>

#include <cerrno>
#include <sys/stat.h>
#include <map>
#include <memory>

namespace {

constexpr int Mails = 12;
constexpr int Big = 11; // the one mail above the size cap a test sets

QString tr(const QString& text) { return corvalde::translator().QVSTR(text); }

std::string subject(int i) { return "Vraćena " + std::to_string(i); }

// The last line of mail `i`'s text: a body file that has it was written to its end.
QByteArray lastLine(int i) { return "Kraj poruke " + QByteArray::number(i) + " \xC5\xA1\xC4\x91\xC4\x8D\xC4\x87\xC5\xBE."; }

bool hasAttachment(int i) { return i % 4 == 1 || i == Big; }

// Plain mails; every fourth also carries an attachment, mail 2 is HTML with an inline image,
// and the last is large.
QByteArray mail(int i)
{
    const QByteArray head = "From: Ana <ana@primjer.hr>\r\nTo: ivo@primjer.hr\r\nSubject: =?UTF-8?B?"
                            + QByteArray::fromStdString(subject(i)).toBase64() + "?=\r\nMessage-ID: <vracena" + QByteArray::number(i)
                            + "@primjer.hr>\r\nMIME-Version: 1.0\r\n";
    const QByteArray text = "Redak poruke " + QByteArray::number(i) + ".\r\n" + lastLine(i) + "\r\n";
    const QByteArray plain = "Content-Type: text/plain; charset=UTF-8\r\nContent-Transfer-Encoding: 8bit\r\n\r\n" + text;
    if (i == 2)
        return head + "Content-Type: multipart/related; boundary=\"r\"\r\n\r\n--r\r\n"
                      "Content-Type: text/html; charset=UTF-8\r\nContent-Transfer-Encoding: 8bit\r\n\r\n<p>"
               + text + "</p><img src=\"cid:slika2\">\r\n--r\r\nContent-Type: image/png\r\nContent-ID: <slika2>\r\n"
                        "Content-Disposition: inline; filename=\"slika.png\"\r\nContent-Transfer-Encoding: base64\r\n\r\n"
               + mailsamples::tinyPng().toBase64() + "\r\n--r--\r\n";
    if (!hasAttachment(i))
        return head + plain;
    const QByteArray payload(i == Big ? 400 * 1024 : 3000, char('a' + i));
    return head + "Content-Type: multipart/mixed; boundary=\"g\"\r\n\r\n--g\r\n" + plain
           + "--g\r\nContent-Type: application/octet-stream\r\nContent-Disposition: attachment; filename=\"prilog"
           + QByteArray::number(i) + ".bin\"\r\nContent-Transfer-Encoding: base64\r\n\r\n" + payload.toBase64() + "\r\n--g--\r\n";
}

} // namespace

class RefillFromServer : public MailServerTest<RefillFromServer> {
protected:
    static constexpr const char* Users[] = {"prvi", "drugi", "treci", "cetvrti", "peti"};

    static void SetUpTestSuite()
    {
        startServer([](testsupport::Dovecot& d) {
            for (const char* user : Users) {
                d.addUser(QLatin1String(user), QStringLiteral("lozinka"));
                for (int i = 0; i < Mails; ++i)
                    d.deliver(QLatin1String(user), mail(i), QStringLiteral("m%1.velmora").arg(i));
            }
        });
    }

    // An account on the server's mailbox `user`, with all of its mail received.
    void receiveAll(const char* user)
    {
        m_account = addServerAccount(std::string("Račun ") + user, user, "lozinka");
        ASSERT_NE(m_account, 0);
        ASSERT_EQ(receive(), QString());
        ASSERT_EQ(number("SELECT COUNT(*) FROM EMAIL"), Mails);
        expectWhole();
    }

    QString receive(int* exitCode = nullptr) { return receiveMail(m_folder->path(), false, exitCode); }

    int number(const std::string& sql)
    {
        const auto r = query(sql);
        return r.empty() ? -1 : std::stoi(r[0]);
    }
    int folder(const char* system)
    {
        return number("SELECT ID FROM INBOX WHERE ACCOUNTID = " + std::to_string(m_account) + " AND ENNAZIV = '" + system + "'");
    }
    std::string where(std::initializer_list<int> mails)
    {
        std::string in;
        for (int i : mails)
            in += (in.empty() ? "'" : ", '") + subject(i) + "'";
        return " WHERE SUBJECT IN (" + in + ")";
    }

    // What the user made of the mail: read ones, ones filed in Deleted, one marked as junk in
    // Junk, one with its flags set.
    void fileSome()
    {
        query("UPDATE EMAIL SET READ = 1" + where({0, 1, 2, 3}));
        query("UPDATE EMAIL SET READ = 1, INBOXID = " + std::to_string(folder("xDeleted_1")) + where({4, 5}));
        query("UPDATE EMAIL SET INBOXID = " + std::to_string(folder("xJunk_1")) + ", JUNKDOMAIN = 'ana@primjer.hr'" + where({6}));
        query("UPDATE EMAIL SET PRIORITYLEVEL = 2, READCONFIRMATION = 1" + where({7}));
    }

    // Every column of every row, and every attachment row.
    std::vector<std::string> rows()
    {
        std::vector<std::string> out = query(
            "SELECT ID || '|' || SUBJECT || '|' || INBOXID || '|' || READ || '|' || JUNKDOMAIN || '|' || PRIORITYLEVEL || '|' || "
            "READCONFIRMATION || '|' || MESSAGEID || '|' || BODY || '|' || SENDER || '|' || REPLYTO || '|' || DATUM || '|' || "
            "SIZE_DECIMAL FROM EMAIL ORDER BY ID");
        for (const std::string& a : query("SELECT ID || '|' || IDEMAIL || '|' || NAZIV || '|' || VELICINA_DECIMAL FROM EMAILATTACH ORDER BY ID"))
            out.push_back("attachment " + a);
        return out;
    }

    QString email(const QString& name) const { return m_folder->path() + QStringLiteral("/Email/") + name; }
    QString bodyOf(int i)
    {
        return email(controls::bodyFileName(QString::fromStdString(query("SELECT MESSAGEID FROM EMAIL" + where({i})).at(0))));
    }
    QString attachmentOf(int i)
    {
        const std::string id = query("SELECT ID FROM EMAIL" + where({i})).at(0);
        return controls::attachmentFile(email(QStringLiteral("Files")), std::stoll(id),
                                        QString::fromStdString(query("SELECT NAZIV FROM EMAILATTACH WHERE IDEMAIL = " + id).at(0)));
    }

    // Every mail whole: its body file holds its whole text, its row the mail's size, its
    // attachments and inline image are there, and there is no file besides.
    void expectWhole()
    {
        int files = 0;
        for (int i = 0; i < Mails; ++i) {
            SCOPED_TRACE(subject(i));
            QFile body(bodyOf(i));
            ASSERT_TRUE(body.open(QIODevice::ReadOnly));
            const QByteArray html = body.readAll();
            EXPECT_TRUE(html.contains(lastLine(i))) << "the whole text";
            EXPECT_EQ(html, bodyfiles::expectedBody(mail(i), std::stoll(query("SELECT ID FROM EMAIL" + where({i})).at(0))))
                << "the whole text";
            EXPECT_EQ(std::to_string(bodyfiles::servedSize(mail(i))), query("SELECT SIZE_DECIMAL FROM EMAIL" + where({i})).at(0))
                << "the mail's size";
            if (hasAttachment(i)) {
                const QFileInfo attachment(attachmentOf(i));
                EXPECT_TRUE(attachment.isFile()) << attachment.filePath().toStdString();
                EXPECT_EQ(std::to_string(attachment.size()), query("SELECT VELICINA_DECIMAL FROM EMAILATTACH WHERE IDEMAIL = (SELECT ID FROM EMAIL"
                                                                   + where({i}) + ")").at(0));
                ++files;
            }
            if (i == 2) {
                const std::string id = query("SELECT ID FROM EMAIL" + where({i})).at(0);
                const QString image = email(QStringLiteral("Files/") + controls::storedPartPrefix(std::stoll(id)) + QStringLiteral("slika.png"));
                EXPECT_TRUE(QFileInfo(image).isFile()) << "the inline image under the row's own number";
                EXPECT_TRUE(html.contains(QFileInfo(image).fileName().toUtf8())) << html.toStdString();
                ++files;
            }
        }
        EXPECT_EQ(QDir(email(QString())).entryList(QDir::Files | QDir::Hidden).size(), Mails) << "a body file for each, once";
        EXPECT_EQ(QDir(email(QStringLiteral("Files"))).entryList(QDir::Files | QDir::Hidden).size(), files);
    }

    // The server's copy of mail `i` is gone.
    void removeFromServer(const char* user, int i)
    {
        const QString name = QStringLiteral("m%1.velmora").arg(i);
        QDirIterator it(s.server->maildir(QLatin1String(user)), QDir::Files, QDirIterator::Subdirectories);
        while (it.hasNext()) {
            if (const QString file = it.next(); QFileInfo(file).fileName().startsWith(name)) {
                ASSERT_TRUE(QFile::remove(file));
            }
        }
    }

    int m_account = 0;
};

TEST_F(RefillFromServer, MailsWhoseBodyFilesWentMissingGetTheirTextBackInTheirOwnRows)
{
    const testsupport::Watchdog watchdog(std::chrono::seconds(120), "the receive does not end");
    receiveAll("prvi");
    fileSome();
    const std::vector<std::string> before = rows();
    // Ten mails lose their text; one of them its attachment as well, another keeps its own.
    for (int i = 0; i < 10; ++i)
        ASSERT_TRUE(QFile::remove(bodyOf(i)));
    ASSERT_TRUE(QFile::remove(attachmentOf(1)));
    const QByteArray kept = "the user's own copy";
    {
        QFile own(attachmentOf(5));
        ASSERT_TRUE(own.open(QIODevice::WriteOnly));
        own.write(kept + QByteArray(3000 - kept.size(), 'x'));
    }

    EXPECT_EQ(receive(), QString());
    EXPECT_EQ(rows(), before) << "the same rows, each once, with all the user made of them";
    expectWhole();
    QFile own(attachmentOf(5));
    ASSERT_TRUE(own.open(QIODevice::ReadOnly));
    EXPECT_TRUE(own.readAll().startsWith(kept)) << "a whole file that is there is left as it is";

    EXPECT_EQ(receive(), QString());
    EXPECT_EQ(rows(), before) << "nothing more to fetch";
}

TEST_F(RefillFromServer, WithTheEmailFolderMovedAwayEveryMailGetsItsTextBackInItsOwnRow)
{
    const testsupport::Watchdog watchdog(std::chrono::seconds(120), "the receive does not end");
    receiveAll("drugi");
    fileSome();
    const std::vector<std::string> before = rows();
    ASSERT_TRUE(QDir().rename(email(QString()), m_folder->path() + QStringLiteral("/Email.stari")));

    EXPECT_EQ(receive(), QString());
    EXPECT_EQ(rows(), before);
    expectWhole();
}

TEST_F(RefillFromServer, AMailTheServerNoLongerHasOrThatCannotBeReceivedKeepsItsRowAndIsNamed)
{
    const testsupport::Watchdog watchdog(std::chrono::seconds(120), "the receive does not end");
    receiveAll("treci");
    fileSome();
    const std::vector<std::string> before = rows();
    for (int i : {3, 8, Big})
        ASSERT_TRUE(QFile::remove(bodyOf(i)));
    removeFromServer("treci", 3);
    // The large mail's copy is now above the size a message may have.
    ASSERT_TRUE(vrt::IniFile(m_folder->file(QStringLiteral("Standard.ini"))).put(QStringLiteral("Email"), QStringLiteral("MaxMessageKB"), QStringLiteral("256")));

    int exitCode = -1;
    const QString notice = receive(&exitCode);
    EXPECT_EQ(exitCode, korbelsteen::MailLeft);
    EXPECT_EQ(rows(), before) << "no row goes";
    EXPECT_TRUE(QFileInfo::exists(bodyOf(8))) << "the server still has it";
    EXPECT_FALSE(QFileInfo::exists(bodyOf(3)));
    EXPECT_FALSE(QFileInfo::exists(bodyOf(Big)));
    const QString account = QStringLiteral("Račun treci: ");
    EXPECT_TRUE(notice.contains(account + tr(QStringLiteral("Tekst poruke nije na disku, a poslužitelj je više nema; poruka je ostala bez teksta."))
                                + QStringLiteral(" (Vraćena 3, Ana)")))
        << notice.toStdString();
    EXPECT_TRUE(notice.contains(account + tr(QStringLiteral("Tekst poruke nije na disku i nije ga bilo moguće ponovno primiti; poruka je ostala bez teksta."))
                                + QStringLiteral(" (Vraćena 11, Ana)")))
        << notice.toStdString();
    EXPECT_FALSE(notice.contains(QStringLiteral("Vraćena 8"))) << notice.toStdString();
}

// A mail whose attachment file went missing while its text stayed gets the attachment back in
// its own row, its body file left as it is; one the server no longer has keeps its row and is
// named, at every receive.
TEST_F(RefillFromServer, AMailWhoseAttachmentFileWentMissingGetsItBackInItsOwnRowOrIsNamed)
{
    const testsupport::Watchdog watchdog(std::chrono::seconds(120), "the receive does not end");
    receiveAll("peti");
    fileSome();
    const std::vector<std::string> before = rows();
    const auto inode = [](const QString& path) {
        struct stat st {};
        return ::stat(QFile::encodeName(path).constData(), &st) == 0 ? st.st_ino : ino_t(0);
    };
    std::map<int, ino_t> bodies;
    for (int i : {1, 5, 9}) {
        bodies[i] = inode(bodyOf(i));
        ASSERT_TRUE(QFile::remove(attachmentOf(i)));
    }
    removeFromServer("peti", 9);

    for (int run = 0; run < 2; ++run) {
        SCOPED_TRACE(run);
        int exitCode = -1;
        const QString notice = receive(&exitCode);
        // Only the mail the server lost fell short, and it is what /SR's code says.
        EXPECT_EQ(exitCode, korbelsteen::MailLeft);
        EXPECT_EQ(rows(), before) << "the same rows, each once";
        for (int i : {1, 5})
            EXPECT_TRUE(QFileInfo(attachmentOf(i)).isFile()) << i;
        EXPECT_FALSE(QFileInfo::exists(attachmentOf(9)));
        for (const auto& [i, body] : bodies)
            EXPECT_EQ(inode(bodyOf(i)), body) << "the text that was there is left as it is: " << i;
        EXPECT_TRUE(notice.contains(QStringLiteral("Račun peti: ")
                                    + tr(QStringLiteral("Privitak poruke nije na disku, a poslužitelj je više nema; poruka je ostala bez privitka."))
                                    + QStringLiteral(" (Vraćena 9, Ana)")))
            << notice.toStdString();
        EXPECT_FALSE(notice.contains(QStringLiteral("Vraćena 1"))) << notice.toStdString();
        EXPECT_FALSE(notice.contains(QStringLiteral("Vraćena 5"))) << notice.toStdString();
    }
}

// The files a mend wrote that cannot be synced to the disk are taken away again, and nothing
// else: the rows stay as they were, a whole attachment that was there stays, and the text
// comes with the next receive.
TEST_F(RefillFromServer, AMendWhoseFilesCannotReachTheDiskTakesNothingAwayAndComesAgain)
{
    const testsupport::Watchdog watchdog(std::chrono::seconds(120), "the receive does not end");
    receiveAll("cetvrti");
    fileSome();
    const std::vector<std::string> before = rows();
    for (int i : {1, 5})
        ASSERT_TRUE(QFile::remove(bodyOf(i)));
    {
        auto syncs = std::make_shared<int>(0);
        const testsupport::ScopedHook<vrt::FileSyncCall> failing(&vrt::setFileSyncCall,
                                                                 [syncs](int) { return ++*syncs == 1 ? EIO : 0; });
        const QString notice = receive();
        EXPECT_GT(*syncs, 0);
        for (const char* which : {"Vraćena 1", "Vraćena 5"})
            EXPECT_TRUE(notice.contains(tr(QStringLiteral("Tekst poruke nije na disku i nije ga bilo moguće ponovno primiti; poruka je ostala bez teksta."))
                                        + QStringLiteral(" (") + QString::fromUtf8(which) + QStringLiteral(", Ana)")))
                << notice.toStdString();
    }
    EXPECT_EQ(rows(), before);
    EXPECT_FALSE(QFileInfo::exists(bodyOf(1)));
    EXPECT_FALSE(QFileInfo::exists(bodyOf(5)));
    EXPECT_TRUE(QFileInfo(attachmentOf(1)).isFile());
    EXPECT_TRUE(QFileInfo(attachmentOf(5)).isFile());

    testsupport::presenter().clear();
    EXPECT_EQ(receive(), QString());
    EXPECT_EQ(rows(), before);
    expectWhole();
}
