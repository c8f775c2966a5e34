#include "Zelk_UI/NativeColor.h"

#include <QColor>

#include <gtest/gtest.h>

#include <array>

namespace
{

using Zelk::NativeColor;
using Zelk::SystemColor;

// A platform colour in any model becomes device RGB, and comes back as the same colour; 16-bit components read
// back as they were given.
TEST(NativeColor, APlatformColourIsHeldInDeviceRgbAndComesBackAsItWas)
{
    const NativeColor red(QColor::fromHsvF(0.0f, 1.0f, 1.0f, 0.5f));
    EXPECT_DOUBLE_EQ(red.red(), 1.0);
    EXPECT_DOUBLE_EQ(red.green(), 0.0);
    EXPECT_DOUBLE_EQ(red.blue(), 0.0);
    EXPECT_NEAR(red.alpha(), 0.5, 1e-4);
    const QColor native = red.get_native();
    EXPECT_EQ(native.spec(), QColor::Rgb);
    EXPECT_EQ(native.rgba(), QColor(255, 0, 0, 128).rgba());
    EXPECT_EQ(red.get_device_color(), red);
    EXPECT_EQ(NativeColor(QColor()), NativeColor(0, 0, 0, 1));

    const NativeColor given = NativeColor::from_rgb16(65535, 0, 32768);
    std::array<std::uint16_t, 3> back{};
    NativeColor(given.get_native()).get_rgb16(&back[0], &back[1], &back[2]);
    EXPECT_EQ(back[0], 65535);
    EXPECT_EQ(back[1], 0);
    EXPECT_NEAR(back[2], 32768, 1);
}

// The shared named colours are one record each; the others are new on every call. Both hold the named colour.
TEST(NativeColor, SharedNamedColoursAreOneRecordAndTheOthersNewEachTime)
{
    for (const SystemColor shared : {SystemColor::white, SystemColor::control_background, SystemColor::text,
                                     SystemColor::header, SystemColor::alternate_selected_control_text})
    {
        const auto first = Zelk::get_system_color_record(shared);
        EXPECT_EQ(first, Zelk::get_system_color_record(shared));
        EXPECT_EQ(*first, Zelk::get_system_color(shared));
    }
    for (const SystemColor fresh : {SystemColor::black, SystemColor::control, SystemColor::selected_content_background,
                                    SystemColor::link, SystemColor::shadow, SystemColor::window_background})
    {
        const auto first = Zelk::get_system_color_record(fresh);
        EXPECT_NE(first, Zelk::get_system_color_record(fresh));
        EXPECT_EQ(*first, Zelk::get_system_color(fresh));
    }
    EXPECT_TRUE(Zelk::has_selected_content_background_color());
}

} // namespace
