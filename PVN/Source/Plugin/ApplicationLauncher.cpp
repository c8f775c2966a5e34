#include "Plugin/ApplicationLauncher.h"

#include "Zelk_Core/Exception.h"
#include "Zelk_Core/Log.h"
#include "Zelk_Core/Strings.h"
#include "Zelk_IO/Pipe.h"

#include <cerrno>
#include <chrono>
#include <climits>
#include <csignal>
#include <cstdlib>
#include <dlfcn.h>
#include <spawn.h>
#include <sys/wait.h>
#include <thread>
#include <unistd.h>

extern char** environ;

namespace PVN_Plugin
{

using Zelk::Strings::format;

namespace
{

constexpr int DEFAULT_CONNECT_SECONDS = 60;
// How long the application has to end after it was asked to.
constexpr int TERMINATE_WAIT_MS = 3000;

// The launched process, until it was seen to end.
pid_t s_process = 0;

void log_end(pid_t process, int status)
{
    if (WIFEXITED(status))
        Zelk::Kernel::log_message(format(L"The application (process %i) ended with exit code %i.\n",
                                         static_cast<int>(process), WEXITSTATUS(status)));
    else if (WIFSIGNALED(status))
        Zelk::Kernel::log_message(format(L"The application (process %i) was ended by signal %i.\n",
                                         static_cast<int>(process), WTERMSIG(status)));
}

// Reaps the process without waiting: true when it has ended (or is no child of ours any more, when the host
// reaps its children itself).
bool has_ended(pid_t process, bool wait)
{
    for (;;)
    {
        int status = 0;
        const pid_t result = ::waitpid(process, &status, wait ? 0 : WNOHANG);
        if (result == 0)
            return false;
        if (result == -1 && errno == EINTR)
            continue;
        if (result == process)
            log_end(process, status);
        return true;
    }
}

} // namespace

std::string ApplicationLauncher::get_host_mode_argument()
{
    return ".SPK:" + Zelk::Strings::to_utf8(Zelk::IO::MasterPipe::get_exchange_name());
}

std::string ApplicationLauncher::find_application()
{
    // The file this code was loaded from: the plug-in's shared library (on this system dladdr stands in for the
    // bundle lookup of macOS, CFBundleGetBundleWithIdentifier and CFBundleCopyBundleURL).
    Dl_info info{};
    if (::dladdr(reinterpret_cast<void*>(&ApplicationLauncher::find_application), &info) == 0 ||
        info.dli_fname == nullptr || info.dli_fname[0] == 0)
        throw Zelk::StateError(L"Could not get module path for Parvane Plugin.");
    std::string file = info.dli_fname;
    char resolved[PATH_MAX];
    if (::realpath(info.dli_fname, resolved) != nullptr)
        file = resolved;
    const std::size_t slash = file.rfind('/');
    const std::string folder = slash == std::string::npos ? std::string(".") : file.substr(0, slash);
    return folder + "/parvane";
}

int ApplicationLauncher::get_connect_timeout_ms()
{
    int seconds = DEFAULT_CONNECT_SECONDS;
    if (const char* text = std::getenv(CONNECT_TIMEOUT_VARIABLE); text != nullptr && text[0] != 0)
    {
        char* end = nullptr;
        const long value = std::strtol(text, &end, 10);
        if (*end == 0 && value >= 1 && value <= 3600)
            seconds = static_cast<int>(value);
    }
    return seconds * 1000;
}

pid_t ApplicationLauncher::launch(const std::string& path)
{
    // The application of an earlier launch is waited for until it has ended.
    if (s_process != 0)
    {
        has_ended(s_process, true);
        s_process = 0;
    }
    // The child starts with no blocked or ignored signal and none of the host's descriptors (posix_spawn stands in
    // for the NSTask launch of macOS, which needs no NSApplicationLoad here).
    posix_spawn_file_actions_t actions;
    posix_spawnattr_t attributes;
    ::posix_spawn_file_actions_init(&actions);
    ::posix_spawnattr_init(&attributes);
    ::posix_spawn_file_actions_addclosefrom_np(&actions, 3);
    sigset_t signals;
    sigemptyset(&signals);
    ::posix_spawnattr_setsigmask(&attributes, &signals);
    sigfillset(&signals);
    ::posix_spawnattr_setsigdefault(&attributes, &signals);
    ::posix_spawnattr_setflags(&attributes, POSIX_SPAWN_SETSIGMASK | POSIX_SPAWN_SETSIGDEF);
    std::string program = path;
    std::string argument = get_host_mode_argument();
    char* arguments[] = {program.data(), argument.data(), nullptr};
    pid_t process = 0;
    const int error = ::posix_spawn(&process, path.c_str(), &actions, &attributes, arguments, environ);
    ::posix_spawnattr_destroy(&attributes);
    ::posix_spawn_file_actions_destroy(&actions);
    if (error != 0)
        throw Zelk::SystemCallError(format(L"::posix_spawn(application '%hs')", path.c_str()), error);
    s_process = process;
    Zelk::Kernel::log_message(
        format(L"Started the application '%hs' (process %i).\n", path.c_str(), static_cast<int>(process)));
    return process;
}

// Stands in for the Process Manager's GetProcessForPID and IsProcessVisible of macOS: a process that runs is
// served.
bool ApplicationLauncher::is_running()
{
    if (s_process == 0)
        return false;
    if (!has_ended(s_process, false))
        return true;
    s_process = 0;
    return false;
}

bool ApplicationLauncher::wait_for_exit(int timeout_ms)
{
    const auto deadline = std::chrono::steady_clock::now() + std::chrono::milliseconds(timeout_ms);
    while (is_running())
    {
        if (std::chrono::steady_clock::now() >= deadline)
            return false;
        std::this_thread::sleep_for(std::chrono::milliseconds(5));
    }
    return true;
}

void ApplicationLauncher::stop()
{
    if (!is_running())
        return;
    ::kill(s_process, SIGTERM);
    if (wait_for_exit(TERMINATE_WAIT_MS))
        return;
    ::kill(s_process, SIGKILL);
    has_ended(s_process, true);
    s_process = 0;
}

} // namespace PVN_Plugin
