/*
 * Binds HeaderSortManager to Qt headers. HeaderSortBinding adapts a QHeaderView and its model to
 * SortableList, mapping column n to section n-1. It turns sectionClicked into TakeHeaderClick with
 * a key code taken from the modifiers a ClickModifiers filter recorded on the header's viewport.
 * BrowseHeaderSort is a manager that owns such a binding and passes each order to a callback. The
 * binding is parented to the header, so the life token and a QPointer let each side notice the
 * other going away.
 */
#include "procedures/common/HeaderSortView.h"

#include <QAbstractItemModel>
#include <QHeaderView>
#include <QMouseEvent>
#include <QRegularExpression>
#include <QStandardItemModel>

namespace VelmoraDll {

namespace {

// One per header, parented to it and found again by its object name.
class ClickModifiers : public QObject {
public:
    explicit ClickModifiers(QHeaderView* header) : QObject(header)
    {
        setObjectName(QStringLiteral("clickModifiers"));
        header->viewport()->installEventFilter(this);
    }
    Qt::KeyboardModifiers modifiers;
    bool seen = false;

protected:
    bool eventFilter(QObject*, QEvent* event) override
    {
        // Records the modifiers of each press and release, and returns false so the header still
        // handles the event.
        if (event->type() == QEvent::MouseButtonPress || event->type() == QEvent::MouseButtonRelease) {
            modifiers = static_cast<QMouseEvent*>(event)->modifiers();
            seen = true;
        }
        return false;
    }
};

} // namespace

Qt::KeyboardModifiers headerClickModifiers(QHeaderView* header)
{
    // Only a direct child counts. The first call creates the watcher, so it reports no keys until
    // a click has been seen.
    auto* watch = header->findChild<ClickModifiers*>(QStringLiteral("clickModifiers"), Qt::FindDirectChildrenOnly);
    if (!watch)
        watch = new ClickModifiers(header); // watches from the next click on
    return watch->seen ? watch->modifiers : Qt::NoModifier;
}

HeaderSortBinding::HeaderSortBinding(QHeaderView* header, QStringList fieldNames, QStringList pictures)
    : QObject(header), m_header(header), m_fields(std::move(fieldNames)), m_pictures(std::move(pictures))
{
    // The marks in the header texts show the order; Qt's own indicator would show only one column.
    m_header->setSortIndicatorShown(false);
    m_header->setSectionsClickable(true);
    headerClickModifiers(m_header); // starts watching the clicks' own keys
    connect(m_header, &QHeaderView::sectionClicked, this, &HeaderSortBinding::onSectionClicked);
}

int HeaderSortBinding::columnCount() const { return m_header->model() ? m_header->model()->columnCount() : 0; }

QString HeaderSortBinding::headerText(int column) const
{
    return m_header->model()->headerData(column - 1, Qt::Horizontal, Qt::DisplayRole).toString();
}

void HeaderSortBinding::setHeaderText(int column, const QString& text)
{
    m_header->model()->setHeaderData(column - 1, Qt::Horizontal, text, Qt::DisplayRole);
}

// An out-of-range section gives an empty name, which IsKeyField rejects.
QString HeaderSortBinding::fieldName(int column) const { return m_fields.value(column - 1); }

QString HeaderSortBinding::picture(int column) const { return m_pictures.value(column - 1); }

int HeaderSortBinding::width(int column) const
{
    // A hidden section reports width 0, which the manager treats as not sortable.
    return m_header->isSectionHidden(column - 1) ? 0 : m_header->sectionSize(column - 1);
}

void HeaderSortBinding::sortRows(const QString& order)
{
    // Models other than QStandardItemModel are left as they are.
    auto* model = qobject_cast<QStandardItemModel*>(m_header->model());
    if (!model)
        return;
    using Row = QList<QStandardItem*>;
    std::vector<Row> rows;
    // All rows are taken out, sorted, and appended back in the new order.
    while (model->rowCount() > 0)
        rows.push_back(model->takeRow(0));
    sortRowsByOrder<Row>(rows, order, [this](const Row& row, const QString& field) {
        // The field is matched to a section as a whole name, ignoring case and escaped so
        // characters such as ':' are literal, because order texts carry upper-cased key labels. An
        // unknown field gives an empty value.
        const int column = static_cast<int>(m_fields.indexOf(QRegularExpression(
            QStringLiteral("^") + QRegularExpression::escape(field) + QStringLiteral("$"),
            QRegularExpression::CaseInsensitiveOption)));
        return column >= 0 && column < row.size() && row[column] ? row[column]->data(Qt::DisplayRole) : QVariant();
    });
    for (Row& r : rows)
        model->appendRow(r);
}

void HeaderSortBinding::attach(HeaderSortManager* manager)
{
    m_manager = manager;
    // The token is taken at attach time; a null manager leaves it empty.
    m_managerLife = manager ? manager->lifeToken() : std::weak_ptr<const void>();
}

void HeaderSortBinding::onSectionClicked(int section)
{
    if (m_manager && m_managerLife.expired())
        m_manager = nullptr; // deleted without a detach: the header goes on unsorted
    if (!m_manager)
        return;
    const Qt::KeyboardModifiers mods = headerClickModifiers(m_header);
    // Ctrl wins when Ctrl and Shift are both held.
    const int code = (mods & Qt::ControlModifier) ? HeaderSortManager::ClickCtrl
                     : (mods & Qt::ShiftModifier) ? HeaderSortManager::ClickShift
                                                  : HeaderSortManager::ClickPlain;
    m_manager->TakeHeaderClick(section + 1, code);
}

BrowseHeaderSort::BrowseHeaderSort(QHeaderView* header, QStringList fieldNames,
                                   std::function<void(const QString&, int)> apply)
    : m_binding(new HeaderSortBinding(header, std::move(fieldNames))), m_apply(std::move(apply))
{
    m_binding->attach(this);
    // No section or location, so the state is never stored. With no view, the binding's sortRows
    // also runs after each ApplySort.
    Init(m_binding, 0);
}

BrowseHeaderSort::~BrowseHeaderSort()
{
    // m_binding is null once the header, its parent, has been deleted.
    if (m_binding)
        m_binding->attach(nullptr);
}

void BrowseHeaderSort::ApplySort(const QString& order)
{
    // The first queued column, 0-based: a queue starting at column 3 gives 2. An empty order, as
    // after Shift+click, gives -1.
    const int column = order.isEmpty() || sortQueue().empty() ? -1 : sortQueue().front().LISTSORTCOLUMN - 1;
    m_apply(order, column);
}

} // namespace VelmoraDll
