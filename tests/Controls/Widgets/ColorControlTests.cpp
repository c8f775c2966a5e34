#include "Controls/Widgets/WidgetTestSupport.h"

#include "Controls/Widgets/ColorControl.h"
#include "Controls/Widgets/ColorPlanePanel.h"
#include "Controls/Widgets/HueSlider.h"
#include "Zelk_Core/Math.h"

#include <QAction>
#include <QApplication>
#include <QMenu>
#include <QTimer>

#include <algorithm>
#include <cmath>
#include <cstring>
#include <functional>

using namespace Controls;
using namespace ControlsTests;
using namespace WidgetTests;

namespace
{

bool same(const RealColor& a, const RealColor& b)
{
    return std::memcmp(&a, &b, sizeof(RealColor)) == 0;
}

struct Pastes
{
    std::vector<std::pair<RealColor, RealColor>> pastes;
    void on_paste(const ColorControl::ColorPasteEventArgs& arguments)
    {
        pastes.emplace_back(arguments.previous, arguments.color);
    }
};

class ColorFixture : public ControlFixture
{
protected:
    void SetUp() override
    {
        ControlFixture::SetUp();
        form->show(SHOW_NORMAL);
    }

    ColorControl* make_color(bool alpha, bool hdr)
    {
        auto* color = new ColorControl(form.get(), alpha, hdr);
        color->set_bounds({10, 10, 50, 30});
        color->change_event.set_handler(bind(&recorder, &Recorder::on_change));
        color->click_event.set_handler(bind(&recorder, &Recorder::on_click));
        color->paste_event.set_handler(bind(&pastes, &Pastes::on_paste));
        return color;
    }

    void right_click(Control& control) { click(control, {5, 5}, 4); }

    Recorder recorder;
    Pastes pastes;
};

} // namespace

TEST_F(ColorFixture, ColoursAreClampedByWhatTheControlAllows)
{
    ColorControl* color = make_color(true, false);
    color->set_color({1.5, -0.2, 0.3, 0.8});
    EXPECT_TRUE(same(color->get_color(), {1, 0, 0.3, 0.8}));
    color->set_alpha_allowed(false);
    EXPECT_TRUE(same(color->get_color(), {1, 0, 0.3, 1}));
    EXPECT_EQ(recorder.count("change"), 2u);
    color->set_color({1, 0, 0.3, 1});
    EXPECT_EQ(recorder.count("change"), 2u);

    // With HDR a negative zero is a different colour; without, the clamp makes it 0.
    ColorControl* hdr = make_color(true, true);
    hdr->set_color({0.0, 2.0, 0.5, 1});
    const std::size_t changes = recorder.count("change");
    hdr->set_color({-0.0, 2.0, 0.5, 1});
    EXPECT_EQ(recorder.count("change"), changes + 1);
    color->set_color({1, -0.0, 0.3, 1});
    EXPECT_EQ(recorder.count("change"), changes + 1);

    color->set_highlight_level(1.7);
    EXPECT_EQ(color->get_highlight_level(), 1.0);
    color->set_highlight_level(std::nan(""));
    EXPECT_EQ(color->get_highlight_level(), 0.0);
}

