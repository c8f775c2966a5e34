// A folder of the user's own in the temporary folder, for what other users must neither plant nor read (a
// program's log, its scratch files).
#pragma once

#include <string>

namespace Zelk::IO
{

// "<name>-<uid>" in the temporary folder ($TMPDIR, else /tmp), private to the user (mode 0700). An entry of that
// name that is a link, no folder, another user's or open to others is never used: a fresh "<name>-<uid>-XXXXXX"
// beside it is made instead. Empty when neither can be had.
std::wstring prepare_private_temp_folder(const std::wstring& name);

// Whether the entry is a real folder (not a link) of this user with no access for group and others.
bool is_private_folder(const std::wstring& path);

}  // namespace Zelk::IO
