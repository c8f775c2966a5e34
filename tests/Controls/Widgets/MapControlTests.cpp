#include "Controls/Widgets/WidgetTestSupport.h"

#include "Controls/Form.h"
#include "Controls/Widgets/ColorMapControl.h"
#include "Controls/Widgets/ControlInputPreview.h"
#include "Controls/Widgets/Edit.h"
#include "Controls/Widgets/GrayscaleMapControl.h"
#include "Controls/Widgets/NumericEdit.h"
#include "Controls/Widgets/PushButton.h"
#include "Controls/Widgets/SpinNumericEdit.h"
#include "Controls/Widgets/Spinner.h"
#include "Controls/Widgets/TrackBar.h"
#include "Controls/Widgets/ValueControl.h"

#include <QAction>
#include <QApplication>
#include <QMenu>
#include <QTimer>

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

struct MapEvents
{
    std::vector<std::string> calls;
    std::vector<std::pair<MappableControl::ClipboardContent, MappableControl::ClipboardContent>> pastes;
    std::vector<std::pair<RealColor, RealColor>> color_pastes;
    void on_image(const ControlNotificationEventArgs&) { calls.push_back("image"); }
    void on_placement(const ControlNotificationEventArgs&) { calls.push_back("placement"); }
    void on_value(const ControlNotificationEventArgs&) { calls.push_back("value"); }
    void on_color(const ControlNotificationEventArgs&) { calls.push_back("color"); }
    void on_preview_click(const ControlNotificationEventArgs&) { calls.push_back("preview click"); }
    void on_image_paste(const MappableControl::ImagePasteEventArgs& arguments)
    {
        calls.push_back("image paste");
        pastes.emplace_back(arguments.old_content, arguments.new_content);
    }
    void on_color_paste(const ColorControl::ColorPasteEventArgs& arguments)
    {
        calls.push_back("color paste");
        color_pastes.emplace_back(arguments.previous, arguments.color);
    }
    void on_focus(const FocusEventArgs& arguments)
    {
        calls.push_back(arguments.event.focused ? "focus in" : "focus out");
    }
};

MapControlImageSettings settings(bool external, const std::wstring& name, bool hdr = false,
                                 MapImagePlacement placement = {})
{
    return {external, name, hdr, placement};
}

class MapFixture : public ControlFixture
{
protected:
    void SetUp() override
    {
        ControlFixture::SetUp();
        form->show(SHOW_NORMAL);
    }

    void bind_common(MappableControl& control)
    {
        control.image_change.set_handler(bind(&events, &MapEvents::on_image));
        control.placement_change.set_handler(bind(&events, &MapEvents::on_placement));
        control.image_paste.set_handler(bind(&events, &MapEvents::on_image_paste));
        control.preview_click.set_handler(bind(&events, &MapEvents::on_preview_click));
        control.focus_change.set_handler(bind(&events, &MapEvents::on_focus));
    }

    GrayscaleMapControl* make_gray()
    {
        auto* gray = new GrayscaleMapControl(form.get());
        gray->set_bounds({10, 10, 160, 31});
        gray->set_preview_bounds({0, 0, 40, 21});
        bind_common(*gray);
        gray->value_change.set_handler(bind(&events, &MapEvents::on_value));
        return gray;
    }

    ColorMapControl* make_color()
    {
        auto* color = new ColorMapControl(form.get(), Utils::SwatchMarkers{});
        color->set_bounds({10, 50, 160, 71});
        color->get_color_control().set_bounds({0, 0, 40, 21});
        color->set_preview_bounds({0, 0, 40, 21});
        bind_common(*color);
        color->color_change.set_handler(bind(&events, &MapEvents::on_color));
        color->color_paste.set_handler(bind(&events, &MapEvents::on_color_paste));
        return color;
    }

    std::size_t count(const std::string& name) const
    {
        return static_cast<std::size_t>(std::count(events.calls.begin(), events.calls.end(), name));
    }

    MapEvents events;
};

} // namespace