TEST_F(ColorFixture, CopyAndPasteGoThroughTheClipboardOfColours)
{
    ColorControl* source = make_color(true, true);
    ColorControl* target = make_color(true, false);
    source->set_color({2.0, 0.5, -1.0, 0.25});
    target->set_color({0.1, 0.1, 0.1, 1});
    run_menu([&] { right_click(*source); }, 0);
    EXPECT_FALSE(ColorControl::is_clipboard_empty());
    EXPECT_TRUE(same(ColorControl::get_clipboard_color(), {2.0, 0.5, -1.0, 0.25}));

    recorder.calls.clear();
    const MenuRun paste = run_menu([&] { right_click(*target); }, 1);
    EXPECT_EQ(paste.enabled, (std::vector<bool>{true, true}));
    ASSERT_EQ(pastes.pastes.size(), 1u);
    EXPECT_TRUE(same(pastes.pastes[0].second, {1.0, 0.5, 0.0, 0.25}));
    EXPECT_TRUE(same(target->get_color(), {1.0, 0.5, 0.0, 0.25}));
    EXPECT_EQ(recorder.count("change"), 1u);

    // A colour that clamps to the current one: the paste is reported, the colour does not change.
    run_menu([&] { right_click(*target); }, 1);
    ASSERT_EQ(pastes.pastes.size(), 2u);
    EXPECT_TRUE(same(pastes.pastes[1].first, pastes.pastes[1].second));
    EXPECT_EQ(recorder.count("change"), 1u);

    // Exactly the current colour: nothing.
    ColorControl::set_clipboard_color(target->get_color());
    run_menu([&] { right_click(*target); }, 1);
    EXPECT_EQ(pastes.pastes.size(), 2u);
}

TEST_F(ColorFixture, AMenuWithoutAPointOpensAtTheCentre)
{
    ColorControl* color = make_color(true, true);
    const MenuRun run = run_menu([&] { color->on_context_menu({-1, -1}); }, -1);
    const Zelk::NativePoint centre = color->client_to_screen({20, 10});
    EXPECT_EQ(run.position, QPoint(int(centre.x), int(centre.y)));
}

TEST_F(ColorFixture, ClicksSpaceAndTheDisabledLook)
{
    ColorControl* color = make_color(true, true);
    click(*color, {5, 5});
    EXPECT_EQ(recorder.count("click"), 1u);
    color->set_focus_order(1);
    color->set_focus();
    send_key_to_form(*form, u' ');
    EXPECT_EQ(recorder.count("click"), 2u);

    color->set_color({0.2, 0.4, 0.6, 1});
    const int scale = form->get_scale_factor();
    Canvas enabled(40, 20, unsigned(scale));
    paint(*color, enabled);
    EXPECT_EQ(enabled.at(20 * scale, 10 * scale), (Rgb{51, 102, 153}));

    color->set_enabled(false);
    Canvas disabled(40, 20, unsigned(scale));
    paint(*color, disabled);
    const Rgb background = rgb(Utils::get_system_color(1));
    const Rgb text = rgb(Utils::get_system_color(1000));
    EXPECT_EQ(disabled.at(20 * scale, 10 * scale), background);
    const Rgb edge = disabled.at(0, 5 * scale);
    for (int i = 0; i < 3; ++i)
        EXPECT_NEAR(edge[i], background[i] + (text[i] - background[i]) * 0.2, 1) << i;
}

// The swatch's outline is blended toward the text colour by the highlight level (at most all of it); while the
// control has the focus the level counts 1.75 times, and once the focus is gone the swatch is drawn at the plain
// level again.
TEST_F(ColorFixture, TheOutlineFollowsTheHighlightLevel)
{
    ColorControl* color = make_color(true, true);
    color->set_color({0.2, 0.4, 0.6, 1});
    color->set_focus_order(1);
    const int scale = form->get_scale_factor();
    const Rgb inside{51, 102, 153};
    const Rgb text = rgb(Utils::get_system_color(1000));
    const auto expect_outline = [&](double weight) {
        Canvas canvas(40, 20, unsigned(scale));
        paint(*color, canvas);
        EXPECT_EQ(canvas.at(20 * scale, 10 * scale), inside);
        const Rgb edge = canvas.at(0, 10 * scale);
        for (int i = 0; i < 3; ++i)
            EXPECT_NEAR(edge[i], inside[i] + (text[i] - inside[i]) * weight, 1) << i;
    };
    struct Case
    {
        double level;
        double weight;
    };
    for (const Case& test : {Case{0.6, 0.6}, Case{0.4, 0.4}, Case{0.0, 0.0}, Case{1.7, 1.0}})
    {
        SCOPED_TRACE(testing::Message() << "level " << test.level);
        color->set_highlight_level(test.level);
        expect_outline(test.weight);
    }

    color->set_highlight_level(0.4);
    color->set_focus();
    send_focus(*color, true);
    expect_outline(0.4 * 1.75);
    form->take_focus();
    send_focus(*color, false);
    expect_outline(0.4);
}

