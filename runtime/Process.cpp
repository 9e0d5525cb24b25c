/*
 * Drives one pass over a record source: open, count, then a loop that asks the sink before each
 * next() and hands each loaded record to takeRecord, counting records read and taken. Every call
 * into the source, sink or taker goes through CallOut, so a call that ended this object makes run
 * return at once without touching its members. The source's error after the last record decides
 * Failed against Completed.
 */
#include "runtime/Process.h"
#include "runtime/CallOut.h"

namespace vrt {

Process::Process(RecordSource& source, std::function<Take()> onRecord)
    : m_source(source), m_onRecord(std::move(onRecord))
{
}

// With no onRecord given, every record counts as taken.
Process::Take Process::takeRecord() { return m_onRecord ? m_onRecord() : Take::Next; }

bool Process::sourceError()
{
    // Read into a local first: after the call, this object may be gone.
    QString error;
    if (!CallOut(*this).survives([&] { error = m_source.error(); }))
        return false;
    m_error = error;
    return true;
}

Process::Result Process::run(ProgressSink* sink)
{
    m_taken = m_read = 0;
    m_error.clear();
    // The source, the sink and the record's taker are the caller's code and may delete this
    // process: it is then over, and nothing of it is touched.
    bool opened = false;
    if (!CallOut(*this).survives([&] { opened = m_source.open(); }))
        return Result::Cancelled;
    if (!opened)
        return sourceError() ? Result::Failed : Result::Cancelled;
    if (sink && !CallOut(*this).survives([&] { sink->start(m_title); }))
        return Result::Cancelled;
    long long total = -1;
    if (!CallOut(*this).survives([&] { total = m_source.count(); }))
        return Result::Cancelled;
    Result result = Result::Completed;
    // Total 200 with 50 read gives 25; an unknown total gives -1, a zero total 100, and
    // overcounting is capped at 100.
    auto percentNow = [&] {
        if (total <= 0)
            return total == 0 ? 100 : -1;
        return int(std::min<long long>(100, m_read * 100 / total));
    };
    while (true) {
        bool go = true;
        if (sink && !CallOut(*this).survives([&] { go = sink->progress(percentNow(), m_read); }))
            return Result::Cancelled;
        if (!go) {
            result = Result::Cancelled;
            break;
        }
        bool more = false;
        if (!CallOut(*this).survives([&] { more = m_source.next(); }))
            return Result::Cancelled;
        if (!more) {
            if (!sourceError())
                return Result::Cancelled;
            // An end with an empty error is a normal end.
            if (!m_error.isEmpty())
                result = Result::Failed;
            break;
        }
        ++m_read;
        Take take = Take::Next;
        if (!CallOut(*this).survives([&] { take = takeRecord(); }))
            return Result::Cancelled;
        if (take == Take::Next)
            ++m_taken;
        // A Stop record is read but not taken, and the result stays Completed.
        if (take == Take::Stop)
            break;
    }
    // Only a completed run shows 100%; the sink's answer here is not used.
    if (sink && result == Result::Completed && !CallOut(*this).survives([&] { sink->progress(100, m_read); }))
        return result;
    if (!CallOut(*this).survives([&] { m_source.close(); }))
        return result;
    if (sink)
        CallOut(*this).survives([&] { sink->finish(); });
    return result;
}

} // namespace vrt
