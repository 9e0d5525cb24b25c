// Hostile POP3 servers met by the receive as korbelsteen runs it: every wait has a bound, every
// buffer a cap, what was stored stays, the next receive goes on, and a question nobody
// answers does not keep the receive alive.
#include <gtest/gtest.h>

#include "mailtransfer/Receive.h"

#include "protocols/MailManager.h"
#include "protocols/MimeBounds.h"
#include "mailtransfer/ReceiveAccount.h"
#include "protocols/MailNames.h"
#include "corvalde/Corvalde.h"
#include "mailtransfer/ReceiveController.h"
#include "runtime/Dialogs.h"
#include "runtime/IniFile.h"
#include "services/Quilvo.h"
#include "tests/mailtransfer/MemoryStore.h"
#include "tests/mailtransfer/ReceiveFakes.h"
#include "tests/support/SilentServer.h"
#include "tests/support/FakePop3.h"
#include "tests/support/MailSamples.h"
#include "tests/support/TestSupport.h"

#include <QApplication>
#include <QFile>
#include <QFileInfo>
#include <QMessageBox>
#include <QThread>
#include <QTimer>

#include <set>

using namespace korbelsteen;
namespace ms = mailsamples;

namespace {

QString tr(const QString& text) { return corvalde::translator().QVSTR(text); }

// Runs the receive; one still running after `limitMs` is cancelled (any box it shows closed)
// and reported, so a hang fails the test instead of blocking it.
bool endsByItself(ReceiveController& c, int limitMs = 90000)
{
    bool hung = false;
    QTimer watchdog;
    watchdog.setSingleShot(true);
    QObject::connect(&watchdog, &QTimer::timeout, [&] {
        hung = true;
        c.cancel();
        if (QWidget* box = QApplication::activeModalWidget())
            box->close();
    });
    watchdog.start(limitMs);
    c.exec();
    return !hung;
}

std::set<QString> storedSubjects(const MemoryDb& db)
{
    std::set<QString> out;
    for (const EmailRow& r : db.emails)
        out.insert(r.subject);
    return out;
}

// A receive into `db` that keeps its settings in `data`.
ReceiveController::Options inMemory(const QString& data, std::shared_ptr<MemoryDb> db)
{
    ReceiveController::Options o;
    o.dataFolder = data;
    o.makeStore = [db] { return std::make_unique<MemoryStore>(db); };
    return o;
}

QString startFlag(const QString& data)
{
    return vrt::IniFile(data + QStringLiteral("/Standard.ini")).get(QStringLiteral("SR"), QStringLiteral("START"));
}

} // namespace

TEST(HostileServers, AStallAnEndlessLineOrAHugeMessageEndsThatMessageAndTheNextReceiveGoesOn)
{
    using B = testsupport::FakePop3::Behaviour;
    const struct {
        const char* what;
        B behaviour;
        int hugeBytes;   // the second message's size
        const char* key; // the setting that bounds it
        const char* value;
        const char* says;
        std::set<QString> stored; // after the first receive
    } cases[] = {
        {"stall in the middle of RETR", B::StallMidRetrieve, 2000, "Stall", "1",
         "Poslužitelj %1 s nije ništa poslao; ostatak pošte stiže sljedećim primanjem.", {"Poruka 1"}},
        {"endless line", B::EndlessLine, 2000, "MaxLineKB", "64",
         "Poruka ima redak dulji od %1 KB i nije primljena; ostala je na poslužitelju.", {"Poruka 1", "Poruka 3"}},
        {"huge message", B::Normal, 1 << 19, "MaxMessageKB", "256",
         "Poruka je veća od %1 KB i nije primljena; ostala je na poslužitelju.", {"Poruka 1", "Poruka 3"}},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.what);
        testsupport::TempFolder data;
        testsupport::FakePop3 server;
        server.addMessage(QStringLiteral("1"), ms::sized(1, 2000));
        server.addMessage(QStringLiteral("2"), ms::sized(2, c.hugeBytes));
        server.addMessage(QStringLiteral("3"), ms::sized(3, 2000));
        server.setBehaviour(c.behaviour);
        server.setHostileMessage(2);
        ASSERT_TRUE(server.start());
        auto db = std::make_shared<MemoryDb>();
        db->addAccount(1, QStringLiteral("Zla"), QStringLiteral("127.0.0.1"), server.port(), QStringLiteral("u"), QStringLiteral("p"));
        vrt::IniFile ini(data.file(QStringLiteral("Standard.ini")));
        ASSERT_TRUE(ini.put(QStringLiteral("Email"), QLatin1String(c.key), QLatin1String(c.value)));
        testsupport::presenter().clear();

        ReceiveController::Options o = inMemory(data.path(), db);
        {
            ReceiveController first(o);
            ASSERT_TRUE(endsByItself(first));
            EXPECT_EQ(storedSubjects(*db), c.stored);
            const QString says = tr(QString::fromUtf8(c.says)).arg(QLatin1String(c.value));
            EXPECT_TRUE(first.notice().contains(QStringLiteral("Zla: ") + says)) << first.notice().toStdString();
            EXPECT_EQ(startFlag(data.path()), QStringLiteral("2"));
            bool told = false;
            for (const auto& call : testsupport::presenter().calls(QStringLiteral("message")))
                told = told || call.text == first.notice();
            EXPECT_TRUE(told) << "the user is told why";
        }

        // The server behaves again: the next receive brings what was left, once.
        server.setBehaviour(B::Normal);
        ASSERT_TRUE(ini.put(QStringLiteral("Email"), QLatin1String(c.key), QString()));
        ReceiveController next(o);
        ASSERT_TRUE(endsByItself(next));
        EXPECT_EQ(storedSubjects(*db), (std::set<QString>{"Poruka 1", "Poruka 2", "Poruka 3"}));
        EXPECT_EQ(db->emails.size(), 3u);
        EXPECT_TRUE(next.notice().isEmpty()) << next.notice().toStdString();
    }
}

