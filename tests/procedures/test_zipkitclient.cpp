/*
 * Tests the IZipKitClass wrapper over the registered ZipKit component. Each test builds folders in
 * a temporary directory, registers the component, calls Init, drives the archive with setters,
 * adds and Save, and reads the result back through libzip, independently of the component. A test
 * presenter records every message box, so tests can count "COM Error" reports after calling
 * freshMessages. Event sinks connect through GetInterface to watch progress and overwrite
 * questions, and some of their handlers delete the client or another sink in the middle of a call.
 * Calls follow a fixed order: registration before Init, Init before any member call, and Detach or
 * destruction last.
 */
#include <gtest/gtest.h>

#include "procedures/common/ZipKitClient.h"
#include "runtime/ComponentRegistry.h"
#include "runtime/Dialogs.h"
#include "tests/procedures/test_libservices.h"
#include "tests/support/TestSupport.h"

#include <QDir>
#include <QFileInfo>
#include <QRegularExpression>

#include <functional>
#include <memory>
#include <utility>

#include "protocols/ZipLibrary.h"

using namespace VelmoraDll;
using namespace controls;

namespace {

// The backup window's sink: progress only, with a way to give up.
struct BackupSink : IZipKitEvents {
    // Each percentage in the order it arrives; the backup test expects 0 first, 100 last, and
    // never a step back.
    std::vector<int> progress;
    // When set, every progress callback answers 1 through its out-parameter, which makes Save stop
    // and return E_ABORT.
    bool abort = false;
    void OnArchiveProgress(uint8_t p, int16_t& a) override
    {
        // The answer `a` is left as the component passed it unless abort is set.
        progress.push_back(p);
        if (abort)
            a = 1;
    }
};

QStringList messages()
{
    // Flattens the recorded presenter calls into "caption: text" lines, e.g. "COM Error:
    // IZipKitClass.Save failed (...)", so tests can compare whole reports as strings.
    QStringList out;
    for (const auto& c : testsupport::presenter().calls())
        out << c.caption + QStringLiteral(": ") + c.text;
    return out;
}

QByteArray readEntry(const QString& archive, const QString& name)
{
    // Opens the archive read-only through libzip, apart from the component, and returns one
    // entry's bytes. A missing archive or entry comes back as the marker "<no archive>" or "<no
    // entry>", so it compares like any other value.
    int err = 0;
    // QFile::encodeName gives the local 8-bit path that libzip's C API takes.
    zip_t* za = controls::libzip::api().zip_open(QFile::encodeName(archive).constData(), ZIP_RDONLY, &err);
    if (!za)
        return "<no archive>";
    QByteArray out;
    // Names go in as UTF-8, so entries such as "Files/Slike/Žaba.png" match. An entry that
    // zip_fopen cannot open, such as the encrypted one in the password test, also yields "<no
    // entry>".
    if (zip_file_t* f = controls::libzip::api().zip_fopen(za, name.toUtf8().constData(), 0)) {
        char buf[4096];
        zip_int64_t n;
        // Reads 4096 bytes at a time until zip_fread returns 0 at the end or a negative error. The
        // 300000-byte entry takes 74 reads with data (73 full, the last with 1552 bytes).
        while ((n = controls::libzip::api().zip_fread(f, buf, sizeof buf)) > 0)
            out.append(buf, n);
        controls::libzip::api().zip_fclose(f);
    } else {
        out = "<no entry>";
    }
    // zip_discard closes without writing, so checking an archive never changes it.
    controls::libzip::api().zip_discard(za);
    return out;
}

} // namespace

// The component is registered, but the wrapper has none before Init or after Detach. In that state
// members return E_FAIL, set HR, and show nothing.
TEST(ZipKitClient, WrappersAnswerFailSilentlyWithoutAComponent)
{
    ZipKit::registerComponent();
    libservices_test::freshMessages();
    IZipKitClass zip;
    // Before Init the call fails with no report; HR keeps the failing result.
    EXPECT_EQ(zip.Save(), E_FAIL);
    EXPECT_EQ(zip.HR, E_FAIL);
    ASSERT_EQ(zip.Init(), S_OK);
    EXPECT_FALSE(zip.IsRegistered().isEmpty());
    EXPECT_EQ(zip.Detach(), S_OK);
    // After Detach the wrapper is back in its state before Init, so it fails silently again.
    EXPECT_EQ(zip.SetFileName(QStringLiteral("x.zip")), E_FAIL);
    EXPECT_EQ(zip.ADD_COM(QStringLiteral("x\\*.*"), {}, 0), E_FAIL);
    EXPECT_TRUE(messages().isEmpty());
}

