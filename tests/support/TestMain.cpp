#include <QApplication>
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QHash>
#include <gtest/gtest.h>

#include "tests/support/TestSupport.h"
#include "runtime/FileReplace.h"
#include "runtime/IniFile.h"

#include <csignal>
#include <cstdio>
#include <cstring>
#include <unistd.h>

namespace {

// The run's working folder holds the settings every library reads (Standard.ini and the
// like): what one test writes there (a list's widths, a language) is put back after it, so
// no test finds what another left.
class WorkingFolderKeeper : public ::testing::EmptyTestEventListener {
public:
    explicit WorkingFolderKeeper(QString folder) : m_folder(std::move(folder)) {}

    void OnTestStart(const ::testing::TestInfo&) override
    {
        m_kept.clear();
        for (const QFileInfo& f : QDir(m_folder).entryInfoList(QDir::Files | QDir::Hidden))
            if (f.size() <= MaxKept)
                if (QFile file(f.filePath()); file.open(QIODevice::ReadOnly))
                    m_kept.insert(f.filePath(), file.readAll());
    }
    void OnTestEnd(const ::testing::TestInfo&) override
    {
        for (auto it = m_kept.cbegin(); it != m_kept.cend(); ++it) {
            QFile file(it.key());
            if (file.open(QIODevice::ReadOnly) && file.readAll() == it.value())
                continue;
            file.close();
            if (!file.open(QIODevice::WriteOnly | QIODevice::Truncate) || file.write(it.value()) != it.value().size())
                std::fprintf(stderr, "could not put back %s\n", qPrintable(it.key()));
        }
    }

private:
    static constexpr qint64 MaxKept = 1 << 20;
    QString m_folder;
    QHash<QString, QByteArray> m_kept;
};

} // namespace

int main(int argc, char** argv)
{
    // A second process for the tests that need two writers on one file:
    // --ini-writer FILE SECTION PREFIX COUNT writes PREFIX0..PREFIX<COUNT-1>.
    if (argc == 6 && std::strcmp(argv[1], "--ini-writer") == 0) {
        vrt::IniFile ini(QString::fromLocal8Bit(argv[2]));
        const int count = std::atoi(argv[5]);
        for (int i = 0; i < count; ++i)
            if (!ini.put(QString::fromLocal8Bit(argv[3]), QString::fromLocal8Bit(argv[4]) + QString::number(i), QString::number(i)))
                return 1;
        return 0;
    }
    // A second process killed at the first byte it writes while it saves a setting:
    // --ini-writer-killed FILE SECTION KEY VALUE.
    if (argc == 6 && std::strcmp(argv[1], "--ini-writer-killed") == 0) {
        vrt::setFileWriteCall([](int, const void*, size_t) -> ssize_t {
            ::kill(::getpid(), SIGKILL);
            return -1;
        });
        vrt::IniFile(QString::fromLocal8Bit(argv[2]))
            .put(QString::fromLocal8Bit(argv[3]), QString::fromLocal8Bit(argv[4]), QString::fromLocal8Bit(argv[5]));
        return 0;
    }
    // A second process that replaces FILEs in turn ("%p" in a name: its own process id) and is
    // killed at its N-th written block, as a mail editor killed during a send:
    // --replace-killed-at N ARGUMENT FILE... (ARGUMENT only stands on its command line, as the
    // body copy stands on the editor's).
    if (argc >= 5 && std::strcmp(argv[1], "--replace-killed-at") == 0) {
        static int left = std::atoi(argv[2]);
        vrt::setFileWriteCall([](int fd, const void* data, size_t size) -> ssize_t {
            if (--left <= 0)
                ::kill(::getpid(), SIGKILL);
            return ::write(fd, data, size);
        });
        for (int i = 4; i < argc; ++i)
            vrt::replaceFile(QString::fromLocal8Bit(argv[i]).replace(QStringLiteral("%p"), QString::number(::getpid())),
                             "<p>Odgovor</p>");
        return 0;
    }
    qputenv("QT_QPA_PLATFORM", qgetenv("QT_QPA_PLATFORM").isEmpty() ? QByteArray("offscreen")
                                                                     : qgetenv("QT_QPA_PLATFORM"));
    testsupport::isolateEnvironment();
    QApplication app(argc, argv);
    // Library start-up writes into the current folder's Standard.ini: keep it in the run's own.
    QDir().mkpath(testsupport::isolatedRoot() + QStringLiteral("/work"));
    QDir::setCurrent(testsupport::isolatedRoot() + QStringLiteral("/work"));
    // The libraries speak their own texts (Croatian) unless a test sets another language.
    QFile settings(QStringLiteral("Standard.ini"));
    if (settings.open(QIODevice::WriteOnly))
        settings.write("[QuilvoLang]\r\nUseLanguage=1\r\n");
    settings.close();
    ::testing::InitGoogleTest(&argc, argv);
    ::testing::UnitTest::GetInstance()->listeners().Append(new WorkingFolderKeeper(QDir::currentPath()));
    testsupport::installScriptedPresenter();
    testsupport::installNonBlockingRunners();
    return RUN_ALL_TESTS();
}
