/*
 * Tests the Outlook automation class in two settings. With a RecordingContainer set, each call is
 * recorded as the text paths it reads and writes, and the tests compare those lists; the
 * container's fallback is the answer to every read. With no container set, INIT makes the class
 * keep mail items as .eml drafts, in office::mailDraftFolder() or, when that is empty,
 * Email/Drafts under the working folder the object was made in. Those files are checked back
 * through the class, through other instances and through Python's mail parser. Several tests
 * change the shared draft folder and editor opener and put them back.
 */
#include "services/MsOutlookClass.h"
#include "services/OutlookMailObject.h"
#include "services/Quilvo.h"
#include "tests/services/OfficeRecorder.h"
#include "tests/support/TestSupport.h"

#include <gtest/gtest.h>

#include <QDir>
#include <QFile>
#include <QProcess>
#include <QSet>

TEST(OutlookProtocol, ItemsAndFoldersBuildTheirPaths)
{
    RecordingContainer rec;
    // Every read answers "h1", so INIT stores it as NAMESPACE and builds its folder paths on that
    // handle.
    rec.fallback = "h1";
    MSOUTLOOKCLASS o;
    o.setContainer(&rec);
    o.INIT(nullptr, 50, 0, 0, 0);
    EXPECT_EQ(o.NAMESPACE, "h1");
    EXPECT_TRUE(rec.calls.contains("read GetNameSpace(\"MAPI\")"));
    // INIT reads the default folder's items through the namespace handle it has just read.
    EXPECT_TRUE(rec.calls.contains("read h1.GetDefaultFolder(13).Items"));

    // Type names are matched without regard to case: "task" and "Task" both send CreateItem(3).
    for (const char* type : {"task", "Task"}) {
        rec.calls.clear();
        o.CREATEITEM(type);
        EXPECT_EQ(rec.calls, QStringList{"read CreateItem(3)"});
    }
    rec.calls.clear();
    o.OBJECT = "kept";
    // An unknown type sends nothing and leaves the current OBJECT as it was.
    o.CREATEITEM("Tasks");
    EXPECT_TRUE(rec.calls.isEmpty());
    EXPECT_EQ(o.OBJECT, "kept");

    o.CONTACTS = "C";
    rec.calls.clear();
    // The address goes into a quoted filter with each single quote doubled, so o'brien becomes
    // o''brien.
    EXPECT_EQ(o.FINDCONTACTBYEMAIL("o'brien@x.hr"), 0);
    EXPECT_EQ(rec.calls, QStringList{"read C.Find(\"[Email1Address] = 'o''brien@x.hr'\")"});

    rec.calls.clear();
    o.OBJECT = "I";
    // With an empty id the current item is deleted. With an id, the item is first looked up
    // through the namespace; the recorder answers that lookup with h1, so h1 is what gets deleted.
    o.DELETE("");
    EXPECT_EQ(rec.calls, QStringList{"read I.Delete"});
    rec.calls.clear();
    o.DELETE("id7");
    EXPECT_EQ(rec.calls, (QStringList{"read h1.GetItemFromID(\"id7\")", "read h1.Delete"}));

    rec.calls.clear();
    o.OBJECT = "I";
    o.CLOSE();
    // SETPOSITION writes Left, then Top, as two separate writes.
    o.SETPOSITION(10, 20);
    o.SETEMAIL1("a@b.hr");
    o.SETFULLNAME("Ana");
    EXPECT_EQ(rec.calls, (QStringList{"read I.Close(0)", "write I.Left := 10", "write I.Top := 20", "write I.EMail1Address := a@b.hr",
                                      "write I.Fullname := Ana"}));

    // No current item: nothing is sent, and the failure is told.
    rec.calls.clear();
    o.OBJECT.clear();
    o.clearError();
    o.SEND();
    o.SETSUBJECT("x");
    EXPECT_TRUE(rec.calls.isEmpty());
    EXPECT_EQ(o.lastError(), "no current item");
}