TEST(ZipKitClient, BackupSequenceWithProgressAndOneReportPerFailure)
{
    testsupport::TempFolder t;
    // 300000 bytes gives Save more than one progress step; the Croatian letters check UTF-8 entry
    // names.
    t.write("data/Files/Database.db", QByteArray(300000, 'x'));
    t.write("data/Files/Slike/Žaba.png", "png");
    t.write("other/Bilješke/ćevapi.txt", "mljac");
    ZipKit::registerComponent();
    // Only the destination folder is made; the archive itself does not exist before Save.
    const QString archive = t.file("dest/Velmora_20261210_1300.zip");
    QDir().mkpath(t.file("dest"));

    libservices_test::freshMessages();
    IZipKitClass zip;
    BackupSink sink;
    ASSERT_EQ(zip.Init(), S_OK);
    ASSERT_EQ(sink.Connect(zip.GetInterface()), S_OK);
    // CREF counts references: the sink's own plus the one the component keeps after Connect.
    // Disconnect brings it back to 1.
    EXPECT_EQ(sink.CREF, 2) << "the component holds the sink";
    zip.SetFileName(archive);
    // AutoSave 0 holds every change until Save is called.
    zip.SetAutoSave(0);
    // As the entries checked below show, with this value each added folder's own name starts its
    // entries ("Files/...", "other/..."). Compare 8 in TheMembersWorkOnTheArchive.
    zip.SetStoreOptions(24);
    zip.SetExtractOptions(1);
    // The folder is a native path followed by the "\\*.*" wildcard that the callers append.
    EXPECT_EQ(zip.ADD_COM(t.file("data/Files") + "\\*.*", QString(), 0), S_OK);
    EXPECT_EQ(zip.ADD_COM(t.file("other") + "\\*.*", QString(), 0), S_OK);
    ASSERT_EQ(zip.Save(), S_OK);
    EXPECT_TRUE(messages().isEmpty()) << messages().join('\n').toStdString();
    // At least two reports are needed, so that a first of 0 and a last of 100 are distinct calls.
    ASSERT_GE(sink.progress.size(), 2u);
    EXPECT_EQ(sink.progress.front(), 0);
    EXPECT_EQ(sink.progress.back(), 100);
    EXPECT_TRUE(std::is_sorted(sink.progress.begin(), sink.progress.end()));
    EXPECT_EQ(readEntry(archive, "Files/Database.db"), QByteArray(300000, 'x'));
    EXPECT_EQ(readEntry(archive, "Files/Slike/Žaba.png"), QByteArray("png"));
    EXPECT_EQ(readEntry(archive, "other/Bilješke/ćevapi.txt"), QByteArray("mljac"));

    // An unwritable destination: one report naming the call, the failure returned.
    zip.SetFileName(t.file("nema/x.zip"));
    // This add succeeds; the return is ignored because the failure under test belongs to Save.
    zip.ADD_COM(t.file("other") + "\\*.*", QString(), 0);
    EXPECT_EQ(zip.Save(), E_FAIL);
    EXPECT_EQ(zip.HR, E_FAIL);
    const QStringList shown = messages();
    // One failing Save gives exactly one box, with the reason in parentheses after "failed".
    ASSERT_EQ(shown.size(), 1);
    EXPECT_TRUE(shown[0].startsWith(QStringLiteral("COM Error: IZipKitClass.Save failed (")))
        << shown[0].toStdString();
    EXPECT_TRUE(shown[0].endsWith(')'));

    // The user gives up: the sink's answer stops the archive, and nothing is left behind.
    libservices_test::freshMessages();
    // From now on the first progress callback asks the component to give up.
    sink.abort = true;
    const QString cancelled = t.file("dest/cancelled.zip");
    zip.SetFileName(cancelled);
    zip.ADD_COM(t.file("data/Files") + "\\*.*", QString(), 0);
    EXPECT_EQ(zip.Save(), E_ABORT);
    // A cancelled Save leaves no file at its destination.
    EXPECT_FALSE(QFileInfo::exists(cancelled));

    EXPECT_EQ(sink.Disconnect(zip.GetInterface()), S_OK);
    // After Disconnect only the sink's own reference remains.
    EXPECT_EQ(sink.CREF, 1);
    EXPECT_EQ(zip.Detach(), S_OK);
}

TEST(ZipKitClient, CreationFailureIsReportedWithTheComponentMissing)
{
    // With the progId unregistered, Init cannot create the component.
    auto& registry = vrt::ComponentRegistry::instance();
    registry.unregister(ZipKit::progId());
    libservices_test::freshMessages();
    IZipKitClass zip;
    // Unlike member calls without a component, a failed creation is reported: one box with the
    // code in hex, 80040154 for REGDB_E_CLASSNOTREG.
    EXPECT_EQ(zip.Init(), REGDB_E_CLASSNOTREG);
    EXPECT_TRUE(zip.IsRegistered().isEmpty());
    // The later Save fails silently, so the creation report stays the only message.
    EXPECT_EQ(zip.Save(), E_FAIL);
    // Restores the registration for the tests that follow.
    ZipKit::registerComponent();
    EXPECT_EQ(messages(), QStringList{QStringLiteral("COM Error: IZipKitClass.Init: CoCreateInstance failed (80040154)")});
}

TEST(ZipKitClient, SinkGoneBeforeTheComponentIsNeverCalled)
{
    testsupport::TempFolder t;
    t.write("d/a.txt", "a");
    ZipKit::registerComponent();
    IZipKitClass zip;
    ASSERT_EQ(zip.Init(), S_OK);
    {
        BackupSink sink;
        ASSERT_EQ(sink.Connect(zip.GetInterface()), S_OK);
    }
    zip.SetFileName(t.file("a.zip"));
    zip.SetAutoSave(0);
    // No wildcard here: the folder itself is added.
    zip.ADD_COM(t.file("d"), {}, 0);
    EXPECT_EQ(zip.Save(), S_OK);

    // The component going first leaves a sink that can still be destroyed.
    auto* sink = new BackupSink;
    ASSERT_EQ(sink->Connect(zip.GetInterface()), S_OK);
    zip.Detach();
    delete sink;
}

