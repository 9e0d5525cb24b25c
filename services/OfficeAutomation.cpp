/*
 * Quotes text into path arguments, splits a path into members, compares member names
 * case-insensitively and turns answers into numbers or flags. Two containers pass paths to an
 * automation object. ComponentContainer owns one made through the component registry.
 * HostedContainer reaches one kept as a direct child of a window's hosted control, and falls back
 * to the control's own read and write for other components. Calls into the object run inside
 * CallOut(this).survives, and in most of them a QPointer taken beforehand tells whether the object
 * still exists once the call returns; the container's error then comes from the object's
 * lastError.
 */
#include "services/OfficeAutomation.h"

#include "runtime/CallOut.h"
#include "runtime/ComponentRegistry.h"
#include "services/DocxWordObject.h"
#include "services/OutlookMailObject.h"
#include "services/XlsxExcelObject.h"

#include <QLocale>
#include <cstring>
#include <QWidget>

namespace office {

void appendQuoted(QString& out, const QString& text)
{
    out += QLatin1Char('"');
    // The copy and replace happen only when a quote is present: He said "hi" gives "He said
    // ""hi""".
    if (text.contains(QLatin1Char('"')))
        out += QString(text).replace(QLatin1Char('"'), QStringLiteral("\"\""));
    else
        out += text;
    out += QLatin1Char('"');
}

QString quoted(const QString& text)
{
    QString s;
    // Room for the two enclosing quotes; doubled inner quotes grow the string past this.
    s.reserve(text.size() + 2);
    appendQuoted(s, text);
    return s;
}

QString apostrophed(const QString& text)
{
    QString s = text;
    // O'Brien becomes 'O''Brien'.
    return QLatin1Char('\'') + s.replace(QLatin1Char('\''), QStringLiteral("''")) + QLatin1Char('\'');
}

namespace {

// The names that come with every cell written share one text each instead of a copy per path.
QString memberName(QStringView name)
{
    // The match is case-sensitive, so "range" gets a copy of its own rather than the shared text.
    static const QString common[] = {QStringLiteral("Range"), QStringLiteral("Select"), QStringLiteral("ActiveCell"),
                                     QStringLiteral("FormulaR1C1"), QStringLiteral("Value"), QStringLiteral("Cells"),
                                     QStringLiteral("Selection"), QStringLiteral("Formula")};
    for (const QString& c : common)
        if (name == c)
            return c;
    return name.toString();
}

} // namespace

std::vector<PathMember> parsePath(const QString& path, bool* ok)
{
    std::vector<PathMember> out;
    out.reserve(3);
    const QChar* const s = path.constData();
    const qsizetype n = path.size();
    qsizetype i = 0;
    auto fail = [&] {
        if (ok)
            *ok = false;
        return std::vector<PathMember>{};
    };
    // Runs of plain characters are taken whole: a path is parsed for every cell written.
    while (i < n) {
        PathMember m;
        const qsizetype nameStart = i;
        // A name runs up to a dot or an opening parenthesis and is trimmed, so "Range (" names
        // Range; ".Value" gives an empty first member.
        while (i < n && s[i] != u'.' && s[i] != u'(')
            ++i;
        m.name = memberName(QStringView(s + nameStart, i - nameStart).trimmed());
        // Set even for "()", which adds no argument.
        if (i < n && s[i] == u'(') {
            m.hasArgs = true;
            ++i;
            QString arg;
            bool inArg = false, wasQuoted = false;
            for (;;) {
                if (i >= n)
                    return fail();
                const QChar c = s[i];
                // Inside quotes a doubled quote stands for one: "a""b" gives a"b. A quote never
                // closed fails the whole path.
                if (c == u'"') {
                    ++i;
                    for (;;) {
                        const qsizetype from = i;
                        while (i < n && s[i] != u'"')
                            ++i;
                        if (i >= n)
                            return fail();
                        arg.append(s + from, i - from);
                        if (i + 1 < n && s[i + 1] == u'"') {
                            arg += u'"';
                            i += 2;
                            continue;
                        }
                        ++i;
                        break;
                    }
                    inArg = wasQuoted = true;
                } else if (c == u',' || c == u')') {
                    // An empty "()" adds nothing, but a comma always adds an argument and a ")"
                    // adds one once any exists. "f(,)" therefore gives two empty arguments.
                    // "Cells(1, 2)" gives "1" at the comma, then " 2" trimmed to "2" at the
                    // parenthesis.
                    if (inArg || c == u',' || !m.args.isEmpty()) {
                        // Quoted text keeps its spaces; plain text is trimmed.
                        m.args << (wasQuoted ? arg : arg.trimmed());
                        m.quotedArg.push_back(wasQuoted);
                    }
                    arg.clear();
                    inArg = wasQuoted = false;
                    ++i;
                    if (c == u')')
                        break;
                } else {
                    const qsizetype from = i;
                    while (i < n && s[i] != u'"' && s[i] != u',' && s[i] != u')') {
                        inArg = inArg || !s[i].isSpace();
                        ++i;
                    }
                    if (!wasQuoted)
                        arg.append(s + from, i - from);
                }
            }
        }
        out.push_back(std::move(m));
        if (i < n) {
            // After a member only a dot may follow, so "Range(""A1"")x" fails.
            if (s[i] != u'.')
                return fail();
            ++i;
        }
    }
    if (ok)
        *ok = true;
    return out;
}

bool sameName(QStringView name, const char* ascii)
{
    // Every path is held against many names: ASCII letters are folded here, and only a name
    // with other letters goes to the full comparison.
    // Most names differ in their first letter, which is looked at before the length is counted.
    if (name.isEmpty() || !*ascii)
        return name.isEmpty() && !*ascii;
    const char16_t first = name.front().unicode();
    // An ASCII first letter is folded to lower case by setting bit 0x20. Characters that are not
    // letters must be equal exactly: "value" passes against "Value", but '@' and '`' fold alike
    // and are still refused.
    if (first < 0x80 && first != char16_t(uchar(ascii[0])) && ((first | 0x20) != (uchar(ascii[0]) | 0x20) || (first | 0x20) < 'a' || (first | 0x20) > 'z'))
        return false;
    const qsizetype n = qsizetype(std::strlen(ascii));
    if (name.size() != n)
        return false;
    for (qsizetype i = 0; i < n; ++i) {
        const char16_t a = name[i].unicode();
        // Any non-ASCII character in the name sends the whole name to Qt's case-insensitive
        // comparison.
        if (a >= 0x80)
            return name.compare(QLatin1String(ascii, n), Qt::CaseInsensitive) == 0;
        const char16_t b = char16_t(uchar(ascii[i]));
        if (a != b && ((a | 0x20) != (b | 0x20) || (a | 0x20) < 'a' || (a | 0x20) > 'z'))
            return false;
    }
    return true;
}

bool is(const std::vector<PathMember>& m, std::initializer_list<const char*> names, size_t from)
{
    // The names must cover all the rest of the path: is(m, {"Value"}, 1) holds for
    // "ActiveCell.Value" but not for "ActiveCell.Value.Bold".
    if (m.size() != names.size() + from)
        return false;
    size_t i = from;
    for (const char* n : names)
        if (!sameName(m[i++].name, n))
            return false;
    return true;
}

QString trimmedRight(QString text)
{
    // Only spaces are removed; tabs stay.
    while (text.endsWith(QLatin1Char(' ')))
        text.chop(1);
    return text;
}

long toLong(const QString& answer)
{
    const QString t = answer.trimmed();
    // "True" gives -1; toFlag treats any value other than 0 as set.
    if (t.compare(QLatin1String("True"), Qt::CaseInsensitive) == 0)
        return -1;
    bool ok = false;
    const double d = QLocale::c().toDouble(t, &ok);
    // d != d catches NaN, and a value outside the 32-bit range gives 0. The C locale is used, so
    // "1,5" fails to 0. The cast truncates toward zero: "16.9" gives 16 and "-2.5" gives -2.
    if (!ok || d != d || d > 2147483647.0 || d < -2147483648.0)
        return 0;
    return long(d);
}

bool toFlag(const QVariant& value)
{
    // A real bool is taken as it is, without going through text.
    if (value.userType() == QMetaType::Bool)
        return value.toBool();
    const QString t = value.toString().trimmed();
    if (t.compare(QLatin1String("True"), Qt::CaseInsensitive) == 0)
        return true;
    // "1" and "-1" are true; "0", "False" and "abc" all give 0 and so false.
    return toLong(t) != 0;
}

ComponentContainer::~ComponentContainer() = default;

// The object may be a component of the program's own, which may end the container or itself
// in any call: a container still there lets go of an object that ended itself.
bool ComponentContainer::kept(const QPointer<AutomationObject>& object)
{
    if (object)
        return true;
    (void)m_object.release();
    m_progId.clear();
    m_error = QString::fromLatin1(NoInterface);
    return false;
}

void ComponentContainer::take(AutomationObject* object)
{
    m_object.reset(object);
    if (m_object) {
        // With no QObject parent, only the unique_ptr deletes the object.
        m_object->setParent(nullptr);
        const QPointer<AutomationObject> held(object);
        // kept is asked only when the container outlives the call; otherwise no member is touched.
        if (CallOut(this).survives([&] { m_object->setLocale(m_locale); }))
            kept(held);
    }
}

void ComponentContainer::setProgId(const QString& progId)
{
    m_error.clear();
    // Whatever the registry makes, if it is not an AutomationObject, is deleted here; a failure
    // reports its reason at once.
    QObject* made = vrt::ComponentRegistry::instance().create(progId);
    auto* object = qobject_cast<AutomationObject*>(made);
    if (!object) {
        delete made;
        m_error = QStringLiteral("not available: no program answers for ") + progId;
        report();
        return;
    }
    m_progId = progId;
    take(object);
}

void ComponentContainer::setLocale(int locale)
{
    // Kept, so an object taken later gets the same locale.
    m_locale = locale;
    if (!m_object)
        return;
    const QPointer<AutomationObject> held(m_object.get());
    if (CallOut(this).survives([&] { m_object->setLocale(locale); }))
        kept(held);
}

void ComponentContainer::endObject()
{
    // Deletes the object; the last error stays.
    m_object.reset();
    m_progId.clear();
}

void ComponentContainer::report()
{
    if (m_report && !m_error.isEmpty())
        qWarning("%s", qPrintable(m_error));
}

QString ComponentContainer::read(const QString& path)
{
    if (!m_object) {
        m_error = QString::fromLatin1(NoInterface);
        return m_error;
    }
    // Cleared first, so lastError afterwards belongs to this path alone.
    m_object->clearError();
    const QPointer<AutomationObject> held(m_object.get());
    QString answer;
    // When the container or the object ended during the call, the answer is returned as it stands.
    // kept has already set NoInterface where only the object ended.
    if (!CallOut(this).survives([&] { answer = m_object->read(path); }) || !kept(held))
        return answer;
    m_error = m_object->lastError();
    report();
    return answer;
}

void ComponentContainer::write(const QString& path, const QVariant& value)
{
    if (!m_object) {
        m_error = QString::fromLatin1(NoInterface);
        return;
    }
    m_object->clearError();
    const QPointer<AutomationObject> held(m_object.get());
    if (!CallOut(this).survives([&] { m_object->write(path, value); }) || !kept(held))
        return;
    m_error = m_object->lastError();
    report();
}

ourcom::HRESULT AutomationObject::QueryInterface(const ourcom::Guid& iid, void** out)
{
    *out = iid == ourcom::IAutomationPaths::iid() || iid == ourcom::IID_IUnknown ? static_cast<ourcom::IAutomationPaths*>(this) : nullptr;
    return *out ? 0 : static_cast<ourcom::HRESULT>(0x80004002u);
}

bool AutomationObject::write(const QString& path, const QString& value)
{
    clearError();
    // True only when the call returned and left no error.
    return CallOut(this).survives([&] { write(path, QVariant(value)); }) && m_error.isEmpty();
}

HostedContainer::HostedContainer(ourcom::OleControl* control) : AutomationContainer(control), m_control(control) {}

AutomationObject* HostedContainer::object() const
{
    // Only a direct child is found, as hosted() parents each made object to its host.
    return m_control && m_control->hasObject()
               ? m_control->findChild<AutomationObject*>(QString(), Qt::FindDirectChildrenOnly)
               : nullptr;
}

void HostedContainer::setProgId(const QString& progId)
{
    m_error.clear();
    if (!m_control || !m_control->create(progId)) {
        m_error = QStringLiteral("not available: no program answers for ") + progId;
        if (m_report)
            qWarning("%s", qPrintable(m_error));
        return;
    }
    if (AutomationObject* o = object())
        CallOut(this).survives([&] { o->setLocale(m_locale); });
}

void HostedContainer::setLocale(int locale)
{
    m_locale = locale;
    if (AutomationObject* o = object())
        CallOut(this).survives([&] { o->setLocale(locale); });
}

void HostedContainer::setReportException(bool on)
{
    m_report = on;
    if (m_control)
        m_control->setProperty(ourcom::PROP_REPORTEXCEPTION, on ? 1 : 0);
}

void HostedContainer::endObject()
{
    if (m_control)
        m_control->endObject();
}

QString HostedContainer::read(const QString& path)
{
    m_error.clear();
    if (AutomationObject* o = object()) {
        o->clearError();
        const QPointer<AutomationObject> still(o);
        QString answer;
        if (!CallOut(this).survives([&] { answer = o->read(path); }))
            return answer;
        // The object ended itself during the call while the container lived on.
        if (!still) {
            m_error = QString::fromLatin1(NoInterface);
            return answer;
        }
        m_error = o->lastError();
        if (m_report && !m_error.isEmpty())
            qWarning("%s", qPrintable(m_error));
        return answer;
    }
    // As in ComponentContainer, NoInterface is both the error and the answer.
    if (!m_control || !m_control->hasObject()) {
        m_error = QString::fromLatin1(NoInterface);
        return m_error;
    }
    // Another kind of component: through the control's own paths.
    // The component may close the window, and the control and this container with it.
    QString answer;
    if (!CallOut(this).survives([&] { answer = m_control->read(path); }))
        return answer;
    // The control is held by QPointer and may have gone while the container survived.
    m_error = m_control ? m_control->lastError() : QString::fromLatin1(NoInterface);
    return answer;
}

void HostedContainer::write(const QString& path, const QVariant& value)
{
    m_error.clear();
    if (AutomationObject* o = object()) {
        o->clearError();
        const QPointer<AutomationObject> still(o);
        if (!CallOut(this).survives([&] { o->write(path, value); }))
            return;
        if (!still) {
            m_error = QString::fromLatin1(NoInterface);
            return;
        }
        m_error = o->lastError();
        if (m_report && !m_error.isEmpty())
            qWarning("%s", qPrintable(m_error));
        return;
    }
    if (!m_control || !m_control->hasObject()) {
        m_error = QString::fromLatin1(NoInterface);
        return;
    }
    bool written = false;
    // The control's path takes text, so the value's type is lost here.
    if (!CallOut(this).survives([&] { written = m_control->write(path, value.toString()); }))
        return;
    if (!written)
        m_error = m_control ? m_control->lastError() : QString::fromLatin1(NoInterface);
}

AutomationContainer* containerOf(QWidget* window, long control)
{
    if (!window)
        return nullptr;
    // A control is found by its number or made once. Its single HostedContainer is then reused, so
    // repeated calls return the same container.
    ourcom::OleControl* host = ourcom::OleControl::find(window, int(control));
    if (!host)
        host = new ourcom::OleControl(window, int(control));
    if (auto* c = host->findChild<HostedContainer*>(QString(), Qt::FindDirectChildrenOnly))
        return c;
    return new HostedContainer(host);
}

namespace {
// A hosted control finds its object among its children.
QObject* hosted(AutomationObject* object, QWidget* host)
{
    // Parenting here is what lets HostedContainer::object find it.
    object->setParent(host);
    return object;
}
} // namespace

void registerOfficeComponents()
{
    vrt::ComponentRegistry& r = vrt::ComponentRegistry::instance();
    // A name already registered keeps its factory, so calling this again changes nothing.
    if (!r.isRegistered(QStringLiteral("Excel.Application")))
        r.registerFactory(QStringLiteral("Excel.Application"), [](QWidget* host) -> QObject* { return hosted(makeExcelObject(), host); });
    if (!r.isRegistered(QStringLiteral("Word.Application")))
        r.registerFactory(QStringLiteral("Word.Application"), [](QWidget* host) -> QObject* { return hosted(makeWordObject(), host); });
    if (!r.isRegistered(QStringLiteral("Outlook.Application")))
        r.registerFactory(QStringLiteral("Outlook.Application"), [](QWidget* host) -> QObject* { return hosted(makeOutlookObject(), host); });
}

} // namespace office