TEST_F(MapFixture, ImageSettingsReportOnlyWhatChanged)
{
    GrayscaleMapControl* gray = make_gray();
    const MapImagePlacement tiled{0, 2, 1, 1};

    gray->set_image_settings(settings(true, L"a", false, tiled));
    EXPECT_EQ(events.calls, (std::vector<std::string>{"image", "placement"}));
    events.calls.clear();
    gray->set_image_settings(settings(true, L"a", false, tiled));
    EXPECT_TRUE(events.calls.empty());

    // Out of external images mode a new name is stored silently; turning the mode on with the same
    // name reports nothing but shows the image's parts.
    gray->set_image_settings(settings(false, L"a", false, tiled));
    gray->set_image_name(L"b");
    EXPECT_EQ(gray->get_image_name(), L"b");
    EXPECT_FALSE(gray->has_image());
    EXPECT_FALSE(gray->get_button().is_visible());
    gray->set_image_settings(settings(true, L"b", false, tiled));
    EXPECT_TRUE(events.calls.empty());
    EXPECT_TRUE(gray->get_button().is_visible());
    EXPECT_EQ(gray->get_active_input(), &gray->get_preview());

    // A quiet set reports nothing and gives the flags back; a plain set reports again.
    gray->placement_change.set_suppressed(false);
    gray->set_image_settings(settings(true, L"c", false, {}), true);
    EXPECT_TRUE(events.calls.empty());
    EXPECT_FALSE(gray->image_change.is_suppressed());
    EXPECT_FALSE(gray->placement_change.is_suppressed());
    EXPECT_EQ(gray->get_image_name(), L"c");
    EXPECT_EQ(gray->get_placement(), MapImagePlacement{});
    gray->set_value({settings(true, L"d"), 0.5}, true);
    EXPECT_TRUE(events.calls.empty());
    gray->set_placement(tiled);
    EXPECT_EQ(events.calls, (std::vector<std::string>{"placement"}));
}

TEST_F(MapFixture, APasteIsOneEventWithTheOldAndTheNewContent)
{
    ColorMapControl* color = make_color();
    color->set_value({settings(true, L"source"), {0.5, 0.5, 0.5, 1}, false});
    events.calls.clear();

    color->paste_image({L"source", {}});
    EXPECT_TRUE(events.calls.empty());
    const MappableControl::ClipboardContent pasted{L"other", {2, 0, 1, 1}};
    color->paste_image(pasted);
    EXPECT_EQ(events.calls, (std::vector<std::string>{"image paste"}));
    ASSERT_EQ(events.pastes.size(), 1u);
    EXPECT_EQ(events.pastes[0].first, (MappableControl::ClipboardContent{L"source", {}}));
    EXPECT_EQ(events.pastes[0].second, pasted);
    EXPECT_EQ(color->get_image_name(), L"other");
    EXPECT_EQ(color->get_placement(), pasted.placement);
    EXPECT_FALSE(color->image_change.is_suppressed());
    EXPECT_FALSE(color->placement_change.is_suppressed());
}

TEST_F(MapFixture, TheImageMenuCopiesAndPastesBetweenControls)
{
    // The clipboard is the process's: it may hold what an earlier test copied.
    GrayscaleMapControl* source = make_gray();
    GrayscaleMapControl* target = make_gray();
    target->set_bounds({10, 100, 160, 121});
    source->set_image_settings(settings(true, L"", false, {}));

    const bool was_empty = MappableControl::is_clipboard_empty();
    if (was_empty)
    {
        try
        {
            MappableControl::get_clipboard_content();
            ADD_FAILURE() << "an empty clipboard gave content";
        }
        catch (const Zelk::StateError& error)
        {
            EXPECT_EQ(error.get_message(),
                      L"Unable to get mappable control clipboard content because the clipboard is empty.");
        }
    }
    // Without an image Copy Image is disabled.
    const std::vector<bool> no_image = run_menu([&] { source->get_preview().on_context_menu({-1, -1}); }, -1).enabled;
    EXPECT_EQ(no_image, (std::vector<bool>{false, !was_empty}));

    source->set_image_settings(settings(true, L"picture", false, {0, 0, 2, 1}));
    EXPECT_EQ(run_menu(
                  [&] {
                      source->get_preview().on_context_menu({-1, -1});
                  },
                  0)
                  .enabled,
              (std::vector<bool>{true, !was_empty}));
    EXPECT_EQ(MappableControl::get_clipboard_content(), (MappableControl::ClipboardContent{L"picture", {0, 0, 2, 1}}));

    target->set_image_settings(settings(true, L"", false, {}));
    events.calls.clear();
    EXPECT_EQ(run_menu(
                  [&] {
                      target->get_preview().on_context_menu({-1, -1});
                  },
                  1)
                  .enabled,
              (std::vector<bool>{false, true}));
    EXPECT_EQ(events.calls, (std::vector<std::string>{"image paste"}));
    EXPECT_EQ(target->get_image_name(), L"picture");
    EXPECT_TRUE(target->has_image());

    // Only the left button's release over the preview is a preview click.
    events.calls.clear();
    // (the right button opens the image menu, closed unchosen).
    EXPECT_EQ(run_menu([&] { click(target->get_preview(), {5, 5}, 4); }, -1).enabled.size(), 2u);
    EXPECT_TRUE(events.calls.empty());
    hover(target->get_preview(), {5, 5});
    click(target->get_preview(), {5, 5});
    EXPECT_EQ(events.calls, (std::vector<std::string>{"preview click"}));
}