TEST_F(ControlFixture, ColorPlaneKeepsItsValuesOnItsAxes)
{
    auto* plane = new ColorPlanePanel(form.get());
    plane->set_bounds({10, 10, 110, 90});
    plane->set_brightness_range(0.5);
    EXPECT_EQ(plane->get_brightness_range(), 1.0);
    plane->set_brightness_range(-0.3);
    EXPECT_EQ(plane->get_brightness_range(), -1.0);
    plane->set_brightness_range(4);
    plane->set_brightness(5);
    EXPECT_EQ(plane->get_brightness(), 4.0);
    plane->set_brightness_range(1);
    plane->set_brightness(2);
    EXPECT_EQ(plane->get_brightness(), 1.0);
    plane->set_brightness_range(-2);
    plane->set_brightness(-3);
    EXPECT_EQ(plane->get_brightness(), -2.0);
    plane->set_brightness(0.5);
    EXPECT_EQ(plane->get_brightness(), 0.0);
    for (const auto& [in, out] : {std::pair{360.0, 360.0}, std::pair{720.0, 0.0}, std::pair{-10.0, 350.0}})
    {
        plane->set_hue(in);
        EXPECT_EQ(plane->get_hue(), out) << in;
    }
}

TEST_F(ControlFixture, ColorPlaneMouseAndPicture)
{
    form->show(SHOW_NORMAL);
    auto* plane = new ColorPlanePanel(form.get());
    plane->set_bounds({10, 10, 110, 90});
    plane->set_hue(0);
    press(*plane, {1, 1});
    EXPECT_EQ(plane->get_saturation(), 0.0);
    EXPECT_EQ(plane->get_brightness(), 1.0);
    drag(*plane, {50, -20});
    EXPECT_EQ(plane->get_brightness(), 1.0);
    drag(*plane, {50, 200});
    EXPECT_EQ(plane->get_brightness(), 0.0);
    release(*plane, {50, 200});

    // The plane is rendered at scale 1 whatever the screen: full red at the top right, black at
    // the bottom.
    Canvas canvas(100, 80, unsigned(form->get_scale_factor()));
    paint(*plane, canvas);
    EXPECT_EQ(plane->get_plane().get_bitmap().get_width(), 100);
    EXPECT_EQ(plane->get_plane().get_bitmap().get_height(), 80);
    const std::uint8_t* top_right = plane->get_plane().get_bitmap().get_row_data(1) + 98 * 4;
    EXPECT_EQ(top_right[0], 255);
    EXPECT_LE(top_right[1], 4);
    const std::uint8_t* bottom = plane->get_plane().get_bitmap().get_row_data(78) + 50 * 4;
    EXPECT_LE(bottom[0], 4);
}