TEST(ZipKitClient, TypedAnswersBecomeTheAutomationsResultCodes)
{
    testsupport::TempFolder t;
    t.write("d/a.txt", "a");
    ZipKit::registerComponent();
    IZipKitClass zip;
    ASSERT_EQ(zip.Init(), S_OK);
    // Set to 0 as with the second client in the password test, where the calls are expected to
    // fail.
    zip.DEBUG = 0;
    zip.SetFileName(t.file("a.zip"));
    zip.SetAutoSave(0);
    struct Case {
        const char* what;
        std::function<HRESULT()> call;
        HRESULT expected;
        const char* description; // the start of what the failure leaves, empty for none
    };
    // The cases run in order on one wrapper and share its state. Save with nothing added is
    // S_FALSE, the failing adds leave nothing behind, and each success must clear the description
    // left by the failure before it.
    const Case cases[] = {
        {"nothing added yet", [&] { return zip.Save(); }, S_FALSE, ""},
        {"attributes", [&] { return zip.ADD_COM(t.file("d"), {}, 7); }, E_INVALIDARG, "Unsupported attributes: 7"},
        {"missing folder", [&] { return zip.ADD_COM(t.file("nema") + "\\*.*", {}, 0); }, E_FAIL,
         "/nema: No such folder"},
        {"unsafe entry name", [&] { return zip.AddFileAs(t.file("d/a.txt"), "../x"); }, E_FAIL,
         "../x: Name outside"},
        {"added", [&] { return zip.ADD_COM(t.file("d"), {}, 0); }, S_OK, ""},
        {"saved", [&] { return zip.Save(); }, S_OK, ""},
    };
    for (const Case& c : cases) {
        EXPECT_EQ(c.call(), c.expected) << c.what;
        QString text;
        zip.GetErrorDescription(text);
        // A non-empty description must appear in the text; an empty one ("") requires the text to
        // be empty.
        if (*c.description)
            EXPECT_TRUE(text.contains(QString::fromUtf8(c.description))) << c.what << ": " << text.toStdString();
        else
            EXPECT_TRUE(text.isEmpty()) << c.what << ": " << text.toStdString();
    }
    // Starting at -1 shows that Count writes its result: the one successful add gives 1.
    int32_t count = -1;
    EXPECT_EQ(zip.Count(&count), S_OK);
    EXPECT_EQ(count, 1);
    // A file that exists but is no archive makes Count fail, yet it still writes 0.
    zip.SetFileName(t.file("d/a.txt"));
    EXPECT_EQ(zip.Count(&count), E_FAIL) << "a file that is no archive";
    EXPECT_EQ(count, 0);
}

