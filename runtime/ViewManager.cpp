#include "runtime/ViewManager.h"

#include "runtime/CallOut.h"

namespace vrt {

int ViewManager::orderKey() const
{
    // Without an order the view reads in record-number order.
    return m_key >= 0 || !m_order.empty() ? m_key : m_file.FILE->primaryKey();
}

int ViewManager::Open()
{
    m_opened = true;
    // The steps of a reset may be a derived view's, which may end this view: it is then not open.
    return CallOut(*this).answerOr(int(NotOpenError), [&] { return Reset(); });
}

int ViewManager::ApplyRange() { return m_rangeKey >= 0 ? m_file.SetRange(m_rangeKey, m_rangeComponents) : NoError; }

int ViewManager::ApplyFilter() { return m_filter.empty() ? NoError : m_file.SetFilter(m_filter); }

int ViewManager::Reset() { return CallOut(*this).answerOr(int(NotOpenError), [&] { return Reset(false); }); }

int ViewManager::Reset(bool fromBuffer)
{
    const int key = orderKey();
    int rc = key >= 0 ? (fromBuffer ? m_file.SetFrom(key) : m_file.Set(key)) : m_file.SetOrder(m_order);
    if (rc == NoError)
        rc = CallOut(*this).answerOr(int(NotOpenError), [&] { return ApplyRange(); });
    if (rc == NoError)
        rc = CallOut(*this).answerOr(int(NotOpenError), [&] { return ApplyFilter(); });
    return rc;
}

} // namespace vrt
