// The lighting panel offscreen over the application's environment storage: settings shown and read back, refused
// settings and pastes that change nothing, the light rows, editing sessions, lights added and deleted, the
// clipboard, and two environments of one display name.
#include "Application/Panels/LightingClipboard.h"
#include "Application/Panels/LightingPanelRules.h"
#include "Application/Panels/LightingSettingsPanel.h"
#include "Application/ApplicationTestSupport.h"
#include "OwnerWheel.h"
#include "Application/Services/ServicesHost.h"
#include "support/ExceptionMessage.h"

#include "Controls/Form.h"
#include "Controls/SystemServices.h"
#include "Controls/Widgets/ColorControl.h"
#include "Controls/Widgets/ComboBox.h"
#include "Controls/Widgets/Label.h"
#include "Controls/Widgets/Panel.h"
#include "Controls/Widgets/PushButton.h"
#include "Controls/Widgets/ValueControl.h"
#include "Controls/Widgets/WidgetTestSupport.h"

#include "PVNLib/DataExchange/MainEnvironmentStorage.h"

#include "Controls/Lists/ListEventArgs.h"
#include "Controls/Lists/ScrollBox.h"
#include "Controls/MessageEvents.h"
#include "Zelk_UI/NativeEvent.h"
#include "Zelk_UI/PlatformEvent.h"
#include "PVNCommon/Preferences/Options.h"

#include <QApplication>
#include <QKeyEvent>
#include <QTimer>
#include <QCoreApplication>
#include <QScrollArea>
#include <QWheelEvent>

#include <gtest/gtest.h>

#include <cmath>
#include <functional>
#include <memory>
#include <string>
#include <vector>

namespace
{

using namespace ParvaneApplicationTest;
using ParvaneTest::message_of;
using Selection = PVN::LightingSettingsPanel::SelectionInfo;

PVNLib::AreaLight light(double x, double y, double z, std::uint32_t width = 1)
{
    PVNLib::AreaLight l;
    l.m_direction[0] = x;
    l.m_direction[1] = y;
    l.m_direction[2] = z;
    l.m_color = {1, 0.5, 0.25};
    l.m_angular_width_index = width;
    return l;
}

// Opens a modal window with `open`; once it shows, `during` sees it and Escape closes it.
void cancel_modal_after(const std::function<void(QWidget&)>& during, const std::function<void()>& open)
{
    auto poll = std::make_shared<std::function<void()>>();
    const std::weak_ptr<std::function<void()>> self = poll;
    *poll = [during, self] {
        if (QWidget* modal = QApplication::activeModalWidget(); modal != nullptr && modal->isVisible())
        {
            during(*modal);
            WidgetTests::send_escape(*modal);
            return;
        }
        if (auto next = self.lock())
            QTimer::singleShot(10, [next] { (*next)(); });
    };
    QTimer::singleShot(10, [poll] { (*poll)(); });
    open();
}

PVNLib::LightingSettings sample_settings(const std::wstring& environment)
{
    PVNLib::LightingSettings s;
    s.m_environment.m_name = environment;
    s.m_environment.m_brightness = 0.7;
    s.m_environment.m_saturation = 0.4;
    s.m_environment.m_rotation = {0, 0.2588190451025208, 0, 0.9659258262890683};
    s.m_height_scale = 0.3;
    s.m_ambient_light = {0.1, 0.2, 1.5};
    s.m_ambient_occlusion = true;
    s.m_reflective_occlusion = true;
    s.m_current_occlusion = PVNLib::OcclusionSettings(0.7, 20, true, true, 3, 0, 8, true);
    s.m_custom_occlusion = PVNLib::OcclusionSettings(0.3, 16, true, true, 3, 1, 10, true);
    s.m_adjustments.m_black_point = 0.1;
    s.m_adjustments.m_midtones = 0.6;
    s.m_adjustments.m_white_point = 0.9;
    s.m_lights = {light(0.6, 0, 0.8), light(0, -1, 0, 3)};
    return s;
}

class LightingPanelTest : public ApplicationFixture
{
protected:
    void SetUp() override
    {
        ApplicationFixture::SetUp();
        form = std::make_unique<Controls::Form>(&application->get_environment());
        form->set_bounds({20, 20, 380, 620});
        form->show(Controls::SHOW_NORMAL);
        make_panel();
    }
    void TearDown() override
    {
        form->show(Controls::SHOW_HIDE);
        form->release();
        form.reset();
        ApplicationFixture::TearDown();
    }
    void make_panel()
    {
        panel = new PVN::LightingSettingsPanel(form.get(), {0, 0, 345, 560}, nullptr, PVN::ServicesHost::get(),
                                               PVN::LocalApplication::get_instance());
        panel->arrange({0, 0, 345, 560});
        panel->set_visible(true);
        panel->m_on_change.set_handler(Zelk::Events::make_invoke_adapter(this, &LightingPanelTest::on_change));
        panel->m_on_add_delete_light.set_handler(
            Zelk::Events::make_invoke_adapter(this, &LightingPanelTest::on_add_delete));
    }
    PVNLib::LightingSettings shown() const
    {
        PVNLib::LightingSettings settings;
        panel->get_lighting_settings(settings);
        return settings;
    }
    void on_change(const Controls::ControlNotificationEventArgs&)
    {
        events.push_back(panel->is_editing() ? "change editing" : "change");
        if (read_at_change)
            panel->get_lighting_settings(read_at_change_settings);
    }
    void on_add_delete(const PVN::LightingSettingsPanel::AddDeleteLightEventArgs& arguments)
    {
        events.push_back(arguments.operation == 1 ? "added" : "deleted");
        last_added_selection = arguments.new_selection;
        before_count = arguments.old_settings.m_lights.size();
        after_count = arguments.new_settings.m_lights.size();
    }
    static void click(Controls::Control& control, Controls::ControlEvent& event)
    {
        Controls::ControlNotificationEventArgs arguments(&control);
        event.raise(arguments);
    }

