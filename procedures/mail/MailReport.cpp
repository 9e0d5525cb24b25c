#include "procedures/mail/MailReport.h"

#include <QLocale>

#include "data/Globals.h"
#include "data/TableManagers.h"
#include "procedures/organiser/panes/OrganiserPanes.h"
#include "procedures/organiser/window/OrganiserWindow.h"
#include "procedures/organiser/window/ProcedureTables.h"
#include "runtime/DateTime.h"
#include "runtime/Dialogs.h"
#include "runtime/Process.h"
#include "runtime/Report.h"
#include "runtime/StepFault.h"
#include "runtime/WindowManager.h"

namespace organiser {

bool buildEmailReport(vrt::Report& report, long emailId, const std::function<QString(const QString&)>& trIn,
                      vrt::ProgressSink* progress, bool* cancelled)
{
    if (cancelled)
        *cancelled = false;
    const auto tr = [&trIn](const QString& t) { return trIn ? trIn(t) : t; };
    report.clear();
    report.setTitle(tr(QStringLiteral("Email")));
    report.setPage(QPageSize(QPageSize::A4), QMarginsF(15, 15, 15, 15));
    report.pageHeader = vrt::ReportBand{};
    report.pageHeader.height = 0;
    // The window's own mail buffer stays where the list put it.
    vrt::FileManager& f = Access(Tbl::AEMAIL);
    f.clearBuffer();
    EMA().ID = int32_t(emailId);
    if (emailId == 0 || f.TryFetch(EMA.IDKey) != 0)
        return false; // nothing to print
    const EMAIL_Rec mail = EMA();

    constexpr double width = 180, labelWidth = 22, line = 6;
    constexpr int topLeft = Qt::AlignLeft | Qt::AlignTop;
    const QFont font(QStringLiteral("Tahoma"), 10);
    QFont bold = font;
    bold.setBold(true);
    vrt::ReportBand& h = report.pageHeader;
    double y = 0;
    // Subject and recipient take as many lines as they need; what follows moves down.
    const auto field = [&](const QString& label, const QString& value) {
        const double valueWidth = width - labelWidth - 2;
        const double height = std::max(line, vrt::Report::textHeight(value, font, valueWidth));
        h.addText(QRectF(0, y, labelWidth, line), tr(label), bold, topLeft);
        h.addText(QRectF(labelWidth + 2, y, valueWidth, height), value, font, topLeft).wrap = true;
        y += height + 1;
    };
    field(QStringLiteral("Naslov:"), QString::fromStdString(mail.SUBJECT));
    // A copy the user sent may hold its recipients only as written ("Ana <ana@primjer.hr>").
    // A blank after each ";" lets a long list wrap between addresses instead of running off
    // the page.
    const QString toAddresses = QString::fromStdString(mail.TOADDR).trimmed();
    QStringList recipients = (toAddresses.isEmpty() ? QString::fromStdString(mail.TOO) : toAddresses).split(QLatin1Char(';'));
    for (QString& r : recipients)
        r = r.trimmed();
    recipients.removeAll(QString());
    field(QStringLiteral("Prima:"), recipients.join(QStringLiteral("; ")));
    h.addLine(QRectF(0, y, width, 0), 0.4);
    y += 2;
    const QLocale locale;
    const QDate date = mail.DATUM ? vrt::dateFromDay(mail.DATUM) : QDate();
    const QTime time = mail.VRIJEME ? vrt::qtimeFromTime(mail.VRIJEME) : QTime();
    h.addText(QRectF(0, y, 40, line), date.isValid() ? locale.toString(date, QLocale::ShortFormat) : QString(), font);
    h.addText(QRectF(42, y, 30, line), time.isValid() ? locale.toString(time, QLocale::ShortFormat) : QString(), font);
    y += line + 3;
    h.height = y;
    const QString body = QString::fromStdString(mail.BODY);
    if (body.isEmpty()) {
        report.print(vrt::ReportBand{}); // the header alone
        return true;
    }
    if (!report.printText(body, font, width, progress, QStringLiteral("R_Email"))) {
        report.clear(); // nothing half-printed reaches a preview
        if (cancelled)
            *cancelled = true;
        return false;
    }
    return true;
}

bool R_Email(long emailId, const std::function<QString(const QString&)>& tr)
{
    const auto t = [&tr](const QString& text) { return tr ? tr(text) : text; };
    vrt::Report report;
    bool cancelled = false;
    bool built = false;
    {
        const auto progress = vrt::makeProgressWindow(t(QStringLiteral("Progress...")), t(QStringLiteral("Cancel")));
        built = buildEmailReport(report, emailId, tr, progress.get(), &cancelled);
    }
    if (cancelled) { // "Cancel" in the progress window: no preview
        GLOBALRESPONSE = vrt::REQUEST_CANCELLED;
        return true;
    }
    if (!built) {
        // With no mail chosen there is nothing to print and nothing to say; a mail another
        // program deleted since it was chosen is said in the one sentence.
        if (emailId != 0) {
            const vrt::FileManager& f = Access(Tbl::AEMAIL);
            vrt::stepFailed(QStringLiteral("R_Email fetch :") + QString::number(emailId), f.ErrorCode(), f.ErrorText(),
                            vrt::StepKind::Read);
        }
        GLOBALRESPONSE = vrt::REQUEST_CANCELLED;
        return emailId == 0;
    }
    report.setPreviewZoom(1);
    report.preview();
    GLOBALRESPONSE = vrt::REQUEST_COMPLETED;
    return true;
}

void attachMailReport(FeatureHost& host)
{
    OrganiserWindow& window = host.window;
    OrganiserPanes& panes = host.panes;
    host.forms.attach(Form::R_Email, [&window, &panes](const FormArgs&) {
        OrganiserList& mails = panes.lists().list(ctl::Email);
        if (!R_Email(long(mails.selectedId().toLongLong()), [&window](const QString& t) { return window.translated(t); }))
            mails.reset();
    });
}

} // namespace organiser
