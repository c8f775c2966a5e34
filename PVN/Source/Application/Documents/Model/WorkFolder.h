// The folders a project writes into, handled without ever following a symbolic link inside them: emptying a
// work folder removes a link itself, never what it points to, and folders below a base are created one level at
// a time, refusing a link or a file in the way. The path to the base is the user's and may pass through links.
#pragma once

#include <string>

namespace PVN
{

class WorkFolder
{
public:
    // Deepest folder tree that is emptied or created.
    static constexpr int MAX_DEPTH = 128;

    // Makes the folder an empty directory of its own: its contents are deleted; a link or a file at its place
    // is removed and a directory (mode 0700) made; a missing folder is created with its missing parents (the
    // parents as any folder is, links followed).
    static void prepare(const std::wstring& folder);
    // Deletes everything inside the folder; a missing folder does nothing. SystemCallError on a failure.
    static void clear(const std::wstring& folder);
    // Creates the folder and its missing parents up to the base (mode 0700 for new ones); StateError when the
    // folder is not the base or inside it, or when a part of the path below the base is a symbolic link or not
    // a folder. A missing base is created as any folder is.
    static void create(const std::wstring& folder, const std::wstring& base);
};

} // namespace PVN