// A server that takes the connection and never greets is given up when the connection's own
// bound ends the wait, before the bound on silence: the notice names the time waited.
TEST(HostileServers, AServerThatNeverGreetsIsNamedWithTheTimeActuallyWaited)
{
    testsupport::TempFolder data;
    testsupport::SilentServer silent;
    ASSERT_NE(silent.port(), 0);
    auto db = std::make_shared<MemoryDb>();
    db->addAccount(1, QStringLiteral("Nijema"), QStringLiteral("127.0.0.1"), silent.port(), QStringLiteral("u"), QStringLiteral("p"));
    ASSERT_TRUE(vrt::IniFile(data.file(QStringLiteral("Standard.ini"))).put(QStringLiteral("Email"), QStringLiteral("Stall"), QStringLiteral("60")));
    testsupport::presenter().clear();

    ReceiveController::Options o = inMemory(data.path(), db);
    o.setUpMail = [](controls::MailManager& mail) { mail.ConnectTimeoutSeconds = 2; };
    ReceiveController c(o);
    ASSERT_TRUE(endsByItself(c));
    EXPECT_GE(silent.connections(), 1);
    const QString says = tr(QStringLiteral("Poslužitelj %1 s nije ništa poslao; ostatak pošte stiže sljedećim primanjem."));
    EXPECT_TRUE(c.notice().contains(QStringLiteral("Nijema: ") + says.arg(2))) << c.notice().toStdString();
    EXPECT_FALSE(c.notice().contains(says.arg(60))) << c.notice().toStdString();
}

