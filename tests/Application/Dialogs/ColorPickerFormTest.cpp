// The colour picker over a swatch on the offscreen platform: the hexadecimal code, HDR colours with and without
// HSB values, the HDR switch with its question, typing a code, and how the run ends.
#include "Application/Dialogs/ColorPickerForm.h"

#include "Application/DialogTestSupport.h"

#include "Controls/Widgets/ColorControl.h"
#include "Controls/Widgets/ColorPlanePanel.h"
#include "Controls/Widgets/NumericEdit.h"
#include "Controls/Widgets/PushButton.h"
#include "Controls/Widgets/SpinNumericEdit.h"
#include "Controls/Widgets/ValueControl.h"
#include "Zelk_UI_Qt/NSView_Wrapper.h"

#include "support/ControlEvents.h"

#include "Zelk_Core/Exception.h"

#include <QLineEdit>
#include <QTest>

#include <gtest/gtest.h>

namespace
{

using namespace ParvaneApplicationTest;
using Picker = PVN::ColorPickerForm;
using Controls::RealColor;

TEST(ColorPickerCodes, HexCodesRoundHalvesToEvenAndRefuseMoreThanSixDigits)
{
    struct Case
    {
        RealColor color;
        std::uint32_t code;
    };
    // 127.5 rounds to 128, 178.5 to 178, 76.5 to 76; channels beyond 0..1 stand for their clamped value.
    for (const Case& c : {Case{{0.5, 0.7, 0.3, 1}, 0x80B24C}, Case{{2.0, -0.5, 0.3, 1}, 0xFF004C},
                          Case{{1.0, 0.0, 1.0, 0.2}, 0xFF00FF}})
        EXPECT_EQ(Picker::color_to_hex(c.color), c.code) << std::hex << c.code;
    const RealColor orange = Picker::color_from_hex(0xFF8000);
    EXPECT_EQ(orange.red, 1.0);
    EXPECT_EQ(orange.green, 128.0 / 255.0);
    EXPECT_EQ(orange.blue, 0.0);
    EXPECT_EQ(orange.alpha, 1.0);
    // Bytes become their value times 1/255; for 33 (and 23 other bytes) that is not the quotient 33 / 255.
    const RealColor dark = Picker::color_from_hex(0x210021);
    EXPECT_EQ(dark.red, 33.0 * (1.0 / 255.0));
    EXPECT_NE(dark.red, 33.0 / 255.0);
    EXPECT_EQ(dark.blue, dark.red);
    try
    {
        Picker::color_from_hex(0x1000000);
        ADD_FAILURE() << "no error";
    }
    catch (const Zelk::ArgumentError& error)
    {
        EXPECT_EQ(error.get_message(), L"Hex code 1000000 must be less than 0x00FFFFFF");
    }
}

class ColorPickerTest : public ApplicationFixture
{
protected:
    void SetUp() override
    {
        ApplicationFixture::SetUp();
        owner = std::make_unique<Controls::Form>(&application->get_environment(), Controls::FORM_CLOSABLE);
        swatch = new Controls::ColorControl(owner.get(), true, true);
    }
    void TearDown() override
    {
        owner->release();
        owner.reset();
        ApplicationFixture::TearDown();
    }

    // Runs the picker on the colour with the steps; the answer of execute.
    bool run(Picker& picker, const RealColor& color, std::vector<std::function<void()>> steps)
    {
        swatch->set_color(color);
        later(std::move(steps));
        return picker.execute(*swatch);
    }

    static void expect_color(const RealColor& actual, const RealColor& expected)
    {
        EXPECT_NEAR(actual.red, expected.red, 1e-9);
        EXPECT_NEAR(actual.green, expected.green, 1e-9);
        EXPECT_NEAR(actual.blue, expected.blue, 1e-9);
        EXPECT_NEAR(actual.alpha, expected.alpha, 1e-9);
    }

