/*
 * The backup window: a modal dialog lists the folders kept in the Backup table, holds the
 * destination and the start-up choice, and runs a BackupRun on a worker thread. A small update
 * form edits one row of that table. W_Backup first makes sure the data folder has a row, then
 * opens BackupDialog, which can start a backup at once. The worker reports progress through
 * BarSide and posts its BackupResult back to the window's thread, where finished joins the thread,
 * enables the buttons again and reports what the archive lacks. Settings go to Standard.ini in the
 * data folder only when OK is pressed.
 */
#include "procedures/backup/BackupWindow.h"

#include <QApplication>
#include <QCheckBox>
#include <QDialog>
#include <QDir>
#include <QHBoxLayout>
#include <QHeaderView>
#include <QLabel>
#include <QLineEdit>
#include <QPointer>
#include <QProgressBar>
#include <QPushButton>
#include <QTimer>
#include <QToolButton>
#include <QVBoxLayout>

#include <algorithm>
#include <memory>
#include <thread>

#include "data/Globals.h"
#include "data/TableManagers.h"
#include "procedures/common/ListLayoutView.h"
#include "procedures/backup/BackupRun.h"
#include "runtime/BrowseView.h"
#include "runtime/StepFault.h"
#include "runtime/Dialogs.h"
#include "runtime/MessageBox.h"
#include "runtime/FileBrowse.h"
#include "runtime/IniFile.h"
#include "runtime/Paths.h"
#include "runtime/Termination.h"
#include "runtime/Threads.h"
#include "runtime/UpdateDialog.h"
#include "runtime/WindowManager.h"
#include "chrome/WindowPainter.h"

