/*
 * Drives picture controls with simulated mouse input and checks three things: the state a control
 * reports, how often its events reached a recorder, and single pixels of a painted Canvas. The
 * test pictures have one solid colour each, so a sampled pixel tells which picture, fill or blend
 * was drawn there. Controls are created in the form the fixture has already shown, given bounds,
 * driven with hover, press, release or click, and then painted into a Canvas of matching size.
 * Canvas sizes are in control units while its pixels are read in device pixels, so positions are
 * multiplied by the scale where it can differ from 1.
 */
#include "Controls/Widgets/WidgetTestSupport.h"

#include "Controls/Widgets/ActiveCheckBox.h"
#include "Controls/Widgets/ActiveImage.h"
#include "Controls/Widgets/Bevel.h"
#include "Controls/Widgets/ControlInputPreview.h"
#include "Controls/Widgets/LockedControl.h"
#include "Controls/MaskedBitmap.h"

#include <QCoreApplication>

#include <cmath>

using namespace Controls;
using namespace ControlsTests;
using namespace WidgetTests;

namespace
{

// An opaque picture of one colour (bytes red, green, blue, alpha) at the scale.
BitmapWrapper::PixelBitmap picture(int width, int height, Rgb color, int scale = 1)
{
    BitmapWrapper::PixelBitmap bitmap(width, height);
    // The scale does not change the number of pixels, only the size they stand for: 200 by 100
    // pixels at scale 2 measure 100 by 50 control units.
    bitmap.set_display_scale(scale);
    for (int y = 0; y < height; ++y)
        for (int x = 0; x < width; ++x)
        {
            // The row address is fetched anew for each y, so nothing here depends on the distance
            // between rows. Within a row, pixel x starts at byte 4 * x.
            std::uint8_t* p = bitmap.get_row_data(y) + x * 4;
            p[0] = static_cast<std::uint8_t>(color[0]);
            p[1] = static_cast<std::uint8_t>(color[1]);
            p[2] = static_cast<std::uint8_t>(color[2]);
            p[3] = 255;
        }
    return bitmap;
}

const Rgb RED{220, 20, 20};
const Rgb GREEN{20, 200, 20};

class PictureFixture : public ControlFixture
{
protected:
    void SetUp() override
    {
        ControlFixture::SetUp();
        form->show(SHOW_NORMAL);
        // Somewhere else for the mouse to go.
        elsewhere = new Bevel(form.get(), 1);
        // Clear of the controls the tests hover, whose bounds end at 150 across and 32 down.
        elsewhere->set_bounds({200, 150, 290, 160});
    }

    // Row 0 matters: a bevel keeps a height of only 2 / scale units whatever bounds it is given,
    // so a point with y = 5 would miss it.
    void leave_to_elsewhere() { hover(*elsewhere, {5, 0}); }

    Bevel* elsewhere = nullptr;
    // Nothing resets the counts within a test, so each expected count is the total since the test
    // began.
    Recorder recorder;
};

} // namespace

TEST_F(PictureFixture, ActiveImageClicksOnlyWhenTheStartingButtonIsReleasedInside)
{
    auto* image = new ActiveImage(form.get(), true);
    image->set_bounds({10, 10, 50, 30});
    image->click_event.set_handler(bind(&recorder, &Recorder::on_click));
    hover(*image, {5, 5});
    EXPECT_EQ(image->get_state(), ACTIVE_IMAGE_HOVERED);
    press(*image, {5, 5});
    EXPECT_EQ(image->get_state(), ACTIVE_IMAGE_PRESSED);
    // Another button's release is ignored; the release outside clicks nothing.
    release(*image, {5, 5}, 4);
    EXPECT_EQ(image->get_state(), ACTIVE_IMAGE_PRESSED);
    // x = 100 is beyond the 40 unit width. The state still goes back to hovered, not normal; it
    // becomes normal only once the mouse moves onto another control below.
    release(*image, {100, 5});
    EXPECT_EQ(image->get_state(), ACTIVE_IMAGE_HOVERED);
    EXPECT_EQ(recorder.count("click"), 0u);
    click(*image, {5, 5});
    EXPECT_EQ(recorder.count("click"), 1u);
    leave_to_elsewhere();
    EXPECT_EQ(image->get_state(), ACTIVE_IMAGE_NORMAL);

    // Held stays held and clicks nothing.
    image->set_state(ACTIVE_IMAGE_HELD);
    hover(*image, {5, 5});
    click(*image, {5, 5});
    leave_to_elsewhere();
    EXPECT_EQ(image->get_state(), ACTIVE_IMAGE_HELD);
    // Still the one click counted before the state was set to held.
    EXPECT_EQ(recorder.count("click"), 1u);
    EXPECT_THROW(image->set_state_image(picture(2, 2, RED), 4), Zelk::ArgumentError);
}

