/*
 * Hosts components in a window through hidden, numbered OleControl children and wraps them in
 * OLEOBJECTCLASS objects that the runtime's programs call. An OleControl gets its component from
 * the component registry and keeps its reference text. It forwards automation paths and numbered
 * properties or actions to the component's IAutomationPaths and IOleDocument interfaces, and its
 * calls into component code go through CallOut. OLEOBJECTCLASS looks its control up by window and
 * number on every call instead of holding a pointer. The INIT overloads that take a program
 * identifier or a dispatch name enter the object in a process-wide registry keyed by window,
 * control number and dispatch prefix, so that raiseEvent can hand events back to it. KILL ends the
 * object, and the destructor calls KILL unless DEAD is already set.
 */
#include "services/OleObject.h"

#include <QApplication>
#include <QMetaObject>

#include <map>
#include <mutex>
#include <tuple>

#include "runtime/CallOut.h"
#include "runtime/ComponentRegistry.h"
#include "runtime/Dialogs.h"

namespace ourcom {

const Guid& IAutomationPaths::iid()
{
    // The function-local static is parsed once, on the first call, and C++ makes that first
    // initialisation thread-safe; every later call returns the same Guid.
    static const Guid g = Guid::parse(QStringLiteral("{6C1E0F52-7A3B-4D8E-9B21-56A0F3C4E101}"));
    return g;
}

const Guid& IOleDocument::iid()
{
    static const Guid g = Guid::parse(QStringLiteral("{6C1E0F52-7A3B-4D8E-9B21-56A0F3C4E102}"));
    return g;
}

namespace {

// Returns null when object is null, when the query reports a nonzero result, or when it gives no
// pointer. On success, the reference the query added is given back at once, so the pointer
// returned is borrowed and lasts only while the caller's own hold on object lasts.
template <class T>
T* query(IUnknownLike* object)
{
    if (!object)
        return nullptr;
    void* out = nullptr;
    if (object->QueryInterface(T::iid(), &out) != 0 || !out)
        return nullptr;
    object->Release(); // the caller holds the object already
    return static_cast<T*>(out);
}

using RegistryKey = std::tuple<const QWidget*, std::int32_t, QString>;
// Guards g_registry, which enter, leave and registered may use from more than one thread.
std::mutex g_registryLock;
// std::map orders the tuple keys by window, then control number, then dispatch text, so all
// entries for one control sit next to each other; registered depends on this ordering.
std::map<RegistryKey, OLEOBJECTCLASS*> g_registry;

void fatal(const QString& text, const QString& caption)
{
    // Despite the name, this only shows an information message with a single OK button and
    // returns; nothing here ends the program.
    vrt::message(text, caption, vrt::Icon::Information, vrt::BUTTON_OK, vrt::BUTTON_OK);
}

QString notAvailable(const char* what)
{
    return QStringLiteral("The component has no %1.").arg(QLatin1String(what));
}

} // namespace

// ---- the hosted control ------------------------------------------------------------------

OleControl::OleControl(QWidget* window, int number) : QWidget(window), m_number(number)
{
    // The name carries the number, so the control numbered 3 is named OleControl3.
    setObjectName(QStringLiteral("OleControl%1").arg(number));
    // The control never draws anything: it gets a 1x1 rectangle and stays hidden, and it serves
    // only as a numbered child that holds the component.
    setGeometry(1, 1, 1, 1);
    hide();
}

// Ending the object here releases the control's own reference and deletes the component together
// with the widget.
OleControl::~OleControl() { endObject(); }

OleControl* OleControl::find(QWidget* window, int number)
{
    if (!window)
        return nullptr;
    // Only direct children of the window are searched, and the first control with the number wins;
    // INIT(QWidget*) keeps numbers unique by taking the first free one.
    for (OleControl* c : window->findChildren<OleControl*>(Qt::FindDirectChildrenOnly))
        if (c->number() == number)
            return c;
    return nullptr;
}

bool OleControl::create(const QString& progId)
{
    m_error.clear();
    // A control that already holds an object answers true without looking at progId, so a second
    // create never replaces the first component.
    if (m_object)
        return true;
    const QString id = progId.trimmed();
    if (id.isEmpty()) {
        m_error = QStringLiteral("No component is named.");
        return false;
    }
    // The registry may return null or a QObject with none of the interfaces; both cases reach the
    // failure branch below, and deleting null does nothing.
    QObject* made = vrt::ComponentRegistry::instance().create(id, this);
    // A component offering several interfaces holds more than one identity base.
    IUnknownLike* unknown = dynamic_cast<IAutomationPaths*>(made);
    // The specific interfaces are tried first, so m_unknown points at an identity that query can
    // ask for the richer interfaces.
    if (!unknown)
        unknown = dynamic_cast<IOleDocument*>(made);
    if (!unknown)
        unknown = dynamic_cast<IUnknownLike*>(made);
    if (!unknown) {
        delete made;
        m_error = QStringLiteral("No component is registered as %1.").arg(id);
        return false;
    }
    m_object = made;
    m_unknown = unknown;
    // The reference text is what scripts use to name this object in paths and in PROP_OBJECT.
    m_reference = ourcom::objectReference(unknown);
    return true;
}

void OleControl::releaseReference(const QString& reference)
{
    // The control's own reference cannot be released here; only endObject gives it up, so the
    // object stays reachable as long as the control holds it.
    if (reference != m_reference)
        ourcom::releaseReference(reference);
}

void OleControl::endObject()
{
    // Calling endObject twice does nothing, because the first call leaves m_object null.
    if (!m_object)
        return;
    ourcom::releaseReference(m_reference);
    m_reference.clear();
    // m_unknown is cleared before the delete, so hasObject is already false while the component is
    // destroyed.
    m_unknown = nullptr;
    delete m_object;
    m_object = nullptr;
}

IAutomationPaths* OleControl::pathsFor(const QString& path, QString& rest)
{
    // A path starting with a grave accent is a reference: the text up to the first dot names the
    // object, and the remainder is the path asked of it. For example, "`12.Item(2).Name" goes to
    // object "`12" with the path "Item(2).Name", and "`12" alone gives an empty path.
    if (path.startsWith(QLatin1Char('`'))) {
        const qsizetype dot = path.indexOf(QLatin1Char('.'));
        rest = dot < 0 ? QString() : path.mid(dot + 1);
        return query<IAutomationPaths>(resolveReference(dot < 0 ? path : path.left(dot)));
    }
    // Any other path goes whole to the control's own object; query returns null when the control
    // holds none.
    rest = path;
    return query<IAutomationPaths>(m_unknown);
}

IOleDocument* OleControl::document() const { return query<IOleDocument>(m_unknown); }

QString OleControl::read(const QString& path)
{
    m_error.clear();
    QString rest;
    IAutomationPaths* paths = pathsFor(path, rest);
    // No interface was found, either because the reference named nothing or because the object
    // offers no paths; lastError then carries the path as given.
    if (!paths) {
        m_error = QStringLiteral("No object answers %1.").arg(path);
        return {};
    }
    // The component's code may close the window the control lives in.
    return CallOut(this).answerOr(QString(), [&] { return paths->read(rest); });
}

bool OleControl::write(const QString& path, const QString& value)
{
    m_error.clear();
    QString rest;
    IAutomationPaths* paths = pathsFor(path, rest);
    if (!paths) {
        m_error = QStringLiteral("No object answers %1.").arg(path);
        return false;
    }
    // When the call does not survive, the fallback is false, the same answer as a failed write.
    return CallOut(this).answerOr(false, [&] { return paths->write(rest, value); });
}

QVariant OleControl::property(int number) const
{
    switch (number) {
    // Objects answer 1 or 0 rather than a bool, following the runtime's integer conventions.
    case PROP_CREATED: return hasObject() ? 1 : 0;
    case PROP_OBJECT: return m_reference;
    case PROP_CANPASTE:
    case PROP_CANPASTELINK: {
        IOleDocument* doc = document();
        // The link flag picks between a plain paste and a paste link. There is no document, or a
        // call that does not survive, then both read as 0.
        return doc && CallOut(this).answerOr(false, [&] { return doc->canPaste(number == PROP_CANPASTELINK); }) ? 1 : 0;
    }
    case PROP_BLOB: {
        IOleDocument* doc = document();
        // An invalid QVariant, meaning no document or a call that did not survive, is what
        // SAVETOBLOB treats as failure; a valid but empty blob still counts as success.
        return doc ? CallOut(this).answerOr(QVariant(), [&] { return QVariant(doc->saveToBlob()); }) : QVariant();
    }
    default: {
        auto it = m_flags.find(number);
        // Every other number reads back what setProperty stored under it, and an invalid QVariant
        // when it was never set.
        return it == m_flags.end() ? QVariant() : it->second;
    }
    }
}

bool OleControl::setProperty(int number, const QVariant& value)
{
    m_error.clear();
    switch (number) {
    case PROP_CREATE: return create(value.toString());
    // Releasing always answers true, even when the reference was the control's own and nothing was
    // released.
    case PROP_RELEASE: releaseReference(value.toString()); return true;
    case PROP_OPEN:
    case PROP_SAVEAS:
    case PROP_DOVERB:
    case PROP_BLOB: {
        IOleDocument* doc = document();
        if (!doc) {
            m_error = notAvailable("document to open, save or act on");
            return false;
        }
        bool ok = false;
        // A false from survives means the control did not outlive the component's code, so the
        // method returns without touching m_error or any other member.
        if (!CallOut(this).survives([&] {
                // PROP_BLOB as a setter reads bytes into the document, while as a getter in
                // property it saves them out.
                ok = number == PROP_OPEN    ? doc->open(value.toString())
                    : number == PROP_SAVEAS ? doc->saveAs(value.toString())
                    : number == PROP_DOVERB ? doc->doVerb(value.toInt())
                                            : doc->readFromBlob(value.toByteArray());
            }))
            return false;
        if (!ok)
            m_error = QStringLiteral("The component could not do it.");
        return ok;
    }
    default:
        // Flags such as PROP_CLIP and texts such as PROP_DOCUMENT are only stored here, and
        // property's default case returns them.
        m_flags[number] = value;
        return true;
    }
}

bool OleControl::action(int number)
{
    m_error.clear();
    // Ending the object needs no document interface, so it is handled before the document lookup.
    if (number == PROP_END) {
        endObject();
        return true;
    }
    IOleDocument* doc = document();
    if (!doc) {
        m_error = notAvailable("clipboard or update operations");
        return false;
    }
    // The document check comes first, so an unknown number with no document sets lastError, while
    // an unknown number with a document returns false with no error.
    if (number != ACTION_UPDATE && number != ACTION_PASTE && number != ACTION_PASTELINK && number != ACTION_COPY)
        return false;
    return CallOut(this).answerOr(false, [&] {
        return number == ACTION_UPDATE ? doc->update()
            : number == ACTION_COPY    ? doc->copy()
                                       : doc->paste(number == ACTION_PASTELINK);
    });
}

int OleControl::raiseEvent(int event)
{
    // The target is whichever registered object sorts first for this window and number; 0 means no
    // object wanted the event.
    OLEOBJECTCLASS* target = OLEOBJECTCLASS::registered(parentWidget(), m_number);
    if (!target)
        return 0;
    // HANDLEOLEEVENT takes a 16-bit value by reference, so the event is narrowed into a local that
    // the handler may change.
    std::int16_t e = static_cast<std::int16_t>(event);
    return CallOut(this).answerOr(0, [&] { return target->HANDLEOLEEVENT(e); });
}

// ---- the object class --------------------------------------------------------------------

OLEOBJECTCLASS::~OLEOBJECTCLASS()
{
    // Virtual calls made during destruction resolve to this class, so the KILL run here calls this
    // class's KILLPROPERTIES, not a subclass's override.
    if (!DEAD)
        KILL();
}

// OLEWINDOW is a QPointer, so once the window is destroyed the lookup gets a null window and
// returns null.
OleControl* OLEOBJECTCLASS::control() const { return OleControl::find(OLEWINDOW, OLECONTROL); }

QString OLEOBJECTCLASS::readPath(const QString& member)
{
    OleControl* c = control();
    // OLEDISPATCH is prepended, so an object reached through a reference reads its own members;
    // for example, "`12." plus "Count" becomes "`12.Count".
    return c ? c->read(OLEDISPATCH + member) : QString();
}

void OLEOBJECTCLASS::enter()
{
    std::lock_guard<std::mutex> l(g_registryLock);
    // Only the first 20 characters of the dispatch text go into the key, and entering again under
    // an equal key replaces the object stored there.
    g_registry[{OLEWINDOW.data(), OLECONTROL, OLEDISPATCH.left(20)}] = this;
}

void OLEOBJECTCLASS::leave()
{
    std::lock_guard<std::mutex> l(g_registryLock);
    // Every entry that points at this object is removed, whatever key it was entered under, so
    // calling leave after OLEWINDOW or OLEDISPATCH has changed still works.
    for (auto it = g_registry.begin(); it != g_registry.end();)
        it = it->second == this ? g_registry.erase(it) : std::next(it);
}

OLEOBJECTCLASS* OLEOBJECTCLASS::registered(QWidget* window, std::int32_t control)
{
    std::lock_guard<std::mutex> l(g_registryLock);
    // An empty dispatch text sorts before any other, so the search lands on the first entry for
    // this window and control. A control-level object with an empty OLEDISPATCH therefore wins
    // over objects reached through the control.
    auto it = g_registry.lower_bound({window, control, QString()});
    if (it == g_registry.end() || std::get<0>(it->first) != window || std::get<1>(it->first) != control)
        return nullptr;
    return it->second;
}

// Each generated setter stores 1 or 0 as the control's flag and does nothing when the control
// cannot be found.
#define VELMORA_OLE_FLAG(name, number)                                                                       \
    void OLEOBJECTCLASS::name(bool on)                                                                       \
    {                                                                                                        \
        if (OleControl* c = control())                                                                       \
            c->setProperty(number, on ? 1 : 0);                                                              \
    }
VELMORA_OLE_FLAG(SETCLIP, PROP_CLIP)
VELMORA_OLE_FLAG(SETSTRETCH, PROP_STRETCH)
VELMORA_OLE_FLAG(SETAUTOSIZE, PROP_AUTOSIZE)
VELMORA_OLE_FLAG(SETZOOM, PROP_ZOOM)
VELMORA_OLE_FLAG(SETREPORTEXCEPTION, PROP_REPORTEXCEPTION)
#undef VELMORA_OLE_FLAG

void OLEOBJECTCLASS::SETCOMPATIBILITY(std::int32_t value)
{
    if (OleControl* c = control())
        c->setProperty(PROP_COMPATIBILITY, value);
}

void OLEOBJECTCLASS::DOCUMENT(const QString& text)
{
    if (OleControl* c = control())
        c->setProperty(PROP_DOCUMENT, text.trimmed());
}

void OLEOBJECTCLASS::LINK(const QString& text)
{
    if (OleControl* c = control())
        c->setProperty(PROP_LINK, text.trimmed());
}

bool OLEOBJECTCLASS::OPEN(const QString& file)
{
    OleControl* c = control();
    // Without a control these answer false, and the control's lastError is not involved.
    return c && c->setProperty(PROP_OPEN, file.trimmed());
}

bool OLEOBJECTCLASS::SAVEAS(const QString& file)
{
    OleControl* c = control();
    return c && c->setProperty(PROP_SAVEAS, file.trimmed());
}

bool OLEOBJECTCLASS::DOVERB(std::int16_t verb)
{
    OleControl* c = control();
    return c && c->setProperty(PROP_DOVERB, int(verb));
}

bool OLEOBJECTCLASS::READFROMBLOB(const QByteArray& blob)
{
    OleControl* c = control();
    return c && c->setProperty(PROP_BLOB, blob);
}

bool OLEOBJECTCLASS::SAVETOBLOB(QByteArray& blob)
{
    OleControl* c = control();
    const QVariant v = c ? c->property(PROP_BLOB) : QVariant();
    if (!v.isValid())
        return false;
    // The blob is written only on success; on failure the caller's array keeps what it held.
    blob = v.toByteArray();
    return true;
}

bool OLEOBJECTCLASS::UPDATE() { OleControl* c = control(); return c && c->action(ACTION_UPDATE); }
bool OLEOBJECTCLASS::PASTE() { OleControl* c = control(); return c && c->action(ACTION_PASTE); }
bool OLEOBJECTCLASS::PASTELINK() { OleControl* c = control(); return c && c->action(ACTION_PASTELINK); }
bool OLEOBJECTCLASS::COPY() { OleControl* c = control(); return c && c->action(ACTION_COPY); }

std::int32_t OLEOBJECTCLASS::CANPASTE()
{
    OleControl* c = control();
    // Without a control the answer is 0, the same as "cannot paste".
    return c ? c->property(PROP_CANPASTE).toInt() : 0;
}

std::int32_t OLEOBJECTCLASS::CANPASTELINK()
{
    OleControl* c = control();
    return c ? c->property(PROP_CANPASTELINK).toInt() : 0;
}

bool OLEOBJECTCLASS::INIT(QWidget* window)
{
    if (!window)
        window = QApplication::activeWindow();
    if (!window)
        return false;
    // The lowest free number is taken; for example, with controls 1 and 2 in the window, the new
    // control is 3.
    int number = 1;
    while (OleControl::find(window, number))
        ++number;
    // The window is the parent, so Qt deletes the control with the window.
    new OleControl(window, number);
    // An empty OLEDISPATCH makes this a control-level object, and GETOBJECT then answers the
    // control's reference.
    OLEDISPATCH.clear();
    if (!CallOut(this).survives([&] { INIT(window, number); }))
        return false;
    // This must follow the two-argument INIT, because that call resets OLECONTROLCREATED to 0.
    OLECONTROLCREATED = 1;
    return true;
}

void OLEOBJECTCLASS::INIT(QWidget* window, std::int32_t control)
{
    OLEWINDOW = window;
    OLECONTROL = control;
    OLECONTROLCREATED = 0;
}

bool OLEOBJECTCLASS::INIT(QWidget* window, std::int32_t number, const QString& progId)
{
    // Reinitialising revives a killed object and drops any queued events.
    DEAD = 0;
    OLEWINDOW = window;
    OLECONTROL = number;
    OLECONTROLCREATED = 0;
    EVENTS.clear();
    OleControl* c = control();
    // An existing control with this number is shared; only a control made here is marked as
    // created, so that KILL deletes it.
    if (!c && window) {
        c = new OleControl(window, number);
        OLECONTROLCREATED = 1;
    }
    if (!c)
        return false;
    // Only a control with neither an object nor a reference gets one made here. When the control
    // already has one, OLETYPECREATED stays as it was and this object's KILL does not end the
    // shared object.
    if (!c->hasObject() && c->objectReference().isEmpty()) {
        c->setProperty(PROP_CREATE, progId);
        const QString file = OLECONTROLFILENAME.trimmed();
        if (!c->hasObject() && !file.isEmpty()) {
            // The program's timers run while a message is open: they may end this object, or
            // close the window and the control with it.
            CallOut life(this, c);
            auto& registry = vrt::ComponentRegistry::instance();
            // After a registration failure the message is shown and the close is queued, so the
            // window closes only after this call returns. The creation below is still tried once
            // more.
            if (!registry.registerServer(file)) {
                const QString why = registry.errorString();
                if (!life.survives([&] {
                        fatal(QStringLiteral("Can not Register OLE Control %1 Error: %2").arg(file, why),
                              QStringLiteral("Fatal OLE Error"));
                    }))
                    return false;
                // The window cannot work without its control: it closes.
                QMetaObject::invokeMethod(window, &QWidget::close, Qt::QueuedConnection);
            }
            c->setProperty(PROP_CREATE, progId);
            if (!c->hasObject() && !life.survives([&] {
                    fatal(QStringLiteral("Can not Find OLE Control %1!").arg(file), QStringLiteral("Fatal OLE Error"));
                }))
                return false;
        }
        // Reached with no object, this path answers false without calling enter, so no event
        // reaches this object.
        if (!c->hasObject())
            return false;
        // Report-exception is switched on only for objects made here, and OLETYPECREATED then
        // makes KILL end them.
        c->setProperty(PROP_REPORTEXCEPTION, 1);
        OLETYPECREATED = 1;
    }
    // The object is registered before the hooks run, so events raised during ENABLEEVENTS or
    // INITPROPERTIES already find it. INITPROPERTIES is skipped when ENABLEEVENTS does not
    // survive.
    enter();
    CallOut life(this);
    return life.survives([&] { ENABLEEVENTS(); }) && life.survives([&] { INITPROPERTIES(); });
}

bool OLEOBJECTCLASS::INIT(QWidget* window, std::int32_t number, const QString& creationName,
                          const QString& dispatchName, bool autoRelease)
{
    // AUTORELEASE is set before the name check, so it stays set even when initialisation fails
    // here.
    AUTORELEASE = autoRelease ? 1 : 0;
    if (dispatchName.trimmed().isEmpty()) {
        fatal(QStringLiteral("Cannot Get OLE Object"), QStringLiteral("Error Creating OLE Object"));
        return false;
    }
    // The trailing dot lets readPath append members directly; for example, "`7" becomes "`7.".
    OLEDISPATCH = dispatchName.trimmed() + QLatin1Char('.');
    return CallOut(this).answerOr(false, [&] { return INIT(window, number, creationName); });
}

QString OLEOBJECTCLASS::GETOBJECT()
{
    // The trailing dot is removed, so "`7." answers "`7"; without a dispatch text, the answer is
    // the control's reference, or empty when there is no control.
    if (!OLEDISPATCH.isEmpty())
        return OLEDISPATCH.endsWith(QLatin1Char('.')) ? OLEDISPATCH.chopped(1) : OLEDISPATCH;
    OleControl* c = control();
    return c ? c->objectReference() : QString();
}

void OLEOBJECTCLASS::CREATEFROM(OLEOBJECTCLASS& other)
{
    if (&other == this)
        return;
    // The old registry entries go first, because the key changes once the other object's target is
    // copied.
    leave();
    OLEWINDOW = other.OLEWINDOW;
    OLECONTROL = other.OLECONTROL;
    OLEDISPATCH = other.OLEDISPATCH;
    // What the other object would free at its end is ours now, so its end frees nothing.
    OLETYPECREATED = std::exchange(other.OLETYPECREATED, 0);
    OLECONTROLCREATED = std::exchange(other.OLECONTROLCREATED, 0);
    AUTORELEASE = std::exchange(other.AUTORELEASE, 0);
    // This object is revived whatever its state was, since it now owns what the other owned.
    DEAD = 0;
    // If the other object's KILL does not survive, this returns before enter, and this object
    // stays unregistered.
    if (!other.DEAD && !CallOut(this).survives([&] { other.KILL(); }))
        return;
    enter();
}

bool OLEOBJECTCLASS::CHECKCREATEERROR(const QString& name, const QString& reference)
{
    // A valid reference is non-empty and starts with a grave accent, as references from the
    // automation paths do.
    if (reference.isEmpty() || !reference.startsWith(QLatin1Char('`'))) {
        fatal(QStringLiteral("Cannot Get %1 Object").arg(name.trimmed()), QStringLiteral("Error Creating OLE Object"));
        return false;
    }
    return true;
}

void OLEOBJECTCLASS::KILL()
{
    if (DEAD)
        return;
    OleControl* c = control();
    // Only a direct reference is released: "`7." becomes "`7" and is released, while "`7.Item(1)."
    // keeps a dot after the accent and is left alone.
    if (AUTORELEASE && OLEDISPATCH.startsWith(QLatin1Char('`')) && c) {
        const QString reference = OLEDISPATCH.endsWith(QLatin1Char('.')) ? OLEDISPATCH.chopped(1) : OLEDISPATCH;
        if (!reference.mid(1).contains(QLatin1Char('.')))
            c->setProperty(PROP_RELEASE, reference);
    }
    // The component is ended only when this object made it, and the control is deleted only when
    // this object created it; a shared control and its object survive.
    if (c && OLETYPECREATED)
        c->action(PROP_END);
    if (c && OLECONTROLCREATED)
        delete c;
    OLECONTROL = 0;
    EVENTS.clear();
    leave();
    // DEAD is set only when KILLPROPERTIES survives, so otherwise the destructor will call KILL
    // again.
    if (CallOut(this).survives([&] { KILLPROPERTIES(); }))
        DEAD = 1;
}

// An empty or non-numeric answer parses as 0, so a failed read looks like an empty collection.
std::int32_t OLEOBJECTCOLLECTIONCLASS::COUNT() { return readPath(QStringLiteral("Count")).trimmed().toInt(); }

std::unique_ptr<OLEOBJECTCLASS> OLEOBJECTCOLLECTIONCLASS::ITEM(std::int32_t index)
{
    // The member is read on this collection's own object, for example "`12.Item(3)".
    const QString reference = readPath(QStringLiteral("Item(%1)").arg(index)).trimmed();
    if (reference.isEmpty() || !reference.startsWith(QLatin1Char('`'))) {
        fatal(QStringLiteral("Cannot read OleObjectClass for Item %1").arg(index), QStringLiteral("Error Creatig Ole Object"));
        return nullptr;
    }
    auto item = std::make_unique<OLEOBJECTCLASS>();
    // autoRelease is on, so the item's KILL releases the reference it was given; the item shares
    // this collection's window and control.
    if (!item->INIT(OLEWINDOW, OLECONTROL, QString(), reference, true))
        return nullptr;
    return item;
}

} // namespace ourcom
