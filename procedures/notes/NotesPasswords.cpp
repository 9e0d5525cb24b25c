/*
 * Registers the notes form, both password forms and the backup window with the organiser's form
 * table. All four share one FormEnv, which carries the window's translator, its parent and its
 * data folder. At start it also clears what an interrupted backup left in the configured
 * destination.
 */
#include "procedures/notes/NotesPasswords.h"

#include <memory>

#include "procedures/backup/BackupRun.h"
#include "procedures/backup/BackupWindow.h"
#include "procedures/notes/NotesForm.h"
#include "procedures/notes/PasswordForms.h"
#include "procedures/organiser/lists/ListSet.h"
#include "procedures/organiser/lists/OrganiserLists.h"
#include "procedures/organiser/panes/OrganiserPanes.h"
#include "procedures/organiser/window/OrganiserWindow.h"
#include "procedures/organiser/window/ProcedureTables.h"
#include "runtime/IniFile.h"
#include "runtime/Paths.h"
#include "runtime/Text.h"

namespace notespass {

void attachNotesPasswords(organiser::FeatureHost& host)
{
    organiser::OrganiserWindow& window = host.window;
    // The environment is held by shared pointer, so each attached lambda keeps it alive after this
    // function returns. Its translator captures the window by reference, so the window must
    // outlive every form opened through it.
    auto env = std::make_shared<FormEnv>([&window](const QString& t) { return window.translated(t); });
    env->parent = &window;
    env->dataFolder = window.dataFolder();

    // The form arguments are ignored here except by the backup window, which receives the argument
    // text.
    host.forms.attach(organiser::Form::F_Notes, [env](const organiser::FormArgs&) { F_Notes(*env); });
    host.forms.attach(organiser::Form::F_PASS_Password, [env](const organiser::FormArgs&) { F_PASS_Password(*env); });
    host.forms.attach(organiser::Form::F_PASS_Kategorija, [env](const organiser::FormArgs&) { F_PASS_Kategorija(*env); });
    host.forms.attach(organiser::Form::W_Backup, [env](const organiser::FormArgs& a) { W_Backup(*env, a.text); });

    // What a backup killed last time left in its destination goes at start, whether or not
    // a backup runs now.
    const vrt::IniFile ini(vrt::joinPath(env->dataFolder, QStringLiteral("Standard.ini")));
    const QString destination = vrt::clipTrailing(ini.get(QStringLiteral("Backup"), QStringLiteral("Destination")));
    // An empty destination setting skips the cleanup entirely.
    if (!destination.isEmpty())
        removeStaleWork(destination);
}

} // namespace notespass