TEST(OutlookProtocol, SendAskesFirstAndNothingFoundIsNoItem)
{
    RecordingContainer rec;
    MSOUTLOOKCLASS o;
    o.setContainer(&rec);
    o.OBJECT = "I";
    // Collects every message shown as "caption: text" in order, so both parts of each are checked.
    const auto shown = [] {
        QStringList out;
        for (const auto& c : testsupport::presenter().calls(QStringLiteral("message")))
            out << c.caption + ": " + c.text;
        return out;
    };
    testsupport::presenter().clear();
    // Answering No to the confirmation cancels the send: Send is never read, and a second message
    // shows the cancellation text.
    testsupport::presenter().queueButton(vrt::BUTTON_NO);
    o.SEND("Send it?", "Not sent.");
    EXPECT_FALSE(rec.calls.contains("read I.Send"));
    EXPECT_EQ(shown(), (QStringList{"Confirmation: Send it?", "Message Cancelled: Not sent."}));
    testsupport::presenter().clear();
    // Answering Yes sends, and only the confirmation was shown.
    testsupport::presenter().queueButton(vrt::BUTTON_YES);
    o.SEND("Send it?", "Not sent.");
    EXPECT_TRUE(rec.calls.contains("read I.Send"));
    EXPECT_EQ(shown(), QStringList{"Confirmation: Send it?"});
    testsupport::presenter().clear();

    // The texts and titles stand as given, whatever language the program's translator shows.
    const QString table = testsupport::binDir() + QStringLiteral("/Velmora.qvl");
    ASSERT_TRUE(QFile::exists(table));
    QUILVO translator;
    translator.INIT();
    translator.QVINIT(table, 2, testsupport::binDir() + QStringLiteral("/Velmora.qvs"), 0, 1);
    ASSERT_EQ(translator.QVSTR(QStringLiteral("Otkloni")), QStringLiteral("Repair"));
    QUILVO* const before = programTranslator();
    setProgramTranslator(&translator);
    // Puts back the previous translator however the test ends, so later tests see the program as
    // before.
    const testsupport::OnScopeExit restore([before] { setProgramTranslator(before); });
    testsupport::presenter().queueButton(vrt::BUTTON_NO);
    o.SEND(QStringLiteral("Otkloni"), QStringLiteral("&Zatvori"));
    EXPECT_EQ(shown(), (QStringList{"Confirmation: Otkloni", "Message Cancelled: &Zatvori"}));
    testsupport::presenter().clear();

    // Without the program every get and find answers "no item", never success.
    rec.fallback = "No ole automation interface";
    // A fallback holding an error text makes GETTASK give 5 and leave no current item; an empty
    // fallback makes FINDNEXTTASK give the same 5.
    o.TASKS = "0";
    EXPECT_EQ(o.GETTASK(1), 5);
    EXPECT_TRUE(o.OBJECT.isEmpty());
    rec.fallback = "";
    EXPECT_EQ(o.FINDNEXTTASK(), 5);
}

TEST(OutlookMail, ANewMessageIsKeptAsADraftOfOurOwnMail)
{
    testsupport::TempFolder folder;
    // Drafts go to a temporary folder. The editor that DISPLAYMESSAGE opens is replaced by a
    // recorder, so nothing outside the temporary folder is touched.
    office::mailDraftFolder() = folder.file("Drafts");
    QStringList opened;
    // The opener receives the draft path and the recipients' addresses; returning true reports
    // that the editor opened.
    office::mailEditorOpener() = [&](const QString& path, const QStringList& to) {
        opened << path << to;
        return true;
    };
    // An attachment with a non-ASCII file name, so its name has to survive into the draft's
    // filename parameter.
    QFile attachment(folder.file("račun.pdf"));
    ASSERT_TRUE(attachment.open(QIODevice::WriteOnly));
    attachment.write("%PDF-1.4 test");
    attachment.close();

    MSOUTLOOKCLASS o;
    o.INIT(nullptr, 50, 1, 1, 0);
    // With no container, the namespace is the fixed text "NameSpace" rather than a handle read
    // from a program.
    EXPECT_EQ(o.NAMESPACE, "NameSpace");
    o.CREATEITEM("Mail");
    ASSERT_FALSE(o.OBJECT.isEmpty());
    // Recipients are split at semicolons and may carry a display name before an address in angle
    // brackets.
    o.SETTO("Ana Horvat <ana@example.hr>; ivo@example.hr");
    o.SETCC("cc@example.hr");
    o.SETSUBJECT(QString::fromUtf8("Račun \"7\""));
    o.SETBODY(QString::fromUtf8("Poštovani,\nu prilogu je račun."));
    o.ADDATTACH(folder.file("račun.pdf"));
    // SAVE returns the draft's id; the id names the file <id>.eml in the draft folder and is what
    // GETENTRYID gives back.
    const QString id = o.SAVE();
    EXPECT_FALSE(o.failed()) << o.lastError().toStdString();
    EXPECT_EQ(o.GETENTRYID(), id);
    const QString draft = folder.file("Drafts/" + id + ".eml");
    QFile f(draft);
    ASSERT_TRUE(f.open(QIODevice::ReadOnly)) << draft.toStdString();
    const QByteArray eml = f.readAll();
    EXPECT_TRUE(eml.contains("ana@example.hr"));
    EXPECT_TRUE(eml.contains("ivo@example.hr"));
    EXPECT_TRUE(eml.contains("Subject:"));
    EXPECT_TRUE(eml.contains("filename"));
    o.DISPLAYMESSAGE();
    // The editor receives the draft path followed by each bare address, with display names
    // dropped.
    EXPECT_EQ(opened, (QStringList{draft, "ana@example.hr", "ivo@example.hr"}));

    // What has no counterpart says so.
    for (const auto& call : std::vector<std::function<void()>>{[&] { o.SEND(); }, [&] { o.SETBIRTHDAY("1.1.2000"); }}) {
        // The error is cleared before each call, so the check sees only that call's failure.
        o.clearError();
        call();
        EXPECT_TRUE(o.lastError().startsWith("not available: ")) << o.lastError().toStdString();
    }
    // A kind of item with no counterpart is not made, and no item is current after it.
    o.clearError();
    o.CREATEITEM("post");
    EXPECT_TRUE(o.lastError().startsWith("not available: ")) << o.lastError().toStdString();
    EXPECT_TRUE(o.OBJECT.isEmpty());
    // Deleting the item deletes its draft.
    o.clearError();
    // The failed CREATEITEM left no current item, so SEARCH makes the saved draft current for
    // DELETE("") to remove.
    o.SEARCH(id);
    o.DELETE("");
    EXPECT_FALSE(o.failed()) << o.lastError().toStdString();
    EXPECT_FALSE(QFile::exists(draft));
    // The shared settings are put back so later tests choose their own.
    office::mailDraftFolder().clear();
    office::mailEditorOpener() = nullptr;
}

