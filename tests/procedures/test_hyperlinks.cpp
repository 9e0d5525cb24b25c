/*
 * Tests the links object Tornavellic and the free functions of Hyperlinks. These cover the text
 * rules that build addresses, commands and error messages, the lookup of a program for a file or
 * scheme, and links attached to labels, entries and list columns. Fixture gives the links a
 * FakeLookup that answers handler queries and a FakeOpener that records each start instead of
 * running a program. Input is driven with QTest on shown widgets, and messages are read back from
 * the test presenter after it is refreshed. The last tests check that a hook deleting the links or
 * their window during an event leaves whatever remains working.
 */
#include <gtest/gtest.h>

#include "procedures/common/Hyperlinks.h"
#include "procedures/common/Tornavellic.h"
#include "tests/procedures/test_libservices.h"
#include "tests/support/LanguageChange.h"
#include "tests/support/TestSupport.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QLabel>
#include <QLineEdit>
#include <QVBoxLayout>
#include <QStandardItemModel>
#include <QTableView>
#include <QStandardPaths>
#include <QPointer>
#include <QTest>
#include <QWindow>

#include <functional>
#include <map>
#include <optional>
#include <memory>
#include <vector>

#include <sys/stat.h>

using namespace VelmoraDll;
using namespace VelmoraDll::links;

namespace {

// Answers keys from a map, returning an empty string for an unknown key, and records every key
// asked so a test can check the order of the queries.
struct FakeLookup : HandlerLookup {
    std::map<QString, QString> values;
    QStringList asked;
    QString read(const QString& key) override
    {
        asked << key;
        const auto it = values.find(key);
        return it == values.end() ? QString() : it->second;
    }
};

struct FakeOpener : LinkOpener {
    std::vector<QStringList> started; // program first, then the arguments
    // What start reports; false lets a test reach the failure path while the start is still
    // recorded.
    bool succeed = true;
    bool start(const QString& program, const QStringList& args) override
    {
        started.push_back(QStringList{program} + args);
        return succeed;
    }
};

// Keeps what the links write to the debug output.
struct RecordingLinks : Tornavellic {
    using Tornavellic::Tornavellic;
    // Every text the links send to Debug; this override replaces the base's own output.
    QStringList written;
    void Debug(const QString& text) override { written << text; }
};

struct Fixture {
    FakeLookup* lookup = new FakeLookup;
    FakeOpener* opener = new FakeOpener;
    // The links take ownership of both fakes, so lookup and opener stay valid only as long as this
    // Fixture.
    RecordingLinks links{std::unique_ptr<HandlerLookup>(lookup), std::unique_ptr<LinkOpener>(opener)};
};

// A list of five columns headed A to E, with a web address in row 1 of column D.
struct LinkList {
    // Two rows and five columns. Only model cell (0, 3) holds an address, which the links call
    // column 4, row 1 because they count from one.
    QStandardItemModel model{2, 5};
    QTableView view;
    LinkList()
    {
        model.setHorizontalHeaderLabels({"A", "B", "C", "D", "E"});
        model.setItem(0, 3, new QStandardItem("www.velmora.hr"));
        // The object name appears in the list's debug lines as "List: links".
        view.setObjectName("links");
        view.setModel(&model);
        view.resize(600, 300);
        // Shown so that visualRect and the mouse events work on real cell positions.
        view.show();
    }
    // Centre of a cell in viewport coordinates, the coordinates QTest mouse calls on the viewport
    // expect.
    QPoint centre(int row, int column) const { return view.visualRect(model.index(row, column)).center(); }
};

} // namespace

// GetHREF's kind selects the form. Kind 0 wraps a bare address in an http anchor, kind 1 quotes it
// as a mailto target, and kind 2 returns it as given. Quotes around the text are dropped, and a
// text that is already an anchor is kept.
TEST(Hyperlinks, TextRules)
{
    struct Href {
        const char* text;
        int kind;
        const char* out;
    };
    const Href hrefs[] = {
        {"www.velmora.hr", 0, "<a href=\"http://www.velmora.hr\">"},
        {"ana@velmora.hr", 1, "\"mailto:ana@velmora.hr\""},
        {"http://x.hr", 2, "http://x.hr"},
        {"MAILTO:ana@x.hr", 2, "MAILTO:ana@x.hr"},
        {"\"www.x.hr\"", 0, "<a href=\"http://www.x.hr\">"},
        {"<a href=\"y\">", 0, "<a href=\"y\">"},
    };
    for (const Href& h : hrefs)
        EXPECT_EQ(GetHREF(QString::fromUtf8(h.text), h.kind), QString::fromUtf8(h.out)) << h.text;

    struct Safe {
        const char* in;
        const char* out;
    };
    // Going by the expected forms: a space after the ? becomes %20. In the two-field case only the
    // body's space and bare percent sign are escaped. An existing escape such as %4A is left as
    // is. With <, > or ; present, the ? is escaped as well. Surrounding quotes and trailing spaces
    // are removed.
    const Safe safe[] = {
        {"a@b.hr?subject=Dobar dan", "a@b.hr?subject=Dobar%20dan"},
        {"a@b.hr?subject=Dobar dan&body=50% off", "a@b.hr?subject=Dobar dan&body=50%25%20off"},
        {"a@b.hr?body=%4A", "a@b.hr?body=%4A"},
        {"a@b.hr?cc=c@d.hr&bcc=e@f.hr", "a@b.hr?cc=c@d.hr&bcc=e@f.hr"},
        {"a@b.hr?x=<>;", "a@b.hr%3Fx=%3C%3E%3B"},
        {"\"a@b.hr\"", "a@b.hr"},
        {"a@b.hr   ", "a@b.hr"},
    };
    for (const Safe& s : safe)
        EXPECT_EQ(MakeEmailURLSafe(QString::fromUtf8(s.in)), QString::fromUtf8(s.out)) << s.in;

    // mailCommand adds mailto: unless the text already starts with it in any case; in the third
    // case, 20 against 10, only the part before the @ is kept.
    EXPECT_EQ(mailCommand("ana@x.hr", -1, 10), "mailto:ana@x.hr");
    EXPECT_EQ(mailCommand("MAILTO:ana@x.hr", 0, 10), "MAILTO:ana@x.hr");
    EXPECT_EQ(mailCommand("ana@x.hr", 20, 10), "mailto:ana");
    EXPECT_EQ(skypeLink("ana", 2), "skype:ana?chat");
    // GetQuoted returns the quoted program path without its quotes, dropping the arguments after
    // it.
    EXPECT_EQ(GetQuoted("\"C:\\Program Files\\b.exe\" -x"), "C:\\Program Files\\b.exe");

    // shellError puts the code in brackets, then a description, then the file on its own line; the
    // caption carries the code, and an unknown code gets a generic description.
    const ShellError two = shellError(2, "/tmp/x.pdf");
    EXPECT_EQ(two.text, "(2) The specified file was not found. File:\n/tmp/x.pdf");
    EXPECT_EQ(two.caption, "Shell Execute Error:2");
    EXPECT_EQ(shellError(99, "c").text, "(99) Unknown ShellExecute Error occured. File:\nc");
}