    std::unique_ptr<Controls::Form> form;
    PVN::LightingSettingsPanel* panel = nullptr;
    std::vector<std::string> events;
    Selection last_added_selection;
    std::size_t before_count = 0, after_count = 0;
    // When set, each change event reads the settings the panel shows at that moment.
    bool read_at_change = false;
    PVNLib::LightingSettings read_at_change_settings;
};

} // namespace

TEST(LightingPanelRules, RandomDirectionsShadowingModesDialogsAndTheWheelColumn)
{
    std::uint32_t state = 12345;
    for (int i = 0; i < 200; ++i)
    {
        double d[3];
        PVN::random_light_direction(state, d);
        ASSERT_GE(d[2], 0.0);
        ASSERT_NEAR(d[0] * d[0] + d[1] * d[1] + d[2] * d[2], 1.0, 1e-12);
    }
    // Six steps of the generator per light.
    std::uint32_t a = 7, b = 7;
    double d[3];
    PVN::random_light_direction(a, d);
    for (int i = 0; i < 6; ++i)
        b = b * 1103515245u + 12345u;
    EXPECT_EQ(a, b);

    struct Mode
    {
        bool ambient, reflective;
        std::int32_t type, mode;
    };
    for (const Mode& m :
         {Mode{false, true, 0, 0}, Mode{true, false, 0, 1}, Mode{true, true, 0, 2}, Mode{true, true, 1, 1}})
        EXPECT_EQ(PVN::shadowing_mode(m.ambient, m.reflective, m.type), m.mode);

    const Controls::ControlRect display{0, 0, 1000, 800};
    EXPECT_EQ(PVN::clamp_into_display({950, 10, 1150, 110}, display).left, 800);
    EXPECT_EQ(PVN::clamp_into_display({-30, 750, 170, 850}, display).top, 700);
    EXPECT_EQ(PVN::clamp_into_display({-30, 750, 170, 850}, display).left, 0);
    // Larger than the display: the left and top edges win, so that the title bar stays on the display.
    EXPECT_EQ(PVN::clamp_into_display({100, 0, 1300, 100}, display).left, 0);
    EXPECT_EQ(PVN::clamp_into_display({0, 100, 100, 1000}, display).top, 0);
    const Controls::ControlRect first = PVN::first_dialog_place({0, 0, 300, 200}, 500, 700, 12, 129);
    EXPECT_EQ(first.left, 512);
    EXPECT_EQ(first.top, 571);
    EXPECT_EQ(first.width(), 300);

    EXPECT_FALSE(PVN::is_in_wheel_column(146));
    EXPECT_TRUE(PVN::is_in_wheel_column(147));
    EXPECT_TRUE(PVN::is_in_wheel_column(308.5));
    EXPECT_FALSE(PVN::is_in_wheel_column(309));
}

