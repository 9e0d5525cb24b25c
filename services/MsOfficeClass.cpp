/*
 * Implements the shared office protocol over an automation container. The write, read and command
 * primitives each find the container through ensureContainer, put the SWITH prefix in front of the
 * path and make the call inside a CallOut guard, because the call can run program code that
 * destroys this object. The container is chosen in this order: one set explicitly or found
 * earlier, then one hosted by WINDOW and CONTROL, then a ComponentContainer made once and owned
 * here. After each call, noteResult copies the container's failure flag and keeps only the first
 * error text. The protected wrappers return false or no answer once the object has ended.
 */
#include "services/MsOfficeClass.h"

#include "runtime/CallOut.h"

using office::toLong;

namespace {
// GETPROPERTY keeps at most this many characters of an answer and cuts off the rest.
constexpr int AnswerLimit = 8255;
// WITH keeps at most this many characters of a prefix before it trims trailing spaces.
constexpr int PrefixLimit = 255;
} // namespace

MSOFFICECLASS::MSOFFICECLASS() = default;
MSOFFICECLASS::~MSOFFICECLASS() = default;

void MSOFFICECLASS::setContainer(office::AutomationContainer* container)
{
    m_container = container;
}

// Can return null when no container was set or found and ensureContainer has not yet made the
// owned one.
office::AutomationContainer* MSOFFICECLASS::container() const
{
    return m_container ? m_container.data() : m_own.get();
}

// m_container is a QPointer, so a hosted container that was destroyed reads as null and the window
// lookup runs again on the next call.
office::AutomationContainer* MSOFFICECLASS::ensureContainer()
{
    if (m_container)
        return m_container.data();
    if (WINDOW)
        if (office::AutomationContainer* c = office::containerOf(WINDOW, CONTROL)) {
            m_container = c;
            return c;
        }
    // The owned container is made once and then reused, so state set on it, such as the program id
    // and locale, carries over between calls.
    if (!m_own)
        m_own = std::make_unique<office::ComponentContainer>();
    return m_own.get();
}

void MSOFFICECLASS::clearError()
{
    m_error.clear();
    m_lastFailed = false;
}

// Only the first message is kept until clearError; later failures just set the last-call flag.
void MSOFFICECLASS::failWith(const QString& why)
{
    m_lastFailed = true;
    if (m_error.isEmpty())
        m_error = why;
}

// The QPointer was taken before the call, so a null here means the container was destroyed during
// the call; the raw pointer would dangle.
void MSOFFICECLASS::noteResult(const QPointer<office::AutomationContainer>& c)
{
    if (!c) {
        failWith(QStringLiteral("the automation container ended during the call"));
        return;
    }
    // Each call overwrites the last-call flag, while m_error still keeps only the first failure.
    m_lastFailed = c->lastCallFailed();
    if (m_lastFailed && m_error.isEmpty())
        m_error = c->lastError();
}

// The container may be the program's own, or hosted by a window the program's code may close.
void MSOFFICECLASS::write(const QString& name, const QVariant& value)
{
    office::AutomationContainer* c = ensureContainer();
    // The pointer is copied before the call so noteResult can tell whether the container outlived
    // it.
    const QPointer<office::AutomationContainer> held(c);
    if (CallOut(this).survives([&] { c->write(SWITH + name, value); }))
        noteResult(held);
}

void MSOFFICECLASS::SETPROPERTY(const QString& name, const QString& value) { write(name, QVariant(value)); }

void MSOFFICECLASS::SETPROPERTY(const QString& name, const QVariant& value) { write(name, value); }

QString MSOFFICECLASS::GETPROPERTY(const QString& name)
{
    office::AutomationContainer* c = ensureContainer();
    const QPointer<office::AutomationContainer> held(c);
    QString answer;
    // If the object ended, the function returns right away, before noteResult or the trimming
    // below touch any member.
    if (!CallOut(this).survives([&] { answer = c->read(SWITH + name).left(AnswerLimit); }))
        return answer;
    noteResult(held);
    // Trailing spaces are removed, so an answer of "12  " becomes "12".
    while (answer.endsWith(QLatin1Char(' ')))
        answer.chop(1);
    // The match ignores case. The answer is turned into a recorded failure and the protocol's "0",
    // so numeric callers read 0.
    if (answer.compare(QLatin1String(office::NoInterface), Qt::CaseInsensitive) == 0) {
        failWith(QString::fromLatin1(office::NoInterface));
        return QStringLiteral("0");
    }
    return answer;
}