// A server that is not there, turns the login down or drops the connection is named in the
// window, in the notice (in a sentence of the program's own, the mail component's words on the
// next line), in the organiser's status line and in the exit code; a good account beside it
// still receives.
TEST(HostileServers, AnAccountThatCannotBeReachedOrRefusesTheLoginIsNamed)
{
    using B = testsupport::FakePop3::Behaviour;
    const struct {
        const char* what;
        bool serverUp;
        B behaviour;
        const char* line; // the account's line in the window ends so
        const char* says; // in the notice and the status line
        bool words;       // the mail component's words follow
        int unreached;
        korbelsteen::ReceiveExit exit;
    } cases[] = {
        {"no server on the port", false, B::Normal, " poslužitelj nije dostupan!", "Poslužitelj pošte nije dostupan; pošta nije primljena.",
         true, 1, korbelsteen::ServerFailed},
        {"a wrong password", true, B::RefusePassword, " prijava odbijena!",
         "Poslužitelj je odbio korisničko ime ili lozinku; pošta nije primljena.", false, 1, korbelsteen::LoginRefused},
        {"a connection dropped during the receive", true, B::HangUpOnRetrieve, " primanje završeno!",
         "Veza s poslužiteljem je prekinuta; ostatak pošte stiže sljedećim primanjem.", true, 0, korbelsteen::ServerFailed},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.what);
        testsupport::TempFolder data;
        // Problem lines name mail: a settings file an older build left readable is made private.
        data.write("Standard.ini", "[SR]\r\nSTART=0\r\n");
        ASSERT_TRUE(QFile::setPermissions(data.file("Standard.ini"), QFile::ReadOwner | QFile::WriteOwner | QFile::ReadGroup | QFile::ReadOther));
        testsupport::FakePop3 bad, good;
        good.addMessage(QStringLiteral("1"), ms::sized(1, 2000));
        ASSERT_TRUE(good.start());
        bad.addMessage(QStringLiteral("2"), ms::sized(2, 2000));
        bad.setBehaviour(c.behaviour);
        ASSERT_TRUE(bad.start());
        const quint16 badPort = bad.port();
        if (!c.serverUp)
            bad.stop();
        auto db = std::make_shared<MemoryDb>();
        db->addAccount(1, QStringLiteral("Posao"), QStringLiteral("127.0.0.1"), badPort, QStringLiteral("u"), QStringLiteral("krivo"));
        db->addAccount(2, QStringLiteral("Kuća"), QStringLiteral("127.0.0.1"), good.port(), QStringLiteral("u"), QStringLiteral("p"));
        testsupport::presenter().clear();
        ReceiveController::Options o = inMemory(data.path(), db);
        {
            ReceiveController receive(o);
            ASSERT_TRUE(endsByItself(receive));
            ASSERT_EQ(receive.displayTexts().size(), 2);
            EXPECT_EQ(receive.displayTexts()[0], QStringLiteral("Posao") + tr(QStringLiteral("primanje u toku ...")).prepend(' ')
                                                     + QLatin1Char(' ') + tr(QString::fromUtf8(c.line).mid(1)));
            EXPECT_TRUE(receive.displayTexts()[1].endsWith(tr(QStringLiteral("primanje završeno!"))));
            EXPECT_EQ(storedSubjects(*db), (std::set<QString>{"Poruka 1"}));
            const QString says = QStringLiteral("Posao: ") + tr(QString::fromUtf8(c.says));
            EXPECT_TRUE(receive.notice().contains(says + (c.words ? QStringLiteral("\n") : QString()))) << receive.notice().toStdString();
            EXPECT_FALSE(receive.notice().contains(QStringLiteral("Kuća"))) << receive.notice().toStdString();
            EXPECT_EQ(receive.unreachedAccounts(), c.unreached);
            EXPECT_EQ(korbelsteen::exitCodeOf(receive.outcome()), c.exit);
            const QString status = vrt::IniFile(data.file(QStringLiteral("Standard.ini"))).get(QStringLiteral("SR"), QStringLiteral("PROBLEM"));
            EXPECT_TRUE(status.startsWith(says)) << status.toStdString();
            EXPECT_EQ(QFileInfo(data.file("Standard.ini")).permissions() & 0x0077, 0);
            EXPECT_EQ(startFlag(data.path()), QStringLiteral("2"));
        }
        // A receive that reaches everything clears the line again.
        db->accounts.erase(db->accounts.begin());
        ReceiveController again(o);
        ASSERT_TRUE(endsByItself(again));
        EXPECT_EQ(again.unreachedAccounts(), 0);
        EXPECT_EQ(korbelsteen::exitCodeOf(again.outcome()), korbelsteen::Received);
        EXPECT_EQ(vrt::IniFile(data.file(QStringLiteral("Standard.ini"))).get(QStringLiteral("SR"), QStringLiteral("PROBLEM")), QString());
    }
}

// An account kept only for sending (no incoming server) is passed over, said so in its line,
// and is no failure: no notice, no status line, exit as a good receive.
TEST(HostileServers, AnAccountWithoutAnIncomingServerIsPassedOver)
{
    testsupport::TempFolder data;
    testsupport::FakePop3 good;
    good.addMessage(QStringLiteral("1"), ms::sized(1, 2000));
    ASSERT_TRUE(good.start());
    auto db = std::make_shared<MemoryDb>();
    db->addAccount(1, QStringLiteral("Slanje"), QStringLiteral("  "), 110, QStringLiteral("u"), QStringLiteral("p"));
    db->addAccount(2, QStringLiteral("Kuća"), QStringLiteral("127.0.0.1"), good.port(), QStringLiteral("u"), QStringLiteral("p"));
    testsupport::presenter().clear();
    ReceiveController::Options o = inMemory(data.path(), db);
    ReceiveController receive(o);
    ASSERT_TRUE(endsByItself(receive));
    ASSERT_EQ(receive.displayTexts().size(), 2);
    EXPECT_EQ(receive.displayTexts()[0], QStringLiteral("Slanje ") + tr(QStringLiteral("nema poslužitelja dolazne pošte.")));
    EXPECT_TRUE(receive.displayTexts()[1].endsWith(tr(QStringLiteral("primanje završeno!"))));
    EXPECT_EQ(storedSubjects(*db), (std::set<QString>{"Poruka 1"}));
    EXPECT_TRUE(receive.notice().isEmpty()) << receive.notice().toStdString();
    EXPECT_EQ(receive.unreachedAccounts(), 0);
    EXPECT_EQ(vrt::IniFile(data.file(QStringLiteral("Standard.ini"))).get(QStringLiteral("SR"), QStringLiteral("PROBLEM")), QString());
}