namespace notespass {

namespace {

// The update number the browse asks for when a row is inserted, changed or deleted;
// BackupListWindow turns it into a call to F_Backup.
constexpr int kBackupFormNumber = 1;

// Opens the file dialog in directory mode at `start`. It returns the normalized choice, or an
// empty string when the dialog is cancelled, and callers write that string into their field as it
// is.
QString pickFolder(const QString& title, const QString& start)
{
    vrt::FileDialogArgs a;
    a.title = title;
    a.file = start;
    a.filter = QStringLiteral("All Files|*.*");
    a.flags = vrt::FILE_DIRECTORY;
    return vrt::fileDialog(a) ? vrt::normalizePath(a.file) : QString();
}

class BackupListWindow : public vrt::WindowManager {
public:
    explicit BackupListWindow(const FormEnv& env) : m_env(env) {}
    // Only kBackupFormNumber is handled here: the request goes into GLOBALREQUEST, where
    // F_Backup's takeRequest can pick it up. Any other number goes to the base window manager.
    int run(int number, int request) override
    {
        if (number != kBackupFormNumber)
            return vrt::WindowManager::run(number, request);
        GLOBALREQUEST = uint8_t(request);
        return F_Backup(m_env);
    }

private:
    // Held by reference, so the FormEnv must outlive this object; in BackupDialog it is the env
    // given to W_Backup.
    const FormEnv& m_env;
};

// The update dialog for one Backup row. It adds a "..." button that picks a folder, and it checks
// the path before the base accept stores it.
class FolderDialog : public vrt::UpdateDialog {
public:
    FolderDialog(vrt::UpdateFormController& c, const FormEnv& env)
        : vrt::UpdateDialog(c, QStringLiteral("Backup"), env.parent), m_env(env)
    {
        setObjectName(QStringLiteral("F_Backup"));
        auto* layout = qobject_cast<QVBoxLayout*>(this->layout());
        auto* lookup = new QToolButton(this);
        lookup->setObjectName(QStringLiteral("?LOOKUPFILE"));
        lookup->setText(QStringLiteral("..."));
        lookup->setEnabled(c.editable());
        layout->insertWidget(layout->count() - 1, lookup, 0, Qt::AlignRight);
        // 499 is the same width that fitted() applies in F_Backup's setter, so the typed text and
        // the stored value cannot differ in length.
        entry(QStringLiteral("BKP:PUTANJA"))->setMaxLength(499);
        connect(lookup, &QToolButton::clicked, this, [this] { pick(); });
        setMinimumWidth(460);
    }
    // Also called by a zero-delay timer when a new row is being inserted, so the picker opens
    // together with the form.
    void pick()
    {
        QLineEdit* path = entry(QStringLiteral("BKP:PUTANJA"));
        // A cancelled picker leaves the row without a path: what stood there was not chosen.
        path->setText(pickFolder(m_env.tr(QStringLiteral("Directory")), path->text()).left(499));
    }
    // When the path field is read-only, the value goes to the base accept unchecked; otherwise it
    // is normalized first, so a trailing separator is never stored.
    void accept() override
    {
        QLineEdit* path = entry(QStringLiteral("BKP:PUTANJA"));
        if (!path->isReadOnly()) {
            path->setText(storedBackupPath(path->text()));
            // An empty row would name the root of the disk.
            if (path->text().isEmpty()) {
                say(m_env, QStringLiteral("Putanja nije upisana !"), int(vrt::Icon::Hand));
                path->setFocus();
                return;
            }
        }
        vrt::UpdateDialog::accept();
    }

private:
    const FormEnv& m_env;
};

} // namespace

// Trims whitespace and drops one trailing slash or backslash, but leaves a one-character path
// alone. So "C:\Data\" becomes "C:\Data", and "/" stays "/" rather than becoming an empty row.
// Only one separator is dropped: "a//" becomes "a/".
QString storedBackupPath(const QString& typed)
{
    QString p = typed.trimmed();
    if (p.size() > 1 && (p.endsWith(QLatin1Char('/')) || p.endsWith(QLatin1Char('\\'))))
        p.chop(1);
    return p;
}

// Scans every row in IDKey order and compares the normalized paths; a row for the data folder is
// inserted only when no row matches. The function returns false only when that insert fails, after
// stepFailed has reported it.
bool ensureDataFolderRow(const QString& dataFolder)
{
    vrt::FileManager& f = Access(Tbl::Backup);
    Relate(Tbl::Backup).Open();
    // Compared as written: on Linux letter case names another folder.
    const QString wanted = storedBackupPath(dataFolder);
    bool found = false;
    f.clearBuffer();
    // If Set does not return 0, the scan is skipped, found stays false, and a row is inserted.
    if (f.Set(BKP.IDKey) == 0)
        while (!found && f.Next() == 0)
            found = storedBackupPath(QString::fromStdString(BKP().PUTANJA)) == wanted;
    f.EndSequence();
    if (found)
        return true;
    // Clears what the scan left in the buffer, so the new row carries only the path.
    f.clearBuffer();
    BKP().PUTANJA = wanted.toStdString();
    if (f.TryInsert() != 0) {
        vrt::stepFailed(QStringLiteral("W_Backup Insert Current : "), f.ErrorCode(), f.ErrorText());
        return false;
    }
    return true;
}

// Takes the pending request and binds BKP:PUTANJA to the record buffer, cut to 499 characters. It
// then runs FolderDialog; the response is returned and also left in GLOBALRESPONSE.
int F_Backup(const FormEnv& env)
{
    const int request = takeRequest();
    vrt::FileBrowseSource target(Access(Tbl::Backup), Relate(Tbl::Backup), {});
    vrt::UpdateFormController form(target, request, QStringLiteral("F_Backup"), env.translate());
    prepare(form);
    form.setFields({{QStringLiteral("BKP:PUTANJA"), env.tr(QStringLiteral("Putanja:")),
                     [] { return QString::fromStdString(BKP().PUTANJA); },
                     [](const QString& v) { BKP().PUTANJA = fitted(v, 499); }}});
    FolderDialog dialog(form, env);
    // The zero-delay timer fires once the dialog's event loop runs, so the picker opens over the
    // shown form instead of before it.
    if (request == vrt::INSERT_RECORD)
        QTimer::singleShot(0, &dialog, [&dialog] { dialog.pick(); });
    pxp::themeLibraryWindow(&dialog);
    const int response = dialog.run();
    GLOBALRESPONSE = uint8_t(response);
    return response;
}

namespace {

class BackupDialog : public QDialog {
public:
    // m_browse is declared after m_source and m_window and is built from both, so it depends on
    // that member order: moving it up would hand it objects not yet constructed.
    BackupDialog(const FormEnv& env, std::function<QDateTime()> clock)
        : QDialog(env.parent), m_env(env), m_clock(std::move(clock)), m_window(env),
          m_source(Access(Tbl::Backup), Relate(Tbl::Backup),
                   {{env.tr(QStringLiteral("Direktoriji koji se arhiviraju")), [] { return QString::fromStdString(BKP().PUTANJA); }},
                    {QStringLiteral("ID"), [] { return QString::number(BKP().ID); }}}),
          m_browse(m_source, &m_window)
    {
        setObjectName(QStringLiteral("W_Backup"));
        setWindowTitle(QStringLiteral("Backup"));
        m_source.addOrder({BKP.IDKey, {}, 0});
        m_browse.addOrder({QStringLiteral("ID"), -1});
        // Row edits go through kBackupFormNumber, which m_window turns into F_Backup.
        m_browse.setUpdateNumber(kBackupFormNumber);
        m_browse.setErrors(corvalde::ThreadManagersErrors());

        auto* layout = new QVBoxLayout(this);
        auto* destRow = new QHBoxLayout;
        destRow->addWidget(new QLabel(env.tr(QStringLiteral("Backup u direktorij:")), this));
        m_destination = new QLineEdit(this);
        m_destination->setObjectName(QStringLiteral("?BACKUPTODIR"));
        m_destination->setMaxLength(254);
        destRow->addWidget(m_destination, 1);
        auto* lookup = new QToolButton(this);
        lookup->setObjectName(QStringLiteral("?LOOKUPFILE"));
        lookup->setText(QStringLiteral("..."));
        destRow->addWidget(lookup);
        layout->addLayout(destRow);
        m_onStart = new QCheckBox(env.tr(QStringLiteral("Backup nakon pokretanja programa")), this);
        m_onStart->setObjectName(QStringLiteral("?BACKUPONSTART"));
        layout->addWidget(m_onStart);
        m_view = new vrt::BrowseView(m_browse, this);
        m_view->setObjectName(QStringLiteral("?List"));
        layout->addWidget(m_view, 1);
        layout->addWidget(new QLabel(env.tr(QStringLiteral("Direktoriji se arhiviraju sa svim poddirektorijima.")), this));
        auto* rowButtons = new QHBoxLayout;
        auto button = [this](QHBoxLayout* row, const char* name, const QString& text) {
            auto* b = new QPushButton(text, this);
            b->setObjectName(QLatin1String(name));
            row->addWidget(b);
            return b;
        };
        QPushButton* insert = button(rowButtons, "?INSERT", env.tr(QStringLiteral("Unos")));
        QPushButton* change = button(rowButtons, "?CHANGE", env.tr(QStringLiteral("Izmjena")));
        QPushButton* remove = button(rowButtons, "?DELETE", env.tr(QStringLiteral("Brisanje")));
        rowButtons->addStretch();
        layout->addLayout(rowButtons);
        m_progress = new QProgressBar(this);
        m_progress->setObjectName(QStringLiteral("?MN:PROGRESS"));
        m_progress->setRange(0, 100);
        m_progress->hide();
        layout->addWidget(m_progress);
        auto* bottom = new QHBoxLayout;
        m_zip = button(bottom, "?ZIP", env.tr(QStringLiteral("Backup sada")));
        bottom->addStretch();
        m_ok = button(bottom, "?OK", QStringLiteral("OK"));
        m_cancel = button(bottom, "?CANCEL", env.tr(QStringLiteral("&Prekid")));
        layout->addLayout(bottom);

        connect(lookup, &QToolButton::clicked, this, [this] {
            m_destination->setText(pickFolder(m_env.tr(QStringLiteral("Save to")), m_destination->text()).left(255));
        });
        // Asks the browse to carry out the request, then lines up the view's selection with the
        // browse's current row. Activating a row counts as a change.
        auto update = [this](int request) {
            m_browse.ask(request);
            m_view->syncSelection();
        };
        connect(insert, &QPushButton::clicked, this, [update] { update(vrt::INSERT_RECORD); });
        connect(change, &QPushButton::clicked, this, [update] { update(vrt::CHANGE_RECORD); });
        connect(remove, &QPushButton::clicked, this, [update] { update(vrt::DELETE_RECORD); });
        connect(m_view, &QAbstractItemView::activated, this, [update] { update(vrt::CHANGE_RECORD); });
        connect(m_zip, &QPushButton::clicked, this, [this] { startBackup(); });
        connect(m_ok, &QPushButton::clicked, this, [this] { store(); });
        connect(m_cancel, &QPushButton::clicked, this, [this] { reject(); });

        vrt::IniFile ini(iniPath());
        m_destination->setText(ini.get(QStringLiteral("Backup"), QStringLiteral("Destination")));
        // The box is checked only when the stored value is exactly 1; a missing key reads as 0.
        m_onStart->setChecked(ini.getInt(QStringLiteral("Backup"), QStringLiteral("OnStart"), 0) == 1);
        m_browse.resetFromView();
        m_view->horizontalHeader()->resizeSection(0, 420);
        // The ID column gets zero width, so only the paths show; the saved layout restored next
        // may set both widths again.
        m_view->horizontalHeader()->resizeSection(1, 0);
        VelmoraDll::restoreListLayout(m_view->horizontalHeader(), QStringLiteral("W_Backup"), QStringLiteral("?List"));
        resize(560, 400);
    }

