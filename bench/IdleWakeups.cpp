// Wake-ups per second of the application's idle main window: the program runs offscreen in a
// fresh home of its own, is left alone until its start-up work is over, and its main thread's
// context switches (voluntary and not) are read from /proc/PID/status over ten seconds.
// PARVANE_IDLE_PROGRAM names another build of the program to measure.
#include <benchmark/benchmark.h>

#include <chrono>
#include <csignal>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <string>
#include <thread>
#include <vector>

#include <sys/wait.h>
#include <unistd.h>

namespace
{

// Each measurement makes a temporary home, starts the program there in a child process, waits out
// settle_time, and then reads the child's switch counters twice, measured_time apart. The
// difference over the time that really passed becomes the wakeups_per_second counter. Afterwards
// the child is sent SIGTERM and reaped before its home is deleted.
constexpr auto settle_time = std::chrono::seconds(14);
constexpr auto measured_time = std::chrono::seconds(10);

// Voluntary plus involuntary context switches of the process's main thread; -1 when it is gone.
long long context_switches(pid_t pid)
{
    std::ifstream status("/proc/" + std::to_string(pid) + "/status");
    if (!status)
        return -1;
    long long total = 0;
    bool found = false;
    for (std::string line; std::getline(status, line);)
    {
        // The text matches both the voluntary_ctxt_switches and the nonvoluntary_ctxt_switches
        // line, so the two are added: 150 and 7 give 157.
        if (line.find("ctxt_switches:") != std::string::npos)
        {
            total += std::stoll(line.substr(line.find(':') + 1));
            found = true;
        }
    }
    return found ? total : -1;
}

pid_t start_program(const std::string& program, const std::filesystem::path& home)
{
    // execve below hands over exactly this list, so nothing else from the caller's environment
    // reaches the program. The strings must stay alive until then, because env holds bare pointers
    // into them.
    std::vector<std::string> environment = {
        "HOME=" + home.string(),
        "XDG_CONFIG_HOME=" + (home / "config").string(),
        "XDG_DATA_HOME=" + (home / "data").string(),
        "XDG_CACHE_HOME=" + (home / "cache").string(),
        "XDG_RUNTIME_DIR=" + (home / "runtime").string(),
        "QT_QPA_PLATFORM=offscreen",
        "LC_ALL=C.UTF-8",
        std::string("PATH=") + (std::getenv("PATH") ? std::getenv("PATH") : "/usr/bin:/bin"),
    };
    const pid_t pid = fork();
    if (pid != 0)
        return pid;
    std::vector<char*> env;
    for (std::string& entry : environment)
        env.push_back(entry.data());
    // execve finds the end of the list by this null pointer.
    env.push_back(nullptr);
    const std::string log = (home / "program.log").string();
    if (FILE* out = std::freopen(log.c_str(), "w", stdout))
        (void)out;
    dup2(STDOUT_FILENO, STDERR_FILENO);
    char* argv[] = {const_cast<char*>(program.c_str()), nullptr};
    execve(program.c_str(), argv, env.data());
    // Reached only if execve fails. _exit skips the exit handlers and stdio flushing inherited
    // from the parent, which would otherwise run a second time in the child.
    _exit(127);
}

void BM_IdleWindowWakeups(benchmark::State& state)
{
    const char* chosen = std::getenv("PARVANE_IDLE_PROGRAM");
    // A variable that is set but empty still counts as chosen.
    const std::string program = chosen != nullptr ? chosen : PARVANE_PROGRAM;
    for (auto _ : state)
    {
        char pattern[] = "/tmp/parvane-idle-XXXXXX";
        const char* made = mkdtemp(pattern);
        if (made == nullptr)
        {
            state.SkipWithError("cannot make a temporary home");
            return;
        }
        const std::filesystem::path home(made);
        for (const char* folder : {"config", "data", "cache", "runtime"})
            std::filesystem::create_directories(home / folder);
        // The XDG base directory specification requires the runtime folder to be accessible to its
        // owner alone.
        std::filesystem::permissions(home / "runtime", std::filesystem::perms::owner_all);

        const pid_t pid = start_program(program, home);
        std::this_thread::sleep_for(settle_time);
        const long long before = context_switches(pid);
        const auto started = std::chrono::steady_clock::now();
        std::this_thread::sleep_for(measured_time);
        const long long after = context_switches(pid);
        // The elapsed time is measured because sleep_for may sleep longer than asked. A rise from
        // 1200 to 1230 switches over 10 seconds gives 3 per second.
        const double seconds = std::chrono::duration<double>(std::chrono::steady_clock::now() - started).count();
        kill(pid, SIGTERM);
        int status = 0;
        waitpid(pid, &status, 0);
        std::filesystem::remove_all(home);
        if (before < 0 || after < 0)
        {
            state.SkipWithError("the program ended before the measurement (see its log)");
            return;
        }
        state.SetIterationTime(seconds);
        state.counters["wakeups_per_second"] = static_cast<double>(after - before) / seconds;
    }
}

} // namespace

// One iteration already takes about 24 seconds, sleeps included. Manual time makes the benchmark
// report the value passed to SetIterationTime, the measured window without the settling.
BENCHMARK(BM_IdleWindowWakeups)->Iterations(1)->UseManualTime()->Unit(benchmark::kSecond);

BENCHMARK_MAIN();
