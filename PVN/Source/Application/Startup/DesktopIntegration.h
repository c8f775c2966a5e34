// Makes the program the user's handler of its file types and of "parvane://" links (the start argument
// ".SFR"): a MIME package for filters (*.pvxml), command documents (*.pvcmd) and projects (*.pvproj) and a
// desktop entry under $XDG_DATA_HOME, then the desktop's databases are brought up to date and the program is
// made the default for the three types and the link scheme. The tools' results are not checked.
#pragma once

#include <string>

namespace PVN
{

class DesktopIntegration
{
public:
    static constexpr const char* FILTER_TYPE = "application/x-parvane-filter";
    static constexpr const char* COMMANDS_TYPE = "application/x-parvane-commands";
    static constexpr const char* PROJECT_TYPE = "application/x-parvane-project";
    static constexpr const char* LINK_TYPE = "x-scheme-handler/parvane";
    static constexpr const char* DESKTOP_FILE = "parvane.desktop";

    // The MIME package (shared-mime-info XML).
    static std::string get_mime_package();
    // The desktop entry that starts the executable with the files or links given ("%U").
    static std::string get_desktop_entry(const std::string& executable);
    // The executable as one argument of an Exec key: as it is when it holds only plain characters, else quoted
    // with the characters the key reserves escaped. Empty for a path that cannot be written there (a line
    // break or a control character).
    static std::string quote_exec_argument(const std::string& path);

    // Writes both files (each through a new file and a rename) and runs update-mime-database,
    // update-desktop-database and xdg-mime. False when a file could not be written (the reason is logged).
    static bool register_handlers(const std::string& executable);
    // The same for this process's executable.
    static bool register_handlers();
};

} // namespace PVN