    // If a run is still going, it is cancelled and joined, so the worker never touches m_run or
    // m_side after the dialog is gone. Only then is the column layout saved.
    ~BackupDialog() override
    {
        if (m_worker.joinable()) { // never leaves a run behind
            m_run.cancel = true;
            m_worker.join();
        }
        VelmoraDll::saveListLayout(m_view->horizontalHeader(), QStringLiteral("W_Backup"), QStringLiteral("?List"));
    }

    bool running() const { return m_worker.joinable(); }
    QString lastArchive() const { return m_lastArchive; }

    // Does nothing while a run is going. The destination must name an existing path. The plan
    // takes the first cell of each browse row, including empty ones, which the run skips.
    void startBackup()
    {
        if (running())
            return;
        const QString destination = m_destination->text().trimmed();
        if (destination.isEmpty() || !QFileInfo::exists(vrt::normalizePath(destination))) {
            say(m_env, QStringLiteral("Odaberite odredišni direktorij !"), int(vrt::Icon::Hand));
            return;
        }
        BackupPlan plan;
        plan.destination = destination;
        plan.dataFolder = m_env.dataFolder;
        plan.at = m_clock ? m_clock() : QDateTime::currentDateTime();
        for (const vrt::BrowseRow& row : m_browse.model().rows())
            if (!row.cells.isEmpty())
                plan.folders << row.cells[0];
        // All three buttons are disabled so that neither OK, Cancel nor a second start can act
        // during the run.
        m_zip->setEnabled(false);
        m_ok->setEnabled(false);
        m_cancel->setEnabled(false);
        m_progress->setRange(0, 100);
        m_progress->setValue(0);
        m_progress->show();
        QApplication::setOverrideCursor(Qt::WaitCursor);
        // The flag may still be set from an earlier run that was stopped, so it is cleared before
        // the new run starts.
        m_run.cancel = false;
        // The queued result goes through a QPointer, so a result that arrives after the dialog is
        // destroyed is dropped rather than delivered to a dead object.
        QPointer<BackupDialog> self(this);
        // The plan is captured by value, so the worker owns its copy; the result is copied into
        // the queued call, which then calls finished on the window's thread.
        m_worker = vrt::startThread([this, self, plan] {
            const BackupResult result = m_run.run(plan);
            QMetaObject::invokeMethod(qApp, [self, result] {
                if (self)
                    self->finished(result);
            }, Qt::QueuedConnection);
        });
        // No worker started: finished runs directly, restores the cursor and buttons, and shows
        // the reason like any failed backup.
        if (!m_worker.joinable()) {
            // Nothing was written: the backup fails as any other would, with the cause.
            BackupResult refused;
            refused.reason = QStringLiteral("Nema dovoljno memorije");
            refused.error = refused.reason;
            finished(refused);
        }
    }

