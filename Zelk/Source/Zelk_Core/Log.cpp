#include "Zelk_Core/Log.h"

#include <dlfcn.h>
#include <execinfo.h>
#include <fcntl.h>
#include <link.h>
#include <sys/file.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <array>
#include <atomic>
#include <cerrno>
#include <csignal>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <ctime>
#include <exception>
#include <thread>
#include <vector>

#include "Zelk_Core/Application.h"
#include "Zelk_Core/Exception.h"
#include "Zelk_Core/Kernel.h"
#include "Zelk_Core/Strings.h"
#include "Zelk_Core/Threading.h"
#include "Zelk_Core/WriteFailure.h"
#include "Zelk_Platform/Bundle.h"

namespace Zelk
{

namespace
{

constexpr std::size_t CRITICAL_TEXT_MAX_LENGTH = 32765;
constexpr std::size_t CRITICAL_LOCATIONS_COUNT = 16;
// Frames the critical handler leaves out of its call location, beyond its own.
constexpr std::size_t CRITICAL_LOCATIONS_SKIP = 2;
constexpr unsigned LOG_NUMBERED_CANDIDATES = 255;
constexpr const wchar_t* ECHO_OPTION = L"--zelk-macosx-debug-log-to-stdout";

struct LogState
{
    Threading::RecursiveMutex lock;
    std::atomic<bool> active{false};
    bool open_attempted = false;
    int descriptor = -1;
    std::wstring path;
    std::wstring folder = L"/tmp";
    bool echo_scanned = false;
    bool echo = false;
};

struct CriticalState
{
    bool in_handler = false;
    std::array<void*, CRITICAL_LOCATIONS_COUNT> locations{};
};

// Threads of the critical handler that began to choose between its lock and the stand-in below, and those that
// have chosen (and, for the lock, hold it).
constinit std::atomic<unsigned> g_critical_choosing{0};
constinit std::atomic<unsigned> g_critical_chosen{0};
constinit std::atomic<bool> g_critical_lock_ended{false};
// Stands in for the critical handler's lock once it is destroyed: a critical error reported by a late static
// destructor waits on it instead. Neither it nor its holder mark has a destructor.
constinit std::atomic<bool> g_late_critical_lock_taken{false};
thread_local bool t_holds_late_critical_lock = false;

// The critical handler's lock: made by this unit's static set-up and destroyed at process exit.
struct CriticalLock
{
    Threading::RecursiveMutex mutex;

