// The one guard every handler of a window runs under: commands, control events, timers, posted events, main-thread
// calls, outside requests and worker completions. A handler that fails costs the user a message, not the program:
// the failure, whatever its class, is logged with its class and stack and handed to the reporter the user-interface
// thread installed, which tells it in words over the window; the window and its document go on. Only what the
// program cannot go on after passes on to the last handler: running out of memory, a failure of the report itself,
// and any failure on a thread without a reporter (workers, programs without windows).
#pragma once

#include <exception>
#include <string>
#include <utility>

namespace Zelk
{
class Exception;
}

namespace Zelk::OS
{

// A handler's failure as the reporter gets it.
struct HandlerFailure
{
    // "<Zelk::StateError>", "<std::logic_error>", "<non-standard exception>".
    std::wstring class_name;
    // The words the user is told.
    std::wstring message;
    // True for a fault of the program itself (not a refusal from outside: a RuntimeError or a failed system call).
    bool program_fault = false;
    // The window the handler belongs to (a Controls::Form), null when the dispatch does not know it.
    const void* window = nullptr;
};

// Shows the failure over its window. A reporter that throws ends the program through the last handler.
using HandlerReporter = void (*)(const HandlerFailure& failure);

// Installs the reporter for the calling thread (the user-interface thread); null removes it. The previous one.
HandlerReporter install_handler_reporter(HandlerReporter reporter);
HandlerReporter get_handler_reporter();

// In a debug build a program fault stops at an assertion after it was logged; tests that cause faults on purpose
// turn the stop off. The previous setting.
bool set_handler_fault_stops(bool stops);

// What the guard knows of the handler: its window and, for a failed system call, what the handler was doing (the
// user is told "what: the system's reason.").
struct HandlerContext
{
    const void* window = nullptr;
    const std::wstring* what = nullptr;
};

// Judges the failure being handled (call inside a catch block only): reports it and returns, or rethrows what must
// reach the last handler.
void handle_handler_failure(std::exception_ptr error, const HandlerContext& context);

// Runs the handler's body; true when it ended normally, false when it failed and the failure was reported.
template <class Body>
bool guard_handler(Body&& body, const HandlerContext& context = HandlerContext())
{
    try
    {
        std::forward<Body>(body)();
        return true;
    }
    catch (...)
    {
        handle_handler_failure(std::current_exception(), context);
        return false;
    }
}

} // namespace Zelk::OS
