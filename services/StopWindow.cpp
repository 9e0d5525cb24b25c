/*
 * Shows a modal critical-error window and carries out the user's choice in it. `QUILVO::STOP`
 * fills a `StopWindowSetup` with the raised message, its translation, the current folder and the
 * server share from Standard.ini. It then runs the window through the held presenter, moving to
 * the GUI thread when called from a worker, and `runOver` translates the window (if the translator
 * still exists), clears override cursors and executes it. "Otkloni" and "Prijavi" write a mark
 * into the share's Global.ini and start the helper, "Prijavi" also storing the texts in the local
 * Global.ini. "&Zatvori" sets `m_closeChosen`, which makes `STOP` end the program with code 1.
 */
#include "services/StopWindow.h"

#include "controls/Images.h"
#include "runtime/CallOut.h"
#include "runtime/IniFile.h"
#include "runtime/Paths.h"
#include "runtime/Termination.h"
#include "runtime/Text.h"
#include "services/Quilvo.h"

#include <QApplication>
#include <QCloseEvent>
#include <QGroupBox>
#include <QHBoxLayout>
#include <QKeyEvent>
#include <QLabel>
#include <QPlainTextEdit>
#include <QProcess>
#include <QPushButton>
#include <QThread>
#include <QVBoxLayout>

