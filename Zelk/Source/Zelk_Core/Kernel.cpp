// Process start and finish, the program body and the catch-all call frame.
#include "Zelk_Core/Kernel.h"

#include <atomic>
#include <clocale>
#include <exception>
#include <locale>
#include <memory>
#include <stdexcept>

#include "Zelk_Core/Application.h"
#include "Zelk_Core/Log.h"
#include "Zelk_Core/Strings.h"
#include "Zelk_Core/Threading.h"
#include "Zelk_Platform/AutoreleasePool.h"

namespace Zelk::Kernel
{

std::wstring describe_identifiable(const Mixins::TypeNameIdentifiable* object)
{
    if (const auto* convertible = dynamic_cast<const Mixins::TypeConvertible*>(object))
        return describe_object(convertible);
    return Strings::format(L"<%ls>@%p", object->get_type_name().c_str(), static_cast<const void*>(object));
}

namespace
{

void terminate_handler()
{
    set_terminating();
    raise_critical_error(L"Application encountered an unrecoverable critical error and will be terminated.");
}

// The user's locale for characters and texts; numbers keep the classic form so that stored
// files and formatted values do not depend on the user's locale.
void set_up_locale()
{
    try
    {
        std::locale::global(std::locale(std::locale(""), std::locale::classic(), std::locale::numeric));
    }
    catch (const std::runtime_error&)
    {
        // The environment names a locale the library cannot create: keep the current one.
    }
    // glibc knows no locale named by the bare codeset "UTF-8" (setlocale(LC_CTYPE, "UTF-8") fails there): its
    // UTF-8 character locale is "C.UTF-8".
    if (std::setlocale(LC_CTYPE, "C.UTF-8") == nullptr)
        std::setlocale(LC_CTYPE, "");
}

struct KernelState
{
    Threading::RecursiveMutex lock;
    bool running = false;
    std::vector<std::wstring> arguments;
    std::atomic<bool> terminating{false};
    Core::Application* application = nullptr;
};

// Made by the static set-up (or by an earlier first use) and destroyed at process exit.
KernelState& get_state()
{
    static KernelState state;
    return state;
}

// Installed before main; the previous handler and locale come back at process exit. Inside a host both are the
// host's.
struct StaticSetUp
{
    bool installed = !Core::is_loaded_into_host();
    std::terminate_handler previous_terminate = nullptr;
    std::locale saved_locale;