TEST_F(PictureFixture, ActiveImagePaintsItsPictureStretchedOrAtItsOwnSize)
{
    auto* image = new ActiveImage(form.get(), false);
    image->set_bounds({10, 10, 50, 30});
    // The picture is smaller than the 40 by 20 control on purpose: (35, 15) lies outside its 30 by
    // 10 pixels, so it can be red only when the picture is stretched.
    image->set_state_image(picture(30, 10, RED), ACTIVE_IMAGE_NORMAL);
    const Rgb dark = rgb(Utils::get_system_color(2000));
    const Rgb untouched{1, 2, 3};

    Canvas stretched(40, 20, 1, untouched);
    paint(*image, stretched);
    EXPECT_EQ(stretched.at(35, 15), RED);

    image->set_stretched(false);
    Canvas natural(40, 20, 1, untouched);
    paint(*image, natural);
    EXPECT_EQ(natural.at(5, 5), RED);
    // At its own size the picture leaves a strip to the right and one below. One sample is taken
    // in each, and both must show the fill.
    EXPECT_TRUE(near(natural.at(35, 5), dark));
    EXPECT_TRUE(near(natural.at(5, 15), dark));

    // Transparency drops the fill around the picture, so the colour the canvas started with must
    // survive there.
    image->set_transparent(true);
    Canvas transparent(40, 20, 1, untouched);
    paint(*image, transparent);
    EXPECT_EQ(transparent.at(5, 5), RED);
    EXPECT_EQ(transparent.at(35, 15), untouched);

    // A state without a picture shows the dark fill.
    image->set_state(ACTIVE_IMAGE_PRESSED);
    Canvas none(40, 20, 1, untouched);
    paint(*image, none);
    EXPECT_TRUE(near(none.at(5, 5), dark));
}

TEST_F(PictureFixture, BevelIsTwoDevicePixelsOfDarkThenLight)
{
    auto* bevel = new Bevel(form.get(), 1);
    bevel->set_bounds({10, 10, 110, 40});
    const int scale = form->get_scale_factor();
    // The 30 units of height asked for are not kept. At scale 2 the bevel is 1 unit high, which is
    // again two device pixels.
    EXPECT_EQ(bevel->get_bounds().height(), 2.0 / scale);
    // At scale 2 this canvas has four pixel rows, and the bevel's two lines are still rows 0 and
    // 1.
    Canvas canvas(100, 2, static_cast<unsigned>(scale), {1, 2, 3});
    paint(*bevel, canvas);
    EXPECT_EQ(canvas.at(50, 0), rgb(Utils::get_system_color(5)));
    EXPECT_EQ(canvas.at(50, 1), rgb(Utils::get_system_color(7)));
}

