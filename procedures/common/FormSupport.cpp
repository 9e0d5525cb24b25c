/*
 * Shared helpers for this folder's forms: message boxes whose text goes through the form's
 * translator, binding an update form to the thread's error manager, taking the pending global
 * request, and cutting text to a field's capacity.
 */
#include "procedures/common/FormSupport.h"

#include "data/Globals.h"
#include "data/TableManagers.h"
#include "runtime/Dialogs.h"
#include "runtime/UpdateForm.h"

namespace notespass {

int say(const FormEnv& env, const QString& text, int icon, int buttons, int defaultButton)
{
    return vrt::message(env.tr(text), QStringLiteral("Velmora"), vrt::Icon(icon), buttons, defaultButton);
}

bool askYes(const FormEnv& env, const QString& text)
{
    // Only a Yes answer returns true.
    return say(env, text, int(vrt::Icon::Question), vrt::BUTTON_YES | vrt::BUTTON_NO, vrt::BUTTON_NO) == vrt::BUTTON_YES;
}

void prepare(vrt::UpdateFormController& form)
{
    form.setErrors(corvalde::ThreadManagersErrors());
}

int takeRequest()
{
    // The request is read before both globals are cleared, so the caller gets it and the next form
    // starts with none.
    const int request = GLOBALREQUEST;
    GLOBALREQUEST = 0;
    GLOBALRESPONSE = 0;
    return request;
}

std::string fitted(const QString& text, int capacity)
{
    QString t = text;
    // Capacity counts UTF-16 code units, not bytes of the UTF-8 result.
    if (t.size() > capacity) {
        int cut = capacity;
        // Keeps a surrogate pair whole: with capacity 3, "ab" plus an emoji (4 units) keeps 3
        // units, the third is a high surrogate, so only "ab" is kept.
        if (cut > 0 && t.at(cut - 1).isHighSurrogate())
            --cut;
        t.truncate(cut);
    }
    return t.toStdString();
}

} // namespace notespass
