/*
 * Checks the two data wrappers behind one interface: the mutable one grows on append and on
 * replacement past its end, and the static one shares an existing byte vector and refuses changes.
 */
#include "Zelk_IO/NSDataWrapper.h"

#include <gtest/gtest.h>

#include <cstring>
#include <memory>

#include "Zelk_Core/Exception.h"

using namespace Zelk;

TEST(NSDataWrapperTest, MutableDataGrowsAndReplaces)
{
    std::unique_ptr<NSDataWrapper_Interface> data(new NSMutableData_Wrapper(2));
    EXPECT_EQ(data->get_length(), 2u);
    EXPECT_EQ(std::memcmp(data->get_bytes(), "\0\0", 2), 0); // zero bytes
    data->append_bytes("abc", 3);
    EXPECT_EQ(data->get_length(), 5u);
    // Overwrites indexes 1 and 2, a zero byte and the 'a', and leaves the length at 5.
    data->replace_bytes(1, 2, "XY");
    EXPECT_EQ(std::memcmp(data->get_bytes(), "\0XYbc", 5), 0);
    // Offset 4 plus 3 bytes ends at 7, so 'c' is overwritten and two bytes are added.
    data->replace_bytes(4, 3, "123"); // past the end: grows
    EXPECT_EQ(data->get_length(), 7u);
    EXPECT_EQ(std::memcmp(data->get_bytes(), "\0XYb123", 7), 0);
    // With a length of 7, a start at 8 would leave index 7 without a value. The refusal must not
    // change the length.
    EXPECT_THROW(data->replace_bytes(8, 1, "z"), ArgumentError); // would leave a hole
    EXPECT_EQ(data->get_length(), 7u);
    EXPECT_EQ(data->get_data()->size(), 7u);

    NSMutableData_Wrapper empty;
    EXPECT_EQ(empty.get_length(), 0u);
    EXPECT_EQ(empty.get_bytes(), nullptr);
}

TEST(NSDataWrapperTest, StaticDataIsReadOnlyAndKeepsItsObject)
{
    auto object = std::make_shared<std::vector<std::uint8_t>>(std::vector<std::uint8_t>{1, 2, 3});
    {
        NSStaticData_Wrapper data(object);
        EXPECT_EQ(object.use_count(), 2); // retained
        EXPECT_EQ(data.get_length(), 3u);
        EXPECT_EQ(static_cast<const std::uint8_t*>(data.get_bytes())[2], 3);
        try
        {
            data.append_bytes("x", 1);
            // Reached only if nothing was thrown; FAIL records the failure and returns from the
            // test.
            FAIL();
        }
        catch (const StateError& error)
        {
            EXPECT_EQ(error.get_message(), L"Static nsdata does not support appendBytes method.");
        }
        try
        {
            data.replace_bytes(0, 1, "x");
            FAIL();
        }
        catch (const StateError& error)
        {
            EXPECT_EQ(error.get_message(), L"Static nsdata does not support replaceBytes method.");
        }
    }
    EXPECT_EQ(object.use_count(), 1); // released with the wrapper
    // A null object is accepted and behaves as empty data.
    NSStaticData_Wrapper none(nullptr);
    EXPECT_EQ(none.get_length(), 0u);
    EXPECT_EQ(none.get_bytes(), nullptr);
}
