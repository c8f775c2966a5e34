#include "Zelk_Core/HandlerGuard.h"

#include "Zelk_Core/Exception.h"
#include "Zelk_Core/Kernel.h"
#include "Zelk_Core/Log.h"
#include "Zelk_Core/Object.h"
#include "Zelk_Core/Strings.h"

#include <array>
#include <cassert>
#include <memory>
#include <new>
#include <typeinfo>

namespace Zelk::OS
{

namespace
{

// Reports shown while another report's message is up; deeper ones (a handler that fails on every tick while the
// message waits) are logged only.
constexpr int MAX_REPORT_DEPTH = 3;

struct GuardState
{
    HandlerReporter reporter = nullptr;
    // The failure last judged fatal: the outer guards it unwinds through pass it on too.
    std::exception_ptr passing;
    int depth = 0;
    bool stops = true;
};

GuardState& guard_state()
{
    thread_local GuardState state;
    return state;
}

[[noreturn]] void pass_on(std::exception_ptr error)
{
    guard_state().passing = error;
    std::rethrow_exception(error);
}

std::wstring call_stack_here()
{
    std::array<void*, Exception::CALL_STACK_SIZE> addresses{};
    capture_call_stack(addresses.data(), addresses.size(), 1);
    return describe_call_stack(addresses.data(), addresses.size());
}

void describe_exception_failure(const Exception& exception, HandlerFailure& failure, std::wstring& stack)
{
    failure.class_name = Strings::format(L"<%hs>", demangle_type_name(typeid(exception).name()).c_str());
    failure.program_fault = dynamic_cast<const RuntimeError*>(&exception) == nullptr;
    failure.message = exception.get_message();
    stack = Kernel::describe_exception_location(exception);
}

// Logs the failure and hands it to the reporter; what fails meanwhile passes on. A program fault also stops a
// debug build where the stop is asked for.
void log_and_report(GuardState& state, HandlerFailure& failure, const std::wstring& stack)
{
    try
    {
        if (failure.message.empty())
            failure.message = L"An unexpected error occurred.";
        Kernel::log_message(
            L"The window's action failed: " + failure.class_name + L" " + failure.message + L"\n" +
            (failure.program_fault ? L"Call stack:\n" + (stack.empty() ? call_stack_here() : stack) : std::wstring()));
    }
    catch (...)
    {
        pass_on(std::current_exception());
    }
#ifndef NDEBUG
    assert(!(failure.program_fault && state.stops) && "a window's handler failed with a fault of the program");
#endif
    if (state.depth >= MAX_REPORT_DEPTH)
        return;
    struct Depth
    {
        int& depth;
        explicit Depth(int& value) : depth(value) { ++depth; }
        ~Depth() { --depth; }
        Depth(const Depth&) = delete;
        Depth& operator=(const Depth&) = delete;
    } depth(state.depth);
    try
    {
        state.reporter(failure);
    }
    catch (...)
    {
        pass_on(std::current_exception());
    }
}

// Class, words and stack of the failure.
HandlerFailure describe_failure(const std::exception_ptr& error, const HandlerContext& context, std::wstring& stack)
{
    HandlerFailure failure;
    failure.window = context.window;
    failure.program_fault = true;
    try
    {
        std::rethrow_exception(error);
    }
    catch (const Helpers::CallErrorBase& call_error)
    {
        failure.class_name = Strings::format(L"<%hs>", demangle_type_name(typeid(call_error).name()).c_str());
        failure.program_fault = false;
        const bool told = context.what != nullptr && !context.what->empty() && !call_error.get_error_text().empty();
        failure.message = told ? *context.what + L": " + call_error.get_error_text() + L"." : call_error.get_message();
        stack = Kernel::describe_exception_location(call_error);
    }
    catch (const Exception& exception)
    {
        describe_exception_failure(exception, failure, stack);
    }
    catch (const std::exception& exception)
    {
        failure.class_name = Strings::format(L"<%hs>", demangle_type_name(typeid(exception).name()).c_str());
        failure.message = Strings::widen(exception.what());
    }
    catch (...)
    {
        failure.class_name = L"<non-standard exception>";
        const std::unique_ptr<Exception> described(Kernel::make_exception(error));
        failure.message = L"An unexpected error occurred: " + described->get_message();
    }
    return failure;
}

} // namespace

HandlerReporter install_handler_reporter(HandlerReporter reporter)
{
    HandlerReporter previous = guard_state().reporter;
    guard_state().reporter = reporter;
    return previous;
}

HandlerReporter get_handler_reporter()
{
    return guard_state().reporter;
}

bool set_handler_fault_stops(bool stops)
{
    const bool previous = guard_state().stops;
    guard_state().stops = stops;
    return previous;
}

void handle_handler_failure(std::exception_ptr error, const HandlerContext& context)
{
    GuardState& state = guard_state();
    if (error == state.passing || state.reporter == nullptr)
        std::rethrow_exception(error);
    try
    {
        std::rethrow_exception(error);
    }
    catch (const std::bad_alloc&)
    {
        pass_on(error);
    }
    catch (...)
    {
    }
    std::wstring stack;
    HandlerFailure failure;
    try
    {
        failure = describe_failure(error, context, stack);
    }
    catch (...)
    {
        pass_on(std::current_exception());
    }
    log_and_report(state, failure, stack);
}

} // namespace Zelk::OS