TEST(HostileServers, AReceiveWhoseQuestionNobodyAnswersEndsByItself)
{
    testsupport::TempFolder data;
    testsupport::FakePop3 server;
    server.addMessage(QStringLiteral("1"), ms::sized(1, 2000));
    server.setBehaviour(testsupport::FakePop3::Behaviour::SilentOnRetrieve);
    ASSERT_TRUE(server.start());
    auto db = std::make_shared<MemoryDb>();
    db->addAccount(1, QStringLiteral("Tiha"), QStringLiteral("127.0.0.1"), server.port(), QStringLiteral("u"), QStringLiteral("p"));
    // The transfer's own bound is far away: only the question's bound can end this receive.
    ASSERT_TRUE(vrt::IniFile(data.file(QStringLiteral("Standard.ini"))).put(QStringLiteral("Email"), QStringLiteral("Stall"), QStringLiteral("3600")));
    auto boxes = std::make_shared<UnansweredBoxes>();
    PresenterGuard guard(boxes);

    ReceiveController::Options o = inMemory(data.path(), db);
    o.tickMs = 10;
    ReceiveController c(o);
    ASSERT_TRUE(endsByItself(c));
    EXPECT_EQ(c.questionsAsked(), 1);
    const auto told = boxes->calls(QStringLiteral("message"));
    ASSERT_EQ(told.size(), 2u) << "the question, then the notice";
    EXPECT_EQ(told[0].text, tr(QStringLiteral("Ne mogu se spojiti zadnjih 10 sekundi. Probati ponovno?")));
    // The silence is told as a server's fault, in the notice, the status line and the exit code.
    const QString says = QStringLiteral("Tiha: ")
                         + tr(QStringLiteral("Poslužitelj %1 s nije ništa poslao; ostatak pošte stiže sljedećim primanjem.")).arg(1);
    EXPECT_TRUE(told[1].text.contains(says)) << told[1].text.toStdString();
    EXPECT_EQ(c.notice(), told[1].text);
    EXPECT_TRUE(vrt::IniFile(data.file(QStringLiteral("Standard.ini"))).get(QStringLiteral("SR"), QStringLiteral("PROBLEM")).startsWith(says));
    EXPECT_EQ(exitCodeOf(c.outcome()), ServerFailed);
    EXPECT_TRUE(db->emails.empty());
    EXPECT_EQ(startFlag(data.path()), QStringLiteral("2"));
}

TEST(HostileServers, StoringWhileTheServerAnswersAtOnceIsNoSilence)
{
    // Each store is slow; together they take far longer than the silence after which the
    // receive asks, while the server has every message ready at once.
    testsupport::TempFolder data;
    testsupport::FakePop3 server;
    constexpr int Messages = 40;
    for (int i = 0; i < Messages; ++i)
        server.addMessage(QString::number(i), ms::sized(i, 4000));
    ASSERT_TRUE(server.start());
    auto db = std::make_shared<MemoryDb>();
    db->addAccount(1, QStringLiteral("Brza"), QStringLiteral("127.0.0.1"), server.port(), QStringLiteral("u"), QStringLiteral("p"));
    struct SlowStore : MemoryStore {
        using MemoryStore::MemoryStore;
        bool storeMessage(EmailRow& email, const Prepare& prepare, StoreError* error) override
        {
            QThread::msleep(60);
            return MemoryStore::storeMessage(email, prepare, error);
        }
    };
    testsupport::presenter().clear();
    ReceiveController::Options o;
    o.dataFolder = data.path();
    o.tickMs = 50; // the question after a second of silence; the stores take 2.4 s
    o.makeStore = [db] { return std::make_unique<SlowStore>(db); };
    ReceiveController c(o);
    ASSERT_TRUE(endsByItself(c));
    EXPECT_EQ(c.questionsAsked(), 0);
    EXPECT_EQ(c.storedMessages(), Messages);
}

