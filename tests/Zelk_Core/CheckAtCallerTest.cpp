#include "Zelk_Core/CheckAtCaller.h"
#include "Zelk_Core/Exception.h"
#include "Zelk_Core/Strings.h"

#include <gtest/gtest.h>

#include <string>

namespace
{

std::wstring message_of(void (*raise)())
{
    try
    {
        raise();
    }
    catch (const Zelk::Helpers::CheckFailed& error)
    {
        return error.get_message();
    }
    return L"nothing raised";
}

// A helper that checks for its own callers, as the panels' and the maps' checks do.
void check_positive(int value, Zelk::Helpers::CallerPlace where = Zelk::Helpers::CallerPlace::current())
{
    if (value <= 0)
        Zelk::Helpers::raise_check_failed_at("value > 0", L"not positive", "check_positive", "Module/Source", where);
}

unsigned here_line = 0;
void raise_here()
{
    // A call over two lines.
    here_line = __LINE__ + 1;
    Zelk::Helpers::raise_check_failed_here("first_value == second_value", L"the values differ after the comparison",
                                           "compare");
}

unsigned forwarded_line = 0;
void raise_forwarded()
{
    check_positive(1);
    forwarded_line = __LINE__ + 1;
    check_positive(0);
}

} // namespace

// The check's place is where the call begins, in the caller's file; a helper's defaulted place is its caller's.
TEST(CheckAtCaller, NamesTheCallersPlace)
{
    // The raising functions run first: they set the lines the messages are compared with.
    const std::wstring here = message_of(raise_here);
    const std::wstring forwarded = message_of(raise_forwarded);
    EXPECT_EQ(here, Zelk::Strings::format(L"Check failed (first_value == second_value): the values differ after the "
                                          L"comparison - %hs(%u) : compare().",
                                          __FILE__, here_line));
    EXPECT_EQ(forwarded,
              Zelk::Strings::format(L"Check failed (value > 0): not positive - Module/Source(%u) : check_positive().",
                                    forwarded_line));

    constexpr auto place = Zelk::Helpers::CallerPlace::current();
    EXPECT_STREQ(place.file_name(), __FILE__);
    EXPECT_EQ(place.line(), static_cast<unsigned>(__LINE__) - 2);
    EXPECT_STREQ(place.function_name(), __func__);
}
