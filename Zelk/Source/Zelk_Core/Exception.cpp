#include "Zelk_Core/Exception.h"

#include <cerrno>
#include <cstring>
#include <typeinfo>

#include "Zelk_Core/Kernel.h"
#include "Zelk_Core/Log.h"
#include "Zelk_Core/Strings.h"

namespace Zelk
{

Exception::Exception(const std::wstring& message) : m_message(message), m_call_stack{}
{
    // The capture leaves out its own caller, this constructor; the stack starts in the frame
    // that built the exception.
    OS::capture_call_stack(m_call_stack.data(), CALL_STACK_SIZE, 0);
}

Exception::Exception(const Exception& other)
    : Mixins::Clonable<Exception>(), Mixins::TypeConvertible(other), m_message(other.m_message),
      m_call_stack(other.m_call_stack)
{
}

Exception& Exception::operator=(const Exception& other)
{
    m_message = other.m_message;
    m_call_stack = other.m_call_stack;
    return *this;
}

Exception::~Exception() = default;

Exception* Exception::clone() const
{
    return new Exception(*this);
}

void Exception::raise() const
{
    throw Exception(*this);
}

namespace Helpers
{

namespace
{

std::wstring system_error_text(int error_code)
{
    if (error_code == 0)
        return std::wstring();
    char buffer[256] = {};
    // GNU strerror_r: returns the text, which may or may not be the buffer.
    const char* text = strerror_r(error_code, buffer, sizeof(buffer));
    return text != nullptr ? Strings::widen(text) : std::wstring();
}

std::wstring build_call_error_message(const wchar_t* default_call_name, const std::wstring& call_text, int error_code)
{
    std::wstring message = call_text;
    if (message.empty())
        message += default_call_name;
    message += L" failed";
    if (error_code != 0)
    {
        message += L" with error code " + Strings::format(L"%i", error_code);
        const std::wstring error_text = system_error_text(error_code);
        if (!error_text.empty())
            message += L": " + error_text;
    }
    message += L".";
    return message;
}

} // namespace

CallErrorBase::CallErrorBase(const wchar_t* default_call_name, const std::wstring& call_text, int error_code)
    : Exception(build_call_error_message(default_call_name, call_text, error_code)), m_call_text(call_text),
      m_error_code(error_code)
{
}

std::wstring CallErrorBase::get_error_code_text() const
{
    return m_error_code == 0 ? std::wstring() : Strings::format(L"%i", m_error_code);
}

std::wstring CallErrorBase::get_error_text() const
{
    return system_error_text(m_error_code);
}

} // namespace Helpers

// The error code is read before anything else runs, so nothing can overwrite errno first.
SystemCallError::SystemCallError(const std::wstring& call_text) : SystemCallError(call_text, errno)
{
}

SystemCallError::SystemCallError(const std::wstring& call_text, int error_code)
    : CallErrorBase(L"System call", call_text, error_code)
{
}

OSCallError::OSCallError(const std::wstring& call_text) : OSCallError(call_text, errno)
{
}

OSCallError::OSCallError(const std::wstring& call_text, int error_code)
    : CallErrorBase(L"OS call", call_text, error_code)
{
}

namespace Helpers
{

void raise_check_failed(const char* condition, const std::wstring& message, const char* function,
                        const char* source_file, unsigned line)
{
    throw CheckFailed(Strings::format(L"Check failed (%hs): %ls - %hs(%u) : %hs().", condition, message.c_str(),
                                      source_file, line, function));
}

void raise_assertion_failed(const char* condition, const char* function, const char* source_file, unsigned line)
{
    throw AssertionFailed(
        Strings::format(L"Assertion failed (%hs) - %hs(%u) : %hs().", condition, source_file, line, function));
}

void raise_unexpected_case(const char* function, const char* source_file, unsigned line)
{
    raise_assertion_failed("unexpected case", function, source_file, line);
}

} // namespace Helpers

std::wstring describe_exception(const Exception& exception)
{
    return Strings::format(L"<%hs> ", demangle_type_name(typeid(exception).name()).c_str()) + exception.get_message();
}

void raise_deferred_exception(const Exception& kept)
{
    if (!Kernel::is_terminating())
        kept.raise();
    Kernel::handle_critical_exception(kept);
}

} // namespace Zelk