// findFileHandler asks for the extension plus "file", then the extension plus "_auto_file", then
// the extension itself. The answer to the extension key is a type whose open command is read in
// turn. The first non-empty answer wins, and none at all gives an empty string. A non-ASCII file
// name does not change the keys.
TEST(Hyperlinks, FileHandlerTriesInOrder)
{
    struct Case {
        std::map<QString, QString> values;
        const char* found;
    };
    const Case cases[] = {
        {{{"pdffile\\shell\\open\\command", "evince"}}, "evince"},
        {{{"pdf_auto_file\\shell\\open\\command", "okular"}}, "okular"},
        {{{".pdf", "application/pdf"}, {"application/pdf\\shell\\open\\command", "atril.desktop"}}, "atril.desktop"},
        {{}, ""},
    };
    for (const Case& c : cases) {
        FakeLookup l;
        l.values = c.values;
        EXPECT_EQ(findFileHandler(l, "/home/a/Račun.pdf"), QString::fromUtf8(c.found));
    }
    FakeLookup l;
    // With no answers, the type's command key is never asked, because ".pdf" gave no type.
    findFileHandler(l, "x.pdf");
    EXPECT_EQ(l.asked, (QStringList{"pdffile\\shell\\open\\command", "pdf_auto_file\\shell\\open\\command", ".pdf"}));
}

// Going by these two cases, a style argument of -2 gives STYLE 2 with a hand cursor and 2 gives
// STYLE 4 without. Links with DISABLE set before AddItem add nothing, and their GetURL returns an
// empty string even for a filled cell.
TEST(Hyperlinks, StylesPerLinkColumnAndDisable)
{
    QStandardItemModel model(2, 5);
    QTableView list;
    list.setModel(&model);
    Fixture f;
    f.links.AddItem(&list, "4", 0xFF0000, -2, 0xFF0000);
    f.links.AddItem(&list, "5", 0xFF0000, 2, 0xFF0000);
    ASSERT_EQ(f.links.items().size(), 2u);
    EXPECT_EQ(f.links.items()[0].STYLE, 2);
    EXPECT_TRUE(f.links.items()[0].HANDCURSOR);
    EXPECT_EQ(f.links.items()[1].STYLE, 4);
    EXPECT_FALSE(f.links.items()[1].HANDCURSOR);

    Fixture off;
    off.links.DISABLE = true;
    off.links.AddItem(&list, "4", 0xFF0000, -2, 0xFF0000);
    EXPECT_TRUE(off.links.items().empty());
    model.setItem(0, 3, new QStandardItem("www.x.hr"));
    EXPECT_EQ(off.links.GetURL(&list, 4, 1), QString());
    // Column 4, row 1 reads model cell (0, 3), the one just filled.
    EXPECT_EQ(f.links.GetURL(&list, 4, 1), QString("www.x.hr"));
}

// The hand shows only over a non-empty cell of the link column; an empty link cell, or an address
// in another column, keeps the arrow. A click on the link cell starts xdg-open with the address
// given an http prefix.
TEST(Hyperlinks, HandCursorOnlyOverLinkCells)
{
    QStandardItemModel model(3, 5);
    model.setItem(0, 3, new QStandardItem("www.velmora.hr"));
    model.setItem(1, 3, new QStandardItem(""));
    model.setItem(0, 1, new QStandardItem("www.not-a-link-column.hr"));
    QTableView list;
    list.setModel(&model);
    list.resize(600, 300);
    list.show();
    Fixture f;
    f.links.AddItem(&list, "4", 0xFF0000, -2, 0xFF0000);
    QWidget* vp = list.viewport();
    const auto cellCentre = [&](int row, int col) { return list.visualRect(model.index(row, col)).center(); };

    QTest::mouseMove(vp, cellCentre(0, 3));
    EXPECT_EQ(vp->cursor().shape(), Qt::PointingHandCursor);
    QTest::mouseMove(vp, cellCentre(1, 3));
    EXPECT_EQ(vp->cursor().shape(), Qt::ArrowCursor);
    QTest::mouseMove(vp, cellCentre(0, 1));
    EXPECT_EQ(vp->cursor().shape(), Qt::ArrowCursor);

    QTest::mouseClick(vp, Qt::LeftButton, {}, cellCentre(0, 3));
    ASSERT_EQ(f.opener->started.size(), 1u);
    EXPECT_EQ(f.opener->started[0], (QStringList{"xdg-open", "http://www.velmora.hr"}));
}