namespace {
// Each address header of a mail file as Python's mail parser reads it: "Header: name|address; ...".
QStringList addressesAsPythonReadsThem(const QString& file)
{
    QProcess python;
    // Runs python3 from PATH with the script inline and the draft as sys.argv[1]. Each header
    // prints display-name|address pairs; an address with no name gives an empty name before the
    // bar.
    python.start(QStringLiteral("python3"),
                 {QStringLiteral("-c"),
                  QStringLiteral("import sys, email, email.policy\n"
                                 "m = email.message_from_binary_file(open(sys.argv[1], 'rb'), policy=email.policy.default)\n"
                                 "for h in ('To', 'Cc', 'Bcc'):\n"
                                 "    v = m[h]\n"
                                 "    print(h + ': ' + '; '.join(a.display_name + '|' + a.addr_spec for a in (v.addresses if v else ())))\n"),
                  file});
    // A run that does not finish within 30 seconds gives one line that matches no expected list.
    if (!python.waitForFinished(30000))
        return {QStringLiteral("python3 did not finish")};
    // Output is split at newlines with blank lines dropped. A missing header still prints its
    // line, with nothing after the colon.
    return QString::fromUtf8(python.readAllStandardOutput()).split(QLatin1Char('\n'), Qt::SkipEmptyParts);
}
} // namespace

TEST(OutlookMail, ADraftKeepsEveryRecipientWithItsNameAndNoDraftOverwritesAnother)
{
    testsupport::TempFolder folder;
    // Sets the shared draft folder for this test's scope.
    testsupport::ScopedValue drafts(office::mailDraftFolder(), folder.file("Drafts"));

    MSOUTLOOKCLASS o;
    o.INIT(nullptr, 50, 1, 1, 0);
    o.CREATEITEM("Mail");
    // Display names hold a comma, a semicolon and backslash-escaped quotes inside quotes. SETCC
    // shows that a comma outside quotes also separates recipients. Python must read each back as
    // one recipient, with the quoting removed.
    o.SETTO(QString::fromUtf8("\"Horvat, Ana\" <ana@example.hr>; Ivo Ivić <ivo@example.hr>"));
    o.SETCC(QString::fromUtf8("\"Kovač; Marko\" <marko@example.hr>, cc@example.hr"));
    o.SETBCC(QString::fromUtf8("tajna@example.hr; \"Đuro \\\"Mali\\\" Šarić\" <duro@example.hr>"));
    o.SETSUBJECT("Ponuda");
    const QString id = o.SAVE();
    ASSERT_FALSE(o.failed()) << o.lastError().toStdString();
    EXPECT_EQ(addressesAsPythonReadsThem(folder.file("Drafts/" + id + ".eml")),
              (QStringList{QString::fromUtf8("To: Horvat, Ana|ana@example.hr; Ivo Ivić|ivo@example.hr"),
                           QString::fromUtf8("Cc: Kovač; Marko|marko@example.hr; |cc@example.hr"),
                           QString::fromUtf8("Bcc: |tajna@example.hr; Đuro \"Mali\" Šarić|duro@example.hr")}));

    // Several objects saving at once, many in one millisecond: every draft is its own file.
    std::vector<std::unique_ptr<MSOUTLOOKCLASS>> writers;
    for (int w = 0; w < 4; ++w) {
        writers.push_back(std::make_unique<MSOUTLOOKCLASS>());
        writers.back()->INIT(nullptr, 50, 1, 1, 0);
    }
    QSet<QString> ids{id};
    // 25 rounds by 4 writers saves 100 drafts; with the first one that makes 101 distinct ids and
    // 101 files, so no two saves share an id or overwrite one another.
    for (int round = 0; round < 25; ++round)
        for (auto& w : writers) {
            w->CREATEITEM("Mail");
            w->SETSUBJECT(QStringLiteral("Draft %1").arg(round));
            ids.insert(w->SAVE());
            ASSERT_FALSE(w->failed()) << w->lastError().toStdString();
        }
    EXPECT_EQ(ids.size(), 101);
    EXPECT_EQ(QDir(folder.file("Drafts")).entryList({QStringLiteral("*.eml")}, QDir::Files).size(), 101);
}

