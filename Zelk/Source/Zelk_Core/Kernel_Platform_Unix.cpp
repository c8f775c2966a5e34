// Platform layer of the kernel: process path and name, memory and processor queries, clocks.
#include "Zelk_Core/Kernel.h"

#include <errno.h>
#include <libgen.h>
#include <pwd.h>
#include <sys/resource.h>
#include <sys/time.h>
#include <unistd.h>

#if defined(__i386__) || defined(__x86_64__)
#include <x86intrin.h>
#endif

#include <algorithm>
#include <climits>
#include <cstdint>
#include <cstdio>
#include <string>
#include <csignal>
#include <cstring>
#include <ctime>
#include <mutex>
#include <optional>

#include "Zelk_Core/Application.h"
#include "Zelk_Core/Log.h"
#include "Zelk_Core/Strings.h"
#include "Zelk_Core/Threading.h"

namespace Zelk
{

namespace
{

constexpr std::size_t max_path_characters = 32767;

struct PlatformState
{
    bool initialized = false;
    // The first program argument as given: wide or narrow, or none.
    std::optional<std::wstring> wide_program_path;
    std::optional<std::string> narrow_program_path;

    Threading::Mutex path_mutex;
    bool path_cached = false;
    std::wstring process_path;
    std::wstring process_name;

    Threading::Mutex page_size_mutex;
    unsigned page_size = 0;

