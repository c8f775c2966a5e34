/*
 * Starts child processes with posix_spawn and, for tools, waits for their end by polling. Both
 * public calls go through spawn, which returns a process id or -1; run then owns the child until
 * it is reaped, while start_detached leaves that to its caller.
 */
#include "Application/Startup/ExternalTool.h"

#include <cerrno>
#include <chrono>
#include <spawn.h>
#include <sys/wait.h>
#include <thread>

extern char** environ;

namespace PVN
{

pid_t ExternalTool::spawn(const std::string& program, const std::vector<std::string>& arguments, bool search_path,
                          bool new_session)
{
    std::vector<std::string> texts;
    texts.reserve(arguments.size() + 1);
    texts.push_back(program);
    texts.insert(texts.end(), arguments.begin(), arguments.end());
    std::vector<char*> argv;
    // argv points into the strings of texts, so texts must be complete before this loop and stay
    // unchanged until the spawn call returns.
    for (std::string& text : texts)
        argv.push_back(text.data());
    argv.push_back(nullptr);

    posix_spawn_file_actions_t actions;
    if (posix_spawn_file_actions_init(&actions) != 0)
        return -1;
    posix_spawnattr_t attributes;
    if (posix_spawnattr_init(&attributes) != 0)
    {
        posix_spawn_file_actions_destroy(&actions);
        return -1;
    }
    // The posix_spawn functions return their error number instead of setting errno, so each step
    // runs only while error is still 0.
    int error = posix_spawn_file_actions_addclosefrom_np(&actions, 3);
    if (error == 0 && new_session)
        error = posix_spawnattr_setflags(&attributes, POSIX_SPAWN_SETSID);
    pid_t child = -1;
    if (error == 0)
        error = search_path ? posix_spawnp(&child, program.c_str(), &actions, &attributes, argv.data(), environ)
                            : posix_spawn(&child, program.c_str(), &actions, &attributes, argv.data(), environ);
    posix_spawnattr_destroy(&attributes);
    posix_spawn_file_actions_destroy(&actions);
    return error == 0 ? child : -1;
}

int ExternalTool::run(const std::string& program, const std::vector<std::string>& arguments, double timeout_seconds)
{
    const pid_t child = spawn(program, arguments, true, false);
    if (child < 0)
        return -1;
    const auto deadline =
        std::chrono::steady_clock::now() + std::chrono::milliseconds(static_cast<long long>(timeout_seconds * 1000));
    for (;;)
    {
        int status = 0;
        // WNOHANG gives 0 while the child still runs; the loop then tests the deadline and sleeps
        // 10 ms.
        const pid_t result = ::waitpid(child, &status, WNOHANG);
        if (result == child)
            return WIFEXITED(status) ? WEXITSTATUS(status) : -1;
        if (result < 0 && errno != EINTR)
            return -1;
        if (std::chrono::steady_clock::now() > deadline)
        {
            // The child is not killed. This thread waits for it instead, so that it does not stay
            // a zombie when it ends later.
            std::thread([child] {
                int ignored = 0;
                while (::waitpid(child, &ignored, 0) < 0 && errno == EINTR)
                {
                }
            }).detach();
            return -1;
        }
        std::this_thread::sleep_for(std::chrono::milliseconds(10));
    }
}

pid_t ExternalTool::start_detached(const std::string& executable, const std::vector<std::string>& arguments)
{
    return spawn(executable, arguments, false, true);
}

} // namespace PVN
