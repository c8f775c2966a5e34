// A new content for a file, written beside it and put in its place as one step.
#pragma once

#include "Zelk_IO/File.h"

#include <cstdint>
#include <string>

namespace Zelk::IO
{

// The permissions the new file has once it is in place.
enum class ReplacementPermissions
{
    owner_only,         // 0600, as the temporary file is created: the program's own files, caches, results
    kept_or_owner_only, // those of the regular file it replaces, else 0600
    kept_or_user_mask,  // those of the regular file it replaces, else 0666 less the user's file-creation mask, as
                        // other desktop programs' files get: pictures, projects, filters the user keeps
};

// Where the temporary file lies while it is written.
enum class ReplacementTemporary
{
    // "<path>.XXXXXX"; remove_stale_replacements (Utils.h) clears one that a killed writer left.
    beside,
    // ".<name>.XXXXXX" beside the path, hidden from folder listings, locked (flock) until the replacement ends
    // so that a cleaner of leftovers knows the ones still being written.
    hidden_locked,
};

// How a replacement is made: the one place where the variations of the replacing writers are chosen.
struct ReplacementRule
{
    ReplacementPermissions permissions = ReplacementPermissions::owner_only;
    ReplacementTemporary temporary = ReplacementTemporary::beside;
    // The folder is flushed too after the durable rename, so that the new name itself survives a crash.
    bool flush_folder = false;
};

// The bytes go to a temporary file in the same folder (created exclusively, permissions 0600 until the commit
// gives it those of the rule); `commit` flushes it to disk (or leaves that to the FlushBatch open on the thread)
// and renames it over the path. A link at the path is therefore replaced,
// never written through; concurrent writers leave one whole file of one of them; and a write that fails or is
// never committed leaves the file at the path as it was and takes the temporary file away on release (or when a
// termination signal ends a program that installed TerminationCleanup).
// Something at the path that is neither a regular file nor a link (a device, a FIFO, a socket, a folder) is
// never replaced: NotRegularFile "Cannot replace '<path>': it is not a regular file.", checked on creation and
// again before the rename. Reads, writes and seeks are those of a file opened in create mode; messages name
// the path.
class ReplacementFile : public File
{
public:
    explicit ReplacementFile(const std::wstring& path, ReplacementRule rule = {});
    ~ReplacementFile() override;

    // The refusal above, for writers that replace a file by their own means: NotRegularFile unless the path
    // names a regular file, a link or nothing.
    static void check_replaceable(const std::wstring& path);

    // The temporary file, for a writer that opens it by its path (another stream over the same file).
    std::wstring get_temporary_path() const;

    // Gives the content the rule's permissions, flushes it and renames the temporary file over the path; on
    // failure it is removed.
    void commit();
    // The rename without the flush, for a file the program makes again when it is missing or damaged (a
    // cache): readers still see the old file or the new one whole, but after a crash the file may be empty or
    // hold its earlier content. A flush waits for the file system's journal, which a busy machine delays.
    void commit_unflushed();
    bool is_committed() const { return m_temporary.empty(); }

    // Closes the file; without a commit, also removes the temporary file.
    void release() override;
    void dispose() override;

private:
    struct Temporary
    {
        std::string native;
        int descriptor = -1;
        int cleanup_token = -1;
    };
    static Temporary create_temporary(const std::wstring& path, ReplacementTemporary where);
    ReplacementFile(const std::wstring& path, ReplacementRule rule, Temporary temporary);
    void discard_temporary() noexcept;
    void apply_permissions();
    void rename_into_place(bool flush);

    ReplacementRule m_rule;
    std::string m_temporary;  // native path of the temporary file; empty once renamed or removed
    std::string m_created;    // the same, kept after the rename for get_temporary_path
    int m_cleanup_token = -1; // the temporary file's record for a termination (TerminationCleanup.h)
};

// replace_file_contents (Utils.h) for a cache file: the content replaced as one step with commit_unflushed.
void replace_cache_file_contents(const std::wstring& path, const void* data, std::uint64_t size);

} // namespace Zelk::IO
