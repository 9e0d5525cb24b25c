// Hosted components of a window and the object classes over them.
#include <gtest/gtest.h>

#include <QPointer>
#include <QWidget>

#include <functional>
#include <utility>

#include "runtime/ComponentRegistry.h"
#include "services/OleObject.h"
#include "tests/support/TestSupport.h"

using namespace ourcom;
using testsupport::OnScopeExit;
using testsupport::ScopedEnv;

namespace {

// An automation object answering a few paths; names other objects by their references.
class Node : public QObject, public IAutomationPaths, public IOleDocument {
public:
    // Builds items child nodes named after the parent and their one-based index; Node("Book", 2)
    // owns "Book 1" and "Book 2".
    explicit Node(QString name, int items = 0) : m_name(std::move(name))
    {
        for (int i = 1; i <= items; ++i)
            m_items.push_back(std::make_unique<Node>(QStringLiteral("%1 %2").arg(m_name).arg(i)));
    }
    // IUnknown and IAutomationPaths both get the IAutomationPaths base, and IOleDocument gets the
    // other base. Any other interface sets *out to null and returns a failing HRESULT.
    HRESULT QueryInterface(const Guid& iid, void** out) override
    {
        if (iid == IAutomationPaths::iid() || iid == IID_IUnknown)
            *out = static_cast<IAutomationPaths*>(this);
        else if (iid == IOleDocument::iid())
            *out = static_cast<IOleDocument*>(this);
        else
            *out = nullptr;
        return *out ? 0 : static_cast<HRESULT>(0x80004002u);
    }
    // Counts nothing and never deletes. A Node lives exactly as long as whoever owns it, whether
    // the factory's caller or a parent's m_items.
    std::int32_t AddRef() override { return 1; }
    std::int32_t Release() override { return 1; }
    // Answers three paths: Name, Count and Item(n). Any other path reads as empty text.
    QString read(const QString& path) override
    {
        if (path == QLatin1String("Name"))
            return m_name;
        if (path == QLatin1String("Count"))
            return QString::number(m_items.size());
        if (path.startsWith(QLatin1String("Item("))) {
            // mid(5) drops "Item(" and chopped(1) the closing bracket, so "Item(2)" gives 2. Text
            // that is no number converts to 0, which falls outside the range.
            const int i = path.mid(5).chopped(1).toInt();
            // A one-based index in range answers the child's reference from objectReference rather
            // than its name, so the caller can reach the child through further paths. Out of
            // range, the answer is empty.
            return i >= 1 && i <= int(m_items.size()) ? objectReference(static_cast<IAutomationPaths*>(m_items[size_t(i - 1)].get()))
                                                      : QString();
        }
        return {};
    }
    // Only Name is writable; any other path reports false and changes nothing.
    bool write(const QString& path, const QString& value) override
    {
        if (path != QLatin1String("Name"))
            return false;
        m_name = value;
        return true;
    }
    // Records the file it was asked to open and always succeeds, so the OPEN check below depends
    // only on the path reaching the document.
    bool open(const QString& file) override { opened = file; return true; }
    bool saveAs(const QString&) override { return false; }
    bool doVerb(int) override { return true; }
    bool update() override { return true; }
    bool copy() override { return true; }
    bool paste(bool) override { return false; }
    // Plain pasting is allowed and pasting a link is not, which is why CANPASTE gives 1 and
    // CANPASTELINK gives 0 in the first test.
    bool canPaste(bool link) const override { return !link; }
    // The blob is just the name in UTF-8; readFromBlob restores the name from it. That is why the
    // saved blob equals "Book".
    QByteArray saveToBlob() override { return m_name.toUtf8(); }
    bool readFromBlob(const QByteArray& data) override { m_name = QString::fromUtf8(data); return true; }

