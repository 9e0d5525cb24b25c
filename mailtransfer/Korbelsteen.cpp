/*
 * Turns a command line into one job (receive mail, open the editor, refuse with a message, or do
 * nothing) and runs it on the data folder's database. chooseScreen and findDataFolder are meant to
 * run before the QApplication exists, and run after it. run sets up a receive's unattended boxes,
 * the program's translator and skin, the settings and the two libraries, then opens the tables.
 * Only then does it hand the job to dispatch through a Jobs object. Every path out of run goes
 * through shutDown.
 */
#include "mailtransfer/Korbelsteen.h"

#include "controls/Controls.h"
#include "controls/SkinFramework.h"
#include "corvalde/Corvalde.h"
#include "data/Globals.h"
#include "mailtransfer/EmailWindow.h"
#include "mailtransfer/Receive.h"
#include "procedures/common/MailTransferProtocol.h"
#include "procedures/common/VelmoraDll.h"
#include "procedures/common/OpenFiles.h"
#include "runtime/Dialogs.h"
#include "runtime/ErrorClass.h"
#include "runtime/IniClass.h"
#include "runtime/ComponentRegistry.h"
#include "runtime/Paths.h"
#include "runtime/PrivateFiles.h"
#include "runtime/Termination.h"
#include "services/Quilvo.h"

#include <QFileInfo>
#include <QRegularExpression>

