/*
 * Sorts a failed database step into a fault, first by the runtime's error code and then by words
 * in the driver's error text, and turns that fault into one sentence for the user. stepFailed
 * joins the two: it classifies the failure, logs the step name, code and text to standard error,
 * shows the sentence in one message unless it is empty, and returns the fault so the caller can
 * abandon the step.
 */
#include "runtime/StepFault.h"

#include "runtime/Dialogs.h"
#include "runtime/ErrorClass.h"
#include "runtime/FileSession.h"
#include "runtime/Odbc.h"

#include <cstdio>

namespace vrt {

Fault faultOf(int errorCode, const QString& errorText)
{
    // The row codes win before any text is read, whatever the driver's words say.
    if (errorCode == RecordNotFound || errorCode == RecordNotAvailable)
        return Fault::RowGone;
    const std::string text = errorText.toStdString();
    // Damage is tested before a full disk or a lock, so a text naming both counts as Damaged.
    if (odbc::isDamageText(text))
        return Fault::Damaged;
    // Both the database's words and the system's own are matched case-insensitively.
    if (errorText.contains(QLatin1String("database or disk is full"), Qt::CaseInsensitive)
        || errorText.contains(QLatin1String("No space left on device"), Qt::CaseInsensitive))
        return Fault::DiskFull;
    if (errorText.contains(QLatin1String("database is locked"), Qt::CaseInsensitive)
        || errorText.contains(QLatin1String("database table is locked"), Qt::CaseInsensitive))
        return Fault::Busy;
    return Fault::Other;
}

QString faultSentence(Fault fault, StepKind kind)
{
    switch (fault) {
    case Fault::RowGone:
        return kind == StepKind::Read
                   ? QStringLiteral("Drugi program ili korisnik je u međuvremenu obrisao ovaj zapis.")
                   : recordGoneText();
    case Fault::DiskFull:
        return QStringLiteral("Na disku nema mjesta: promjena nije spremljena.");
    case Fault::Busy:
        return QStringLiteral("Bazu podataka koristi drugi program: promjena nije spremljena. Pokušajte ponovno malo kasnije.");
    case Fault::Damaged:
        // The damage is told once, with what to do; each refused save after it on the status bar.
        return odbc::anyDamaged() ? QString() : QStringLiteral("Baza podataka je oštećena: promjena nije spremljena.");
    case Fault::Other:
        break;
    }
    // Fault::Other, and any value the switch does not return for, gets a general sentence chosen
    // by the step's kind.
    return kind == StepKind::Read ? QStringLiteral("Zapis se ne može pročitati iz baze podataka.")
                                  : QStringLiteral("Baza podataka nije prihvatila promjenu: promjena nije spremljena.");
}

Fault stepFailed(const QString& where, int errorCode, const QString& errorText, StepKind kind)
{
    const Fault fault = faultOf(errorCode, errorText);
    std::fprintf(stderr, "%s %d : %s\n", where.toLocal8Bit().constData(), errorCode, errorText.toLocal8Bit().constData());
    // An empty sentence (damage already told) shows nothing, but the fault is still returned.
    if (const QString sentence = faultSentence(fault, kind); !sentence.isEmpty())
        message(MessageArgs{sentence, {}, Icon::Exclamation, BUTTON_OK, BUTTON_OK, 0});
    return fault;
}

} // namespace vrt