    // Also reached through Escape and the window's close, not only the Cancel button.
    void reject() override
    {
        // A run is not stopped halfway by the user; the window closes when it ends. The end of
        // the session stops it at once: the archive not finished is removed, none is left as
        // if whole.
        if (running()) {
            if (vrt::terminationRequested())
                m_run.cancel = true;
            return;
        }
        QDialog::reject();
    }

private:
    QString iniPath() const { return vrt::joinPath(m_env.dataFolder, QStringLiteral("Standard.ini")); }

    // Runs on the window's thread. Posting this call is the worker's last step, so the join here
    // returns almost at once.
    void finished(const BackupResult& result)
    {
        if (m_worker.joinable())
            m_worker.join();
        QApplication::restoreOverrideCursor();
        // When the session is ending, the window closes with no message, whatever the result.
        if (vrt::terminationRequested()) {
            QDialog::reject();
            return;
        }
        m_zip->setEnabled(true);
        m_ok->setEnabled(true);
        m_cancel->setEnabled(true);
        // A cancelled run says only that it was stopped; any other failure adds the translated
        // reason and the untranslated detail.
        if (!result.ok) {
            m_progress->hide();
            QString text = m_env.tr(result.cancelled ? QStringLiteral("Backup je prekinut.") : QStringLiteral("Backup nije uspio:"));
            if (!result.cancelled)
                text += QLatin1Char('\n') + m_env.tr(result.reason) + QLatin1Char('\n') + result.detail;
            tell(text.trimmed(), vrt::Icon::Hand);
            return;
        }
        m_lastArchive = result.archive;
        // Only OK stores the settings: a one-off folder (a USB stick) never becomes the
        // start-up backup's destination. What was missing is told even after a backup at start: the archive lacks it.
        if (!result.missing.isEmpty() || !result.passedOver.empty()) {
            QString text = m_env.tr(QStringLiteral("Backup je spremljen:")) + QLatin1Char('\n') + result.archive;
            if (!result.missing.isEmpty())
                text += QLatin1Char('\n') + m_env.tr(QStringLiteral("Nije pronađeno i nije arhivirano:")) + QLatin1Char('\n')
                        + listed(result.missing);
            if (!result.passedOver.empty())
                text += QLatin1Char('\n') + m_env.tr(QStringLiteral("Nije moguće pročitati i nije arhivirano:")) + QLatin1Char('\n')
                        + byReason(result.passedOver);
            tell(text, vrt::Icon::Exclamation);
        }
        accept();
    }