TEST(LightingClipboard, EmptySlotsRefuseAndFilledOnesKeepTheirCopies)
{
    // Nothing else in this program copies lighting.
    if (PVN::is_light_clipboard_empty())
    {
        EXPECT_EQ(message_of([] { PVN::get_light_clipboard(); }),
                  L"Unable to get area light clipboard content because the clipboard is empty.");
    }
    if (PVN::is_environment_clipboard_empty())
    {
        EXPECT_EQ(message_of([] { PVN::get_environment_clipboard(); }),
                  L"Unable to get environment clipboard content because the clipboard is empty.");
    }
    if (PVN::is_lighting_clipboard_empty())
    {
        EXPECT_EQ(message_of([] { PVN::get_lighting_clipboard(); }),
                  L"Unable to get lighting settings clipboard content because the clipboard is empty.");
    }
    PVNLib::LightingSettings settings = sample_settings(L"Sky");
    settings.m_pbr_elevation = 1;
    PVN::copy_environment_to_clipboard(settings);
    EXPECT_TRUE(PVN::get_environment_clipboard().m_lights.empty());
    EXPECT_EQ(PVN::get_environment_clipboard().m_pbr_elevation, 0u);
    EXPECT_EQ(PVN::get_environment_clipboard().m_environment.m_name, L"Sky");
}

TEST_F(LightingPanelTest, SettingsShownAreReadBackAndEqualSettingsRaiseNothing)
{
    const PVNLib::LightingSettings settings = sample_settings(L"Sky");
    panel->set_lighting_settings(settings, false);
    EXPECT_TRUE(shown() == settings);
    EXPECT_EQ(panel->get_occlusion_quality().get_selected_index(), 2);
    EXPECT_EQ(panel->get_preview().get_environment(), L"Sky");
    events.clear();
    panel->set_lighting_settings(settings, false);
    EXPECT_TRUE(events.empty());
    // Another environment that the storage holds is selected in the list, whose handler reports it once; the owner
    // reading the settings then gets all of the new ones.
    const PVNLib::LightingSettings church = sample_settings(L"Church");
    read_at_change = true;
    panel->set_lighting_settings(church, false);
    read_at_change = false;
    EXPECT_EQ(panel->get_preview().get_environment(), L"Church");
    EXPECT_TRUE(shown() == church);
    EXPECT_EQ(events, std::vector<std::string>{"change"});
    EXPECT_TRUE(read_at_change_settings == church);
    panel->set_lighting_settings(settings, false);
    events.clear();

    // A record equal to a preset but for its mip level is "Custom", and becomes the custom record.
    PVNLib::LightingSettings near = settings;
    near.m_current_occlusion.m_heightmap_miplevel = 2;
    panel->set_lighting_settings(near, false);
    EXPECT_EQ(panel->get_occlusion_quality().get_selected_index(), 5);
    EXPECT_TRUE(panel->get_custom_occlusion() == near.m_current_occlusion);

    // An empty identifier shows the default environment and tells the owner of it; the owner reading the settings
    // at that event gets the adjustments being shown, not the previous ones.
    PVNLib::LightingSettings unnamed = settings;
    unnamed.m_environment.m_name.clear();
    unnamed.m_adjustments.m_black_point = 0.25;
    unnamed.m_custom_height_scale = 0.7;
    events.clear();
    read_at_change = true;
    panel->set_lighting_settings(unnamed, false);
    read_at_change = false;
    EXPECT_EQ(shown().m_environment.m_name, application->get_environment_storage().get_default_environment_id());
    EXPECT_EQ(events, std::vector<std::string>{"change"});
    EXPECT_EQ(read_at_change_settings.m_environment.m_name, shown().m_environment.m_name);
    EXPECT_EQ(read_at_change_settings.m_adjustments.m_black_point, 0.25);
    EXPECT_EQ(read_at_change_settings.m_custom_height_scale, 0.7);

    EXPECT_EQ(message_of([&] { panel->end_update(); }), L"Invalid count of lighting settings update calls = 0");
    PVNLib::LightingLocks locks;
    locks.m_environment = locks.m_ambient_color = locks.m_pbr_custom_height = true;
    panel->set_locks(locks);
    PVNLib::LightingLocks expected = locks;
    expected.m_pbr_custom_height = false;
    EXPECT_TRUE(panel->get_locks() == expected);
}

