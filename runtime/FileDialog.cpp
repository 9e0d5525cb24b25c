#include "runtime/FileDialog.h"

#include <QFileDialog>
#include <QFileSystemModel>
#include <QFontMetrics>
#include <QHeaderView>
#include <QIdentityProxyModel>
#include <QLocale>
#include <QScreen>
#include <QTreeView>

namespace vrt {
namespace {

// The file system model writes its dates in the system locale's words ("12 Dec").
class ProgramDates : public QIdentityProxyModel {
public:
    using QIdentityProxyModel::QIdentityProxyModel;
    QVariant data(const QModelIndex& index, int role) const override
    {
        constexpr int modifiedColumn = 3;
        if (role == Qt::DisplayRole && index.column() == modifiedColumn)
            if (const auto* files = qobject_cast<const QFileSystemModel*>(sourceModel())) {
                const QDateTime at = files->lastModified(mapToSource(index));
                if (at.isValid())
                    return QLocale().toString(at, QLocale::ShortFormat);
            }
        return QIdentityProxyModel::data(index, role);
    }
};

} // namespace

std::unique_ptr<QFileDialog> makeFileDialog(QWidget* parent, const QString& title, const QString& directory,
                                            const QString& filter)
{
    auto dialog = std::make_unique<QFileDialog>(parent, title, directory, filter);
    dialog->setProxyModel(new ProgramDates(dialog.get()));
    // Qt's own dialog (where the desktop offers none) opens too narrow for its details: the
    // size, type and date columns get room for what they show, and the window room for them.
    if (auto* details = dialog->findChild<QTreeView*>(QStringLiteral("treeView"))) {
        const QFontMetrics fm(details->font());
        const int pad = fm.horizontalAdvance(QLatin1Char('M')) * 2;
        const QString date = QLocale().toString(QDateTime(QDate(2026, 12, 31), QTime(23, 59)), QLocale::ShortFormat);
        const int widths[] = {fm.horizontalAdvance(QStringLiteral("M")) * 24, fm.horizontalAdvance(QStringLiteral("1023.9 KiB")) + pad,
                              fm.horizontalAdvance(QStringLiteral("Excel 2007 spreadsheet")) + pad, fm.horizontalAdvance(date) + pad};
        QHeaderView* header = details->header();
        int total = 0;
        for (int c = 0; c < 4 && c < header->count(); ++c) {
            header->resizeSection(c, widths[c]);
            total += widths[c];
        }
        QSize wanted(total + fm.horizontalAdvance(QLatin1Char('M')) * 16 + 80, fm.height() * 26);
        if (const QScreen* screen = parent ? parent->screen() : dialog->screen())
            wanted = wanted.boundedTo(screen->availableGeometry().size() * 9 / 10);
        dialog->resize(dialog->size().expandedTo(wanted));
        // The type names are the system's and the language's (the longest are not known
        // beforehand): once a folder is read the columns take what they show, and the window
        // widens for them as far as the screen allows.
        if (auto* files = dialog->findChild<QFileSystemModel*>()) {
            QFileDialog* d = dialog.get();
            const int dateWidth = widths[3];
            QObject::connect(files, &QFileSystemModel::directoryLoaded, details, [d, details, dateWidth] {
                for (int c = 1; c < 3; ++c)
                    details->resizeColumnToContents(c);
                QHeaderView* h = details->header();
                if (h->count() < 4)
                    return;
                const int missing = h->sectionPosition(3) + dateWidth - details->viewport()->width();
                if (missing <= 0)
                    return;
                QSize s = d->size() + QSize(missing, 0);
                if (const QScreen* screen = d->screen())
                    s = s.boundedTo(screen->availableGeometry().size() * 9 / 10);
                d->resize(s);
            });
        }
    }
    return dialog;
}

} // namespace vrt
