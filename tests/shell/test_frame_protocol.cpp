// What the frame sends for ribbon actions and what it does with the organiser's notifications.
#include <gtest/gtest.h>

#include "shell/FrameProtocol.h"

#include <vector>

using namespace shell;

namespace {

using Sent = std::pair<int, int>;

// Each test gets its own link. Its receiver lookup returns the receiver field, which is 7 unless a
// test sets it to 0. Its delivery records every (code, number) pair in sent.
struct RecordingLink {
    int receiver = 7;
    std::vector<Sent> sent;
    // The delivery ignores the receiver it is given and always reports success, so anything handed
    // to it leaves the link's queue.
    OrganiserLink link{[this] { return receiver; }, [this](int, int code, int number) {
                           sent.emplace_back(code, number);
                           return true;
                       }};
};

// Records every call the handler makes on the view as one string, in call order, so a test
// compares the whole sequence, calls that must not happen included.
struct RecordingView : FrameView {
    std::vector<QString> calls;
    void setCaption(const QString& c) override { calls.push_back(QStringLiteral("caption ") + c); }
    void selectRibbonTab(int t) override { calls.push_back(QStringLiteral("tab %1").arg(t)); }
    void setAddressGroups(const std::array<bool, 3>& v) override
    {
        // The three flags are printed as digits in order, so {true, false, false} becomes "groups
        // 100".
        calls.push_back(QStringLiteral("groups %1%2%3").arg(int(v[0])).arg(int(v[1])).arg(int(v[2])));
    }
    void closeDown() override { calls.push_back(QStringLiteral("close")); }
};

// A translator that only prefixes "hr:". The expected captions read "HR:..." because the result is
// upper-cased after translating: module 4 gives "hr:" plus its caption, which becomes
// "HR:KALENDAR".
QString upperMarked(const QString& s)
{
    return QStringLiteral("hr:") + s;
}

} // namespace

// The cases put the edge between 8999, still sent as code 1 with the id, and 9000, which sends
// nothing at all.
TEST(CommandForwarding, CommandsBelowTheReservedRangeGoAsCodeOne)
{
    const std::pair<int, std::vector<Sent>> cases[] = {
        {2002, {{1, 2002}}}, {1009, {{1, 1009}}}, {1013, {{1, 1013}}}, {8999, {{1, 8999}}},
        {9000, {}},          {9604, {}},          {12345, {}}};
    for (const auto& [id, expected] : cases) {
        // A fresh link and forwarder per case, so sent holds only that case's output.
        RecordingLink r;
        CommandForwarder f(r.link);
        f.executed(id);
        EXPECT_EQ(r.sent, expected) << id;
    }
}

// A tab id maps to its number, id divided by 100000, when it names a known tab; any other id
// repeats the last number sent. Traced: 777 gives the initial 0, 0 gives 1, 300000 gives 3, 800000
// gives 8, and both 900000 and 150000 repeat 8.
TEST(CommandForwarding, TabChoicesGoAsCodeTwoWithTheTabNumber)
{
    RecordingLink r;
    CommandForwarder f(r.link);
    f.tabChosen(777);    // unknown before any tab: the initial number 0
    f.tabChosen(0);      // the first tab may report 0
    f.tabChosen(100000);
    f.tabChosen(300000);
    f.tabChosen(800000);
    f.tabChosen(900000); // unknown: the last number again
    f.tabChosen(150000);
    EXPECT_EQ(r.sent, (std::vector<Sent>{{2, 0}, {2, 1}, {2, 1}, {2, 3}, {2, 8}, {2, 8}, {2, 8}}));
}

// With receiver 0 every send waits in the queue. The first send after the receiver becomes 7
// delivers the queued pairs first, oldest first, and then its own.
TEST(OrganiserLinkQueue, NotificationsWaitInOrderUntilTheOrganiserRegisters)
{
    RecordingLink r;
    r.receiver = 0;
    r.link.send(3, 0);
    r.link.send(1, 2005);
    EXPECT_TRUE(r.sent.empty());
    EXPECT_EQ(r.link.pending(), 2u);
    r.receiver = 7;
    r.link.send(2, 4);
    EXPECT_EQ(r.sent, (std::vector<Sent>{{3, 0}, {1, 2005}, {2, 4}}));
    EXPECT_EQ(r.link.pending(), 0u);
}

