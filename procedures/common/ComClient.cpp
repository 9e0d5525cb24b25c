#include "procedures/common/ComClient.h"

#include "runtime/CallOut.h"
#include "runtime/ComponentRegistry.h"
#include "runtime/Dialogs.h"

#include <QObject>

namespace VelmoraDll {

using namespace controls;

ComInterfaceHolder::~ComInterfaceHolder() { ComInterfaceHolder::Destruct(); }

void ComInterfaceHolder::Destruct()
{
    if (!FPREINSTANTIATED)
        ComInterfaceHolder::Release();
}

HRESULT ComInterfaceHolder::CreateInstance(const QString& progId)
{
    if (IUNK)
        return 1;
    QObject* object = vrt::ComponentRegistry::instance().create(progId);
    auto* unknown = dynamic_cast<ComUnknown*>(object);
    if (!unknown) {
        delete object;
        return REGDB_E_CLASSNOTREG;
    }
    IUNK = unknown;
    return S_OK;
}

int32_t ComInterfaceHolder::AddRef() { return IUNK ? IUNK->AddRef() : 0; }

int32_t ComInterfaceHolder::Release()
{
    if (!IUNK)
        return 0;
    int32_t n = 0;
    if (!CallOut(m_life).survives([&] { n = IUNK->Release(); }))
        return n;
    if (n == 0)
        IUNK = nullptr;
    return n;
}

HRESULT ComInterfaceHolder::Attach(ComUnknown* unknown, bool preinstantiated)
{
    if (!unknown || IUNK)
        return 1;
    IUNK = unknown;
    FPREINSTANTIATED = preinstantiated;
    return S_OK;
}

ComUnknownBase::ComUnknownBase()
{
    IUNK = this;
    FPREINSTANTIATED = true; // its own identity is never released by the holder part
    AddRef();
}

int32_t ComUnknownBase::AddRef() { return ++CREF; }

int32_t ComUnknownBase::Release() { return --CREF; }

ComClientBase::~ComClientBase()
{
    if (ISINITIALIZED)
        ComClientBase::Detach();
}

HRESULT ComClientBase::InitInstance(const QString& progId)
{
    // A creation that fails leaves no description of its own: an older failure's must not be
    // reported in its place.
    controls::clearErrorInfo();
    // Overrides of the creation and the attaching, and the component's release, may end this
    // client: their answer is returned and nothing of the client is touched.
    HRESULT hr = E_FAIL;
    if (!CallOut(m_life).survives([&] { hr = CreateInstance(progId); }))
        return hr;
    HR = hr;
    if (hr == S_OK) {
        ComUnknown* created = IUNK;
        IUNK = nullptr; // AttachInterface takes it over
        if (!CallOut(m_life).survives([&] { hr = AttachInterface(created); }))
            return hr;
        HR = hr;
        if (hr == S_OK)
            ISINITIALIZED = 1;
        else // the last step: the answer is the copy's, whether or not the client is still there
            CallOut(m_life).survives([&] { created->Release(); });
        return hr;
    }
    if (hr < 0) {
        ISINITIALIZED = 0;
        // The report's box runs the program's code: the result is answered from the copy.
        ReportError(CLASSNAME + QStringLiteral(".Init: CoCreateInstance"), hr, 1);
    }
    return hr;
}

HRESULT ComClientBase::AttachUnknown(ComUnknown* unknown)
{
    if (!unknown)
        return HR = E_NOINTERFACE;
    IUNK = unknown;
    ISINITIALIZED = 1;
    return HR = S_OK;
}

HRESULT ComClientBase::Detach()
{
    if (!ISINITIALIZED)
        return HR = E_NOINTERFACE;
    // Forgetting without releasing would keep the component alive for good.
    if (IUNK && !FPREINSTANTIATED && !CallOut(m_life).survives([&] { IUNK->Release(); }))
        return S_OK;
    IUNK = nullptr;
    ISINITIALIZED = 0;
    return HR = S_OK;
}

bool ComClientBase::GetErrorDescription(QString& text)
{
    text.clear();
    return takeErrorInfo(&text);
}

int ComClientBase::ReportError(const QString& method, HRESULT hr, int flag)
{
    if (DEBUG == 0 && flag == 1)
        return 0;
    // HR keeps the failure: reading the description must not make it look like success.
    // Nothing of the client is used after the description is read: an override may end it.
    QString description;
    if (!CallOut(m_life).answerOr(false, [&] { return GetErrorDescription(description); })
        || description.trimmed().isEmpty())
        description = HexText(static_cast<uint32_t>(hr));
    vrt::message(method + QStringLiteral(" failed (") + description.trimmed() + QStringLiteral(")"),
                 QStringLiteral("COM Error"), vrt::Icon::Information, vrt::BUTTON_OK);
    return 0;
}

QString ComClientBase::HexText(uint32_t value, bool suffix)
{
    static const char digits[] = "0123456789ABCDEF";
    QString text;
    for (; value != 0; value /= 16)
        text.prepend(QLatin1Char(digits[value % 16]));
    if (suffix && !text.isEmpty()) {
        if (text[0].isLetter())
            text.prepend(QLatin1Char('0'));
        text.append(QLatin1Char('H'));
    }
    return text;
}

} // namespace VelmoraDll
