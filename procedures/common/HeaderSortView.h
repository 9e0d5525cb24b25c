#pragma once
#include <QObject>
#include <QPointer>
#include <QStringList>

#include <functional>
#include <memory>

#include "procedures/common/HeaderSort.h"

class QHeaderView;

namespace VelmoraDll {

// The keys held at the last mouse press or release on the header (none before the first): a
// section click counts as the user made it, whatever keys the application saw last.
Qt::KeyboardModifiers headerClickModifiers(QHeaderView* header);

// Binds a HeaderSortManager to a horizontal header: clicks (with Ctrl or Shift held) go to the
// manager, the marks go into the model's header texts. The manager's column n is section n-1.
class HeaderSortBinding : public QObject, public SortableList {
    Q_OBJECT
public:
    // `fieldNames` and `pictures` per section, as the list's row declaration gives them.
    HeaderSortBinding(QHeaderView* header, QStringList fieldNames, QStringList pictures = {});

    int columnCount() const override;
    QString headerText(int column) const override;
    void setHeaderText(int column, const QString& text) override;
    QString fieldName(int column) const override;
    QString picture(int column) const override;
    int width(int column) const override;
    // Rows of a QStandardItemModel are put in the order; other models are the owner's to sort.
    void sortRows(const QString& order) override;

    // A click after the manager went does nothing: it is held by its life token.
    void attach(HeaderSortManager* manager);

private:
    void onSectionClicked(int section);

    QHeaderView* m_header;
    QStringList m_fields;
    QStringList m_pictures;
    HeaderSortManager* m_manager = nullptr;
    std::weak_ptr<const void> m_managerLife;
};

// The header sort of a list in a window of its own, its order not stored: a click sorts by the
// column, a second one reverses it, Ctrl+click adds a column and Shift+click goes back to the
// list's own order (an empty text). `apply` gets each order text ("-UPPER(PRU:NAZIV)") and the
// column it was made for (0-based; -1: the list's own order).
class BrowseHeaderSort : public HeaderSortManager {
public:
    BrowseHeaderSort(QHeaderView* header, QStringList fieldNames, std::function<void(const QString& order, int column)> apply);
    ~BrowseHeaderSort() override;
    BrowseHeaderSort(const BrowseHeaderSort&) = delete;
    BrowseHeaderSort& operator=(const BrowseHeaderSort&) = delete;
    void ApplySort(const QString& order) override;

private:
    QPointer<HeaderSortBinding> m_binding;
    std::function<void(const QString&, int)> m_apply;
};

} // namespace VelmoraDll
