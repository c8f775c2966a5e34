// The program's temporary folder: "Parvane 10-<uid>" in the system's temporary folder ($TMPDIR, else /tmp) or
// in the location chosen in the options, private to the user (mode 0700). An entry of that name that is a
// link, no folder, another user's, or open to others is never used: the run gets a fresh folder of its own
// beside it instead, and the log says why.
#pragma once

#include <string>

namespace PVN
{

class PrivateTemporaryFolder
{
public:
    // "Parvane 10-<uid>".
    static std::wstring get_folder_name();

    // The folder to use under the parent (the system's temporary folder when empty): the named one, created
    // when missing, or a fresh one when that cannot be trusted. `fresh` tells which; empty when neither
    // could be had (the reason is logged).
    static std::wstring prepare(const std::wstring& parent, bool& fresh);

    // Whether the entry is a real folder (not a link) of this user with no access for group and others; the
    // reason otherwise.
    static bool is_private_folder(const std::wstring& path, std::wstring& reason);
};

} // namespace PVN