TEST(Hyperlinks, LabelLinksHoverAndStart)
{
    QLabel label("ana@velmora.hr");
    label.resize(200, 30);
    label.show();
    Fixture f;
    // Colours are 0xBBGGRR numbers: the bright 0x0000FF shows as red 255 while hovered, and the
    // normal 0x000000 as black.
    f.links.AddItem(&label, {}, 0x000000, 1, 0x0000FF);
    EXPECT_TRUE(label.font().underline());
    QEvent enter(QEvent::Enter);
    QCoreApplication::sendEvent(&label, &enter);
    EXPECT_EQ(label.palette().color(QPalette::WindowText), QColor(255, 0, 0)) << "bright while hovered";
    EXPECT_EQ(label.cursor().shape(), Qt::PointingHandCursor);
    QEvent leave(QEvent::Leave);
    QCoreApplication::sendEvent(&label, &leave);
    EXPECT_EQ(label.palette().color(QPalette::WindowText), QColor(0, 0, 0));
    // A mail address in a label is started as a mailto link.
    QTest::mouseClick(&label, Qt::LeftButton);
    ASSERT_EQ(f.opener->started.size(), 1u);
    EXPECT_EQ(f.opener->started[0], (QStringList{"xdg-open", "mailto:ana@velmora.hr"}));

    // Without a program for it, a checked link is shown plain and does not start.
    f.links.CHECKURLS = true;
    // With CHECKURLS set and an empty lookup, CheckItems finds no mail program, so the item goes
    // inactive and loses its underline, and a click starts nothing.
    f.links.CheckItems();
    EXPECT_FALSE(f.links.items()[0].ACTIVE);
    EXPECT_FALSE(label.font().underline());
    QTest::mouseClick(&label, Qt::LeftButton);
    EXPECT_EQ(f.opener->started.size(), 1u);
}

// RunURL reports a start it refuses, or one that fails, as a single presenter call whose caption
// carries the code and whose text ends with the address. Here the codes are 2 for a missing file,
// 5 for an executable script in any file-address spelling (including a localhost host and a
// percent escape), and 31 when the opener fails. A document or a web address is passed to xdg-open
// unchanged, as a single argument.
TEST(Hyperlinks, StartFailuresAreShown)
{
    testsupport::TempFolder dir;
    dir.write("skripta.sh", "#!/bin/sh\n");
    // Made executable by its owner; every case with this file expects code 5 and no start.
    QFile::setPermissions(dir.file("skripta.sh"), QFile::ReadOwner | QFile::WriteOwner | QFile::ExeOwner);
    dir.write("Račun.pdf", "%PDF");
    struct Case {
        QString url;
        bool openerWorks;
        int code;                  // 0: started
        QStringList started;
    };
    const Case cases[] = {
        {dir.file("nema.pdf"), true, 2, {}},
        {dir.file("skripta.sh"), true, 5, {}},
        // An address with the file scheme names the same files, in any spelling of it.
        {"file://" + dir.file("skripta.sh"), true, 5, {}},
        {"FILE:" + dir.file("skripta.sh"), true, 5, {}},
        {"file://localhost" + dir.file("skripta.s%68"), true, 5, {}},
        {"file://" + dir.file("nema.pdf"), true, 2, {}},
        {"file://" + dir.file("Račun.pdf"), true, 0, {"xdg-open", "file://" + dir.file("Račun.pdf")}},
        {dir.file("Račun.pdf"), true, 0, {"xdg-open", dir.file("Račun.pdf")}},
        {"http://x.hr/a b; rm -rf ~", true, 0, {"xdg-open", "http://x.hr/a b; rm -rf ~"}},
        {"http://x.hr", false, 31, {"xdg-open", "http://x.hr"}},
    };
    for (const Case& c : cases) {
        Fixture f;
        f.opener->succeed = c.openerWorks;
        // Refreshes the recorded messages so each case sees only its own calls.
        libservices_test::freshMessages();
        f.links.URLTORUN = c.url;
        // Run with no control, so only URLTORUN decides what is started.
        f.links.RunURL(nullptr, 0);
        EXPECT_EQ(f.opener->started.empty() ? QStringList() : f.opener->started[0], c.started) << c.url.toStdString();
        const auto calls = testsupport::presenter().calls();
        if (c.code == 0) {
            EXPECT_TRUE(calls.empty()) << c.url.toStdString();
        } else {
            ASSERT_EQ(calls.size(), 1u) << c.url.toStdString();
            EXPECT_EQ(calls[0].caption, QStringLiteral("Shell Execute Error:%1").arg(c.code));
            EXPECT_TRUE(calls[0].text.endsWith("\n" + c.url)) << calls[0].text.toStdString();
        }
    }
}

