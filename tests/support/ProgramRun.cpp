#include "ProgramRun.h"

#include <fcntl.h>
#include <sys/resource.h>
#include <sys/wait.h>
#include <unistd.h>

#include <csignal>
#include <cstdlib>
#include <cstring>

namespace ParvaneTest
{

ProgramRun run_program(const std::string& program, const std::vector<std::string>& arguments,
                       const ProgramSetting& setting)
{
    int pipe_ends[2];
    if (::pipe(pipe_ends) != 0)
        return {};
    // Everything the child needs is prepared before the fork.
    std::vector<std::string> copies;
    copies.push_back(program);
    copies.insert(copies.end(), arguments.begin(), arguments.end());
    std::vector<char*> argv;
    for (std::string& argument : copies)
        argv.push_back(argument.data());
    argv.push_back(nullptr);
    const std::string folder = setting.working_folder.string();
    const std::string home = setting.home.string();
    const std::string temp = setting.temp.string();

    const pid_t child = ::fork();
    if (child == 0)
    {
        ::dup2(pipe_ends[1], STDOUT_FILENO);
        const int null = ::open("/dev/null", O_WRONLY);
        ::dup2(null, STDERR_FILENO);
        ::close(pipe_ends[0]);
        ::close(pipe_ends[1]);
        if (!folder.empty() && ::chdir(folder.c_str()) != 0)
            ::_exit(127);
        if (!home.empty())
            ::setenv("HOME", home.c_str(), 1);
        if (!temp.empty())
            ::setenv("TMPDIR", temp.c_str(), 1);
        if (setting.clear_xdg_data_home)
            ::unsetenv("XDG_DATA_HOME");
        if (setting.alarm_seconds != 0)
            ::alarm(setting.alarm_seconds);
        if (setting.address_space_limit != 0)
        {
            const rlimit limit{static_cast<rlim_t>(setting.address_space_limit),
                               static_cast<rlim_t>(setting.address_space_limit)};
            if (::setrlimit(RLIMIT_AS, &limit) != 0)
                ::_exit(127);
        }
        ::execv(program.c_str(), argv.data());
        ::_exit(127);
    }
    ::close(pipe_ends[1]);
    ProgramRun run;
    if (child < 0)
    {
        ::close(pipe_ends[0]);
        return run;
    }
    char buffer[4096];
    for (ssize_t count; (count = ::read(pipe_ends[0], buffer, sizeof buffer)) > 0;)
        run.output.append(buffer, static_cast<std::size_t>(count));
    ::close(pipe_ends[0]);
    int status = 0;
    rusage usage{};
    ::wait4(child, &status, 0, &usage);
    run.peak_kib = usage.ru_maxrss;
    run.exited = WIFEXITED(status);
    run.status = run.exited ? WEXITSTATUS(status) : -1;
    run.signal = WIFSIGNALED(status) ? WTERMSIG(status) : 0;
    return run;
}

std::string describe_end(const ProgramRun& run)
{
    if (run.exited)
        return "exit status " + std::to_string(run.status);
    if (run.signal != 0)
    {
        const char* name = ::sigabbrev_np(run.signal);
        return "signal " + std::to_string(run.signal) + " (SIG" + (name ? name : "?") + ")";
    }
    return "no exit status (the program did not start or was not waited for)";
}

ProgramRun run_in_folder(const std::string& program, const std::vector<std::string>& arguments,
                         const std::filesystem::path& folder, unsigned alarm_seconds)
{
    ProgramSetting setting;
    setting.working_folder = folder;
    setting.alarm_seconds = alarm_seconds;
    setting.home = folder / "home";
    setting.temp = folder / "tmp";
    std::filesystem::create_directories(setting.home);
    std::filesystem::create_directories(setting.temp);
    return run_program(program, arguments, setting);
}

} // namespace ParvaneTest
