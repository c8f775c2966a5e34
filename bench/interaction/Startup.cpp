// Start-up of the application program to a usable main window: the program runs offscreen in a home of its own
// and tells on its output when the library is loaded and the first category is listed; the time from the start
// of the process to the later of the two lines is one iteration. Cases: a fresh home (the factory library is set
// up), a fresh home holding 500 custom filters, and a second start in such a home. PARVANE_STARTUP_PROGRAM names
// another build of the program to measure.
#include "Percentile.h"

#include <benchmark/benchmark.h>

#include <algorithm>
#include <chrono>
#include <csignal>
#include <cstdlib>
#include <filesystem>
#include <memory>
#include <string>
#include <vector>

#include <poll.h>
#include <sys/wait.h>
#include <unistd.h>

namespace
{

namespace fs = std::filesystem;
using Clock = std::chrono::steady_clock;

constexpr int custom_filters = 500;
constexpr auto answer_limit = std::chrono::seconds(60);

std::string program()
{
    const char* chosen = std::getenv("PARVANE_STARTUP_PROGRAM");
    return chosen != nullptr ? chosen : PARVANE_PROGRAM;
}

struct Home
{
    Home()
    {
        char pattern[] = "/tmp/parvane-startup-XXXXXX";
        if (const char* made = ::mkdtemp(pattern))
            root = made;
        for (const char* folder : {"config", "data", "cache", "runtime", "tmp"})
            fs::create_directories(root / folder);
        fs::permissions(root / "runtime", fs::perms::owner_all);
    }
    ~Home()
    {
        std::error_code ignored;
        fs::remove_all(root, ignored);
    }
    // Copies of one example filter under new names in the user's own library folder.
    void add_custom_filters(int count) const
    {
        const fs::path folder = root / "data" / "Parvane 10" / "My Filters";
        fs::create_directories(folder);
        const fs::path example =
            fs::path(PARVANE_EXAMPLES_FOLDER) / "filters" / "engine" / "classes" / "SliderControl.pvxml";
        for (int index = 1; index <= count; ++index)
            fs::copy_file(example, folder / ("Custom Filter " + std::to_string(index) + ".pvxml"));
    }
    fs::path root;
};

// Milliseconds from the start of the program to its usable window, or a negative number when it did not get
// there (its output is then in the home's log).
struct Start
{
    double library_loaded = -1;
    double usable = -1;
};

Start start_program(const Home& home)
{
    int output[2];
    if (::pipe(output) != 0)
        return {};
    std::vector<std::string> environment = {
        "HOME=" + home.root.string(),
        "XDG_CONFIG_HOME=" + (home.root / "config").string(),
        "XDG_DATA_HOME=" + (home.root / "data").string(),
        "XDG_CACHE_HOME=" + (home.root / "cache").string(),
        "XDG_RUNTIME_DIR=" + (home.root / "runtime").string(),
        "TMPDIR=" + (home.root / "tmp").string(),
        "QT_QPA_PLATFORM=offscreen",
        "LC_ALL=C.UTF-8",
        std::string("PATH=") + (std::getenv("PATH") ? std::getenv("PATH") : "/usr/bin:/bin"),
    };
    const std::string path = program();
    const Clock::time_point started = Clock::now();
    const pid_t pid = ::fork();
    if (pid == 0)
    {
        std::vector<char*> env;
        for (std::string& entry : environment)
            env.push_back(entry.data());
        env.push_back(nullptr);
        ::dup2(output[1], STDOUT_FILENO);
        ::dup2(output[1], STDERR_FILENO);
        ::close(output[0]);
        ::close(output[1]);
        char* argv[] = {const_cast<char*>(path.c_str()), nullptr};
        ::execve(path.c_str(), argv, env.data());
        ::_exit(127);
    }
    ::close(output[1]);
    Start result;
    bool listed = false;
    std::string pending;
    const auto since = [&] { return std::chrono::duration<double, std::milli>(Clock::now() - started).count(); };
    while (pid > 0 && (result.library_loaded < 0 || !listed) && Clock::now() - started < answer_limit)
    {
        pollfd wait{output[0], POLLIN, 0};
        if (::poll(&wait, 1, 200) <= 0)
            continue;
        char buffer[4096];
        const ssize_t count = ::read(output[0], buffer, sizeof buffer);
        if (count <= 0)
            break;
        pending.append(buffer, static_cast<std::size_t>(count));
        for (std::size_t end; (end = pending.find('\n')) != std::string::npos; pending.erase(0, end + 1))
        {
            const std::string line = pending.substr(0, end);
            if (line.rfind("library loaded: ", 0) == 0 && result.library_loaded < 0)
                result.library_loaded = since();
            if (line.rfind("category selected: ", 0) == 0)
                listed = true;
        }
    }
    if (result.library_loaded >= 0 && listed)
        result.usable = since();
    if (pid > 0)
    {
        ::kill(pid, SIGTERM);
        int status = 0;
        ::waitpid(pid, &status, 0);
    }
    ::close(output[0]);
    return result;
}

using ParvaneBench::percentile;

// Each iteration starts the program in a home that prepare gives (a fresh one unless it keeps one).
template <class Prepare>
void measure(benchmark::State& state, Prepare prepare)
{
    std::vector<double> usable;
    std::vector<double> loaded;
    for (auto _ : state)
    {
        const Home& home = prepare();
        const Start start = start_program(home);
        if (start.usable < 0)
        {
            state.SkipWithError("the program did not show its library");
            return;
        }
        state.SetIterationTime(start.usable / 1000);
        usable.push_back(start.usable);
        loaded.push_back(start.library_loaded);
    }
    state.counters["p50_ms"] = percentile(usable, 0.5);
    state.counters["p95_ms"] = percentile(usable, 0.95);
    state.counters["library_loaded_p50_ms"] = percentile(loaded, 0.5);
    double load[1] = {0};
    if (::getloadavg(load, 1) == 1)
        state.counters["load1"] = load[0];
}

void BM_StartFreshHome(benchmark::State& state)
{
    std::unique_ptr<Home> home;
    measure(state, [&]() -> const Home& {
        home.reset();
        home = std::make_unique<Home>();
        return *home;
    });
}

void BM_StartFreshHomeWith500CustomFilters(benchmark::State& state)
{
    std::unique_ptr<Home> home;
    measure(state, [&]() -> const Home& {
        home.reset();
        home = std::make_unique<Home>();
        home->add_custom_filters(custom_filters);
        return *home;
    });
}

void BM_StartAgainWith500CustomFilters(benchmark::State& state)
{
    Home home;
    home.add_custom_filters(custom_filters);
    if (start_program(home).usable < 0)
    {
        state.SkipWithError("the first start did not show its library");
        return;
    }
    measure(state, [&]() -> const Home& { return home; });
}

} // namespace

BENCHMARK(BM_StartFreshHome)->Iterations(5)->UseManualTime()->Unit(benchmark::kMillisecond);
BENCHMARK(BM_StartFreshHomeWith500CustomFilters)->Iterations(5)->UseManualTime()->Unit(benchmark::kMillisecond);
BENCHMARK(BM_StartAgainWith500CustomFilters)->Iterations(5)->UseManualTime()->Unit(benchmark::kMillisecond);

BENCHMARK_MAIN();