// Init reads ".htm" for the page type, then that type's open command, and keeps only the quoted
// program, quotes included, as HYPERBROWSER; the mail program is the mailto command's answer
// unchanged.
TEST(Hyperlinks, InitFindsTheBrowserAndTheMailProgram)
{
    Fixture f;
    f.lookup->values = {{".htm", "htmlfile"},
                        {"htmlfile\\shell\\open\\command", "\"/opt/web browser/run\" --url %1"},
                        {"mailto\\shell\\open\\command", "pošta.desktop"}};
    f.links.Init();
    EXPECT_TRUE(f.links.INITED);
    EXPECT_EQ(f.links.HYPERBROWSER, "\"/opt/web browser/run\"");
    EXPECT_EQ(f.links.HYPEREMAIL, QString("pošta.desktop"));

    Fixture none;
    none.links.Init();
    EXPECT_TRUE(none.links.HYPERBROWSER.isEmpty());
    // With nothing found, Init writes one debug line for the missing browser and one for the
    // missing mail program, in that order.
    EXPECT_EQ(none.links.written, (QStringList{"No Browser found in the registry.", "No Email program found"}));
}

// The desktop's defaults come from its association lists, the user's before the system's, and
// only programs that are installed count.
TEST(Hyperlinks, DesktopDefaultsComeFromTheAssociationLists)
{
    testsupport::TempFolder dir;
    // A user and a system config folder and a user and a system data folder, which the variables
    // below point at.
    for (const char* sub : {"home/config", "home/data/applications", "etc", "share/applications"})
        QDir().mkpath(dir.file(sub));
    dir.write("home/data/applications/posta.desktop", "[Desktop Entry]\nType=Application\nExec=posta %u\n");
    dir.write("share/applications/web.desktop", "[Desktop Entry]\nType=Application\nExec=web %u\n");
    dir.write("home/config/mimeapps.list",
              "[Added Associations]\nx-scheme-handler/mailto=web.desktop;\n"
              "[Default Applications]\nx-scheme-handler/mailto=gone.desktop;posta.desktop;\n");
    dir.write("etc/mimeapps.list", "[Default Applications]\nx-scheme-handler/mailto=web.desktop\n");
    dir.write("share/applications/mimeinfo.cache", "[MIME Cache]\ntext/html=gone.desktop;web.desktop;\n");
    // All four search paths point into the temporary folder so that only these files count;
    // XDG_CURRENT_DESKTOP is unset so the answers do not depend on the running desktop.
    testsupport::ScopedEnv home("XDG_CONFIG_HOME", dir.file("home/config").toUtf8());
    testsupport::ScopedEnv dataHome("XDG_DATA_HOME", dir.file("home/data").toUtf8());
    testsupport::ScopedEnv configDirs("XDG_CONFIG_DIRS", dir.file("etc").toUtf8());
    testsupport::ScopedEnv dataDirs("XDG_DATA_DIRS", dir.file("share").toUtf8());
    testsupport::ScopedEnv desktop("XDG_CURRENT_DESKTOP", std::nullopt);
    const auto lookup = makeDesktopLookup();
    // The user's Default Applications list first names gone.desktop, which is installed nowhere,
    // so posta.desktop wins, and the Added Associations and system lists are not reached.
    EXPECT_EQ(lookup->read("mailto\\shell\\open\\command"), "posta.desktop");
    // text/html appears only in the cache, where gone.desktop is again passed over for
    // web.desktop.
    EXPECT_EQ(lookup->read("text/html\\shell\\open\\command"), "web.desktop");
    // A scheme listed nowhere gives an empty answer.
    EXPECT_EQ(lookup->read("callto\\shell\\open\\command"), QString());

    // A pipe in the user's list's place is passed over (never opened: it would hold the click),
    // and the next list answers.
    QFile::remove(dir.file("home/config/mimeapps.list"));
    ASSERT_EQ(::mkfifo(QFile::encodeName(dir.file("home/config/mimeapps.list")).constData(), 0600), 0);
    // The pipe is passed over, so the system list's web.desktop answers, and the pipe itself is
    // left in place.
    EXPECT_EQ(lookup->read("mailto\\shell\\open\\command"), "web.desktop");
    EXPECT_TRUE(QFileInfo(dir.file("home/config/mimeapps.list")).exists());
}