    std::unique_ptr<Controls::Form> owner;
    Controls::ColorControl* swatch = nullptr;
};

TEST_F(ColorPickerTest, AnHdrColourOfMixedSignsOpensWithoutHsbAndAPickerWithoutHdrRefusesIt)
{
    Picker picker(nullptr, true, true);
    const bool ok = run(picker, {2.0, -0.5, 0.3, 1.0}, {[&] {
                            EXPECT_TRUE(picker.is_hdr_mode());
                            EXPECT_TRUE(picker.get_hdr_box().is_checked());
                            EXPECT_TRUE(picker.is_hsb_unavailable());
                            EXPECT_FALSE(picker.get_value_control(Picker::ROW_HUE).is_visible());
                            EXPECT_FALSE(picker.get_value_control(Picker::ROW_SATURATION).is_visible());
                            EXPECT_FALSE(picker.get_spin_edit(Picker::ROW_BRIGHTNESS).is_visible());
                            EXPECT_FALSE(picker.get_plane().is_visible());
                            EXPECT_TRUE(picker.get_spin_edit(Picker::ROW_RED).is_visible());
                            EXPECT_EQ(picker.get_hex_field().get_hex_value(), 0xFF004Cu);
                            // Return in a spin edit takes the typed number and answers OK; one that the edit
                            // kept ends the run cancelled.
                            Controls::NumericEdit& red = *picker.get_spin_edit(Picker::ROW_RED).get_edit();
                            auto* line = qobject_cast<QLineEdit*>(red.get_handle().get_view()->get_native_view());
                            ASSERT_NE(line, nullptr);
                            line->setFocus();
                            line->selectAll();
                            QTest::keyClicks(line, "2.5");
                            QTest::keyClick(line, Qt::Key_Return);
                            if (picker.get_form().get_modal_result() == 0)
                                picker.get_form().set_modal_result(2);
                        }});
    EXPECT_TRUE(ok);
    EXPECT_EQ(picker.get_color().red, 2.5);
    picker.release();

    // A negative grey-blue keeps its HSB values with a negative brightness.
    Picker negative(nullptr, true, true);
    run(negative, {-0.2, -0.4, -0.1, 1.0}, {[&] {
            EXPECT_FALSE(negative.is_hsb_unavailable());
            EXPECT_NEAR(negative.get_brightness(), -0.4, 1e-12);
            EXPECT_NEAR(negative.get_plane_scale(), -0.4, 1e-12);
            EXPECT_TRUE(negative.get_plane().is_visible());
            press_key(negative.get_form(), Qt::Key_Escape);
        }});
    negative.release();

    Picker plain(nullptr, true, false);
    EXPECT_THROW(run(plain, {2.0, -0.5, 0.3, 1.0}, {}), Zelk::Exception);
    plain.release();
}

TEST_F(ColorPickerTest, SwitchingHdrOffAsksBeforeClippingAndTheSwatchFollows)
{
    ScriptedAlerts alerts({L"No", L"Yes"});
    Picker picker(nullptr, true, true);
    const bool ok = run(picker, {1.5, 0.2, 0.2, 1.0},
                        {[&] { click_native(picker.get_hdr_box()); },
                         [&] {
                             // No: HDR mode and the colour stay.
                             EXPECT_TRUE(picker.is_hdr_mode());
                             EXPECT_TRUE(picker.get_hdr_box().is_checked());
                             EXPECT_EQ(picker.get_color().red, 1.5);
                             click_native(picker.get_hdr_box());
                         },
                         [&] {
                             EXPECT_FALSE(picker.is_hdr_mode());
                             expect_color(picker.get_color(), {1.0, 0.2, 0.2, 1.0});
                             expect_color(swatch->get_color(), {1.0, 0.2, 0.2, 1.0});
                             EXPECT_TRUE(picker.get_value_control(Picker::ROW_RED).is_visible());
                             press_key(picker.get_form(), Qt::Key_Escape, Qt::ShiftModifier);
                         },
                         [&] { press_key(picker.get_form(), Qt::Key_Escape); }});
    // Escape with Shift does not end the run; plain Escape does, and the caller restores its colour itself.
    EXPECT_FALSE(ok);
    ASSERT_EQ(alerts.requests().size(), 2u);
    EXPECT_EQ(alerts.requests()[0].headline, L"Color Picker");
    EXPECT_NE(alerts.requests()[0].message.find(L"will be clipped. Proceed?"), std::wstring::npos);
    expect_color(swatch->get_color(), {1.0, 0.2, 0.2, 1.0});
    picker.release();

    // An in-range colour switches off without a question.
    Picker again(nullptr, true, true);
    run(again, {0.5, 0.5, 0.5, 1.0},
        {[&] { click_native(again.get_hdr_box()); }, [&] { click_native(again.get_hdr_box()); },
         [&] { again.get_form().set_modal_result(2); }});
    EXPECT_EQ(alerts.requests().size(), 2u);
    EXPECT_FALSE(again.is_hdr_mode());
    again.release();
}

TEST_F(ColorPickerTest, ATypedCodeKeepsAlphaAndEveryFieldFollows)
{
    Picker picker(nullptr, true, false);
    // Return in the hex field takes the code and answers OK.
    const bool ok = run(picker, {0.1, 0.2, 0.3, 0.4}, {[&] {
                            Controls::NumericEdit& hex = picker.get_hex_field();
                            auto* line = qobject_cast<QLineEdit*>(hex.get_handle().get_view()->get_native_view());
                            ASSERT_NE(line, nullptr);
                            line->setFocus();
                            line->selectAll();
                            QTest::keyClicks(line, "ff8000");
                            QTest::keyClick(line, Qt::Key_Return);
                            // A Return that the field kept ends the run cancelled.
                            if (picker.get_form().get_modal_result() == 0)
                                picker.get_form().set_modal_result(2);
                        }});
    EXPECT_TRUE(ok);
    expect_color(picker.get_color(), {1.0, 128.0 / 255.0, 0.0, 0.4});
    expect_color(swatch->get_color(), {1.0, 128.0 / 255.0, 0.0, 0.4});
    EXPECT_EQ(picker.get_hex_field().get_hex_value(), 0xFF8000u);
    EXPECT_NEAR(picker.get_value_control(Picker::ROW_GREEN).get_real_value(), 128.0 / 255.0, 1e-9);
    EXPECT_NEAR(picker.get_hue(), 30.0 + 0.1176470588, 1e-6);
    picker.release();
}

TEST_F(ColorPickerTest, TurningTheHueRowChangesTheHueAndTheColour)
{
    Picker picker(nullptr, true, false);
    ScriptedAlerts alerts;
    double hue_before = 0;
    // Pure green: hue 120, so that a turn either way moves it.
    const bool ok = run(
        picker, {0.0, 1.0, 0.0, 1.0}, {[&] {
            hue_before = picker.get_hue();
            // A drag along the row's track, as a user moves its thumb.
            Controls::ChildControl* track = nullptr;
            for (Controls::ChildControl* child : picker.get_value_control(Picker::ROW_HUE).get_children())
                if (child->get_type_name().find(L"TrackBar") != std::wstring::npos)
                    track = child;
            ASSERT_NE(track, nullptr);
            const Controls::ControlRect bounds = track->get_bounds();
            const double y = bounds.height() / 2;
            ParvaneTest::send_mouse(*track, Zelk::EC_EVENT_MOUSE_DOWN, bounds.width() / 3, y, ParvaneTest::LEFT);
            ParvaneTest::send_mouse(*track, Zelk::EC_EVENT_MOUSE_DRAGGED, bounds.width() * 0.8, y, ParvaneTest::LEFT);
            ParvaneTest::send_mouse(*track, Zelk::EC_EVENT_MOUSE_UP, bounds.width() * 0.8, y, ParvaneTest::LEFT);
            picker.get_form().set_modal_result(1);
        }});
    EXPECT_TRUE(ok);
    EXPECT_TRUE(alerts.messages().empty());
    EXPECT_NE(picker.get_hue(), hue_before);
    EXPECT_NE(picker.get_color().red + picker.get_color().blue, 0.0);
    picker.release();
}

} // namespace
