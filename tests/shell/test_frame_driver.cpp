// The first start's ODBC driver registration and the flag that records it.
#include <gtest/gtest.h>

#include "runtime/IniFile.h"
#include "shell/OdbcDriverSetup.h"
#include "tests/support/SmallDisk.h"
#include "tests/support/TestSupport.h"

#include <QFile>

using namespace shell;

namespace {

struct FakeInstaller : DriverInstaller {
    // registered answers isRegistered, installs answers install and probes answers probe. By
    // default nothing is registered and both steps succeed.
    bool registered = false, installs = true, probes = true;
    std::vector<std::string> calls;
    bool isRegistered() override
    {
        calls.push_back("registered?");
        return registered;
    }
    bool install(QString* why) override
    {
        calls.push_back("install");
        if (!installs)
            *why = QStringLiteral("no permission");
        return installs;
    }
    bool probe(const QString& file, QString* why) override
    {
        calls.push_back("probe");
        if (!probes)
            *why = QStringLiteral("cannot connect");
        return probes;
    }
};

} // namespace

TEST(DriverInstall, TheFlagIsWrittenOnlyAfterTheProbeConnectionSucceeds)
{
    // stored is the Install/SqlLite value before the call, and nullptr leaves the key out. The
    // three flags feed the fake, and calls is the expected log. flagAfter is the value afterwards,
    // where nullptr means the key must still be missing. reports is the number of failures handed
    // to the callback.
    struct Case {
        const char* stored; // nullptr: no key
        bool registered, installs, probes;
        std::vector<std::string> calls;
        const char* flagAfter;
        int reports;
    };
    // An absent or "0" flag runs the check. A driver that is already registered skips install but
    // is still probed. A failed install stops before the probe and writes no flag. A failed probe
    // leaves a stored "0" as it was. A stored "1" makes no call and reports nothing.
    const Case cases[] = {
        {nullptr, false, true, true, {"registered?", "install", "probe"}, "1", 0},
        {"0", false, true, true, {"registered?", "install", "probe"}, "1", 0},
        {nullptr, true, true, true, {"registered?", "probe"}, "1", 0},
        {nullptr, false, false, true, {"registered?", "install"}, nullptr, 1},
        {"0", false, true, false, {"registered?", "install", "probe"}, "0", 1},
        {"1", false, false, false, {}, "1", 0},
    };
    for (const Case& c : cases) {
        // Each failure message carries the row's expected call log.
        SCOPED_TRACE(testing::PrintToString(c.calls));
        // A fresh folder for each row, so no flag written by an earlier row is read back.
        testsupport::TempFolder data;
        vrt::IniFile ini(data.file(QStringLiteral("Standard.ini")));
        if (c.stored)
            ini.put(QStringLiteral("Install"), QStringLiteral("SqlLite"), QString::fromLatin1(c.stored));
        FakeInstaller installer;
        installer.registered = c.registered;
        installer.installs = c.installs;
        installer.probes = c.probes;
        std::vector<QString> reports;
        // The callback receives a fixed title and the reason. done must be true exactly when the
        // callback was never called.
        const bool done = installDriverOnce(ini, installer, [&](const QString& failed, const QString& why) {
            EXPECT_EQ(failed, QStringLiteral("Instalacija ODBC upravljačkog programa nije uspjela !"));
            reports.push_back(why);
        });
        EXPECT_EQ(installer.calls, c.calls);
        // ini.value gives nullopt for a key that is not there, so a row without flagAfter checks
        // that the key was never written at all.
        EXPECT_EQ(ini.value(QStringLiteral("Install"), QStringLiteral("SqlLite")),
                  c.flagAfter ? std::optional<QString>(QString::fromLatin1(c.flagAfter)) : std::nullopt);
        EXPECT_EQ(done, c.reports == 0);
        ASSERT_EQ(int(reports.size()), c.reports);
        if (!reports.empty()) {
            // The reason handed on starts with the driver's name, followed by the fake's own text.
            EXPECT_TRUE(reports[0].startsWith(QStringLiteral("SQLite3 ODBC Driver : ")));
        }
    }
}

// A driver that is there while the settings cannot be written (a full disk) is not reported as
// a failed installation: the message names the settings and the full disk.
TEST(DriverInstall, SettingsThatCannotBeWrittenAreNamedAsTheCause)
{
    testsupport::SmallDisk disk(256);
    ASSERT_TRUE(disk.ok());
    vrt::IniFile ini(disk.file(QStringLiteral("Standard.ini")));
    // This first write succeeds while there is still room, so the file exists before the disk is
    // filled. Only the later write of the flag runs out of space.
    ASSERT_TRUE(ini.put(QStringLiteral("QuilvoLang"), QStringLiteral("UseLanguage"), QStringLiteral("1")));
    ASSERT_TRUE(disk.fill(0));
    FakeInstaller installer;
    // The driver is already registered and the probe succeeds, so writing the flag is the only
    // step left that can fail.
    installer.registered = true;
    std::vector<std::pair<QString, QString>> reports;
    EXPECT_FALSE(installDriverOnce(ini, installer, [&](const QString& failed, const QString& why) { reports.emplace_back(failed, why); }));
    ASSERT_EQ(reports.size(), 1u);
    EXPECT_EQ(reports[0].first, QStringLiteral("Postavke se ne mogu spremiti"));
    EXPECT_TRUE(reports[0].second.contains(QStringLiteral("Na disku nema dovoljno mjesta."))) << reports[0].second.toStdString();
    // The flag stays absent, so the next start runs the check again.
    EXPECT_EQ(ini.value(QStringLiteral("Install"), QStringLiteral("SqlLite")), std::nullopt);
}

TEST(DriverInstall, RegistersTheDriverUnderItsConnectionNameInThePrivateOdbcConfiguration)
{
    // Skipped where the SQLite ODBC library cannot be found, since the real installer would have
    // nothing to register.
    if (OdbcDriverInstaller::driverLibrary().isEmpty()) {
        GTEST_SKIP() << "libsqliteodbc is not installed";
    }
    const QString odbcinst = qEnvironmentVariable("ODBCSYSINI") + QStringLiteral("/odbcinst.ini");
    // The configuration file must sit inside the isolated test root before it is truncated.
    ASSERT_TRUE(odbcinst.startsWith(testsupport::isolatedRoot()));
    // Truncating the file leaves the driver unregistered, which the next assertion confirms.
    QFile(odbcinst).open(QIODevice::WriteOnly | QIODevice::Truncate); // as on a machine without it
    testsupport::TempFolder data;
    vrt::IniFile ini(data.file(QStringLiteral("Standard.ini")));
    OdbcDriverInstaller installer;
    ASSERT_FALSE(installer.isRegistered());
    std::vector<QString> reports;
    EXPECT_TRUE(installDriverOnce(ini, installer, [&](const QString&, const QString& why) { reports.push_back(why); }));
    EXPECT_TRUE(reports.empty()) << (reports.empty() ? std::string() : reports[0].toStdString());
    EXPECT_TRUE(installer.isRegistered());
    EXPECT_EQ(ini.get(QStringLiteral("Install"), QStringLiteral("SqlLite")), QStringLiteral("1"));
    QFile f(odbcinst);
    ASSERT_TRUE(f.open(QIODevice::ReadOnly));
    EXPECT_TRUE(f.readAll().contains("[SQLite3 ODBC Driver]"));
    QString why;
    // A second probe, on a new database file, shows that the registration works after
    // installDriverOnce; its reason is printed if it fails.
    EXPECT_TRUE(installer.probe(data.file(QStringLiteral("again.db")), &why)) << why.toStdString();
}
