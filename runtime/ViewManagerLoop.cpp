#include "runtime/ViewManagerLoop.h"

#include "runtime/CallOut.h"

namespace MH {

int VIEWMANAGER::Open()
{
    if (BLOCKOPEN)
        return vrt::NoError;
    BLOCKOPEN = true;
    // Each step may be a derived view's and may end this view: it then answers not open.
    int rc = vrt::NotOpenError;
    if (!CallOut(m_life).survives([&] { rc = vrt::ViewManager::Open(); }))
        return vrt::NotOpenError;
    if (rc == vrt::NoError && !CallOut(m_life).survives([&] { rc = ApplyRange(); }))
        return vrt::NotOpenError;
    if (rc == vrt::NoError && !CallOut(m_life).survives([&] { rc = Reset(); }))
        return vrt::NotOpenError;
    BLOCKOPEN = false;
    return rc;
}

int VIEWMANAGER::Reset(bool fromBuffer)
{
    if (BLOCKRESET)
        return vrt::NoError;
    BLOCKRESET = true;
    int rc = vrt::NotOpenError;
    if (!CallOut(m_life).survives([&] { rc = vrt::ViewManager::Reset(fromBuffer); }))
        return vrt::NotOpenError;
    BLOCKRESET = false;
    return rc;
}

void VIEWMANAGER::Kill()
{
    if (CallOut(m_life).survives([&] { Close(); }))
        vrt::ViewManager::Kill();
}

int VIEWMANAGER::reread(int status)
{
    vrt::FileManager& file = Primary();
    if (status != vrt::NoError || file.TryFetch(file.FILE->primaryKey()) == vrt::NoError)
        return status;
    file.clearBuffer();
    return vrt::RecordNotAvailable;
}

int VIEWMANAGER::NEXT(bool rereadRecord)
{
    const int status = CallOut(m_life).answerOr(int(vrt::NotOpenError), [&] { return Next(); });
    if (status == vrt::NotOpenError)
        return status; // the view may have gone with the step
    return rereadRecord ? reread(status) : status;
}

int VIEWMANAGER::PREVIOUS(bool rereadRecord)
{
    const int status = CallOut(m_life).answerOr(int(vrt::NotOpenError), [&] { return Previous(); });
    if (status == vrt::NotOpenError)
        return status; // the view may have gone with the step
    return rereadRecord ? reread(status) : status;
}

uint8_t VIEWMANAGER::RUN(bool rereadRecord, int direction, bool once)
{
    // Every step may be the program's and may delete this view (its record handler most of
    // all): the loop answers what it took and touches nothing of it after.
    uint8_t taken = 0;
    int status = vrt::NoError;
    if (!CallOut(m_life).survives([&] { status = Open(); }))
        return taken;
    if (status == vrt::NoError) {
        for (;;) {
            if (!CallOut(m_life).survives([&] { status = direction > 0 ? NEXT(rereadRecord) : PREVIOUS(rereadRecord); }))
                return taken;
            if (status != vrt::NoError)
                break;
            if (!CallOut(m_life).survives([&] { taken = TAKERECORD(); }))
                return taken;
            if (once || taken != 0)
                break;
        }
    }
    CallOut(m_life).survives([&] { Close(); });
    return taken;
}

} // namespace MH
