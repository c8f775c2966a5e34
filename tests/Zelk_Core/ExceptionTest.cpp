#include "Zelk_Core/Exception.h"

#include <gtest/gtest.h>

#include <cerrno>
#include <cstring>
#include <memory>

#include "Zelk_Core/Log.h"
#include "Zelk_Core/Strings.h"

namespace ExceptionTesting
{
ZELK_DECLARE_EXCEPTION(CustomFileError, Zelk::OSCallError);

__attribute__((noinline)) Zelk::Exception* build_here()
{
    return new Zelk::ArgumentError(L"built");
}

__attribute__((noinline)) void raise_elsewhere(const Zelk::Exception& kept)
{
    kept.raise();
}

// Builds an exception and records, through the same capture, the return address into its own caller.
__attribute__((noinline)) Zelk::Exception* build_and_note_caller(void** caller)
{
    Zelk::OS::capture_call_stack(caller, 1, 0);
    return new Zelk::Exception(L"built");
}
} // namespace ExceptionTesting

using namespace ExceptionTesting;

TEST(Exception, MessageAndDescription)
{
    Zelk::OS::TaskNotFound error(L"Task x not found.");
    error.append_message(L" More.");
    EXPECT_EQ(error.get_message(), L"Task x not found. More.");
    EXPECT_EQ(Zelk::describe_exception(error), L"<Zelk::OS::TaskNotFound> Task x not found. More.");
    EXPECT_EQ(error.get_type_name(), L"Zelk::OS::TaskNotFound");
    EXPECT_NE(error.get_call_stack()[0], nullptr);
}

TEST(Exception, CloneAndRaiseKeepDynamicTypeAndStack)
{
    std::unique_ptr<Zelk::Exception> original(build_here());
    std::unique_ptr<Zelk::Exception> copy(original->clone());
    EXPECT_EQ(copy->get_type_name(), L"Zelk::ArgumentError");
    EXPECT_EQ(copy->get_call_stack(), original->get_call_stack());
    try
    {
        raise_elsewhere(*copy);
        FAIL() << "no exception";
    }
    catch (const Zelk::ArgumentError& raised)
    {
        EXPECT_EQ(raised.get_message(), L"built");
        EXPECT_EQ(raised.get_call_stack(), original->get_call_stack());
    }
    // Clonable base view.
    const Zelk::Mixins::Clonable<Zelk::Exception>& base = *original;
    std::unique_ptr<Zelk::Exception> via_base(base.clone());
    EXPECT_NE(dynamic_cast<Zelk::ArgumentError*>(via_base.get()), nullptr);
}

// The stack leaves out the constructor only: it starts in the function that built the exception,
// followed by that function's caller.
TEST(Exception, CallStackStartsInTheBuildingFunction)
{
    void* caller[2] = {};
    std::unique_ptr<Zelk::Exception> error(build_and_note_caller(caller));
    ASSERT_NE(caller[0], nullptr);
    const auto& stack = error->get_call_stack();
    EXPECT_NE(stack[0], caller[0]);
    EXPECT_EQ(stack[1], caller[0]);
}

TEST(Exception, DeclaredClassInheritsConstructors)
{
    ExceptionTesting::CustomFileError error(L"::open(file 'x')", ENOENT);
    EXPECT_EQ(error.get_error_code(), ENOENT);
    std::unique_ptr<Zelk::Exception> clone(error.clone());
    EXPECT_THROW(clone->raise(), ExceptionTesting::CustomFileError);
}

TEST(Exception, CallErrorMessages)
{
    const std::wstring text3 = Zelk::Strings::widen(std::strerror(3));
    Zelk::SystemCallError with_code(L"::pthread_create", 3);
    EXPECT_EQ(with_code.get_message(), L"::pthread_create failed with error code 3: " + text3 + L".");
    EXPECT_EQ(with_code.get_error_code_text(), L"3");
    EXPECT_EQ(with_code.get_error_text(), text3);

    EXPECT_EQ(Zelk::SystemCallError(L"::close", 0).get_message(), L"::close failed.");
    EXPECT_EQ(Zelk::SystemCallError(L"", 0).get_message(), L"System call failed.");
    EXPECT_EQ(Zelk::OSCallError(L"", 0).get_message(), L"OS call failed.");
    EXPECT_EQ(Zelk::OSCallError(L"", 0).get_error_code_text(), L"");

    errno = EACCES;
    Zelk::OSCallError from_errno(L"::open(file 'y')");
    EXPECT_EQ(from_errno.get_error_code(), EACCES);
}

TEST(Exception, ChecksAndAssertions)
{
    unsigned line = __LINE__ + 3;
    try
    {
        ZELK_CHECK(1 + 1 == 3, L"Math broke");
        FAIL();
    }
    catch (const Zelk::Helpers::CheckFailed& error)
    {
        EXPECT_EQ(error.get_message(),
                  Zelk::Strings::format(L"Check failed (1 + 1 == 3): Math broke - %hs(%u) : %hs().", __FILE__, line,
                                        "TestBody"));
    }
    line = __LINE__ + 3;
    try
    {
        ZELK_ASSERT(false);
        FAIL();
    }
    catch (const Zelk::Helpers::AssertionFailed& error)
    {
        EXPECT_EQ(error.get_message(),
                  Zelk::Strings::format(L"Assertion failed (false) - %hs(%u) : %hs().", __FILE__, line, "TestBody"));
    }
    try
    {
        Zelk::Helpers::raise_unexpected_case("f", "file.cpp", 9);
    }
    catch (const Zelk::Helpers::AssertionFailed& error)
    {
        EXPECT_EQ(error.get_message(), L"Assertion failed (unexpected case) - file.cpp(9) : f().");
    }
}

TEST(Exception, DeferredPatternRaisesTheFirstFailureAfterAllSteps)
{
    int steps = 0;
    try
    {
        Zelk::DeferredException deferred;
        deferred.run([&] {
            ++steps;
            throw Zelk::StateError(L"first");
        });
        deferred.run([&] { ++steps; });
        deferred.run([&] {
            ++steps;
            throw Zelk::RuntimeError(L"third");
        });
        deferred.raise_if_any();
        FAIL();
    }
    catch (const Zelk::StateError& error)
    {
        EXPECT_EQ(error.get_message(), L"first");
    }
    EXPECT_EQ(steps, 3);

    // Other exception types pass at once.
    Zelk::DeferredException deferred;
    EXPECT_THROW(deferred.run([] { throw 5; }), int);
    EXPECT_FALSE(deferred.has_exception());
}

namespace ExceptionTesting
{
struct RaisesWhileUnwinding
{
    ~RaisesWhileUnwinding()
    {
        Zelk::StateError kept(L"kept while unwinding");
        Zelk::raise_deferred_exception(kept);
    }
};
} // namespace ExceptionTesting

TEST(ExceptionDeathTest, DeferredRaiseWhileUnwindingIsCritical)
{
    EXPECT_DEATH(
        {
            try
            {
                ExceptionTesting::RaisesWhileUnwinding guard;
                throw Zelk::RuntimeError(L"outer");
            }
            catch (...)
            {
            }
        },
        "<Zelk::StateError> kept while unwinding");
}
