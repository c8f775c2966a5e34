// Process start-up and finish, the catch-all call frame and the platform queries.
#pragma once

#include <cstdint>
#include <exception>
#include <string>
#include <vector>

#include "Zelk_Core/Exception.h"

namespace Zelk
{

namespace Kernel
{

// Start record built by main on its stack; read only during initialize.
struct StartParameters
{
    std::int32_t argument_count = 0;                // program path included
    const wchar_t* const* wide_arguments = nullptr; // preferred when both are present
    const char* const* narrow_arguments = nullptr;
    bool quiet = false; // true: a second or failed start returns false instead of a critical error
};

// A std::exception caught by guarded_call, carried as a framework exception.
ZELK_DECLARE_EXCEPTION(StdException, Exception);

using GuardedFunction = void (*)(void* argument);
// Called with the exception slot; false: return without reporting, the exception stays in the slot.
using ExceptionFilter = bool (*)(Exception*& exception);

// Starts the kernel and the platform and runs the program body; returns when the program has ended.
bool initialize(const StartParameters& parameters);
// Shuts down and deletes the program object, then finishes the platform and the kernel.
bool finalize();

// Calls function(argument); anything thrown is turned into a Zelk::Exception and reported.
// With an exception slot the caller owns the exception left in it.
bool guarded_call(GuardedFunction function, void* argument, Exception** exception_slot = nullptr,
                  ExceptionFilter filter = nullptr);

// Anything thrown as a framework exception (owned by the caller): framework exceptions cloned, a std::exception as
// StdException, other values described in words.
Exception* make_exception(const std::exception_ptr& error);

// Arguments after the program path.
const std::vector<std::wstring>& get_arguments();
bool is_running();
// True while an exception is unwinding or once the terminate/unexpected handler has run.
bool is_terminating();
// Set by the terminate and unexpected handlers; never cleared.
void set_terminating();

// Reference text "<type>@address" of any type-identifiable object.
std::wstring describe_identifiable(const Mixins::TypeNameIdentifiable* object);

// Per-thread start and finish steps bracketing every thread the framework runs.
void on_thread_start();
void on_thread_finish();

} // namespace Kernel

namespace OS
{

std::wstring get_process_path(bool full = true);
std::wstring get_process_folder();
std::uint32_t get_process_id();
unsigned get_page_size();
unsigned get_processor_count();
std::uint64_t get_physical_memory_size();
std::uint64_t get_address_space_size();

// The memory limit of the process's control group: the tightest "memory.max" of v2, or "memory.limit_in_bytes"
// of v1, of the group and the groups above it; 0 where there is none or it cannot be read.
std::uint64_t get_memory_group_limit();
// The same read from the given files: the process's cgroup list (as /proc/self/cgroup) and the folder where the
// control groups are mounted. The tests give files of their own.
std::uint64_t read_memory_group_limit(const std::string& cgroup_list_path, const std::string& cgroup_root);
// Seconds since 1970 with millisecond resolution.
double get_time();

struct CpuTicks
{
    std::uint32_t low = 0;
    std::uint32_t high = 0;
};
CpuTicks get_cpu_ticks();

// 100-nanosecond units since 1601-01-01 for seconds since 1970.
std::int64_t unix_time_to_file_time(std::int64_t unix_seconds);

// A write that a signal would end the process for (SIGPIPE: the reader of a pipe has gone; SIGXFSZ: the
// file-size limit is reached) fails with its error code instead (EPIPE, EFBIG) and takes the caller's error
// path: the signal is ignored from the first call on, unless the program handles it itself. A library loaded
// into a host leaves the host's handling as it is.
void ignore_write_signal(int signal);

int get_last_error();
void set_last_error(int error_code);

namespace Detail
{

// Full path for a program path argument, with the home and working folders given.
std::string resolve_process_path(const std::string& argument, const std::string& home_folder,
                                 const std::string& working_folder);

// Clock with 32-bit seconds wrap-around compensation.
class WrappingClock
{
public:
    double advance(std::uint32_t seconds, std::uint32_t microseconds);

private:
    std::uint32_t m_last_seconds = 0;
    double m_wrap_offset = 0.0;
};

} // namespace Detail

} // namespace OS

namespace Core::Kernel_Platform_Unix
{

// Platform start and finish, run by the kernel's initialize and finalize.
void initialize(const Kernel::StartParameters& parameters);
void finalize();
bool is_initialized();

} // namespace Core::Kernel_Platform_Unix

} // namespace Zelk
