#pragma once
#include <QRandomGenerator>
#include <QString>
#include <algorithm>
#include <functional>
#include <unordered_map>
#include <unordered_set>
#include <vector>

#include "runtime/LifeToken.h"

// The bookkeeping the task panel and the Outlook bar share: headers found by id, each with a
// queue of tasks found by id within it, ids drawn at random, the header added last, the current
// header and task, and the fields every task information record carries.
namespace chrome {

// What a header and a task alike have.
template <class Rect>
struct QueueEntry {
    long ID = 0;
    QString TITLE;
    bool ISVISIBLE = true;
    bool ISHOVERED = false;
    Rect MOUSERECT; // where it was laid out last
    QString ICONNAME;
};

// `Header` holds its tasks in TASKQUEUE; both have the fields of a QueueEntry.
template <class Header, class Task>
class HeaderTaskQueue : public LifeToken {
public:
    virtual ~HeaderTaskQueue() = default;

    std::vector<Header>& headers() { return HEADERS; }
    const std::vector<Header>& headers() const { return HEADERS; }

    Header* header(long id)
    {
        const auto it = std::find_if(HEADERS.begin(), HEADERS.end(), [id](const Header& h) { return h.ID == id; });
        return it == HEADERS.end() ? nullptr : &*it;
    }
    const Header* header(long id) const { return const_cast<HeaderTaskQueue*>(this)->header(id); }

    // A task found by its id becomes the current task, its header the current header, so the
    // id-less setters that follow act on it.
    Task* task(long headerId, long taskId)
    {
        Task* t = peekTask(headerId, taskId);
        if (t) {
            m_currentHeader = headerId;
            NCURRTASK = taskId;
        }
        return t;
    }
    const Task* task(long headerId, long taskId) const
    {
        const Task* t = peekTask(headerId, taskId);
        if (t) {
            m_currentHeader = headerId;
            NCURRTASK = taskId;
        }
        return t;
    }
    // The same look-up without moving the current task: for painting and hit tests.
    Task* peekTask(long headerId, long taskId)
    {
        Header* h = header(headerId);
        if (!h)
            return nullptr;
        const auto it = std::find_if(h->TASKQUEUE.begin(), h->TASKQUEUE.end(), [taskId](const Task& t) { return t.ID == taskId; });
        return it == h->TASKQUEUE.end() ? nullptr : &*it;
    }
    const Task* peekTask(long headerId, long taskId) const
    {
        return const_cast<HeaderTaskQueue*>(this)->peekTask(headerId, taskId);
    }

    // The header added last (the short ADDTASK adds to it) and the current task (0: none).
    long NCURRHEADER = 0;
    mutable long NCURRTASK = 0;
    // The header made current by the last add or task look-up: the new header, or the header
    // of the task added or found, which need not be the one added last. The id-less setters
    // act on its task NCURRTASK.
    long currentHeader() const { return m_currentHeader; }

protected:
    // Ids are drawn from this: 1..2147483647 at random (tests make it repeat).
    virtual long idRng() { return long(QRandomGenerator::global()->bounded(1, 2147483647)); }

    // Adds the header under a fresh id; it becomes the current header, with no current task.
    long appendHeader(Header h)
    {
        h.ID = newId([this](long id) { return header(id) != nullptr; });
        HEADERS.push_back(std::move(h));
        NCURRHEADER = m_currentHeader = HEADERS.back().ID;
        NCURRTASK = 0;
        return NCURRHEADER;
    }

    // Adds the task under an id fresh in its header; it becomes the current task and its header
    // the current header, while NCURRHEADER stays the header added last.
    long appendTask(Header& h, Task t)
    {
        TaskIds& known = taskIds(h);
        t.ID = newId([&known](long id) { return known.ids.count(id) != 0; });
        known.ids.insert(t.ID);
        h.TASKQUEUE.push_back(std::move(t));
        known.count = h.TASKQUEUE.size();
        m_currentHeader = h.ID;
        NCURRTASK = h.TASKQUEUE.back().ID;
        return NCURRTASK;
    }

    // Nothing is under the pointer any more.
    void clearHover()
    {
        for (Header& h : HEADERS) {
            h.ISHOVERED = false;
            for (Task& t : h.TASKQUEUE)
                t.ISHOVERED = false;
        }
    }

    // A removed task or header is no longer the current one.
    void taskGone(long headerId, long taskId)
    {
        if (m_currentHeader == headerId && NCURRTASK == taskId)
            NCURRTASK = 0;
    }
    void headerGone(long headerId)
    {
        if (NCURRHEADER == headerId)
            NCURRHEADER = 0;
        if (m_currentHeader == headerId)
            m_currentHeader = NCURRTASK = 0;
    }

    // The information on a header (task 0) or a task: the shared fields, then the model's own
    // through `fromHeader(info, header)` or `fromTask(info, task)`. Empty when it does not exist.
    template <class Info, class FromHeader, class FromTask>
    Info infoOf(long headerId, long taskId, FromHeader&& fromHeader, FromTask&& fromTask) const
    {
        Info info;
        if (taskId == 0) {
            if (const Header* h = header(headerId)) {
                readShared(info, *h);
                fromHeader(info, *h);
            }
        } else if (const Task* t = task(headerId, taskId)) {
            readShared(info, *t);
            info.LEFTACTIONFEQ = t->LEFTACTIONFEQ;
            fromTask(info, *t);
        }
        return info;
    }

    // Stores the shared fields of `info` in a header (task 0) or a task, with `title` made
    // from the info's title by the model's own rule. Returns the task written to, so that the
    // model adds its own fields; null for a header or when nothing exists.
    template <class Info>
    Task* storeInfo(long headerId, long taskId, const Info& info, const QString& title)
    {
        if (taskId == 0) {
            if (Header* h = header(headerId))
                writeShared(*h, info, title);
            return nullptr;
        }
        Task* t = task(headerId, taskId);
        if (t) {
            writeShared(*t, info, title);
            t->LEFTACTIONFEQ = info.LEFTACTIONFEQ;
        }
        return t;
    }

    std::vector<Header> HEADERS;

private:
    mutable long m_currentHeader = 0;

    // The ids in use in a header's queue, so that adding a task does not walk its queue. The
    // queue is the program's to change too: a count that no longer matches it (a task
    // removed) makes the set again from the queue.
    struct TaskIds {
        size_t count = 0;
        std::unordered_set<long> ids;
    };
    std::unordered_map<long, TaskIds> m_taskIds; // by header id

    TaskIds& taskIds(const Header& h)
    {
        TaskIds& known = m_taskIds[h.ID];
        if (known.count != h.TASKQUEUE.size() || known.ids.size() != h.TASKQUEUE.size()) {
            known.ids.clear();
            for (const Task& x : h.TASKQUEUE)
                known.ids.insert(x.ID);
            known.count = h.TASKQUEUE.size();
        }
        return known;
    }

    long newId(const std::function<bool(long)>& taken)
    {
        long id = idRng();
        while (id < 1 || taken(id))
            id = idRng();
        return id;
    }

    template <class Info, class Record>
    static void readShared(Info& info, const Record& r)
    {
        info.TITLE = r.TITLE;
        info.ICONNAME = r.ICONNAME;
        info.ISVISIBLE = r.ISVISIBLE;
    }
    template <class Record, class Info>
    static void writeShared(Record& r, const Info& info, const QString& title)
    {
        r.TITLE = title;
        r.ICONNAME = info.ICONNAME.left(254);
        r.ISVISIBLE = info.ISVISIBLE;
    }
};

} // namespace chrome
