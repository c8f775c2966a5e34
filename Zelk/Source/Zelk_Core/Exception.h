// The framework's exception classes, checks and assertions, and the deferred-error
// pattern of clean-up code.
#pragma once

#include <array>
#include <cstddef>
#include <memory>
#include <string>

#include "Zelk_Core/Object.h"

namespace Zelk
{

// Root of every error of the system: a wide message and the return addresses of the
// call stack where it was built. clone and raise keep the dynamic type.
class Exception : public Mixins::TypeConvertible, public virtual Mixins::Clonable<Exception>
{
public:
    static constexpr std::size_t CALL_STACK_SIZE = 64;
    // Return addresses; unused slots are null, so the list ends at the first null.
    using CallStack = std::array<void*, CALL_STACK_SIZE>;

    explicit Exception(const std::wstring& message);
    Exception(const Exception& other);
    Exception& operator=(const Exception& other);
    ~Exception() override;

    const std::wstring& get_message() const { return m_message; }
    void append_message(const std::wstring& text) { m_message += text; }
    const CallStack& get_call_stack() const { return m_call_stack; }

    Exception* clone() const override;
    [[noreturn]] virtual void raise() const;

protected:
    void set_message(const std::wstring& message) { m_message = message; }

private:
    std::wstring m_message;
    CallStack m_call_stack;
};

// Declares an exception class Name deriving from Base with the base's constructors and
// clone/raise of its own type, for example:
//   ZELK_DECLARE_EXCEPTION(IOError, Zelk::OSCallError);
#define ZELK_DECLARE_EXCEPTION(Name, Base)                              \
    class Name : public Base                                            \
    {                                                                   \
    public:                                                             \
        using InheritedBase = Base;                                     \
        using InheritedBase::InheritedBase;                             \
        Name* clone() const override { return new Name(*this); }        \
        [[noreturn]] void raise() const override { throw Name(*this); } \
    }

ZELK_DECLARE_EXCEPTION(RuntimeError, Exception);
ZELK_DECLARE_EXCEPTION(ArgumentError, RuntimeError);
ZELK_DECLARE_EXCEPTION(LogicError, Exception);
ZELK_DECLARE_EXCEPTION(StateError, Exception);
ZELK_DECLARE_EXCEPTION(TypeCastError, RuntimeError);
ZELK_DECLARE_EXCEPTION(InvalidHandleOperation, Exception);

namespace Helpers
{

// Shared part of SystemCallError and OSCallError: the call text and error code; the message
// is the call text (or the default name), " failed", " with error code N", ": system text", ".".
class CallErrorBase : public Exception
{
public:
    const std::wstring& get_call_text() const { return m_call_text; }
    int get_error_code() const { return m_error_code; }
    // The code as "%i" text; empty for 0.
    std::wstring get_error_code_text() const;
    // The system's text for the code (strerror); empty for 0.
    std::wstring get_error_text() const;

    CallErrorBase* clone() const override { return new CallErrorBase(*this); }
    [[noreturn]] void raise() const override { throw CallErrorBase(*this); }

protected:
    CallErrorBase(const wchar_t* default_call_name, const std::wstring& call_text, int error_code);

private:
    std::wstring m_call_text;
    int m_error_code;
};

} // namespace Helpers

// Failed POSIX call.
class SystemCallError : public Helpers::CallErrorBase
{
public:
    // Takes the error code from errno.
    explicit SystemCallError(const std::wstring& call_text);
    SystemCallError(const std::wstring& call_text, int error_code);

    SystemCallError* clone() const override { return new SystemCallError(*this); }
    [[noreturn]] void raise() const override { throw SystemCallError(*this); }
};

// Failed operating-system call of files and pipes; base of the file errors.
class OSCallError : public Helpers::CallErrorBase
{
public:
    // Takes the error code from errno.
    explicit OSCallError(const std::wstring& call_text);
    OSCallError(const std::wstring& call_text, int error_code);

    OSCallError* clone() const override { return new OSCallError(*this); }
    [[noreturn]] void raise() const override { throw OSCallError(*this); }
};

namespace OS
{
ZELK_DECLARE_EXCEPTION(TaskAlreadyPresent, RuntimeError);
ZELK_DECLARE_EXCEPTION(TaskNotFound, RuntimeError);
ZELK_DECLARE_EXCEPTION(HandlerAlreadyPresent, RuntimeError);
ZELK_DECLARE_EXCEPTION(HandlerNotFound, RuntimeError);
ZELK_DECLARE_EXCEPTION(NoStatesToLeave, RuntimeError);
} // namespace OS

namespace Helpers
{

ZELK_DECLARE_EXCEPTION(AssertionFailed, Exception);
ZELK_DECLARE_EXCEPTION(CheckFailed, Exception);

// Throws CheckFailed "Check failed (%hs): %ls - %hs(%u) : %hs().".
[[noreturn]] void raise_check_failed(const char* condition, const std::wstring& message, const char* function,
                                     const char* source_file, unsigned line);
// Throws AssertionFailed "Assertion failed (%hs) - %hs(%u) : %hs().".
[[noreturn]] void raise_assertion_failed(const char* condition, const char* function, const char* source_file,
                                         unsigned line);
// An assertion failure with the condition "unexpected case".
[[noreturn]] void raise_unexpected_case(const char* function, const char* source_file, unsigned line);

} // namespace Helpers

// "<dynamic class name> message".
std::wstring describe_exception(const Exception& exception);

// Raises a copy of the kept exception; while another exception unwinds the kept one is
// handed to the critical-error handling instead. The caller keeps ownership.
[[noreturn]] void raise_deferred_exception(const Exception& kept);

// Clean-up helper: keeps a clone of the first Zelk::Exception of several steps, lets every
// step run, and raises the kept one at the end. Other exception types pass at once.
class DeferredException
{
public:
    template <class Step>
    void run(Step&& step)
    {
        try
        {
            step();
        }
        catch (const Exception& error)
        {
            keep(error);
        }
    }
    void keep(const Exception& error)
    {
        if (!m_kept)
            m_kept.reset(error.clone());
    }
    bool has_exception() const { return static_cast<bool>(m_kept); }
    const Exception* get() const { return m_kept.get(); }
    // Raises the kept exception, if any.
    void raise_if_any() const
    {
        if (m_kept)
            raise_deferred_exception(*m_kept);
    }

private:
    std::unique_ptr<Exception> m_kept;
};

} // namespace Zelk

#define ZELK_CHECK(condition, message)                                                                \
    do                                                                                                \
    {                                                                                                 \
        if (!(condition))                                                                             \
            ::Zelk::Helpers::raise_check_failed(#condition, (message), __func__, __FILE__, __LINE__); \
    } while (0)

#define ZELK_ASSERT(condition)                                                                 \
    do                                                                                         \
    {                                                                                          \
        if (!(condition))                                                                      \
            ::Zelk::Helpers::raise_assertion_failed(#condition, __func__, __FILE__, __LINE__); \
    } while (0)

#define ZELK_UNEXPECTED_CASE() ::Zelk::Helpers::raise_unexpected_case(__func__, __FILE__, __LINE__)
