// A new content for a file, written beside it and put in its place as one step.
#pragma once

#include "Zelk_IO/File.h"

#include <cstdint>
#include <string>

namespace Zelk::IO
{

// The bytes go to a temporary file "<path>.XXXXXX" in the same folder (created exclusively, permissions
// 0600); `commit` flushes it to disk (or leaves that to the FlushBatch open on the thread) and renames it over
// the path. A link at the path is therefore replaced,
// never written through; concurrent writers leave one whole file of one of them; and a write that fails or is
// never committed leaves the file at the path as it was and takes the temporary file away on release.
// Something at the path that is neither a regular file nor a link (a device, a FIFO, a socket, a folder) is
// never replaced: NotRegularFile "Cannot replace '<path>': it is not a regular file.", checked on creation and
// again before the rename. Reads, writes and seeks are those of a file opened in create mode; messages name
// the path.
class ReplacementFile : public File
{
public:
    explicit ReplacementFile(const std::wstring& path);
    ~ReplacementFile() override;

    // The refusal above, for writers that replace a file by their own means: NotRegularFile unless the path
    // names a regular file, a link or nothing.
    static void check_replaceable(const std::wstring& path);

    // Flushes the content and renames the temporary file over the path; on failure it is removed.
    void commit();
    // The rename without the flush, for a file the program makes again when it is missing or damaged (a
    // cache): readers still see the old file or the new one whole, but after a crash the file may be empty or
    // hold its earlier content. A flush waits for the file system's journal, which a busy machine delays.
    void commit_unflushed();
    // The same for a file the user keeps: it takes the permissions of the file it replaces, or for a new file
    // those the user's file-creation mask gives (0666 less the mask), as other desktop programs' files do.
    void commit_with_user_permissions();
    bool is_committed() const { return m_temporary.empty(); }

    // Closes the file; without a commit, also removes the temporary file.
    void release() override;
    void dispose() override;

private:
    struct Temporary
    {
        std::string native;
        int descriptor = -1;
    };
    static Temporary create_temporary(const std::wstring& path);
    ReplacementFile(const std::wstring& path, Temporary temporary);
    void discard_temporary() noexcept;
    void rename_into_place(bool flush);

    std::string m_temporary;  // native path of the temporary file; empty once renamed or removed
};

// replace_file_contents (Utils.h) for a cache file: the content replaced as one step with commit_unflushed.
void replace_cache_file_contents(const std::wstring& path, const void* data, std::uint64_t size);

}  // namespace Zelk::IO
