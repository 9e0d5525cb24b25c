/*
 * Keeps a user's security state: the user number and name held in SYNC's hidden values, an
 * inactivity timer fed by frame events, and a hand-over file that lets a following program log on
 * without asking. PREPAREPREVIOUSLOGON writes the day, time and user number, each scrambled by
 * ENCRYPTPASSWORD and stored as byte codes in an INI section. CHECKPREVIOUSLOGON reads and removes
 * them, then accepts or clears the user. Calls that may end the object run through CallOut on
 * m_life, and the caller stops when the object did not survive. Message texts come from a fixed
 * table looked up by TRANSLATE.
 */
#include "extensions/Security.h"

#include "runtime/CallOut.h"
#include "runtime/DateTime.h"
#include "runtime/Dialogs.h"
#include "runtime/IniFile.h"
#include "runtime/PrivateFiles.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QStandardPaths>
#include <QStringList>

#include <pwd.h>
#include <unistd.h>

namespace HBGT {

namespace {
// Passwords and keys are padded or cut to this many bytes, so a scrambled result is never longer.
constexpr int kMaxPassword = 50;
constexpr int kDay = 8640000;       // hundredths of a second in a day
// A hand-over is accepted only when its time lies no more than this many hundredths before now.
constexpr int kHandOverAge = 12000; // two minutes
const QString kSection = QStringLiteral("Halmbrookgate");
} // namespace

SECURITYCLASS::SECURITYCLASS()
{
    // A relative name is placed by previousLogonPath under prevLogonFolder or a per-user config
    // folder.
    SYNC.SET_HID(HID_PREVLOGONINI, QStringLiteral("WIN.INI"));
}

SECURITYCLASS::~SECURITYCLASS() = default;

void SECURITYCLASS::SET_USERNO(int userNo, bool lock)
{
    SYNC.SET_HID(HID_USERNO, userNo, lock);
}

int SECURITYCLASS::clock()
{
    return vrt::clockNow();
}

int SECURITYCLASS::today()
{
    return vrt::today();
}

int SECURITYCLASS::GET_USERNO(bool lock)
{
    return SYNC.GET_HID(HID_USERNO, lock);
}

void SECURITYCLASS::SET_USERNAME(const QString& name, bool lock)
{
    SYNC.SET_HID(HID_USERNAME, name, lock);
}

QString SECURITYCLASS::GET_USERNAME(bool lock)
{
    return SYNC.GET_HID(HID_USERNAME, lock).trimmed();
}

bool SECURITYCLASS::CHECKACCESS(int, std::optional<bool>, const QString&, std::optional<bool>)
{
    return false;
}

void SECURITYCLASS::FREECACHE()
{
    ST::CRITICALPROCEDURE held(&SYNC);
    // Done under the SYNC lock so the user number, level and emptied CHECKACCESS_DOORQ are reset
    // together.
    CHECKACCESS_USERNO = GET_USERNO(false);
    CHECKACCESS_LEVEL = 0;
    CHECKACCESS_DOORQ.clear();
}

QString SECURITYCLASS::GETNETUSERNAME()
{
    // The effective user's account name comes first; USER from the environment is used only when
    // no passwd name is found.
    if (const passwd* pw = getpwuid(geteuid()); pw && pw->pw_name)
        return QString::fromLocal8Bit(pw->pw_name).left(100);
    return qEnvironmentVariable("USER").left(100);
}

QByteArray SECURITYCLASS::ENCRYPTPASSWORD(const QByteArray& password, std::optional<int> length)
{
    // Example: with length 8 and a 3-byte password, the password is padded with spaces, the key is
    // repeated past 8 bytes, and 8 XORed bytes come back; XOR undoes itself, so the same call
    // decodes.
    int n = length ? *length : int(password.size());
    if (n > kMaxPassword) {
        // The program's handlers run while the box is open and may end this object.
        const QString text = QStringLiteral("The Travik_:Password field is too large!|The maximum is %1 characters.").arg(kMaxPassword);
        // If the object ended while the box was open, an empty array is returned and nothing more
        // is touched.
        if (!CallOut(m_life).survives([&] { vrt::message(text, QStringLiteral("Programmer Error!"), vrt::Icon::Information, vrt::BUTTON_OK); }))
            return {};
        n = kMaxPassword;
    }
    // A negative length gives an empty result.
    n = std::max(n, 0);
    QByteArray p = password.left(kMaxPassword);
    p.append(QByteArray(kMaxPassword - p.size(), ' '));
    QByteArray key = GET_PASSWORDENCRYPT().trimmed().toLocal8Bit();
    QByteArray k;
    // The key is repeated until it covers n bytes; the non-empty test keeps the loop from
    // spinning.
    while (!key.isEmpty() && k.size() < n)
        k.append(key);
    // Cut and padded to 50 so k[i] stays in range for every i below n.
    k = k.left(kMaxPassword);
    k.append(QByteArray(kMaxPassword - k.size(), ' '));
    QByteArray r(n, '\0');
    for (int i = 0; i < n; ++i)
        r[i] = char(p[i] ^ k[i]);
    return r;
}

QString SECURITYCLASS::previousLogonPath()
{
    const QString name = GET_PREVLOGONINI();
    if (QDir::isAbsolutePath(name))
        return name;
    QString folder = prevLogonFolder;
    if (folder.isEmpty())
        folder = QStandardPaths::writableLocation(QStandardPaths::GenericConfigLocation) + QStringLiteral("/Velmora");
    return QDir(folder).filePath(name);
}

namespace {

// A number as 8 characters, obfuscated, written as the 8 byte codes in decimal.
QString encodeNumber(SECURITYCLASS& s, long long value)
{
    // Truncating justify gives exactly 8 bytes: 1234 becomes "1234" and four spaces, which
    // decoding trims; longer numbers are cut.
    const QByteArray text = QByteArray::number(value).leftJustified(8, ' ', true);
    QStringList codes;
    for (char c : s.ENCRYPTPASSWORD(text, 8))
        codes << QString::number(static_cast<unsigned char>(c));
    return codes.join(QLatin1Char(','));
}

// Any code outside 0..255 or a count other than 8 yields 0, which CHECKPREVIOUSLOGON never accepts
// as a day.
long long decodeNumber(SECURITYCLASS& s, const QString& stored)
{
    QByteArray bytes;
    for (const QString& code : stored.split(QLatin1Char(','), Qt::SkipEmptyParts)) {
        bool ok = false;
        const int v = code.trimmed().toInt(&ok);
        if (!ok || v < 0 || v > 255)
            return 0;
        bytes.append(char(v));
    }
    if (bytes.size() != 8)
        return 0;
    // Scrambling again restores the padded digits; text that is not a number parses as 0.
    return s.ENCRYPTPASSWORD(bytes, 8).trimmed().toLongLong();
}

} // namespace

bool SECURITYCLASS::PREPAREPREVIOUSLOGON()
{
    const QString path = previousLogonPath();
    vrt::makeMissingPrivateFolders(QFileInfo(path).absolutePath());
    // The hand-over lets the next program log on without asking: only this user may read
    // or write it.
    if (!QFileInfo::exists(path)) {
        QFile f(path);
        // The empty file is created first so its permissions are set before any value is written.
        if (!f.open(QIODevice::WriteOnly))
            return false;
    }
    QFile::setPermissions(path, QFileDevice::ReadOwner | QFileDevice::WriteOwner);
    // The hooks may be the program's, and may end this object: each answer is taken first.
    int day = 0, time = 0, user = 0;
    CallOut life(m_life);
    if (!life.survives([&] { day = today(); }) || !life.survives([&] { time = clock(); })
        || !life.survives([&] { user = GET_USERNO(); }))
        return false;
    // The values go in order D, T, U, and the first failed put stops the rest.
    vrt::IniFile ini(path);
    return ini.put(kSection, QStringLiteral("D"), encodeNumber(*this, day)) &&
           ini.put(kSection, QStringLiteral("T"), encodeNumber(*this, time)) &&
           ini.put(kSection, QStringLiteral("U"), encodeNumber(*this, user));
}

int SECURITYCLASS::CHECKPREVIOUSLOGON()
{
    // Held so reading, removing and setting the user happen as one step for other threads.
    ST::CRITICALPROCEDURE held(&SYNC);
    const QString path = previousLogonPath();
    vrt::IniFile ini(path);
    // Each key is removed once read, so a hand-over works only once; a missing key counts as 0.
    auto take = [&](const QString& key) -> long long {
        const auto v = ini.value(kSection, key);
        if (!v)
            return 0;
        ini.remove(kSection, key);
        return decodeNumber(*this, *v);
    };
    const long long d = take(QStringLiteral("D"));
    const long long t = take(QStringLiteral("T"));
    const long long u = take(QStringLiteral("U"));
    SET_USERNO(int(u), false);
    // Example: now 50000 and stored 40000 is accepted, as 10000 is within 12000; stored 37000, or
    // a time after now, is refused.
    bool accepted = d != 0 && d == today() && t > clock() - kHandOverAge && t <= clock();
    if (accepted) {
        // User -1 skips FETCHUSER and gets the translated display name; other numbers must be
        // positive and FETCHUSER must return 0.
        if (u == -1)
            SET_USERNAME(TRANSLATE(QStringLiteral("HBGT::BackdoorDisplayName")), false);
        else
            accepted = u > 0 && FETCHUSER(int(u)) == 0;
    }
    // A refused hand-over leaves no user number or name behind.
    if (!accepted) {
        SET_USERNO(0, false);
        SET_USERNAME(QString(), false);
    }
    return accepted ? 1 : 0;
}

bool SECURITYCLASS::activityCheckActive()
{
    // A period of 0 or any pending suspension turns the check off.
    if (INACTIVITYPERIOD == 0 || ACTIVITYCHECKSUSPENDED.load() != 0)
        return false;
    // An object that went checks nothing: its callers then touch nothing of it.
    int user = 0;
    // Active when a user is logged on or an activity time was already recorded.
    return CallOut(m_life).survives([&] { user = GET_USERNO(); }) && (user > 0 || ACTIVITYTIME.load() != 0);
}

void SECURITYCLASS::UPDATEACTIVITY()
{
    int now = 0;
    if (activityCheckActive() && CallOut(m_life).survives([&] { now = clock(); }))
        ACTIVITYTIME.store(now);
}

void SECURITYCLASS::PREPAREACTIVITYFRAME(int& frameTimer)
{
    // With a period set, a timer outside 1..6000 hundredths is forced to 6000.
    if (INACTIVITYPERIOD != 0 && (frameTimer < 1 || frameTimer > 6000))
        frameTimer = 6000;
    UPDATEACTIVITY();
}

bool SECURITYCLASS::TAKEACTIVITYFRAMEEVENT(bool isTimer)
{
    // Events other than the timer count as activity and never report a timeout.
    if (!isTimer) {
        UPDATEACTIVITY();
        return false;
    }
    const int since = ACTIVITYTIME.load();
    if (!activityCheckActive() || since == 0)
        return false;
    int now = 0;
    if (!CallOut(m_life).survives([&] { now = clock(); }))
        return false;
    int elapsed = now - since;
    // A negative difference means midnight passed: since 8630000 and now 5000 give 15000.
    if (elapsed < 0)
        elapsed += kDay;
    return elapsed > INACTIVITYPERIOD;
}

void SECURITYCLASS::SUSPENDACTIVITYCHECK()
{
    int v = ACTIVITYCHECKSUSPENDED.load();
    // compare_exchange_weak reloads v on failure, so concurrent calls lose no count; the counter
    // stops at 255.
    while (v < 255 && !ACTIVITYCHECKSUSPENDED.compare_exchange_weak(v, v + 1)) {
    }
}

void SECURITYCLASS::RESUMEACTIVITYCHECK()
{
    int v = ACTIVITYCHECKSUSPENDED.load();
    while (v > 0 && !ACTIVITYCHECKSUSPENDED.compare_exchange_weak(v, v - 1)) {
    }
    // Once the last suspension ends, the timer restarts from now so suspended time is not counted.
    if (ACTIVITYCHECKSUSPENDED.load() == 0)
        UPDATEACTIVITY();
}

const std::vector<std::pair<const char*, const char*>>& SECURITYCLASS::texts()
{
    static const std::vector<std::pair<const char*, const char*>> table = {
        {"Message:Title", "Security Message"},
        {"Message:AccessDenied", "Access Denied!"},
        {"Message:InsertDenied", "Access Denied!"},
        {"Message:ChangeDenied", "Access Denied!"},
        {"Message:DeleteDenied", "Access Denied!"},
        {"Message:ViewDenied", "Access Denied!"},
        {"Message:AccountLocked", "This user account is locked!|Please see your administrator."},
        {"Message:MaxFailures",
         "Your logon has failed too many times,|so your account has been locked.||Please contact your administrator."},
        {"Message:Halted", "Program Halted!"},
        {"Override:Title", "Logon Override"},
        {"Override:Question", "Enter Manager Override?"},
        {"Inactive:Message", "You have been inactive for too long!||Exiting Program..."},
        {"Inactive:Title", "Inactivity Timeout!"},
        {"DoorUsed:Message", "This door is being used for run-time security!"},
        {"DoorUsed:Title", "Warning!"},
        {"ChangePassword:Title", "Changing Password..."},
        {"ChangePassword:EnterNewPassword", "Prepare to enter new password."},
        {"ChangePassword:EnterVerification", "Prepare to enter password again for verification."},
        {"ChangePassword:Changed", "Password Changed!"},
        {"ChangePassword:NotChanged", "Password Not Changed!"},
        {"ChangePassword:Expired", "Your password has expired!|Please choose a new one now."},
        {"ChangePassword:NotUnique", "You have used that password recently!|Please choose another."},
        {"ChangePassword:TooShort1", "That password is too short!||Your password must be at least "},
        {"ChangePassword:TooShort2", " characters long."},
        {"RequestWord:Insert", "Insert"},
        {"RequestWord:Change", "Change"},
        {"RequestWord:Delete", "Delete"},
        {"RequestWord:Select", "Select"},
        {"RequestWord:View", "View"},
        {"RequestWord:Other", ""},
        {"PurgeAudit:Message", "Purging Old Audit Entries..."},
        {"BackdoorDisplayName", "[Backdoor]"},
        {"ViewRecord:ButtonText", "View"},
        {"NoRuntimeHere:Message", "Run-time security is not available for this window!"},
        {"NoRuntimeHere:Title", "Sorry..."},
    };
    return table;
}

QString SECURITYCLASS::TRANSLATE(const QString& key)
{
    if (key.startsWith(QLatin1String("HBGT::"))) {
        // The six-character prefix is dropped before matching table keys.
        const QString name = key.mid(6);
        for (const auto& [k, text] : texts())
            if (name == QLatin1String(k))
                return QString::fromUtf8(text);
        const QString text = QStringLiteral("Missing translation for Halmbrookgate message:|") + key;
        // An unknown prefixed key is reported, then returned unchanged like keys without the
        // prefix.
        CallOut(m_life).survives([&] { vrt::message(text, QStringLiteral("Error!"), vrt::Icon::Information, vrt::BUTTON_OK); });
    }
    return key;
}

} // namespace HBGT
