// pvn-testhost: a host image editor for the plug-in's tests. It loads the plug-in's shared library as hosts do
// (dlopen with RTLD_NOW | RTLD_LOCAL), keeps a document (see TestHostDocument), and calls the plug-in's entry for
// the runs asked for:
//
//   pvn-testhost PLUGIN --out FOLDER --runs interactive,repeat,about,selector:N [document options]
//                [--parameters FILE: the settings the host kept from an earlier run]
//
//   interactive   parameters, prepare, start, continue, finish (the host's filter with its dialog)
//   repeat        prepare, start, continue, finish (the last filter again, with its recorded settings)
//   abandoned     parameters, prepare, finish (the host gave up before the start)
//   about         the about selector
//   selector:N    selector N alone
//
// A run stops at the first call that does not answer 0. FOLDER receives "report" (one line per fact: the
// calls' results, the host's resources and rule violations, whether the host's own process state and
// framework stayed untouched) and the document before and after ("before.bin", "after.bin"). Exit status 0
// once the runs were made, 2 for arguments it cannot use (a usage line on standard error) or when the library or
// its entry cannot be loaded.
//
// The host links the framework itself and exports its symbols, as a host with its own copy would: the plug-in
// must keep to its own copy.
#include "PluginHost/TestHostDocument.h"

#include "Zelk_Core/Application.h"
#include "Zelk_Core/Kernel.h"

#include <clocale>
#include <csignal>
#include <cstdio>
#include <cstring>
#include <dlfcn.h>
#include <memory>
#include <exception>
#include <fstream>
#include <locale>
#include <pthread.h>
#include <sstream>
#include <string>
#include <vector>

namespace
{

// What a plug-in must leave as the host set it.
struct ProcessState
{
    std::terminate_handler terminate = nullptr;
    std::string c_locale;
    std::string global_locale;
    std::string thread_name;
    void (*sigpipe)(int) = nullptr;
    void (*sigxfsz)(int) = nullptr;
    bool sigpipe_blocked = false;
    unsigned short fpu = 0;

    static ProcessState capture()
    {
        ProcessState state;
        state.terminate = std::get_terminate();
        state.c_locale = std::setlocale(LC_ALL, nullptr);
        state.global_locale = std::locale().name();
        char name[32] = {};
        pthread_getname_np(pthread_self(), name, sizeof(name));
        state.thread_name = name;
        struct sigaction action
        {
        };
        sigaction(SIGPIPE, nullptr, &action);
        state.sigpipe = action.sa_handler;
        sigaction(SIGXFSZ, nullptr, &action);
        state.sigxfsz = action.sa_handler;
        sigset_t mask;
        pthread_sigmask(SIG_BLOCK, nullptr, &mask);
        state.sigpipe_blocked = sigismember(&mask, SIGPIPE) == 1;
#if defined(__x86_64__) || defined(__i386__)
        __asm__ __volatile__("fnstcw %0" : "=m"(state.fpu));
#endif
        return state;
    }

    std::string differences(const ProcessState& other) const
    {
        std::string changed;
        if (terminate != other.terminate)
            changed += " terminate-handler";
        if (c_locale != other.c_locale)
            changed += " c-locale";
        if (global_locale != other.global_locale)
            changed += " global-locale";
        if (thread_name != other.thread_name)
            changed += " thread-name";
        if (sigpipe != other.sigpipe)
            changed += " sigpipe-handler";
        if (sigxfsz != other.sigxfsz)
            changed += " sigxfsz-handler";
        if (sigpipe_blocked != other.sigpipe_blocked)
            changed += " sigpipe-mask";
        if (fpu != other.fpu)
            changed += " fpu-control";
        return changed;
    }
};

std::vector<std::string> split(const std::string& text, char separator)
{
    std::vector<std::string> parts;
    std::stringstream stream(text);
    for (std::string part; std::getline(stream, part, separator);)
        if (!part.empty())
            parts.push_back(part);
    return parts;
}

void write_file(const std::string& path, const std::vector<std::uint8_t>& bytes)
{
    std::ofstream(path, std::ios::binary)
        .write(reinterpret_cast<const char*>(bytes.data()), static_cast<std::streamsize>(bytes.size()));
}

} // namespace