TEST_F(PictureFixture, ActiveCheckBoxFlipsOnThePressOfAnyButtonOnce)
{
    auto* box = new ActiveCheckBox(form.get(), false);
    box->set_bounds({10, 10, 30, 30});
    box->set_state_image(picture(20, 20, GREEN), 0);
    // Picture 1 belongs to the unchecked box, as the first paint shows: a new box comes out red,
    // not green.
    box->set_state_image(picture(20, 20, RED), 1);
    EXPECT_FALSE(box->is_checked());
    Canvas canvas(20, 20);
    paint(*box, canvas);
    EXPECT_EQ(canvas.at(10, 10), RED);

    press(*box, {5, 5}, 4);
    EXPECT_TRUE(box->is_checked());
    // A second button pressed while the first is still down must not flip the box back.
    press(*box, {5, 5}, 1);
    EXPECT_TRUE(box->is_checked());
    release(*box, {5, 5}, 1);
    release(*box, {5, 5}, 4);
    // Both buttons are up again, so this press counts and turns checked into unchecked.
    click(*box, {5, 5});
    EXPECT_FALSE(box->is_checked());

    // A state other than the two with pictures is accepted and kept: a click does not flip it, and
    // painting gives the dark fill. Setting a picture is stricter and refuses index 2.
    box->set_state(5);
    click(*box, {5, 5});
    EXPECT_EQ(box->get_state(), 5);
    Canvas dark(20, 20);
    paint(*box, dark);
    EXPECT_TRUE(near(dark.at(10, 10), rgb(Utils::get_system_color(2000))));
    EXPECT_THROW(box->set_state_image(picture(2, 2, RED), 2), Zelk::ArgumentError);
}

TEST_F(PictureFixture, LockedControlTogglesOnALeftClickAndReportsCommandClicksWhileUnlocked)
{
    const auto lock = MaskedBitmap::copy_of(picture(10, 10, RED));
    const auto open = MaskedBitmap::copy_of(picture(10, 10, GREEN));
    auto* locked = new LockedControl(form.get(), lock.get(), lock.get(), lock.get(), lock.get(), open.get(), open.get(),
                                     open.get(), open.get());
    locked->set_bounds({10, 10, 150, 32});
    locked->set_text(L"Radius");
    locked->change_event.set_handler(bind(&recorder, &Recorder::on_change));
    locked->command_click_event.set_handler(bind(&recorder, &Recorder::on_click));

    click(*locked, {20, 10});
    EXPECT_TRUE(locked->is_locked());
    EXPECT_EQ(recorder.count("change"), 1u);
    click(*locked, {20, 10}, 4);
    // No release of button 1 follows. Releases of buttons 4 and 2 must not complete the click, or
    // the lock would toggle and the change count would rise.
    press(*locked, {20, 10}, 1);
    release(*locked, {20, 10}, 4);
    release(*locked, {20, 10}, 2);
    EXPECT_TRUE(locked->is_locked());
    EXPECT_EQ(recorder.count("change"), 1u);

    // Command-click on a locked control: nothing; on an unlocked one: the command event only.
    press(*locked, {20, 10}, 1, Zelk::PMF_COMMAND);
    release(*locked, {20, 10}, 1, Zelk::PMF_COMMAND);
    EXPECT_TRUE(locked->is_locked());
    EXPECT_EQ(recorder.count("click"), 0u);
    // Unlocking from code raises the change event too. That is the second change counted at the
    // end; the first came from the opening click.
    locked->set_locked(false);
    press(*locked, {20, 10}, 1, Zelk::PMF_COMMAND);
    release(*locked, {20, 10}, 1, Zelk::PMF_COMMAND);
    EXPECT_FALSE(locked->is_locked());
    EXPECT_EQ(recorder.count("click"), 1u);
    EXPECT_EQ(recorder.count("change"), 2u);
}

TEST_F(PictureFixture, LockedControlShowsItsPictureByStateAndHover)
{
    const auto lock = MaskedBitmap::copy_of(picture(10, 10, RED));
    const auto open = MaskedBitmap::copy_of(picture(10, 10, GREEN));
    auto* locked = new LockedControl(form.get(), lock.get(), lock.get(), lock.get(), lock.get(), open.get(), open.get(),
                                     open.get(), open.get());
    locked->set_bounds({10, 10, 150, 32});
    const Rgb background = rgb(Utils::get_system_color(1));
    const int scale = form->get_scale_factor();
    // Samples the middle of the 10 by 10 picture placed at (4, 11), which is (9, 16) in units, or
    // pixel (18, 32) at scale 2.
    const auto probe = [&](LockedControl& control) {
        Canvas canvas(140, 22, static_cast<unsigned>(scale));
        paint(control, canvas);
        return canvas.at((4 + 5) * scale, (11 + 5) * scale);
    };
    // Unlocked without hover: no picture.
    EXPECT_EQ(probe(*locked), background);
    // Locked: the lock at 35 % over the background.
    locked->set_locked(true);
    const Rgb at_35 = probe(*locked);
    // Moves 35 % of the way from the background to the picture's red: a background value of 240
    // gives 240 - 7 = 233. The tolerance absorbs the integer rounding of the real blend.
    EXPECT_NEAR(at_35[0], background[0] + (RED[0] - background[0]) * 0.35, 2);
    // Disabled: the caption only.
    locked->set_enabled(false);
    EXPECT_EQ(probe(*locked), background);
    EXPECT_EQ(locked->get_text_color(), Utils::get_system_color(1003));
}