namespace {

// Pairs a member's name, used in failure messages, with a call that works on any wrapper.
struct Member {
    const char* name;
    std::function<HRESULT(IZipKitClass&)> call;
};

// Every member of the interface in its order, each called with harmless arguments.
std::vector<Member> everyMember(const QString& folder)
{
    // The out-parameters are static, so the lambdas need not capture them and the returned vector
    // can outlive this call; only `folder` is captured, by copy.
    static int16_t b;
    static int32_t n;
    static uint8_t u;
    static QString text;
    static QByteArray bytes;
    static ZipItem item;
    static std::vector<ZipItem> items;
    // The list must hold 57 entries; the test asserts that count before using it.
    return {
        {"ADD_COM", [=](IZipKitClass& z) { return z.ADD_COM(folder, {}, 0); }},
        {"AddFromStream", [](IZipKitClass& z) { return z.AddFromStream("a.txt", QByteArray("a")); }},
        {"GetAutoSave", [](IZipKitClass& z) { return z.GetAutoSave(&b); }},
        {"SetAutoSave", [](IZipKitClass& z) { return z.SetAutoSave(0); }},
        {"GetBaseDirectory", [](IZipKitClass& z) { return z.GetBaseDirectory(&text); }},
        {"SetBaseDirectory", [=](IZipKitClass& z) { return z.SetBaseDirectory(folder); }},
        {"ClearTags", [](IZipKitClass& z) { return z.ClearTags(); }},
        {"GetCompressionMethodToUse", [](IZipKitClass& z) { return z.GetCompressionMethodToUse(&n); }},
        {"SetCompressionMethodToUse", [](IZipKitClass& z) { return z.SetCompressionMethodToUse(8); }},
        {"Count", [](IZipKitClass& z) { return z.Count(&n); }},
        {"GetDeflateOption", [](IZipKitClass& z) { return z.GetDeflateOption(&n); }},
        {"SetDeflateOption", [](IZipKitClass& z) { return z.SetDeflateOption(0); }},
        {"Delete", [](IZipKitClass& z) { return z.Delete("*.*", {}); }},
        {"DeleteAt", [](IZipKitClass& z) { return z.DeleteAt(0); }},
        {"DeleteTaggedItems", [](IZipKitClass& z) { return z.DeleteTaggedItems(); }},
        {"GetDOSMode", [](IZipKitClass& z) { return z.GetDOSMode(&b); }},
        {"SetDOSMode", [](IZipKitClass& z) { return z.SetDOSMode(0); }},
        {"Extract", [=](IZipKitClass& z) { return z.Extract("*.*", folder); }},
        {"ExtractAt", [=](IZipKitClass& z) { return z.ExtractAt(0, folder); }},
        {"GetExtractOptions", [](IZipKitClass& z) { return z.GetExtractOptions(&n); }},
        {"SetExtractOptions", [](IZipKitClass& z) { return z.SetExtractOptions(1); }},
        {"ExtractTaggedItems", [](IZipKitClass& z) { return z.ExtractTaggedItems(); }},
        {"GetFileName", [](IZipKitClass& z) { return z.GetFileName(&text); }},
        {"SetFileName", [](IZipKitClass& z) { return z.SetFileName("x.zip"); }},
        {"Find", [](IZipKitClass& z) { return z.Find("a.txt", &n); }},
        {"Freshen", [=](IZipKitClass& z) { return z.Freshen(folder, {}); }},
        {"FreshenTaggedItems", [](IZipKitClass& z) { return z.FreshenTaggedItems(); }},
        {"Item_COM", [](IZipKitClass& z) { return z.Item_COM(0, &item); }},
        {"GetLogFile", [](IZipKitClass& z) { return z.GetLogFile(&text); }},
        {"SetLogFile", [](IZipKitClass& z) { return z.SetLogFile({}); }},
        {"GetLogging", [](IZipKitClass& z) { return z.GetLogging(&b); }},
        {"SetLogging", [](IZipKitClass& z) { return z.SetLogging(0); }},
        {"GetPassword", [](IZipKitClass& z) { return z.GetPassword(&text); }},
        {"SetPassword", [](IZipKitClass& z) { return z.SetPassword({}); }},
        {"GetPasswordRetries", [](IZipKitClass& z) { return z.GetPasswordRetries(&u); }},
        {"SetPasswordRetries", [](IZipKitClass& z) { return z.SetPasswordRetries(0); }},
        {"Replace", [=](IZipKitClass& z) { return z.Replace(folder); }},
        {"Save", [](IZipKitClass& z) { return z.Save(); }},
        {"Spanned", [](IZipKitClass& z) { return z.Spanned(&b); }},
        {"GetSpanningThreshold", [](IZipKitClass& z) { return z.GetSpanningThreshold(&n); }},
        {"SetSpanningThreshold", [](IZipKitClass& z) { return z.SetSpanningThreshold(0); }},
        {"Status", [](IZipKitClass& z) { return z.Status(&n); }},
        {"GetStoreOptions", [](IZipKitClass& z) { return z.GetStoreOptions(&n); }},
        {"SetStoreOptions", [](IZipKitClass& z) { return z.SetStoreOptions(24); }},
        {"TagItems", [](IZipKitClass& z) { return z.TagItems("*.*"); }},
        {"GetTempDirectory", [](IZipKitClass& z) { return z.GetTempDirectory(&text); }},
        {"SetTempDirectory", [](IZipKitClass& z) { return z.SetTempDirectory({}); }},
        {"TestTaggedItems", [](IZipKitClass& z) { return z.TestTaggedItems(); }},
        {"UntagItems", [](IZipKitClass& z) { return z.UntagItems("*.*"); }},
        {"GetZipFileComment", [](IZipKitClass& z) { return z.GetZipFileComment(&text); }},
        {"SetZipFileComment", [](IZipKitClass& z) { return z.SetZipFileComment({}); }},
        {"_NewEnum", [](IZipKitClass& z) { return z._NewEnum(&items); }},
        {"ExtractToStream", [](IZipKitClass& z) { return z.ExtractToStream("a.txt", &bytes); }},
        {"GetCompressionType", [](IZipKitClass& z) { return z.GetCompressionType(&n); }},
        {"SetCompressionType", [](IZipKitClass& z) { return z.SetCompressionType(0); }},
        {"GetTarAutoHandle", [](IZipKitClass& z) { return z.GetTarAutoHandle(&b); }},
        {"SetTarAutoHandle", [](IZipKitClass& z) { return z.SetTarAutoHandle(0); }},
    };
}

void touchLater(const QString& path, const QByteArray& content, int seconds)
{
    // Writes the content, then moves the modification time `seconds` ahead. Freshen then sees the
    // file as newer than its archived copy even within the same second. A failed ASSERT returns
    // from this function early.
    QFile f(path);
    ASSERT_TRUE(f.open(QIODevice::WriteOnly | QIODevice::Truncate));
    f.write(content);
    ASSERT_TRUE(f.flush()); // the time set after the last write
    ASSERT_TRUE(f.setFileTime(QDateTime::currentDateTime().addSecs(seconds), QFileDevice::FileModificationTime));
}

QStringList namesOf(IZipKitClass& zip)
{
    // Lists the entries through _NewEnum and marks tagged ones with "*" (a tagged a.txt becomes
    // "a.txt*"). Sorting makes the result independent of storage order.
    std::vector<ZipItem> items;
    EXPECT_EQ(zip._NewEnum(&items), S_OK);
    QStringList names;
    for (const ZipItem& i : items)
        names << i.name + (i.tagged ? "*" : "");
    names.sort();
    return names;
}

} // namespace

