/*
 * Exposes a ZipKit component through a COM-style client whose methods return HRESULTs. It also
 * provides an event sink that passes the kit's progress reports and overwrite questions to the
 * program's handlers. AttachInterface stores the kit only after AttachUnknown succeeds. Every
 * client method then runs through wrap, which refuses with E_FAIL until the kit is stored, holds
 * the kit for the call, keeps the result in HR, logs the call with the kit and reports negative
 * results. Settings the kit lacks read back as 0 and accept only 0, through onlyNone. Calls into
 * foreign code run under CallOut(...).survives; when that returns false, the method returns
 * without touching its members again.
 */
#include "procedures/common/ZipKitClient.h"

#include "runtime/CallOut.h"
#include "runtime/ComponentRegistry.h"

namespace VelmoraDll {

using namespace controls;

IZipKitClass::IZipKitClass()
{
    CLASSNAME = QStringLiteral("IZipKitClass");
    DEBUG = 1;
}

IZipKitClass::~IZipKitClass()
{
    // Uses this class's Detach, so IZIPKITOBJ is cleared together with the base's attachment.
    if (ISINITIALIZED)
        IZipKitClass::Detach();
}

HRESULT IZipKitClass::Init()
{
    // CLASSNAME makes the creation report read "IZipKitClass.Init: CoCreateInstance".
    return InitInstance(ZipKit::progId());
}

HRESULT IZipKitClass::AttachInterface(ComUnknown* unknown)
{
    // A null unknown passes this check and goes on to AttachUnknown. A non-null object that is not
    // a ZipKit is refused with E_NOINTERFACE before anything changes.
    auto* kit = dynamic_cast<ZipKit*>(unknown);
    if (unknown && !kit)
        return HR = E_NOINTERFACE;
    HRESULT hr = E_FAIL;
    // AttachUnknown runs as a call-out. If the client did not survive it, hr is returned and no
    // member is touched.
    if (!CallOut(m_life).survives([&] { hr = AttachUnknown(unknown); }))
        return hr;
    // The kit pointer is stored only on S_OK. The method returns HR, not the local hr.
    if (hr == S_OK)
        IZIPKITOBJ = kit;
    return HR;
}

HRESULT IZipKitClass::Detach()
{
    // The kit pointer is cleared only when the base detach succeeds. After a failed detach, wrap's
    // calls still reach the kit.
    if (ComClientBase::Detach() == S_OK)
        IZIPKITOBJ = nullptr;
    return HR;
}

QString IZipKitClass::IsRegistered()
{
    // Returns empty text when the prog id is not registered, and the kit's server file when it is.
    return vrt::ComponentRegistry::instance().isRegistered(ZipKit::progId()) ? ZipKit::serverFile()
                                                                            : QString();
}

namespace {

// The component's typed answer as a result code, its text left for the caller's report.
HRESULT answer(const ZipKit& kit, bool ok)
{
    // On failure the kit's error text goes into the error info. A cancelled operation gives
    // E_ABORT rather than E_FAIL, so a caller can tell a user's abort from a fault.
    if (ok)
        return S_OK;
    setErrorInfo(kit.errorText());
    return kit.cancelled() ? E_ABORT : E_FAIL;
}

} // namespace

// Each public method passes its own name. The name is used for the kit's log and for the report
// title, for example "IZipKitClass.Extract".
template <class Call>
HRESULT IZipKitClass::wrap(const char* name, Call&& call)
{
    // Before attach, or after a successful detach, every call fails with E_FAIL and is neither
    // logged nor reported.
    if (!ISINITIALIZED || !IZIPKITOBJ)
        return HR = E_FAIL;
    clearErrorInfo();
    // The kit's sinks may delete this client, and with it its reference to the kit: the kit is
    // held until the call returns (and stops its work), and nothing of the client is touched.
    ZipKit& kit = *IZIPKITOBJ;
    const ZipKit::Hold hold(kit);
    HRESULT result = E_FAIL;
    // If the client did not survive, the call returns the call's result, or E_FAIL if the call
    // never set one, and touches no member.
    if (!CallOut(m_life).survives([&] { result = call(kit); }))
        return result;
    HR = result;
    // The reason goes to the log and stays for the report.
    QString reason;
    // takeErrorInfo empties the error info, so the reason is put back for the caller after it has
    // been read for the log.
    if (HR < 0 && takeErrorInfo(&reason))
        setErrorInfo(reason);
    // The log counts any non-negative code as success, so S_FALSE is logged as success.
    kit.log(QLatin1String(name), HR >= 0, reason);
    // The report's box runs the program's code, which may end this client: answered from the copy.
    if (result < 0)
        ReportError(QStringLiteral("IZipKitClass.") + QLatin1String(name), result, 1);
    return result;
}

HRESULT IZipKitClass::ADD_COM(const QString& fileSpec, const QString& exclude, int32_t attributes)
{
    return wrap("ADD_COM", [&](ZipKit& k) {
        // Any nonzero attributes value is refused before the kit is touched. For example, 2 gives
        // "Unsupported attributes: 2" and E_INVALIDARG.
        if (attributes != 0) {
            setErrorInfo(QStringLiteral("Unsupported attributes: %1").arg(attributes));
            return E_INVALIDARG;
        }
        return answer(k, k.add(fileSpec, exclude));
    });
}

namespace {

// An out argument is given back through a pointer the caller must supply.
template <class T, class Get>
HRESULT getInto(T* out, Get&& get)
{
    // With a null out pointer, get never runs and the result is E_POINTER.
    if (!out)
        return E_POINTER;
    *out = get();
    return S_OK;
}

// A setting the component does not have: only the value that means "none of it" is taken.
HRESULT onlyNone(bool none, const QString& what)
{
    // The value that means "none" succeeds silently; any other value fails with E_NOTIMPL and the
    // given reason.
    if (none)
        return S_OK;
    setErrorInfo(what);
    return E_NOTIMPL;
}

} // namespace

HRESULT IZipKitClass::AddFromStream(const QString& entryName, const QVariant& data)
{
    return wrap("AddFromStream", [&](ZipKit& k) {
        // An invalid QVariant has neither type either, so it is refused too.
        if (data.typeId() != QMetaType::QByteArray && data.typeId() != QMetaType::QString) {
            setErrorInfo(QStringLiteral("The data is neither bytes nor text"));
            return E_INVALIDARG;
        }
        // Bytes are added as they are; text is added as UTF-8.
        const QByteArray bytes = data.typeId() == QMetaType::QByteArray ? data.toByteArray() : data.toString().toUtf8();
        return answer(k, k.addData(entryName, bytes));
    });
}

HRESULT IZipKitClass::GetAutoSave(int16_t* value)
{
    // Booleans go out as -1 for true and 0 for false. The matching setters treat any nonzero value
    // as true.
    return wrap("GetAutoSave", [&](ZipKit& k) { return getInto(value, [&] { return int16_t(k.autoSave() ? -1 : 0); }); });
}

HRESULT IZipKitClass::SetAutoSave(int16_t value)
{
    return wrap("SetAutoSave", [&](ZipKit& k) {
        k.setAutoSave(value != 0);
        return S_OK;
    });
}

HRESULT IZipKitClass::GetBaseDirectory(QString* value)
{
    return wrap("GetBaseDirectory", [&](ZipKit& k) { return getInto(value, [&] { return k.baseDirectory(); }); });
}

HRESULT IZipKitClass::SetBaseDirectory(const QString& value)
{
    return wrap("SetBaseDirectory", [&](ZipKit& k) {
        k.setBaseDirectory(value);
        return S_OK;
    });
}

HRESULT IZipKitClass::ClearTags()
{
    return wrap("ClearTags", [](ZipKit& k) {
        k.clearTags();
        return S_OK;
    });
}

HRESULT IZipKitClass::GetCompressionMethodToUse(int32_t* value)
{
    return wrap("GetCompressionMethodToUse", [&](ZipKit& k) { return getInto(value, [&] { return k.compressionMethod(); }); });
}

HRESULT IZipKitClass::SetCompressionMethodToUse(int32_t value)
{
    return wrap("SetCompressionMethodToUse", [&](ZipKit& k) {
        // On refusal, the comma expression first stores the kit's reason and then yields
        // E_INVALIDARG.
        return k.setCompressionMethod(value) ? S_OK : (setErrorInfo(k.errorText()), E_INVALIDARG);
    });
}

HRESULT IZipKitClass::Count(int32_t* value)
{
    return wrap("Count", [&](ZipKit& k) {
        // The pointer is checked here because the kit's optional result is needed for answer. A
        // missing count writes 0 and reports the kit's error.
        if (!value)
            return E_POINTER;
        const std::optional<int> n = k.count();
        *value = n.value_or(0);
        return answer(k, n.has_value());
    });
}

HRESULT IZipKitClass::GetDeflateOption(int32_t* value)
{
    return wrap("GetDeflateOption", [&](ZipKit& k) { return getInto(value, [&] { return k.deflateLevel(); }); });
}

HRESULT IZipKitClass::SetDeflateOption(int32_t value)
{
    return wrap("SetDeflateOption", [&](ZipKit& k) {
        return k.setDeflateLevel(value) ? S_OK : (setErrorInfo(k.errorText()), E_INVALIDARG);
    });
}

HRESULT IZipKitClass::Delete(const QString& pattern, const QString& exclude)
{
    return wrap("Delete", [&](ZipKit& k) { return answer(k, k.remove(pattern, exclude)); });
}

HRESULT IZipKitClass::DeleteAt(int32_t index)
{
    return wrap("DeleteAt", [&](ZipKit& k) { return answer(k, k.removeAt(index)); });
}

HRESULT IZipKitClass::DeleteTaggedItems()
{
    return wrap("DeleteTaggedItems", [](ZipKit& k) { return answer(k, k.removeTagged()); });
}

HRESULT IZipKitClass::GetDOSMode(int16_t* value)
{
    // Always reads 0; SetDOSMode accepts only 0.
    return wrap("GetDOSMode", [&](ZipKit&) { return getInto(value, [] { return int16_t(0); }); });
}

HRESULT IZipKitClass::SetDOSMode(int16_t value)
{
    return wrap("SetDOSMode", [&](ZipKit&) { return onlyNone(value == 0, QStringLiteral("Short DOS names are not made")); });
}

HRESULT IZipKitClass::Extract(const QString& pattern, const QString& targetFolder)
{
    return wrap("Extract", [&](ZipKit& k) { return answer(k, k.extract(pattern, targetFolder)); });
}

HRESULT IZipKitClass::ExtractAt(int32_t index, const QString& targetFolder)
{
    return wrap("ExtractAt", [&](ZipKit& k) { return answer(k, k.extractAt(index, targetFolder)); });
}

HRESULT IZipKitClass::GetExtractOptions(int32_t* value)
{
    return wrap("GetExtractOptions", [&](ZipKit& k) { return getInto(value, [&] { return k.extractOptions(); }); });
}

HRESULT IZipKitClass::SetExtractOptions(int32_t value)
{
    return wrap("SetExtractOptions", [&](ZipKit& k) {
        k.setExtractOptions(value);
        return S_OK;
    });
}

HRESULT IZipKitClass::ExtractTaggedItems()
{
    return wrap("ExtractTaggedItems", [](ZipKit& k) { return answer(k, k.extractTagged()); });
}

HRESULT IZipKitClass::GetFileName(QString* value)
{
    return wrap("GetFileName", [&](ZipKit& k) { return getInto(value, [&] { return k.fileName(); }); });
}

HRESULT IZipKitClass::SetFileName(const QString& value)
{
    return wrap("SetFileName", [&](ZipKit& k) {
        k.setFileName(value);
        return S_OK;
    });
}

HRESULT IZipKitClass::Find(const QString& name, int32_t* index)
{
    return wrap("Find", [&](ZipKit& k) {
        if (!index)
            return E_POINTER;
        const std::optional<int> at = k.find(name);
        *index = at.value_or(-1);
        // A kit with no answer gives a failure with *index -1. A negative index gives S_FALSE,
        // meaning not found, which is neither reported nor logged as a failure. Any other index
        // gives S_OK.
        return !at ? answer(k, false) : *at < 0 ? S_FALSE : S_OK;
    });
}

HRESULT IZipKitClass::Freshen(const QString& fileSpec, const QString& exclude)
{
    return wrap("Freshen", [&](ZipKit& k) { return answer(k, k.freshen(fileSpec, exclude)); });
}

HRESULT IZipKitClass::FreshenTaggedItems()
{
    return wrap("FreshenTaggedItems", [](ZipKit& k) { return answer(k, k.freshenTagged()); });
}

HRESULT IZipKitClass::Item_COM(int32_t index, ZipItem* item)
{
    return wrap("Item_COM", [&](ZipKit& k) {
        if (!item)
            return E_POINTER;
        // On failure *item gets a default ZipItem.
        const std::optional<ZipItem> found = k.item(index);
        *item = found.value_or(ZipItem{});
        return answer(k, found.has_value());
    });
}

HRESULT IZipKitClass::GetLogFile(QString* value)
{
    return wrap("GetLogFile", [&](ZipKit& k) { return getInto(value, [&] { return k.logFile(); }); });
}

HRESULT IZipKitClass::SetLogFile(const QString& value)
{
    return wrap("SetLogFile", [&](ZipKit& k) {
        k.setLogFile(value);
        return S_OK;
    });
}

HRESULT IZipKitClass::GetLogging(int16_t* value)
{
    return wrap("GetLogging", [&](ZipKit& k) { return getInto(value, [&] { return int16_t(k.logging() ? -1 : 0); }); });
}

HRESULT IZipKitClass::SetLogging(int16_t value)
{
    return wrap("SetLogging", [&](ZipKit& k) { return answer(k, k.setLogging(value != 0)); });
}

HRESULT IZipKitClass::GetPassword(QString* value)
{
    return wrap("GetPassword", [&](ZipKit& k) { return getInto(value, [&] { return k.password(); }); });
}

HRESULT IZipKitClass::SetPassword(const QString& value)
{
    return wrap("SetPassword", [&](ZipKit& k) {
        k.setPassword(value);
        return S_OK;
    });
}

HRESULT IZipKitClass::GetPasswordRetries(uint8_t* value)
{
    // Always reads 0, and only 0 can be set.
    return wrap("GetPasswordRetries", [&](ZipKit&) { return getInto(value, [] { return uint8_t(0); }); });
}

HRESULT IZipKitClass::SetPasswordRetries(uint8_t value)
{
    return wrap("SetPasswordRetries", [&](ZipKit&) {
        return onlyNone(value == 0, QStringLiteral("Nobody is asked for a password again"));
    });
}

HRESULT IZipKitClass::Replace(const QString& fileSpec)
{
    // An added file replaces the entry of its name.
    return wrap("Replace", [&](ZipKit& k) { return answer(k, k.add(fileSpec)); });
}

HRESULT IZipKitClass::Save()
{
    // Nothing added is no failure, but the caller can tell it from a written archive.
    return wrap("Save", [](ZipKit& k) {
        // A named archive with nothing pending gives S_FALSE and writes nothing; for example
        // fileName "a.zip" with hasPending false. An unnamed archive is still handed to save, and
        // save's failure is reported.
        return !k.fileName().isEmpty() && !k.hasPending() ? S_FALSE : answer(k, k.save());
    });
}

HRESULT IZipKitClass::Spanned(int16_t* value)
{
    return wrap("Spanned", [&](ZipKit&) { return getInto(value, [] { return int16_t(0); }); });
}

HRESULT IZipKitClass::GetSpanningThreshold(int32_t* value)
{
    return wrap("GetSpanningThreshold", [&](ZipKit&) { return getInto(value, [] { return int32_t(0); }); });
}

HRESULT IZipKitClass::SetSpanningThreshold(int32_t value)
{
    return wrap("SetSpanningThreshold", [&](ZipKit&) {
        return onlyNone(value == 0, QStringLiteral("Archives are not spanned over several files"));
    });
}

HRESULT IZipKitClass::Status(int32_t* value)
{
    // Reads 1 while changes are pending and 0 otherwise.
    return wrap("Status", [&](ZipKit& k) { return getInto(value, [&] { return int32_t(k.hasPending() ? 1 : 0); }); });
}

HRESULT IZipKitClass::GetStoreOptions(int32_t* value)
{
    return wrap("GetStoreOptions", [&](ZipKit& k) { return getInto(value, [&] { return k.storeOptions(); }); });
}

HRESULT IZipKitClass::SetStoreOptions(int32_t value)
{
    return wrap("SetStoreOptions", [&](ZipKit& k) {
        k.setStoreOptions(value);
        return S_OK;
    });
}

HRESULT IZipKitClass::TagItems(const QString& pattern)
{
    // A pattern that tags no item counts as failure. For example, a tag count of 0 gives E_FAIL,
    // or E_ABORT if the kit was cancelled, with the kit's text.
    return wrap("TagItems", [&](ZipKit& k) { return answer(k, k.tag(pattern) > 0); });
}

HRESULT IZipKitClass::GetTempDirectory(QString* value)
{
    return wrap("GetTempDirectory", [&](ZipKit& k) { return getInto(value, [&] { return k.tempDirectory(); }); });
}

HRESULT IZipKitClass::SetTempDirectory(const QString& value)
{
    return wrap("SetTempDirectory", [&](ZipKit& k) { return answer(k, k.setTempDirectory(value)); });
}

HRESULT IZipKitClass::TestTaggedItems()
{
    return wrap("TestTaggedItems", [](ZipKit& k) { return answer(k, k.testTagged()); });
}

HRESULT IZipKitClass::UntagItems(const QString& pattern)
{
    // As with TagItems, untagging nothing is a failure.
    return wrap("UntagItems", [&](ZipKit& k) { return answer(k, k.untag(pattern) > 0); });
}

HRESULT IZipKitClass::GetZipFileComment(QString* value)
{
    return wrap("GetZipFileComment", [&](ZipKit& k) {
        if (!value)
            return E_POINTER;
        // A missing comment writes empty text and reports the kit's error.
        const std::optional<QString> c = k.comment();
        *value = c.value_or(QString());
        return answer(k, c.has_value());
    });
}

HRESULT IZipKitClass::SetZipFileComment(const QString& value)
{
    // Written with the next save, at once with auto-save.
    return wrap("SetZipFileComment", [&](ZipKit& k) {
        k.setComment(value);
        // With auto-save on, a failed save makes this call fail, even though the comment is
        // already set in the kit.
        return k.autoSave() ? answer(k, k.save()) : S_OK;
    });
}

HRESULT IZipKitClass::_NewEnum(std::vector<ZipItem>* items)
{
    return wrap("_NewEnum", [&](ZipKit& k) {
        if (!items)
            return E_POINTER;
        // On failure *items becomes empty.
        std::optional<std::vector<ZipItem>> all = k.items();
        *items = all.value_or(std::vector<ZipItem>{});
        return answer(k, all.has_value());
    });
}

HRESULT IZipKitClass::ExtractToStream(const QString& name, QByteArray* data)
{
    return wrap("ExtractToStream", [&](ZipKit& k) {
        if (!data)
            return E_POINTER;
        // On failure *data becomes empty.
        const std::optional<QByteArray> bytes = k.extractToBytes(name);
        *data = bytes.value_or(QByteArray());
        return answer(k, bytes.has_value());
    });
}

HRESULT IZipKitClass::GetCompressionType(int32_t* value)
{
    // Reads 0; SetCompressionType accepts only 0.
    return wrap("GetCompressionType", [&](ZipKit&) { return getInto(value, [] { return int32_t(0); }); });
}

HRESULT IZipKitClass::SetCompressionType(int32_t value)
{
    return wrap("SetCompressionType", [&](ZipKit&) {
        return onlyNone(value == 0, QStringLiteral("Only zip archives are written"));
    });
}

HRESULT IZipKitClass::GetTarAutoHandle(int16_t* value)
{
    return wrap("GetTarAutoHandle", [&](ZipKit&) { return getInto(value, [] { return int16_t(0); }); });
}

HRESULT IZipKitClass::SetTarAutoHandle(int16_t value)
{
    return wrap("SetTarAutoHandle", [&](ZipKit&) { return onlyNone(value == 0, QStringLiteral("Tar archives are not handled")); });
}

HRESULT IZipKitClass::SetExcludedPaths(const QStringList& paths)
{
    return wrap("SetExcludedPaths", [&](ZipKit& k) {
        k.setExcludedPaths(paths);
        return S_OK;
    });
}

HRESULT IZipKitClass::AddFileAs(const QString& file, const QString& entryName)
{
    return wrap("AddFileAs", [&](ZipKit& k) { return answer(k, k.addFileAs(file, entryName)); });
}

HRESULT IZipKitClass::AddFolderAs(const QString& folder, const QString& entryFolder)
{
    // Passes entryFolder as add's third argument, with no exclude pattern.
    return wrap("AddFolderAs", [&](ZipKit& k) { return answer(k, k.add(folder, QString(), entryFolder)); });
}

IZipKitEvents::~IZipKitEvents()
{
    // The component must not call a sink that is gone.
    if (m_connectedTo)
        m_connectedTo->unadvise(DWCOOKIE);
}

HRESULT IZipKitEvents::Connect(ComUnknown* source)
{
    auto* kit = dynamic_cast<ZipKit*>(source);
    if (!kit)
        return E_NOINTERFACE;
    // The cookie from advise is kept for the matching unadvise in Disconnect and in the
    // destructor.
    DWCOOKIE = kit->advise(this);
    m_connectedTo = kit;
    return S_OK;
}

HRESULT IZipKitEvents::Disconnect(ComUnknown* source)
{
    auto* kit = dynamic_cast<ZipKit*>(source);
    if (!kit)
        return E_NOINTERFACE;
    // A kit that does not know the cookie gives CONNECT_E_NOCONNECTION and changes nothing.
    if (!kit->unadvise(DWCOOKIE))
        return CONNECT_E_NOCONNECTION;
    // The pointer is cleared only for the kit it names, so disconnecting from another kit keeps
    // the destructor's unadvise.
    if (m_connectedTo == kit)
        m_connectedTo.clear();
    return S_OK;
}

void IZipKitEvents::archiveProgress(int percent, bool& abort)
{
    // The program's handler may delete this sink, its client or the kit; the answer is the caller's.
    int16_t answer = 0;
    // percent is narrowed to uint8_t for the handler; values 0 to 100 fit.
    CallOut(*this).survives([&] { OnArchiveProgress(static_cast<uint8_t>(percent), answer); });
    // answer is a local, so abort is set correctly even if the handler deleted this sink; a
    // nonzero answer asks the kit to stop.
    abort = answer != 0;
}

bool IZipKitEvents::confirmOverwrite(const QString& name)
{
    // The handler gets a copy of the name, so nothing it does to its argument reaches the kit's
    // string.
    QString n = name;
    int16_t confirm = 0;
    CallOut(*this).survives([&] { OnConfirmOverwrite(n, confirm); });
    // Overwriting is refused unless the handler sets confirm to a nonzero value.
    return confirm != 0;
}

} // namespace VelmoraDll
