// Versions (validity, printing, ordering) and filter types.
#include "PVNLib/Core/Version.h"

#include "Zelk_Core/Exception.h"

#include <gtest/gtest.h>
#include "support/ExceptionMessage.h"

using namespace PVNLib;

namespace
{

using ParvaneTest::message_of;

} // namespace

TEST(VersionTest, ValidityAndPrinting)
{
    struct Case
    {
        int32_t major;
        int32_t minor;
        const wchar_t* text; // null: invalid
    };
    // The refused rows are a major below 0, a major of 100, a minor of 1000 and the pair 0, 0,
    // although 0 with minor 1 is valid. Minor 7 is padded to 007, while 120 already fills the
    // three digits.
    const Case cases[] = {{1, -5, L"1.-005"}, {0, 7, L"0.007"},   {0, 1, L"0.001"}, {5, 0, L"5.000"},
                          {10, 8, L"10.008"}, {2, 120, L"2.120"}, {-1, 0, nullptr}, {100, 0, nullptr},
                          {1, 1000, nullptr}, {0, 0, nullptr}};
    for (const Case& c : cases)
    {
        if (c.text == nullptr)
        {
            // The constructor itself throws, and its message repeats both numbers whichever of
            // them is wrong.
            EXPECT_EQ(message_of([&] { Version(c.major, c.minor); }), L"Unexpected major (" + std::to_wstring(c.major) +
                                                                          L") or minor (" + std::to_wstring(c.minor) +
                                                                          L") values.");
            continue;
        }
        const Version version(c.major, c.minor);
        EXPECT_EQ(version.to_string(), c.text);
        EXPECT_EQ(version.get_major(), c.major);
    }

    // Default construction gives the empty version that Version(0, 0) refuses to make: it prints
    // as zeros, but its getter throws.
    const Version empty;
    EXPECT_EQ(empty.to_string(), L"0.000");
    EXPECT_THROW(empty.get_major(), Zelk::StateError);
    EXPECT_EQ(Version(10, 8).to_dashed_string(), L"10-008");

    // set checks before it stores.
    Version version(3, 4);
    EXPECT_THROW(version.set(100, 1), Zelk::StateError);
    // The refused set must leave 3.004 whole, with neither part changed.
    EXPECT_EQ(version, Version(3, 4));
    version.set(7, 9);
    EXPECT_EQ(version.to_string(), L"7.009");
    EXPECT_EQ(get_application_version().to_string(), L"10.008");
}

TEST(VersionTest, Ordering)
{
    EXPECT_TRUE(Version(10, 8) < Version(10, 9));
    // The major decides first: 10.009 comes before 11.000 although 9 is greater than 0.
    EXPECT_TRUE(Version(10, 9) < Version(11, 0));
    EXPECT_FALSE(Version(11, 0) < Version(10, 9));
    // Less-than is strict, so equal versions are told apart from it by <= alone.
    EXPECT_FALSE(Version(10, 8) < Version(10, 8));
    EXPECT_TRUE(Version(10, 8) <= Version(10, 8));
    EXPECT_FALSE(Version(10, 9) <= Version(10, 8));
    EXPECT_NE(Version(10, 8), Version(10, 9));
}

TEST(VersionTest, FilterTypes)
{
    EXPECT_EQ(FilterType(1).get_name(), L"Effect");
    EXPECT_EQ(FilterType(2).get_name(), L"Texture");
    EXPECT_EQ(FilterType(2).get_id(), 2u);
    EXPECT_EQ(message_of([] { FilterType(3); }), L"Unexpected filter type id (3).");
    // Skips the constructor's check, which moves the error to the getters, each with its own
    // message.
    const FilterType unknown = FilterType::make_unchecked(3);
    EXPECT_EQ(message_of([&] { unknown.get_id(); }), L"Unexpected getting of filter type.");
    EXPECT_EQ(message_of([&] { unknown.get_name(); }), L"Unexpected getting of filter name for unexpected type.");
    EXPECT_NE(FilterType(1), FilterType(2));
}
