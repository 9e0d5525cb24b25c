#include "runtime/Process.h"
#include "runtime/CallOut.h"

namespace vrt {

Process::Process(RecordSource& source, std::function<Take()> onRecord)
    : m_source(source), m_onRecord(std::move(onRecord))
{
}

Process::Take Process::takeRecord() { return m_onRecord ? m_onRecord() : Take::Next; }

Process::Result Process::run(ProgressSink* sink)
{
    m_taken = m_read = 0;
    m_error.clear();
    if (!m_source.open()) {
        m_error = m_source.error();
        return Result::Failed;
    }
    // The sink may delete this process: it is then over, and nothing of it is touched.
    if (sink && !CallOut(*this).survives([&] { sink->start(m_title); }))
        return Result::Cancelled;
    const long long total = m_source.count();
    Result result = Result::Completed;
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
        if (!m_source.next()) {
            m_error = m_source.error();
            if (!m_error.isEmpty())
                result = Result::Failed;
            break;
        }
        ++m_read;
        const Take take = takeRecord();
        if (take == Take::Next)
            ++m_taken;
        if (take == Take::Stop)
            break;
    }
    if (sink && result == Result::Completed && !CallOut(*this).survives([&] { sink->progress(100, m_read); }))
        return result;
    m_source.close();
    if (sink)
        CallOut(*this).survives([&] { sink->finish(); });
    return result;
}

} // namespace vrt