void MSOFFICECLASS::SENDCOMMAND(const QString& command)
{
    office::AutomationContainer* c = ensureContainer();
    const QPointer<office::AutomationContainer> held(c);
    // A command is sent as a read, and its answer is thrown away.
    if (CallOut(this).survives([&] { c->read(SWITH + command); }))
        noteResult(held);
}

// Unlike the primitives, the path goes in without SWITH, so a handle's member can be read while a
// WITH prefix is active.
QString MSOFFICECLASS::readDirect(const QString& path)
{
    office::AutomationContainer* c = ensureContainer();
    const QPointer<office::AutomationContainer> held(c);
    QString answer;
    if (CallOut(this).survives([&] { answer = c->read(path); }))
        noteResult(held);
    return answer;
}

bool MSOFFICECLASS::send(const QString& command)
{
    return CallOut(this).survives([&] { SENDCOMMAND(command); });
}

bool MSOFFICECLASS::set(const QString& name, const QString& value)
{
    return CallOut(this).survives([&] { SETPROPERTY(name, value); });
}

bool MSOFFICECLASS::set(const QString& name, const QVariant& value)
{
    return CallOut(this).survives([&] { SETPROPERTY(name, value); });
}

std::optional<QString> MSOFFICECLASS::get(const QString& name)
{
    // answerOr returns the empty optional when the object ended during GETPROPERTY.
    return CallOut(this).answerOr(std::optional<QString>(), [&] { return std::optional<QString>(GETPROPERTY(name)); });
}

long MSOFFICECLASS::getNumber(const QString& name) { return toLong(get(name).value_or(QString())); }

void MSOFFICECLASS::WITH(const QString& prefix)
{
    // The prefix is cut to PrefixLimit first and trimmed after that, so "ActiveSheet.   " is
    // stored as "ActiveSheet.".
    QString p = prefix.left(PrefixLimit);
    while (p.endsWith(QLatin1Char(' ')))
        p.chop(1);
    SWITH = p;
}

void MSOFFICECLASS::ENDWITH() { SWITH.clear(); }

void MSOFFICECLASS::INIT(QWidget* window, long control, uint8_t start, uint8_t activate, uint8_t visible)
{
    // WINDOW and CONTROL are stored before any call because ensureContainer looks up the hosted
    // container from them.
    WINDOW = window;
    CONTROL = control;
    CallOut life(this);
    // START runs only when ISRUNNING says no program answers. Each step runs under the same guard,
    // and the sequence stops as soon as the object has ended.
    if (start) {
        uint8_t running = 0;
        if (!life.survives([&] { running = ISRUNNING(); }))
            return;
        if (!running && !life.survives([&] { START(); }))
            return;
    }
    if (activate && !life.survives([&] { ACTIVATE(); }))
        return;
    life.survives([&] { SETVISIBLE(visible); });
}

bool MSOFFICECLASS::setProgramId(const QString& progId)
{
    office::AutomationContainer* c = ensureContainer();
    const QPointer<office::AutomationContainer> held(c);
    if (!CallOut(this).survives([&] { c->setProgId(progId); }))
        return false;
    noteResult(held);
    return true;
}

void MSOFFICECLASS::START()
{
    ensureContainer()->setLocale(1033);
}

uint8_t MSOFFICECLASS::ISRUNNING()
{
    // Asking is not a failure: the answer is the result.
    const QString earlier = m_error;
    const std::optional<QString> version = get(QStringLiteral("Application.Version"));
    if (!version)
        return 0;
    // A failed version read must not stay recorded as an error, so the earlier text is put back;
    // the last-call flag still shows the failure.
    m_error = earlier;
    // A missing program reads as "0", which gives 0 here.
    return toLong(*version) != 0 ? 1 : 0;
}

void MSOFFICECLASS::QUIT()
{
    // endObject is called only when the object survived sending Quit.
    if (send(QStringLiteral("Quit")))
        ensureContainer()->endObject();
}

void MSOFFICECLASS::SETREPORTEXCEPTION(uint8_t on) { ensureContainer()->setReportException(on != 0); }

