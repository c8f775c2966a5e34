// The scroll boxes of the component settings and filter controls panels under the application's preferences: the
// wheel over the column of value controls, the frame told whether a scroll bar shows, no horizontal scroll bar for
// content that fits, and one layout pass for a rebuild of any size.
#include "Application/Panels/ComponentSettings.h"
#include "Application/Panels/FilterControls.h"
#include "Application/Panels/PropertyEditorRow.h"
#include "Application/Panels/SettingsScrollBox.h"

#include "Application/ApplicationTestSupport.h"
#include "OwnerWheel.h"
#include "Application/Services/ServicesHost.h"
#include "support/FilterText.h"

#include "Controls/Form.h"
#include "Controls/Lists/ListEventArgs.h"
#include "Controls/MessageEvents.h"
#include "Controls/Lists/ScrollBox.h"
#include "Controls/Widgets/Panel.h"

#include "PVNCommon/Preferences/Options.h"
#include "PVNLib/DataExchange/DataExchangeStorage.h"
#include "PVNLib/Filters/FilterInfo.h"
#include "PVNLib/Graph/ComponentDefaults.h"
#include "PVNLib/Graph/CurvePresets.h"
#include "PVNLib/Graph/FilterComponent.h"

#include "Zelk_Core/Strings.h"
#include "Zelk_UI/NativeEvent.h"
#include "Zelk_UI/PlatformEvent.h"

#include <gtest/gtest.h>

#include <filesystem>
#include <memory>

namespace
{

using namespace ParvaneApplicationTest;

// Whether the box's owner takes a wheel turned at (x, 30) of the box, as the box asks it for every wheel.
bool owner_takes_wheel_at(Controls::ScrollBox& box, double x)
{
    return ParvaneApplicationTest::owner_takes_wheel_at(box, x, 30);
}

// With the option off, the owner takes a wheel exactly over the value column (strictly between 124 and 237);
// with the option on, none. The box itself scrolls for every wheel, taken or not.
void expect_wheel_column(PVN::LocalApplication& application, Controls::ScrollBox& box)
{
    application.get_options().set_mouse_wheel_scrolling_in_scrollbox(false);
    for (const auto& [x, taken] :
         {std::pair{124.0, false}, {125.0, true}, {180.0, true}, {236.0, true}, {237.0, false}, {60.0, false}})
        EXPECT_EQ(owner_takes_wheel_at(box, x), taken) << x;
    application.get_options().set_mouse_wheel_scrolling_in_scrollbox(true);
    EXPECT_FALSE(owner_takes_wheel_at(box, 180));
}

// Counts the layout passes of a scroll box.
struct LayoutCounter
{
    int count = 0;
    void on_layout(const Controls::ControlNotificationEventArgs&) { ++count; }
};

// Tells a frame, at each layout pass of its box, whether the box shows a scroll bar.
struct FrameFollower
{
    Controls::Panel* frame;
    Controls::ScrollBox* box;
    void on_layout(const Controls::ControlNotificationEventArgs&) { PVN::show_scroll_bar_state(*frame, *box); }
};

class SettingsScrollBoxTest : public ApplicationFixture
{
protected:
    void SetUp() override
    {
        ApplicationFixture::SetUp();
        form = std::make_unique<Controls::Form>(&application->get_environment());
        form->set_bounds({20, 20, 420, 420});
        form->show(Controls::SHOW_NORMAL);
        host = new Controls::Panel(form.get(), Controls::PANEL_PLAIN);
        // Short, so that a handful of rows scrolls.
        host->set_bounds({0, 0, 382, 200});
        host->set_visible(true);
    }
    void TearDown() override
    {
        form->show(Controls::SHOW_HIDE);
        form->release();
        form.reset();
        ApplicationFixture::TearDown();
    }
    static std::wstring example(const std::wstring& relative)
    {
        return std::wstring(PARVANE_EXAMPLES_DIR) + L"/filters/" + relative;
    }

