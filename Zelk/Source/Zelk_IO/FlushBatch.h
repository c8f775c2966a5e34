// Durable file replacements of one step flushed together.
#pragma once

#include "Zelk_Core/Object.h"

#include <sys/types.h>
#include <string>
#include <vector>

namespace Zelk::IO
{

// While a batch is open on a thread, the durable commits of ReplacementFile on that thread (replace_file_contents,
// copy_file, a saved filter) rename without flushing, and `flush` flushes the file systems that hold them with
// one call each: flushing every file waits for a journal commit of its own, which a busy machine delays for each
// file. What the caller does after `flush` (deleting the originals of copies, writing a stamp that says a copy
// is complete) reaches the disk after all of them. A batch ended without `flush` (an exception on the way)
// flushes quietly. Batches nest: an inner one flushes what was committed while it was open.
class FlushBatch : public Zelk::Features::NonCopyable
{
public:
    FlushBatch();
    ~FlushBatch();

    // SystemCallError when a file system cannot be flushed.
    void flush();

    // The batch open on this thread, or none.
    static FlushBatch* current();
    // The file at `path`, open on `descriptor`, committed without its flush.
    void add(int descriptor, const std::wstring& path);

private:
    void close_all() noexcept;

    FlushBatch* m_outer;
    // One descriptor per file system that a commit of the batch touched, with the path of its first file.
    struct FileSystem
    {
        dev_t device;
        int descriptor;
        std::wstring path;
    };
    std::vector<FileSystem> m_file_systems;
};

} // namespace Zelk::IO
