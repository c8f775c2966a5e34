// The validator balloon on the offscreen platform: its size follows the text, its beak's tip the anchor, and it
// shows without a modal run of its own.
#include "Application/Editors/InputsValidatorBalloon.h"
#include "Application/Editors/InputsValidatorBalloonControl.h"
#include "Application/Services/ServicesHost.h"

#include "Application/ApplicationTestSupport.h"

#include "Controls/Form.h"
#include "Controls/Widgets/ActiveImage.h"
#include "Controls/Widgets/ScriptBasedControl.h"

#include "Controls/SystemColors.h"
#include "Zelk_UI_Qt/NSView_Wrapper.h"

#include "support/ControlEvents.h"

#include <QCoreApplication>
#include <QWidget>

#include <gtest/gtest.h>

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
    balloon.show({300, 200}, two_lines);
    QCoreApplication::processEvents();
    ASSERT_TRUE(balloon.is_visible());
    const Controls::ControlRect client = balloon.get_form().get_client_rect();
    const Controls::ControlRect text = balloon.get_control().get_text().get_bounds();
    EXPECT_EQ(client.width(), text.width() + InputsValidatorBalloonControl::EXTRA_WIDTH);
    EXPECT_EQ(client.height(), text.height() + InputsValidatorBalloonControl::EXTRA_HEIGHT);
    EXPECT_GT(text.height(), 20);
    const Zelk::NativePoint origin = balloon.get_form().client_to_screen({0, 0});
    EXPECT_EQ(origin.x + InputsValidatorBalloonControl::BEAK_X, 300);
    EXPECT_EQ(origin.y, 200);

    // A second show while open moves and refills it at once.
    balloon.show({420, 260}, L"- Must be non-empty.");
    QCoreApplication::processEvents();
    EXPECT_TRUE(balloon.is_visible());
    EXPECT_EQ(balloon.get_form().client_to_screen({0, 0}).x, 420 - InputsValidatorBalloonControl::BEAK_X);
    EXPECT_LT(balloon.get_form().get_client_rect().height(), client.height());
    balloon.move_to({500, 300});
    EXPECT_EQ(balloon.get_form().client_to_screen({0, 0}).y, 300);

    // A long message wraps at the layout width.
    balloon.show({300, 200}, L"- " + std::wstring(400, L'x') + L" " + std::wstring(400, L'y'));
    EXPECT_LE(balloon.get_control().get_text().get_bounds().width(), InputsValidatorBalloonControl::LAYOUT_SIZE);

    Controls::ControlNotificationEventArgs click(&balloon.get_control().get_cross());
    balloon.get_control().get_cross().click_event.raise(click);
    QCoreApplication::processEvents();
    EXPECT_FALSE(balloon.is_visible());
    balloon.show({300, 200}, L"- Must be non-empty.");
    EXPECT_TRUE(balloon.is_visible());
    balloon.hide();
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
    balloon.show({300, 200}, L"- Must be non-empty.");
    QCoreApplication::processEvents();
    EXPECT_EQ(corner(balloon), expected);
    paint_crosses(200);
    balloon.get_form().refresh();
    QCoreApplication::processEvents();
    EXPECT_EQ(corner(balloon), expected);
    balloon.hide();
    guard.release();
}

TEST(InputsValidatorBalloonOutlineTest, TheBeakRisesFromTheBodyToItsTip)
{
    const Zelk::NativePath outline = InputsValidatorBalloonControl::make_outline(200, 100);
    const Zelk::NativeRect bounds = outline.get_bounding_box();
    // The tip itself is a point: the first row one unit below it.
    EXPECT_EQ(bounds.y, 1);
    EXPECT_EQ(bounds.y + bounds.height, 100);
    EXPECT_EQ(bounds.width, 200);
    // The topmost row of the beak starts at the tip's x.
    double top = 1000;
    double left_of_top = 0;
    for (const Zelk::NativePath::Figure& figure : outline.get_figures())
        if (figure.rect.y < top)
        {
            top = figure.rect.y;
            left_of_top = figure.rect.x;
        }
    EXPECT_EQ(left_of_top, InputsValidatorBalloonControl::BEAK_X);
}

} // namespace