TEST_F(LightingPanelTest, RefusedSettingsAndPastesChangeNothing)
{
    const PVNLib::LightingSettings settings = sample_settings(L"Sky");
    panel->set_lighting_settings(settings, false);
    events.clear();

    PVNLib::LightingSettings reflective_only = sample_settings(L"Church");
    reflective_only.m_ambient_occlusion = false;
    EXPECT_EQ(message_of([&] { panel->set_lighting_settings(reflective_only, false); }),
              L"LightingSettingsPanel: Incorrect combination of ambient (=false) and reflective (=true) occlusion "
              L"parameters for Surface filter type");
    PVNLib::LightingSettings unknown_in_list = sample_settings(L"Church");
    unknown_in_list.m_lights.clear();
    panel->set_selection({Controls::LIGHTING_HIT_LIGHT, 1});
    PVNLib::LightingSettings neither = sample_settings(L"Church");
    neither.m_lights[1].m_affects_diffuse = neither.m_lights[1].m_affects_specular = false;
    EXPECT_EQ(message_of([&] { panel->set_lighting_settings(neither, false); }),
              L"Seleted light doesn't affect diffuse and specular channels");
    EXPECT_TRUE(shown() == settings);
    EXPECT_EQ(panel->get_preview().get_environment(), L"Sky");

    // A paste of settings the panel refuses leaves it as it was and raises nothing.
    PVN::copy_lighting_to_clipboard(reflective_only);
    EXPECT_THROW(panel->run_lighting_menu_item(PVN::LightingSettingsPanel::MENU_PASTE_ALL, false, {0, 0}),
                 Zelk::StateError);
    EXPECT_TRUE(shown() == settings);
    EXPECT_TRUE(events.empty());
    // The type 1 panel ignores the reflective flag and reads it back as false.
    panel->set_filter_type(1);
    panel->set_lighting_settings(reflective_only, false);
    EXPECT_FALSE(shown().m_reflective_occlusion);
}

TEST_F(LightingPanelTest, TheLightRowsEditTheSelectedLight)
{
    PVNLib::LightingSettings settings = sample_settings(L"Sky");
    settings.m_lights[1] = light(1, 0, 0);
    panel->set_lighting_settings(settings, false);
    panel->set_selection({Controls::LIGHTING_HIT_LIGHT, 1});
    EXPECT_EQ(panel->get_selection_caption().get_text(), L"(Light #2)");
    panel->get_backlight().set_checked(true);
    click(panel->get_backlight(), panel->get_backlight().click_event);
    EXPECT_EQ(shown().m_lights[1].m_direction[2], -std::ldexp(1.0, -52));
    panel->get_backlight().set_checked(false);
    click(panel->get_backlight(), panel->get_backlight().click_event);
    EXPECT_EQ(shown().m_lights[1].m_direction[2], std::ldexp(1.0, -52));

    panel->get_influence().set_selected_index(2);
    EXPECT_FALSE(shown().m_lights[1].m_affects_diffuse);
    EXPECT_TRUE(shown().m_lights[1].m_affects_specular);
    panel->get_angular_width().set_selected_index(4);
    EXPECT_EQ(shown().m_lights[1].m_angular_width_index, 4u);
    // Type 1 has no angular width.
    panel->set_filter_type(1);
    panel->get_angular_width().set_selected_index(0);
    EXPECT_EQ(shown().m_lights[1].m_angular_width_index, 4u);
    panel->set_filter_type(0);

    // Without a selected light the Backlight box fails its check.
    panel->clear_selection();
    EXPECT_EQ(panel->get_selection_caption().get_text(), L"(Environment)");
    EXPECT_THROW(click(panel->get_backlight(), panel->get_backlight().click_event), Zelk::Helpers::CheckFailed);
}