namespace quilvo {

namespace {
const QString kSection = QStringLiteral("Pellorin");
}

StopActions& StopActions::program()
{
    // Default actions: `QProcess::startDetached` returns false when the process cannot be started,
    // and ending goes through `vrt::requestQuit`.
    struct Program : StopActions {
        bool launch(const QString& program, const QStringList& args) override
        {
            return QProcess::startDetached(program, args);
        }
        void endProgram(int code) override { vrt::requestQuit(code); }
    };
    // A function-local static, so every call returns the same object, which lives until the
    // program exits.
    static Program actions;
    return actions;
}

StopWindow::StopWindow(StopWindowSetup setup, StopActions& actions, QWidget* parent)
    : QDialog(parent), m_setup(std::move(setup)), m_actions(actions)
{
    setObjectName(QStringLiteral("P32$STOPWINDOW"));
    setWindowTitle(QApplication::applicationName());
    setModal(true);
    QFont f = font();
    f.setFamily(QStringLiteral("Tahoma"));
    f.setPointSize(8);
    setFont(f);

    auto* heading = new QLabel(QStringLiteral("S T O P - Critical error"), this);
    heading->setObjectName(QStringLiteral("STRING1"));
    QFont bold = heading->font();
    bold.setBold(true);
    heading->setFont(bold);

    // The buttons' images: the program folder's own, else the built-in drawings.
    const auto icon = [this](const QString& file) { return controls::imageIcon(m_setup.folder, file); };

    // Shows the translated text; read-only, so what the user sees cannot be edited.
    auto* stopText = new QPlainTextEdit(m_setup.shown, this);
    stopText->setObjectName(QStringLiteral("STOPTEXT"));
    stopText->setReadOnly(true);

    auto* close = new QPushButton(icon(QStringLiteral("ok.ico")), QStringLiteral("&Zatvori"), this);
    close->setObjectName(QStringLiteral("CLOSE"));

    auto* prompt = new QLabel(QStringLiteral(
        "Nastala je kritična greška koja onemogućava nastavak rada u programu. Ako kliknete na \"Otkloni\", "
        "program će sam probati otkloniti grešku. Ako kliknete na \"Prijavi\", program će opis greške i "
        "dodatni opis poslati nama (morate biti spojeni na internet i upisati dodatni opis). Ako pritisnete "
        "\"Zatvori\", program će se zatvoriti i potrebno ga je ponovno pokrenuti."), this);
    prompt->setObjectName(QStringLiteral("PROMPT2"));
    prompt->setWordWrap(true);

    auto* repairButton = new QPushButton(icon(QStringLiteral("okxp.ico")), QStringLiteral("Otkloni"), this);
    repairButton->setObjectName(QStringLiteral("BOTKLONI"));
    auto* reportButton = new QPushButton(icon(QStringLiteral("Alert Caution.ico")), QStringLiteral("Prijavi"), this);
    reportButton->setObjectName(QStringLiteral("BPRIJAVI"));

    auto* group = new QGroupBox(this);
    group->setObjectName(QStringLiteral("GROUP1"));
    // The only widget kept as a member, since `report` reads the user's description from it after
    // the window is built.
    m_description = new QPlainTextEdit(group);
    m_description->setObjectName(QStringLiteral("PRIJAVATEXT"));
    auto* descriptionLabel = new QLabel(QStringLiteral("Koraci koji su prethodili ovoj grešci - dodatni opis"), group);
    descriptionLabel->setObjectName(QStringLiteral("STRING1_2"));
    auto* groupLayout = new QVBoxLayout(group);
    groupLayout->addWidget(descriptionLabel);
    groupLayout->addWidget(m_description);

    auto* buttons = new QHBoxLayout;
    buttons->addWidget(repairButton);
    buttons->addWidget(reportButton);
    buttons->addStretch();
    buttons->addWidget(close);
    auto* layout = new QVBoxLayout(this);
    layout->addWidget(heading);
    layout->addWidget(stopText);
    layout->addWidget(prompt);
    layout->addWidget(group);
    layout->addLayout(buttons);
    resize(520, 460);

    connect(repairButton, &QPushButton::clicked, this, &StopWindow::repair);
    connect(reportButton, &QPushButton::clicked, this, &StopWindow::report);
    connect(close, &QPushButton::clicked, this, &StopWindow::closeProgram);
}

// INI values are written on one line, so line breaks become spaces and trailing spaces are
// dropped; for example "a\r\nb\n" becomes "a b " and then "a b". Leading spaces stay.
QString StopWindow::oneLine(const QString& text)
{
    // "\r\n" is replaced first so that a Windows line end yields one space rather than two.
    QString t = text;
    t.replace(QLatin1String("\r\n"), QLatin1String(" "));
    t.replace(QLatin1Char('\n'), QLatin1Char(' '));
    t.replace(QLatin1Char('\r'), QLatin1Char(' '));
    while (t.endsWith(QLatin1Char(' ')))
        t.chop(1);
    return t;
}

// Writes `value` under `FilesInit` in the `Pellorin` section of Global.ini on the share, opened
// with shared access.
void StopWindow::markServer(const QString& value)
{
    // Without a configured share there is nowhere to write (not the root folder).
    if (m_setup.server.trimmed().isEmpty())
        return;
    // Every machine's program reads the share's mark.
    vrt::IniFile(vrt::joinPath(m_setup.server, QStringLiteral("Global.ini")), vrt::IniFile::Access::Shared)
        .put(kSection, QStringLiteral("FilesInit"), value);
}

void StopWindow::launchHelper(const QString& argument)
{
    // The launch result is not used here: each caller carries on the same way whether the helper
    // started or not.
    m_actions.launch(vrt::joinPath(m_setup.folder, QStringLiteral("Kelpart")), {argument});
}

void StopWindow::repair()
{
    // The share's mark is written before the helper is started.
    markServer(QStringLiteral("2"));
    launchHelper(QStringLiteral("/UC"));
}

void StopWindow::report()
{
    markServer(QStringLiteral("3"));
    // The local Global.ini is opened with default access; the report carries the message as
    // raised, not the translated one, plus the user's description.
    vrt::IniFile local(vrt::joinPath(m_setup.folder, QStringLiteral("Global.ini")));
    local.put(kSection, QStringLiteral("Prijava1"), oneLine(m_setup.message));
    local.put(kSection, QStringLiteral("Prijava2"), oneLine(m_description->toPlainText()));
    launchHelper(QStringLiteral("/R"));
}

void StopWindow::closeProgram()
{
    launchHelper(QStringLiteral("/Kill"));
    // `runOver` reads this flag after `exec` returns; true makes `STOP` end the program.
    m_closeChosen = true;
    done(QDialog::Accepted);
}

void StopWindow::goOn()
{
    // With the flag cleared, `runOver` returns true and `STOP` lets the program continue.
    m_closeChosen = false;
    done(QDialog::Rejected);
}

void StopWindow::keyPressEvent(QKeyEvent* event)
{
    // Escape and Shift+F4 or Alt+F4 are consumed here instead of reaching `QDialog`, whose Escape
    // handling would call `reject`.
    const bool esc = event->key() == Qt::Key_Escape;
    const bool f4 = event->key() == Qt::Key_F4 && (event->modifiers() & (Qt::ShiftModifier | Qt::AltModifier));
    if (esc || f4) {
        event->accept();
        return;
    }
    QDialog::keyPressEvent(event);
}

// A title-bar close is refused until "&Zatvori" was chosen. When termination is requested, `goOn`
// ends the window and the event is accepted.
void StopWindow::closeEvent(QCloseEvent* event)
{
    // The session is ending: the window must not keep the program from it.
    if (!m_closeChosen && vrt::terminationRequested())
        goOn();
    if (m_closeChosen || vrt::terminationRequested())
        event->accept();
    else
        event->ignore();
}

// Calls to `reject` do nothing unless termination is requested; then the window ends as if the
// program goes on.
void StopWindow::reject()
{
    if (vrt::terminationRequested())
        goOn();
}

namespace {
// `translator`: none when it went before the window opened; the window shows untranslated.
bool runOver(QUILVO* translator, const StopWindowSetup& setup, StopActions& actions)
{
    // `translator` is null when it no longer exists, and the window then keeps its untranslated
    // texts.
    StopWindow w(setup, actions);
    // A derived translator's walk may end it; the window, on this stack, shows all the same.
    if (translator)
        CallOut(translator).survives([&] { translator->TRANSLATEWINDOW(&w); });
    // Each `restoreOverrideCursor` pops one level, so the loop empties the whole stack and no busy
    // cursor stays over the window.
    while (QApplication::overrideCursor())
        QApplication::restoreOverrideCursor();
    w.exec();
    // True for any end other than "&Zatvori", including `goOn` on a session end.
    return !w.closeChosen();
}
} // namespace

bool runStopWindow(QUILVO& translator, const StopWindowSetup& setup, StopActions& actions)
{
    return runOver(&translator, setup, actions);
}

} // namespace quilvo