// The pictures by state, over the hover shade: text colour at alpha 21 with softened corners, the picture's alpha
// scaled by its factor and truncated, each blended as (source x a + target x (255 - a) + 255) >> 8.
TEST_F(PictureFixture, LockedControlBlendsItsPictureByStateOverTheHoverShade)
{
    const Rgb YELLOW{230, 220, 20};
    const Rgb BLUE{20, 20, 220};
    const auto lock = MaskedBitmap::copy_of(picture(10, 10, RED));
    const auto lock_hover = MaskedBitmap::copy_of(picture(10, 10, YELLOW));
    const auto open = MaskedBitmap::copy_of(picture(10, 10, GREEN));
    const auto command = MaskedBitmap::copy_of(picture(10, 10, BLUE));
    // The pictures go in pairs: locked, locked under the mouse, unlocked, unlocked with Command.
    // Both of a pair are the same bitmap here, so the test does not depend on which of the two is
    // drawn.
    auto* locked = new LockedControl(form.get(), lock.get(), lock.get(), lock_hover.get(), lock_hover.get(), open.get(),
                                     open.get(), command.get(), command.get());
    locked->set_bounds({10, 10, 150, 32});
    const int s = form->get_scale_factor();
    const Rgb background = rgb(Utils::get_system_color(1));
    const Rgb text = rgb(Utils::get_system_color(1000));
    // Adding 255 before the shift keeps the ends exact: alpha 0 returns the target and alpha 255
    // the source. In between, source 220 over target 240 at alpha 89 gives (19580 + 39840 + 255)
    // >> 8 = 233.
    const auto blend = [](const Rgb& source, const Rgb& target, int alpha) {
        Rgb mixed;
        for (int i = 0; i < 3; ++i)
            mixed[i] = (source[i] * alpha + target[i] * (255 - alpha) + 255) >> 8;
        return mixed;
    };
    // Hover pictures are blended onto this shade, not onto the plain background, so the shade has
    // to be painted before the picture.
    const Rgb shade = blend(text, background, 21);

    struct Case
    {
        const char* what;
        bool is_locked;
        bool hovered;
        bool command_key;
        Rgb picture; // what the picture's pixels show
        Rgb beside;  // a pixel of the shade's inside, away from the picture
    };
    // Alpha 89 is 255 x 0.35 = 89.25 truncated. Under the mouse the lock uses 86 instead, and
    // Command changes nothing while the control is locked.
    const Case cases[] = {
        {"unlocked", false, false, false, background, background},
        {"locked", true, false, false, blend(RED, background, 89), background},
        // The locked hover picture is offered, not drawn.
        {"locked, hover", true, true, false, blend(RED, shade, 86), shade},
        {"unlocked, hover", false, true, false, blend(GREEN, shade, 178), shade},
        {"unlocked, hover, Command", false, true, true, blend(BLUE, shade, 86), shade},
        {"locked, hover, Command", true, true, true, blend(RED, shade, 86), shade},
    };
    for (const Case& test : cases)
    {
        SCOPED_TRACE(test.what);
        // One control serves all cases, so lock, hover and Command are set on every pass and
        // nothing carries over from the case before.
        locked->set_locked(test.is_locked);
        if (test.hovered)
            hover(*locked, {60, 5});
        else
            leave_to_elsewhere();
        locked->set_command_key_state(test.command_key);
        Canvas canvas(140, 22, static_cast<unsigned>(s));
        paint(*locked, canvas);
        EXPECT_EQ(canvas.at((4 + 5) * s, (11 + 5) * s), test.picture);
        EXPECT_EQ(canvas.at(60 * s, 5 * s), test.beside);
        if (test.hovered)
        {
            // The shade starts at pixel (1, 2); its corner and the next two pixels along each edge fade.
            EXPECT_EQ(canvas.at(0, 2), background);
            EXPECT_EQ(canvas.at(1, 2), blend(text, background, 2));
            // From the corner along an edge the alphas run 2, 9, 19 and then the full 21. These
            // positions are device pixels and are not multiplied by the scale.
            EXPECT_EQ(canvas.at(2, 2), blend(text, background, 9));
            EXPECT_EQ(canvas.at(1, 4), blend(text, background, 19));
            EXPECT_EQ(canvas.at(4, 2), shade);
            // The shade leaves one column free on each side and two rows above and below. At scale
            // 1 its last pixel is therefore (138, 19), at scale 2 (278, 41).
            const int right = 140 * s - 2;
            const int bottom = 22 * s - 3;
            EXPECT_EQ(canvas.at(right, bottom), blend(text, background, 2));
            EXPECT_EQ(canvas.at(right - 1, bottom), blend(text, background, 9));
            EXPECT_EQ(canvas.at(right, bottom + 1), background);
        }
    }
}