TEST(ZipKitClient, EveryMemberAnswersFailSilentlyBeforeInitAndAfterDetach)
{
    testsupport::TempFolder t;
    ZipKit::registerComponent();
    libservices_test::freshMessages();
    // Each member is called with harmless arguments, so any result other than E_FAIL comes from
    // the wrapper, not from bad input.
    const std::vector<Member> members = everyMember(t.file("d"));
    ASSERT_EQ(members.size(), 57u);
    IZipKitClass zip;
    for (int round = 0; round < 2; ++round) {
        for (const Member& m : members) {
            // HR is reset first, so an E_FAIL afterwards proves this member set it.
            zip.HR = S_OK;
            EXPECT_EQ(m.call(zip), E_FAIL) << m.name << " round " << round;
            EXPECT_EQ(zip.HR, E_FAIL) << m.name;
        }
        // Init and Detach between the rounds: the second round runs on a detached wrapper.
        ASSERT_EQ(zip.Init(), S_OK);
        ASSERT_EQ(zip.Detach(), S_OK);
    }
    // Neither state may show any box.
    EXPECT_TRUE(messages().isEmpty()) << messages().join('\n').toStdString();
}

TEST(ZipKitClient, TheMembersWorkOnTheArchive)
{
    testsupport::TempFolder t;
    t.write("d/a.txt", "a");
    t.write("d/b.txt", "bb");
    t.write("d/sub/c.log", "ccc");
    ZipKit::registerComponent();
    libservices_test::freshMessages();
    IZipKitClass zip;
    ASSERT_EQ(zip.Init(), S_OK);
    const QString archive = t.file("a.zip");
    ASSERT_EQ(zip.SetFileName(archive), S_OK);
    ASSERT_EQ(zip.SetAutoSave(0), S_OK);
    ASSERT_EQ(zip.SetStoreOptions(8), S_OK); // subfolders, names from the folder down
    // Method 0 stores entries as they are, so the compressed size checked below equals the size (2
    // bytes for b.txt).
    ASSERT_EQ(zip.SetCompressionMethodToUse(0), S_OK);
    ASSERT_EQ(zip.ADD_COM(t.file("d"), {}, 0), S_OK);
    ASSERT_EQ(zip.AddFromStream("note.txt", QByteArray("zapis")), S_OK);
    ASSERT_EQ(zip.SetZipFileComment(QString::fromUtf8("Kopija čćž")), S_OK);
    int32_t n = -1;
    // Status is 1 while changes wait for Save and 0 once they are written.
    EXPECT_EQ(zip.Status(&n), S_OK);
    EXPECT_EQ(n, 1) << "waiting for Save";
    ASSERT_EQ(zip.Save(), S_OK);
    EXPECT_EQ(zip.Status(&n), S_OK);
    EXPECT_EQ(n, 0);
    // With store option 8, names start below the added folder: "sub/c.log", not "d/sub/c.log".
    EXPECT_EQ(namesOf(zip), QStringList({"a.txt", "b.txt", "note.txt", "sub/c.log"}));
    QString comment;
    EXPECT_EQ(zip.GetZipFileComment(&comment), S_OK);
    EXPECT_EQ(comment, QString::fromUtf8("Kopija čćž"));

    // Find, Item and the stored (not deflated) sizes.
    EXPECT_EQ(zip.Find("B.TXT", &n), S_OK);
    ZipItem item;
    EXPECT_EQ(zip.Item_COM(n, &item), S_OK);
    EXPECT_EQ(item.name, "b.txt");
    EXPECT_EQ(item.size, 2);
    EXPECT_EQ(item.compressedSize, 2);
    // A missing name is S_FALSE with index -1, not a failure, so no box appears.
    EXPECT_EQ(zip.Find("nema.txt", &n), S_FALSE);
    EXPECT_EQ(n, -1);
    QByteArray bytes;
    EXPECT_EQ(zip.ExtractToStream("note.txt", &bytes), S_OK);
    EXPECT_EQ(bytes, "zapis");

    // Tags: tested, extracted into the base folder, untagged.
    ASSERT_EQ(zip.TagItems("*.txt"), S_OK);
    ASSERT_EQ(zip.UntagItems("note.txt"), S_OK);
    EXPECT_EQ(namesOf(zip), QStringList({"a.txt*", "b.txt*", "note.txt", "sub/c.log"}));
    EXPECT_EQ(zip.TestTaggedItems(), S_OK);
    ASSERT_EQ(zip.SetBaseDirectory(t.file("out")), S_OK);
    // Tagged entries go into the base directory, so only a.txt and b.txt appear in "out".
    ASSERT_EQ(zip.ExtractTaggedItems(), S_OK);
    EXPECT_EQ(QDir(t.file("out")).entryList(QDir::Files), QStringList({"a.txt", "b.txt"}));
    ASSERT_EQ(zip.Find("sub/c.log", &n), S_OK);
    // ExtractAt keeps the entry's path and takes only that entry, so c.log lands in at/sub and
    // a.txt is absent.
    ASSERT_EQ(zip.ExtractAt(n, t.file("at")), S_OK);
    EXPECT_TRUE(QFileInfo(t.file("at/sub/c.log")).isFile());
    EXPECT_FALSE(QFileInfo::exists(t.file("at/a.txt")));

    // Freshen takes only newer files the archive already holds; the tagged ones from the base folder.
    touchLater(t.file("d/a.txt"), "novo", 60);
    t.write("d/new.txt", "n");
    ASSERT_EQ(zip.Freshen(t.file("d"), {}), S_OK);
    ASSERT_EQ(zip.Save(), S_OK);
    EXPECT_EQ(readEntry(archive, "a.txt"), "novo");
    EXPECT_EQ(readEntry(archive, "new.txt"), "<no entry>");
    // FreshenTaggedItems reads tagged entries from the base directory, so it points at "d".
    // ClearTags drops the earlier a/b tags before b.txt alone is tagged.
    ASSERT_EQ(zip.SetBaseDirectory(t.file("d")), S_OK);
    ASSERT_EQ(zip.ClearTags(), S_OK);
    ASSERT_EQ(zip.TagItems("b.txt"), S_OK);
    touchLater(t.file("d/b.txt"), "bbb", 60);
    ASSERT_EQ(zip.FreshenTaggedItems(), S_OK);
    ASSERT_EQ(zip.Save(), S_OK);
    EXPECT_EQ(readEntry(archive, "b.txt"), "bbb");

    // Deleting, at an index, by a pattern and by tags.
    ASSERT_EQ(zip.Find("note.txt", &n), S_OK);
    ASSERT_EQ(zip.DeleteAt(n), S_OK);
    ASSERT_EQ(zip.Delete("*.log", {}), S_OK);
    ASSERT_EQ(zip.UntagItems("b.txt"), S_OK);
    ASSERT_EQ(zip.TagItems("a.txt"), S_OK);
    ASSERT_EQ(zip.DeleteTaggedItems(), S_OK);
    EXPECT_EQ(namesOf(zip), QStringList({"b.txt"}));
    EXPECT_TRUE(messages().isEmpty()) << messages().join('\n').toStdString();

    // Nothing to delete is a failure the wrapper reports.
    EXPECT_EQ(zip.Delete("nema*", {}), E_FAIL);
    EXPECT_EQ(messages(), QStringList{"COM Error: IZipKitClass.Delete failed (nema*: No such entry)"});
}

