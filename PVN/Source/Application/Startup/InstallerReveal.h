// A downloaded program update is never run by the program: at exit the user is shown the file, selected in the
// file manager (org.freedesktop.FileManager1.ShowItems over the session bus) or, where no file manager answers
// that, its folder opened. A file that is gone is reported: "Error: The program cannot find update installer
// '%ls'.\nPlease update Parvane manually.".
#pragma once

#include <string>

namespace PVN
{

class InstallerReveal
{
public:
    // False when the file could not be shown (the user was told, or the reason logged).
    static bool reveal(const std::wstring& path);
    // The file's address for the file manager: "file://" and the path with every byte but unreserved
    // characters and '/' escaped.
    static std::string get_file_uri(const std::wstring& path);
};

} // namespace PVN
