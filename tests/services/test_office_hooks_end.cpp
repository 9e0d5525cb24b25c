// The office classes run a program's code in the middle of their operations: every hook they
// call on themselves may be overridden, and the program's component behind a window's hosted
// control answers their paths. That code may end the office object, or close the window that
// holds the control, the container and the component. Each case drives a real operation
// through the window's hosted program (Velmora's own spreadsheet, word processor or mail
// client); the program's class does the hook's work and then ends what the case says.
// Afterwards an operation whose object went has stopped there, touching nothing of it, and
// one whose window went has noted that its program went and gone on without it.
#include <gtest/gtest.h>

#include <QPointer>
#include <QWidget>

#include <functional>
#include <utility>

#include "runtime/ComponentRegistry.h"
#include "services/MsExcelClass.h"
#include "services/MsOutlookClass.h"
#include "services/MsWordClass.h"
#include "services/OleObject.h"
#include "tests/support/TestSupport.h"

namespace {

enum class Goes { Nothing, Object, Window };

const char* nameOf(Goes goes)
{
    return goes == Goes::Nothing ? "nothing" : goes == Goes::Object ? "the object" : "its window";
}

// The primitives the program's class saw, in order; at the call numbered `endAt` it ends what
// the case says, once.
struct Script {
    int endAt = -1;
    std::function<void()> end;
    QStringList seen;
    // True when it ended something: the override then touches nothing of itself.
    bool reached(const QString& call)
    {
        seen << call;
        if (seen.size() - 1 != endAt || !end)
            return false;
        std::exchange(end, nullptr)();
        return true;
    }
};

// The program's class over one of the office classes: each primitive does its work first.
template <class Office>
struct Ending : Office {
    using Office::SETPROPERTY;
    Script* script = nullptr;
    void SETPROPERTY(const QString& name, const QString& value) override
    {
        Office::SETPROPERTY(name, value);
        script->reached(QStringLiteral("set ") + name);
    }
    void SENDCOMMAND(const QString& command) override
    {
        Office::SENDCOMMAND(command);
        script->reached(QStringLiteral("send ") + command);
    }
    QString GETPROPERTY(const QString& name) override
    {
        const QString answer = Office::GETPROPERTY(name);
        script->reached(QStringLiteral("get ") + name);
        return answer;
    }
};

struct Case {
    const char* name;
    // Makes the object over the window's control 50 (its program started) and runs the operation.
    std::function<MSOFFICECLASS*(QWidget*, Script*)> make;
    std::function<void(MSOFFICECLASS*)> run;
    int endAt; // the primitive of the operation after which the program's class ends something
};

template <class Office>
MSOFFICECLASS* started(QWidget* window, Script* script, const std::function<void(Office&)>& prepare = {})
{
    auto* o = new Ending<Office>;
    o->script = script;
    o->INIT(window, 50, 1, 0, 0);
    if (prepare)
        prepare(*o);
    script->seen.clear();
    return o;
}

void drive(const Case& c, Goes goes)
{
    SCOPED_TRACE(std::string(c.name) + ", ending " + nameOf(goes));
    QPointer<QWidget> window = new QWidget;
    Script script;
    MSOFFICECLASS* object = c.make(window, &script);
    ASSERT_FALSE(object->failed()) << object->lastError().toStdString();
    const std::weak_ptr<const void> life = object->lifeToken();

    // Without an end the operation makes all its primitives: those are what the cases cut.
    Script whole;
    {
        QWidget quiet;
        std::unique_ptr<MSOFFICECLASS> plain(c.make(&quiet, &whole));
        c.run(plain.get());
    }
    ASSERT_GT(whole.seen.size(), c.endAt + 1) << "the case ends before the operation's last primitive";

    script.endAt = goes == Goes::Nothing ? -1 : c.endAt;
    if (goes == Goes::Object)
        script.end = [object] { delete object; };
    else if (goes == Goes::Window)
        script.end = [window] { delete window.data(); };
    c.run(object);

    if (goes == Goes::Object) {
        EXPECT_TRUE(life.expired());
        EXPECT_EQ(script.seen, whole.seen.mid(0, c.endAt + 1)) << "the operation went on after its object went";
        delete window.data();
        return;
    }
    ASSERT_FALSE(life.expired());
    if (goes == Goes::Window) {
        // The object goes on: the rest of the operation goes to a container of its own, whose
        // answers may lead it elsewhere than the window's program would have.
        EXPECT_TRUE(window.isNull());
        EXPECT_TRUE(object->WINDOW.isNull());
        EXPECT_GT(script.seen.size(), c.endAt + 1);
        EXPECT_EQ(script.seen.mid(0, c.endAt + 1), whole.seen.mid(0, c.endAt + 1));
    } else {
        EXPECT_EQ(script.seen, whole.seen);
    }
    delete object;
    delete window.data();
}

const Case Cases[] = {
    {"starting: the running check's read",
     [](QWidget* w, Script* s) {
         auto* o = new Ending<MSEXCELCLASS>;
         o->script = s;
         o->WINDOW = w;
         o->CONTROL = 50;
         return static_cast<MSOFFICECLASS*>(o);
     },
     [](MSOFFICECLASS* o) { o->INIT(o->WINDOW, 50, 1, 1, 0); }, 0},
    {"a spreadsheet's value in a range: the selection",
     [](QWidget* w, Script* s) { return started<MSEXCELCLASS>(w, s, [](MSEXCELCLASS& x) { x.OPENFILE(""); }); },
     [](MSOFFICECLASS* o) { static_cast<MSEXCELCLASS*>(o)->ASSIGNWITHFORMAT("B2", "12", "0.00"); }, 0},
    {"a spreadsheet's borders: the second edge's write",
     [](QWidget* w, Script* s) { return started<MSEXCELCLASS>(w, s, [](MSEXCELCLASS& x) { x.OPENFILE(""); }); },
     [](MSOFFICECLASS* o) { static_cast<MSEXCELCLASS*>(o)->SETBORDERS("A1:B2", 1, 2, 3); }, 4},
    {"a spreadsheet's margins: a converted length",
     [](QWidget* w, Script* s) { return started<MSEXCELCLASS>(w, s, [](MSEXCELCLASS& x) { x.OPENFILE(""); }); },
     [](MSOFFICECLASS* o) { static_cast<MSEXCELCLASS*>(o)->SETMARGINS(1, 2, 3, 4); }, 2},
    {"a document's header: the font",
     [](QWidget* w, Script* s) { return started<MSWORDCLASS>(w, s, [](MSWORDCLASS& x) { x.CREATEDOC(); }); },
     [](MSOFFICECLASS* o) { static_cast<MSWORDCLASS*>(o)->SETHEADER("Zaglavlje čćžšđ", 1, "Arial", 12, 1, 0, 255); },
     1},
    {"a document's merge field: the field's pass",
     [](QWidget* w, Script* s) {
         return started<MSWORDCLASS>(w, s, [](MSWORDCLASS& x) {
             x.CREATEDOC();
             x.SENDTEXT("Poštovani «Ime»,");
         });
     },
     [](MSOFFICECLASS* o) { static_cast<MSWORDCLASS*>(o)->ADDMERGEFIELD("«Ime»", "Ime", 1, 0, 0, 0, 1); }, 3},
    {"a message's reminder sound: its second write",
     [](QWidget* w, Script* s) {
         return started<MSOUTLOOKCLASS>(w, s, [](MSOUTLOOKCLASS& x) { x.CREATEITEM("MAIL"); });
     },
     [](MSOFFICECLASS* o) { static_cast<MSOUTLOOKCLASS*>(o)->SETREMINDERSOUND("/tmp/zvono.wav"); }, 1},
};

} // namespace

