// Critical errors, exception reports, call stacks and the process log.
#pragma once

#include <cstddef>
#include <string>

namespace Zelk
{

class Exception;

namespace Kernel
{

// Logs the exception with call locations, shows it and ends the process.
[[noreturn]] void handle_critical_exception(const Exception& exception);
// Builds a Zelk::Exception with the text and handles it as a critical error.
[[noreturn]] void raise_critical_error(const std::wstring& text);
[[noreturn]] void raise_critical_error(const wchar_t* text);
// Shows the text with the title "Fatal error" and ends the process, without logging.
[[noreturn]] void fatal_error(const wchar_t* text);

// Shows a message through the program, else on standard error.
void show_message(const std::wstring& text, const std::wstring& title);
// Logs the exception with its thread and recorded location, then shows its description to the user (the
// program's alert, else standard error) under a title that names the thread.
void handle_caught_exception(const Exception& exception);
// Logs the exception only, and marks that an exception was reported.
void report_exception(const Exception& exception);
// Whether an exception was reported since the start (or the last kernel finish).
bool was_exception_reported();
void clear_exception_reported();
// True while an exception unwinds, or once one was reported: records that report what their receivers left
// undone stay quiet then, since the run already went wrong.
bool is_exception_in_flight();

// Appends the text verbatim to the process log (standard error while no log is active).
void log_message(const std::wstring& text);
void log_message(const wchar_t* text);

// Path of the open log file; empty when none was opened.
std::wstring get_log_file_path();
// Always empty on this platform.
std::wstring get_secondary_log_file_path();

// One line per recorded address of the exception, or empty.
std::wstring describe_exception_location(const Exception& exception);

// Platform start: later texts go to the log file, opened on the first text.
void start_process_log();
// Platform finish: closes the log file; texts go to standard error again.
void finish_process_log();
// Folder of the log file ("/tmp" by default); test programs point it elsewhere.
void set_log_folder(const std::wstring& folder);

} // namespace Kernel

namespace OS
{

// Fills addresses with up to count return addresses of the calling thread, leaving out
// the capture itself, its caller and skip further frames; null-terminated when shorter.
void capture_call_stack(void** addresses, std::size_t count, std::size_t skip);
// One readable line for a code address.
std::wstring describe_code_address(const void* address);
// One line per address, each followed by "\n", up to the first null or count.
std::wstring describe_call_stack(void* const* addresses, std::size_t count);

} // namespace OS

} // namespace Zelk
