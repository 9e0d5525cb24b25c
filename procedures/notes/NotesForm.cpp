/*
 * Serves the notes form. F_Notes takes the pending request and binds each NOTE field of the record
 * buffer to a labelled entry through getter and setter lambdas. It then runs a NoteDialog, which
 * checks the date and time text before the form stores them. Stored day and time numbers are
 * converted to and from entry text by noteDateText/noteDateFrom and noteTimeText/noteTimeFrom,
 * where 0 means empty and -1 means unreadable. A delete request opens no dialog, only a confirming
 * question.
 */
#include "procedures/notes/NotesForm.h"

#include <QIntValidator>
#include <QLineEdit>
#include <QLocale>
#include <QPushButton>

#include "data/Globals.h"
#include "data/TableManagers.h"
#include "procedures/common/ReservedRows.h"
#include "runtime/DateTime.h"
#include "runtime/Dialogs.h"
#include "runtime/FileBrowse.h"
#include "runtime/UpdateDialog.h"
#include "runtime/WindowManager.h"
#include "chrome/WindowPainter.h"

namespace notespass {

namespace {

// Used both to show a time and to read one first, e.g. "9:05" with no leading zero on the hour.
const QString kTimeFormat = QStringLiteral("H:mm");

// The language's short date, as the notes list shows it, with a four-digit year.
QString shortDateFormat()
{
    // A short format such as "d.M.yy" becomes "d.M.yyyy", while one already holding "yyyy" stays
    // as it is, so noteDateFrom can read back what noteDateText shows.
    QString format = QLocale().dateFormat(QLocale::ShortFormat);
    if (!format.contains(QLatin1String("yyyy")))
        format.replace(QLatin1String("yy"), QLatin1String("yyyy"));
    return format;
}

// Refuses a date or time the entries cannot store, instead of storing none.
class NoteDialog : public vrt::UpdateDialog {
public:
    NoteDialog(vrt::UpdateFormController& c, const FormEnv& env) : vrt::UpdateDialog(c, env.tr(QStringLiteral("Ažuriranje zapisa...")), env.parent), m_env(env) {}
    void accept() override
    {
        // Read-only entries are not checked, and empty text parses to 0 and passes; only -1 is
        // refused, which keeps the dialog open with focus on the faulty entry.
        if (QLineEdit* d = entry(QStringLiteral("NOTE:DATUM")); d && !d->isReadOnly() && noteDateFrom(d->text()) < 0) {
            say(m_env, QStringLiteral("Datum nije ispravan."), int(vrt::Icon::Exclamation));
            d->setFocus();
            return;
        }
        if (QLineEdit* t = entry(QStringLiteral("NOTE:VRIJEME")); t && !t->isReadOnly() && noteTimeFrom(t->text()) < 0) {
            say(m_env, QStringLiteral("Vrijeme nije ispravno."), int(vrt::Icon::Exclamation));
            t->setFocus();
            return;
        }
        vrt::UpdateDialog::accept();
    }

private:
    const FormEnv& m_env;
};

} // namespace

// A day of 0 or less shows as an empty entry, the same empty that noteDateFrom turns back into 0.
QString noteDateText(int day) { return day > 0 ? QLocale().toString(vrt::dateFromDay(day), shortDateFormat()) : QString(); }
QString noteTimeText(int time) { return time > 0 ? vrt::qtimeFromTime(time).toString(kTimeFormat) : QString(); }

int noteDateFrom(const QString& text)
{
    const QString t = text.trimmed();
    if (t.isEmpty())
        return 0;
    // The language's own form first; the dotted and ISO forms are taken in any language.
    QDate d = QLocale().toDate(t, shortDateFormat());
    // Each form is tried only while nothing has matched yet: "3.4.2024." fails "d.M.yyyy" but
    // matches "d.M.yyyy.", and "2024-04-03" falls through to the ISO form.
    for (const char* form : {"d.M.yyyy", "d.M.yyyy.", "d. M. yyyy.", "d/M/yyyy"})
        if (!d.isValid())
            d = QDate::fromString(t, QLatin1String(form));
    if (!d.isValid())
        d = QDate::fromString(t, Qt::ISODate);
    // Unreadable text answers -1, which keeps it apart from empty text (0).
    return d.isValid() ? vrt::dayFromDate(d) : -1;
}

int noteTimeFrom(const QString& text)
{
    const QString t = text.trimmed();
    if (t.isEmpty())
        return 0;
    // "9:05" matches the first form and "9:05:30" the second; "25:00" matches neither and answers
    // -1.
    for (const QString& f : {kTimeFormat, QStringLiteral("H:mm:ss")}) {
        const QTime time = QTime::fromString(t, f);
        if (time.isValid())
            return vrt::timeFromQTime(time);
    }
    return -1;
}

int F_Notes(const FormEnv& env)
{
    const int request = takeRequest();
    reserved::NotedTarget target(Tbl::Notes);
    vrt::UpdateFormController form(target, request, QStringLiteral("F_Notes"), env.translate());
    prepare(form);
    int response = vrt::REQUEST_CANCELLED;
    if (request == vrt::DELETE_RECORD) {
        // No window opens for a delete; one question keeps a click from losing a note.
        const QString question = env.tr(QStringLiteral("Obrisati bilješku \"%1\"?"));
        // The title is put in with replace after translation, so a translated question must keep
        // "%1".
        if (askYes(env, QString(question).replace(QStringLiteral("%1"), QString::fromStdString(NOTE().NASLOV)))) {
            form.ok();
            // Only a completed store counts; any other response from the form is reported as
            // cancelled.
            response = form.response() == vrt::REQUEST_COMPLETED ? vrt::REQUEST_COMPLETED : vrt::REQUEST_CANCELLED;
        }
        GLOBALRESPONSE = uint8_t(response);
        return response;
    }
    auto text = [](std::string Notes_Rec::*f) { return [f] { return QString::fromStdString(NOTE().*f); }; };
    auto setText = [](std::string Notes_Rec::*f, int cap) {
        return [f, cap](const QString& v) { NOTE().*f = fitted(v, cap); };
    };
    // Date and time setters store max(0, parsed), so unreadable text would become no value, though
    // the dialog refuses such text first; text setters pass through fitted with the same caps the
    // entries' max lengths set.
    form.setFields({
        {QStringLiteral("NOTE:ID"), env.tr(QStringLiteral("ID:")), [] { return QString::number(NOTE().ID); }, {}, true},
        {QStringLiteral("NOTE:KONTAKTID"), env.tr(QStringLiteral("Kontakt ID:")), [] { return QString::number(NOTE().KONTAKTID); },
         [](const QString& v) { NOTE().KONTAKTID = v.trimmed().toInt(); }},
        {QStringLiteral("NOTE:DATUM"), env.tr(QStringLiteral("Datum:")), [] { return noteDateText(NOTE().DATUM); },
         [](const QString& v) { NOTE().DATUM = std::max(0, noteDateFrom(v)); }},
        {QStringLiteral("NOTE:VRIJEME"), env.tr(QStringLiteral("Vrijeme:")), [] { return noteTimeText(NOTE().VRIJEME); },
         [](const QString& v) { NOTE().VRIJEME = std::max(0, noteTimeFrom(v)); }},
        {QStringLiteral("NOTE:NASLOV"), env.tr(QStringLiteral("Naslov:")), text(&Notes_Rec::NASLOV), setText(&Notes_Rec::NASLOV, 254)},
        {QStringLiteral("NOTE:OPIS"), env.tr(QStringLiteral("Opis:")), text(&Notes_Rec::OPIS), setText(&Notes_Rec::OPIS, 254)},
        {QStringLiteral("NOTE:NAPOMENA"), env.tr(QStringLiteral("Napomena:")), text(&Notes_Rec::NAPOMENA), setText(&Notes_Rec::NAPOMENA, 7999)},
    });
    NoteDialog dialog(form, env);
    dialog.setObjectName(QStringLiteral("F_Notes"));
    dialog.setCancelText(env.tr(QStringLiteral("Prekid")));
    // Only digits from 0 to 2147483647 are accepted; an empty entry stores 0 through toInt.
    dialog.entry(QStringLiteral("NOTE:KONTAKTID"))->setValidator(new QIntValidator(0, 2147483647, &dialog));
    dialog.entry(QStringLiteral("NOTE:NASLOV"))->setMaxLength(254);
    dialog.entry(QStringLiteral("NOTE:OPIS"))->setMaxLength(254);
    dialog.entry(QStringLiteral("NOTE:NAPOMENA"))->setMaxLength(7999);
    dialog.setMinimumWidth(460);
    pxp::themeLibraryWindow(&dialog);
    response = dialog.run();
    // As on the delete path, the response also goes into GLOBALRESPONSE for the caller.
    GLOBALRESPONSE = uint8_t(response);
    return response;
}

} // namespace notespass