TEST(OfficeHooksEndTheirCallers, AnOverrideMayEndTheObjectOrItsWindowMidOperation)
{
    for (const Case& c : Cases)
        for (Goes goes : {Goes::Nothing, Goes::Object, Goes::Window})
            drive(c, goes);
}

namespace {

// Components of the program's own behind a window's hosted control, one of them an automation
// object and one a component answering paths only: reading "Close" runs the program's handler,
// which may close the window (and the control, the container and the component with it) or end
// the office object that asked.
std::function<void()> g_onClose;

QString answerClosing(const QString& path)
{
    if (path == QLatin1String("Close") && g_onClose)
        std::exchange(g_onClose, nullptr)();
    return QStringLiteral("1");
}

class ClosingObject : public office::AutomationObject {
public:
    QString read(const QString& path) override { return answerClosing(path); }
    void write(const QString&, const QVariant&) override { }
};

class ClosingPaths : public QObject, public ourcom::IAutomationPaths {
public:
    ourcom::HRESULT QueryInterface(const ourcom::Guid& iid, void** out) override
    {
        *out = iid == ourcom::IAutomationPaths::iid() || iid == ourcom::IID_IUnknown
            ? static_cast<IAutomationPaths*>(this)
            : nullptr;
        return *out ? 0 : static_cast<ourcom::HRESULT>(0x80004002u);
    }
    std::int32_t AddRef() override { return 1; }
    std::int32_t Release() override { return 1; }
    QString read(const QString& path) override { return answerClosing(path); }
    bool write(const QString&, const QString&) override { return true; }
};

struct Closer : MSOFFICECLASS {
    QString progId;
    void START() override
    {
        if (setProgramId(progId))
            MSOFFICECLASS::START();
    }
};

} // namespace

