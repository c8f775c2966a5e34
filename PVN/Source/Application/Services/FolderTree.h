// Folder trees of the user's data handled without following symbolic links: a link found where a folder is
// expected is treated (and removed) as the link it is, never as the folder it points to.
#pragma once

#include <string>

namespace PVN
{

class FolderTree
{
public:
    enum class Kind
    {
        missing,
        folder,
        link,
        other,
    };
    // What the entry itself is (lstat).
    static Kind get_kind(const std::wstring& path);
    static bool is_real_folder(const std::wstring& path) { return get_kind(path) == Kind::folder; }

    // Removes the entry and, for a real folder, everything in it; links inside are removed, not followed.
    // False when something stayed (the reason in `error`); true for a missing entry.
    static bool remove(const std::wstring& path, std::wstring& error);
    static bool remove(const std::wstring& path);

    // Renames the entry; false with the system's reason when that fails.
    static bool rename(const std::wstring& source, const std::wstring& target, std::wstring& error);
};

} // namespace PVN