// The colour picker opens first beside its swatch, pulled up onto the display when its lower part would fall
// below it; later it reopens at the offset from the window's left and bottom edges where the user left it: it
// follows the window, not the panel inside it, and is pulled back onto the display.
TEST_F(LightingPanelTest, AColourPickerReopensAtItsOffsetFromTheWindowAndStaysOnTheDisplay)
{
    // A window of its own: the fixture's panel holds the focus orders of its form.
    auto window = std::make_unique<Controls::Form>(&application->get_environment());
    window->set_bounds({20, 20, 440, 620});
    window->show(Controls::SHOW_NORMAL);
    auto* side = new Controls::Panel(window.get(), 0);
    side->set_bounds({0, 0, 360, 600});
    side->set_visible(true);
    auto* inner = new PVN::LightingSettingsPanel(side, {0, 0, 345, 560}, nullptr, PVN::ServicesHost::get(),
                                                 PVN::LocalApplication::get_instance());
    inner->arrange({0, 0, 345, 560});
    inner->set_visible(true);
    const Controls::ControlRect display = Controls::Utils::get_display_bounds(*window);
    // Runs the picker from the ambient swatch: `during` sees its window, then Escape closes it.
    const auto run_picker = [&](const std::function<void(QWidget&)>& during) {
        cancel_modal_after(during, [&] { click(inner->get_ambient_light(), inner->get_ambient_light().click_event); });
    };
    // The first place's top lies 129 above the bottom of the panel's parent, which is near the display's bottom:
    // the picker, higher than that, is pulled up so that its buttons stay on the display.
    const double first_top = side->client_to_screen({0, side->get_client_rect().bottom}).y - 129;
    QRect first;
    QPoint left_at;
    run_picker([&](QWidget& picker) {
        first = picker.frameGeometry();
        picker.move(QPoint(int(display.left) + 50, int(display.top) + 10));
        QCoreApplication::processEvents();
        left_at = picker.pos();
    });
    EXPECT_GT(first_top + first.height(), display.bottom);
    EXPECT_LE(first.top() + first.height(), display.bottom + 3);

    // The panel moves inside the window; the window stays, and so does the picker.
    side->set_bounds({60, 0, 420, 600});
    QPoint opened_at;
    run_picker([&](QWidget& picker) { opened_at = picker.pos(); });
    // Within the frame's margins (the offscreen window reports its frame and its client area a few units apart).
    EXPECT_LE(std::abs(opened_at.x() - left_at.x()), 3);
    EXPECT_LE(std::abs(opened_at.y() - left_at.y()), 3);

    // The window moves 40 right and its bottom 30 down (it moves 10 and grows 20): the picker follows the left
    // and the bottom edge.
    window->set_bounds({60, 30, 480, 650});
    run_picker([&](QWidget& picker) { opened_at = picker.pos(); });
    EXPECT_LE(std::abs(opened_at.x() - (left_at.x() + 40)), 3);
    EXPECT_LE(std::abs(opened_at.y() - (left_at.y() + 30)), 3);

    // Near the display's right edge the picker is pulled back onto the display.
    window->set_bounds({display.right - 60, 30, display.right + 360, 650});
    QRect pulled;
    run_picker([&](QWidget& picker) { pulled = picker.frameGeometry(); });
    EXPECT_LE(pulled.left() + pulled.width(), display.right + 3);
    EXPECT_GT(pulled.left(), display.left);
    window->show(Controls::SHOW_HIDE);
    window->release();
}

