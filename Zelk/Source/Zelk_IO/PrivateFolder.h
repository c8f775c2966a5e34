// A folder of the user's own in the temporary folder, for what other users must neither plant nor read (a
// program's log, its scratch files).
#pragma once

#include <string>

namespace Zelk::IO
{

// What prepare_private_folder found or made.
struct PreparedPrivateFolder
{
    // The folder to use; empty when none could be had.
    std::wstring path;
    // Whether it is a fresh one made because the named one could not be trusted.
    bool fresh = false;
    // Why the named folder is not used (empty when it is).
    std::wstring reason;
    // Why no fresh one could be made either (empty unless `path` is).
    std::wstring fresh_failure;
};

// The folder `name` under `parent`, private to the user (mode 0700): the named one, created when missing, or,
// when it is a link, no folder, another user's or open to others, a fresh "<name>-XXXXXX" beside it.
PreparedPrivateFolder prepare_private_folder(const std::wstring& parent, const std::wstring& name);

// prepare_private_folder's path for "<name>-<uid>" in the temporary folder ($TMPDIR, else /tmp).
std::wstring prepare_private_temp_folder(const std::wstring& name);

// Whether the entry is a real folder (not a link) of this user with no access for group and others; the reason
// otherwise, when asked for.
bool is_private_folder(const std::wstring& path, std::wstring* reason = nullptr);

} // namespace Zelk::IO