int main(int argc, char** argv)
{
    pthread_setname_np(pthread_self(), "pvn-testhost");
    const ProcessState before_load = ProcessState::capture();
    if (argc < 2)
    {
        std::fprintf(stderr, "usage: pvn-testhost PLUGIN --out FOLDER --runs LIST [document options]\n");
        return 2;
    }
    std::vector<std::string> rest;
    PluginTest::DocumentSpec spec;
    try
    {
        spec = PluginTest::parse_document_arguments(std::vector<std::string>(argv + 2, argv + argc), rest);
    }
    catch (const std::exception& error)
    {
        std::fprintf(stderr, "pvn-testhost: %s\n", error.what());
        return 2;
    }
    std::string out = ".";
    std::vector<std::string> runs = {"interactive"};
    for (std::size_t i = 0; i < rest.size(); ++i)
        if (rest[i] == "--out" && i + 1 < rest.size())
            out = rest[++i];
        else if (rest[i] == "--runs" && i + 1 < rest.size())
            runs = split(rest[++i], ',');

    void* library = dlopen(argv[1], RTLD_NOW | RTLD_LOCAL);
    if (library == nullptr)
    {
        std::fprintf(stderr, "pvn-testhost: %s\n", dlerror());
        return 2;
    }
    const auto entry = reinterpret_cast<FilterHost::PluginEntry>(dlsym(library, "PluginMain"));
    if (entry == nullptr)
    {
        std::fprintf(stderr, "pvn-testhost: no PluginMain: %s\n", dlerror());
        return 2;
    }
    const ProcessState after_load = ProcessState::capture();

    std::ostringstream report;
    std::unique_ptr<PluginTest::TestHostDocument> held;
    try
    {
        held = std::make_unique<PluginTest::TestHostDocument>(spec);
    }
    catch (const std::exception& error)
    {
        std::fprintf(stderr, "pvn-testhost: %s\n", error.what());
        return 2;
    }
    PluginTest::TestHostDocument& document = *held;
    write_file(out + "/before.bin", document.get_bytes());
    std::intptr_t data = 0;
    for (const std::string& run : runs)
    {
        std::vector<std::int16_t> selectors;
        if (run == "interactive")
            selectors = {1, 2, 3, 4, 5};
        else if (run == "repeat")
            selectors = {2, 3, 4, 5};
        else if (run == "abandoned")
            selectors = {1, 2, 5};
        else if (run == "about")
            selectors = {0};
        else if (run.rfind("selector:", 0) == 0)
            selectors = {static_cast<std::int16_t>(std::atoi(run.c_str() + 9))};
        document.begin_run(run == "interactive");
        for (const std::int16_t selector : selectors)
        {
            std::int16_t result = 12345;
            entry(selector, &document.record(), &data, &result);
            document.end_call();
            report << "call " << run << " " << selector << " " << result << "\n";
            if (result != 0)
                break;
        }
    }

    write_file(out + "/after.bin", document.get_bytes());
    report << "advance " << document.get_advance_calls() << "\n";
    const auto& progress = document.get_progress();
    report << "progress " << progress.size();
    if (!progress.empty())
        report << " " << progress.back().first << " " << progress.back().second;
    report << "\n";
    report << "parameters " << document.get_parameters().size() << "\n";
    const std::string problems = document.check_resources();
    report << "resources " << (problems.empty() ? "ok" : problems) << "\n";
    for (const std::string& violation : document.get_violations())
        report << "violation " << violation << "\n";
    const std::string loading = before_load.differences(after_load);
    const std::string running = after_load.differences(ProcessState::capture());
    report << "host-state " << (loading.empty() && running.empty() ? "unchanged" : "changed:" + loading + running)
           << "\n";
    // The host's own framework: its kernel was never started, and it answers as a program of its own.
    report << "host-framework " << (Zelk::Kernel::is_running() ? "running" : "idle") << " "
           << (Zelk::Core::is_loaded_into_host() ? "hosted" : "own") << "\n";
    std::ofstream(out + "/report") << report.str();
    std::fputs(report.str().c_str(), stdout);
    return 0;
}
