/*
 * Prints an outgoing invoice or an incoming document into a report preview, and registers the
 * business forms and the two print routines on the organiser's tables. Both routines go through
 * one function. It refuses an empty selection and builds the report under a progress window. It
 * then tells a cancelled, a deleted and a failed build apart by the text the builder left in why.
 */
#include "procedures/documents/Business.h"

#include "procedures/documents/BusinessForms.h"
#include "procedures/documents/DocumentReports.h"
#include "procedures/organiser/lists/ListSet.h"
#include "procedures/organiser/panes/OrganiserPanes.h"
#include "procedures/organiser/window/OrganiserWindow.h"
#include "procedures/organiser/window/ProcedureTables.h"
#include "runtime/Dialogs.h"
#include "runtime/Process.h"
#include "runtime/Report.h"
#include "runtime/FileSession.h"
#include "runtime/StepFault.h"

namespace business {

namespace {
// outgoing picks buildInvoice over buildInputDocument; every path answers 0.
int print(long documentId, const Forms& forms, bool outgoing, const std::function<void()>& gone)
{
    if (documentId <= 0) {
        vrt::message(forms.tr(QStringLiteral("Prethodno odaberite dokument za ispis.")), forms.tr(QStringLiteral("Velmora")),
                     vrt::Icon::Information);
        return 0;
    }
    vrt::Report report;
    QString why, notice;
    bool built = false;
    {
        const auto progress = vrt::makeProgressWindow(forms.tr(QStringLiteral("Progress...")), forms.tr(QStringLiteral("Cancel")));
        built = outgoing ? buildInvoice(documentId, report, forms.translate(), &why, progress.get(), &notice)
                         : buildInputDocument(documentId, report, forms.translate(), &why, progress.get());
    }
    if (!built && why.isEmpty()) // cancelled
        return 0;
    // A deleted document is known only by why matching documentMissingText exactly; any other text
    // is a plain failure.
    if (!built && why == documentMissingText()) {
        // Another program deleted it since it was chosen: the one sentence, the list read again.
        vrt::stepFailed(QStringLiteral("print document :") + QString::number(documentId), vrt::RecordNotFound, why,
                        vrt::StepKind::Read);
        if (gone)
            gone();
        return 0;
    }
    if (!built) {
        vrt::message(forms.tr(QStringLiteral("Dokument se ne može ispisati:")) + QLatin1Char(' ') + why,
                     forms.tr(QStringLiteral("Velmora")), vrt::Icon::Hand);
        return 0;
    }
    // Only buildInvoice is handed notice, so this warning can come only for invoices, and it shows
    // before the preview.
    if (!notice.isEmpty())
        vrt::message(notice, forms.tr(QStringLiteral("Velmora")), vrt::Icon::Exclamation);
    report.setPreviewZoom(1); // the page at its real size
    report.preview();
    return 0;
}
} // namespace

int printInvoice(long documentId, const Forms& forms, const std::function<void()>& gone)
{
    return print(documentId, forms, true, gone);
}
int printInputDocument(long documentId, const Forms& forms, const std::function<void()>& gone)
{
    return print(documentId, forms, false, gone);
}

void attachBusiness(organiser::FeatureHost& host)
{
    organiser::OrganiserWindow& window = host.window;
    organiser::OrganiserPanes& panes = host.panes;
    // Held by a shared pointer so every form and routine lambda below keeps the same Forms alive.
    // It translates through the window, which these lambdas hold by reference, so the window must
    // outlive them.
    auto forms = std::make_shared<Forms>([&window](const QString& t) { return window.translated(t); }, &window);
    using organiser::Form;
    organiser::FormTable& table = host.forms;
    table.attach(Form::F_Proizvodi, [forms](const organiser::FormArgs&) { forms->F_Proizvodi(); });
    table.attach(Form::F_ID_Kategorija, [forms](const organiser::FormArgs&) { forms->F_ID_Kategorija(); });
    table.attach(Form::F_UD_Kategorija, [forms](const organiser::FormArgs&) { forms->F_UD_Kategorija(); });
    table.attach(Form::F_ID_Stavke, [forms](const organiser::FormArgs&) { forms->F_ID_Stavke(); });
    table.attach(Form::F_ID_Dokumenti, [forms](const organiser::FormArgs& a) { forms->F_ID_Dokumenti(a.contactId); });
    table.attach(Form::F_UD_Dokumenti, [forms](const organiser::FormArgs& a) { forms->F_UD_Dokumenti(a.contactId); });
    table.attach(Form::W_Postavke, [forms](const organiser::FormArgs&) { forms->W_Postavke(); });
    // Each list remembers its own row: an incoming document's number never prints an invoice.
    auto selected = [&panes](int control) {
        // A list with nothing selected gives 0, which print refuses with its message.
        const QVariant id = panes.lists().list(control).selectedId();
        return id.isValid() ? long(id.toLongLong()) : 0L;
    };
    // Answers a callable fixed on one list. It is handed to print as gone, so only the list the
    // document came from is read again.
    auto readAgain = [&panes](int control) { return [&panes, control] { panes.lists().list(control).reset(); }; };
    host.routines.attach(organiser::Routine::PrintInvoice, [forms, selected, readAgain] {
        // The outgoing routine reads ctl::ID's selection and the incoming one reads ctl::UD's,
        // each with its own list's read-again.
        return printInvoice(selected(organiser::ctl::ID), *forms, readAgain(organiser::ctl::ID));
    });
    host.routines.attach(organiser::Routine::PrintInputDocument, [forms, selected, readAgain] {
        return printInputDocument(selected(organiser::ctl::UD), *forms, readAgain(organiser::ctl::UD));
    });
}

} // namespace business
