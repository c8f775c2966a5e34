// The folders a project writes into, handled without ever following a symbolic link: emptying a work folder
// removes a link itself, never what it points to, and folders are created one level at a time, refusing a link
// or a file in the way.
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
    // is removed and a directory (mode 0700) made; a missing folder is created with its missing parents.
    static void prepare(const std::wstring& folder);
    // Deletes everything inside the folder; a missing folder does nothing. SystemCallError on a failure.
    static void clear(const std::wstring& folder);
    // Creates the folder and its missing parents (mode 0700 for new ones); StateError when a part of the path
    // is a symbolic link or not a folder.
    static void create(const std::wstring& folder);
};

} // namespace PVN