TEST(OfficeHooksEndTheirCallers, AHostedComponentMayCloseItsWindowOrEndItsCaller)
{
    auto& registry = vrt::ComponentRegistry::instance();
    registry.registerFactory(QStringLiteral("Velmora.ClosingObject"), [](QWidget* host) -> QObject* {
        auto* c = new ClosingObject;
        c->setParent(host);
        return c;
    });
    registry.registerFactory(QStringLiteral("Velmora.ClosingPaths"),
                             [](QWidget*) -> QObject* { return new ClosingPaths; });
    testsupport::OnScopeExit cleanup([] {
        g_onClose = nullptr;
        vrt::ComponentRegistry::instance().unregister(QStringLiteral("Velmora.ClosingObject"));
        vrt::ComponentRegistry::instance().unregister(QStringLiteral("Velmora.ClosingPaths"));
    });
    for (const char* progId : {"Velmora.ClosingObject", "Velmora.ClosingPaths"})
        for (Goes goes : {Goes::Object, Goes::Window}) {
            SCOPED_TRACE(std::string(progId) + ", ending " + nameOf(goes));
            QPointer<QWidget> window = new QWidget;
            auto* closer = new Closer;
            closer->progId = QString::fromLatin1(progId);
            closer->INIT(window, 7, 1, 0, 0);
            ASSERT_EQ(closer->ISRUNNING(), 1);
            const std::weak_ptr<const void> life = closer->lifeToken();
            if (goes == Goes::Object)
                g_onClose = [closer] { delete closer; };
            else
                g_onClose = [window] { delete window.data(); };
            closer->SENDCOMMAND(QStringLiteral("Close"));
            if (goes == Goes::Object) {
                EXPECT_TRUE(life.expired());
                EXPECT_FALSE(window.isNull()) << "the window and its program stay";
                ourcom::OleControl* control = ourcom::OleControl::find(window, 7);
                ASSERT_NE(control, nullptr);
                EXPECT_TRUE(control->hasObject());
                delete window.data();
                continue;
            }
            EXPECT_TRUE(window.isNull());
            EXPECT_TRUE(closer->lastCallFailed()) << "the call's container went with the window";
            EXPECT_FALSE(closer->lastError().isEmpty());
            EXPECT_EQ(closer->ISRUNNING(), 0);
            delete closer;
        }
}