// A link clicked where nothing on the computer opens it: the desktop's opener (xdg-open, run
// for real) ends without opening it, and the user is told so in their language, with the link.
TEST(Hyperlinks, ALinkNothingOpensIsSaid)
{
    if (QStandardPaths::findExecutable(QStringLiteral("xdg-open")).isEmpty())
        GTEST_SKIP() << "xdg-open is not installed";
    testsupport::TempFolder dir;
    for (const char* sub : {"config", "data", "etc", "share"})
        QDir().mkpath(dir.file(sub));
    testsupport::ScopedEnv configHome("XDG_CONFIG_HOME", dir.file("config").toUtf8());
    testsupport::ScopedEnv dataHome("XDG_DATA_HOME", dir.file("data").toUtf8());
    testsupport::ScopedEnv configDirs("XDG_CONFIG_DIRS", dir.file("etc").toUtf8());
    testsupport::ScopedEnv dataDirs("XDG_DATA_DIRS", dir.file("share").toUtf8());
    // BROWSER names a program that does not exist, and the desktop and display variables are
    // unset, so xdg-open has nothing to open the link with.
    testsupport::ScopedEnv browser("BROWSER", QByteArray("velmora-no-such-browser"));
    std::vector<std::unique_ptr<testsupport::ScopedEnv>> unset;
    for (const char* name : {"XDG_CURRENT_DESKTOP", "DESKTOP_SESSION", "KDE_FULL_SESSION", "GNOME_DESKTOP_SESSION_ID",
                             "MATE_DESKTOP_SESSION_ID", "XDG_SESSION_DESKTOP", "DISPLAY", "WAYLAND_DISPLAY"})
        unset.push_back(std::make_unique<testsupport::ScopedEnv>(name, std::nullopt));
    // The same run is made once without and once with ScopedEnglish; the translation is refreshed
    // after switching so the message follows the language.
    for (const bool english : {false, true}) {
        SCOPED_TRACE(english ? "English" : "Croatian");
        std::optional<testsupport::ScopedEnglish> inEnglish;
        if (english) {
            inEnglish.emplace();
            VelmoraDll::refreshTranslationIfChanged();
        }
        libservices_test::freshMessages();
        // The lookup is empty and no opener is given.
        Tornavellic links(std::make_unique<FakeLookup>(), nullptr);
        links.URLTORUN = QStringLiteral("http://www.velmora.hr/račun");
        links.RunURL(nullptr, 0);
        // The report comes only after xdg-open ends, so the test waits up to 30 seconds for the
        // single presenter call.
        QTRY_COMPARE_WITH_TIMEOUT(testsupport::presenter().calls().size(), size_t(1), 30000);
        const auto call = testsupport::presenter().calls()[0];
        EXPECT_EQ(call.text, (!english ? QStringLiteral("Nijedan program na ovom računalu ne otvara ovu poveznicu:")
                                            : QStringLiteral("No program on this computer opens this link:"))
                                 + QStringLiteral("\nhttp://www.velmora.hr/račun"));
    }
}

// An entry link with the select action: the click that brings the focus selects the text for
// editing; a click on the entry that has the focus starts the link.
TEST(Hyperlinks, EntryLinkSelectsBeforeItStarts)
{
    QWidget window;
    auto* layout = new QVBoxLayout(&window);
    auto* other = new QLineEdit("x");
    auto* entry = new QLineEdit("ana@velmora.hr");
    layout->addWidget(other);
    layout->addWidget(entry);
    window.show();
    window.activateWindow();
    ASSERT_TRUE(testsupport::waitFor([&] { return window.isActiveWindow(); }));
    other->setFocus();
    ASSERT_TRUE(testsupport::waitFor([&] { return other->hasFocus(); }));
    Fixture f;
    // The SelectFirst action makes the item's event EntryClick, and the entry shows a hand cursor
    // straight away.
    f.links.AddItem(entry, {}, {}, {}, {}, Tornavellic::SelectFirst);
    EXPECT_EQ(f.links.items()[0].USEEVENT, Tornavellic::EntryClick);
    EXPECT_EQ(entry->cursor().shape(), Qt::PointingHandCursor);

    // This first click moves the focus and selects the whole text, recording the entry as
    // LASTFIELDSELECTED, without starting anything.
    QTest::mouseClick(entry, Qt::LeftButton);
    EXPECT_TRUE(entry->hasFocus());
    EXPECT_EQ(f.links.LASTFIELDSELECTED, entry);
    EXPECT_EQ(entry->selectedText(), "ana@velmora.hr");
    EXPECT_TRUE(f.opener->started.empty());
    // The entry now has the focus, so this click starts the mailto link.
    QTest::mouseClick(entry, Qt::LeftButton);
    ASSERT_EQ(f.opener->started.size(), 1u);
    EXPECT_EQ(f.opener->started[0], (QStringList{"xdg-open", "mailto:ana@velmora.hr"}));

    // Without the action the first click starts it.
    Fixture plain;
    other->setText("www.velmora.hr");
    other->setFocus();
    ASSERT_TRUE(testsupport::waitFor([&] { return other->hasFocus(); }));
    // Added with all defaults, so no select action.
    plain.links.AddItem(other);
    // The click on entry takes the focus away from other, and the click on other then starts it at
    // once.
    QTest::mouseClick(entry, Qt::LeftButton);
    QTest::mouseClick(other, Qt::LeftButton);
    ASSERT_EQ(plain.opener->started.size(), 1u);
}

// A checked entry link is live while a program opens what it holds.
TEST(Hyperlinks, CheckedEntryFollowsItsText)
{
    QLineEdit entry("ana@velmora.hr");
    entry.show();
    Fixture f;
    f.lookup->values = {{"mailto\\shell\\open\\command", "posta.desktop"}};
    f.links.CHECKURLS = true;
    f.links.AddItem(&entry);
    // The lookup has a mailto program, so checking makes the entry's item active.
    f.links.CheckItems();
    EXPECT_TRUE(f.links.items()[0].ACTIVE);
    // A name with an unknown extension finds no handler, so the item goes inactive and the cursor
    // becomes the entry's text beam; a mail address brings the hand back.
    entry.setText("ugovor.nepoznato");
    EXPECT_FALSE(f.links.items()[0].ACTIVE);
    EXPECT_EQ(entry.cursor().shape(), Qt::IBeamCursor);
    entry.setText("ivo@velmora.hr");
    EXPECT_TRUE(f.links.items()[0].ACTIVE);
    EXPECT_EQ(entry.cursor().shape(), Qt::PointingHandCursor);
}