// A caption too small for the hover shade (which leaves 2 pixels across and 4 down) paints without it.
TEST_F(PictureFixture, ALockedControlTooSmallForItsHoverShadePaintsWithoutIt)
{
    const auto lock = MaskedBitmap::copy_of(picture(1, 1, RED));
    auto* locked = new LockedControl(form.get(), lock.get(), lock.get(), lock.get(), lock.get(), lock.get(), lock.get(),
                                     lock.get(), lock.get());
    // The control is 2 by 4 units. At scale 1, taking off 2 pixels across and 4 down leaves
    // nothing to shade; at scale 2 only 2 by 4 pixels remain.
    locked->set_bounds({10, 10, 12, 14});
    // Without the hover no shade would be wanted, and the test would prove nothing.
    hover(*locked, {1, 1});
    const int s = form->get_scale_factor();
    Canvas canvas(2, 4, static_cast<unsigned>(s));
    EXPECT_NO_THROW(paint(*locked, canvas));
}

// A caption painted at the size it was made with, never moved or sized by its owner, has its canvas from the
// size its view took when it was made.
TEST_F(PictureFixture, ALockedControlPaintedBeforeItsOwnerSizesItPaintsWithoutFailing)
{
    const auto lock = MaskedBitmap::copy_of(picture(10, 10, RED));
    auto* locked = new LockedControl(form.get(), lock.get(), lock.get(), lock.get(), lock.get(), lock.get(), lock.get(),
                                     lock.get(), lock.get());
    const ControlRect bounds = locked->get_bounds();
    // An unlocked control without hover draws no picture, so locking it makes the paint cover the
    // picture as well.
    locked->set_locked(true);
    const int s = form->get_scale_factor();
    Canvas canvas(static_cast<int>(bounds.width()), static_cast<int>(bounds.height()), static_cast<unsigned>(s));
    EXPECT_NO_THROW(paint(*locked, canvas));
}