// A colour picked and then cancelled goes back to the colour held before the picker opened; each change is
// reported while the picker holds the session, and the end of the session is reported last.
TEST_F(LightingPanelTest, ACancelledColourPickerRestoresTheColourAndReportsTheRestore)
{
    const PVNLib::LightingSettings settings = sample_settings(L"Sky");
    panel->set_lighting_settings(settings, false);
    events.clear();
    Controls::ColorControl& ambient = panel->get_ambient_light();
    bool editing_during = false;
    cancel_modal_after(
        [&](QWidget&) {
            ambient.set_color({0.9, 0.1, 0.1, 1});
            editing_during = panel->is_editing();
        },
        [&] { click(ambient, ambient.click_event); });
    EXPECT_TRUE(editing_during);
    EXPECT_FALSE(panel->is_editing());
    EXPECT_EQ(shown().m_ambient_light.red, settings.m_ambient_light.red);
    EXPECT_EQ(shown().m_ambient_light.blue, settings.m_ambient_light.blue);
    EXPECT_EQ(events, (std::vector<std::string>{"change editing", "change editing", "change"}));
}

TEST_F(LightingPanelTest, DragsReportEditingChangesThenFinalChanges)
{
    panel->set_lighting_settings(sample_settings(L"Sky"), false);
    events.clear();
    Controls::ValueControl& brightness = panel->get_brightness();
    brightness.begin_change();
    brightness.set_real_value(1.5);
    brightness.set_real_value(2.5);
    brightness.end_change();
    // The end of the value control's change ends its session (one change) and then reports the value (another).
    ASSERT_GE(events.size(), 3u);
    EXPECT_EQ(events[events.size() - 2], "change");
    EXPECT_EQ(events.back(), "change");
    for (std::size_t i = 0; i + 2 < events.size(); ++i)
        EXPECT_EQ(events[i], "change editing");
    EXPECT_FALSE(panel->is_editing());
    EXPECT_DOUBLE_EQ(shown().m_environment.m_brightness, 2.5);

    // A drag on the ball: changes while the preview holds the session, then one without.
    events.clear();
    Controls::EnvironmentPreviewControl& preview = panel->get_preview();
    double now = 10;
    preview.clock = [&] { return now; };
    WidgetTests::press(preview, {90, 90});
    now += 1;
    WidgetTests::drag(preview, {100, 95});
    WidgetTests::drag(preview, {110, 100});
    WidgetTests::release(preview, {110, 100});
    ASSERT_GE(events.size(), 2u);
    EXPECT_EQ(events.front(), "change editing");
    EXPECT_EQ(events.back(), "change");
    EXPECT_EQ(std::count(events.begin(), events.end(), std::string("change")), 1);
    EXPECT_NE(shown().m_environment.m_rotation.y, sample_settings(L"Sky").m_environment.m_rotation.y);
}

TEST_F(LightingPanelTest, LightsAddedAndDeletedAreReportedBeforeTheChange)
{
    panel->set_lighting_settings(sample_settings(L"Sky"), false);
    events.clear();
    panel->add_light(nullptr, nullptr);
    EXPECT_EQ(events, (std::vector<std::string>{"added", "change"}));
    EXPECT_EQ(last_added_selection, (Selection{Controls::LIGHTING_HIT_LIGHT, 2}));
    EXPECT_EQ(before_count, 2u);
    EXPECT_EQ(after_count, 3u);
    EXPECT_GE(shown().m_lights[2].m_direction[2], 0.0);

    // Paste > Light adds a copy of the copied light.
    PVNLib::AreaLight copied = light(-0.6, 0.0, -0.8, 4);
    copied.m_affects_specular = false;
    PVN::copy_light_to_clipboard(copied);
    panel->run_lighting_menu_item(PVN::LightingSettingsPanel::MENU_PASTE_LIGHT, false, {0, 0});
    const PVNLib::AreaLight pasted = shown().m_lights.back();
    EXPECT_EQ(pasted.m_direction[2], -0.8);
    EXPECT_EQ(pasted.m_angular_width_index, 4u);
    EXPECT_FALSE(pasted.m_affects_specular);
    EXPECT_EQ(panel->get_selection(), (Selection{Controls::LIGHTING_HIT_LIGHT, 3}));

    events.clear();
    panel->delete_light();
    EXPECT_EQ(events, (std::vector<std::string>{"deleted", "change"}));
    EXPECT_EQ(panel->get_selection(), (Selection{Controls::LIGHTING_HIT_LIGHT, 2}));
    // The Insert key adds nothing while a value control is being dragged.
    const auto insert = [&] {
        panel->get_preview().set_focus();
        WidgetTests::send_key_to_form(*form, char16_t(0xF727));
    };
    panel->take_session(&panel->get_saturation());
    const std::size_t lights = shown().m_lights.size();
    insert();
    EXPECT_EQ(shown().m_lights.size(), lights);
    panel->end_session(&panel->get_saturation());
    insert();
    EXPECT_EQ(shown().m_lights.size(), lights + 1);
}

