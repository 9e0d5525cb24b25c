// A box the runtime and service classes show runs the program's code while it is open (its
// timers, a mail check, another window), which may delete the object that showed it. Each case
// drives a real operation to its box, and the presenter ends the object while the box is up.
// Afterwards nothing of what went was touched (run under valgrind to see it), and what the
// operation leaves on disk is whole.
#include <gtest/gtest.h>

#include <QDir>
#include <QFile>
#include <QWidget>

#include <functional>
#include <memory>
#include <sys/stat.h>
#include <utility>

#include "runtime/Dialogs.h"
#include "services/DosFile.h"
#include "services/MsExcelClass.h"
#include "services/Quilvo.h"
#include "tests/services/QuilvoFixture.h"
#include "tests/support/TestSupport.h"

namespace {

// The presenter for one case: the first box it is shown runs `during` (the program's code
// ending something), then answers as the scripted presenter does. The scripted presenter is
// back when it goes.
class EndingPresenter : public testsupport::ScriptedPresenter {
public:
    explicit EndingPresenter(std::function<void()> during) : m_during(std::move(during)) {}
    int message(const vrt::MessageArgs& args) override
    {
        shown << args.text;
        if (m_during)
            std::exchange(m_during, nullptr)();
        return ScriptedPresenter::message(args);
    }
    QStringList shown;

private:
    std::function<void()> m_during;
};

struct PresenterScope {
    explicit PresenterScope(std::shared_ptr<EndingPresenter> p) : presenter(std::move(p))
    {
        vrt::resetHooks();
        vrt::setPresenter(presenter);
    }
    ~PresenterScope()
    {
        testsupport::installScriptedPresenter();
        testsupport::presenter().clear();
    }
    std::shared_ptr<EndingPresenter> presenter;
};

QStringList entries(const testsupport::TempFolder& dir)
{
    return QDir(dir.path()).entryList(QDir::AllEntries | QDir::Hidden | QDir::NoDotAndDotDot);
}

class TranslatorBoxes : public quilvotest::TranslatorTest {};

} // namespace

// A file object the program deletes while its failure's box is open: the open of something
// that is no file, a replacement another open refuses, and a commit refused at its last step.
TEST(BoxesEndTheirCallers, AFileObjectEndedUnderItsBoxIsTouchedNoMore)
{
    struct Case {
        const char* name;
        std::function<void(DOSFMTYPE&, const testsupport::TempFolder&)> prepare; // before the box
        std::function<void(DOSFMTYPE&, const testsupport::TempFolder&)> run;     // shows the box
        const char* boxStart;
    };
    const Case cases[] = {
        {"an open of a pipe",
         [](DOSFMTYPE& f, const testsupport::TempFolder& dir) {
             ASSERT_EQ(::mkfifo(QFile::encodeName(dir.file("pipe")).constData(), 0600), 0);
             f.SETDOSFILENAME(dir.file("pipe"));
         },
         [](DOSFMTYPE& f, const testsupport::TempFolder&) { f.DOSOPEN(); }, "Error Opening File: "},
        {"memory written over a file another open holds",
         [](DOSFMTYPE& f, const testsupport::TempFolder&) { ASSERT_EQ(f.ALLOCHGLOBAL(7), 0); },
         [](DOSFMTYPE& f, const testsupport::TempFolder& dir) { f.HGLOBALTOFILE(dir.file("out.bin"), 1, 1); },
         "Error Opening File: "},
        {"a commit another open refuses",
         [](DOSFMTYPE& f, const testsupport::TempFolder& dir) {
             f.SETDOSFILENAME(dir.file("out.bin"));
             ASSERT_EQ(f.DOSOPENREPLACE(), 0);
             ASSERT_EQ(f.DOSWRITE("new", 3), 0);
         },
         [](DOSFMTYPE& f, const testsupport::TempFolder&) { f.DOSCOMMIT(); }, "Error writing file: "},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        testsupport::TempFolder dir;
        dir.write("out.bin", "old");
        auto* f = new DOSFMTYPE;
        f->DEBUG = 0;
        c.prepare(*f, dir);
        // Another program's open that lets no writer in.
        DOSFMTYPE other;
        other.DEBUG = 0;
        other.OPENMODE = 0x20;
        other.SETDOSFILENAME(dir.file("out.bin"));
        ASSERT_EQ(other.DOSOPEN(), 0);

        const PresenterScope scope(std::make_shared<EndingPresenter>([&f] { delete std::exchange(f, nullptr); }));
        f->DEBUG = 1;
        c.run(*f, dir);
        ASSERT_EQ(f, nullptr) << "the box was shown";
        ASSERT_FALSE(scope.presenter->shown.isEmpty());
        EXPECT_TRUE(scope.presenter->shown.front().startsWith(QLatin1String(c.boxStart)))
            << scope.presenter->shown.front().toStdString();
        EXPECT_EQ(scope.presenter->shown.size(), 1) << "nothing more of the deleted object was told";
        other.DOSCLOSE();
        EXPECT_EQ(dir.read("out.bin"), QByteArray("old"));
        QStringList left = entries(dir);
        left.removeAll(QStringLiteral("pipe"));
        EXPECT_EQ(left, QStringList{QStringLiteral("out.bin")}) << "no half-written file is left";
    }
}