// The delivery refuses until accept is set, so the pair stays pending; flush then delivers it
// without any new send.
TEST(OrganiserLinkQueue, AFailedDeliveryKeepsTheNotificationForLater)
{
    int receiver = 7;
    bool accept = false;
    std::vector<Sent> sent;
    OrganiserLink link([&] { return receiver; }, [&](int, int code, int number) {
        if (accept)
            sent.emplace_back(code, number);
        return accept;
    });
    link.send(4, 1);
    EXPECT_EQ(link.pending(), 1u);
    accept = true;
    link.flush();
    EXPECT_EQ(sent, (std::vector<Sent>{{4, 1}}));
}

// changed is true only after opened, and only when the width differs from the last one seen: 1024
// at opening, then 1024 is no change, 900 is, 900 again is not, and 1024 is.
TEST(WidthChanges, ReportedOncePerChangeAndOnlyAfterOpening)
{
    WidthWatch w;
    EXPECT_FALSE(w.changed(1024)); // not open yet
    w.opened(1024);
    EXPECT_FALSE(w.changed(1024));
    EXPECT_TRUE(w.changed(900));
    EXPECT_FALSE(w.changed(900));
    EXPECT_TRUE(w.changed(1024));
}

// Codes 2 to 8 and 101 to 104 name a module, with 6 and 101 sharing one caption. The other codes
// give no value even when a company name is supplied.
TEST(ModuleCaptions, EachModuleHasItsTranslatedUpperCaseCaption)
{
    const std::pair<int, const char*> cases[] = {
        {2, "HR:EMAIL PORUKE"},           {3, "HR:LISTA ZADATAKA"},
        {4, "HR:KALENDAR"},               {5, "HR:PROJEKTI - GANTT"},
        {6, "HR:PRIHODI/TROŠKOVI"},       {7, "HR:PASSWORDI"},
        {8, "HR:KONTAKTI I ADRESAR"},     {101, "HR:PRIHODI/TROŠKOVI"},
        {102, "HR:ULAZNI DOKUMENTI - TROŠAK"}, {103, "HR:IZLAZNI DOKUMENTI - PRIHOD"},
        {104, "HR:STANJE - PRIHOD/TROŠAK"}};
    // The company name is passed empty because only module 1 reads it.
    for (const auto& [module, caption] : cases)
        EXPECT_EQ(moduleCaption(module, QString(), upperMarked), QString::fromUtf8(caption)) << module;
    for (int other : {0, 9, 100, 105, -1})
        EXPECT_FALSE(moduleCaption(other, QStringLiteral("Firma"), upperMarked).has_value()) << other;
}

// The stored name comes back as stored, neither translated nor upper-cased. Empty or blank names
// fall back to the translated, upper-cased description, and a 300-character name is cut to 255.
TEST(ModuleCaptions, TheFirstModuleShowsTheCompanyNameAsStoredOrTheProgramsDescription)
{
    EXPECT_EQ(moduleCaption(1, QStringLiteral("Obrt Šimić d.o.o."), upperMarked),
              QStringLiteral("Obrt Šimić d.o.o."));
    const QString fallback = QStringLiteral("HR:OSOBNI ORGANIZATOR I POSLOVNA EVIDENCIJA");
    EXPECT_EQ(moduleCaption(1, QString(), upperMarked), fallback);
    EXPECT_EQ(moduleCaption(1, QStringLiteral("   "), upperMarked), fallback);
    EXPECT_EQ(moduleCaption(1, QString(300, QLatin1Char('x')), upperMarked)->size(), 255);
}