TEST_F(LightingPanelTest, PasteEnvironmentKeepsTheLightsAndTheElevation)
{
    PVNLib::LightingSettings first = sample_settings(L"Studio");
    first.m_pbr_elevation = 1;
    first.m_custom_height_scale = 0.5;
    panel->set_lighting_settings(first, false);
    panel->run_lighting_menu_item(PVN::LightingSettingsPanel::MENU_COPY_ENVIRONMENT, false, {0, 0});
    PVNLib::LightingSettings second = sample_settings(L"Church");
    second.m_environment.m_brightness = 2;
    second.m_lights = {light(0, 0, 1)};
    panel->set_lighting_settings(second, false);
    events.clear();
    panel->run_lighting_menu_item(PVN::LightingSettingsPanel::MENU_PASTE_ENVIRONMENT, false, {0, 0});
    const PVNLib::LightingSettings now = shown();
    EXPECT_EQ(now.m_environment.m_name, L"Studio");
    EXPECT_DOUBLE_EQ(now.m_environment.m_brightness, 0.7);
    ASSERT_EQ(now.m_lights.size(), 1u);
    EXPECT_EQ(now.m_pbr_elevation, 0u);
    EXPECT_DOUBLE_EQ(now.m_custom_height_scale, 0.2);
    EXPECT_FALSE(events.empty());
}

TEST_F(LightingPanelTest, TwoEnvironmentsOfOneNameAreTakenByIdentifier)
{
    Zelk::Graphics::BitmapRGB_F32 map(16, 16);
    for (int y = 0; y < 16; ++y)
        for (int x = 0; x < 16; ++x)
            for (float& c : map.get_row(y)[x].channels)
                c = 0.25f;
    PVNLib::MainEnvironmentStorage& storage = application->get_environment_storage();
    const std::wstring user =
        storage.add_environment(false, Zelk::LocalizedString(L"Church"), map, {1, 8}, 4, 4, nullptr);
    ASSERT_NE(user, L"Church");
    panel->rebuild_environment_list(false);
    PVNLib::LightingSettings settings = sample_settings(user);
    panel->set_lighting_settings(settings, false);
    EXPECT_EQ(shown().m_environment.m_name, user);
    EXPECT_EQ(panel->get_preview().get_environment(), user);
    // Choosing the factory item of that name takes the factory identifier.
    const auto& ids = panel->get_environment_identifiers();
    const auto factory = std::find(ids.begin(), ids.end(), std::wstring(L"Church"));
    ASSERT_NE(factory, ids.end());
    panel->get_environment_list().set_selected_index(std::int32_t(factory - ids.begin()));
    EXPECT_EQ(shown().m_environment.m_name, L"Church");

    // Factory only: the user environment is not offered, and showing it is refused with nothing changed.
    panel->rebuild_environment_list(true);
    EXPECT_EQ(message_of([&] { panel->set_lighting_settings(settings, true); }),
              L"Environment '" + user + L"' could not be found in the environment storage.");
    EXPECT_EQ(shown().m_environment.m_name, L"Church");

    // Restricting the list while the user environment is shown is refused before the list changes: the shown
    // environment stays listed and selected.
    panel->rebuild_environment_list(false);
    panel->set_lighting_settings(settings, false);
    EXPECT_EQ(message_of([&] { panel->rebuild_environment_list(true); }),
              L"Environment '" + user + L"' could not be found in the environment storage.");
    EXPECT_EQ(shown().m_environment.m_name, user);
    const std::int32_t selected = panel->get_environment_list().get_selected_index();
    ASSERT_GE(selected, 0);
    EXPECT_EQ(panel->get_environment_identifiers()[std::size_t(selected)], user);
}

