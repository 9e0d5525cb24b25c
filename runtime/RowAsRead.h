#pragma once
#include "runtime/FileManager.h"

#include <memory>

namespace vrt {

// A row as the user (or a caller) read it, kept apart from its file's buffer, which other
// reads reuse while the row is shown. A write that starts from it compares the stored row
// with this one, not with a read made just before writing: a change another program made
// since it was read is refused (RecordChangedError), a row gone answers RecordNotAvailable.
class RowAsRead {
public:
    // The row now in `file`'s buffer, just read.
    void keep(const FileManager& file)
    {
        m_file = tableOf(file);
        m_row = std::shared_ptr<void>(file.FILE->ops.make(), file.FILE->ops.destroy);
        file.FILE->ops.copy(m_row.get(), file.BUFFER);
    }
    void forget()
    {
        m_row.reset();
        m_file = nullptr;
    }
    bool kept() const { return m_row != nullptr; }
    // Puts the row as read into `file`'s buffer and makes it the row the next Update of that
    // file compares with; false when no row of that table is kept. A row read through one
    // cursor of a table (an alias) may be written through another.
    bool restore(FileManager& file) const
    {
        if (!m_row || tableOf(file) != m_file)
            return false;
        // Opened first: a table's first opening forgets the rows its manager held. One that
        // does not open refuses the Update itself.
        file.TryOpen();
        file.FILE->ops.copy(file.BUFFER, m_row.get());
        file.HoldBuffer();
        return true;
    }

private:
    static const TableDesc* tableOf(const FileManager& file) { return file.FILE->base ? file.FILE->base : file.FILE; }

    const TableDesc* m_file = nullptr;
    std::shared_ptr<void> m_row;
};

} // namespace vrt