TEST_F(PictureFixture, ImageControlsFitTheirPictureOrFillAroundIt)
{
    auto* image = new ImageControl(form.get());
    image->set_bounds({10, 10, 20, 20});
    // Auto size is on from the start: assigning the picture resizes the control to 200 / 2 by 100
    // / 2 units and keeps its top left corner.
    image->get_image().assign(picture(200, 100, RED, 2));
    EXPECT_EQ(image->get_bounds(), (ControlRect{10, 10, 110, 60}));

    // With auto size off the control can be larger than its picture. The picture then covers 100
    // by 50 units at the top left, so (50, 25) hits it and (150, 75) hits the background.
    image->set_auto_size(false);
    image->set_bounds({10, 10, 210, 110});
    image->set_background_color({0, 0, 255});
    Canvas canvas(200, 100);
    paint(*image, canvas);
    EXPECT_EQ(canvas.at(50, 25), RED);
    EXPECT_EQ(canvas.at(150, 75), (Rgb{0, 0, 255}));
    image->set_stretched(true);
    Canvas stretched(200, 100);
    paint(*image, stretched);
    EXPECT_EQ(stretched.at(150, 75), RED);

    // Without a picture there is nothing to fit: turning auto size back on keeps the control as it is.
    auto* empty = new ImageControl(form.get());
    empty->set_bounds({0, 0, 30, 20});
    // Switched off first so that switching it on again is a real change.
    empty->set_auto_size(false);
    EXPECT_NO_THROW(empty->set_auto_size(true));
    EXPECT_EQ(empty->get_bounds(), (ControlRect{0, 0, 30, 20}));
}

TEST_F(PictureFixture, InputPreviewFramesItsSourcePicture)
{
    auto* preview = new ControlInputPreview(form.get());
    preview->set_bounds({10, 10, 50, 50});
    // Strengths are clamped to the range 0 to 1, so 1.5 becomes 1 and -0.2 becomes 0.
    preview->set_outline_strength(1.5);
    EXPECT_EQ(preview->get_outline_strength(), 1.0);
    preview->set_outline_strength(-0.2);
    EXPECT_EQ(preview->get_outline_strength(), 0.0);
    // Not a number would blend every outline pixel into garbage: it counts as no outline.
    preview->set_outline_strength(0.5);
    preview->set_outline_strength(std::nan(""));
    EXPECT_EQ(preview->get_outline_strength(), 0.0);
    // At full strength the outline shows the plain text colour, so the pixels below can be
    // compared exactly.
    preview->set_outline_strength(1.0);
    // The control takes on the image's size, its height going from 40 to 30 while the top left
    // corner stays.
    preview->set_image_size(40, 30);
    EXPECT_EQ(preview->get_bounds(), (ControlRect{10, 10, 50, 40}));

    preview->clear();
    const Rgb text = rgb(Utils::get_system_color(1000));
    Canvas cleared(40, 30);
    paint(*preview, cleared);
    EXPECT_EQ(cleared.at(20, 15), (Rgb{196, 196, 196}));
    EXPECT_EQ(cleared.at(0, 0), text);
    EXPECT_EQ(cleared.at(39, 29), text);

    // The 4 by 4 picture is stretched over the whole 40 by 30 image, so the centre shows it, and
    // the outline is drawn on top.
    preview->set_source_image(picture(4, 4, GREEN));
    Canvas framed(40, 30);
    paint(*preview, framed);
    EXPECT_EQ(framed.at(20, 15), GREEN);
    EXPECT_EQ(framed.at(0, 15), text);

    // At scale 2 the framed picture's outline ends one pixel inside the right and bottom edges ((w - 1) x 2);
    // the cleared picture's runs along them.
    preview->get_image().create({40, 30}, 2);
    preview->clear();
    Canvas cleared_twice(40, 30, 2);
    paint(*preview, cleared_twice);
    EXPECT_EQ(cleared_twice.at(79, 59), text);
    // One pixel further in is already grey, so the outline stays one device pixel wide at scale 2.
    EXPECT_EQ(cleared_twice.at(78, 58), (Rgb{196, 196, 196}));
    preview->set_source_image(picture(4, 4, GREEN));
    Canvas framed_twice(40, 30, 2);
    paint(*preview, framed_twice);
    // Column (40 - 1) x 2 = 78 and row (30 - 1) x 2 = 58 hold the outline. The picture shows on
    // both sides of it, at 77 and 57 inside and at 79 and 59 outside.
    EXPECT_EQ(framed_twice.at(78, 30), text);
    EXPECT_EQ(framed_twice.at(40, 58), text);
    EXPECT_EQ(framed_twice.at(79, 59), GREEN);
    EXPECT_EQ(framed_twice.at(77, 57), GREEN);
}