// Messages beyond the MIME reader's bounds are stored with their headers and their text as
// it came, the user is told which bound each met, and the messages around them arrive whole.
TEST(HostileServers, MessagesBeyondTheReadersBoundsAreStoredAsTextAndNamed)
{
    const QByteArray head = "From: zli@primjer.hr\r\nTo: marko@primjer.hr\r\nMIME-Version: 1.0\r\n";
    QByteArray deep = head + "Subject: Duboka\r\n";
    for (int level = 0; level < 5000; ++level)
        deep += "Content-Type: multipart/mixed; boundary=\"D" + QByteArray::number(level) + "\"\r\n\r\n--D"
                + QByteArray::number(level) + "\r\n";
    deep += "\r\ndno\r\n";
    QByteArray parts = head + "Subject: Dijelovi\r\nContent-Type: multipart/mixed; boundary=\"P\"\r\n\r\n";
    for (int i = 0; i < 5000; ++i)
        parts += "--P\r\n\r\nx\r\n";
    QByteArray header = "Subject: Zaglavlje\r\nFrom: zli@primjer.hr\r\n";
    for (int i = 0; i < 40000; ++i)
        header += "X-Punjenje: " + QByteArray(30, 'x') + "\r\n";
    header += "\r\ndno\r\n";

    testsupport::TempFolder data;
    testsupport::FakePop3 server;
    server.addMessage(QStringLiteral("1"), ms::sized(1, 2000));
    server.addMessage(QStringLiteral("2"), deep);
    server.addMessage(QStringLiteral("3"), parts);
    server.addMessage(QStringLiteral("4"), header);
    server.addMessage(QStringLiteral("5"), ms::sized(5, 2000));
    ASSERT_TRUE(server.start());
    auto db = std::make_shared<MemoryDb>();
    db->addAccount(1, QStringLiteral("Zla"), QStringLiteral("127.0.0.1"), server.port(), QStringLiteral("u"), QStringLiteral("p"));
    testsupport::presenter().clear();
    ReceiveController::Options o = inMemory(data.path(), db);
    ReceiveController c(o);
    ASSERT_TRUE(endsByItself(c));
    EXPECT_EQ(storedSubjects(*db),
              (std::set<QString>{"Poruka 1", "Duboka", "Dijelovi", "Zaglavlje", "Poruka 5"}));
    const struct {
        const char* says;
        qint64 bound;
    } named[] = {
        {"Poruka ima dijelove ugniježđene dublje od %1 razina; spremljena je kao običan tekst.", controls::kMaxMimeDepth},
        {"Poruka ima više od %1 dijelova; spremljena je kao običan tekst.", controls::kMaxMimeParts},
        {"Poruka ima zaglavlje veće od %1 KB; spremljena je kao običan tekst.", controls::kMaxMimeHeaderBytes >> 10},
    };
    for (const auto& n : named) {
        const QString says = QStringLiteral("Zla: ") + tr(QString::fromUtf8(n.says)).arg(n.bound);
        EXPECT_TRUE(c.notice().contains(says)) << c.notice().toStdString();
    }
    // Every mail was received: the notice and the exit code say the same.
    EXPECT_TRUE(c.notice().startsWith(tr(QStringLiteral("Pošta je primljena, uz ove napomene:")) + QLatin1Char('\n')))
        << c.notice().toStdString();
    EXPECT_EQ(exitCodeOf(c.outcome()), Received);
    testsupport::presenter().clear();
}