namespace {
// A mail file as Python's mail parser reads it: its subject, then each attachment's name and size.
QStringList draftAsPythonReadsIt(const QString& file)
{
    QProcess python;
    // Prints the subject, then one "filename size" line per attachment, where the size is the
    // length of the decoded content.
    python.start(QStringLiteral("/usr/bin/python3"),
                 {QStringLiteral("-c"),
                  QStringLiteral("import sys, email, email.policy\n"
                                 "m = email.message_from_binary_file(open(sys.argv[1], 'rb'), policy=email.policy.default)\n"
                                 "print(m['Subject'])\n"
                                 "for a in m.iter_attachments():\n"
                                 "    print(a.get_filename() + ' ' + str(len(a.get_content())))\n"),
                  file});
    if (!python.waitForFinished(30000))
        return {QStringLiteral("python3 did not finish")};
    return QString::fromUtf8(python.readAllStandardOutput()).split(QLatin1Char('\n'), Qt::SkipEmptyParts);
}
} // namespace

// The draft folder under the data folder is the one the object was made in: drafts saved
// there are found and saved again there after the current folder changes.
TEST(OutlookMail, DraftsStayInTheFolderTheObjectWasMadeIn)
{
    testsupport::TempFolder data, elsewhere;
    // An empty draft folder setting makes the object use Email/Drafts under the working folder it
    // was made in.
    testsupport::ScopedValue drafts(office::mailDraftFolder(), QString());
    // The working folder is data for this scope, and is restored when the scope ends.
    const testsupport::CwdGuard inData(data.path());
    MSOUTLOOKCLASS o;
    o.INIT(nullptr, 50, 1, 1, 0);
    o.CREATEITEM("Mail");
    o.SETSUBJECT(QString::fromUtf8("Prvi nacrt"));
    const QString id = o.SAVE();
    ASSERT_FALSE(o.failed()) << o.lastError().toStdString();
    const QString draft = data.file("Email/Drafts/" + id + ".eml");
    ASSERT_TRUE(QFile::exists(draft));

    // Once the working folder moves, the object must still find and save the draft under data, and
    // must create no Email folder in the new place.
    const testsupport::CwdGuard moved(elsewhere.path());
    // A fresh unsaved item is current first, so SEARCH has to replace it with the saved draft.
    o.CREATEITEM("Mail");
    o.SEARCH(id);
    ASSERT_FALSE(o.failed()) << o.lastError().toStdString();
    EXPECT_EQ(o.GETSUBJECT(), QString::fromUtf8("Prvi nacrt"));
    o.SETSUBJECT(QString::fromUtf8("Prvi nacrt, dopunjen"));
    // Saving a draft that was found keeps its id, so the same file is written over.
    EXPECT_EQ(o.SAVE(), id);
    EXPECT_EQ(draftAsPythonReadsIt(draft), QStringList{QString::fromUtf8("Prvi nacrt, dopunjen")});
    EXPECT_FALSE(QDir(elsewhere.file("Email")).exists());
}

