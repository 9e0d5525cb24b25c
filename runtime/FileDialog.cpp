#include "runtime/FileDialog.h"

#include <QFileDialog>
#include <QFileSystemModel>
#include <QIdentityProxyModel>
#include <QLocale>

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
    return dialog;
}

} // namespace vrt
