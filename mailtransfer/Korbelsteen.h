#pragma once
#include <QString>
#include <QStringList>

#include <memory>

class QObject;
class QUILVO;

namespace korbelsteen {

enum class Mode { Refuse, Receive, Editor, Nothing };

// Splits a command line the way the organiser writes it: at blanks, each argument keeping its
// leading "/", a double-quoted stretch inside an argument belonging to it without the quotes.
QStringList splitCommandLine(const QString& line);

// The arguments of a start: as the program was given them, or, when it was given the whole
// command line as one argument (a launcher that quotes it whole), that line split.
QStringList commandArguments(const QStringList& given);

// The one job a command line names, checked in order: "/SR" anywhere receives; arguments 1-3
// not empty with argument 4 exactly "/", or arguments 1-3 each "/0" with a fourth, open the
// editor; no first argument is refused with a message; anything else does nothing.
Mode modeOf(const QStringList& args);

// Before the application is made: a receive started where no screen can be reached (from cron,
// over ssh) runs offscreen instead of aborting; with a DISPLAY or WAYLAND_DISPLAY named, that
// screen is tried first. A platform the user chose (QT_QPA_PLATFORM) stands.
void chooseScreen(const QStringList& args);

// The jobs a run can do; each returns the exit code.
class Jobs {
public:
    virtual ~Jobs() = default;
    virtual int receive() = 0;
    // `four`: the command line's first four arguments.
    virtual int editor(const QStringList& four) = 0;
};

// Runs at most one job and returns the exit code.
int dispatch(const QStringList& args, Jobs& jobs);

// The exit code of a run refused because the data folder or its database cannot be used.
constexpr int DataRefused = 3;

// Whether `folder` holds Velmora's data: its settings file or its database.
bool isDataFolder(const QString& folder);

// Where a receive finds its data folder, looked for before anything is read or written: the
// folder it starts in when it is one (as velmora starts it), else the one `named` (the
// environment's VELMORA_DATA) gives, else `home`/Velmora, as scripts/run.sh chooses. A folder
// that is none is never made one: `refusal` then says why, untranslated, its paths filled in.
struct DataFolderChoice {
    QString folder;
    QString refusal;
    QStringList paths; // the %1, %2 of `refusal`
};
DataFolderChoice findDataFolder(const QString& current, const QString& named, const QString& home);

// The program body after QApplication exists; returns the exit code.
int run(const QStringList& args);

// What velmora's start gives its process and this one's gives its own: a translator of the
// program's own over the data folder's language settings (the runtime's messages, stops and
// dialogs go through it), and the skin over every window. Ends both when it goes.
class ProgramLook {
public:
    explicit ProgramLook(const QString& dataFolder);
    ~ProgramLook();
    ProgramLook(const ProgramLook&) = delete;
    ProgramLook& operator=(const ProgramLook&) = delete;
    QUILVO& translator() { return *m_translator; }
    QObject* skin() const { return m_skin.get(); }

private:
    std::unique_ptr<QUILVO> m_translator;
    std::unique_ptr<QObject> m_skin;
};

} // namespace korbelsteen