// A translator the program deletes while the start's box is open: a language with no character
// set of its own, and a translation table that cannot be read.
TEST_F(TranslatorBoxes, ATranslatorEndedUnderItsStartsBoxIsTouchedNoMore)
{
    folder.write(QStringLiteral("Bad.qvl"), QByteArray("no table at all"));
    const struct {
        const char* name;
        int language;
        QString table;
        QString box;
    } cases[] = {
        {"a language without a character set", 13, QStringLiteral("Velmora.qvl"), QStringLiteral("B:Slova not defined")},
        {"a table that cannot be read", 2, QStringLiteral("Bad.qvl"), QStringLiteral("No Translation Will Be Done")},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        auto* t = new QUILVO;
        t->INIT();
        const PresenterScope scope(std::make_shared<EndingPresenter>([&t] { delete std::exchange(t, nullptr); }));
        t->QVINIT(c.table, c.language, QStringLiteral("Velmora.qvs"), 0, 1);
        ASSERT_EQ(t, nullptr) << "the box was shown";
        ASSERT_EQ(scope.presenter->shown.size(), 1);
        EXPECT_TRUE(scope.presenter->shown.front().startsWith(c.box)) << scope.presenter->shown.front().toStdString();
    }
    // A translator nobody ends still starts in such a language.
    auto t = started(13);
    EXPECT_EQ(t->TRANSLANG(), 13);
}

// A spreadsheet object, or the window holding its program, that the program deletes while it
// asks whether to replace an existing file: the save stops, and the file stays as it was.
TEST(BoxesEndTheirCallers, ASpreadsheetEndedUnderItsReplaceQuestionIsTouchedNoMore)
{
    for (const bool windowGoes : {false, true}) {
        SCOPED_TRACE(windowGoes ? "its window goes" : "the object goes");
        testsupport::TempFolder dir;
        const QString path = dir.file("postoji.xlsx");
        dir.write("postoji.xlsx", "not replaced");
        auto* window = new QWidget;
        auto* excel = new MSEXCELCLASS;
        excel->INIT(window, 50, 1, 1, 0);
        excel->OPENFILE("");
        excel->ASSIGN("A1", "prva");
        bool asked = false;
        const PresenterScope scope(std::make_shared<EndingPresenter>([&] {
            asked = true;
            if (windowGoes)
                delete std::exchange(window, nullptr);
            else
                delete std::exchange(excel, nullptr);
        }));
        excel->SAVE(path);
        ASSERT_TRUE(asked);
        ASSERT_EQ(scope.presenter->shown.size(), 1);
        EXPECT_TRUE(scope.presenter->shown.front().contains(QStringLiteral("postoji.xlsx")));
        EXPECT_EQ(dir.read("postoji.xlsx"), QByteArray("not replaced"));
        if (excel) {
            EXPECT_TRUE(excel->failed()) << "the save did not happen";
            delete excel;
        }
        delete window;
    }
}

// A presenter the program replaces while one of its boxes is open lives until that box returns.
TEST(BoxesEndTheirCallers, APresenterReplacedUnderItsOwnBoxLivesUntilItReturns)
{
    struct Replacing : testsupport::ScriptedPresenter {
        int message(const vrt::MessageArgs& args) override
        {
            testsupport::installScriptedPresenter(); // the program's code puts another in its place
            seen = args.text;
            return answer;
        }
        QString seen;
        int answer = vrt::BUTTON_NO;
    };
    vrt::resetHooks();
    // Made apart from its count, so that the watching weak pointer keeps none of its memory.
    std::shared_ptr<Replacing> replacing(new Replacing);
    std::weak_ptr<Replacing> watch = replacing;
    vrt::setPresenter(std::move(replacing));
    EXPECT_EQ(vrt::message(QStringLiteral("Zamijeniti?"), {}, vrt::Icon::Question, vrt::BUTTON_YES | vrt::BUTTON_NO),
              vrt::BUTTON_NO);
    EXPECT_TRUE(watch.expired()) << "the replaced presenter went once its box returned";
    testsupport::installScriptedPresenter();
    testsupport::presenter().clear();
}