    ~CriticalLock()
    {
        g_critical_lock_ended.store(true);
        // Every thread that chose the lock before it ended holds it first (the reporting one ends the process,
        // so exit waits for it): none takes it once it is destroyed.
        while (g_critical_chosen.load() != g_critical_choosing.load())
            std::this_thread::yield();
        mutex.lock();
        mutex.unlock();
    }
};

CriticalLock& critical_lock()
{
    static CriticalLock lock;
    return lock;
}

// Takes the critical handler's lock for good (the first critical error ends the process while the others wait),
// or its stand-in after the lock was destroyed; the thread that holds it may take it again.
void take_critical_lock()
{
    g_critical_choosing.fetch_add(1);
    if (!g_critical_lock_ended.load())
    {
        critical_lock().mutex.lock();
        g_critical_chosen.fetch_add(1);
        return;
    }
    g_critical_chosen.fetch_add(1);
    if (t_holds_late_critical_lock)
        return;
    while (g_late_critical_lock_taken.exchange(true))
        std::this_thread::yield();
    t_holds_late_critical_lock = true;
}

// The log state and the critical handler's other state live for the whole process (never destroyed), so late
// static destructors may log.
// Set by the first exception report of the process; the kernel's finish clears it.
std::atomic<bool>& exception_reported_flag()
{
    static std::atomic<bool> reported{false};
    return reported;
}

LogState& log_state()
{
    static LogState* state = new LogState;
    return *state;
}

CriticalState& critical_state()
{
    static CriticalState* state = new CriticalState;
    return *state;
}

// Created by this unit's static initialiser, before any thread can start.
[[maybe_unused]] const bool g_states_created = (log_state(), critical_state(), critical_lock(), true);

void write_all(int descriptor, const std::string& bytes)
{
    std::size_t done = 0;
    while (done < bytes.size())
    {
        const ssize_t written = ::write(descriptor, bytes.data() + done, bytes.size() - done);
        if (written < 0 && errno == EINTR)
            continue;
        if (written <= 0)
            return;
        done += static_cast<std::size_t>(written);
    }
}

void write_to_standard_error(const std::wstring& text)
{
    try
    {
        write_all(STDERR_FILENO, Strings::to_multibyte(text));
    }
    catch (...)
    {
    }
}

std::wstring limit_critical_text(std::wstring text)
{
    if (text.size() > CRITICAL_TEXT_MAX_LENGTH)
        text.resize(CRITICAL_TEXT_MAX_LENGTH);
    return text;
}

std::wstring describe_current_thread(const wchar_t* format_string)
{
    const Threading::ThreadHandle thread = Threading::get_current_thread();
    return Strings::format(format_string, Threading::thread_pointer(thread),
                           Threading::describe_thread_name(thread).c_str());
}

void close_refused_candidate(int descriptor)
{
    if (::close(descriptor) != 0)
        Kernel::handle_critical_exception(SystemCallError(L"::close(shared log file)"));
}

// Opens one candidate as the log: a regular file of this user with one link, locked
// exclusively. Returns the descriptor, or -1 with the error code that decides about the next.
int open_log_candidate(const std::wstring& path, int& error)
{
    const std::string name = Strings::to_multibyte(path);
    OS::ignore_write_signal(SIGXFSZ);
    const int descriptor = ::open(name.c_str(), O_WRONLY | O_CREAT | O_NOFOLLOW | O_CLOEXEC, 0600);
    if (descriptor < 0)
    {
        error = errno;
        // A symbolic link in the candidate's place is never followed; try the next name.
        if (error == ELOOP)
            error = EACCES;
        return -1;
    }
    if (::flock(descriptor, LOCK_EX | LOCK_NB) != 0)
    {
        error = errno == EWOULDBLOCK ? EAGAIN : errno;
        close_refused_candidate(descriptor);
        return -1;
    }
    struct stat status
    {
    };
    if (::fstat(descriptor, &status) != 0 || !S_ISREG(status.st_mode) || status.st_uid != ::geteuid() ||
        status.st_nlink != 1)
    {
        error = EACCES;
        close_refused_candidate(descriptor);
        return -1;
    }
    return descriptor;
}

std::wstring format_time(const char* format_string, const std::tm& time)
{
    char buffer[63] = {};
    const std::size_t length = std::strftime(buffer, sizeof(buffer), format_string, &time);
    return length == 0 ? std::wstring() : Strings::from_multibyte(std::string(buffer, length));
}

std::wstring build_log_header()
{
    std::wstring header = Core::get_application_version_text();
    std::wstring date;
    std::wstring zone;
    const std::time_t now = std::time(nullptr);
    std::tm local{};
    if (::localtime_r(&now, &local) != nullptr)
    {
        date = format_time("%c", local);
        zone = format_time("%z", local);
    }
    header += L" [";
    if (date.empty())
    {
        header += L"N/A";
    }
    else
    {
        header += date;
        if (!zone.empty())
            header += L" " + zone;
    }
    header += L"]\n";

    const std::string bundle_path = Platform::get_main_bundle_path();
    if (bundle_path.empty())
        header += L"Failed to obtain main bundle path.\n";
    else
        header += L"Bundle path: " + Strings::from_multibyte(bundle_path) + L"\n";
    return header;
}

bool is_echo_requested()
{
    for (const std::wstring& argument : Kernel::get_arguments())
        if (argument == ECHO_OPTION)
            return true;
    return false;
}

// Called under the log lock after the text went to the log file or, without one, to standard error.
void echo_to_standard_output(LogState& state, const std::wstring& text)
{
    if (!state.echo_scanned)
    {
        state.echo_scanned = true;
        state.echo = is_echo_requested();
    }
    if (!state.echo)
        return;
    try
    {
        const std::string echoed = Strings::to_multibyte(text);
        std::fwrite(echoed.data(), 1, echoed.size(), stdout);
        std::fflush(stdout);
    }
    catch (...)
    {
    }
}

// Called under the log lock. A log that cannot be opened is no reason to end the program: its texts go to
// standard error, after one line that names the file and the reason.
void open_log_file(LogState& state)
{
    state.open_attempted = true;
    if (state.folder.empty())
    {
        // No folder the program could trust: the texts go to standard error.
        write_to_standard_error(L"No private folder for the log. Its texts go to standard error.\n");
        const std::wstring header = build_log_header();
        write_to_standard_error(header);
        echo_to_standard_output(state, header);
        return;
    }
    const char* name = Core::get_application_name();
    std::wstring candidate = Strings::format(L"%ls/%hs.log", state.folder.c_str(), name);
    int descriptor = -1;
    int error = 0;
    for (unsigned attempt = 0; attempt <= LOG_NUMBERED_CANDIDATES; ++attempt)
    {
        if (attempt > 0)
            candidate = Strings::format(L"%ls/%hs.%u.log", state.folder.c_str(), name, attempt - 1);
        descriptor = open_log_candidate(candidate, error);
        if (descriptor >= 0 || (error != EACCES && error != EAGAIN))
            break;
    }
    if (descriptor >= 0 && ::ftruncate(descriptor, 0) != 0)
    {
        error = errno;
        ::close(descriptor);
        descriptor = -1;
    }
    if (descriptor < 0)
    {
        write_to_standard_error(Strings::format(L"The log cannot be written in %ls: %ls. Its texts go to standard "
                                                L"error.\n",
                                                state.folder.c_str(), describe_write_failure(error).c_str()));
        const std::wstring header = build_log_header();
        write_to_standard_error(header);
        echo_to_standard_output(state, header);
        return;
    }
    state.descriptor = descriptor;
    state.path = candidate;
    Kernel::log_message(build_log_header());
}

// Called under the log lock after a write that did not complete (a full disk): the log goes on on standard
// error.
void give_up_log_file(LogState& state, int error)
{
    ::close(state.descriptor);
    state.descriptor = -1;
    write_to_standard_error(Strings::format(L"The log %ls cannot be written any more: %ls. Its texts go to standard "
                                            L"error.\n",
                                            state.path.c_str(), describe_write_failure(error).c_str()));
}

} // namespace

namespace Kernel
{

void log_message(const std::wstring& text)
{
    if (text.empty())
        return;
    LogState& state = log_state();
    if (!state.active.load(std::memory_order_acquire))
    {
        write_to_standard_error(text);
        return;
    }
    bool conversion_failed = false;
    {
        Threading::RecursiveMutex::Guard guard(state.lock);
        if (!state.active.load(std::memory_order_relaxed))
        {
            write_to_standard_error(text);
            return;
        }
        if (!state.open_attempted)
            open_log_file(state);
        if (state.descriptor < 0)
        {
            write_to_standard_error(text);
            echo_to_standard_output(state, text);
            return;
        }
        std::string bytes;
        try
        {
            bytes = Strings::to_utf8(text);
        }
        catch (...)
        {
            conversion_failed = true;
        }
        if (!conversion_failed)
        {
            std::size_t done = 0;
            int error = 0;
            while (done < bytes.size())
            {
                const ssize_t written = ::write(state.descriptor, bytes.data() + done, bytes.size() - done);
                if (written < 0 && errno == EINTR)
                    continue;
                if (written <= 0)
                {
                    error = written < 0 ? errno : ENOSPC;
                    break;
                }
                done += static_cast<std::size_t>(written);
            }
            if (done < bytes.size())
            {
                give_up_log_file(state, error);
                write_to_standard_error(text);
            }
            echo_to_standard_output(state, text);
        }
    }
    if (conversion_failed)
        raise_critical_error(L"Logging text conversion failed.");
}

void log_message(const wchar_t* text)
{
    if (text != nullptr && *text != 0)
        log_message(std::wstring(text));
}

std::wstring get_log_file_path()
{
    LogState& state = log_state();
    Threading::RecursiveMutex::Guard guard(state.lock);
    return state.path;
}

std::wstring get_secondary_log_file_path()
{
    return std::wstring();
}

void start_process_log()
{
    LogState& state = log_state();
    Threading::RecursiveMutex::Guard guard(state.lock);
    state.open_attempted = false;
    state.active.store(true, std::memory_order_release);
}

void finish_process_log()
{
    LogState& state = log_state();
    Threading::RecursiveMutex::Guard guard(state.lock);
    if (state.descriptor >= 0)
        ::close(state.descriptor);
    state.descriptor = -1;
    state.open_attempted = false;
    state.active.store(false, std::memory_order_release);
}

void set_log_folder(const std::wstring& folder)
{
    LogState& state = log_state();
    Threading::RecursiveMutex::Guard guard(state.lock);
    state.folder = folder;
}

void show_message(const std::wstring& text, const std::wstring& title)
{
    try
    {
        if (Core::show_critical_message(text))
            return;
    }
    catch (...)
    {
    }
    try
    {
        if (Core::is_console_output_suppressed())
            return;
    }
    catch (...)
    {
    }
    write_to_standard_error(title + L":\n" + text + L"\n");
}

void fatal_error(const wchar_t* text)
{
    show_message(text != nullptr ? std::wstring(text) : std::wstring(), L"Fatal error");
    std::abort();
}

void handle_critical_exception(const Exception& exception)
{
    CriticalState& state = critical_state();
    take_critical_lock();
    if (state.in_handler)
    {
        std::wstring text;
        try
        {
            text = limit_critical_text(describe_current_thread(L"Recursive critical exception at thread %p '%hs':\n") +
                                       describe_exception(exception));
        }
        catch (...)
        {
            text = L"Recursive critical exception.";
        }
        fatal_error(text.c_str());
    }
    state.in_handler = true;
    state.locations.fill(nullptr);
    OS::capture_call_stack(state.locations.data(), CRITICAL_LOCATIONS_COUNT, CRITICAL_LOCATIONS_SKIP);

    std::wstring description;
    std::wstring title;
    try
    {
        description = describe_exception(exception);
    }
    catch (...)
    {
        description = exception.get_message();
    }
    try
    {
        title = limit_critical_text(describe_current_thread(L"Critical exception occured at thread %p '%hs'"));
    }
    catch (...)
    {
        title.clear();
    }
    log_message(limit_critical_text(title + L":\n" + description));

    try
    {
        if (state.locations[0] != nullptr)
            log_message(limit_critical_text(L"\nCritical exception call location:\n" +
                                            OS::describe_call_stack(state.locations.data(), CRITICAL_LOCATIONS_COUNT) +
                                            L"\n\n"));
    }
    catch (...)
    {
    }
    try
    {
        const std::wstring location = describe_exception_location(exception);
        if (!location.empty())
            log_message(limit_critical_text(L"Possible original exception location:\n" + location + L"\n\n"));
    }
    catch (...)
    {
    }

    state.in_handler = false;
    show_message(limit_critical_text(description), title);
    std::abort();
}

void raise_critical_error(const std::wstring& text)
{
    handle_critical_exception(Exception(text));
}

void raise_critical_error(const wchar_t* text)
{
    handle_critical_exception(Exception(text != nullptr ? std::wstring(text) : std::wstring()));
}

void handle_caught_exception(const Exception& exception)
{
    const std::wstring title = describe_current_thread(L"Exception caught at thread %p '%hs'");
    const std::wstring description = describe_exception(exception);
    std::wstring text = title + L":\n" + description + L"\n";
    const std::wstring location = describe_exception_location(exception);
    if (!location.empty())
        text += L"\n" + location + L"\n";
    log_message(text);
    show_message(description, title);
}

void report_exception(const Exception& exception)
{
    const Threading::ThreadHandle thread = Threading::get_current_thread();
    std::wstring text =
        Strings::format(L"Exception reported at thread %p '%hs':\n%ls\n", Threading::thread_pointer(thread),
                        Threading::describe_thread_name(thread).c_str(), describe_exception(exception).c_str());
    const std::wstring location = describe_exception_location(exception);
    if (!location.empty())
        text += L"\nPossible original exception location:\n" + location + L"\n";
    log_message(text);
    exception_reported_flag().store(true, std::memory_order_release);
}

bool was_exception_reported()
{
    return exception_reported_flag().load(std::memory_order_acquire);
}

void clear_exception_reported()
{
    exception_reported_flag().store(false, std::memory_order_release);
}

bool is_exception_in_flight()
{
    return std::uncaught_exceptions() > 0 || was_exception_reported();
}

std::wstring describe_exception_location(const Exception& exception)
{
    std::wstring lines;
    try
    {
        for (void* address : exception.get_call_stack())
        {
            if (address == nullptr)
                break;
            lines += OS::describe_code_address(address) + L"\n";
        }
    }
    catch (const Exception& error)
    {
        log_message(L"[Zelk::Core::Kernel_Platform_Unix] Warning: failed to locate exception source:\n" +
                    describe_exception(error) + L"\n");
        return std::wstring();
    }
    return lines;
}

} // namespace Kernel

namespace OS
{

__attribute__((noinline)) void capture_call_stack(void** addresses, std::size_t count, std::size_t skip)
{
    if (count == 0)
        return;
    // Entry 0 is this function, entry 1 its caller. A wrapper of backtrace (a sanitizer's
    // interceptor) adds frames in front, so the caller's entry is found by its return address.
    constexpr std::size_t wrapper_room = 2;
    std::vector<void*> frames(wrapper_room + skip + 2 + count, nullptr);
    const int taken = ::backtrace(frames.data(), static_cast<int>(frames.size()));
    const std::size_t available = static_cast<std::size_t>(taken > 0 ? taken : 0);
    const void* const return_address = __builtin_return_address(0);
    std::size_t caller = 1;
    for (std::size_t index = 0; index < available && index <= wrapper_room + 1; ++index)
    {
        if (frames[index] == return_address)
        {
            caller = index;
            break;
        }
    }
    std::size_t copied = 0;
    for (std::size_t index = caller + 1 + skip; index < available && copied < count; ++index)
        addresses[copied++] = frames[index];
    if (copied < count)
        addresses[copied] = nullptr;
}

std::wstring describe_code_address(const void* address)
{
    const auto value = static_cast<unsigned long long>(reinterpret_cast<std::uintptr_t>(address));
    Dl_info info{};
    link_map* module_map = nullptr;
    const bool found = ::dladdr1(address, &info, reinterpret_cast<void**>(&module_map), RTLD_DL_LINKMAP) != 0;
    const char* module_path = found ? info.dli_fname : nullptr;
    const std::uintptr_t symbol_address = found ? reinterpret_cast<std::uintptr_t>(info.dli_saddr) : 0;

    std::string module_text = "<unknown file>";
    if (module_path != nullptr && *module_path != 0)
    {
        module_text = module_path;
        const std::size_t slash = module_text.rfind('/');
        if (slash != std::string::npos)
            module_text.erase(0, slash + 1);
    }

    // The program's own symbols are not used. The main program is the module without a
    // link-map name; dladdr reports it under the name it was started with.
    const bool in_program =
        found && ((module_map != nullptr && module_map->l_name != nullptr && module_map->l_name[0] == 0) ||
                  (module_path != nullptr && module_path == Strings::narrow(get_process_path(true))));
    if (in_program)
        return Strings::format(L"<unknown function> + 0 at 0x%016llx in %hs", value, module_text.c_str());

    const std::string symbol =
        found && info.dli_sname != nullptr ? demangle_type_name(info.dli_sname) : std::string("<unknown function>");
    const long long distance = static_cast<long long>(reinterpret_cast<std::uintptr_t>(address) - symbol_address);
    return Strings::format(L"%hs + %lli at 0x%016llx in %hs", symbol.c_str(), distance, value, module_text.c_str());
}

std::wstring describe_call_stack(void* const* addresses, std::size_t count)
{
    std::wstring lines;
    for (std::size_t index = 0; index < count && addresses[index] != nullptr; ++index)
        lines += describe_code_address(addresses[index]) + L"\n";
    return lines;
}

} // namespace OS

} // namespace Zelk
