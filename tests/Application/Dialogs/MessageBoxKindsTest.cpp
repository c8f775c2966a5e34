// The buttons and result codes of the question box's eight kinds.
#include "Application/Dialogs/MessageBoxKinds.h"

#include "Zelk_Core/Exception.h"

#include <gtest/gtest.h>

#include <string>

namespace
{

using Kinds = PVN::MessageBoxKinds;

TEST(MessageBoxKinds, ButtonsAndCodesOfEveryKind)
{
    struct Case
    {
        std::int32_t kind;
        std::wstring affirmative;
        std::int32_t affirmative_code;
        std::wstring negative;
        // What get_negative_code returns. Kind 0 has no negative button, so its value is the
        // affirmative code 1: dismissing a box that only offers OK counts as OK.
        std::int32_t escape_code;
        bool dont_save;
    };
    const Case cases[] = {
        {0, L"OK", 1, L"", 1, false},
        {1, L"OK", 1, L"Cancel", 2, false},
        {2, L"Yes", 3, L"No", 4, false},
        {3, L"Continue", 5, L"Cancel", 2, false},
        {4, L"Overwrite", 6, L"Cancel", 2, false},
        {5, L"Delete", 1, L"Cancel", 2, false},
        {6, L"Save", 1, L"Cancel", 2, true},
        {7, L"Import", 1, L"Cancel", 2, false},
    };
    for (const Case& test : cases)
    {
        EXPECT_EQ(Kinds::get_affirmative_caption(test.kind), test.affirmative) << test.kind;
        EXPECT_EQ(Kinds::get_affirmative_code(test.kind), test.affirmative_code) << test.kind;
        const wchar_t* negative = Kinds::get_negative_caption(test.kind);
        // A kind without a negative button returns a null caption. It is turned into an empty
        // string first, because building a std::wstring from a null pointer is undefined.
        EXPECT_EQ(negative == nullptr ? std::wstring() : std::wstring(negative), test.negative) << test.kind;
        EXPECT_EQ(Kinds::get_negative_code(test.kind), test.escape_code) << test.kind;
        EXPECT_EQ(Kinds::has_dont_save(test.kind), test.dont_save) << test.kind;
    }
    // The two values just outside the valid range of 0 to 7. is_valid reports them quietly, while
    // asking for a code throws, so an unchecked kind has to be tested with is_valid first.
    for (const std::int32_t kind : {-1, 8})
    {
        EXPECT_FALSE(Kinds::is_valid(kind));
        EXPECT_THROW(Kinds::get_affirmative_code(kind), Zelk::ArgumentError);
    }
}

} // namespace