    QString opened;

private:
    QString m_name;
    std::vector<std::unique_ptr<Node>> m_items;
};

// Records each event code it is handed and reports it handled by returning 1.
class Watcher : public OLEOBJECTCLASS {
public:
    std::vector<int> events;
    std::int32_t HANDLEOLEEVENT(std::int16_t& event) override
    {
        events.push_back(event);
        return 1;
    }
};

// Registers the test component for the life of the scope; each creation yields a fresh Node "Book"
// with two items. The destructor unregisters it, so tests that run later do not find it.
struct Registered {
    Registered()
    {
        vrt::ComponentRegistry::instance().registerFactory(QStringLiteral("Velmora.TestBook"),
                                                           [](QWidget*) { return new Node(QStringLiteral("Book"), 2); });
    }
    ~Registered() { vrt::ComponentRegistry::instance().unregister(QStringLiteral("Velmora.TestBook")); }
};

} // namespace

TEST(OleObjects, AControlsObjectAnswersPathsAndItsCollectionHandsOutItems)
{
    testsupport::installScriptedPresenter();
    testsupport::presenter().clear();
    Registered registered;
    QWidget window;
    auto* control = new OleControl(&window, 7); // the window's own control outlives the objects
    Watcher book;
    // Creates the registered component by name for control id 7 on the window, where the control
    // made above already sits.
    ASSERT_TRUE(book.INIT(&window, 7, QStringLiteral("Velmora.TestBook")));
    EXPECT_EQ(book.OLETYPECREATED, 1);
    // References start with a backquote; the collection below is handed this reference to reach
    // the same Node.
    EXPECT_TRUE(book.GETOBJECT().startsWith(QLatin1Char('`')));
    EXPECT_TRUE(book.OPEN(QStringLiteral("/tmp/a.xlsx")));
    EXPECT_EQ(book.CANPASTE(), 1);
    EXPECT_EQ(book.CANPASTELINK(), 0);
    QByteArray blob;
    ASSERT_TRUE(book.SAVETOBLOB(blob));
    EXPECT_EQ(blob, QByteArray("Book"));

    // Events of the control reach the object registered for it.
    ASSERT_EQ(OleControl::find(&window, 7), control);
    // raiseEvent returns what the registered object's handler returned, here Watcher's 1, and the
    // handler records the code.
    EXPECT_EQ(control->raiseEvent(3), 1);
    EXPECT_EQ(book.events, std::vector<int>{3});

    OLEOBJECTCOLLECTIONCLASS items;
    // Built on the book's reference rather than a component name, so COUNT and ITEM read Count and
    // Item(n) from that Node.
    ASSERT_TRUE(items.INIT(&window, 7, QString(), book.GETOBJECT(), false));
    EXPECT_EQ(items.COUNT(), 2);
    std::unique_ptr<OLEOBJECTCLASS> second = items.ITEM(2);
    ASSERT_NE(second, nullptr);
    const QString reference = second->GETOBJECT();
    EXPECT_TRUE(reference.startsWith(QLatin1Char('`')));
    // The reference must be bare, with no trailing dot, so appending ".Name" forms one valid path
    // through the control.
    EXPECT_FALSE(reference.endsWith(QLatin1Char('.')));
    EXPECT_EQ(control->read(reference + QStringLiteral(".Name")), QStringLiteral("Book 2"));

    // Item 3 is out of range: Node answers empty, ITEM gives null, and exactly one message is
    // shown, with the text and caption checked below.
    EXPECT_EQ(items.ITEM(3), nullptr);
    ASSERT_EQ(testsupport::presenter().calls(QStringLiteral("message")).size(), 1u);
    EXPECT_EQ(testsupport::presenter().calls(QStringLiteral("message"))[0].text, QStringLiteral("Cannot read OleObjectClass for Item 3"));
    EXPECT_EQ(testsupport::presenter().calls(QStringLiteral("message"))[0].caption, QStringLiteral("Error Creatig Ole Object"));

    // Killing an item releases only its reference; killing twice does it once.
    second->KILL();
    // Once killed, the item's reference no longer resolves to anything.
    EXPECT_EQ(resolveReference(reference), nullptr);
    second->KILL();
    // The book still holds the control's object after its item goes. Only killing the book frees
    // it, after which events find no handler and return 0.
    EXPECT_TRUE(control->hasObject());
    items.KILL();
    book.KILL();
    EXPECT_FALSE(control->hasObject());
    EXPECT_EQ(control->raiseEvent(4), 0);
}