TEST(HostileServers, AMessageLongerThanABodyFileKeepsItsBeginningAndSaysTheRestWasLeftOut)
{
    // About 50 MB of text in lines of ordinary length.
    QByteArray text;
    const QByteArray line = QByteArray("Redak \xC5\xA1ume \xC4\x8D" "esto \xC4\x91" "ak \xC5\xBE" "ena ").repeated(4) + "kraj\r\n";
    text.reserve(50 << 20);
    while (text.size() < (50 << 20))
        text += line;
    const QByteArray huge = "From: Ana <ana@primjer.hr>\r\nTo: ivo@primjer.hr\r\nSubject: Golema\r\n"
                            "Content-Type: text/plain; charset=utf-8\r\n\r\n" + text;
    testsupport::TempFolder data;
    testsupport::FakePop3 server;
    server.addMessage(QStringLiteral("1"), huge);
    server.addMessage(QStringLiteral("2"), ms::sized(2, 2000));
    ASSERT_TRUE(server.start());
    auto db = std::make_shared<MemoryDb>();
    db->addAccount(1, QStringLiteral("Zla"), QStringLiteral("127.0.0.1"), server.port(), QStringLiteral("u"), QStringLiteral("p"));
    testsupport::presenter().clear();
    ReceiveController c(inMemory(data.path(), db));
    ASSERT_TRUE(endsByItself(c));
    EXPECT_EQ(storedSubjects(*db), (std::set<QString>{"Golema", "Poruka 2"}));
    const QString says = QStringLiteral("Zla: ")
                         + tr(QStringLiteral("Poruka je dulja od %1 znakova; spremljen je njezin početak, a na kraju piše da je ostatak izostavljen."))
                               .arg(korbelsteen::MaxBodyChars);
    EXPECT_TRUE(c.notice().contains(says)) << c.notice().toStdString();
    EXPECT_EQ(c.notice().count(says), 1) << "the ordinary message is no such one";

    QByteArray body;
    for (const EmailRow& r : db->emails)
        if (r.subject == QLatin1String("Golema")) {
            QFile f(data.path() + QStringLiteral("/Email/") + controls::bodyFileName(r.messageId));
            ASSERT_TRUE(f.open(QIODevice::ReadOnly));
            body = f.readAll();
            // The size shown is the mail's as it came, not its cut body file's.
            EXPECT_EQ(r.sizeDecimal, QString::number(testsupport::FakePop3::received(huge).size()));
        }
    const QString note = QStringLiteral("[%1]<br/>\r\n").arg(
        tr(QStringLiteral("Ostatak poruke nije spremljen: poruka je dulja od %1 znakova.")).arg(korbelsteen::MaxBodyChars));
    const QString file = QString::fromUtf8(body);
    EXPECT_TRUE(file.endsWith(note)) << file.right(300).toStdString();
    // Every character up to the bound is there, lines ended as in any body file.
    const QString kept = QString::fromUtf8(text).left(korbelsteen::MaxBodyChars);
    const QString keptLines = kept.left(kept.lastIndexOf(QStringLiteral("\r\n")) + 2).replace(QStringLiteral("\r\n"), QStringLiteral("<br/>\r\n"));
    EXPECT_TRUE(file.contains(keptLines.right(4000)));
    const qsizetype lines = file.count(QStringLiteral("<br/>\r\n"));
    EXPECT_EQ(lines, kept.count(QStringLiteral("\r\n")) + (kept.endsWith(QStringLiteral("\r\n")) ? 0 : 1) + 3)
        << "the charset line, the kept lines, an empty one and the note";
    testsupport::presenter().clear();
}

TEST(HostileServers, AMessageWhoseIdRepeatsAnEarlierOneIsNamedAndNothingIsStoredTwice)
{
    testsupport::TempFolder data;
    testsupport::FakePop3 server;
    server.addMessage(QStringLiteral("a"), ms::sized(1, 500));
    server.addMessage(QStringLiteral("a"), ms::withReplyTo(QStringLiteral("Ivo Ban <ivo@primjer.hr>"), QString(), QStringLiteral("Ista oznaka")));
    server.addMessage(QStringLiteral("b"), ms::sized(3, 500));
    ASSERT_TRUE(server.start());
    auto db = std::make_shared<MemoryDb>();
    db->addAccount(1, QStringLiteral("Zla"), QStringLiteral("127.0.0.1"), server.port(), QStringLiteral("u"), QStringLiteral("p"));
    const QString says = QStringLiteral("Zla: ")
                         + tr(QStringLiteral("Poruka br. %1 na poslužitelju ima istu oznaku kao prethodna poruka, pa se ne može primiti.")).arg(2)
                         + QStringLiteral(" (Ista oznaka, Ivo Ban)");
    for (int run = 0; run < 2; ++run) {
        SCOPED_TRACE(run);
        testsupport::presenter().clear();
        ReceiveController c(inMemory(data.path(), db));
        ASSERT_TRUE(endsByItself(c));
        EXPECT_EQ(storedSubjects(*db), (std::set<QString>{"Poruka 1", "Poruka 3"}));
        EXPECT_EQ(db->emails.size(), 2u);
        EXPECT_TRUE(c.notice().contains(says)) << c.notice().toStdString();
    }
    testsupport::presenter().clear();
}
