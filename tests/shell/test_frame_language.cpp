// The frame in another language: every text it shows has an English row in the shipped table,
// and a change of language at run time reaches the ribbon, the caption strip and the waiting text.
#include <gtest/gtest.h>

#include "controls/RibbonBar.h"
#include "controls/ShortcutCaption.h"
#include "runtime/Notify.h"
#include "services/Quilvo.h"
#include "shell/FrameWindow.h"
#include "tests/shell/FrameHosts.h"
#include "shell/OrganiserStandIn.h"
#include "shell/RibbonModel.h"
#include "tests/support/ShippedTranslations.h"
#include "tests/support/TestSupport.h"

#include <QCoreApplication>
#include <QPointer>
#include <QToolButton>

#include <functional>
#include <map>
#include <set>

using namespace shell;

namespace {

// Walks nested item lists depth first and adds every caption. The set drops duplicates.
void collect(const std::vector<RibbonItemDef>& items, std::set<QString>& out)
{
    for (const RibbonItemDef& i : items) {
        out.insert(i.caption);
        collect(i.items, out);
    }
}

// Calls `seen` at each paint of `widget`, before the widget paints.
class PaintWatch : public QObject {
public:
    // The filter is installed in the constructor, so the widget's first paint is already seen.
    PaintWatch(QWidget* widget, std::function<void()> seen) : m_widget(widget), m_seen(std::move(seen)) { widget->installEventFilter(this); }
    // QPointer turns null once the widget is destroyed, so a watch that outlives its widget does
    // not touch it.
    ~PaintWatch() override
    {
        if (m_widget)
            m_widget->removeEventFilter(this);
    }

protected:
    bool eventFilter(QObject*, QEvent* event) override
    {
        if (event->type() == QEvent::Paint)
            m_seen();
        // Returning false lets the widget paint as usual after the callback has run.
        return false;
    }

private:
    QPointer<QWidget> m_widget;
    std::function<void()> m_seen;
};

// Several passes of the event loop give events posted while handling earlier events a chance to
// run too.
void settle()
{
    for (int i = 0; i < 6; ++i)
        QCoreApplication::processEvents();
}

} // namespace

TEST(FrameLanguage, EveryTextTheFrameShowsHasAnEnglishRowThatASecondLookupKeeps)
{
    // The ribbon table, and whatever else the frame and its protocol pass to the translator.
    std::set<QString> texts;
    for (const RibbonTabDef& tab : ribbonTabs()) {
        texts.insert(tab.caption);
        for (const RibbonGroupDef& g : tab.groups) {
            texts.insert(g.caption);
            collect(g.controls, texts);
        }
    }
    // record returns each text unchanged while adding it to the set, so every text the frame asks
    // to translate is gathered.
    const Translate record = [&texts](const QString& s) {
        texts.insert(s);
        return s;
    };
    testsupport::TempFolder data;
    FrameOptions o;
    o.dataFolder = data.path();
    o.translate = record;
    StandInHost host(false);
    { FrameWindow frame(o, host); }
    // Module captions and the busy text are asked for outside the frame as well, each module with
    // an empty second argument.
    for (int module : {1, 2, 3, 4, 5, 6, 7, 8, 101, 102, 103, 104})
        moduleCaption(module, QString(), record);
    busyCaption(record);
    // More than 80 texts shows the collection actually reached the frame's strings.
    ASSERT_GT(texts.size(), 80u);

    testsupport::expectEnglishRows(texts);
}