// AddControl takes the normal colour and underline from the label as it is: colour 12 34 56
// becomes 0x563412 in the 0xBBGGRR form, the given bright colour is kept, and the label's own look
// is left unchanged. Only labels are taken; an entry or a list returns false and adds nothing.
TEST(Hyperlinks, AddControlTakesTheLabelsOwnLook)
{
    QLabel label("Velmora");
    QPalette p = label.palette();
    p.setColor(QPalette::WindowText, QColor(0x12, 0x34, 0x56));
    label.setPalette(p);
    QFont font = label.font();
    font.setUnderline(true);
    label.setFont(font);
    label.resize(200, 30);
    label.show();
    Fixture f;
    ASSERT_TRUE(f.links.AddControl(&label, "www.velmora.hr", {}, 0x0000FF));
    ASSERT_EQ(f.links.items().size(), 1u);
    EXPECT_EQ(f.links.items()[0].NORMAL, 0x563412);
    EXPECT_EQ(f.links.items()[0].BRIGHT, 0x0000FF);
    EXPECT_TRUE(f.links.items()[0].UNDERLINE);
    EXPECT_TRUE(label.font().underline());
    EXPECT_EQ(label.palette().color(QPalette::WindowText), QColor(0x12, 0x34, 0x56));
    QTest::mouseClick(&label, Qt::LeftButton);
    ASSERT_EQ(f.opener->started.size(), 1u);
    EXPECT_EQ(f.opener->started[0], (QStringList{"xdg-open", "http://www.velmora.hr"}));

    QLineEdit entry;
    QTableView list;
    EXPECT_FALSE(f.links.AddControl(&entry));
    EXPECT_FALSE(f.links.AddControl(&list));
    EXPECT_EQ(f.links.items().size(), 1u);
}

// When a list's columns are rearranged, its links follow the headers they were made for.
TEST(Hyperlinks, LinksFollowRearrangedColumns)
{
    struct Case {
        const char* commandLine;
        bool shown;
    };
    // /XPCheck on the command line makes RemapColumns also show its report as a message; without
    // it the report is only returned.
    for (const Case c : {Case{"/XPCheck", true}, Case{"", false}}) {
        LinkList l;
        Fixture f;
        f.links.COMMANDLINE = {"velmora", c.commandLine};
        f.links.AddItem(&l.view, "4", 0xFF0000, -2, 0xFF0000);
        f.links.AddItem(&l.view, "2", 0xFF0000, 0, 0xFF0000);
        // TrackColumns records the current headers, and RemapColumns later compares the list
        // against them.
        f.links.TrackColumns(&l.view);
        EXPECT_EQ(f.links.RemapColumns(&l.view), QString()) << "nothing moved";

        // D moves to the front and B to the end: A..E become D A B C E, then D A C E B.
        l.model.insertColumn(0, l.model.takeColumn(3));
        l.model.insertColumn(4, l.model.takeColumn(2));
        l.model.setHorizontalHeaderLabels({"D", "A", "C", "E", "B"});
        libservices_test::freshMessages();
        // Each report line gives the header and its old and new column, counted from one; the
        // items' COLUMN fields are updated to match.
        EXPECT_EQ(f.links.RemapColumns(&l.view), "D: 4 -> 1\nB: 2 -> 5");
        EXPECT_EQ(f.links.items()[0].COLUMN, 1);
        EXPECT_EQ(f.links.items()[1].COLUMN, 5);
        const auto calls = testsupport::presenter().calls();
        ASSERT_EQ(calls.size(), c.shown ? 1u : 0u) << c.commandLine;
        if (c.shown) {
            EXPECT_EQ(calls[0].kind, "message");
            EXPECT_TRUE(calls[0].text.endsWith("D: 4 -> 1\nB: 2 -> 5"));
        }
        // The link is where its address now is.
        QTest::mouseMove(l.view.viewport(), l.centre(1, 1));
        QTest::mouseMove(l.view.viewport(), l.centre(0, 0));
        EXPECT_EQ(l.view.viewport()->cursor().shape(), Qt::PointingHandCursor);
        QTest::mouseClick(l.view.viewport(), Qt::LeftButton, {}, l.centre(0, 0));
        ASSERT_EQ(f.opener->started.size(), 1u);
        EXPECT_EQ(f.opener->started[0], (QStringList{"xdg-open", "http://www.velmora.hr"}));
    }
}

// With /TNDebugList, one line is written per list event, naming the list, the event, the one-based
// row and column and the address; /TNDebug alone writes none of these lines.
TEST(Hyperlinks, ListEventsAreWrittenWithTheListSwitch)
{
    for (const bool on : {true, false}) {
        LinkList l;
        Fixture f;
        f.links.COMMANDLINE = {"velmora", on ? "/TNDebugList" : "/TNDebug"};
        f.links.AddItem(&l.view, "4", 0xFF0000, -2, 0xFF0000);
        // Lines written by AddItem are dropped so that only the mouse events are compared.
        f.links.written.clear();
        QTest::mouseMove(l.view.viewport(), l.centre(0, 3));
        QTest::mouseMove(l.view.viewport(), l.centre(0, 1));
        if (on)
            EXPECT_EQ(f.links.written, QStringList{"List: links Event: 5 Row: 1 Column: 4 Link: www.velmora.hr"});
        else
            EXPECT_TRUE(f.links.written.isEmpty());
    }
}

namespace {
// Where keepDebugLine stores messages; it is null outside the test, so stray messages are dropped.
QStringList* g_debugLines = nullptr;
// Keeps only debug-level messages, and only while a list is set.
void keepDebugLine(QtMsgType type, const QMessageLogContext&, const QString& text)
{
    if (type == QtDebugMsg && g_debugLines)
        *g_debugLines << text;
}
} // namespace

