#pragma once
#include <QPointer>
#include <QString>
#include <QVariant>
#include <vector>

#include "protocols/ZipKit.h"
#include "procedures/common/ComClient.h"
#include "runtime/LifeToken.h"

namespace VelmoraDll {

// The typed client of the zip component. Every wrapper answers E_FAIL silently while no
// component is attached, keeps the result in HR and reports a failure as
// "IZipKitClass.<name> failed (<description>)".
class IZipKitClass : public ComClientBase {
public:
    IZipKitClass();
    ~IZipKitClass() override;

    HRESULT Init() override;
    HRESULT AttachInterface(controls::ComUnknown* unknown) override;
    HRESULT Detach() override;
    QString IsRegistered() override;

    // The members of the component's interface, in its order. Indexes count from 0. A member
    // the component cannot honour answers a failure (E_NOTIMPL or E_INVALIDARG) with its reason.
    HRESULT ADD_COM(const QString& fileSpec, const QString& exclude, int32_t attributes);
    HRESULT AddFromStream(const QString& entryName, const QVariant& data); // bytes or text
    HRESULT GetAutoSave(int16_t* value);
    HRESULT SetAutoSave(int16_t value);
    HRESULT GetBaseDirectory(QString* value);
    HRESULT SetBaseDirectory(const QString& value);
    HRESULT ClearTags();
    HRESULT GetCompressionMethodToUse(int32_t* value);
    HRESULT SetCompressionMethodToUse(int32_t value); // 0 stored, 8 deflated
    HRESULT Count(int32_t* value);
    HRESULT GetDeflateOption(int32_t* value);
    HRESULT SetDeflateOption(int32_t value); // the level, 1 to 9; 0 the usual
    HRESULT Delete(const QString& pattern, const QString& exclude);
    HRESULT DeleteAt(int32_t index);
    HRESULT DeleteTaggedItems();
    HRESULT GetDOSMode(int16_t* value);
    HRESULT SetDOSMode(int16_t value); // short names are not made: only false
    HRESULT Extract(const QString& pattern, const QString& targetFolder);
    HRESULT ExtractAt(int32_t index, const QString& targetFolder);
    HRESULT GetExtractOptions(int32_t* value);
    HRESULT SetExtractOptions(int32_t value);
    HRESULT ExtractTaggedItems();
    HRESULT GetFileName(QString* value);
    HRESULT SetFileName(const QString& value);
    HRESULT Find(const QString& name, int32_t* index); // -1 and S_FALSE for none
    HRESULT Freshen(const QString& fileSpec, const QString& exclude);
    HRESULT FreshenTaggedItems();
    HRESULT Item_COM(int32_t index, controls::ZipItem* item);
    HRESULT GetLogFile(QString* value);
    HRESULT SetLogFile(const QString& value);
    HRESULT GetLogging(int16_t* value);
    HRESULT SetLogging(int16_t value);
    HRESULT GetPassword(QString* value);
    HRESULT SetPassword(const QString& value);
    HRESULT GetPasswordRetries(uint8_t* value);
    HRESULT SetPasswordRetries(uint8_t value); // nobody is asked for a password: only 0
    HRESULT Replace(const QString& fileSpec);
    HRESULT Save();
    HRESULT Spanned(int16_t* value);
    HRESULT GetSpanningThreshold(int32_t* value);
    HRESULT SetSpanningThreshold(int32_t value); // archives are not spanned: only 0
    HRESULT Status(int32_t* value); // 0 nothing waits, 1 something waits for Save
    HRESULT GetStoreOptions(int32_t* value);
    HRESULT SetStoreOptions(int32_t value);
    HRESULT TagItems(const QString& pattern);
    HRESULT GetTempDirectory(QString* value);
    HRESULT SetTempDirectory(const QString& value);
    HRESULT TestTaggedItems();
    HRESULT UntagItems(const QString& pattern);
    HRESULT GetZipFileComment(QString* value);
    HRESULT SetZipFileComment(const QString& value);
    HRESULT _NewEnum(std::vector<controls::ZipItem>* items);
    HRESULT ExtractToStream(const QString& name, QByteArray* data);
    HRESULT GetCompressionType(int32_t* value);
    HRESULT SetCompressionType(int32_t value); // zip only: 0
    HRESULT GetTarAutoHandle(int16_t* value);
    HRESULT SetTarAutoHandle(int16_t value); // no tar handling: only false
    // Of Velmora's own: paths add() leaves out, and one file under a name of its choosing.
    HRESULT SetExcludedPaths(const QStringList& paths);
    HRESULT AddFileAs(const QString& file, const QString& entryName);
    // The files of `folder` (and, with the store options' recursion, of its subfolders) under
    // names starting with `entryFolder`.
    HRESULT AddFolderAs(const QString& folder, const QString& entryFolder);

    controls::ZipKit* IZIPKITOBJ = nullptr;

private:
    // Runs a call on the component: E_FAIL silently without one; a failure leaves its text
    // for the report and is reported once.
    template <class Call>
    HRESULT wrap(const char* name, Call&& call);
};

// The zip component's event sink as the automation interface shapes it: progress with an
// Abort answer, and the question before a file is replaced. Handlers are empty; an owner
// overrides those it needs.
class IZipKitEvents : public ComUnknownBase, public controls::ZipKitSink, public LifeToken {
public:
    ~IZipKitEvents() override;

    // `source` is the client's GetInterface(). E_NOINTERFACE when it is no zip component.
    virtual HRESULT Connect(controls::ComUnknown* source);
    virtual HRESULT Disconnect(controls::ComUnknown* source);

    virtual void OnArchiveProgress(uint8_t progress, int16_t& abort) {}
    virtual void OnConfirmOverwrite(QString& name, int16_t& confirm) {}

    uint32_t DWCOOKIE = 0;

private:
    void archiveProgress(int percent, bool& abort) override;
    bool confirmOverwrite(const QString& name) override;

    QPointer<controls::ZipKit> m_connectedTo;
};

} // namespace VelmoraDll