    std::unique_ptr<Controls::Form> form;
    Controls::Panel* host = nullptr;
};

TEST(SettingsScrollBox, TheValueColumnLiesStrictlyBetween124And237)
{
    struct Case
    {
        double x;
        bool inside;
    };
    for (const Case& test : {Case{124, false}, Case{124.5, true}, Case{180, true}, Case{236.9, true}, Case{237, false},
                             Case{60, false}, Case{300, false}})
        EXPECT_EQ(PVN::is_in_value_column(test.x), test.inside) << test.x;
}

TEST_F(SettingsScrollBoxTest, TheFrameFollowsWhetherTheBoxShowsAScrollBar)
{
    // A box that scrolls only when its content is larger tells its frame both ways.
    auto* frame = new Controls::Panel(host, Controls::PANEL_SOFT_FRAME);
    frame->set_bounds({0, 0, 200, 100});
    frame->set_visible(true);
    auto* box = new Controls::ScrollBox(frame, false, false);
    box->set_bounds(frame->get_client_rect());
    box->set_visible(true);
    FrameFollower follower{frame, box};
    box->m_layout_event.set_handler(Zelk::Events::make_invoke_adapter(&follower, &FrameFollower::on_layout));
    auto* content = new Controls::Panel(box, Controls::PANEL_FIT_CHILDREN);
    content->set_bounds({0, 0, 150, 50});
    content->set_visible(true);
    box->set_panel(content);
    auto* row = new Controls::Panel(content, Controls::PANEL_PLAIN);
    row->set_bounds({0, 0, 150, 50});
    row->set_visible(true);
    box->update_layout();
    EXPECT_FALSE(frame->get_option_flag());
    row->set_bounds({0, 0, 150, 400});
    box->update_layout();
    EXPECT_TRUE(box->is_vertical_scrolling());
    EXPECT_TRUE(frame->get_option_flag());
    box->m_layout_event.delete_handler();
}

TEST_F(SettingsScrollBoxTest, TheComponentSettingsWheelBelongsToTheValueColumn)
{
    if (!PVNLib::ComponentDefaults::has_instance())
        GTEST_SKIP() << "the application installs no component defaults";
    PVNLib::TheComponentDispatcher dispatcher;
    const std::unique_ptr<PVNLib::Serialization::DataItem> root = ParvaneTests::read_filter_text(
        ParvaneTests::read_bytes(Zelk::Strings::to_utf8(example(L"engine/classes/IntSliderControl.pvxml"))));
    auto manager =
        std::make_unique<PVNLib::ComponentManager>(dispatcher, &application->get_curve_presets().get_presets(), *root);
    PVN::ComponentSettings panel(form.get(), nullptr, &PVN::ServicesHost::get(),
                                 &PVN::LocalApplication::get_instance());
    panel.set_parent_control(host);
    panel.set_component_manager(manager.get());
    // The component with the most rows.
    PVNLib::FilterComponent* longest = nullptr;
    std::size_t rows = 0;
    for (const auto& [name, component] : manager->get_components())
    {
        panel.show_filter_item(component, false, 0);
        if (panel.get_rows().size() > rows)
        {
            rows = panel.get_rows().size();
            longest = component;
        }
    }
    ASSERT_NE(longest, nullptr);
    panel.show_filter_item(longest, false, 0);
    Controls::ScrollBox* box = panel.get_scroll_box();
    ASSERT_NE(box, nullptr);
    ASSERT_GT(panel.get_scroll_content()->get_bounds().height(), box->get_client_rect().height())
        << "the rows fit the box; nothing to scroll";
    // Rows as wide as the box leave no horizontal scroll bar.
    EXPECT_FALSE(box->is_horizontal_scrolling());
    // The frame hears of every layout pass.
    panel.get_scroll_frame()->set_option_flag(false);
    box->update_layout();
    EXPECT_TRUE(panel.get_scroll_frame()->get_option_flag());
    expect_wheel_column(*application, *box);
    panel.show_filter_item(nullptr, false, 0);
    panel.release();
    manager->release();
    dispatcher.release();
}

TEST_F(SettingsScrollBoxTest, TheFilterControlsWheelBelongsToTheValueColumnAndARebuildLaysOutOnce)
{
    PVNLib::RenderingManager* main_manager = nullptr;
    // Layout passes of one rebuild of a filter, in a panel of its own (the panels of one form would share their
    // focus orders).
    const auto passes = [&](const std::wstring& relative) {
        Controls::Form own_form(&application->get_environment());
        own_form.set_bounds({20, 20, 420, 420});
        auto* own_host = new Controls::Panel(&own_form, Controls::PANEL_PLAIN);
        own_host->set_bounds({0, 0, 382, 200});
        own_host->set_visible(true);
        PVN::FilterControls panel(&own_form, nullptr, PVN::ServicesHost::get(), PVN::LocalApplication::get_instance());
        panel.attach(own_host);
        PVNLib::FilterInfo filter;
        PVNLib::Version version;
        EXPECT_EQ(filter.load(example(relative), version), PVNLib::FILTER_READ_OK);
        panel.load_filter(filter, *application->get_data_exchange_storage());
        LayoutCounter counter;
        panel.get_scroll_box()->m_layout_event.set_handler(
            Zelk::Events::make_invoke_adapter(&counter, &LayoutCounter::on_layout));
        panel.rebuild(main_manager, &filter);
        const std::size_t rows = panel.get_row_count();
        panel.get_scroll_box()->m_layout_event.delete_handler();
        panel.reset();
        panel.release();
        own_form.release();
        return std::pair<int, std::size_t>(counter.count, rows);
    };
    const auto few = passes(L"engine/classes/IntSliderControl.pvxml");
    const auto many = passes(L"LitSurface.pvxml");
    EXPECT_NE(few.second, many.second);
    EXPECT_EQ(few.first, many.first) << "a rebuild lays out once whatever its number of rows";
    EXPECT_LE(few.first, 2);

    // The panel's own handlers, on a rebuild that scrolls: a row and the fixed controls in a short panel wide
    // enough for the rows.
    host->set_bounds({0, 0, 400, 120});
    PVN::FilterControls panel(form.get(), nullptr, PVN::ServicesHost::get(), PVN::LocalApplication::get_instance());
    panel.attach(host);
    PVNLib::FilterInfo filter;
    PVNLib::Version version;
    ASSERT_EQ(filter.load(example(L"engine/classes/IntSliderControl.pvxml"), version), PVNLib::FILTER_READ_OK);
    panel.load_filter(filter, *application->get_data_exchange_storage());
    panel.rebuild(main_manager, &filter);
    panel.arrange_rows(filter);
    Controls::ScrollBox* box = panel.get_scroll_box();
    ASSERT_GT(panel.get_content_panel()->get_bounds().height(), box->get_client_rect().height())
        << panel.get_row_count() << " rows fit the box; nothing to scroll";
    EXPECT_FALSE(box->is_horizontal_scrolling())
        << panel.get_content_panel()->get_bounds().width() << " " << box->get_client_rect().width();
    panel.get_main_panel()->set_option_flag(false);
    box->update_layout();
    EXPECT_TRUE(panel.get_main_panel()->get_option_flag());
    expect_wheel_column(*application, *box);
    panel.reset();
    panel.release();
}

} // namespace
