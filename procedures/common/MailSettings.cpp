/*
 * Reads and writes the mail settings kept in the data folder's Standard.ini, with one set of
 * ranges and defaults for every reader. Each call opens the file afresh through vrt::IniFile, so
 * nothing is cached between calls. storeMailSettings writes the charset and the check interval in
 * one put, and applyTransferLimits copies the read limits onto a MailManager. The fixed charset
 * list and the standard folder table live here too.
 */
#include "procedures/common/MailSettings.h"

#include <QDir>

#include "protocols/MailManager.h"
#include "runtime/IniFile.h"

namespace mailpeople {

namespace {
// "Email" is a section (check interval, limits) and also the key of the charset under "Font".
const QString kEmail = QStringLiteral("Email");
const QString kCheck = QStringLiteral("Check");
const QString kFont = QStringLiteral("Font");
} // namespace

QString standardIni(const QString& dataFolder) { return QDir(dataFolder).filePath(QStringLiteral("Standard.ini")); }

const QStringList& charsetNames()
{
    // Split on single spaces; the order is the order the names are offered in.
    static const QStringList names = QStringLiteral(
        "us-ascii unicode unicodefffe iso-8859-1 iso-8859-2 iso-8859-3 iso-8859-4 iso-8859-5 iso-8859-6 "
        "iso-8859-7 iso-8859-8 iso-8859-9 iso-8859-13 iso-8859-15 windows-874 windows-1250 windows-1251 "
        "windows-1252 windows-1253 windows-1254 windows-1255 windows-1256 windows-1257 windows-1258 utf-7 utf-8 "
        "utf-32 utf-32be shift_jis gb2312 ks_c_5601-1987 big5 iso-2022-jp iso-2022-kr euc-jp euc-kr macintosh "
        "x-mac-japanese x-mac-chinesetrad x-mac-korean x-mac-arabic x-mac-hebrew x-mac-greek x-mac-cyrillic "
        "x-mac-chinesesimp x-mac-romanian x-mac-ukrainian x-mac-thai x-mac-ce x-mac-icelandic x-mac-turkish "
        "x-mac-croatian asmo-708 dos-720 dos-862 ibm037 ibm437 ibm500 ibm737 ibm775 ibm850 ibm852 ibm855 ibm857 "
        "ibm00858 ibm860 ibm861 ibm863 ibm864 ibm865 cp866 ibm869 ibm870 cp875 koi8-r koi8-u")
                                          .split(QLatin1Char(' '));
    return names;
}

std::optional<long long> storedCheck(const QString& dataFolder)
{
    vrt::IniFile ini(standardIni(dataFolder));
    const auto text = ini.value(kEmail, kCheck);
    // A missing key gives nullopt, as does text that is not a whole number.
    if (!text)
        return std::nullopt;
    bool ok = false;
    const long long v = text->trimmed().toLongLong(&ok);
    if (!ok)
        return std::nullopt;
    return v;
}

int mailCheckHundredths(const QString& dataFolder)
{
    const auto v = storedCheck(dataFolder);
    // Zero, negative values, or more than 60 minutes (360000 hundredths) fall back to 30000; a
    // stored 6000 (one minute) is returned as is.
    if (!v || *v <= 0 || *v > 60LL * kHundredthsPerMinute)
        return kDefaultCheckHundredths;
    return int(*v);
}

QString outgoingCharset(const QString& dataFolder)
{
    const QString stored = vrt::IniFile(standardIni(dataFolder)).get(kFont, kEmail).trimmed();
    // A missing or blank value means "utf-8".
    return stored.isEmpty() ? QStringLiteral("utf-8") : stored;
}

TransferLimits transferLimits(const QString& dataFolder)
{
    vrt::IniFile ini(standardIni(dataFolder));
    const auto number = [&](const char* key, long long low, long long high, long long fallback) {
        bool ok = false;
        const long long v = ini.get(kEmail, QLatin1String(key)).trimmed().toLongLong(&ok);
        // Non-numbers and values outside [low, high] give the fallback.
        return ok && v >= low && v <= high ? v : fallback;
    };
    TransferLimits limits;
    limits.stallSeconds = int(number("Stall", 1, 3600, limits.stallSeconds));
    // Stored in KB and kept in bytes: the default 64 MB is passed as 65536 KB, and a stored "1024"
    // gives 1 MB. The upper bound 4 << 20 KB is 4 GB.
    limits.maxMessageBytes = number("MaxMessageKB", 1, 4LL << 20, limits.maxMessageBytes >> 10) << 10;
    limits.maxLineBytes = number("MaxLineKB", 1, 4LL << 20, limits.maxLineBytes >> 10) << 10;
    return limits;
}

void applyTransferLimits(controls::MailManager& mail, const QString& dataFolder)
{
    const TransferLimits limits = transferLimits(dataFolder);
    mail.StallSeconds = limits.stallSeconds;
    mail.MaxMessageBytes = limits.maxMessageBytes;
    mail.MaxLineBytes = limits.maxLineBytes;
}

// -3 gives 1, 90 gives 60, and 15 stays 15.
int clampAcceptedMinutes(int minutes) { return minutes <= 0 ? 1 : minutes > 60 ? 60 : minutes; }

int minutesOnClose(int minutes) { return minutes == 0 ? 2 : minutes; }

bool storeMailSettings(const QString& dataFolder, const QString& charset, int minutes, QString* why)
{
    vrt::IniFile ini(standardIni(dataFolder));
    // Minutes become hundredths in 64 bits: 5 is stored as "30000" and 0 as "12000". The minutes
    // are not clamped here.
    if (ini.put({{kFont, kEmail, charset}, {kEmail, kCheck, QString::number(qint64(minutesOnClose(minutes)) * kHundredthsPerMinute)}}))
        return true;
    if (why)
        *why = ini.errorString();
    return false;
}

const std::array<StandardFolder, 6>& standardFolders()
{
    // The first entry is the root, whose empty name makes standardFolderName skip it.
    static const std::array<StandardFolder, 6> folders{{{"", "xInbox"},
                                                        {"Ulazna pošta", "xInbox_1"},
                                                        {"Poslano", "xSent_1"},
                                                        {"Spremljeno", "xDraft_1"},
                                                        {"Obrisano", "xDeleted_1"},
                                                        {"Smeće", "xJunk_1"}}};
    return folders;
}

QString standardFolderName(const QString& system)
{
    for (const StandardFolder& f : standardFolders())
        if (*f.name && system == QLatin1String(f.system))
            return QString::fromUtf8(f.name);
    return {};
}

} // namespace mailpeople