void MSOFFICECLASS::ACTIVATE() { send(QStringLiteral("Application.Activate")); }
void MSOFFICECLASS::COPY() { send(QStringLiteral("Selection.Copy")); }
void MSOFFICECLASS::CUT() { send(QStringLiteral("Selection.Cut")); }
void MSOFFICECLASS::PASTE() { send(QStringLiteral("Selection.Paste")); }
// The base answers 0 and sends nothing; MSOUTLOOKCLASS and MSEXCELCLASS override it.
uint8_t MSOFFICECLASS::GETALIGNMENT() { return 0; }
long MSOFFICECLASS::GETBOLD() { return getNumber(QStringLiteral("Selection.Font.Bold")); }
long MSOFFICECLASS::GETDISPLAYALERTS() { return getNumber(QStringLiteral("DisplayAlerts")); }
QString MSOFFICECLASS::GETFONT() { return get(QStringLiteral("Selection.Font.Name")).value_or(QString()); }
long MSOFFICECLASS::GETFONTCOLOR() { return getNumber(QStringLiteral("Selection.Font.ColorIndex")); }
long MSOFFICECLASS::GETFONTSIZE() { return getNumber(QStringLiteral("Selection.Font.Size")); }
long MSOFFICECLASS::GETITALIC() { return getNumber(QStringLiteral("Selection.Font.Italic")); }
long MSOFFICECLASS::GETUNDERLINE() { return getNumber(QStringLiteral("Selection.Font.Underline")); }
long MSOFFICECLASS::GETVERSION() { return getNumber(QStringLiteral("Application.Version")); }
long MSOFFICECLASS::GETVISIBLE() { return getNumber(QStringLiteral("Visible")); }
void MSOFFICECLASS::MAXIMIZE() { set(QStringLiteral("Application.WindowState"), QStringLiteral("1")); }
void MSOFFICECLASS::MINIMIZE() { set(QStringLiteral("Application.WindowState"), QStringLiteral("2")); }
// The caller writes the macro's quoted name and its arguments itself.
void MSOFFICECLASS::RUNMACRO(const QString& macro)
{
    send(QStringLiteral("Application.Run(") + macro + QLatin1Char(')'));
}
// The base sends nothing; MSOUTLOOKCLASS overrides it with the selection's horizontal alignment.
void MSOFFICECLASS::SETALIGNMENT(uint8_t) {}
void MSOFFICECLASS::SETBOLD(uint8_t on) { set(QStringLiteral("Selection.Font.Bold"), flag(on)); }
void MSOFFICECLASS::SETDISPLAYALERTS(uint8_t on) { set(QStringLiteral("DisplayAlerts"), flag(on)); }
void MSOFFICECLASS::SETFONT(const QString& name) { set(QStringLiteral("Selection.Font.Name"), name); }
void MSOFFICECLASS::SETFONTCOLOR(long) {}
void MSOFFICECLASS::SETFONTSIZE(short size) { set(QStringLiteral("Selection.Font.Size"), num(size)); }
void MSOFFICECLASS::SETITALIC(uint8_t on) { set(QStringLiteral("Selection.Font.Italic"), flag(on)); }
void MSOFFICECLASS::SETSCREENUPDATING(uint8_t on) { set(QStringLiteral("ScreenUpdating"), flag(on)); }
void MSOFFICECLASS::SETUNDERLINE(uint8_t on) { set(QStringLiteral("Selection.Font.Underline"), flag(on)); }
void MSOFFICECLASS::SETVISIBLE(uint8_t on) { set(QStringLiteral("Visible"), flag(on)); }

// The steps run in a fixed order: font, size, bold, italic, colour, alignment. Each one is
// guarded, so the rest are skipped once the object has ended.
void MSOFFICECLASS::SETFORMAT(const QString& font, short size, long colour, uint8_t bold, uint8_t italic, uint8_t alignment)
{
    CallOut life(this);
    // A blank or all-space font name leaves the current font as it is.
    if (!font.trimmed().isEmpty() && !life.survives([&] { SETFONT(font); }))
        return;
    if (!life.survives([&] { SETFONTSIZE(size); }) || !life.survives([&] { SETBOLD(bold); })
        || !life.survives([&] { SETITALIC(italic); }) || !life.survives([&] { SETFONTCOLOR(colour); }))
        return;
    // An alignment of 0 is not sent.
    if (alignment)
        life.survives([&] { SETALIGNMENT(alignment); });
}