TEST(ZipKitClient, PasswordTemporaryFolderAndLogAreTheArchivesOwn)
{
    testsupport::TempFolder t;
    ZipKit::registerComponent();
    libservices_test::freshMessages();
    QDir().mkpath(t.file("tmp"));
    IZipKitClass zip;
    ASSERT_EQ(zip.Init(), S_OK);
    const QString archive = t.file("s.zip");
    ASSERT_EQ(zip.SetFileName(archive), S_OK);
    ASSERT_EQ(zip.SetAutoSave(0), S_OK);
    ASSERT_EQ(zip.SetLogFile(t.file("zip.log")), S_OK);
    // Here, after SetLogFile, logging is accepted;
    // WhatTheComponentCannotDoIsAFailureNeverASilentSuccess shows the same call refused without a
    // log file.
    ASSERT_EQ(zip.SetLogging(-1), S_OK);
    ASSERT_EQ(zip.SetTempDirectory(t.file("tmp")), S_OK);
    ASSERT_EQ(zip.SetPassword("tajna"), S_OK);
    // The text is stored as UTF-8, as the bytes compared below show.
    ASSERT_EQ(zip.AddFromStream("tajno.txt", QString::fromUtf8("šifra")), S_OK);
    ASSERT_EQ(zip.Save(), S_OK);
    // The temporary folder must be empty again after Save.
    EXPECT_TRUE(QDir(t.file("tmp")).isEmpty()) << "the work copy is gone";
    QByteArray bytes;
    EXPECT_EQ(zip.ExtractToStream("tajno.txt", &bytes), S_OK);
    EXPECT_EQ(bytes, QString::fromUtf8("šifra").toUtf8());
    EXPECT_TRUE(messages().isEmpty()) << messages().join('\n').toStdString();

    // Without the password the entry cannot be read.
    IZipKitClass other;
    ASSERT_EQ(other.Init(), S_OK);
    other.DEBUG = 0;
    ASSERT_EQ(other.SetFileName(archive), S_OK);
    EXPECT_LT(other.ExtractToStream("tajno.txt", &bytes), 0);
    // Plain libzip without the password cannot open the entry either.
    EXPECT_EQ(readEntry(archive, "tajno.txt"), "<no entry>") << "not readable as plain";

    // Two refused calls give two reports; the earlier calls gave none.
    EXPECT_EQ(zip.SetTempDirectory(t.file("nema")), E_FAIL);
    EXPECT_EQ(zip.SetDOSMode(-1), E_NOTIMPL);
    EXPECT_EQ(messages().size(), 2);

    // The log names each member and its outcome, a failure with its reason.
    QFile log(t.file("zip.log"));
    ASSERT_TRUE(log.open(QIODevice::ReadOnly));
    const QString logged = QString::fromUtf8(log.readAll());
    for (const QString& line : {QString("\tSave\tOK"), QString("\tExtractToStream\tOK"),
                                QString("\tSetTempDirectory\tfailed: ") + t.file("nema") + ": No such folder",
                                QString("\tSetDOSMode\tfailed: Short DOS names are not made")})
        EXPECT_TRUE(logged.contains(line)) << line.toStdString() << " in\n" << logged.toStdString();
}

