#include "extensions/DragLink.h"

#include "data/Globals.h"
#include "runtime/Browse.h"
#include "runtime/BrowseView.h"
#include "runtime/Dialogs.h"
#include "runtime/FileManager.h"
#include "runtime/KeptRecord.h"
#include "runtime/RelationManager.h"
#include "runtime/ViewManager.h"
#include "runtime/CallOut.h"
#include "runtime/HeldWindow.h"

#include <QAbstractItemView>
#include <QApplication>
#include <QDrag>
#include <QDragEnterEvent>
#include <QDropEvent>
#include <QJsonDocument>
#include <QJsonObject>
#include <QStringList>
#include <QMimeData>
#include <QPixmap>

#include <algorithm>
#include <utility>
#include <QMouseEvent>
#include <QRandomGenerator>

namespace SDD {

QString DRAGANDDROPCLASS::mimeType()
{
    return QStringLiteral("application/x-velmora-drag-id");
}

QString DRAGANDDROPCLASS::recordMimeType()
{
    return QStringLiteral("application/x-velmora-drag-record");
}

QString DRAGANDDROPCLASS::databaseIdentity()
{
    return QString::fromStdString(GLO::OWNER);
}

DRAGANDDROPCLASS::~DRAGANDDROPCLASS()
{
    KILL();
}

void DRAGANDDROPCLASS::INIT(QAbstractItemView* dragControl, QAbstractItemView* dropControl, const QString& id)
{
    ID = id.trimmed().isEmpty() ? QStringLiteral(" ") : id.trimmed();
    DRAGCONTROL = dragControl;
    DROPCONTROL = dropControl;
    if (dragControl)
        dragControl->viewport()->installEventFilter(this);
    if (dropControl) {
        dropControl->setAcceptDrops(true);
        dropControl->viewport()->setAcceptDrops(true);
        dropControl->viewport()->installEventFilter(this);
    }
}

void DRAGANDDROPCLASS::INIT(QAbstractItemView* dragControl, QAbstractItemView* dropControl, const QString& id,
                            const QString& dragCursor, const QString& dropCursor)
{
    INIT(dragControl, dropControl, id);
    DRAGCURSOR = dragCursor.trimmed();
    DROPCURSOR = dropCursor.trimmed();
}

void DRAGANDDROPCLASS::KILL()
{
    SHOWBARS(true);
    if (DRAGCONTROL)
        DRAGCONTROL->viewport()->removeEventFilter(this);
    if (DROPCONTROL)
        DROPCONTROL->viewport()->removeEventFilter(this);
    DRAGCONTROL = nullptr;
    DROPCONTROL = nullptr;
    DRAGCURSOR.clear();
    DROPCURSOR.clear();
}

void DRAGANDDROPCLASS::SHOWBARS(bool show)
{
    if (show) {
        for (Bar& b : m_hiddenBars)
            if (b.view)
                b.view->setPalette(b.palette);
        m_hiddenBars.clear();
        return;
    }
    for (QAbstractItemView* v : {DRAGCONTROL.data(), DROPCONTROL.data()}) {
        if (!v || std::any_of(m_hiddenBars.begin(), m_hiddenBars.end(), [v](const Bar& b) { return b.view == v; }))
            continue;
        m_hiddenBars.push_back({v, v->palette()});
        // The bar painted as the rows are: the selection itself stays.
        QPalette p = v->palette();
        for (const auto group : {QPalette::Active, QPalette::Inactive}) {
            p.setColor(group, QPalette::Highlight, p.color(group, QPalette::Base));
            p.setColor(group, QPalette::HighlightedText, p.color(group, QPalette::Text));
        }
        v->setPalette(p);
    }
}

QString DRAGANDDROPCLASS::cursorFor(const QString& targetId) const
{
    if (DRAGCURSOR.isEmpty() && DROPCURSOR.isEmpty())
        return {};
    return targetId == ID ? DROPCURSOR : DRAGCURSOR;
}

QVariant DRAGANDDROPCLASS::keyOfRow(int row) const
{
    if (!DRAGCONTROL || !DRAGCONTROL->model() || row < 0 || row >= DRAGCONTROL->model()->rowCount())
        return {};
    if (auto* browse = qobject_cast<vrt::BrowseView*>(DRAGCONTROL.data()))
        return browse->browse().model().idAt(row);
    return DRAGCONTROL->model()->index(row, 0).data(Qt::UserRole);
}

QString DRAGANDDROPCLASS::senderIdentity() const
{
    return QStringLiteral("%1:%2").arg(QCoreApplication::applicationPid()).arg(quintptr(DRAGCONTROL.data()), 0, 16);
}

QMimeData* DRAGANDDROPCLASS::dragData(int row) const
{
    // A class of the program answers the key, and may end this pair while it does.
    QVariant key;
    if (!CallOut(this).survives([&] { key = keyOfRow(row); }))
        return nullptr;
    auto* data = new QMimeData;
    data->setData(mimeType(), ID.toUtf8());
    QJsonObject record;
    record.insert(QStringLiteral("sender"), senderIdentity());
    record.insert(QStringLiteral("database"), databaseIdentity());
    record.insert(QStringLiteral("row"), row);
    if (key.isValid())
        record.insert(QStringLiteral("key"), QJsonValue::fromVariant(key));
    data->setData(recordMimeType(), QJsonDocument(record).toJson(QJsonDocument::Compact));
    return data;
}

bool DRAGANDDROPCLASS::startDrag()
{
    QMimeData* data = dragData(m_pressRow);
    if (!data)
        return false;
    // The drag runs a loop of its own, where the drop's handler may delete the list it started
    // from, and with it the drag: so it lives on the heap and goes with the list.
    vrt::HeldWindow<QDrag> drag(DRAGCONTROL.data());
    drag->setMimeData(data);
    // Only this pair's targets take the drop: over them the drop cursor, elsewhere the drag one.
    const QPixmap dropCursor(DROPCURSOR), dragCursor(DRAGCURSOR);
    if (!dropCursor.isNull()) {
        drag->setDragCursor(dropCursor, Qt::MoveAction);
        drag->setDragCursor(dropCursor, Qt::CopyAction);
    }
    if (!dragCursor.isNull())
        drag->setDragCursor(dragCursor, Qt::IgnoreAction);
    return CallOut(this).survives([&] { drag->exec(Qt::MoveAction | Qt::CopyAction); });
}

bool DRAGANDDROPCLASS::takeDrop(const QMimeData* data, const QPoint& pos)
{
    if (!data || !DROPCONTROL || QString::fromUtf8(data->data(mimeType())) != ID)
        return false;
    const QJsonObject record = QJsonDocument::fromJson(data->data(recordMimeType())).object();
    // A record of another database, or none named: nothing here is that record.
    if (record.value(QStringLiteral("database")).toString() != databaseIdentity() || !record.contains(QStringLiteral("key")))
        return false;
    DRAGGEDKEY = record.value(QStringLiteral("key")).toVariant();
    if (DRAGGEDKEY.typeId() == QMetaType::Double)
        DRAGGEDKEY = QVariant(qint64(DRAGGEDKEY.toDouble()));
    DRAGGEDROW = -1;
    if (record.value(QStringLiteral("sender")).toString() == senderIdentity()) {
        const int row = record.value(QStringLiteral("row")).toInt(-1);
        QVariant key;
        if (!CallOut(this).survives([&] { key = keyOfRow(row); }))
            return true;
        if (key == DRAGGEDKEY)
            DRAGGEDROW = row;
    }
    DROPPOS = pos;
    // The list's selection handlers, DRAG and DROP are the program's: any of them may end this
    // object or its window. The drop is taken whatever they deleted; nothing of this is used
    // after the one that did.
    if (SETSELECTED) {
        const QModelIndex at = DROPCONTROL->indexAt(pos);
        if (at.isValid() && !CallOut(this).survives([&] { DROPCONTROL->setCurrentIndex(at); }))
            return true;
    }
    // The drag ends on a matching target, then the drop is taken: the dragged record is
    // loaded before the link is made from it.
    if (CallOut(this).survives([&] { DRAG(); }))
        CallOut(this).survives([&] { DROP(); });
    return true;
}

bool DRAGANDDROPCLASS::dropRow(int row, const QPoint& pos)
{
    std::unique_ptr<QMimeData> data(dragData(row));
    return takeDrop(data.get(), pos);
}

bool DRAGANDDROPCLASS::eventFilter(QObject* watched, QEvent* event)
{
    // A view being destroyed still sends its children's events through here while it is half
    // gone: the views are looked at only for the events this class takes.
    switch (event->type()) {
    case QEvent::MouseButtonPress:
    case QEvent::MouseMove:
    case QEvent::DragEnter:
    case QEvent::DragMove:
    case QEvent::Drop:
        break;
    default:
        return QObject::eventFilter(watched, event);
    }
    if (DRAGCONTROL && watched == DRAGCONTROL->viewport()) {
        if (event->type() == QEvent::MouseButtonPress) {
            auto* m = static_cast<QMouseEvent*>(event);
            if (m->button() == Qt::LeftButton) {
                m_pressAt = m->position().toPoint();
                const QModelIndex at = DRAGCONTROL->indexAt(m_pressAt);
                m_pressRow = at.isValid() ? at.row() : -1;
            }
        } else if (event->type() == QEvent::MouseMove) {
            auto* m = static_cast<QMouseEvent*>(event);
            if ((m->buttons() & Qt::LeftButton) && m_pressRow >= 0 &&
                (m->position().toPoint() - m_pressAt).manhattanLength() >= QApplication::startDragDistance()) {
                if (startDrag())
                    m_pressRow = -1;
                return true;
            }
        }
    }
    if (DROPCONTROL && watched == DROPCONTROL->viewport()) {
        if (event->type() == QEvent::DragEnter || event->type() == QEvent::DragMove) {
            auto* d = static_cast<QDragMoveEvent*>(event);
            if (QString::fromUtf8(d->mimeData()->data(mimeType())) == ID) {
                d->acceptProposedAction();
                return true;
            }
        } else if (event->type() == QEvent::Drop) {
            auto* d = static_cast<QDropEvent*>(event);
            if (takeDrop(d->mimeData(), d->position().toPoint())) {
                d->acceptProposedAction();
                return true;
            }
        }
    }
    return QObject::eventFilter(watched, event);
}

// ---------------------------------------------------------------------------------------------

namespace {

// A field of the record buffer as text, and back.
QString fieldText(vrt::FileManager& fm, int field)
{
    const vrt::FieldDesc& f = fm.FILE->fields[size_t(field)];
    switch (f.kind) {
    case vrt::FieldKind::Long:
    case vrt::FieldKind::Date:
    case vrt::FieldKind::Time: return QString::number(*static_cast<int32_t*>(f.at(fm.BUFFER)));
    case vrt::FieldKind::Byte: return QString::number(*static_cast<uint8_t*>(f.at(fm.BUFFER)));
    case vrt::FieldKind::Text:
    case vrt::FieldKind::Decimal: return QString::fromStdString(*static_cast<std::string*>(f.at(fm.BUFFER)));
    default: return {};
    }
}

// False (and nothing set) when the text does not fit the field.
bool setFieldText(vrt::FileManager& fm, int field, const QString& value)
{
    const vrt::FieldDesc& f = fm.FILE->fields[size_t(field)];
    switch (f.kind) {
    case vrt::FieldKind::Long:
    case vrt::FieldKind::Date:
    case vrt::FieldKind::Time: *static_cast<int32_t*>(f.at(fm.BUFFER)) = value.toInt(); break;
    case vrt::FieldKind::Byte: *static_cast<uint8_t*>(f.at(fm.BUFFER)) = uint8_t(value.toUInt()); break;
    case vrt::FieldKind::Text:
    case vrt::FieldKind::Decimal:
        if (f.maxChars() >= 0 && value.size() > f.maxChars())
            return false;
        *static_cast<std::string*>(f.at(fm.BUFFER)) = value.toStdString();
        break;
    default: break;
    }
    return true;
}

int fieldOf(vrt::FileManager* fm, const QString& label)
{
    if (!fm)
        return -1;
    const QString prefix = label.section(QLatin1Char(':'), 0, 0);
    if (prefix.compare(QString::fromStdString(fm->FILE->prefix), Qt::CaseInsensitive) != 0)
        return -1;
    return fm->FILE->fieldIndex(label.section(QLatin1Char(':'), 1).toStdString());
}

// The two directions of a relation, each a drag-and-drop pair that calls back.
class Direction : public DRAGANDDROPCLASS {
public:
    Direction(M2M_CLASS& owner, bool forward) : m_owner(owner), m_forward(forward) {}
    void DRAG() override
    {
        if (m_forward)
            m_owner.PREJOIN();
        else
            m_owner.SEPARATE();
    }
    void DROP() override
    {
        if (m_forward)
            m_owner.JOIN();
    }

private:
    M2M_CLASS& m_owner;
    bool m_forward;
};

} // namespace

M2M_CLASS::~M2M_CLASS()
{
    // The lists may be gone already: only the drag-and-drop objects go here.
    FWDMGR.reset();
    BWDMGR.reset();
}

void M2M_CLASS::INIT(std::function<QString()> filterExpr, std::function<QString()> parentLinks)
{
    m_filter = std::move(filterExpr);
    m_parentLinks = std::move(parentLinks);
}

void M2M_CLASS::ADDENTITY(const QString& side, const Side& entity)
{
    if (side == QLatin1String("F"))
        F = entity;
    else if (side == QLatin1String("T"))
        T = entity;
}

bool M2M_CLASS::ADDPAIR(const QString& left, const QString& right)
{
    const int l = fieldOf(F.FM, left);
    const int r = fieldOf(T.FM, right);
    if (l < 0 || r < 0)
        return false;
    m_pairs.push_back({l, r, {}});
    return true;
}

void M2M_CLASS::INITDD(bool bothWays)
{
    const QString id = QStringLiteral("SDD%1").arg(QRandomGenerator::global()->bounded(100000, 1000000));
    auto forward = std::make_unique<Direction>(*this, true);
    forward->INIT(F.C, T.C, id + QLatin1Char('F'));
    FWDMGR = std::move(forward);
    if (bothWays) {
        auto backward = std::make_unique<Direction>(*this, false);
        backward->INIT(T.C, F.C, id + QLatin1Char('B'));
        BWDMGR = std::move(backward);
    }
    // The "to" list is read again when its parent changes (and after every link and unlink):
    // the "from" list then leaves out what the expression finds linked, and only that.
    if (m_filter && T.B && F.B) {
        QObject::connect(&T.B->model(), &QAbstractItemModel::modelReset, FWDMGR.get(), [this] { followParent(); });
        // Taken up once the list has done reading, which it is in the middle of here.
        QObject::connect(&F.B->model(), &QAbstractItemModel::modelReset, FWDMGR.get(), [this] { followSearch(); },
                         Qt::QueuedConnection);
        followParent();
    }
}

void M2M_CLASS::followParent()
{
    if (!F.B || !F.FM || !T.FM || !m_filter)
        return;
    // A record leaves the list when the expression finds a link of it, whatever the "to" list
    // shows now (a search there narrows what it shows, not what is linked). Each record the
    // list's own filter shows is asked.
    vrt::BrowseQuery own = F.B->query();
    own.filter = ownFromFilter();
    vrt::BrowseSource& source = F.B->source();
    std::vector<qint64> ids;
    if (!source.fetchIds(own, ids)) {
        ids.clear();
        for (const vrt::BrowseRow& row : source.fetchRows(own))
            ids.push_back(row.id.toLongLong());
    }
    std::set<qint64> hidden;
    if (m_parentLinks) {
        hidden = linkedToParent(ids);
    } else {
        // The "from" file's buffer is the "from" list's: it is kept as it was.
        const vrt::KeptRecord kept(*F.FM);
        for (const qint64 id : ids)
            if (source.load(QVariant(id)) && ISUSED())
                hidden.insert(id);
    }
    if (hidden != m_hidden || F.B->filter() != m_applied) {
        m_hidden = std::move(hidden);
        showFrom();
    }
}

std::set<qint64> M2M_CLASS::linkedToParent(const std::vector<qint64>& ids)
{
    // The pairs' values of every link of the parent.
    std::set<QStringList> links;
    {
        const vrt::KeptRecord kept(*T.FM);
        vrt::ViewManager view(*T.FM);
        const QString parent = m_parentLinks();
        if (!parent.trimmed().isEmpty())
            view.SetFilter(parent.toStdString());
        if (view.Open() == vrt::NoError) {
            while (view.Next() == vrt::NoError) {
                QStringList values;
                for (const Pair& p : m_pairs)
                    values << fieldText(*T.FM, p.right);
                links.insert(values);
            }
        }
        view.Close();
    }
    std::set<qint64> linked;
    if (links.empty())
        return linked;
    // A link made of the "from" record's own id names it; other pairs are read from the record.
    const int pk = F.FM->FILE->primaryKey();
    const int idField = pk < 0 ? -1 : F.FM->FILE->keys[size_t(pk)].components.front().field;
    if (m_pairs.size() == 1 && m_pairs.front().left == idField) {
        for (const qint64 id : ids)
            if (links.count(QStringList{QString::number(id)}))
                linked.insert(id);
        return linked;
    }
    const vrt::KeptRecord kept(*F.FM);
    for (const qint64 id : ids) {
        if (!F.B->source().load(QVariant(id)))
            continue;
        QStringList values;
        for (const Pair& p : m_pairs)
            values << fieldText(*F.FM, p.left);
        if (links.count(values))
            linked.insert(id);
    }
    return linked;
}

void M2M_CLASS::followSearch()
{
    if (m_fromFilterKept && F.B && F.B->filter() != m_applied)
        showFrom();
}

QString M2M_CLASS::ownFromFilter()
{
    // Read fresh each time: a filter set on the list since (a user's search) is its own now.
    const QString now = F.B->filter();
    if (!m_fromFilterKept || now != m_applied) {
        m_fromFilter = now;
        m_fromFilterKept = true;
    }
    return m_fromFilter;
}

bool M2M_CLASS::ISUSED()
{
    if (!m_filter || !T.FM)
        return false;
    const QString filter = m_filter();
    if (filter.trimmed().isEmpty())
        return false;
    // The link file's buffer is the "to" list's: it is kept as it was.
    const vrt::KeptRecord kept(*T.FM);
    vrt::ViewManager view(*T.FM);
    view.SetFilter(filter.toStdString());
    const bool used = view.Open() == vrt::NoError && view.Next() == vrt::NoError;
    view.Close();
    return used;
}

void M2M_CLASS::copyLeftToBuffer()
{
    for (Pair& p : m_pairs)
        p.buffered = fieldText(*F.FM, p.left);
}

bool M2M_CLASS::copyBufferToRight()
{
    for (const Pair& p : m_pairs) {
        if (!setFieldText(*T.FM, p.right, p.buffered)) {
            // A link made of a cut value would be a link to something else.
            const QString text = QStringLiteral("The value \"%1\" does not fit %2, so no link is made.")
                                     .arg(p.buffered, QString::fromStdString(T.FM->FILE->fieldLabel(p.right)));
            // While the box is open the program's handlers run; the caller checks this link is still there.
            CallOut(*this).survives([&] { vrt::message(text, QStringLiteral("Link"), vrt::Icon::Exclamation); });
            return false;
        }
    }
    return true;
}

void M2M_CLASS::copyRightToBuffer()
{
    for (Pair& p : m_pairs)
        p.buffered = fieldText(*T.FM, p.right);
}

void M2M_CLASS::PREJOIN()
{
    if (!F.B || !F.FM || !FWDMGR)
        return;
    m_dragged = false;
    const QVariant key = FWDMGR->DRAGGEDKEY;
    if (!key.isValid() || !F.B->source().load(key))
        return;
    copyLeftToBuffer();
    m_dragged = true;
}

void M2M_CLASS::JOIN()
{
    // Only a record the drag named and that was found makes a link, and only once: a record
    // the expression finds linked already (dropped from elsewhere) gets no second link.
    if (!T.FM || !T.B || !FWDMGR || !std::exchange(m_dragged, false) || ISUSED())
        return;
    // The data layer stores a primed record at once: the link exists from here on, and a
    // refused link takes its number back.
    T.FM->clearBuffer();
    if (!CallOut(*this).survives([&] { primeLink(); }))
        return;
    if (T.FM->PrimeRecord(true) != vrt::NoError)
        return;
    bool refused = false;
    if (!CallOut(*this).survives([&] { refused = !copyBufferToRight(); }))
        return;
    // The program's hook may delete this link.
    if (!refused && !CallOut(*this).survives([&] { refused = BEFOREJOINING(); }))
        return;
    if (refused || T.FM->Update() != vrt::NoError) {
        T.FM->CancelAutoInc(T.RM);
        return;
    }
    T.B->resetFromView(); // the "from" list follows (followParent)
}

void M2M_CLASS::SEPARATE()
{
    if (!T.B || !T.FM || !BWDMGR)
        return;
    const QVariant key = BWDMGR->DRAGGEDKEY;
    if (!key.isValid() || !T.B->source().load(key))
        return;
    if (m_filter)
        copyRightToBuffer();
    bool refused = true;
    if (!CallOut(*this).survives([&] { refused = BEFORESEPARATING(); }) || refused)
        return;
    const int rc = T.RM ? T.RM->Delete(false) : T.FM->DeleteRecord();
    if (rc != vrt::NoError)
        return;
    // The "from" record comes back once no link of it to this parent is left (followParent).
    T.B->resetFromView();
}

void M2M_CLASS::showFrom()
{
    if (!F.B || !F.FM)
        return;
    const int pk = F.FM->FILE->primaryKey();
    const int field = pk < 0 ? -1 : F.FM->FILE->keys[size_t(pk)].components.front().field;
    QString filter = ownFromFilter();
    if (field >= 0 && !m_hidden.empty()) {
        QStringList ids;
        for (const qint64 id : m_hidden)
            ids << QString::number(id);
        const QString hide = QStringLiteral("NOT (INLIST(%1, %2) <> 0)")
                                 .arg(QString::fromStdString(F.FM->FILE->fieldLabel(field)), ids.join(QStringLiteral(", ")));
        filter = filter.trimmed().isEmpty() ? hide : QStringLiteral("(%1) AND %2").arg(filter, hide);
    }
    m_applied = filter;
    F.B->setFilter(filter);
    F.B->resetFromView();
}

void M2M_CLASS::KILL()
{
    if (m_fromFilterKept && F.B) {
        F.B->setFilter(ownFromFilter());
        m_fromFilterKept = false;
    }
    m_hidden.clear();
    FWDMGR.reset();
    BWDMGR.reset();
}

} // namespace SDD