    StaticSetUp()
    {
        get_state();
        if (!installed)
            return;
        // std::set_unexpected is gone from C++20 (dynamic exception specifications with it): the terminate
        // handler is the only one to install.
        previous_terminate = std::set_terminate(&terminate_handler);
        set_up_locale();
    }
    ~StaticSetUp()
    {
        if (!installed)
            return;
        std::locale::global(saved_locale);
        std::set_terminate(previous_terminate);
    }
};

StaticSetUp s_static_set_up;

void start_application()
{
    KernelState& state = get_state();
    state.application = new Core::Application();
    state.application->process();
}

// Runs on the thread that called initialize, with the kernel lock held.
void program_body(void*)
{
    if (!Core::is_loaded_into_host())
        OS::set_fpu_double_precision();
    const AutoreleasePool pool;
    // No application bundle on Linux (no NSBundle principalClass, NSApplication run or detached NSThread to put
    // Cocoa into its multithreaded mode): the starter creates and runs the program object directly.
    start_application();
}

void shut_down_application(void*)
{
    KernelState& state = get_state();
    if (state.application == nullptr)
        return;
    state.application->release();
    delete state.application;
    state.application = nullptr;
}

} // namespace

namespace
{

// The rest of make_exception's cases, tried in the same order after its objects, pointers and texts: numbers,
// type-identifiable objects, any other pointer, anything else.
Exception* make_value_exception(const std::exception_ptr& error)
{
    using Strings::format;
    try
    {
        std::rethrow_exception(error);
    }
    catch (unsigned char value)
    {
        return new Exception(format(L"Unsigned byte value '%u'.", static_cast<unsigned>(value)));
    }
    catch (signed char value)
    {
        return new Exception(format(L"Signed byte value '%i'.", static_cast<int>(value)));
    }
    catch (unsigned short value)
    {
        return new Exception(format(L"Unsigned word value '%hu'.", value));
    }
    catch (const unsigned short* value)
    {
        if (value != nullptr)
            return new Exception(format(L"Unsigned word pointer value '%hu'.", *value));
        return new Exception(format(L"Pointer value '%p'.", static_cast<const void*>(value)));
    }
    catch (short value)
    {
        return new Exception(format(L"Signed word value '%hi'.", value));
    }
    catch (const short* value)
    {
        if (value != nullptr)
            return new Exception(format(L"Signed word pointer value '%hi'.", *value));
        return new Exception(format(L"Pointer value '%p'.", static_cast<const void*>(value)));
    }
    catch (unsigned value)
    {
        return new Exception(format(L"Unsigned dword value '%u'.", value));
    }
    catch (const unsigned* value)
    {
        if (value != nullptr)
            return new Exception(format(L"Unsigned dword pointer value '%u'.", *value));
        return new Exception(format(L"Pointer value '%p'.", static_cast<const void*>(value)));
    }
    catch (int value)
    {
        return new Exception(format(L"Signed dword value '%i'.", value));
    }
    catch (const int* value)
    {
        if (value != nullptr)
            return new Exception(format(L"Signed dword pointer value '%i'.", *value));
        return new Exception(format(L"Pointer value '%p'.", static_cast<const void*>(value)));
    }
    catch (unsigned long long value)
    {
        return new Exception(format(L"Unsigned qword value '%llu'.", value));
    }
    catch (unsigned long value)
    {
        return new Exception(format(L"Unsigned qword value '%llu'.", static_cast<unsigned long long>(value)));
    }
    catch (const unsigned long long* value)
    {
        if (value != nullptr)
            return new Exception(format(L"Unsigned qword pointer value '%llu'.", *value));
        return new Exception(format(L"Pointer value '%p'.", static_cast<const void*>(value)));
    }
    catch (const unsigned long* value)
    {
        if (value != nullptr)
            return new Exception(
                format(L"Unsigned qword pointer value '%llu'.", static_cast<unsigned long long>(*value)));
        return new Exception(format(L"Pointer value '%p'.", static_cast<const void*>(value)));
    }
    catch (long long value)
    {
        return new Exception(format(L"Signed qword value '%lli'.", value));
    }
    catch (long value)
    {
        return new Exception(format(L"Signed qword value '%lli'.", static_cast<long long>(value)));
    }
    catch (const long long* value)
    {
        if (value != nullptr)
            return new Exception(format(L"Signed qword pointer value '%lli'.", *value));
        return new Exception(format(L"Pointer value '%p'.", static_cast<const void*>(value)));
    }
    catch (const long* value)
    {
        if (value != nullptr)
            return new Exception(format(L"Signed qword pointer value '%lli'.", static_cast<long long>(*value)));
        return new Exception(format(L"Pointer value '%p'.", static_cast<const void*>(value)));
    }
    catch (float value)
    {
        return new Exception(format(L"Unsigned float value '%g'.", static_cast<double>(value)));
    }
    catch (const float* value)
    {
        if (value != nullptr)
            return new Exception(format(L"Unsigned float pointer value '%g'.", static_cast<double>(*value)));
        return new Exception(format(L"Pointer value '%p'.", static_cast<const void*>(value)));
    }
    catch (double value)
    {
        return new Exception(format(L"Unsigned double value '%g'.", value));
    }
    catch (const double* value)
    {
        if (value != nullptr)
            return new Exception(format(L"Unsigned double pointer value '%g'.", *value));
        return new Exception(format(L"Pointer value '%p'.", static_cast<const void*>(value)));
    }
    catch (const Mixins::TypeNameIdentifiable& object)
    {
        return new Exception(format(L"Type-identifiable object %ls.", describe_identifiable(&object).c_str()));
    }
    catch (const Mixins::TypeNameIdentifiable* object)
    {
        if (object != nullptr)
            return new Exception(format(L"Type-identifiable object %ls.", describe_identifiable(object).c_str()));
        return new Exception(format(L"Pointer value '%p'.", static_cast<const void*>(object)));
    }
    catch (const volatile void* pointer)
    {
        return new Exception(format(L"Pointer value '%p'.", const_cast<const void*>(pointer)));
    }
    catch (...)
    {
        return new Exception(L"Unknown exception.");
    }
}

} // namespace

Exception* make_exception(const std::exception_ptr& error)
{
    using Strings::format;
    using Strings::widen;
    try
    {
        std::rethrow_exception(error);
    }
    catch (const Exception& exception)
    {
        return exception.clone();
    }
    catch (const Exception* exception)
    {
        if (exception != nullptr)
            return exception->clone();
        return new Exception(format(L"Pointer value '%p'.", static_cast<const void*>(exception)));
    }
    catch (const std::exception& exception)
    {
        return new StdException(widen(exception.what()));
    }
    catch (const std::exception* exception)
    {
        if (exception != nullptr)
            return new StdException(widen(exception->what()));
        return new Exception(format(L"Pointer value '%p'.", static_cast<const void*>(exception)));
    }
    catch (const std::wstring& text)
    {
        return new Exception(text);
    }
    catch (const std::wstring* text)
    {
        return new Exception(text != nullptr ? *text : format(L"Pointer value '%p'.", static_cast<const void*>(text)));
    }
    catch (const std::string& text)
    {
        return new Exception(widen(text));
    }
    catch (const std::string* text)
    {
        return new Exception(text != nullptr ? widen(*text)
                                             : format(L"Pointer value '%p'.", static_cast<const void*>(text)));
    }
    catch (const wchar_t* text)
    {
        return new Exception(text != nullptr ? std::wstring(text)
                                             : format(L"Pointer value '%p'.", static_cast<const void*>(text)));
    }
    catch (const char* text)
    {
        return new Exception(text != nullptr ? widen(text)
                                             : format(L"Pointer value '%p'.", static_cast<const void*>(text)));
    }
    catch (...)
    {
        return make_value_exception(error);
    }
}

bool initialize(const StartParameters& parameters)
{
    KernelState& state = get_state();
    Threading::RecursiveMutex::Guard guard(state.lock);
    if (state.running)
    {
        if (!parameters.quiet)
            raise_critical_error(L"Kernel processing already running.");
        return false;
    }
    try
    {
        on_thread_start();
        // Inside a host the calling thread and the locale are the host's.
        if (!Core::is_loaded_into_host())
        {
            Threading::set_thread_name(Threading::get_current_thread(), "Application");
            set_up_locale();
        }
        state.arguments.clear();
        const bool has_arguments = parameters.wide_arguments != nullptr || parameters.narrow_arguments != nullptr;
        if (parameters.argument_count >= 2 && has_arguments)
        {
            state.arguments.reserve(static_cast<std::size_t>(parameters.argument_count - 1));
            for (std::int32_t index = 1; index < parameters.argument_count; ++index)
            {
                if (parameters.wide_arguments != nullptr)
                {
                    const wchar_t* argument = parameters.wide_arguments[index];
                    state.arguments.emplace_back(argument != nullptr ? argument : L"");
                }
                else
                {
                    const char* argument = parameters.narrow_arguments[index];
                    state.arguments.push_back(Strings::from_multibyte(argument != nullptr ? argument : ""));
                }
            }
        }
    }
    catch (...)
    {
        state.arguments.clear();
        if (!parameters.quiet)
            raise_critical_error(L"Kernel processing initialization failed.");
        return false;
    }
    state.running = true;
    Core::Kernel_Platform_Unix::initialize(parameters);
    return guarded_call(&program_body, nullptr);
}

bool finalize()
{
    KernelState& state = get_state();
    Threading::RecursiveMutex::Guard guard(state.lock);
    if (!state.running)
        return false;
    const bool result = guarded_call(&shut_down_application, nullptr);
    Core::Kernel_Platform_Unix::finalize();
    clear_exception_reported();
    state.arguments.clear();
    state.running = false;
    on_thread_finish();
    return result;
}

bool guarded_call(GuardedFunction function, void* argument, Exception** exception_slot, ExceptionFilter filter)
{
    std::exception_ptr error;
    NativeAutoreleasePool* pool = open_autorelease_pool();
    try
    {
        function(argument);
        close_autorelease_pool(pool);
        return true;
    }
    catch (...)
    {
        error = std::current_exception();
    }
    close_autorelease_pool(pool);
    try
    {
        Exception* exception = make_exception(error);
        error = nullptr;
        if (exception_slot != nullptr)
        {
            if (*exception_slot != nullptr && *exception_slot != exception)
                delete *exception_slot;
            *exception_slot = exception;
            if (filter != nullptr && !filter(*exception_slot))
                return false;
            if (*exception_slot != nullptr)
                report_exception(**exception_slot);
            return false;
        }
        std::unique_ptr<Exception> owned(exception);
        handle_caught_exception(*owned);
        return false;
    }
    catch (...)
    {
        fatal_error(L"Unhandled exception passed through root exception handler (may be due to lack of memory or "
                    L"heap corruption).");
    }
}

const std::vector<std::wstring>& get_arguments()
{
    return get_state().arguments;
}

bool is_running()
{
    return get_state().running;
}

bool is_terminating()
{
    return std::uncaught_exceptions() > 0 || get_state().terminating.load();
}

void set_terminating()
{
    get_state().terminating.store(true);
}

void on_thread_start()
{
    Threading::on_thread_start();
}

void on_thread_finish()
{
    Threading::on_thread_finish();
}

} // namespace Zelk::Kernel

namespace Zelk::Core
{

// A program that does not define the question runs as a process of its own. Weak, so that the definition of
// the plug-in takes its place; never inlined into the callers above.
[[gnu::weak]] bool is_loaded_into_host()
{
    return false;
}

} // namespace Zelk::Core