// A mail link encoded on its way out is written before and after, with "/TNDebug" only.
TEST(Hyperlinks, TheMailLinkEncodingIsWrittenUnderTheDebugSwitch)
{
    for (const bool on : {true, false}) {
        QStringList lines;
        g_debugLines = &lines;
        // Qt's debug output is captured, and the previous handler is restored after the links are
        // destroyed.
        const QtMessageHandler previous = qInstallMessageHandler(keepDebugLine);
        {
            Tornavellic links(std::make_unique<FakeLookup>(), std::make_unique<FakeOpener>());
            links.COMMANDLINE = on ? QStringList{"velmora", "/TNDebug"} : QStringList{"velmora"};
            // ENCODEEMAILS makes RunURL pass the mail address through MakeEmailURLSafe.
            links.ENCODEEMAILS = 1;
            links.URLTORUN = "ana@velmora.hr?subject=Dva dana";
            links.RunURL(nullptr, 0);
        }
        qInstallMessageHandler(previous);
        g_debugLines = nullptr;
        if (!on) {
            EXPECT_TRUE(lines.isEmpty()) << lines.join('\n').toStdString();
            continue;
        }
        ASSERT_GE(lines.size(), 2);
        // Both lines carry the same label: the first shows the address before encoding, the second
        // after it, with the space turned into %20.
        EXPECT_EQ(lines[0], "Tornavellic: b4 MakeEmailURLSafe self.URLToRun:\r\nana@velmora.hr?subject=Dva dana");
        EXPECT_EQ(lines[1], "Tornavellic: b4 MakeEmailURLSafe self.URLToRun:\r\nana@velmora.hr?subject=Dva%20dana");
    }
}

namespace {

// The program's links whose GetURL or RunURL deletes the list (with its window) or the links.
struct DeletingLinks : Tornavellic {
    using Tornavellic::Tornavellic;
    // Each hook runs once: std::exchange empties it before the call, so a re-entry finds nothing
    // to run.
    std::function<void()> inGetURL, inRunURL;
    QString GetURL(QWidget* control, int column, int row) override
    {
        if (inGetURL)
            std::exchange(inGetURL, nullptr)();
        // Returns a fixed address, so every cell reads as a link whatever the model holds.
        return QStringLiteral("www.velmora.hr");
    }
    void RunURL(QWidget*, int) override
    {
        if (inRunURL)
            std::exchange(inRunURL, nullptr)();
    }
};

} // namespace

// A link hook deleting the list's window or the links while the mouse moves over the link or
// releases on it: the event whose list went is taken, what is left takes its input and paints.
TEST(Hyperlinks, AHookMayDeleteTheListOrTheLinks)
{
    enum class Hook { GetUrlOnMove, GetUrlOnRelease, RunUrl };
    for (const Hook hook : {Hook::GetUrlOnMove, Hook::GetUrlOnRelease, Hook::RunUrl})
        for (const bool list : {true, false}) {
            SCOPED_TRACE(testing::Message() << "hook " << int(hook) << (list ? " deleting the list" : " deleting the links"));
            // QPointer turns null when the window is deleted, which is how the checks below see
            // what went.
            QPointer<QWidget> window = new QWidget;
            auto* model = new QStandardItemModel(2, 5, window);
            model->setItem(0, 3, new QStandardItem("www.velmora.hr"));
            QPointer<QTableView> view = new QTableView(window);
            view->setModel(model);
            (new QVBoxLayout(window))->addWidget(view);
            window->resize(600, 300);
            window->show();
            ASSERT_TRUE(QTest::qWaitForWindowExposed(window));
            // Made on the heap with no arguments so the hook can delete them, and watched through
            // a QPointer.
            QPointer<DeletingLinks> links = new DeletingLinks;
            links->AddItem(view, "4", 0xFF0000, -2, 0xFF0000);
            int ran = 0;
            const auto act = [&] {
                ++ran;
                list ? delete window.data() : delete links.data();
            };
            QWindow* handle = window->windowHandle();
            const QPoint at = view->viewport()->mapTo(window, view->visualRect(model->index(0, 3)).center());
            // Starts one pixel above the link's centre so the next move lands on the link.
            QTest::mouseMove(handle, at - QPoint(0, 1));
            if (hook == Hook::GetUrlOnMove)
                links->inGetURL = act;
            QTest::mouseMove(handle, at);
            if (hook != Hook::GetUrlOnMove) {
                // The press comes before the hook is set, so only the release can run it.
                QTest::mousePress(handle, Qt::LeftButton, {}, at);
                (hook == Hook::RunUrl ? links->inRunURL : links->inGetURL) = act;
                QTest::mouseRelease(handle, Qt::LeftButton, {}, at);
            }
            ASSERT_EQ(ran, 1);
            // Deferred deletions are processed before the checks, so the pointers show the final
            // state.
            QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
            EXPECT_EQ(bool(window), !list);
            EXPECT_EQ(bool(links), list);
            if (window) { // the list paints without its links and takes its clicks
                view->grab();
                // A click on row 1, column 0 must still move the current index there.
                QTest::mouseClick(handle, Qt::LeftButton, {}, view->viewport()->mapTo(window, view->visualRect(model->index(1, 0)).center()));
                EXPECT_EQ(view->currentIndex().row(), 1);
            }
            // Deleting through a null QPointer does nothing, so these two lines free whichever
            // object is left.
            delete links.data();
            delete window.data();
        }
}