TEST_F(ControlFixture, ColorPlaneMarkerSitsAtTheColourAndContrastsWithIt)
{
    form->show(SHOW_NORMAL);
    auto* plane = new ColorPlanePanel(form.get());
    plane->set_bounds({10, 10, 110, 90});
    const double s = form->get_scale_factor();
    const double c1 = std::ceil(s), c2 = std::ceil(2 * s), c5 = std::ceil(5 * s);
    // The marker's left edge is the vertical line x = X - c5 from Y - c2 to Y + c2, with
    // X = floor((w - c2) * saturation + c1) and Y = floor((h - c2) * (1 - brightness / range) + c1) for a positive
    // range, Y = floor((h - c2) * brightness / range + c1) for a negative one. It is black over a colour whose mean
    // component lies above 0.7, else white.
    struct Case
    {
        double hue, saturation, brightness, range;
        Rgb marker;
    };
    for (const Case& c : {Case{0, 0.5, 0.5, 1, {255, 255, 255}}, Case{0, 0.1, 0.9, 1, {0, 0, 0}},
                          Case{120, 0.25, 3, 4, {0, 0, 0}}, Case{240, 1, -0.5, -2, {255, 255, 255}}})
    {
        plane->set_brightness_range(c.range);
        plane->set_hue(c.hue);
        plane->set_saturation_and_brightness(c.saturation, c.brightness);
        const double q = std::clamp(c.brightness / c.range, 0.0, 1.0);
        const double x = std::floor((100 - c2) * c.saturation + c1);
        const double y = std::floor((80 - c2) * (c.range > 0 ? 1 - q : q) + c1);
        Canvas canvas(100, 80, 1);
        paint(*plane, canvas);
        for (const double dy : {-c2, 0.0, c2})
            EXPECT_EQ(canvas.at(int(x - c5), int(y + dy)), c.marker) << c.hue << " " << dy;
    }
}

TEST_F(ControlFixture, HueSliderArrowPointsAtTheHue)
{
    form->show(SHOW_NORMAL);
    auto* slider = new HueSlider(form.get());
    slider->set_bounds({10, 10, 40, 210});
    const auto strip = slider->get_strip_rect();
    const double c1 = std::ceil(double(form->get_scale_factor()));
    // The tip at (S.right + c1, floor(S.bottom - c1 - (S.bottom - S.top - c1) * hue / 360)) in grey, the body to its
    // right in white.
    for (const double hue : {0.0, 90.0, 180.0, 359.0})
    {
        slider->set_hue(hue);
        Canvas canvas(30, 200, 1);
        paint(*slider, canvas);
        const int tip_x = int(strip.right + c1);
        const int tip_y = int(std::floor(strip.bottom - c1 - (strip.bottom - strip.top - c1) * hue / 360));
        EXPECT_EQ(canvas.at(tip_x, tip_y), (Rgb{128, 128, 128})) << hue;
        EXPECT_EQ(canvas.at(tip_x + 3, tip_y), (Rgb{255, 255, 255})) << hue;
        EXPECT_EQ(canvas.at(tip_x + 7, tip_y), (Rgb{128, 128, 128})) << hue;
    }
}

TEST_F(ControlFixture, HueSliderPicksHuesAlongItsStrip)
{
    form->show(SHOW_NORMAL);
    auto* slider = new HueSlider(form.get());
    slider->set_bounds({10, 10, 40, 210});
    const auto strip = slider->get_strip_rect();
    const double c1 = form->get_scale_factor();
    // Within c1 above the bottom edge: a small negative hue, which wraps to just below 360
    // (whole points reach that band from scale 2 on).
    press(*slider, {strip.left + 2, strip.bottom - 1});
    if (c1 > 1)
    {
        EXPECT_GT(slider->get_hue(), 355.0);
        EXPECT_LT(slider->get_hue(), 360.0);
    }
    else
    {
        EXPECT_EQ(slider->get_hue(), 0.0);
    }
    drag(*slider, {strip.left + 2, -50});
    EXPECT_EQ(slider->get_hue(), 360.0);
    drag(*slider, {strip.left + 2, 500});
    EXPECT_EQ(slider->get_hue(), 0.0);
    release(*slider, {strip.left + 2, 500});

    // The strip: red at the top (hue 360), then down through the hues.
    const auto& bitmap = slider->get_strip().get_bitmap();
    EXPECT_EQ(bitmap.get_row_data(0)[0], 255);
    EXPECT_EQ(bitmap.get_row_data(0)[1], 0);
    EXPECT_EQ(bitmap.get_row_data(240)[1], 255);
    Canvas canvas(30, 200, unsigned(form->get_scale_factor()));
    paint(*slider, canvas);
    EXPECT_THROW(Utils::draw_arrow(*canvas, 2, {10, 10}), Zelk::StateError);
}