    Threading::Mutex clock_mutex;
    OS::Detail::WrappingClock clock;
};

PlatformState& get_platform_state()
{
    static PlatformState* state = new PlatformState; // queried by threads still ending at exit
    return *state;
}

std::string get_home_folder()
{
    if (const passwd* entry = getpwuid(getuid());
        entry != nullptr && entry->pw_dir != nullptr && entry->pw_dir[0] == '/')
        return entry->pw_dir;
    if (const char* home = std::getenv("HOME"); home != nullptr && home[0] == '/')
        return home;
    return std::string();
}

std::string get_working_folder()
{
    std::string buffer(PATH_MAX, '\0');
    if (getcwd(buffer.data(), buffer.size()) == nullptr)
        return ".";
    buffer.resize(std::strlen(buffer.c_str()));
    return buffer;
}

// The file the process runs, for a program found through the search path (a bare argv[0]).
std::string get_executable_file()
{
    std::string buffer(PATH_MAX, '\0');
    const ssize_t length = readlink("/proc/self/exe", buffer.data(), buffer.size() - 1);
    if (length <= 0)
        return std::string();
    buffer.resize(static_cast<std::size_t>(length));
    return buffer;
}

std::wstring cut_path(const std::string& text)
{
    std::wstring wide = Strings::format(L"%hs", text.c_str());
    if (wide.size() > max_path_characters)
        wide.resize(max_path_characters);
    return wide;
}

void compute_process_path(PlatformState& state)
{
    std::string argument;
    std::size_t length = 0;
    if (state.wide_program_path)
    {
        length = state.wide_program_path->size();
        if (length < 32768)
            argument = Strings::format("%ls", state.wide_program_path->c_str());
    }
    else
    {
        argument = *state.narrow_program_path;
        length = argument.size();
    }
    if (length >= 32768)
        Kernel::raise_critical_error(L"Process path too long.");

    std::string full_path;
    if (argument.find('/') == std::string::npos)
        full_path = get_executable_file();
    if (full_path.empty())
        full_path = OS::Detail::resolve_process_path(argument, get_home_folder(), get_working_folder());

    std::string name_buffer = argument;
    state.process_path = cut_path(full_path);
    state.process_name = cut_path(basename(name_buffer.data()));
    state.path_cached = true;
}

} // namespace

namespace Core::Kernel_Platform_Unix
{

void initialize(const Kernel::StartParameters& parameters)
{
    PlatformState& state = get_platform_state();
    if (state.initialized)
        Kernel::fatal_error(L"Platform processing was already initialized.");
    if (parameters.argument_count > 0)
    {
        if (parameters.wide_arguments != nullptr && parameters.wide_arguments[0] != nullptr)
            state.wide_program_path = std::wstring(parameters.wide_arguments[0]);
        else if (parameters.narrow_arguments != nullptr && parameters.narrow_arguments[0] != nullptr)
            state.narrow_program_path = std::string(parameters.narrow_arguments[0]);
    }
    state.initialized = true;
    Kernel::start_process_log();
}

void finalize()
{
    PlatformState& state = get_platform_state();
    if (!state.initialized)
        Kernel::fatal_error(L"Platform processing was not initalized.");
    Exception* error = nullptr;
    if (!Kernel::guarded_call([](void*) { Threading::wait_terminate(); }, nullptr, &error) && error != nullptr)
        Kernel::handle_critical_exception(*error);
    delete error;
    Kernel::finish_process_log();
    state.initialized = false;
}

bool is_initialized()
{
    return get_platform_state().initialized;
}

} // namespace Core::Kernel_Platform_Unix

namespace OS
{

std::string Detail::resolve_process_path(const std::string& argument, const std::string& home_folder,
                                         const std::string& working_folder)
{
    if (!argument.empty() && argument[0] == '/')
        return argument;
    if (!argument.empty() && argument[0] == '~')
        return home_folder.empty() ? argument : home_folder + argument.substr(1);
    return (working_folder.empty() ? std::string(".") : working_folder) + "/" + argument;
}

double Detail::WrappingClock::advance(std::uint32_t seconds, std::uint32_t microseconds)
{
    if (seconds < m_last_seconds)
        m_wrap_offset += 4294967296.0;
    m_last_seconds = seconds;
    return static_cast<double>(seconds) + m_wrap_offset + static_cast<double>(microseconds / 1000) * 0.001;
}

std::wstring get_process_path(bool full)
{
    PlatformState& state = get_platform_state();
    Threading::Mutex::Guard guard(state.path_mutex);
    if (!state.path_cached)
    {
        if (!state.wide_program_path && !state.narrow_program_path)
            return L"unknown_process";
        compute_process_path(state);
    }
    return full ? state.process_path : state.process_name;
}

std::wstring get_process_folder()
{
    const std::wstring path = get_process_path(true);
    const std::size_t slash = path.rfind(L'/');
    return slash == std::wstring::npos ? std::wstring() : path.substr(0, slash + 1);
}

void ignore_write_signal(int signal)
{
    static std::once_flag once[NSIG];
    // Inside a host the signal handling is the host's.
    if (signal <= 0 || signal >= NSIG || Core::is_loaded_into_host())
        return;
    std::call_once(once[signal], [signal] {
        struct sigaction current
        {
        };
        if (::sigaction(signal, nullptr, &current) == 0 && current.sa_handler == SIG_DFL)
        {
            struct sigaction ignore
            {
            };
            ignore.sa_handler = SIG_IGN;
            sigemptyset(&ignore.sa_mask);
            ::sigaction(signal, &ignore, nullptr);
        }
    });
}

std::uint32_t get_process_id()
{
    return static_cast<std::uint32_t>(getpid());
}

unsigned get_page_size()
{
    PlatformState& state = get_platform_state();
    Threading::Mutex::Guard guard(state.page_size_mutex);
    if (state.page_size == 0)
    {
        const int size = getpagesize();
        if (size < 16)
            Kernel::fatal_error(L"Failed to retrieve system page size.");
        state.page_size = static_cast<unsigned>(size);
    }
    return state.page_size;
}

// Linux has no sysctl "hw.ncpu": sysconf(_SC_NPROCESSORS_ONLN) answers the same question.
unsigned get_processor_count()
{
    const long count = sysconf(_SC_NPROCESSORS_ONLN);
    return count > 0 ? static_cast<unsigned>(count) : 1u;
}

// Linux has no sysctl (CTL_HW, HW_MEMSIZE): sysconf(_SC_PHYS_PAGES) times sysconf(_SC_PAGESIZE) gives the size.
std::uint64_t get_physical_memory_size()
{
    const long pages = sysconf(_SC_PHYS_PAGES);
    const long page_bytes = sysconf(_SC_PAGESIZE);
    std::uint64_t size = 0;
    if (pages > 0 && page_bytes > 0)
        size = static_cast<std::uint64_t>(pages) * static_cast<std::uint64_t>(page_bytes);
    const std::uint64_t page_size = get_page_size();
    if (size < page_size)
        size = 256 * page_size;
    return size;
}

std::uint64_t get_address_space_size()
{
    // A process limited in address space (RLIMIT_AS) cannot use more, whatever the hardware allows.
    std::uint64_t size = 0x7FFFFFFFFFFFFFFFull;
    rlimit limit{};
    if (getrlimit(RLIMIT_AS, &limit) == 0 && limit.rlim_cur != RLIM_INFINITY &&
        static_cast<std::uint64_t>(limit.rlim_cur) < size)
        size = static_cast<std::uint64_t>(limit.rlim_cur);
    return size;
}

namespace
{

// The first line of a small text file, empty when it cannot be read.
std::string read_first_line(const std::string& path)
{
    std::FILE* file = std::fopen(path.c_str(), "re");
    if (file == nullptr)
        return {};
    char line[256];
    std::string text;
    if (std::fgets(line, sizeof(line), file) != nullptr)
        text = line;
    std::fclose(file);
    while (!text.empty() && (text.back() == '\n' || text.back() == '\r'))
        text.pop_back();
    return text;
}

// A byte count written in decimal, or none ("max", garbage, or an empty file).
std::optional<std::uint64_t> parse_bytes(const std::string& text)
{
    if (text.empty() || text.size() > 20)
        return std::nullopt;
    std::uint64_t value = 0;
    for (const char c : text)
    {
        if (c < '0' || c > '9')
            return std::nullopt;
        const std::uint64_t digit = static_cast<std::uint64_t>(c - '0');
        if (value > (UINT64_MAX - digit) / 10)
            return std::nullopt;
        value = value * 10 + digit;
    }
    return value;
}

std::optional<std::uint64_t> read_bytes(const std::string& path)
{
    return parse_bytes(read_first_line(path));
}

// A group limit in bytes; 0 for none (v1 writes "no limit" as a huge multiple of the page size).
std::uint64_t group_limit(const std::string& path)
{
    const std::optional<std::uint64_t> limit = read_bytes(path);
    return limit && *limit < (std::uint64_t(1) << 62) ? std::max<std::uint64_t>(*limit, 1) : 0;
}

} // namespace

std::uint64_t read_memory_group_limit(const std::string& cgroup_list_path, const std::string& cgroup_root)
{
    std::FILE* list = std::fopen(cgroup_list_path.c_str(), "re");
    if (list == nullptr)
        return 0;
    // Lines "hierarchy:controllers:path": "0::/path" for the unified (v2) hierarchy, a list naming "memory"
    // for the v1 memory controller. The tightest limit of the group and its parents counts.
    char line[4096];
    std::string unified, v1;
    while (std::fgets(line, sizeof(line), list) != nullptr)
    {
        std::string text(line);
        while (!text.empty() && (text.back() == '\n' || text.back() == '\r'))
            text.pop_back();
        const std::size_t first = text.find(':');
        const std::size_t second = first == std::string::npos ? std::string::npos : text.find(':', first + 1);
        if (second == std::string::npos)
            continue;
        const std::string controllers = text.substr(first + 1, second - first - 1);
        const std::string path = text.substr(second + 1);
        if (path.empty() || path[0] != '/' || path.find("/..") != std::string::npos)
            continue;
        if (controllers.empty() && text.compare(0, first, "0") == 0)
            unified = path;
        else if (("," + controllers + ",").find(",memory,") != std::string::npos)
            v1 = path;
    }
    std::fclose(list);
    // The tightest limit of the group and of the groups above it counts. The group's usage is left aside: it
    // counts the page cache, which the kernel gives back under pressure.
    const auto tightest = [](const std::string& root, const std::string& base, const char* limit_name) {
        std::uint64_t best = 0;
        std::string path = base;
        for (;;)
        {
            const std::uint64_t limit = group_limit(root + (path == "/" ? "" : path) + "/" + limit_name);
            if (limit != 0 && (best == 0 || limit < best))
                best = limit;
            if (path == "/" || path.empty())
                break;
            const std::size_t slash = path.rfind('/');
            path = slash == 0 ? "/" : path.substr(0, slash);
        }
        return best;
    };
    // The unified hierarchy is mounted at the root, or beside the v1 controllers in "unified".
    std::uint64_t found = 0;
    if (!unified.empty())
    {
        found = tightest(cgroup_root, unified, "memory.max");
        if (found == 0)
            found = tightest(cgroup_root + "/unified", unified, "memory.max");
    }
    if (found == 0 && !v1.empty())
        found = tightest(cgroup_root + "/memory", v1, "memory.limit_in_bytes");
    return found;
}

std::uint64_t get_memory_group_limit()
{
    return read_memory_group_limit("/proc/self/cgroup", "/sys/fs/cgroup");
}

double get_time()
{
    PlatformState& state = get_platform_state();
    Threading::Mutex::Guard guard(state.clock_mutex);
    timeval now{};
    gettimeofday(&now, nullptr);
    return state.clock.advance(static_cast<std::uint32_t>(now.tv_sec), static_cast<std::uint32_t>(now.tv_usec));
}

CpuTicks get_cpu_ticks()
{
#if defined(__i386__) || defined(__x86_64__)
    const std::uint64_t ticks = __rdtsc();
#else
    timespec now{};
    clock_gettime(CLOCK_MONOTONIC, &now);
    const std::uint64_t ticks =
        static_cast<std::uint64_t>(now.tv_sec) * 1000000000ull + static_cast<std::uint64_t>(now.tv_nsec);
#endif
    return CpuTicks{static_cast<std::uint32_t>(ticks), static_cast<std::uint32_t>(ticks >> 32)};
}

std::int64_t unix_time_to_file_time(std::int64_t unix_seconds)
{
    return unix_seconds * 10000000 + 116444736000000000LL;
}

int get_last_error()
{
    return errno;
}

void set_last_error(int error_code)
{
    errno = error_code;
}

} // namespace OS

} // namespace Zelk