// During termination this returns without a window and without calling `endProgram`.
void QUILVO::STOP(const QString& text)
{
    // The session is ending: the program ends in its own order, no window may keep it.
    if (vrt::terminationRequested())
        return;
    quilvo::StopWindowSetup s;
    s.message = text;
    // What the user chooses is done by the stop actions, which are not the translator's: a
    // derived translator's lookup or walk may end it meanwhile.
    quilvo::StopActions* const actions = m_stopActions;
    CallOut translator(*this);
    // `answerOr` is given the untranslated text as its alternative to the `QVSTR` lookup.
    s.shown = translator.answerOr(text, [&] { return QVSTR(text); });
    s.folder = vrt::currentFolder();
    // The server share is the `Server` key of the `Pellorin` section in the folder's Standard.ini,
    // passed through `clipTrailing` and then `clip` with 999; an empty result disables
    // `markServer`.
    s.server = vrt::clip(vrt::clipTrailing(vrt::IniFile(vrt::joinPath(s.folder, QStringLiteral("Standard.ini")))
                                               .get(QStringLiteral("Pellorin"), QStringLiteral("Server"))),
                         999);
    // The translator is passed only while `alive()` reports it still exists; otherwise `runOver`
    // gets null.
    const auto runWindow = [&] { return quilvo::runOver(translator.alive() ? this : nullptr, s, *actions); };
    auto run = [&] {
        // Windows live on the GUI thread; a worker that stops waits there for the answer.
        auto* app = QCoreApplication::instance();
        // With no application instance, or already on its thread, the window runs directly.
        if (app && QThread::currentThread() != app->thread()) {
            bool goOn = true;
            // `BlockingQueuedConnection` runs the lambda on the application's thread and blocks
            // this worker until it returns; `goOn` starts true, so the program continues unless
            // the window's answer says otherwise.
            QMetaObject::invokeMethod(app, [&] { goOn = runWindow(); },
                                      Qt::BlockingQueuedConnection);
            return goOn;
        }
        return runWindow();
    };
    // `run` is handed to the held presenter together with the shown text, and its answer decides
    // the end: false calls `endProgram(1)`, which the default actions turn into
    // `vrt::requestQuit(1)`.
    const bool goOn = vrt::heldPresenter()->stopWindow(s.shown, run);
    // The user was told the program closes: it does, whether the helper started or not.
    if (!goOn)
        actions->endProgram(1);
}