// Settings equal to what the panel reads back are still shown when the panel has no environment selected yet or
// is asked for another set of environments; a record that the lighting check refuses changes nothing.
TEST_F(LightingPanelTest, EqualSettingsStillTakeAFirstEnvironmentAndTheFactoryFlag)
{
    // A new panel selects no environment and reads back the identifier it is given.
    PVNLib::LightingSettings initial;
    initial.m_environment.m_name = L"Church";
    panel->get_lighting_settings(initial);
    ASSERT_EQ(panel->get_environment_list().get_selected_index(), -1);
    panel->set_lighting_settings(initial, false);
    const auto& ids = panel->get_environment_identifiers();
    const std::int32_t selected = panel->get_environment_list().get_selected_index();
    ASSERT_GE(selected, 0);
    EXPECT_EQ(ids[std::size_t(selected)], L"Church");
    EXPECT_EQ(panel->get_preview().get_environment(), L"Church");

    // The same settings with factory only take the user environments out of the list.
    Zelk::Graphics::BitmapRGB_F32 map(16, 16);
    for (int y = 0; y < 16; ++y)
        for (int x = 0; x < 16; ++x)
            for (float& c : map.get_row(y)[x].channels)
                c = 0.5f;
    const std::wstring user = application->get_environment_storage().add_environment(
        false, Zelk::LocalizedString(L"Mine"), map, {1, 8}, 4, 4, nullptr);
    panel->rebuild_environment_list(false);
    const PVNLib::LightingSettings church = sample_settings(L"Church");
    panel->set_lighting_settings(church, false);
    ASSERT_NE(std::find(ids.begin(), ids.end(), user), ids.end());
    panel->set_lighting_settings(church, true);
    EXPECT_EQ(std::find(ids.begin(), ids.end(), user), ids.end());
    EXPECT_TRUE(shown() == church);

    // A height scale beyond 1 is refused before any control changes.
    events.clear();
    PVNLib::LightingSettings high = sample_settings(L"Sky");
    high.m_height_scale = 1.5;
    EXPECT_THROW(panel->set_lighting_settings(high, true), Zelk::ArgumentError);
    EXPECT_TRUE(shown() == church);
    EXPECT_EQ(panel->get_preview().get_environment(), L"Church");
    EXPECT_TRUE(events.empty());
}

// With wheel scrolling in scroll boxes off, the panel takes a wheel over the column of the value sliders (strictly
// between 146 and 309) and leaves any other; with it on, it takes none. The box scrolls for every wheel.
TEST_F(LightingPanelTest, ThePanelTakesTheWheelOverTheValueColumnWhenScrollingIsOff)
{
    panel->arrange({0, 0, 345, 300});
    Controls::ScrollBox& box = panel->get_scroll_box();
    const auto taken_at = [&](double x) { return ParvaneApplicationTest::owner_takes_wheel_at(box, x, 100); };
    application->get_options().set_mouse_wheel_scrolling_in_scrollbox(false);
    for (const auto& [x, taken] :
         {std::pair{146.0, false}, {147.0, true}, {200.0, true}, {308.0, true}, {309.0, false}, {60.0, false}})
        EXPECT_EQ(taken_at(x), taken) << x;
    application->get_options().set_mouse_wheel_scrolling_in_scrollbox(true);
    EXPECT_FALSE(taken_at(200));

    auto* area = qobject_cast<QScrollArea*>(box.get_handle().get_view()->get_native_view());
    ASSERT_NE(area, nullptr);
    application->get_options().set_mouse_wheel_scrolling_in_scrollbox(false);
    const QPointF at(200, 100);
    QWheelEvent turn(at, area->viewport()->mapToGlobal(at), QPoint(), QPoint(0, -120), Qt::NoButton, Qt::NoModifier,
                     Qt::NoScrollPhase, false);
    QCoreApplication::sendEvent(area->viewport(), &turn);
    EXPECT_GT(box.get_scroll_point().y, 0);
}