TEST_F(MapFixture, ThePartsShownAndTheFocusNumberFollowTheValue)
{
    GrayscaleMapControl* gray = make_gray();
    ColorMapControl* color = make_color();
    gray->set_focus_order(7);
    color->set_focus_order(8);
    struct Case
    {
        bool external;
        const wchar_t* name;
        bool hdr;
    };
    for (const Case& c : {Case{false, L"", false}, Case{false, L"x", true}, Case{true, L"", true},
                          Case{true, L"x", false}, Case{true, L"x", true}, Case{true, L"", false}})
    {
        SCOPED_TRACE(testing::Message() << c.external << " '" << c.name << "' " << c.hdr);
        const bool image = c.external && c.name[0] != 0;
        gray->set_image_settings(settings(c.external, c.name, c.hdr));
        EXPECT_EQ(gray->get_button().is_visible(), c.external);
        EXPECT_EQ(gray->get_source_label().is_visible(), image);
        EXPECT_EQ(gray->get_preview().is_visible(), image);
        EXPECT_EQ(gray->get_numeric_edit().is_visible(), c.hdr && !image);
        EXPECT_EQ(gray->get_value_control().is_visible(), !c.hdr && !image);
        EXPECT_EQ(gray->get_focus_order(), 7u);
        EXPECT_EQ(gray->get_active_input()->get_focus_order(), 7u);
        const std::uint32_t others = gray->get_preview().get_focus_order() +
                                     gray->get_numeric_edit().get_focus_order() +
                                     gray->get_value_control().get_focus_order();
        EXPECT_EQ(others, 7u);

        color->set_value({settings(c.external, c.name, c.hdr), {0.2, 0.3, 0.4, 1}, false});
        EXPECT_EQ(color->get_button().is_visible(), c.external);
        EXPECT_EQ(color->get_source_label().is_visible(), c.external);
        EXPECT_EQ(color->get_preview().is_visible(), image);
        EXPECT_EQ(color->get_color_control().is_visible(), !image);
        EXPECT_EQ(color->get_focus_order(), 8u);
        EXPECT_EQ(color->get_preview().get_focus_order(), image ? 8u : 0u);
        EXPECT_EQ(color->get_color_control().get_focus_order(), image ? 0u : 8u);
    }
    color->set_focus_order(0);
    EXPECT_EQ(color->get_preview().get_focus_order() + color->get_color_control().get_focus_order(), 0u);

    // The parts' focus changes reach the owner with the map control as sender.
    events.calls.clear();
    send_focus(gray->get_button(), true);
    EXPECT_EQ(events.calls, (std::vector<std::string>{"focus in"}));
}

TEST_F(MapFixture, GreyLevelsBeyondOneOnlyInHdr)
{
    GrayscaleMapControl* gray = make_gray();
    struct Case
    {
        bool hdr;
        double set;
        double edit;
        double track;
    };
    for (const Case& c : {Case{false, 1.5, 1, 1}, Case{true, 1.5, 1.5, 1}, Case{true, -2, -2, 0},
                          Case{false, std::nan(""), 0, 0}, Case{false, 0.25, 0.25, 0.25}})
    {
        SCOPED_TRACE(testing::Message() << c.hdr << " " << c.set);
        gray->set_value({settings(false, L"", c.hdr), 0.5}, true);
        events.calls.clear();
        gray->set_gray_value(c.set);
        EXPECT_EQ(gray->get_numeric_edit().get_real_value(), c.edit);
        EXPECT_EQ(gray->get_value_control().get_real_value(), c.track);
        EXPECT_EQ(gray->get_gray_value(), c.hdr ? c.edit : c.track);
        EXPECT_EQ(count("value"), 1u);
        // The same level again reports nothing.
        gray->set_gray_value(c.set);
        EXPECT_EQ(count("value"), 1u);
    }

    // A quiet set of a new level reports nothing and gives the flag back.
    gray->set_value({settings(false, L"", false), 0.75}, true);
    EXPECT_EQ(count("value"), 1u);
    EXPECT_FALSE(gray->value_change.is_suppressed());
    EXPECT_EQ(gray->get_gray_value(), 0.75);

    // The control is two units wider than asked.
    gray->set_bounds({0, 0, 150, 21});
    EXPECT_EQ(gray->get_bounds().width(), 152.0);
}