TEST(OutlookMail, AnotherObjectFindsChangesAndDeletesASavedDraftByItsId)
{
    testsupport::TempFolder folder;
    testsupport::ScopedValue drafts(office::mailDraftFolder(), folder.file("Drafts"));
    // The attachment is 16 bytes of leading text plus 3000 x's, 3016 bytes, which is the decoded
    // size Python must report below.
    folder.write("ponuda.pdf", QByteArray("%PDF-1.4 ponuda ") + QByteArray(3000, 'x'));

    MSOUTLOOKCLASS writer;
    writer.INIT(nullptr, 50, 1, 1, 0);
    writer.CREATEITEM("Mail");
    writer.SETTO(QString::fromUtf8("\"Horvat, Ana\" <ana@example.hr>; Ivo Ivić <ivo@example.hr>"));
    writer.SETCC("cc@example.hr");
    writer.SETBCC(QString::fromUtf8("Đuro Šarić <duro@example.hr>"));
    writer.SETSUBJECT(QString::fromUtf8("Ponuda za Čakovec"));
    writer.SETBODY(QString::fromUtf8("Poštovani, šaljem ponudu."));
    writer.ADDATTACH(folder.file("ponuda.pdf"));
    const QString id = writer.SAVE();
    ASSERT_FALSE(writer.failed()) << writer.lastError().toStdString();
    const QString draft = folder.file("Drafts/" + id + ".eml");

    // A second object reads the draft from its file, with all it holds.
    MSOUTLOOKCLASS other;
    other.INIT(nullptr, 50, 1, 1, 0);
    // A separate object that shares only the draft folder finds the draft by id alone.
    other.SEARCH(id);
    ASSERT_FALSE(other.failed()) << other.lastError().toStdString();
    EXPECT_EQ(other.GETENTRYID(), id);
    EXPECT_EQ(other.GETSUBJECT(), QString::fromUtf8("Ponuda za Čakovec"));
    // GETTO gives the recipients back as they were set, quoting included.
    EXPECT_EQ(other.GETTO(), QString::fromUtf8("\"Horvat, Ana\" <ana@example.hr>; Ivo Ivić <ivo@example.hr>"));
    EXPECT_EQ(other.GETCC(), "cc@example.hr");
    EXPECT_EQ(other.GETBCC(), QString::fromUtf8("Đuro Šarić <duro@example.hr>"));
    EXPECT_TRUE(other.GETBODY().contains(QString::fromUtf8("šaljem ponudu"))) << other.GETBODY().toStdString();

    // Finished there, it is saved over the same draft and keeps its attachment.
    other.SETSUBJECT(QString::fromUtf8("Ponuda za Čakovec, dopunjena"));
    // Saving keeps the id and carries the attachment over from the file, and the folder still
    // holds only that one draft.
    EXPECT_EQ(other.SAVE(), id);
    ASSERT_FALSE(other.failed()) << other.lastError().toStdString();
    EXPECT_EQ(QDir(folder.file("Drafts")).entryList({QStringLiteral("*.eml")}, QDir::Files), QStringList{id + ".eml"});
    EXPECT_EQ(draftAsPythonReadsIt(draft), (QStringList{QString::fromUtf8("Ponuda za Čakovec, dopunjena"), "ponuda.pdf 3016"}));
    // A draft is no task to be marked complete: that is said, and the draft stays.
    other.clearError();
    // A mail draft is refused by MARKCOMPLETE with an error starting "only a task", and the file
    // is left in place.
    other.MARKCOMPLETE(id);
    EXPECT_TRUE(other.lastError().startsWith("only a task")) << other.lastError().toStdString();
    EXPECT_TRUE(QFile::exists(draft));

    // A third object deletes it by its id; then no object finds it, the one that wrote it neither.
    MSOUTLOOKCLASS third;
    third.INIT(nullptr, 50, 1, 1, 0);
    // The third object deletes by id without searching for the draft first.
    third.DELETE(id);
    EXPECT_FALSE(third.failed()) << third.lastError().toStdString();
    EXPECT_FALSE(QFile::exists(draft));
    // Every object fails the search afterwards, including those that once had the draft current,
    // and is left with no current item.
    for (MSOUTLOOKCLASS* o : {&writer, &other, &third}) {
        o->clearError();
        o->SEARCH(id);
        EXPECT_TRUE(o->failed());
        EXPECT_TRUE(o->OBJECT.isEmpty());
    }

    // An id names a draft of the folder and nothing else.
    folder.write("draft-outside.eml", "To: x@example.hr\r\n\r\nx");
    for (const char* wrong : {"../draft-outside", "draft-../../draft-outside", "draft-x/../../draft-outside", "/etc/passwd"}) {
        other.clearError();
        other.SEARCH(wrong);
        EXPECT_TRUE(other.failed()) << wrong;
        EXPECT_TRUE(other.OBJECT.isEmpty()) << wrong;
    }
}

