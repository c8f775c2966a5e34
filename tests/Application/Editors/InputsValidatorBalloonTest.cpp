// The validator balloon on the offscreen platform: its size follows the text, its beak's tip the anchor, and it
// runs modally until Escape, its cross or hide closes it.
#include "Application/Editors/InputsValidatorBalloon.h"
#include "Application/Editors/InputsValidatorBalloonControl.h"
#include "Application/Services/ServicesHost.h"

#include "Application/ApplicationTestSupport.h"
#include "Application/DialogTestSupport.h"

#include "Controls/Form.h"
#include "Controls/ModalResult.h"
#include "Controls/Widgets/ActiveImage.h"
#include "Controls/Widgets/ScriptBasedControl.h"

#include "Controls/SystemColors.h"
#include "Zelk_UI_Qt/NSView_Wrapper.h"

#include "support/ControlEvents.h"

#include <QCoreApplication>
#include <QWidget>

#include <gtest/gtest.h>

#include <array>
#include <cmath>
#include <vector>

namespace
{

using namespace ParvaneApplicationTest;
using PVN::InputsValidatorBalloonControl;

class InputsValidatorBalloonTest : public ApplicationFixture
{
};

TEST_F(InputsValidatorBalloonTest, ShowsAtTheAnchorSizedToTheTextAndClosesWithItsCross)
{
    PVN::InputsValidatorBalloon balloon(nullptr, PVN::ServicesHost::get());
    Zelk::ReleaseGuard guard(balloon);
    EXPECT_FALSE(balloon.is_visible());
    balloon.hide();
    const std::wstring two_lines = std::wstring(L"- Must be non-empty.") + Controls::ScriptBasedControl::get_format(0) +
                                   L"- Must not begin with a digit or underscore.";
    bool checked = false;
    later({[&] {
               ASSERT_TRUE(balloon.is_visible());
               const Controls::ControlRect client = balloon.get_form().get_client_rect();
               const Controls::ControlRect text = balloon.get_control().get_text_view().get_bounds();
               EXPECT_EQ(client.width(), text.width() + InputsValidatorBalloonControl::EXTRA_WIDTH);
               EXPECT_EQ(client.height(), text.height() + InputsValidatorBalloonControl::EXTRA_HEIGHT);
               EXPECT_GT(text.height(), 20);
               const Zelk::NativePoint origin = balloon.get_form().client_to_screen({0, 0});
               EXPECT_EQ(origin.x + InputsValidatorBalloonControl::BEAK_X, 300);
               EXPECT_EQ(origin.y, 200);

               // A second show while open returns at once, moved and refilled, within the same run.
               balloon.show({420, 260}, L"- Must be non-empty.");
               EXPECT_TRUE(balloon.is_visible());
               EXPECT_EQ(balloon.get_form().client_to_screen({0, 0}).x, 420 - InputsValidatorBalloonControl::BEAK_X);
               EXPECT_LT(balloon.get_form().get_client_rect().height(), client.height());
               balloon.move_to({500, 300});
               EXPECT_EQ(balloon.get_form().client_to_screen({0, 0}).y, 300);

               // A long message wraps at the layout width.
               balloon.show({300, 200}, L"- " + std::wstring(400, L'x') + L" " + std::wstring(400, L'y'));
               EXPECT_LE(balloon.get_control().get_text_view().get_bounds().width(),
                         InputsValidatorBalloonControl::LAYOUT_SIZE);

               Controls::ControlNotificationEventArgs click(&balloon.get_control().get_cross());
               balloon.get_control().get_cross().click_event.raise(click);
               checked = true;
           },
           [&] { balloon.hide(); }});
    // Returns once the balloon is closed.
    balloon.show({300, 200}, two_lines);
    EXPECT_TRUE(checked);
    EXPECT_FALSE(balloon.is_visible());
    EXPECT_EQ(balloon.get_form().get_modal_result(), Controls::MODAL_RESULT_CANCEL);

    // Escape closes it as well, and so does hide.
    later({[&] { press_key(balloon.get_form(), Qt::Key_Escape); }, [&] { balloon.hide(); }});
    balloon.show({300, 200}, L"- Must be non-empty.");
    EXPECT_FALSE(balloon.is_visible());
    later({[&] { balloon.hide(); }});
    balloon.show({300, 200}, L"- Must be non-empty.");
    EXPECT_FALSE(balloon.is_visible());
    guard.release();
}

// The crosses drawn under another look (their face red): the balloon's paint draws them anew, and so does a
// refresh after the look changed once more.
TEST_F(InputsValidatorBalloonTest, ACrossDrawnInOtherColoursIsDrawnAgain)
{
    const auto paint_crosses = [&](std::uint8_t red) {
        for (double scale : {1.0, 2.0})
            for (Controls::BitmapWrapper* cross :
                 {&application->get_cross_bitmap(scale), &application->get_cross_bitmap_second(scale)})
            {
                Controls::BitmapWrapper::PixelBitmap& pixels = cross->get_bitmap();
                for (int y = 0; y < pixels.get_height(); ++y)
                    for (int x = 0; x < pixels.get_width(); ++x)
                    {
                        std::uint8_t* pixel = pixels.get_row_data(y) + x * 4;
                        pixel[0] = red;
                        pixel[1] = 0;
                        pixel[2] = 0;
                    }
            }
    };
    const auto corner = [](PVN::InputsValidatorBalloon& balloon) {
        auto* view =
            qobject_cast<QWidget*>(balloon.get_control().get_cross().get_handle().get_view()->get_native_view());
        return ParvaneTest::rgb_at(view->grab().toImage(), 10, 2);
    };
    const Controls::RGBColor face = Controls::Utils::get_system_color(2001);
    const std::array<int, 3> expected = {face.red, face.green, face.blue};
    paint_crosses(255);
    PVN::InputsValidatorBalloon balloon(nullptr, PVN::ServicesHost::get());
    Zelk::ReleaseGuard guard(balloon);
    // Each check a pass after the paint it looks at.
    later({[] {},
           [&] {
               EXPECT_EQ(corner(balloon), expected);
               paint_crosses(200);
               balloon.get_form().refresh();
           },
           [] {},
           [&] {
               EXPECT_EQ(corner(balloon), expected);
               balloon.hide();
           }});
    balloon.show({300, 200}, L"- Must be non-empty.");
    guard.release();
}

TEST(InputsValidatorBalloonOutlineTest, TheOutlineRunsFromTheBodyUpToTheBeakTipAndDown)
{
    const Zelk::NativePath outline = InputsValidatorBalloonControl::make_outline(200, 100);
    const Zelk::NativeRect bounds = outline.get_bounding_box();
    EXPECT_EQ(bounds.x, 0);
    EXPECT_EQ(bounds.y, 0);
    EXPECT_EQ(bounds.width, 200);
    EXPECT_EQ(bounds.height, 100);
    ASSERT_EQ(outline.get_figures().size(), 1u);
    const Zelk::NativePath::Figure& figure = outline.get_figures()[0];
    EXPECT_EQ(figure.start, (Zelk::NativePoint{0, 35}));
    // The corners' arcs and the lines between them, the beak after the first corner.
    std::vector<Zelk::NativePoint> ends;
    for (const Zelk::NativePath::OutlineStep& step : figure.steps)
        ends.push_back({std::round(step.to.x * 1000) / 1000, std::round(step.to.y * 1000) / 1000});
    const std::vector<Zelk::NativePoint> expected = {{5, 30},   {70, 30},  {70, 0},    {100, 30}, {195, 30},
                                                     {200, 35}, {200, 95}, {195, 100}, {5, 100},  {0, 95}};
    EXPECT_EQ(ends, expected);
}

// The panel paints the body and the beak in the control face inside the shape, a border in the blended colour
// along it, and nothing beside the beak.
TEST_F(InputsValidatorBalloonTest, PaintsTheFaceInsideTheOutlineAndTheBorderAlongIt)
{
    PVN::InputsValidatorBalloon balloon(nullptr, PVN::ServicesHost::get());
    Zelk::ReleaseGuard guard(balloon);
    later({[&] {
        auto* view = qobject_cast<QWidget*>(balloon.get_control().get_handle().get_view()->get_native_view());
        const QImage image = view->grab().toImage();
        const auto rgb = [](Controls::RGBColor color) {
            return std::array<int, 3>{color.red, color.green, color.blue};
        };
        const std::array<int, 3> face = rgb(Controls::Utils::get_system_color(2001));
        const std::array<int, 3> border = rgb(Controls::Utils::blend_system_colors(2001, 1000, 60));
        // The left edge between the corners' arcs, the body, the beak and the body's top edge.
        EXPECT_EQ(ParvaneTest::rgb_at(image, 0, 40), border);
        EXPECT_EQ(ParvaneTest::rgb_at(image, 10, 40), face);
        EXPECT_EQ(ParvaneTest::rgb_at(image, 80, 25), face);
        EXPECT_EQ(ParvaneTest::rgb_at(image, 40, 30), border);
        EXPECT_EQ(ParvaneTest::rgb_at(image, 40, image.height() - 1), border);
        EXPECT_NE(ParvaneTest::rgb_at(image, 40, 10), face);
        EXPECT_NE(ParvaneTest::rgb_at(image, 120, 10), face);
        balloon.hide();
    }});
    balloon.show({300, 200}, L"- Must be non-empty.");
    guard.release();
}

} // namespace