namespace korbelsteen {

// A quote flips quoting and marks an argument as present, so `""` gives an empty argument; `a "b
// c"` gives [a, b c]; an unclosed quote runs to the end of the line.
QStringList splitCommandLine(const QString& line)
{
    QStringList args;
    QString current;
    bool quoted = false, any = false;
    for (QChar c : line) {
        if (c == QLatin1Char('"')) {
            quoted = !quoted;
            any = true;
        } else if (c.isSpace() && !quoted) {
            // `any` keeps a run of blanks from producing empty arguments while still keeping an
            // empty quoted one.
            if (any)
                args << current;
            current.clear();
            any = false;
        } else {
            current += c;
            any = true;
        }
    }
    if (any)
        args << current;
    return args;
}

QStringList commandArguments(const QStringList& given)
{
    // Only a single argument holding a blank or a quote is split again: ["/0 /x /0 y"] becomes
    // four arguments, while one plain argument stays as it is.
    if (given.size() == 1 && given[0].contains(QRegularExpression(QStringLiteral("[\\s\"]"))))
        return splitCommandLine(given[0]);
    return given;
}

void chooseScreen(const QStringList& args)
{
    // Leaves the platform alone when QT_QPA_PLATFORM is set or the job is not a receive; with only
    // DISPLAY set, the value becomes "xcb;offscreen".
    if (!qEnvironmentVariableIsEmpty("QT_QPA_PLATFORM") || modeOf(commandArguments(args)) != Mode::Receive)
        return;
    QByteArray platforms;
    if (!qEnvironmentVariableIsEmpty("WAYLAND_DISPLAY"))
        platforms += "wayland;";
    if (!qEnvironmentVariableIsEmpty("DISPLAY"))
        platforms += "xcb;";
    // Qt tries each in turn: a named screen that cannot be reached falls through to offscreen.
    qputenv("QT_QPA_PLATFORM", platforms + "offscreen");
}

Mode modeOf(const QStringList& args)
{
    const QString a1 = args.value(0), a2 = args.value(1), a3 = args.value(2), a4 = args.value(3);
    const QString slash = QStringLiteral("/"), zero = QStringLiteral("/0");
    // The receive switch is checked before the position rules, so it wins even over a line that
    // also fits the editor pattern.
    if (args.contains(mailtransfer::receiveSwitch()))
        return Mode::Receive;
    // args.value gives an empty string past the end, so fewer than four arguments fail both editor
    // tests; ["a","b","c","/"] opens the editor.
    if (!a1.isEmpty() && !a2.isEmpty() && !a3.isEmpty() && a4 == slash)
        return Mode::Editor;
    if (a1 == zero && a2 == slash + mailtransfer::modeArgument(mailtransfer::NewToAddress) && a3 == zero && !a4.isEmpty())
        return Mode::Editor;
    // No arguments at all, or an empty first one, is refused.
    if (a1.isEmpty())
        return Mode::Refuse;
    return Mode::Nothing;
}

bool isDataFolder(const QString& folder)
{
    return !folder.isEmpty()
           && (QFileInfo::exists(vrt::joinPath(folder, QStringLiteral("Standard.ini")))
               || QFileInfo::exists(vrt::joinPath(folder, QStringLiteral("Files/Database.db"))));
}

DataFolderChoice findDataFolder(const QString& current, const QString& named, const QString& home)
{
    // A named folder that is not a data folder refuses at once; it does not fall back to
    // home/Velmora.
    if (isDataFolder(current))
        return {current, {}, {}};
    if (!named.isEmpty()) {
        if (isDataFolder(named))
            return {named, {}, {}};
        return {{}, QStringLiteral("VELMORA_DATA ne imenuje mapu podataka (u njoj nema ni Standard.ini ni Files/Database.db): %1"), {named}};
    }
    const QString usual = vrt::joinPath(home, QStringLiteral("Velmora"));
    // With no home the usual path is never tried, but the refusal still names it.
    if (!home.isEmpty() && isDataFolder(usual))
        return {usual, {}, {}};
    return {{},
            QStringLiteral("Primanje pošte nema mapu podataka: ni %1 ni %2 nije mapa podataka (u njoj nema ni Standard.ini ni "
                           "Files/Database.db). Pokrenite ga u mapi podataka ili je zadajte s VELMORA_DATA."),
            {current, usual}};
}

int dispatch(const QStringList& args, Jobs& jobs)
{
    switch (modeOf(args)) {
    case Mode::Receive:
        return jobs.receive();
    case Mode::Editor:
        // mid clamps, so the editor gets at most the first four arguments.
        return jobs.editor(args.mid(0, 4));
    case Mode::Refuse:
        vrt::message(corvalde::translator().QVSTR(QStringLiteral("Ovaj program se ne može koristiti na ovaj način!")),
                     QString(), vrt::Icon::Hand, vrt::BUTTON_OK);
        return 1;
    case Mode::Nothing:
        break;
    }
    return 0;
}

namespace {

// The libraries were given a pointer to the settings at INIT, so the settings are written out
// first and killed only after both libraries.
void shutDown(vrt::IniClass& settings)
{
    settings.update();
    CORVALDE::KILL();
    VelmoraDll::KILL();
    settings.kill();
}

} // namespace

ProgramLook::ProgramLook(const QString& dataFolder) : m_translator(std::make_unique<QUILVO>())
{
    QUILVO& t = *m_translator;
    t.INIT();
    corvalde::readLanguageSettings(255);
    startProgramTranslator(t, QString::fromStdString(G::QVFile), G::QVLang);
    t.setEXTRACTTEXT(QString());
    installTranslatorHooks(t);
    controls::registerBuiltInControls();
    vrt::ComponentRegistry& components = vrt::ComponentRegistry::instance();
    const QString progId = QString::fromLatin1(controls::kSkinProgId);
    m_skin.reset(controls::createSkin([&] { return components.create(progId, nullptr); },
                                      [&] { components.registerServer(QStringLiteral("x_Skin")); }, dataFolder, nullptr,
                                      [](const QString& text) { vrt::message(text, QString(), vrt::Icon::Hand); }));
}

ProgramLook::~ProgramLook()
{
    // The skin goes before the translator is ended.
    m_skin.reset();
    m_translator->QVKILL();
    m_translator->KILL();
}

int run(const QStringList& args)
{
    // A receive waits on no box, from its first statement: nobody may be there to answer.
    const bool receiving = modeOf(args) == Mode::Receive;
    std::unique_ptr<UnattendedBoxes> unattended;
    if (receiving) {
        // Made before any other step so that no box waits for an answer during the receive.
        unattended = std::make_unique<UnattendedBoxes>(ReceiveController::Options().tickMs, ReceiveController::NoticeTicks);
        // A session end is looked for by the receive, which then ends in order with its code
        // and its flag; until it runs, a wait on the database gives up at once.
        vrt::installTerminationHandler([] {});
    }
    vrt::ErrorClass errors;
    vrt::IniClass settings;
    // Its own translator and velmora's skin, so its windows read and look like velmora's.
    const ProgramLook look(vrt::currentFolder());
    settings.init(QStringLiteral("Velmora"), 1);
    CORVALDE::INIT(&errors, &settings);
    VelmoraDll::INIT(&errors, &settings);

    // The tables are opened (and made when missing) whatever the job, as the organiser does.
    const QString dataFolder = corvalde::setDataFolderFromCurrent();
    // Set before OpenFilez, so the opening already knows whether anyone can answer it.
    W_First::setUnattended(receiving);
    if (W_First::OpenFilez() != 0) {
        // It has said why (a receive in its own notice); no job runs on data that cannot be used.
        const int code = receiving ? tellOpeningRefused(dataFolder) : DataRefused;
        shutDown(settings);
        return code;
    }
    // Reached only once the tables opened.
    vrt::makeDataFolderPrivate(dataFolder);

    // The jobs on the data folder's database.
    struct FolderJobs : Jobs {
        explicit FolderJobs(QString folder) : dataFolder(std::move(folder)) {}
        int receive() override { return receiveIntoDatabase(dataFolder); }
        int editor(const QStringList& four) override { return runEditor(four, dataFolder); }
        QString dataFolder;
    } jobs(dataFolder);
    // Only one job runs; both exits from run go through shutDown.
    const int code = dispatch(args, jobs);
    shutDown(settings);
    return code;
}

} // namespace korbelsteen
