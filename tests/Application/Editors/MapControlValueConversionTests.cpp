/*
 * Converts colour and grayscale map values from the model type to the control type and back,
 * expecting equality, then converts a hand-built control value whose colour the model does not
 * keep as given.
 */
#include "Application/Editors/MapControlValueConversion.h"

#include <gtest/gtest.h>

#include <cstring>

namespace
{

TEST(MapControlValueConversion, ValuesGoToTheControlsAndBackUnchanged)
{
    const PVNLib::MapControlImageSettings hdr_image(true, L"Image 2", true, PVNLib::ImagePlacement(0, 2, 1, 3));
    PVNLib::ColorMapControlValue color;
    color.assign(hdr_image);
    color.set_alpha_enabled(true);
    // Red lies above the 1.0 that the value without HDR below is cut to; green is -0.0, which ==
    // on doubles cannot tell from 0.0.
    color.set_color(2.5, -0.0, 0.25, 0.5);
    const Controls::ColorMapControlValue shown = PVN::to_control_value(color);
    EXPECT_EQ(shown.settings, (Controls::MapControlImageSettings{true, L"Image 2", true, {0, 2, 1, 3}}));
    EXPECT_TRUE(shown.alpha_enabled);
    const PVNLib::ColorMapControlValue back = PVN::to_model_value(shown);
    EXPECT_TRUE(back == color);
    EXPECT_TRUE(PVNLib::colors_identical(back.get_color(), color.get_color()));

    PVNLib::GrayscaleMapControlValue gray;
    gray.assign(hdr_image);
    gray.set_value(7.5);
    EXPECT_EQ(PVN::to_control_value(gray).gray, 7.5);
    EXPECT_TRUE(PVN::to_model_value(PVN::to_control_value(gray)) == gray);

    // A control's colour beyond the range of a value without HDR takes the model's rules.
    Controls::ColorMapControlValue plain{{false, L"", false, {}}, {1.5, 0.5, 0.5, 0.2}, false};
    const PVNLib::RGBAColor clamped = PVN::to_model_value(plain).get_color();
    EXPECT_EQ(clamped.r, 1.0);
    // Alpha 0.2 is within range, yet comes back as 1.0 because the value has alpha switched off.
    EXPECT_EQ(clamped.a, 1.0);
}

} // namespace