TEST(OleObjects, EmptyNamesAndMissingComponentsFailWithTheirMessages)
{
    testsupport::installScriptedPresenter();
    testsupport::presenter().clear();
    QWidget window;
    OLEOBJECTCLASS object;
    // A blank object reference makes INIT return false with a message instead of stopping.
    EXPECT_FALSE(object.INIT(&window, 3, QString(), QStringLiteral("  "), true)) << "fails, the program goes on";
    EXPECT_FALSE(object.CHECKCREATEERROR(QStringLiteral("Excel "), QStringLiteral("12")));
    EXPECT_TRUE(object.CHECKCREATEERROR(QStringLiteral("Excel"), QStringLiteral("`12")));
    // The failed INIT and the two checks together leave exactly these two texts, in this order.
    EXPECT_EQ(testsupport::presenter().texts(),
              QStringList({QStringLiteral("Cannot Get OLE Object"), QStringLiteral("Cannot Get Excel Object")}));

    OLEOBJECTCLASS missing;
    // A component name no factory knows makes INIT fail, and the object then refuses OPEN.
    EXPECT_FALSE(missing.INIT(&window, 4, QStringLiteral("No.Such.Component")));
    EXPECT_FALSE(missing.OPEN(QStringLiteral("x")));
}

TEST(OleObjects, AComponentLibraryIsRegisteredAndTheCreationTriedAgain)
{
    testsupport::installScriptedPresenter();
    testsupport::presenter().clear();
    // The plugin search path points at the fixture folder for this test's scope.
    ScopedEnv path("VELMORA_PLUGIN_PATH", QFile::encodeName(QStringLiteral(VELMORA_OLE_FIXTURE_DIR)));
    // Unregisters the component the fixture library adds, however the test leaves, so it does not
    // reach later tests.
    OnScopeExit unregister([] { vrt::ComponentRegistry::instance().unregister(QStringLiteral("Velmora.LateSheet")); });
    QWidget window;
    OLEOBJECTCLASS sheet;
    // With OLECONTROLFILENAME set, a failed creation leads INIT to register that library and
    // create again. When that second creation works, no message is shown.
    sheet.OLECONTROLFILENAME = QStringLiteral("olefixture");
    ASSERT_TRUE(sheet.INIT(&window, 9, QStringLiteral("Velmora.LateSheet")));
    EXPECT_TRUE(testsupport::presenter().texts().isEmpty());
    EXPECT_EQ(OleControl::find(&window, 9)->read(QStringLiteral("Name")), QStringLiteral("Late"));

    OLEOBJECTCLASS absent;
    // A library that cannot be registered yields two messages: first the registration failure with
    // the reason appended, then the not-found text.
    absent.OLECONTROLFILENAME = QStringLiteral("velmora_no_such_plugin");
    EXPECT_FALSE(absent.INIT(&window, 10, QStringLiteral("Velmora.Nothing")));
    const QStringList texts = testsupport::presenter().texts();
    ASSERT_EQ(texts.size(), 2);
    EXPECT_TRUE(texts[0].startsWith(QStringLiteral("Can not Register OLE Control velmora_no_such_plugin Error: ")));
    EXPECT_EQ(texts[1], QStringLiteral("Can not Find OLE Control velmora_no_such_plugin!"));
}

