// The folder each kind of file was last opened from or saved to in this run of the program, so that the next
// file dialog for that kind starts there. Kinds are the callers' names ("image", "project", ...).
#pragma once

#include <string>

namespace Controls
{

class FileDialogFolders
{
public:
    // The folder last used for the kind; empty when none was used yet.
    static std::wstring folder_for(const std::wstring& kind);
    // Keeps the folder of the chosen file as the kind's folder; an empty kind or path keeps nothing.
    static void remember_file(const std::wstring& kind, const std::wstring& path);
    static void remember_folder(const std::wstring& kind, const std::wstring& folder);
    // Forgets every kind's folder (tests).
    static void forget_all();
};

} // namespace Controls