// The translator lower-cases its input, so the upper case, Č included, comes from busyCaption
// itself.
TEST(ModuleCaptions, BusyCaptionIsUpperCasedByUnicodeRules)
{
    const QString busy = busyCaption([](const QString& s) { return s.toLower(); });
    EXPECT_EQ(busy, QStringLiteral("SLANJE/PRIMANJE U TOKU ... MOLIMO PRIČEKAJTE ..."));
}

// Module 6 sets its caption and selects tab 6. Module 101 sets a caption but selects no tab.
// Module 1 shows the company name from the callback and selects tab 1. Module 55 changes nothing
// on the view, yet it still becomes the current module.
TEST(FrameNotifications, ModuleShownSetsCaptionAndSelectsOnlyTabsOneToEight)
{
    RecordingView view;
    NotificationHandler h(view, upperMarked, [] { return QStringLiteral("Firma"); });
    h.take(1, 6);
    h.take(1, 101);
    h.take(1, 1);
    h.take(1, 55);
    EXPECT_EQ(view.calls, (std::vector<QString>{QStringLiteral("caption HR:PRIHODI/TROŠKOVI"),
                                               QStringLiteral("tab 6"),
                                               QStringLiteral("caption HR:PRIHODI/TROŠKOVI"),
                                               QStringLiteral("caption Firma"), QStringLiteral("tab 1")}));
    EXPECT_EQ(h.module(), 55);
}

// caption() starts with no value and is rebuilt from the last module that had a caption, using the
// translator as it is now, so changing the prefix afterwards changes the result.
TEST(FrameNotifications, TheCaptionIsMadeAgainFromTheLastModuleThatNamedOne)
{
    RecordingView view;
    QString prefix = QStringLiteral("hr:");
    NotificationHandler h(view, [&prefix](const QString& s) { return prefix + s; }, [] { return QString(); });
    EXPECT_EQ(h.caption(), std::nullopt);
    h.take(1, 3);
    h.take(1, 55); // names no module: the caption stays
    prefix = QStringLiteral("en:");
    EXPECT_EQ(h.caption(), QStringLiteral("EN:LISTA ZADATAKA"));
}

// Page 1 clears all three groups, pages 2 to 4 show one each, and pages 0 and 5 make no call on
// the view.
TEST(FrameNotifications, AddressGroupsFollowTheContactSheetPage)
{
    const std::pair<int, const char*> cases[] = {
        {1, "groups 000"}, {2, "groups 100"}, {3, "groups 010"}, {4, "groups 001"}, {5, nullptr}, {0, nullptr}};
    for (const auto& [page, expected] : cases) {
        RecordingView view;
        NotificationHandler h(view, upperMarked, [] { return QString(); });
        h.take(3, page);
        EXPECT_EQ(view.calls, expected ? std::vector<QString>{QString::fromLatin1(expected)}
                                       : std::vector<QString>{})
            << page;
    }
}

// Code 2 closes whatever number comes with it; codes 4 and 0 make no call on the view.
TEST(FrameNotifications, CloseDownWhateverTheNumberAndUnknownCodesIgnored)
{
    for (int number : {2, 0, -5, 99}) {
        RecordingView view;
        NotificationHandler h(view, upperMarked, [] { return QString(); });
        h.take(2, number);
        h.take(4, 1);
        h.take(0, 1);
        EXPECT_EQ(view.calls, std::vector<QString>{QStringLiteral("close")}) << number;
    }
}

// Began comes on a 1 after any other value. Ended comes when a 1 gives way to 0 or 2, and also on
// a 2 that follows 0. A repeated 2, and a 0 after a 2, are no change.
TEST(TransferFlag, BusyOnlyWhileTheFlagIsOne)
{
    TransferWatch w;
    using C = TransferWatch::Change;
    const std::pair<long long, C> steps[] = {{0, C::None}, {1, C::Began}, {1, C::None},
                                             {2, C::Ended}, {0, C::None}, {1, C::Began}, {0, C::Ended},
                                             // a receive refused at its start: 2 without a 1, once
                                             {2, C::Ended}, {2, C::None}, {0, C::None}};
    for (const auto& [start, change] : steps)
        EXPECT_EQ(w.update(start), change) << start;
}
