// The main application beside the plug-in: where it is, its launch in host mode, and its process until it has
// ended. One launched process at a time per host process.
#pragma once

#include <string>
#include <sys/types.h>

namespace PVN_Plugin
{

class ApplicationLauncher
{
public:
    // Seconds the plug-in waits for the application to open its pipes (default 60).
    static constexpr const char* CONNECT_TIMEOUT_VARIABLE = "PARVANE_PLUGIN_CONNECT_TIMEOUT";
    // How long the end of a run waits for the application to end after its exchange.
    static constexpr int EXIT_WAIT_MS = 10000;
    // The argument that starts the application in host mode, with the exchange name.
    static std::string get_host_mode_argument();

    // The application: "parvane" in the folder of the plug-in's file.
    // StateError "Could not get module path for Parvane Plugin." when that file cannot be found.
    static std::string find_application();
    // The time the application has to connect.
    static int get_connect_timeout_ms();

    // Waits until the application of an earlier launch has ended, then starts the application in host mode with
    // a clean signal state and none of the host's descriptors. SystemCallError when it cannot be started.
    static pid_t launch(const std::string& path);
    // Whether the launched process still runs; a process that ended is reaped here.
    static bool is_running();
    // Waits at most `timeout_ms` for the launched process to end; true when it has.
    static bool wait_for_exit(int timeout_ms);
    // Ends the launched process: asks it to terminate, and kills it when it does not within a few seconds.
    static void stop();
};

} // namespace PVN_Plugin
