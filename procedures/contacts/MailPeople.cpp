/*
 * Small helpers shared by the contact windows: translated text, an error line built from a place,
 * a code and a text, the data folder, a history value put back into an edit box, and a window's
 * place saved and restored by its name.
 */
#include "procedures/contacts/MailPeople.h"

#include <QKeyEvent>
#include <QLineEdit>
#include <QPlainTextEdit>
#include <QWidget>

#include "data/Globals.h"
#include "procedures/common/ListLayoutView.h"
#include "procedures/common/VelmoraDll.h"
#include "runtime/UpdateForm.h"
#include "runtime/WindowManager.h"
#include "services/Quilvo.h"

namespace mailpeople {

QString tx(const QString& text) { return VelmoraDll::translator().QVSTR(text); }

QString failure(const QString& where, int code, const QString& text)
{
    // For example "read :", 35 and "busy" give "read :35 : busy".
    return where + QString::number(code) + QStringLiteral(" : ") + text;
}

QString dataFolder() { return corvalde::dataFolder(); }

bool restoreFromHistory(const vrt::UpdateFormController& controller, QObject* watched, QEvent* event)
{
    if (!vrt::isHistoryKey(event) || !controller.editable())
        return false;
    auto* edit = qobject_cast<QLineEdit*>(watched);
    auto* text = qobject_cast<QPlainTextEdit*>(watched); // a note
    if (!edit && !text)
        return false;
    // Only the part after the first colon names the field: "MC:TO:x" asks the controller for "TO".
    const auto value = controller.history(watched->objectName().section(QLatin1Char(':'), 1));
    if (!value)
        return false;
    if (edit)
        edit->setText(*value);
    else
        text->setPlainText(*value);
    // True only when a history value was put into the widget.
    return true;
}

void restorePlace(QWidget& window, const QString& name) { VelmoraDll::restoreWindowPlace(window, name); }

void savePlace(const QWidget& window, const QString& name) { VelmoraDll::saveWindowPlace(window, name); }

} // namespace mailpeople