TEST(OutlookMail, ADraftChangedElsewhereIsReadAgainNeverSavedOver)
{
    testsupport::TempFolder folder;
    testsupport::ScopedValue drafts(office::mailDraftFolder(), folder.file("Drafts"));
    MSOUTLOOKCLASS writer, other;
    writer.INIT(nullptr, 50, 1, 1, 0);
    other.INIT(nullptr, 50, 1, 1, 0);
    writer.CREATEITEM("Mail");
    writer.SETTO("ana@example.hr");
    writer.SETSUBJECT("Ponuda");
    const QString id = writer.SAVE();
    ASSERT_FALSE(writer.failed()) << writer.lastError().toStdString();
    const QString draft = folder.file("Drafts/" + id + ".eml");
    other.SEARCH(id);
    ASSERT_EQ(other.GETSUBJECT(), "Ponuda");

    // The writer changes the draft; the other object's copy is now old and is not saved over it.
    writer.SETSUBJECT(QString::fromUtf8("Ponuda, čišća"));
    writer.SAVE();
    ASSERT_FALSE(writer.failed()) << writer.lastError().toStdString();
    const QByteArray changed = folder.read("Drafts/" + id + ".eml");
    other.SETBODY("Dodatak");
    // The other object's copy was read before the writer's save, so its SAVE is refused with the
    // checked error text, and the file keeps exactly the bytes the writer saved.
    other.SAVE();
    EXPECT_TRUE(other.lastError().contains(QStringLiteral("promijenio drugi program"))) << other.lastError().toStdString();
    EXPECT_EQ(folder.read("Drafts/" + id + ".eml"), changed);

    // Looked up again, it is the draft as saved, and the change goes on from there.
    other.clearError();
    // Searching again reads the current file, so the body is set once more on top of the writer's
    // subject and this SAVE keeps the id.
    other.SEARCH(id);
    EXPECT_EQ(other.GETSUBJECT(), QString::fromUtf8("Ponuda, čišća"));
    other.SETBODY("Dodatak");
    EXPECT_EQ(other.SAVE(), id);
    ASSERT_FALSE(other.failed()) << other.lastError().toStdString();
    EXPECT_EQ(draftAsPythonReadsIt(draft).value(0), QString::fromUtf8("Ponuda, čišća"));
    // The writer, whose copy is old now, reads it again when it asks for it by its id.
    writer.SEARCH(id);
    EXPECT_TRUE(writer.GETBODY().contains("Dodatak")) << writer.GETBODY().toStdString();
}