TEST(ZipKitClient, WhatTheComponentCannotDoIsAFailureNeverASilentSuccess)
{
    ZipKit::registerComponent();
    IZipKitClass zip;
    ASSERT_EQ(zip.Init(), S_OK);
    // For each case, `refused` must fail with one reasoned report, and `none` is the neutral value
    // that must succeed afterwards.
    const struct {
        const char* name;
        std::function<HRESULT()> refused, none;
    } cases[] = {
        {"SetDOSMode", [&] { return zip.SetDOSMode(-1); }, [&] { return zip.SetDOSMode(0); }},
        {"SetPasswordRetries", [&] { return zip.SetPasswordRetries(3); }, [&] { return zip.SetPasswordRetries(0); }},
        {"SetSpanningThreshold", [&] { return zip.SetSpanningThreshold(1440000); }, [&] { return zip.SetSpanningThreshold(0); }},
        {"SetCompressionType", [&] { return zip.SetCompressionType(1); }, [&] { return zip.SetCompressionType(0); }},
        {"SetTarAutoHandle", [&] { return zip.SetTarAutoHandle(-1); }, [&] { return zip.SetTarAutoHandle(0); }},
        {"SetCompressionMethodToUse", [&] { return zip.SetCompressionMethodToUse(12); }, [&] { return zip.SetCompressionMethodToUse(8); }},
        {"SetDeflateOption", [&] { return zip.SetDeflateOption(10); }, [&] { return zip.SetDeflateOption(9); }},
        {"SetLogging", [&] { return zip.SetLogging(-1); }, [&] { return zip.SetLogging(0); }},
        {"ExtractTaggedItems", [&] { return zip.ExtractTaggedItems(); }, [&] { return zip.ClearTags(); }},
    };
    for (const auto& c : cases) {
        libservices_test::freshMessages();
        EXPECT_LT(c.refused(), 0) << c.name;
        const QStringList shown = messages();
        ASSERT_EQ(shown.size(), 1) << c.name;
        EXPECT_TRUE(shown[0].startsWith(QStringLiteral("COM Error: IZipKitClass.%1 failed (").arg(c.name))) << shown[0].toStdString();
        // An empty "()" would mean a report with no reason.
        EXPECT_FALSE(shown[0].contains("()")) << "a reason is given: " << shown[0].toStdString();
        EXPECT_EQ(c.none(), S_OK) << c.name;
    }
    int32_t value = -1;
    // The refused 10 left the accepted 9 in place, so a refused value changes no state.
    EXPECT_EQ(zip.GetDeflateOption(&value), S_OK);
    EXPECT_EQ(value, 9);
    // A null out-pointer is E_POINTER.
    EXPECT_EQ(zip.Count(nullptr), E_POINTER);
}

namespace {

// A sink whose handlers run what the test gives them; what it is told goes to `heard`, which
// outlives it.
struct ActingSink : IZipKitEvents {
    // One-shot actions. std::exchange clears the member before the action runs, so each fires at
    // most once.
    std::function<void()> onProgress, onOverwrite;
    // Must point at the test's log before Connect, since both handlers write through it.
    QStringList* heard = nullptr;
    QString name;
    void OnArchiveProgress(uint8_t p, int16_t&) override
    {
        *heard << QStringLiteral("%1 progress %2").arg(name).arg(p);
        if (onProgress)
            std::exchange(onProgress, nullptr)();
    }
    void OnConfirmOverwrite(QString& file, int16_t& confirm) override
    {
        *heard << QStringLiteral("%1 overwrite %2").arg(name, file);
        // The sink always answers yes to overwriting.
        confirm = 1;
        if (onOverwrite)
            std::exchange(onOverwrite, nullptr)();
    }
};

} // namespace

