#include "mailtransfer/ReceiveController.h"

#include "protocols/MailManager.h"
#include "protocols/MimeBounds.h"
#include "corvalde/Corvalde.h"
#include "data/Globals.h"
#include "mailtransfer/ReceiveAccount.h"
#include "procedures/common/MailTransferProtocol.h"
#include "runtime/Dialogs.h"
#include "runtime/IniFile.h"
#include "runtime/Odbc.h"
#include "runtime/Paths.h"
#include "runtime/Termination.h"
#include "runtime/Threads.h"
#include "services/Quilvo.h"
#include "services/StopWindow.h"

#include "procedures/common/MailSettings.h"
#include "procedures/common/OpenFiles.h"

#include <QApplication>
#include <QDialog>
#include <QDir>
#include <QMessageBox>
#include <QPushButton>
#include <QEventLoop>
#include <QThread>

#include <algorithm>
#include <cstdio>
#include <future>
#include <utility>

namespace korbelsteen {
namespace {

// How an account's line in the window ends.
QString unreceivedText(controls::MailManager::Failure notListed, bool cancelled)
{
    using Failure = controls::MailManager::Failure;
    if (cancelled || notListed == Failure::None)
        return QStringLiteral(" primanje završeno!");
    if (notListed == Failure::Unreachable)
        return QStringLiteral(" poslužitelj nije dostupan!");
    if (notListed == Failure::LoginRefused)
        return QStringLiteral(" prijava odbijena!");
    return QStringLiteral(" primanje nije uspjelo!");
}

// A header of a server's message as the notice shows it: one line, not too long.
QString shownHeader(const QString& text)
{
    constexpr int Shown = 80;
    QString line = text.simplified();
    for (QChar& c : line)
        if (!c.isPrint())
            c = QChar::ReplacementCharacter;
    return line.size() > Shown ? line.left(Shown - 1) + QChar(0x2026) : line;
}

// A message as the notice names it: its subject and sender, as far as they are known.
QString namedMail(const QString& subject, const QString& sender)
{
    QStringList which;
    for (const QString& header : {subject, sender})
        if (const QString shown = shownHeader(header); !shown.isEmpty())
            which << shown;
    return which.join(QStringLiteral(", "));
}

constexpr size_t RepeatedNamed = 3; // messages with a repeated id named one by one
constexpr int QuestionTicks = 20; // ten seconds at the usual tick
constexpr int CloseTicks = 6;     // three seconds after the last account
constexpr int NoticeTicks = ReceiveController::NoticeTicks; // half a minute
// Any other window closes itself a little after a notice would: the receive's own windows
// close themselves first, each with the meaning it gives that.
constexpr int OtherBoxTicks = NoticeTicks + 4;
} // namespace

UnattendedBoxes::UnattendedBoxes(int tickMs, int limitTicks) : m_limit(limitTicks)
{
    m_timer.setInterval(tickMs);
    connect(&m_timer, &QTimer::timeout, this, &UnattendedBoxes::tick);
    m_timer.start();
}

void UnattendedBoxes::answer(QWidget* box)
{
    // A stop window offers no escape to a user; with nobody there it lets the run go on, and
    // the run ends with its own code.
    if (auto* stop = qobject_cast<quilvo::StopWindow*>(box)) {
        stop->goOn();
        return;
    }
    // Closing is a box's escape; a box without one takes its default.
    box->close();
    if (!box->isVisible())
        return;
    if (auto* message = qobject_cast<QMessageBox*>(box); message && message->defaultButton())
        message->defaultButton()->click();
    else if (auto* dialog = qobject_cast<QDialog*>(box))
        dialog->reject();
}

void UnattendedBoxes::tick()
{
    QWidget* box = QApplication::activeModalWidget();
    if (box != m_box) {
        m_box = box;
        m_ticks = 0;
    }
    if (box && (vrt::terminationRequested() || ++m_ticks >= m_limit))
        answer(box);
}

ReceiveController::ReceiveController(Options options, QObject* parent)
    : QObject(parent), m_options(std::move(options))
{
    m_timer.setInterval(m_options.tickMs);
    connect(&m_timer, &QTimer::timeout, this, &ReceiveController::tick);
}

ReceiveController::~ReceiveController()
{
    m_cancel = true;
    if (m_worker.joinable())
        m_worker.join();
    restoreBusyPolicy();
}

void ReceiveController::setBusyPolicy()
{
    m_previousPolicy = vrt::odbc::setBusyPolicy(
        [this](const std::string& database, std::chrono::milliseconds waited) {
            // The window's own statements wait as the program's do.
            if (QThread::currentThread() == thread())
                return m_previousPolicy && m_previousPolicy(database, waited);
            // A session end stops the receive as a Prekid would.
            if (vrt::terminationRequested())
                m_cancel = true;
            if (m_databaseHeld || m_cancel)
                return false;
            if (waited < W_First::BackgroundLockWait)
                return true;
            m_heldMs = waited.count();
            m_databaseHeld = true;
            return false;
        });
    m_policySet = true;
}

void ReceiveController::restoreBusyPolicy()
{
    if (m_policySet)
        vrt::odbc::setBusyPolicy(std::move(m_previousPolicy));
    m_policySet = false;
}

void ReceiveController::showNotice(const QString& text, int tickMs)
{
    QTimer closer;
    closer.setSingleShot(true);
    QObject::connect(&closer, &QTimer::timeout, [] {
        if (QWidget* box = QApplication::activeModalWidget())
            box->close();
    });
    closer.start(tickMs * NoticeTicks);
    vrt::message(text, QStringLiteral("Info"), vrt::Icon::Exclamation, vrt::BUTTON_OK);
}

void ReceiveController::writeStart(int value)
{
    vrt::IniFile ini(vrt::joinPath(m_options.dataFolder, QStringLiteral("Standard.ini")));
    if (ini.put(mailtransfer::startSection(), mailtransfer::startKey(), QString::number(value)) || m_startWriteFailed.exchange(true))
        return;
    // Said once a run, as the receive ends: nobody may be there to answer at its start. The
    // receive goes on: its lock keeps a second one out, and the organiser clears a flag whose
    // receive has ended.
    QString why = ini.errorString();
    // The path has a line of its own; the reason that named it reads as a sentence.
    if (const QString named = ini.path() + QStringLiteral(": "); why.startsWith(named) && why.size() > named.size()) {
        why.remove(0, named.size());
        why[0] = why[0].toUpper();
    }
    m_startWriteText = corvalde::translator().QVSTR(QStringLiteral("Oznaka primanja pošte ne može se zapisati:"))
                       + QLatin1Char('\n') + ini.path() + QLatin1Char('\n') + why;
}

void ReceiveController::exec()
{
    QEventLoop loop;
    connect(this, &ReceiveController::closed, &loop, &QEventLoop::quit);
    start();
    if (!m_closed)
        loop.exec();
    if (!m_closed) {
        // The program is ending (a stop window's "end"): give up and still say so.
        m_cancelled = true;
        m_cancel = true;
        m_abandoned = true;
        close();
    }
}

void ReceiveController::start()
{
    m_boxes = std::make_unique<UnattendedBoxes>(m_options.tickMs, OtherBoxTicks);
    writeStart(1);
    setBusyPolicy();
    m_timer.start();
    m_worker = vrt::startThread([this] { work(); });
    if (!m_worker.joinable()) {
        // Nothing was fetched: the mail waits on the server, and the notice says why.
        m_problems.push_back({{}, QStringLiteral("Nema dovoljno memorije"), 0, 1, {}});
        m_outcome.mailLeft = true;
        m_finished = true;
        m_closeRequested = true;
    }
}

void ReceiveController::cancel()
{
    m_cancelled = true;
    m_cancel = true;
    m_closeRequested = true;
}

void ReceiveController::appendText(int row, const QString& text)
{
    QMetaObject::invokeMethod(
        this,
        [this, row, text] {
            while (m_texts.size() <= row)
                m_texts.append(QString());
            m_texts[row] += text.startsWith(QLatin1Char(' ')) ? QLatin1Char(' ') + corvalde::translator().QVSTR(text.mid(1))
                                                              : text;
            emit textChanged(row, m_texts[row]);
        },
        Qt::QueuedConnection);
}

void ReceiveController::stopOnGuiThread(const QString& text)
{
    if (QThread::currentThread() == thread()) {
        vrt::stop(text);
        return;
    }
    // Waits for the answer unless the GUI thread has stopped listening.
    auto answered = std::make_shared<std::promise<void>>();
    std::future<void> done = answered->get_future();
    QMetaObject::invokeMethod(
        this, [text, answered] { vrt::stop(text); answered->set_value(); }, Qt::QueuedConnection);
    while (done.wait_for(std::chrono::milliseconds(50)) != std::future_status::ready && !m_abandoned) {
    }
}

void ReceiveController::work()
{
    std::unique_ptr<MailStore> store = m_options.makeStore ? m_options.makeStore() : nullptr;
    const std::vector<Account> accounts = store ? store->accounts() : std::vector<Account>{};
    // Without its accounts the receive has nothing to do; it says why.
    if (m_databaseHeld) {
        noteHeld(QString());
        store.reset();
    }
    for (size_t i = 0; i < accounts.size(); ++i)
        appendText(int(i), accounts[i].name);
    writeStart(1);

    std::unique_ptr<controls::MailManager> made = controls::MailManager::createByProgId();
    if (!made) {
        stopOnGuiThread(QStringLiteral("W_First RegisterMail IF NOT oPOP_PROP:Object_ !"));
        m_finished = true;
        return;
    }
    controls::MailManager& mail = *made;
    mailpeople::applyTransferLimits(mail, m_options.dataFolder);
    if (m_options.setUpMail)
        m_options.setUpMail(mail);
    mail.abortFlag = &m_cancel;
    mail.waitingFlag = &m_waiting;
    // Bytes arriving are progress: the connect question is about silence, not slowness. The
    // count is reset on the thread that receives, as the bytes come.
    connect(&mail, &controls::MailManager::bytesArrived, this, [this] { m_ticks = 0; }, Qt::DirectConnection);
    struct ControllerSide : ReceiveSide {
        explicit ControllerSide(ReceiveController& c) : c(c) {}
        // A write the database or the disk refused for a reason of its own (another program's
        // trigger, a folder that cannot be written): the message stays on the server, the
        // receive goes on, and its notice says it. No stop window: nobody may be there.
        void stop(const QString& text) override
        {
            std::fprintf(stderr, "%s\n", text.toLocal8Bit().constData());
            ++c.m_refusals;
        }
        void working() override { c.m_ticks = 0; }
        ReceiveController& c;
    } side(*this);
    ReceiveContext context{m_options.dataFolder, &m_cancel, &side, m_options.batchRoom, &m_databaseHeld};

    for (size_t i = 0; i < accounts.size() && store; ++i) {
        if (m_cancel)
            break;
        const Account& a = accounts[i];
        // An account kept only for sending has nowhere to receive from; that is no failure.
        if (a.popHost.trimmed().isEmpty()) {
            appendText(int(i), QStringLiteral(" nema poslužitelja dolazne pošte."));
            continue;
        }
        m_state = 1;
        m_ticks = 0;
        mail.MailHost = a.popHost;
        mail.PopUsername = a.popUser;
        mail.PopPassword = a.popPassword;
        mail.MailPort = a.popPort;
        mail.PopSsl = a.popSsl;
        appendText(int(i), QStringLiteral(" primanje u toku ..."));
        const ReceiveResult r = ReceiveAccountMail(mail, *store, a, context);
        m_stored += r.stored;
        noteProblems(a.name, r, mail);
        if (r.diskFull || r.databaseHeld || r.databaseDamaged || r.outOfMemory) {
            // The next accounts would meet the same full disk, database or want of memory.
            appendText(int(i), r.diskFull      ? QStringLiteral(" primanje zaustavljeno: disk je pun!")
                               : r.outOfMemory ? QStringLiteral(" primanje zaustavljeno: nema dovoljno memorije!")
                                               : QStringLiteral(" primanje zaustavljeno: u bazu podataka se ne može upisivati!"));
            m_state = 2;
            break;
        }
        appendText(int(i), r.accountGone ? QStringLiteral(" primanje zaustavljeno: račun je obrisan!")
                                         : unreceivedText(r.notListed, m_cancel));
        m_state = 2;
    }
    mail.Pop3EndSession();
    store.reset();
    m_ticks = 0;
    m_finished = true;
}

void ReceiveController::noteHeld(const QString& account)
{
    m_outcome.databaseHeld = true;
    m_problems.push_back({account, QStringLiteral("Bazu podataka koristi drugi program: primanje je prekinuto nakon %1 s čekanja. "
                                                  "Pošta koja nije spremljena ostala je na poslužitelju i stići će sljedećim primanjem."),
                          m_heldMs / 1000, 1, QDir::toNativeSeparators(vrt::joinPath(m_options.dataFolder, QStringLiteral("Files/Database.db")))});
}

void ReceiveController::noteProblems(const QString& account, const ReceiveResult& r, const controls::MailManager& mail)
{
    Outcome& o = m_outcome;
    o.diskFull = o.diskFull || r.diskFull;
    o.databaseDamaged = o.databaseDamaged || r.databaseDamaged;
    // A stored mail that lost its text or attachment, which the server no longer has, is mail
    // the receive could not bring in whole, as one it could not store.
    o.mailLeft = o.mailLeft || r.outOfMemory || r.failed > 0 || !r.repeatedIds.empty() || r.unrefilled.count > 0 || r.unrefilledAttachments.count > 0
                 || r.gone.count > 0 || r.goneAttachments.count > 0;
    if (r.databaseHeld)
        noteHeld(account);
    if (const int refused = std::exchange(m_refusals, 0)) {
        o.mailLeft = true;
        m_problems.push_back({account, QStringLiteral("Poruka se ne može spremiti: baza podataka ili disk odbili su upis. "
                                                      "Pošta koja nije spremljena ostala je na poslužitelju i stići će sljedećim primanjem."),
                              0, refused, {}});
    }
    if (r.accountGone)
        m_problems.push_back({account, QStringLiteral("Račun je obrisan tijekom primanja: njegova pošta više se ne sprema i ostala je na poslužitelju."),
                              0, 1, {}});
    // The damage has been told once already, with what to do.
    // The receive waits on no box: the damage is told here once, with what to do.
    if (r.databaseDamaged && !std::exchange(m_damageTold, true))
        m_problems.push_back({account, QStringLiteral("Baza podataka je oštećena: primanje je prekinuto. Pošta koja nije spremljena ostala je na poslužitelju."),
                              0, 1, {}, W_First::damageText(vrt::odbc::databaseOf(GLO::OWNER))});
    if (r.tooLarge)
        m_problems.push_back({account, QStringLiteral("Poruka je veća od %1 KB i nije primljena; ostala je na poslužitelju."),
                              mail.MaxMessageBytes >> 10, r.tooLarge, {}});
    if (r.lineTooLong)
        m_problems.push_back({account, QStringLiteral("Poruka ima redak dulji od %1 KB i nije primljena; ostala je na poslužitelju."),
                              mail.MaxLineBytes >> 10, r.lineTooLong, {}});
    if (r.tooDeep)
        m_problems.push_back({account, QStringLiteral("Poruka ima dijelove ugniježđene dublje od %1 razina; spremljena je kao običan tekst."),
                              controls::kMaxMimeDepth, r.tooDeep, {}, {}, true});
    if (r.tooManyParts)
        m_problems.push_back({account, QStringLiteral("Poruka ima više od %1 dijelova; spremljena je kao običan tekst."),
                              controls::kMaxMimeParts, r.tooManyParts, {}, {}, true});
    if (r.bodyCut)
        m_problems.push_back({account, QStringLiteral("Poruka je dulja od %1 znakova; spremljen je njezin početak, a na kraju piše da je ostatak izostavljen."),
                              MaxBodyChars, r.bodyCut, {}, {}, true});
    for (size_t i = 0; i < r.repeatedIds.size(); ++i) {
        const ReceiveResult::Unfetchable& u = r.repeatedIds[i];
        if (i == RepeatedNamed) {
            m_problems.push_back({account, QStringLiteral("Još %1 poruka na poslužitelju ima oznaku prethodne poruke i ne može se primiti."),
                                  qint64(r.repeatedIds.size() - i), 1, {}});
            break;
        }
        m_problems.push_back({account, QStringLiteral("Poruka br. %1 na poslužitelju ima istu oznaku kao prethodna poruka, pa se ne može primiti."),
                              u.number, 1, namedMail(u.subject, u.sender)});
    }
    if (r.diskFull)
        m_problems.push_back({account, QStringLiteral("Na disku nema mjesta: primanje je zaustavljeno. Poruke koje nisu spremljene stići će sljedećim primanjem."),
                              0, 1, QDir::toNativeSeparators(m_options.dataFolder)});
    if (r.outOfMemory)
        m_problems.push_back({account, QStringLiteral("Nema dovoljno memorije: primanje je zaustavljeno. Poruke koje nisu spremljene stići će sljedećim primanjem."),
                              0, 1, {}});
    if (r.headerTooLarge)
        m_problems.push_back({account, QStringLiteral("Poruka ima zaglavlje veće od %1 KB; spremljena je kao običan tekst."),
                              controls::kMaxMimeHeaderBytes >> 10, r.headerTooLarge, {}, {}, true});
    // Nobody answered the question about a silent server: the silence ended the receive, and
    // is told as a server that stopped sending is, not as a stop of the user's.
    if (m_unanswered && !r.stalled) {
        o.serverFailed = true;
        m_problems.push_back({account, QStringLiteral("Poslužitelj %1 s nije ništa poslao; ostatak pošte stiže sljedećim primanjem."),
                              (2 * QuestionTicks * qint64(m_options.tickMs) + 999) / 1000, 1, {}});
    }
    if (r.stalled && !m_cancel) {
        o.serverFailed = true;
        m_problems.push_back({account, QStringLiteral("Poslužitelj %1 s nije ništa poslao; ostatak pošte stiže sljedećim primanjem."),
                              r.stalledSeconds, 1, {}});
    }
    if (r.broken != controls::MailManager::Failure::None && !m_cancel) {
        o.serverFailed = true;
        m_problems.push_back({account, r.broken == controls::MailManager::Failure::ConnectionLost
                                           ? QStringLiteral("Veza s poslužiteljem je prekinuta; ostatak pošte stiže sljedećim primanjem.")
                                           : QStringLiteral("Poslužitelj nije predao poruku; ostatak pošte stiže sljedećim primanjem."),
                              0, 1, {}, r.brokenText});
    }
    noteWithoutText(account, r.gone, QStringLiteral("Tekst poruke nije na disku, a poslužitelj je više nema; poruka je ostala bez teksta."),
                    QStringLiteral("Još %1 poruka nema tekst na disku, a poslužitelj ih više nema."));
    noteWithoutText(account, r.unrefilled,
                    QStringLiteral("Tekst poruke nije na disku i nije ga bilo moguće ponovno primiti; poruka je ostala bez teksta."),
                    QStringLiteral("Još %1 poruka nema tekst na disku i nije ga bilo moguće ponovno primiti."));
    noteWithoutText(account, r.goneAttachments,
                    QStringLiteral("Privitak poruke nije na disku, a poslužitelj je više nema; poruka je ostala bez privitka."),
                    QStringLiteral("Još %1 poruka nema privitak na disku, a poslužitelj ih više nema."));
    noteWithoutText(account, r.unrefilledAttachments,
                    QStringLiteral("Privitak poruke nije na disku i nije ga bilo moguće ponovno primiti; poruka je ostala bez privitka."),
                    QStringLiteral("Još %1 poruka nema privitak na disku i nije ga bilo moguće ponovno primiti."));
    if (r.notListed == controls::MailManager::Failure::None || m_cancel)
        return;
    ++m_unreached;
    using Failure = controls::MailManager::Failure;
    (r.notListed == Failure::LoginRefused ? o.loginRefused : o.serverFailed) = true;
    if (r.notListed == Failure::Unreachable)
        m_problems.push_back({account, QStringLiteral("Poslužitelj pošte nije dostupan; pošta nije primljena."), 0, 1, {},
                              r.notListedText});
    else if (r.notListed == Failure::LoginRefused)
        m_problems.push_back({account, QStringLiteral("Poslužitelj je odbio korisničko ime ili lozinku; pošta nije primljena."), 0, 1, {}});
    else if (r.notListed == Failure::ConnectionLost)
        m_problems.push_back({account, QStringLiteral("Veza s poslužiteljem je prekinuta; pošta nije primljena."), 0, 1, {},
                              r.notListedText});
    else
        m_problems.push_back({account, QStringLiteral("Pošta nije primljena."), 0, 1, {}, r.notListedText});
}

void ReceiveController::noteWithoutText(const QString& account, const ReceiveResult::WithoutText& mails, const QString& text,
                                        const QString& more)
{
    for (const StoredMail& m : mails.named)
        m_problems.push_back({account, text, 0, 1, namedMail(m.subject, m.sender)});
    if (const int rest = mails.count - int(mails.named.size()); rest > 0)
        m_problems.push_back({account, more, rest, 1, {}});
}

int ReceiveController::boundedMessage(const QString& text, vrt::Icon icon, int buttons, int defaultButton, int limitTicks,
                                      std::function<bool()> moot, Closed* how)
{
    m_asking = true;
    m_openTicks = 0;
    m_openLimit = limitTicks;
    m_openMoot = std::move(moot);
    m_openClosed = Closed::ByUser;
    m_openBox = nullptr;
    // A timer does not fire again while its own slot runs, and the message may have been
    // opened from tick(): it is watched by a timer of its own.
    QTimer watch;
    watch.setInterval(m_options.tickMs);
    connect(&watch, &QTimer::timeout, this, &ReceiveController::watchOpenMessage);
    watch.start();
    const int answer = vrt::message(text, QStringLiteral("Info"), icon, buttons, defaultButton);
    watch.stop();
    m_asking = false;
    m_openMoot = {};
    if (how)
        *how = m_openClosed;
    return answer;
}

void ReceiveController::watchOpenMessage()
{
    // The first modal window that shows while the message is open is the message itself.
    if (!m_openBox)
        m_openBox = QApplication::activeModalWidget();
    const bool moot = m_openMoot && m_openMoot();
    const bool ending = vrt::terminationRequested();
    if ((!moot && !ending && ++m_openTicks < m_openLimit) || !m_openBox)
        return;
    if (ending && !m_cancel)
        cancel();
    // Closing is the window's escape: No where there is a No. A session end is the user's
    // stop, not a silence nobody answered.
    m_openClosed = moot ? Closed::Moot : ending ? Closed::ByUser : Closed::Unanswered;
    m_openBox->close();
}

void ReceiveController::tick()
{
    // A session end stops the receive as Prekid does; it ends in order, with its flag.
    if (vrt::terminationRequested() && !m_cancel)
        cancel();
    if (m_asking || m_closed)
        return;
    if (m_finished) {
        if (m_closeRequested || ++m_ticks >= CloseTicks)
            close();
        return;
    }
    // After a No or Prekid the worker is giving up; there is nothing left to ask. Time the
    // program spends on its own work (storing, between transfers) is no silence of a server.
    if (m_state != 1 || m_closeRequested)
        return;
    if (!m_waiting) {
        m_ticks = 0;
        return;
    }
    if (++m_ticks < QuestionTicks)
        return;
    ++m_questions;
    // Where no window can be shown the question is printed, and the default taken at once:
    // printed again at each silence it would fill the output nobody reads until the server's
    // bound ends the wait.
    if (m_questionPrinted) {
        m_ticks = 0;
        return;
    }
    m_questionPrinted = vrt::presenter().printsInstead();
    // Moot once the server has sent something again (or answered, and the program works on
    // what came) or the receive has ended.
    Closed how = Closed::ByUser;
    const int answer = boundedMessage(
        corvalde::translator().QVSTR(QStringLiteral("Ne mogu se spojiti zadnjih 10 sekundi. Probati ponovno?")),
        vrt::Icon::Question, vrt::BUTTON_YES | vrt::BUTTON_NO, vrt::BUTTON_YES, QuestionTicks,
        [this] { return m_finished || !m_waiting || m_ticks < QuestionTicks; }, &how);
    if (how == Closed::Moot || (how == Closed::ByUser && answer == vrt::BUTTON_YES)) {
        m_ticks = 0;
    } else {
        // No, or no answer at all. Closing waits for the worker; the flag makes it give up
        // the transfer. Nobody answering leaves a silent server as the cause.
        if (how == Closed::Unanswered)
            m_unanswered = true;
        else
            m_cancelled = true;
        m_closeRequested = true;
        m_cancel = true;
    }
}

void ReceiveController::close()
{
    if (m_closed)
        return;
    m_closed = true;
    m_timer.stop();
    if (m_worker.joinable())
        m_worker.join();
    QStringList lines;
    if (!m_problems.empty() && !m_abandoned) {
        auto& t = corvalde::translator();
        for (const Problem& p : m_problems) {
            const QString text = p.text.contains(QLatin1String("%1")) ? t.QVSTR(p.text).arg(p.number) : t.QVSTR(p.text);
            lines << (p.account.isEmpty() ? QString() : p.account + QStringLiteral(": ")) + text
                         + (p.count > 1 ? QStringLiteral(" (%1)").arg(p.count) : QString())
                         + (p.detail.isEmpty() ? QString() : QStringLiteral(" (") + p.detail + QLatin1Char(')'))
                         + (p.words.isEmpty() ? QString() : QLatin1Char('\n') + p.words);
        }
        // Mail stored in another form (as plain text, its text cut) was received: the notice
        // says so, as the exit code does.
        const Outcome o = outcome();
        const bool finished = !(o.databaseDamaged || o.databaseHeld || o.diskFull || o.loginRefused || o.serverFailed || o.mailLeft || o.cancelled)
                              && std::all_of(m_problems.begin(), m_problems.end(), [](const Problem& p) { return p.note; });
        m_notice = t.QVSTR(finished ? QStringLiteral("Pošta je primljena, uz ove napomene:") : QStringLiteral("Primanje pošte nije prošlo do kraja:"))
                   + QLatin1Char('\n') + lines.join(QLatin1Char('\n'));
        boundedMessage(m_notice, vrt::Icon::Exclamation, vrt::BUTTON_OK, vrt::BUTTON_OK, NoticeTicks, {}, nullptr);
    }
    // The organiser's status line tells what went wrong once the receive has ended.
    vrt::IniFile(vrt::joinPath(m_options.dataFolder, QStringLiteral("Standard.ini")))
        .put(mailtransfer::startSection(), mailtransfer::problemKey(), lines.join(QStringLiteral("; ")).replace(QLatin1Char('\n'), QLatin1Char(' ')));
    writeStart(2);
    if (m_startWriteFailed && !m_abandoned)
        boundedMessage(m_startWriteText, vrt::Icon::Exclamation, vrt::BUTTON_OK, vrt::BUTTON_OK, NoticeTicks, {}, nullptr);
    m_boxes.reset();
    GLO::EMAILADDED = 999999;
    emit closed();
}

} // namespace korbelsteen