    // A text naming files, already in the user's language: a '|' in a name is the name's own.
    static void tell(const QString& text, vrt::Icon icon)
    {
        vrt::message(vrt::MessageArgs{text, QStringLiteral("Velmora"), icon, vrt::BUTTON_OK, 0, vrt::MESSAGE_TEXT_AS_WRITTEN});
    }

    // A long list is cut where a message can still be read, and says how many more there are.
    static constexpr int kShown = 25;
    // With 30 lines, the first 25 are joined and a last line says there are 5 more.
    QString listed(const QStringList& lines) const
    {
        if (lines.size() <= kShown)
            return lines.join(QLatin1Char('\n'));
        return lines.mid(0, kShown).join(QLatin1Char('\n')) + QLatin1Char('\n')
               + m_env.tr(QStringLiteral("… i još %1.")).arg(lines.size() - kShown);
    }

    // Each reason once, the files under it: short lines a message box shows whole.
    QString byReason(const std::vector<controls::ZipPassedOver>& passed) const
    {
        std::vector<std::pair<QString, QStringList>> groups;
        for (const controls::ZipPassedOver& p : passed) {
            auto it = std::find_if(groups.begin(), groups.end(), [&](const auto& g) { return g.first == p.reason; });
            if (it == groups.end())
                it = groups.insert(groups.end(), {p.reason, {}});
            it->second << p.path;
        }
        QStringList lines;
        int shown = 0;
        for (const auto& [reason, paths] : groups) {
            if (shown >= kShown)
                break;
            lines << reason;
            for (const QString& path : paths.mid(0, kShown - shown))
                lines << path;
            // min keeps shown from passing kShown when a group has more paths than room is left.
            shown += int(std::min<qsizetype>(paths.size(), kShown - shown));
        }
        if (int(passed.size()) > shown)
            lines << m_env.tr(QStringLiteral("… i još %1.")).arg(int(passed.size()) - shown);
        return lines.join(QLatin1Char('\n'));
    }