namespace {

// The program's links whose Debug (at the line starting with `endAt`) or CheckHandler ends
// what the case says.
struct EndingLinks : Tornavellic {
    using Tornavellic::Tornavellic;
    // Prefix of the debug line to end at, or the word CheckHandler to end in that hook instead.
    QString endAt;
    std::function<void()> end;
    void Debug(const QString& text) override
    {
        if (end && text.startsWith(endAt))
            std::exchange(end, nullptr)();
    }
    bool CheckHandler(const QString& text, int skypeFunction) override
    {
        if (end && endAt == QLatin1String("CheckHandler")) {
            std::exchange(end, nullptr)();
            // After ending, the check reports false without asking the base.
            return false;
        }
        return Tornavellic::CheckHandler(text, skypeFunction);
    }
};

} // namespace

// The links' own hooks (the debug line, the check of a link's program), reached from a click,
// a mouse move, typing or the start, may delete the links or the window of the control: what
// went is not touched, and what is left takes its input.
TEST(Hyperlinks, TheLinksHooksMayDeleteTheLinksOrTheirWindow)
{
    enum class Route { LabelClick, ListMove, Typing, Init };
    struct Case {
        Route route;
        const char* endAt;
        bool window; // the window goes, else the links
    };
    // Typing ends in Qt's own text change, which goes on with the entry: only the links go there.
    const Case cases[] = {{Route::LabelClick, "Before Run", false},
                          {Route::LabelClick, "b4 MakeEmailURLSafe", false},
                          {Route::LabelClick, "Command to run", false},
                          {Route::LabelClick, "Command to run", true},
                          {Route::ListMove, "List:", false},
                          {Route::ListMove, "List:", true},
                          {Route::Typing, "CheckHandler", false},
                          {Route::Init, "No Browser", false}};
    for (const Case& c : cases) {
        SCOPED_TRACE(testing::Message() << "route " << int(c.route) << " at " << c.endAt
                                        << (c.window ? ", the window goes" : ", the links go"));
        QPointer<QWidget> window = new QWidget;
        auto* label = new QLabel(QStringLiteral("ana@velmora.hr"), window);
        auto* entry = new QLineEdit(QStringLiteral("ana@velmora.hr"), window);
        auto* model = new QStandardItemModel(2, 5, window);
        model->setItem(0, 3, new QStandardItem("www.velmora.hr"));
        auto* view = new QTableView(window);
        view->setModel(model);
        auto* layout = new QVBoxLayout(window);
        for (QWidget* w : {static_cast<QWidget*>(label), static_cast<QWidget*>(entry), static_cast<QWidget*>(view)})
            layout->addWidget(w);
        window->resize(600, 400);
        window->show();
        ASSERT_TRUE(QTest::qWaitForWindowExposed(window));
        auto* opener = new FakeOpener;
        QPointer<EndingLinks> links = new EndingLinks(std::make_unique<FakeLookup>(), std::unique_ptr<LinkOpener>(opener));
        // /TNDebugList makes the list-event debug lines that the ListMove cases end at.
        links->COMMANDLINE = {"velmora", "/TNDebugList"};
        // Encoding makes the MakeEmailURLSafe line appear when the mail label is clicked.
        links->ENCODEEMAILS = true;
        // Only the typing route checks links, so only it reaches CheckHandler.
        links->CHECKURLS = c.route == Route::Typing;
        links->AddItem(label);
        links->AddItem(entry);
        links->AddItem(view, "4", 0xFF0000, -2, 0xFF0000);
        int ran = 0;
        links->endAt = QString::fromLatin1(c.endAt);
        links->end = [&] {
            ++ran;
            c.window ? delete window.data() : delete links.data();
        };
        QWindow* handle = window->windowHandle();
        const QPoint link = view->viewport()->mapTo(window, view->visualRect(model->index(0, 3)).center());
        switch (c.route) {
        case Route::LabelClick:
            // The label holds a mail address, so the click goes through the run and encoding debug
            // lines.
            QTest::mouseClick(label, Qt::LeftButton);
            break;
        case Route::ListMove: // from a cell of no link onto the link
            QTest::mouseMove(handle, view->viewport()->mapTo(window, view->visualRect(model->index(1, 1)).center()));
            QTest::mouseMove(handle, link);
            break;
        case Route::Typing:
            // Typing changes the entry's text, which makes the checked links test the entry again.
            QTest::keyClicks(entry, QStringLiteral("x"));
            break;
        case Route::Init:
            links->Init();
            break;
        }
        ASSERT_EQ(ran, 1);
        QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
        EXPECT_EQ(bool(window), !c.window);
        EXPECT_EQ(bool(links), c.window);
        if (links) { // links whose window went start a link from another window
            QLabel other(QStringLiteral("www.velmora.hr"));
            other.show();
            // The count before the new link's click, so only that start is compared.
            const size_t started = opener->started.size();
            links->AddItem(&other);
            QTest::mouseClick(&other, Qt::LeftButton);
            EXPECT_EQ(opener->started.size(), started + 1);
        }
        if (window) { // the list takes its clicks without its links
            QTest::mouseClick(handle, Qt::LeftButton, {},
                              view->viewport()->mapTo(window, view->visualRect(model->index(1, 0)).center()));
            EXPECT_EQ(view->currentIndex().row(), 1);
        }
        delete links.data();
        delete window.data();
    }
}
