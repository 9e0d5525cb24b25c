#include "runtime/UpdateForm.h"

#include <mutex>

#include "runtime/CallOut.h"
#include "runtime/Dialogs.h"
#include "runtime/ErrorClass.h"
#include "runtime/FileManager.h"
#include "runtime/WindowManager.h"

namespace vrt {

namespace {
// Field history lives as long as the program, per form, as the forms' own history did.
std::mutex g_historyMutex;
std::map<QString, std::map<QString, QString>> g_history;
} // namespace

FormField::FormField(QString name, QString prompt, Read read, Write write, bool readOnly)
    : name(std::move(name)), prompt(std::move(prompt)), readOnly(readOnly), m_read(std::move(read)),
      m_write(std::move(write))
{
    Q_ASSERT(m_read && m_write);
}

LookupField::LookupField(QString name, std::function<bool()> hasValue, std::function<bool()> pick)
    : name(std::move(name)), m_hasValue(std::move(hasValue)), m_pick(std::move(pick))
{
    Q_ASSERT(m_hasValue && m_pick);
}

void sayRecordGone(const Translate& translate)
{
    const QString text = recordGoneText();
    message(translate ? translate(text) : text, {}, Icon::Exclamation);
}

void sayRecordChanged(const Translate& translate)
{
    const QString text = recordChangedText();
    message(translate ? translate(text) : text, {}, Icon::Exclamation);
}

UpdateFormController::UpdateFormController(FormTarget& target, int request, QString procedure, Translate translate)
    : m_target(target), m_request(request), m_procedure(std::move(procedure)), m_translate(std::move(translate))
{
}

QString UpdateFormController::title(const QString& designTitle) const
{
    switch (m_request) {
    case INSERT_RECORD:
        return tr(QStringLiteral("Unos novog zapisa"));
    case CHANGE_RECORD:
        return tr(QStringLiteral("Izmjena zapisa"));
    case DELETE_RECORD:
        return tr(QStringLiteral("BRISANJE zapisa"));
    default:
        return designTitle;
    }
}

bool UpdateFormController::titleRed() const { return m_request == DELETE_RECORD; }

QString UpdateFormController::actionMessage() const
{
    switch (m_request) {
    case INSERT_RECORD:
        return tr(QStringLiteral("Zapis će biti dodan"));
    case CHANGE_RECORD:
        return tr(QStringLiteral("Zapis će biti promijenjen"));
    case VIEW_RECORD:
        return tr(QStringLiteral("Pregled zapisa"));
    default:
        return {};
    }
}

bool UpdateFormController::editable() const
{
    return m_request == INSERT_RECORD || m_request == CHANGE_RECORD;
}

bool UpdateFormController::open()
{
    m_response = 0;
    m_focus.clear();
    if (m_request == INSERT_RECORD) {
        m_primed = m_target.primed();
        if (!m_primed) {
            if (!m_target.prime()) {
                if (!fail(Msg_AddFailed))
                    return false;
                m_response = REQUEST_CANCELLED;
                return false;
            }
            m_primed = true; // ours to take back on Cancel
        }
        m_target.openedNew();
        // A new record with an empty lookup asks for it at once; a cancelled pick is
        // asked again on OK.
        for (auto& lookup : m_lookups)
            if (!lookup.hasValue())
                lookup.pick();
    }
    if (m_request != VIEW_RECORD)
        if (FileManager* file = m_target.rowFile())
            m_keptRow = std::make_shared<HeldRowKeeper>(*file);
    return true;
}

bool UpdateFormController::checkLookups()
{
    for (auto& lookup : m_lookups) {
        if (lookup.hasValue())
            continue;
        if (!lookup.pick() || !lookup.hasValue()) {
            m_focus = lookup.name;
            return false;
        }
    }
    return true;
}

bool UpdateFormController::fail(int message)
{
    if (!m_errors || m_target.toldItself())
        return true;
    m_errors->setErrorText(tr(m_target.lastError()), m_target.writtenCode());
    m_errors->setFile(m_target.fileName());
    if (!m_procedure.isEmpty())
        m_errors->setProcedure(m_procedure);
    // The message runs the program's code while it shows, which may end this form.
    return CallOut(*this).survives([&] { m_errors->throwMessage(message); });
}

void UpdateFormController::remember()
{
    std::lock_guard lock(g_historyMutex);
    auto& saved = g_history[m_procedure];
    for (const auto& f : m_fields)
        saved[f.name] = f.get();
}

bool UpdateFormController::endedByAnother()
{
    if (!m_target.gone() && !m_target.changed())
        return false;
    // Nothing is left to save, delete or take back: the form ends, and the list it came from
    // is read again by its caller, showing the record as it now stands.
    // The message runs the program's code while it shows, which may end this form; its callers
    // check their own guard.
    CallOut call(*this);
    if (m_target.gone())
        sayRecordGone(m_translate);
    else
        sayRecordChanged(m_translate);
    if (call.alive())
        m_response = REQUEST_CANCELLED;
    return true;
}

bool UpdateFormController::ok()
{
    m_focus.clear();
    switch (m_request) {
    case INSERT_RECORD:
    case CHANGE_RECORD:
        if (!checkLookups())
            return false;
        // A refusal the target tells itself runs the program's code, which may end this form,
        // or the list whose target it is while the form goes on on the stack.
        if (CallOut call(*this), target(m_target); !m_target.save()) {
            if (!call.alive())
                return false;
            if (!target.alive()) { // nothing is left to save into: the form ends
                m_primed = false;
                m_response = REQUEST_CANCELLED;
                return true;
            }
            if (endedByAnother()) {
                if (call.alive())
                    m_primed = false;
                return true;
            }
            if (!fail(m_request == INSERT_RECORD ? Msg_AddFailed : Msg_PutFailed))
                return false;
            // The user starts over from the top: the refused value is usually the first one.
            for (const auto& f : m_fields)
                if (!f.readOnly) {
                    m_focus = f.name;
                    break;
                }
            return false;
        }
        remember();
        m_primed = false;
        m_response = REQUEST_COMPLETED;
        return true;
    case DELETE_RECORD:
        if (m_askDelete && m_errors
            && !CallOut(*this).answerOr(false, [&] { return m_errors->throwMessage(Msg_ConfirmDelete) == LEVEL_BENIGN; }))
            return false; // a no, or the question ended this form
        if (!m_target.remove()) {
            if (m_target.guardRefused()) {
                // The row stays with what another program added to it: the form ends, and its
                // caller reads the list again.
                m_response = REQUEST_CANCELLED;
                return true;
            }
            if (endedByAnother())
                return true;
            fail(Msg_DeleteFailed);
            return false; // nothing of the form is touched after the refusal is told
        }
        m_response = REQUEST_COMPLETED;
        return true;
    default: // a view changes nothing, so nothing was completed
        m_response = REQUEST_CANCELLED;
        return true;
    }
}

void UpdateFormController::cancel()
{
    if (m_request == INSERT_RECORD && m_primed) {
        if (!m_target.cancelAutoInc() && !fail(Msg_DeleteFailed))
            return;
        m_primed = false;
    }
    m_response = REQUEST_CANCELLED;
}

std::optional<QString> UpdateFormController::history(const QString& field) const
{
    std::lock_guard lock(g_historyMutex);
    auto form = g_history.find(m_procedure);
    if (form == g_history.end())
        return std::nullopt;
    auto it = form->second.find(field);
    if (it == form->second.end())
        return std::nullopt;
    return it->second;
}

bool UpdateFormController::restoreHistory(const QString& field)
{
    if (!editable())
        return false;
    const auto value = history(field);
    if (!value)
        return false;
    for (auto& f : m_fields)
        if (f.name == field && !f.readOnly) {
            f.set(*value);
            return true;
        }
    return false;
}

} // namespace vrt