// Every operation of the class against the paths it sends, on a current item "I" and folders
// named after their fields.
TEST(OutlookProtocol, EveryOperationBuildsItsPath)
{
    struct Case {
        const char* name;
        std::function<void(MSOUTLOOKCLASS&)> call;
        QStringList expected;
    };
    // A text property: its setter writes and its getter reads the member.
#define TEXT(STEM, MEMBER)                                                                                             \
    {#STEM, [](MSOUTLOOKCLASS& o) { o.SET##STEM("v"); o.GET##STEM(); }, {"write I" MEMBER " := v", "read I" MEMBER}}
// Like TEXT, but with the number 7 written and read back.
#define NUMBER(STEM, MEMBER)                                                                                           \
    {#STEM, [](MSOUTLOOKCLASS& o) { o.SET##STEM(7); o.GET##STEM(); }, {"write I" MEMBER " := 7", "read I" MEMBER}}
// A getter alone, which reads one member of the current item.
#define READ(NAME, MEMBER) {#NAME, [](MSOUTLOOKCLASS& o) { o.NAME(); }, {"read I" MEMBER}}
// Count, the second item, a find and a find-next on the folder handle. OBJECT is set back to "I"
// before each find so every find starts from the same current item.
#define FOLDER(STEM, PLURAL, FIELD)                                                                                    \
    {#STEM, [](MSOUTLOOKCLASS& o) { o.GET##PLURAL##COUNT(); o.GET##STEM(2); o.OBJECT = "I"; o.FIND##STEM("[Subject] = 'a'"); o.OBJECT = "I"; o.FINDNEXT##STEM(); }, \
     {"read " FIELD ".Count", "read " FIELD ".Item(2)", "read " FIELD ".Find(\"[Subject] = 'a'\")", "read " FIELD ".FindNext()"}}
// Every filter value holds a single quote, to check that each filter doubles it.
#define FINDBY(NAME, FIELD, FILTER) {#NAME, [](MSOUTLOOKCLASS& o) { o.NAME("x'y"); }, {"read " FIELD ".Find(\"[" FILTER "] = 'x''y'\")"}}
    // The member texts are exactly those the class sends, odd capitals included (.Fullname,
    // .Email2Address, .CC), and BEEPER writes .CallbackTelephoneNumber. SEARCH trims trailing
    // spaces from the id, and MARKCOMPLETE with an id looks it up and then marks the item found.
    // CREATEITEM sends the number listed for each type in any letter case, and START sets the
    // program id and locale.
    const std::vector<Case> cases = {
        TEXT(SUBJECT, ".Subject"), TEXT(BODY, ".Body"), TEXT(COMPANIES, ".Companies"), TEXT(BILLING, ".BillingInformation"),
        TEXT(MILEAGE, ".Mileage"), TEXT(TO, ".To"), TEXT(FROM, ".From"), TEXT(CC, ".CC"), TEXT(BCC, ".BCC"),
        TEXT(STARTDATE, ".StartDate"), TEXT(DUEDATE, ".DueDate"), TEXT(DATECOMPLETED, ".DateCompleted"),
        TEXT(ACCOUNT, ".Account"), TEXT(ANNIVERSARY, ".Anniversary"), TEXT(ASSISTANTNAME, ".AssistantName"),
        TEXT(ASSISTANTPHONE, ".AssistantTelephoneNumber"), TEXT(BEEPER, ".CallbackTelephoneNumber"),
        TEXT(BIRTHDAY, ".Birthday"), TEXT(BUSINESSADDRESS, ".BusinessAddress"), TEXT(BUSINESSCITY, ".BusinessAddressCity"),
        TEXT(BUSINESSCOUNTRY, ".BusinessAddressCountry"), TEXT(BUSINESSFAX, ".BusinessFaxNumber"),
        TEXT(BUSINESSHOMEPAGE, ".BusinessHomePage"), TEXT(BUSINESSPCODE, ".BusinessAddressPostalCode"),
        TEXT(BUSINESSPHONE, ".BusinessTelephoneNumber"), TEXT(BUSINESSPHONE2, ".Business2TelephoneNumber"),
        TEXT(BUSINESSSTATE, ".BusinessAddressState"), TEXT(BUSINESSSTREET, ".BusinessAddressStreet"),
        TEXT(COMPANYNAME, ".CompanyName"), TEXT(CUSTOMERID, ".CustomerID"), TEXT(DEPARTMENT, ".Department"),
        TEXT(EMAIL1, ".EMail1Address"), TEXT(EMAIL2, ".Email2Address"), TEXT(EMAIL3, ".Email3Address"),
        TEXT(EMAILNAME1, ".Email1DisplayName"), TEXT(EMAILNAME2, ".Email2DisplayName"), TEXT(EMAILNAME3, ".Email3DisplayName"),
        TEXT(FTPSITE, ".FTPSite"), TEXT(FIRSTNAME, ".FirstName"), TEXT(FULLNAME, ".Fullname"), TEXT(HOMEADDRESS, ".HomeAddress"),
        TEXT(HOMECITY, ".HomeAddressCity"), TEXT(HOMECOUNTRY, ".HomeAddressCountry"), TEXT(HOMEFAX, ".HomeFaxNumber"),
        TEXT(HOMEPCODE, ".HomeAddressPostalCode"), TEXT(HOMEPHONE, ".HomeTelephoneNumber"),
        TEXT(HOMEPHONE2, ".Home2TelephoneNumber"), TEXT(HOMESTATE, ".HomeAddressState"), TEXT(HOMESTREET, ".HomeAddressStreet"),
        TEXT(MOBILEPHONE, ".MobileTelephoneNumber"),
        NUMBER(SENSITIVITY, ".Sensitivity"), NUMBER(IMPORTANCE, ".Importance"), NUMBER(STATUS, ".Status"),
        NUMBER(PERCENTCOMPLETE, ".PercentComplete"), NUMBER(ORDINAL, ".Ordinal"), NUMBER(TOTALWORK, ".TotalWork"),
        NUMBER(ACTUALWORK, ".ActualWork"), NUMBER(WIDTH, ".Width"), NUMBER(HEIGHT, ".Height"), NUMBER(TOP, ".Top"),
        NUMBER(LEFT, ".Left"), NUMBER(POSTITCOLOR, ".Color"),
        READ(GETENTRYID, ".EntryId"), READ(GETCOMPANYANDFULLNAME, ".CompanyAndFullName"), READ(GETEMAIL1ID, ".Email1EntryID"),
        READ(GETEMAIL2ID, ".Email2EntryID"), READ(GETEMAIL3ID, ".Email3EntryID"), READ(GETREMINDERSOUND, ".ReminderSoundFile"),
        READ(GETSTART, ".Start"), READ(GETEND, ".End"), READ(GETGENDER, ".Gender"),
        {"SETHTMLBODY", [](MSOUTLOOKCLASS& o) { o.SETHTMLBODY("<p>v</p>"); }, {"write I.HTMLBody := <p>v</p>"}},
        {"SETGENDER", [](MSOUTLOOKCLASS& o) { o.SETGENDER(2); }, {"write I.Gender := 2"}},
        {"SETSTART SETEND", [](MSOUTLOOKCLASS& o) { o.SETSTART("1.3.2024", "10:00"); o.SETEND("1.3.2024", "11:00"); },
         {"write I.Start := 1.3.2024 10:00", "write I.End := 1.3.2024 11:00"}},
        {"SETREMINDER GETREMINDER", [](MSOUTLOOKCLASS& o) { o.SETREMINDER("1.3.2024", "9:30"); o.GETREMINDER(); },
         {"write I.ReminderSet := 1", "write I.ReminderTime := 1.3.2024 9:30", "read I.ReminderSet", "read I.ReminderTime"}},
        {"SETREMINDERSOUND", [](MSOUTLOOKCLASS& o) { o.SETREMINDERSOUND("zvono.wav"); },
         {"write I.ReminderOverrideDefault := 1", "write I.ReminderPlaySound := 1", "write I.ReminderSoundFile := zvono.wav"}},
        {"CUSTOMFIELD", [](MSOUTLOOKCLASS& o) { o.SETCUSTOMFIELD("Šifra", "7"); o.GETCUSTOMFIELD("Šifra"); },
         {"write I.UserProperties(\"Šifra\").Value := 7", "read I.UserProperties(\"Šifra\").Value"}},
        {"ALIGNMENT", [](MSOUTLOOKCLASS& o) { o.SETALIGNMENT(2); o.GETALIGNMENT(); },
         {"write Selection.HorizontalAlignment := 2", "read Selection.HorizontalAlignment"}},
        FOLDER(APPOINTMENT, CALENDAR, "CAL"), FOLDER(CONTACT, CONTACTS, "CON"), FOLDER(JOURNAL, JOURNAL, "JOU"),
        FOLDER(NOTE, NOTES, "NOT"), FOLDER(TASK, TASKS, "TAS"),
        FINDBY(FINDAPPOINTMENTBYSUBJECT, "CAL", "Subject"), FINDBY(FINDCONTACTBYFULLNAME, "CON", "FullName"),
        FINDBY(FINDCONTACTBYEMAIL, "CON", "Email1Address"), FINDBY(FINDCONTACTBYCUSTOMERID, "CON", "CustomerId"),
        FINDBY(FINDCONTACTBYCOMPANY, "CON", "Company"), FINDBY(FINDJOURNALBYSUBJECT, "JOU", "Subject"),
        FINDBY(FINDNOTEBYSUBJECT, "NOT", "Subject"), FINDBY(FINDTASKBYSUBJECT, "TAS", "Subject"),
        FINDBY(FINDTASKBYSTATUS, "TAS", "Status"), FINDBY(FINDTASKBYSTARTDATE, "TAS", "StartDate"),
        FINDBY(FINDTASKBYDUEDATE, "TAS", "DueDate"),
        {"mail folder counts", [](MSOUTLOOKCLASS& o) { o.GETINBOXCOUNT(); o.GETOUTBOXCOUNT(); o.GETSENTMAILCOUNT(); },
         {"read INB.Count", "read OUT.Count", "read SEN.Count"}},
        {"SEARCH", [](MSOUTLOOKCLASS& o) { o.SEARCH("draft-1  "); }, {"read NS.GetItemFromID(\"draft-1\")"}},
        {"SAVE", [](MSOUTLOOKCLASS& o) { o.SAVE(); }, {"read I.Save", "read I.EntryID"}},
        {"SAVEAS", [](MSOUTLOOKCLASS& o) { o.SAVEAS("/tmp/a.msg", 3); }, {"read I.SaveAs(\"/tmp/a.msg\",3)"}},
        {"DISPLAYMESSAGE", [](MSOUTLOOKCLASS& o) { o.DISPLAYMESSAGE(); }, {"read I.Display"}},
        {"SEND", [](MSOUTLOOKCLASS& o) { o.SEND(); }, {"read I.Send"}},
        {"PRINTITEM", [](MSOUTLOOKCLASS& o) { o.PRINTITEM(""); }, {"read I.PrintOut"}},
        {"MARKCOMPLETE by id", [](MSOUTLOOKCLASS& o) { o.MARKCOMPLETE("task-3"); },
         {"read NS.GetItemFromID(\"task-3\")", "read I.MarkComplete"}},
        {"ADDATTACH", [](MSOUTLOOKCLASS& o) { o.ADDATTACH("/tmp/a b.pdf"); }, {"read I.Attachments", "read I.Add(\"/tmp/a b.pdf\")"}},
        {"CREATEITEM", [](MSOUTLOOKCLASS& o) { for (const char* t : {"appointment", "CONTACT", "Journal", "mail", "note", "post", "task"}) o.CREATEITEM(t); },
         {"read CreateItem(1)", "read CreateItem(2)", "read CreateItem(4)", "read CreateItem(0)", "read CreateItem(5)", "read CreateItem(6)",
          "read CreateItem(3)"}},
        {"START", [](MSOUTLOOKCLASS& o) { o.START(); }, {"progid Outlook.Application", "locale 1033"}},
    };
#undef TEXT
#undef NUMBER
#undef READ
#undef FOLDER
#undef FINDBY
    for (const Case& c : cases) {
        // A fresh recorder and object for each case, so each list holds only that case's calls.
        RecordingContainer rec;
        rec.fallback = "I"; // every handle read back is the item "I"
        MSOUTLOOKCLASS o;
        o.setContainer(&rec);
        o.OBJECT = "I";
        o.NAMESPACE = "NS";
        // Each folder handle is named after its field, so a recorded path shows which handle it
        // used.
        o.CALENDAR = "CAL", o.CONTACTS = "CON", o.JOURNAL = "JOU", o.NOTES = "NOT", o.TASKS = "TAS";
        o.INBOX = "INB", o.OUTBOX = "OUT", o.SENTMAIL = "SEN";
        c.call(o);
        EXPECT_EQ(rec.calls, c.expected) << c.name;
    }
}