TEST(FrameLanguage, TheFrameComesUpInEnglishAndFollowsEachChangeOfLanguage)
{
    testsupport::TempFolder data;
    const QString table = testsupport::binDir() + QStringLiteral("/Velmora.qvl");
    QUILVO translator;
    // The frame starts in language 2, which the first checks show to be English.
    translator.INIT();
    translator.QVINIT(table, 2, testsupport::binDir() + QStringLiteral("/Velmora.qvs"), 0, 1);
    FrameOptions o;
    o.dataFolder = data.path();
    o.translate = [&translator](const QString& s) { return translator.QVSTR(s); };
    StandInHost host;
    FrameWindow frame(o, host);
    // Attached after construction. The cases below expect each QVDLC switch to reach the ribbon,
    // the caption strip and the waiting text.
    attachTranslator(frame, translator);
    controls::RibbonBar& ribbon = *frame.ribbon();
    EXPECT_EQ(ribbon.tabCaption(0), QStringLiteral("My organiser"));
    EXPECT_EQ(frame.captionStrip()->caption(), QStringLiteral("Tavrimo today"));

    frame.open();
    settle();
    // Showing module 2 moves the caption strip to the email caption the rows expect. settle lets
    // the posted notification run before the checks.
    vrt::notify(frame.receiverId(), kModuleShown, 2);
    settle();

    struct Case {
        int language;
        const char *firstTab, *lastTab, *firstGroup, *createNew, *expense, *caption, *waiting;
    };
    // The third row repeats the second, so switching to the language already shown must change
    // nothing. The last row returns to English.
    const Case cases[] = {
        {2, "My organiser", "Address book", "Actions", "Create new", "Expense", "EMAIL MESSAGES", "Please wait ..."},
        {1, "Moj organizator", "Adresar", "Obrada", "Izradi novi", "Trošak", "EMAIL PORUKE", "Molimo pričekajte ..."},
        {1, "Moj organizator", "Adresar", "Obrada", "Izradi novi", "Trošak", "EMAIL PORUKE", "Molimo pričekajte ..."},
        {2, "My organiser", "Address book", "Actions", "Create new", "Expense", "EMAIL MESSAGES", "Please wait ..."},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.language);
        translator.QVDLC(table, c.language);
        EXPECT_EQ(ribbon.tabCaption(0), QString::fromUtf8(c.firstTab));
        EXPECT_EQ(ribbon.tabCaption(7), QString::fromUtf8(c.lastTab));
        EXPECT_EQ(ribbon.groups(0).front()->caption(), QString::fromUtf8(c.firstGroup));
        EXPECT_EQ(ribbon.findControl(0, 1001)->text(), QString::fromUtf8(c.createNew));
        EXPECT_EQ(ribbon.findControl(0, 1101)->text(), QString::fromUtf8(c.expense));
        EXPECT_EQ(frame.captionStrip()->caption(), QString::fromUtf8(c.caption));
        EXPECT_EQ(frame.painter().text(QStringLiteral("naslov"))->text, QString::fromUtf8(c.waiting));
        // What the buttons show is what their commands say.
        for (QToolButton* b : ribbon.findChildren<QToolButton*>())
            if (b->defaultAction()) {
                EXPECT_EQ(b->text(), b->defaultAction()->text()) << b->objectName().toStdString();
            }
    }
}

// The caption strip's first paint, in either language the program starts in, shows the
// translated idle caption: no other language's words go by first.
TEST(FrameLanguage, TheFirstPaintedCaptionIsInTheStartsLanguage)
{
    const QString table = testsupport::binDir() + QStringLiteral("/Velmora.qvl");
    // Language 1 starts in Croatian and language 2 in English, judging by the expected idle
    // captions.
    for (const auto& [language, caption] : {std::pair{1, "Tavrimo danas"}, std::pair{2, "Tavrimo today"}}) {
        SCOPED_TRACE(language);
        testsupport::TempFolder data;
        QUILVO translator;
        translator.INIT();
        translator.QVINIT(table, language, testsupport::binDir() + QStringLiteral("/Velmora.qvs"), 0, 1);
        FrameOptions o;
        o.dataFolder = data.path();
        o.translate = [&translator](const QString& s) { return translator.QVSTR(s); };
        StandInHost host;
        FrameWindow frame(o, host);
        attachTranslator(frame, translator);
        QStringList painted;
        // The callback runs at each paint before the strip draws, so painted.front() is exactly
        // what the first paint showed.
        PaintWatch watch(frame.captionStrip(), [&] { painted << frame.captionStrip()->caption(); });
        frame.open();
        // waitFor keeps the events running until the first paint arrives or the wait gives up.
        ASSERT_TRUE(testsupport::waitFor([&] { return !painted.isEmpty(); })) << "never painted";
        EXPECT_EQ(painted.front(), QString::fromUtf8(caption));
    }
}
