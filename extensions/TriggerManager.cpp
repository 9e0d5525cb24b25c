/*
 * Connects the file manager's callbacks to the PRE and POST hooks of a derived trigger. SETUP
 * registers once with one table declaration. functionCalled runs the PRE hook before a write,
 * writeDone runs the POST hook after it, and functionDone copies each row read, per FileManager,
 * when previous buffers are kept; functionCalled then exposes that copy as PREVIOUSBUFFER. BUFFER,
 * PREVIOUSBUFFER and RESULT are set under the recursive mutex just before a hook runs, so they
 * hold only during that hook. KILL undoes SETUP and also runs from the destructor.
 */
#include "extensions/TriggerManager.h"

#include "runtime/CallOut.h"

namespace ext {

TRIGGERMANAGER::~TRIGGERMANAGER()
{
    KILL();
}

void TRIGGERMANAGER::SETUP(const vrt::TableDesc& file, bool savePreviousBuffer)
{
    // While attached, a further SETUP is ignored; only KILL makes room for a new one.
    if (FILE)
        return;
    FILE = &file;
    SAVEPREVIOUSBUFFER = savePreviousBuffer;
    // The map is made whether or not previous buffers are kept; functionDone checks the flag
    // before filling it.
    m_previous = std::make_unique<std::map<vrt::FileManager*, std::shared_ptr<void>>>();
    // Registration comes last, so the first callback finds FILE and the flag already set.
    vrt::FileManager::registerCallback(file, this);
}

void TRIGGERMANAGER::KILL()
{
    if (!FILE)
        return;
    vrt::FileManager::unregisterCallback(*FILE, this);
    FILE = nullptr;
    // The map is dropped under the lock, so a functionDone running on another thread either
    // finishes first or finds it null.
    std::lock_guard lock(*m_mutex);
    m_previous.reset();
}

// The default hooks accept every operation and leave the code and message untouched.
bool TRIGGERMANAGER::PREINSERT(int&, QString&) { return true; }
bool TRIGGERMANAGER::POSTINSERT(int&, QString&) { return true; }
bool TRIGGERMANAGER::PREUPDATE(int&, QString&) { return true; }
bool TRIGGERMANAGER::POSTUPDATE(int&, QString&) { return true; }
bool TRIGGERMANAGER::PREDELETE(int&, QString&) { return true; }
bool TRIGGERMANAGER::POSTDELETE(int&, QString&) { return true; }

bool TRIGGERMANAGER::functionCalled(vrt::FileOperation op, vrt::FileManager& file, int& errorCode,
                                    std::string& errorText)
{
    // The local copy keeps the mutex alive even if the hook deletes this trigger, so the lock
    // guard still unlocks a live mutex.
    const std::shared_ptr<std::recursive_mutex> mutex = m_mutex;
    std::lock_guard lock(*mutex);
    BUFFER = file.BUFFER;
    PREVIOUSBUFFER = nullptr;
    // PREVIOUSBUFFER is set only when rows are kept and this same FileManager has read one;
    // otherwise it stays null.
    if (SAVEPREVIOUSBUFFER && m_previous) {
        const auto it = m_previous->find(&file);
        if (it != m_previous->end())
            PREVIOUSBUFFER = it->second.get();
    }
    RESULT = 0;
    QString message;
    bool go = true;
    // The hook may delete this trigger: only the answer is used after it.
    CallOut(*this).survives([&] {
        switch (op) {
        case vrt::FileOperation::Insert: go = PREINSERT(errorCode, message); break;
        case vrt::FileOperation::Update: go = PREUPDATE(errorCode, message); break;
        case vrt::FileOperation::Delete: go = PREDELETE(errorCode, message); break;
        // Reads have no PRE hook, so go stays true.
        case vrt::FileOperation::Read: break;
        }
    });
    // errorText is overwritten on every call, and becomes empty when the hook set no message.
    errorText = message.toStdString();
    return go;
}

void TRIGGERMANAGER::functionDone(vrt::FileOperation op, vrt::FileManager& file, int result)
{
    // Writes go to writeDone. Its answer and error outputs are dropped here, since this callback
    // returns nothing.
    if (op != vrt::FileOperation::Read) {
        int code = 0;
        std::string text;
        writeDone(op, file, result, code, text);
        return;
    }
    std::lock_guard lock(*m_mutex);
    // The row as read: kept per manager (one per thread and declaration).
    if (SAVEPREVIOUSBUFFER && m_previous && FILE && FILE->ops.make) {
        // operator[] inserts an empty slot on the first read through a manager, and the row is
        // allocated only then. The deleter captures the declaration, so the row is destroyed
        // through the same ops even after KILL resets FILE.
        auto& slot = (*m_previous)[&file];
        if (!slot) {
            const vrt::TableDesc* desc = FILE;
            slot = std::shared_ptr<void>(desc->ops.make(), [desc](void* p) { desc->ops.destroy(p); });
        }
        // The copy is overwritten on every read, so PREVIOUSBUFFER is the last row that manager
        // read.
        FILE->ops.copy(slot.get(), file.BUFFER);
    }
}

bool TRIGGERMANAGER::writeDone(vrt::FileOperation op, vrt::FileManager& file, int result, int& errorCode,
                               std::string& errorText)
{
    const std::shared_ptr<std::recursive_mutex> mutex = m_mutex;
    std::lock_guard lock(*mutex);
    BUFFER = file.BUFFER;
    // RESULT is set for the POST hooks. PREVIOUSBUFFER is not reset here, so it keeps what
    // functionCalled set.
    RESULT = result;
    QString message;
    bool go = true;
    CallOut(*this).survives([&] {
        switch (op) {
        case vrt::FileOperation::Insert: go = POSTINSERT(errorCode, message); break;
        case vrt::FileOperation::Update: go = POSTUPDATE(errorCode, message); break;
        case vrt::FileOperation::Delete: go = POSTDELETE(errorCode, message); break;
        case vrt::FileOperation::Read: break;
        }
    });
    errorText = message.toStdString();
    return go;
}

} // namespace ext