// A handler deleting its client while it saves or extracts: the work stops there, nothing of
// it is left half written, and nothing freed is used. An overwrite question deleting another
// sink: the sink that went is asked nothing more.
TEST(ZipKitClient, AHandlerMayDeleteItsClientOrAnotherSink)
{
    testsupport::TempFolder t;
    // Eight 40000-byte files filled with 'a' to 'h', so f7 holds 'h', as checked for the extract.
    for (int i = 0; i < 8; ++i)
        t.write(QStringLiteral("d/f%1.txt").arg(i), QByteArray(40000, char('a' + i)));
    ZipKit::registerComponent();
    const QString full = t.file("full.zip");
    {
        // A scoped client builds full.zip once; it is the source for the overwrite cases.
        IZipKitClass zip;
        ASSERT_EQ(zip.Init(), S_OK);
        zip.SetFileName(full);
        zip.SetAutoSave(0);
        zip.ADD_COM(t.file("d"), {}, 0);
        ASSERT_EQ(zip.Save(), S_OK);
    }
    enum class Step { Save, Overwrite };
    // Three combinations run: Save deleting the client, and the overwrite question deleting either
    // the client or the second sink.
    for (const Step step : {Step::Save, Step::Overwrite})
        for (const bool client : {true, false}) {
            if (step == Step::Save && !client)
                continue; // another sink deleted by progress: ZipKit.AProgressSinkMayRemoveAnotherOrItself
            SCOPED_TRACE(testing::Message() << (step == Step::Save ? "save" : "overwrite question") << " deleting "
                                            << (client ? "its client" : "another sink"));
            libservices_test::freshMessages();
            QStringList heard;
            auto zip = std::make_unique<IZipKitClass>();
            ASSERT_EQ(zip->Init(), S_OK);
            // first lives on the stack; second is on the heap so the action can delete it. Both
            // write to one `heard`.
            ActingSink first;
            auto second = std::make_unique<ActingSink>();
            first.heard = second->heard = &heard;
            first.name = QStringLiteral("first");
            second->name = QStringLiteral("second");
            ASSERT_EQ(first.Connect(zip->GetInterface()), S_OK);
            ASSERT_EQ(second->Connect(zip->GetInterface()), S_OK);
            // Deletes either the client or the second sink, chosen by this round.
            const auto act = [&] { client ? zip.reset() : second.reset(); };
            const QString target = t.file(client ? "out-client" : "out-sink");
            if (step == Step::Save) {
                first.onProgress = act;
                zip->SetFileName(t.file("saved.zip"));
                zip->SetAutoSave(0);
                zip->ADD_COM(t.file("d"), {}, 0);
                zip->Save();
                EXPECT_FALSE(QFileInfo::exists(t.file("saved.zip"))) << "a save whose client went is not finished";
                EXPECT_TRUE(QDir(t.path()).entryList({"saved.zip*"}, QDir::Files | QDir::Hidden).isEmpty());
            } else {
                for (int i = 0; i < 8; ++i)
                    t.write(QStringLiteral("%1/d/f%2.txt").arg(target.section('/', -1)).arg(i), "kept");
                first.onOverwrite = act;
                zip->SetFileName(full);
                const HRESULT hr = zip->Extract("*.*", target);
                // With only the sink gone, the extract runs on and overwrites every file; with the
                // client gone, f0 keeps its old content.
                if (!client) {
                    EXPECT_EQ(hr, S_OK);
                    EXPECT_EQ(t.read(target.section('/', -1) + "/d/f7.txt"), QByteArray(40000, 'h'));
                } else {
                    EXPECT_EQ(t.read(target.section('/', -1) + "/d/f0.txt"), QByteArray("kept"))
                        << "an answer given as the client went replaces nothing";
                }
            }
            // zip is null exactly when this round deleted the client.
            EXPECT_EQ(bool(zip), !client);
            // The sink deleted is told nothing after; the one left is told no more once its
            // client went.
            const qsizetype at = heard.indexOf(QRegularExpression(step == Step::Save ? "first progress.*" : "first overwrite.*"));
            ASSERT_GE(at, 0) << heard.join(", ").toStdString();
            for (qsizetype i = at + 1; i < heard.size(); ++i) {
                EXPECT_FALSE(heard[i].startsWith("second")) << heard[i].toStdString();
                if (client) {
                    EXPECT_FALSE(heard[i].startsWith("first")) << heard[i].toStdString();
                }
            }
            // Disconnect is only possible while the client exists. Either way CREF must be back to
            // 1, so the component released the sink.
            if (zip) {
                EXPECT_EQ(first.Disconnect(zip->GetInterface()), S_OK);
            }
            EXPECT_EQ(first.CREF, 1) << "the component let go of the sink";
        }
}

namespace {

// The "COM Error" box: while it is open the program's own code runs (its timers), and may
// delete the client whose failure it shows.
struct BoxWhileOpen : testsupport::ScriptedPresenter {
    std::function<void()> whileOpen;
    int message(const vrt::MessageArgs& args) override
    {
        if (whileOpen)
            std::exchange(whileOpen, nullptr)();
        return ScriptedPresenter::message(args);
    }
};

} // namespace

// A client deleted while its failure is shown answers the failure and touches nothing of
// itself: a failing call on the archive, and a creation with no component registered.
TEST(ZipKitClient, TheClientMayGoWhileItsFailureIsShown)
{
    testsupport::TempFolder t;
    t.write("d/a.txt", "a");
    const auto box = std::make_shared<BoxWhileOpen>();
    vrt::setPresenter(box);
    // Restores the scripted presenter and the registration on scope exit, even when an ASSERT ends
    // the test early.
    const testsupport::OnScopeExit scripted(&testsupport::installScriptedPresenter);
    const testsupport::OnScopeExit registered([] { ZipKit::registerComponent(); });
    struct Case {
        const char* what;
        bool creation;
        HRESULT answer;
    };
    // One failing call on the archive and one creation without a component, each with the code it
    // must still return.
    for (const Case& c : {Case{"a failing call", false, E_INVALIDARG}, Case{"a creation", true, REGDB_E_CLASSNOTREG}}) {
        SCOPED_TRACE(c.what);
        ZipKit::registerComponent();
        auto zip = std::make_unique<IZipKitClass>();
        HRESULT hr = S_OK;
        if (c.creation) {
            // Unregistered after the client exists, so that Init itself fails and shows the box.
            vrt::ComponentRegistry::instance().unregister(ZipKit::progId());
            box->whileOpen = [&] { zip.reset(); };
            hr = zip->Init();
        } else {
            ASSERT_EQ(zip->Init(), S_OK);
            zip->SetFileName(t.file("x.zip"));
            box->whileOpen = [&] { zip.reset(); };
            // Attribute 7 is refused with E_INVALIDARG, which opens the box.
            hr = zip->ADD_COM(t.file("d"), {}, 7);
        }
        EXPECT_EQ(hr, c.answer);
        // The client is null, which proves the action ran while the box was open; the call's
        // result still arrived.
        EXPECT_FALSE(zip) << "the box's handler ran";
        ASSERT_EQ(box->calls().size(), 1u);
        EXPECT_EQ(box->calls()[0].caption, QStringLiteral("COM Error"));
        // Each case must show exactly one box, so the record is emptied for the next one.
        box->clear();
    }
}
