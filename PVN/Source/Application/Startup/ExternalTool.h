// Starts other programs: desktop tools (xdg-mime, update-mime-database, dbus-send, ...) found on the PATH and
// the program itself again. Arguments are passed as they are (no shell); the child inherits no descriptor
// beyond standard input, output and error.
#pragma once

#include <string>
#include <sys/types.h>
#include <vector>

namespace PVN
{

class ExternalTool
{
public:
    // Waits for the tool for up to the given seconds; its exit status, or -1 when it could not be started,
    // was killed or did not end in time (then it is left to end alone).
    static int run(const std::string& program, const std::vector<std::string>& arguments, double timeout_seconds);

    // Starts the executable (a path, not searched) in a session of its own and returns at once; the child's
    // process id, or -1 when it could not be started.
    static pid_t start_detached(const std::string& executable, const std::vector<std::string>& arguments);

private:
    static pid_t spawn(const std::string& program, const std::vector<std::string>& arguments, bool search_path,
                       bool new_session);
};

} // namespace PVN