    // Writes Destination, then OnStart. The && skips the second put once the first fails; the
    // error is shown and the dialog stays open.
    void store()
    {
        if (m_destination->text().trimmed().isEmpty()) {
            say(m_env, QStringLiteral("Odredišni direktorij nije odabran !"), int(vrt::Icon::Hand));
            return;
        }
        vrt::IniFile ini(iniPath());
        const bool ok = ini.put(QStringLiteral("Backup"), QStringLiteral("Destination"), m_destination->text())
                        && ini.put(QStringLiteral("Backup"), QStringLiteral("OnStart"), m_onStart->isChecked() ? QStringLiteral("1") : QStringLiteral("0"));
        if (!ok) {
            say(m_env, m_env.tr(QStringLiteral("Postavke nije moguće spremiti:")) + QLatin1Char('\n') + ini.errorString(),
                int(vrt::Icon::Hand));
            return;
        }
        accept();
    }

    const FormEnv& m_env;
    std::function<QDateTime()> m_clock;
    BackupListWindow m_window;
    vrt::FileBrowseSource m_source;
    vrt::Browse m_browse;
    QLineEdit* m_destination;
    QCheckBox* m_onStart;
    vrt::BrowseView* m_view;
    QProgressBar* m_progress;
    QPushButton* m_zip;
    QPushButton* m_ok;
    QPushButton* m_cancel;
    // The run's progress goes to the bar on the window's thread.
    class BarSide : public DatabaseSide {
    public:
        // Inherits DatabaseSide's snapshot, which runs on the worker's thread. Only progress is
        // overridden: it posts to qApp, so the bar is touched only on the window's thread, and the
        // QPointer drops updates once the dialog is gone.
        explicit BarSide(BackupDialog* dialog) : m_dialog(dialog) {}
        void progress(int percent) override
        {
            QMetaObject::invokeMethod(qApp, [self = m_dialog, percent] {
                if (!self)
                    return;
                if (percent < 0) {
                    self->m_progress->setRange(0, 0); // the snapshot: busy, no percentage
                } else {
                    self->m_progress->setRange(0, 100);
                    self->m_progress->setValue(percent);
                }
            }, Qt::QueuedConnection);
        }

    private:
        QPointer<BackupDialog> m_dialog;
    };
    // Declared before m_run, which keeps a reference to it, and m_worker comes after both, so the
    // side exists for the run's whole life.
    BarSide m_side{this};
    BackupRun m_run{m_side};
    std::thread m_worker;
    QString m_lastArchive;
};

} // namespace

// Discards any pending request, makes sure the data folder has a row, and runs the dialog modally.
// The destination field is filled from Standard.ini, not from `destination`: a non-empty argument
// only starts a backup once the window opens. `clock`, when set, gives the time that names the
// archive.
void W_Backup(const FormEnv& env, const QString& destination, std::function<QDateTime()> clock)
{
    takeRequest();
    // A data folder row that cannot be stored (a full disk) is told and the window opens all
    // the same: a backup to another disk is wanted most then.
    ensureDataFolderRow(env.dataFolder);
    BackupDialog dialog(env, std::move(clock));
    if (!destination.trimmed().isEmpty())
        QTimer::singleShot(0, &dialog, [&dialog] { dialog.startBackup(); });
    pxp::themeLibraryWindow(&dialog);
    vrt::runModal(dialog);
}

} // namespace notespass
