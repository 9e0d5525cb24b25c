#pragma once
#include <QString>

#include <map>
#include <memory>
#include <mutex>

#include "runtime/LifeToken.h"
#include "runtime/FileManager.h"

// Before-and-after hooks on every insert, update and delete made through the file and
// relation managers of one table declaration, on every thread. A derived class puts its rules
// in the PRE hooks: answering false refuses the operation, which then fails with the hook's
// error code and text. A POST hook that answers false makes the operation, which was made,
// answer its error code and text. The rows a relation manager's delete takes with it reach
// the hooks of their own table one by one, and a refusal there keeps the whole delete from
// happening. Writes that bypass the managers (statements written by hand, another program
// such as Korbelsteen) are not seen.
namespace ext {

class TRIGGERMANAGER : public vrt::FileCallback, public LifeToken {
public:
    TRIGGERMANAGER() = default;
    ~TRIGGERMANAGER() override;
    TRIGGERMANAGER(const TRIGGERMANAGER&) = delete;
    TRIGGERMANAGER& operator=(const TRIGGERMANAGER&) = delete;

    // Attaches to `file`; with `savePreviousBuffer` keeps a copy of each row as it was read,
    // for the update hooks. A second SETUP changes nothing.
    void SETUP(const vrt::TableDesc& file, bool savePreviousBuffer = false);
    void KILL();

    virtual bool PREINSERT(int& errorCode, QString& errorMessage);
    virtual bool POSTINSERT(int& errorCode, QString& errorMessage);
    virtual bool PREUPDATE(int& errorCode, QString& errorMessage);
    virtual bool POSTUPDATE(int& errorCode, QString& errorMessage);
    virtual bool PREDELETE(int& errorCode, QString& errorMessage);
    virtual bool POSTDELETE(int& errorCode, QString& errorMessage);

    // During a hook: the record being written (the calling thread's buffer) and, with
    // SAVEPREVIOUSBUFFER, the row as that thread last read it.
    void* BUFFER = nullptr;
    const void* PREVIOUSBUFFER = nullptr;
    const vrt::TableDesc* FILE = nullptr;
    bool SAVEPREVIOUSBUFFER = false;
    // The result of the operation, for the POST hooks.
    int RESULT = 0;

    // vrt::FileCallback
    bool functionCalled(vrt::FileOperation op, vrt::FileManager& file, int& errorCode, std::string& errorText) override;
    void functionDone(vrt::FileOperation op, vrt::FileManager& file, int result) override;
    bool writeDone(vrt::FileOperation op, vrt::FileManager& file, int result, int& errorCode,
                   std::string& errorText) override;

private:
    // Recursive: a hook may KILL its own trigger, on the thread that holds it. Shared: a hook
    // may delete its own trigger, and the lock it is called under goes only after it.
    std::shared_ptr<std::recursive_mutex> m_mutex = std::make_shared<std::recursive_mutex>();
    std::unique_ptr<std::map<vrt::FileManager*, std::shared_ptr<void>>> m_previous;
};

} // namespace ext