namespace {

// The program's object class: the hook named ends what the case says, once, when reached.
struct EndingObject : OLEOBJECTCLASS {
    // Names the override that acts; the other overrides do nothing.
    QString hook;
    // The action to run: delete the object or delete its window.
    std::function<void()> end;
    // Counts visits that ran the action; at most 1, because end is emptied on first use.
    int reached = 0;
    void at(const char* name)
    {
        if (hook == QLatin1String(name) && end) {
            ++reached;
            // reached is raised before the call because the action may delete this object.
            // std::exchange moves the callable out of the member first, so it still exists while
            // it runs even if the object does not, and a second visit finds end empty.
            std::exchange(end, nullptr)();
        }
    }
    void ENABLEEVENTS() override { at("ENABLEEVENTS"); }
    void INITPROPERTIES() override { at("INITPROPERTIES"); }
    void KILLPROPERTIES() override { at("KILLPROPERTIES"); }
};

} // namespace

// An object's hooks run at its start (events, properties) and at its end (properties let go):
// the program's override may end the object there, or close its window. An object that went
// is touched no more; one whose window went goes on without its control.
TEST(OleObjects, AnObjectsHooksMayEndItOrItsWindowAtItsStartOrEnd)
{
    Registered registered;
    struct Case {
        const char* hook;
        bool objectGoes;
    };
    // Each row picks the acting hook and whether it deletes the object or closes the window;
    // INITPROPERTIES is tried only with the object going.
    for (const Case c : {Case{"ENABLEEVENTS", true}, Case{"ENABLEEVENTS", false}, Case{"INITPROPERTIES", true},
                         Case{"KILLPROPERTIES", true}, Case{"KILLPROPERTIES", false}}) {
        SCOPED_TRACE(std::string(c.hook) + (c.objectGoes ? ", ending the object" : ", closing its window"));
        // QPointer turns null when the hook deletes the window, so window.isNull() can report it
        // and delete window.data() becomes a no-op.
        QPointer<QWidget> window = new QWidget;
        auto* object = new EndingObject;
        object->hook = QString::fromLatin1(c.hook);
        // The weak pointer expires with the object, so the test can learn the object was deleted
        // without touching it.
        const std::weak_ptr<const void> life = object->lifeToken();
        if (c.objectGoes)
            object->end = [object] { delete object; };
        else
            object->end = [window] { delete window.data(); };
        // KILLPROPERTIES runs only from KILL; the other two hooks run inside INIT.
        const bool atStart = object->hook != QLatin1String("KILLPROPERTIES");
        const bool started = object->INIT(window, 5, QStringLiteral("Velmora.TestBook"));
        // The object was deleted inside INIT. The test must not touch it again, only check what
        // INIT returned and what it left behind.
        if (atStart && c.objectGoes) {
            EXPECT_FALSE(started) << "the object went: its caller learns it";
            EXPECT_TRUE(life.expired());
            // Its end let go of the control it made.
            EXPECT_EQ(OleControl::find(window, 5), nullptr);
            delete window.data();
            continue;
        }
        ASSERT_TRUE(started);
        // reached is still 0 for the end hook because KILL has not run yet.
        EXPECT_EQ(object->reached, atStart ? 1 : 0);
        if (atStart) {
            EXPECT_TRUE(window.isNull());
            EXPECT_FALSE(object->OPEN(QStringLiteral("x"))) << "no control is left to open it";
        } else {
            // When the hook belongs to the end, INIT finished normally, so the control is there
            // and OPEN works until KILL.
            EXPECT_TRUE(object->OPEN(QStringLiteral("x")));
            object->KILL();
            if (c.objectGoes) {
                EXPECT_TRUE(life.expired()) << "the hook was reached and ended it";
                EXPECT_EQ(OleControl::find(window, 5), nullptr);
                delete window.data();
                continue;
            }
            EXPECT_EQ(object->reached, 1);
            EXPECT_TRUE(window.isNull());
            // Closing the window during KILL still lets KILL finish: DEAD is set to 1 and the
            // object remains for the test to delete.
            EXPECT_EQ(object->DEAD, 1);
        }
        // In these rows the object outlived its hook, so the test deletes it and the window, which
        // may already be null.
        delete object;
        delete window.data();
    }
}
