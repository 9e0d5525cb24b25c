#pragma once
#include "runtime/FileManager.h"

#include <memory>

namespace vrt {

// A file's record buffer, put back as it was when this ends: what reads a record aside
// leaves the record a window works on in place.
class KeptRecord {
public:
    explicit KeptRecord(FileManager& file) : m_file(file), m_saved(file.FILE->ops.make(), file.FILE->ops.destroy)
    {
        file.FILE->ops.copy(m_saved.get(), file.BUFFER);
    }
    ~KeptRecord() { m_file.FILE->ops.copy(m_file.BUFFER, m_saved.get()); }
    KeptRecord(const KeptRecord&) = delete;
    KeptRecord& operator=(const KeptRecord&) = delete;

private:
    FileManager& m_file;
    std::unique_ptr<void, void (*)(void*)> m_saved;
};

} // namespace vrt
