#include "Zelk_IO/Pasteboard.h"

#include <gtest/gtest.h>

#include <memory>
#include <string>

using namespace Zelk;

namespace
{

std::string text_of(const NSStaticData_Wrapper& data)
{
    return std::string(static_cast<const char*>(data.get_bytes()), data.get_length());
}

} // namespace

TEST(GeneralPasteboardTest, ItemsAreWrittenInOrderAndReadByType)
{
    const PlatformPasteboardRef previous = set_general_pasteboard(nullptr);
    Pasteboard pasteboard;
    pasteboard.clear();
    NSMutableData_Wrapper first(0);
    first.append_bytes("first", 5);
    NSMutableData_Wrapper second(0);
    second.append_bytes("second", 6);
    const PasteboardType png(4);
    const PasteboardType tiff(2);

    // Two pairs of one type make two items: the first written is the one read.
    pasteboard.write_items({{&first, &png}, {&second, &png}});
    ASSERT_TRUE(pasteboard.can_read(png));
    std::unique_ptr<NSStaticData_Wrapper> read(pasteboard.read_data(png));
    EXPECT_EQ(text_of(*read), "first");

    // A write adds to what is there; a type that is not there reads as an empty wrapper.
    EXPECT_FALSE(pasteboard.can_read(tiff));
    std::unique_ptr<NSStaticData_Wrapper> missing(pasteboard.read_data(tiff));
    EXPECT_EQ(missing->get_data(), nullptr);
    EXPECT_EQ(missing->get_length(), 0u);
    pasteboard.write_items({{&second, &tiff}});
    EXPECT_TRUE(pasteboard.can_read(png));
    EXPECT_TRUE(pasteboard.can_read(tiff));
    pasteboard.write_items({});
    EXPECT_TRUE(pasteboard.can_read(tiff));

    pasteboard.clear();
    EXPECT_FALSE(pasteboard.can_read(png));
    set_general_pasteboard(previous);
}

TEST(GeneralPasteboardTest, TheHolderKeepsThePasteboardItTook)
{
    const PlatformPasteboardRef previous = set_general_pasteboard(nullptr);
    Pasteboard pasteboard;
    NSMutableData_Wrapper data(0);
    data.append_bytes("png", 3);
    const PasteboardType png(4);
    pasteboard.write_items({{&data, &png}});

    // Another general pasteboard put in place later is not the one this holder uses.
    set_general_pasteboard(nullptr);
    EXPECT_TRUE(pasteboard.can_read(png));
    EXPECT_FALSE(Pasteboard().can_read(png));
    set_general_pasteboard(previous);
}
