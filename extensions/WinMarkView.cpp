#include "extensions/WinMarkView.h"

#include "runtime/BrowseView.h"
#include "runtime/CallOut.h"

#include <QHeaderView>
#include <QKeyEvent>
#include <QMouseEvent>

namespace ext {

WinMarkView::WinMarkView(vrt::BrowseView& view, WINMARKCLASS& marks)
    : QObject(&view), m_view(view), m_marks(&marks), m_delegate(new WinMarkDelegate(marks, this))
{
    m_view.setItemDelegate(m_delegate);
    m_view.installEventFilter(this);
    m_view.viewport()->installEventFilter(this);
    m_marks->setWatcher(this);
    vrt::Browse& browse = m_view.browse();
    // The marks' hooks may end them or this view: nothing of either is touched after.
    browse.popup().addItem(QStringLiteral("Označi sve"), QStringLiteral("MarkAll"), [this] {
        if (m_marks && CallOut(this).survives([&] { m_marks->MARKALL(); }))
            m_view.syncSelection();
    });
    browse.popup().addItem(QStringLiteral("Obriši označene"), QStringLiteral("DeleteMarked"), [this] {
        if (m_marks && CallOut(this).survives([&] { m_marks->DELETEMARKEDRECORDS(); }))
            m_view.syncSelection();
    });
}

void WinMarkView::changed()
{
    m_view.viewport()->update();
}

void WinMarkView::marksGone()
{
    m_marks = nullptr;
    m_delegate->forgetMarks();
    m_view.viewport()->update();
}

WinMarkView::~WinMarkView()
{
    if (m_marks)
        m_marks->setWatcher(nullptr);
}

int WinMarkView::pageRows() const
{
    const int height = m_view.verticalHeader()->defaultSectionSize();
    return height > 0 ? std::max(1, m_view.viewport()->height() / height - 1) : 10;
}

bool WinMarkView::eventFilter(QObject* watched, QEvent* event)
{
    // A view on its way out still passes events through here, when it is no longer a view:
    // it is looked at only for the events the marks take.
    if (!m_marks || (event->type() != QEvent::MouseButtonPress && event->type() != QEvent::KeyPress))
        return false;
    // Once a hook ended this view (with its window), the event is taken: Qt would hand it to
    // the view next.
    if (watched == m_view.viewport() && event->type() == QEvent::MouseButtonPress) {
        auto* mouse = static_cast<QMouseEvent*>(event);
        if (mouse->button() != Qt::LeftButton)
            return false;
        const int row = m_view.rowAt(mouse->position().toPoint().y());
        if (row < 0)
            return false;
        if (!CallOut(this).survives([&] { m_marks->click(row, mouse->modifiers()); }))
            return true;
        m_view.syncSelection();
        m_view.setFocus();
        return true; // the view's own selection would only follow the click
    }
    if (watched == &m_view && event->type() == QEvent::KeyPress) {
        auto* key = static_cast<QKeyEvent*>(event);
        if (key->key() == Qt::Key_Delete && m_marks->MARKQ.size() > 0) {
            if (CallOut(this).survives([&] { m_marks->DELETEMARKEDRECORDS(); }))
                m_view.syncSelection();
            return true;
        }
        bool taken = false;
        if (!CallOut(this).survives([&] { taken = m_marks->takeKey(key->key(), key->modifiers(), pageRows()); }))
            return true;
        if (taken) {
            m_view.syncSelection();
            return true;
        }
    }
    return false;
}

void WinMarkDelegate::initStyleOption(QStyleOptionViewItem* option, const QModelIndex& index) const
{
    QStyledItemDelegate::initStyleOption(option, index);
    if (m_marks && m_marks->SETQUEUERECORD(index.row()))
        option->state |= QStyle::State_Selected;
    else
        option->state &= ~QStyle::State_Selected;
}

} // namespace ext