TEST_F(MapFixture, ColoursCopyAndPasteBetweenTwoSwatches)
{
    ColorMapControl* source = make_color();
    ColorMapControl* target = make_color();
    target->set_bounds({10, 100, 160, 121});
    source->set_value({settings(false, L"", true), {2.0, 0.5, 0.25, 1}, false});
    target->set_value({settings(true, L"", false), {0.1, 0.1, 0.1, 1}, false});
    // Without HDR the swatch clamps, without alpha it forces 1.
    EXPECT_TRUE(same(source->get_color(), {2.0, 0.5, 0.25, 1}));
    target->set_color({0.1, 0.1, 0.1, 0.5});
    EXPECT_TRUE(same(target->get_color(), {0.1, 0.1, 0.1, 1}));

    // Copy Color is always offered; out of external images mode there is no Paste Image.
    std::vector<bool> items = run_menu([&] { source->get_color_control().on_context_menu({-1, -1}); }, 0).enabled;
    EXPECT_EQ(items.size(), 2u);
    EXPECT_TRUE(items[0]);
    EXPECT_TRUE(same(ColorControl::get_clipboard_color(), {2.0, 0.5, 0.25, 1}));

    events.calls.clear();
    items = run_menu([&] { target->get_color_control().on_context_menu({-1, -1}); }, 1).enabled;
    ASSERT_EQ(items.size(), 4u);
    EXPECT_EQ(events.calls, (std::vector<std::string>{"color", "color paste"}));
    ASSERT_EQ(events.color_pastes.size(), 1u);
    EXPECT_TRUE(same(events.color_pastes[0].first, {0.1, 0.1, 0.1, 1}));
    EXPECT_TRUE(same(events.color_pastes[0].second, {1.0, 0.5, 0.25, 1}));
    EXPECT_TRUE(same(target->get_color(), {1.0, 0.5, 0.25, 1}));

    // Exactly the swatch's colour: nothing at all.
    ColorControl::set_clipboard_color(target->get_color());
    events.calls.clear();
    run_menu([&] { target->get_color_control().on_context_menu({-1, -1}); }, 1);
    EXPECT_TRUE(events.calls.empty());

    // A quiet set does not silence the colour's change.
    target->set_value({settings(true, L"", false), {0.3, 0.3, 0.3, 1}, false}, true);
    EXPECT_EQ(events.calls, (std::vector<std::string>{"color"}));
}

// A row of a filter's controls sizes its grey control before it is shown and sets the numeric edit's layout at
// once: the parts follow the new size at once, and the wheel fits.
TEST_F(MapFixture, AGreyControlNotShownYetPlacesItsPartsAtOnce)
{
    auto* gray = new GrayscaleMapControl(form.get());
    gray->set_visible(false);
    gray->set_bounds({138, 1, 449, 22});
    EXPECT_NO_THROW(gray->get_numeric_edit().set_layout_metrics(129, 6));
    const double x = gray->get_button().get_bounds().left - 5;
    EXPECT_EQ(gray->get_numeric_edit().get_bounds(), (ControlRect{6, 0, x, 21}));
}

TEST_F(MapFixture, TheGreyPartsFollowTheControlsSize)
{
    // Made at its default size, then given the size of a panel row and of a wider field.
    auto* gray = new GrayscaleMapControl(form.get());
    gray->set_image_settings(settings(true, L""));
    for (const ControlRect& rect : {ControlRect{100, 1, 289, 22}, ControlRect{0, 40, 250, 61}})
    {
        SCOPED_TRACE(testing::Message() << rect.width() << " x " << rect.height());
        gray->set_bounds(rect);
        const double w = gray->get_bounds().width();
        const double h = gray->get_bounds().height();
        const ControlRect button = gray->get_button().get_bounds();
        EXPECT_EQ(button, (ControlRect{w - h - 1, -1, w - 2, h - 2}));
        const double x = button.left - 5;

        const ValueControl& track = gray->get_value_control();
        EXPECT_EQ(track.get_bounds(), (ControlRect{0, 0, x + 2, h}));
        // The slider fills the track bar's height and leaves the number the right 50 units.
        EXPECT_EQ(track.get_track_bar()->get_bounds().bottom, h);
        EXPECT_EQ(track.get_track_bar()->get_bounds().right, x + 2 - 50);
        EXPECT_GE(track.get_edit()->get_bounds().left, x + 2 - 50);

        const SpinNumericEdit& spin = gray->get_numeric_edit();
        EXPECT_EQ(spin.get_bounds(), (ControlRect{6, 0, x, h}));
        EXPECT_EQ(spin.get_wheel()->get_bounds().right, x - 6);
        EXPECT_EQ(spin.get_wheel()->get_bounds().left, x - 6 - 48);
        EXPECT_GT(spin.get_edit()->get_bounds().width(), 40.0);
    }
}
