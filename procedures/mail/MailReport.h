#pragma once
#include <QString>
#include <functional>

namespace vrt {
class ProgressSink;
class Report;
}

// The e-mail report: the highlighted mail's subject, recipient, date and plain-text body.
namespace organiser {

class OrganiserWindow;
struct FeatureHost;
class OrganiserPanes;

// Lays out mail `emailId`: every page headed by "Naslov:" and the subject, "Prima:" and the
// recipient address, a rule, the date and time; then the body over as many pages as it needs.
// A mail that is not there (id 0) prints no page.
// The body is laid out with its progress in `progress`; its "Cancel" stops the report.
// False, with an empty report, when there is no such mail or the report was cancelled
// (then `cancelled` says so).
bool buildEmailReport(vrt::Report& report, long emailId, const std::function<QString(const QString&)>& tr,
                      vrt::ProgressSink* progress = nullptr, bool* cancelled = nullptr);

// R_Email: the report of mail `emailId` in the print preview, maximised at real size, laid
// out under the "Progress..." window; its "Cancel" ends the report with no preview. With
// no mail highlighted nothing is printed; a mail another program deleted is told in the one
// sentence, and false answered (the list is to be read again).
bool R_Email(long emailId, const std::function<QString(const QString&)>& tr);

// "Print" of the mail page runs the report of the mail list's highlighted mail.
void attachMailReport(FeatureHost& host);

} // namespace organiser
