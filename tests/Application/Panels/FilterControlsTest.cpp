// The filter controls panel offscreen over example filters loaded by a real rendering manager: rows of the
// controls that reach the result, the fixed controls, refreshing and locking without events, and the calls
// refused before a filter is loaded.
#include "Application/Panels/FilterControls.h"
#include "Application/Services/CurveDefinitionValue.h"
#include "Controls/Widgets/CurveControl.h"
#include "Application/Panels/RandomizePanel.h"
#include "Application/Documents/Rendering/ControlThumbnailsRenderingStorage.h"
#include "Controls/Widgets/ControlInputPreview.h"

#include "Application/ApplicationTestSupport.h"
#include "Application/Services/ServicesHost.h"

#include "support/ExceptionMessage.h"

#include "Controls/Form.h"
#include <QCoreApplication>
#include "Controls/Lists/ScrollBox.h"
#include "Controls/MessageEvents.h"
#include "Controls/Widgets/ColorMapControl.h"
#include "Controls/Widgets/GrayscaleMapControl.h"
#include "Controls/Widgets/SpinNumericEdit.h"
#include "Controls/Widgets/Label.h"
#include "Controls/Widgets/LockedControl.h"
#include "Controls/Widgets/Panel.h"
#include "Controls/Widgets/PushButton.h"
#include "Controls/Widgets/ValueControl.h"

#include "PVNLib/Filters/FilterInfo.h"
#include "PVNLib/Filters/LocksInfo.h"
#include "PVNLib/Graph/ComponentManager.h"
#include "PVNLib/Graph/Controls/ControlComponent.h"
#include "PVNLib/Rendering/RenderingManager.h"

#include <gtest/gtest.h>

#include <chrono>
#include <thread>

namespace
{

using namespace ParvaneApplicationTest;
using ParvaneTest::message_of;

class FilterControlsTest : public ApplicationFixture
{
public:
    void on_event(const Controls::ControlNotificationEventArgs& args)
    {
        raised.push_back(dynamic_cast<Controls::Control*>(args.sender));
    }

protected:
    void SetUp() override
    {
        ApplicationFixture::SetUp();
        form = std::make_unique<Controls::Form>(&application->get_environment());
        form->set_bounds({20, 20, 420, 620});
        host = new Controls::Panel(form.get(), Controls::PANEL_PLAIN);
        host->set_bounds({0, 0, 382, 600});
        host->set_visible(true);
        panel = std::make_unique<PVN::FilterControls>(form.get(), nullptr, PVN::ServicesHost::get(),
                                                      PVN::LocalApplication::get_instance());
        for (Controls::ControlEvent* event :
             {&panel->on_value_changed, &panel->on_check_box_changed, &panel->on_control_lock_changed,
              &panel->on_size_lock_changed, &panel->on_variation_lock_changed, &panel->on_color_changed})
            event->set_handler(Zelk::Events::make_invoke_adapter(this, &FilterControlsTest::on_event));
    }
    void TearDown() override
    {
        panel->release();
        panel.reset();
        filters.clear();
        form->release();
        form.reset();
        ApplicationFixture::TearDown();
    }
    void load(const std::wstring& relative)
    {
        PVNLib::Version version;
        ASSERT_EQ(filter.load(std::wstring(PARVANE_EXAMPLES_DIR) + L"/filters/" + relative, version),
                  PVNLib::FILTER_READ_OK);
        panel->load_filter(filter, *application->get_data_exchange_storage());
    }

    std::unique_ptr<Controls::Form> form;
    Controls::Panel* host = nullptr;
    std::unique_ptr<PVN::FilterControls> panel;
    PVNLib::FilterInfo filter;
    PVNLib::RenderingManager* main_manager = nullptr;
    std::vector<Controls::Control*> raised;
    std::vector<std::unique_ptr<PVNLib::FilterInfo>> filters;
};

TEST_F(FilterControlsTest, CallsBeforeAttachOrLoadAreRefusedAndChangeNothing)
{
    EXPECT_EQ(message_of([&] { panel->rebuild(main_manager, &filter); }),
              L"Parent control not assigned to filter controls");
    EXPECT_EQ(message_of([&] { panel->get_size_control(); }), L"Size control not initialized in FilterControls");
    EXPECT_EQ(message_of([&] { panel->get_randomize_control(); }),
              L"Randomize control not initialized in FilterControls");
    panel->attach(host);
    EXPECT_NE(message_of([&] { panel->attach(host); }).find(L"Parent control already assigned in filter controls"),
              std::wstring::npos);
    const std::size_t children = panel->get_content_panel()->get_children().size();
    for (const auto& call : std::vector<std::function<void()>>{
             [&] { panel->rebuild(main_manager, &filter); }, [&] { panel->refresh_values(false); },
             [&] { panel->request_thumbnails(true); }, [&] { panel->apply_locks(PVNLib::LocksInfo()); }})
        EXPECT_EQ(message_of(call), L"Filter controls have no filter loaded.");
    EXPECT_EQ(panel->get_content_panel()->get_children().size(), children);
    EXPECT_EQ(panel->get_row_count(), 0u);
    // The controls start visible: showing them again changes nothing, hiding shows the message.
    panel->set_controls_visible(true);
    EXPECT_FALSE(panel->get_message_panel()->is_visible());
    panel->set_controls_visible(false);
    EXPECT_TRUE(panel->get_message_panel()->is_visible());
    EXPECT_FALSE(panel->get_main_panel()->is_visible());
}

// The frame follows the host on every side, and the scroll box fills the frame's inside after each change: the
// box never reaches over the frame's lines.
TEST_F(FilterControlsTest, TheScrollBoxFillsItsFrameAfterTheHostIsResized)
{
    panel->attach(host);
    // Shown, as a rebuild shows it.
    panel->get_main_panel()->set_visible(true);
    form->show(Controls::SHOW_NORMAL);
    QCoreApplication::processEvents();
    const auto fills_frame = [&] {
        const Controls::ControlRect inside = panel->get_main_panel()->get_client_rect();
        const Controls::ControlRect box = panel->get_scroll_box()->get_bounds();
        return box.width() <= inside.width() && box.height() <= inside.height() && box.width() > inside.width() - 1 &&
               box.height() > inside.height() - 1;
    };
    EXPECT_TRUE(fills_frame());
    for (const Controls::ControlRect bounds :
         {Controls::ControlRect{0, 0, 482, 700}, Controls::ControlRect{0, 0, 300, 420},
          Controls::ControlRect{0, 0, 382, 600}})
    {
        host->set_bounds(bounds);
        for (int pass = 0; pass < 5; ++pass)
            QCoreApplication::processEvents();
        EXPECT_EQ(panel->get_main_panel()->get_bounds().width(), bounds.width() - 20);
        EXPECT_TRUE(fills_frame()) << bounds.width() << " x " << bounds.height();
    }
    form->show(Controls::SHOW_HIDE);
}

TEST_F(FilterControlsTest, RowsFixedControlsAndRefreshingWithoutEvents)
{
    panel->attach(host);
    load(L"engine/classes/SliderControl.pvxml");
    panel->rebuild(main_manager, &filter);
    filter.get_locks().take_from_components(panel->get_rendering_manager()->get_component_manager());
    panel->apply_locks(filter.get_locks());
    panel->arrange_rows(filter);
    ASSERT_GE(panel->get_row_count(), 1u);
    const auto& row = *panel->get_rows().front();
    EXPECT_EQ(&panel->find_row(row.m_lock), &row);
    EXPECT_EQ(&panel->find_row_by_component(row.m_component), &row);
    ASSERT_NE(row.m_control, nullptr);
    EXPECT_EQ(&panel->find_row(row.m_control), &row);
    EXPECT_EQ(row.m_row_panel->get_bounds().top, 4);
    EXPECT_EQ(row.m_control->get_focus_order(), 1000000u);
    // The fixed controls sit below the rows block.
    const double block = 16 + 23.0 * double(panel->get_row_count());
    EXPECT_EQ(panel->get_size_lock_control().get_bounds().top, block + 20);
    EXPECT_EQ(panel->get_size_control().get_focus_order(), 3000001u);
    EXPECT_EQ(panel->get_randomize_control().get_back_button().get_focus_order(), 3000005u);
    EXPECT_EQ(message_of([&] { panel->find_row(host); }).rfind(L"Control ", 0), 0u);

    // Refreshing and applying locks load the values and locks without running any owner handler.
    raised.clear();
    PVNLib::LocksInfo locks = filter.get_locks();
    for (auto& [name, locked] : locks.get_control_locks())
        locked = true;
    locks.set_size_locked(true);
    panel->apply_locks(locks);
    panel->refresh_values(true);
    EXPECT_TRUE(raised.empty());
    EXPECT_TRUE(row.m_lock->is_locked());
    EXPECT_TRUE(panel->get_size_lock_control().is_locked());
    // A change by the user reaches the owner with the row's control as sender.
    Controls::ControlNotificationEventArgs args(row.m_control);
    if (auto* value = dynamic_cast<Controls::ValueControl*>(row.m_control))
        value->change_event.raise(args);
    ASSERT_EQ(raised.size(), 1u);
    EXPECT_EQ(&panel->find_row(raised.front()), &row);

    // Reset drops the rows and keeps the fixed controls at the top.
    panel->reset();
    EXPECT_EQ(panel->get_row_count(), 0u);
    EXPECT_EQ(panel->get_size_lock_control().get_bounds().top, 0);
}

// The seamless caption is the panel's own label: it greys and ungreys with the check box the owner disables,
// as the variation caption does with its control.
TEST_F(FilterControlsTest, TheSeamlessCaptionFollowsTheEnabledStateOfItsCheckBox)
{
    panel->attach(host);
    load(L"engine/classes/SliderControl.pvxml");
    panel->rebuild(main_manager, &filter);
    const auto caption = [&]() -> const Controls::Label* {
        for (Controls::ChildControl* child : panel->get_content_panel()->get_children())
            if (auto* label = dynamic_cast<const Controls::Label*>(child);
                label != nullptr && label->get_text() == L"Seamless Tiling")
                return label;
        return nullptr;
    };
    ASSERT_NE(caption(), nullptr);
    EXPECT_TRUE(caption()->is_enabled());
    panel->get_seamless_control().set_enabled(false);
    EXPECT_FALSE(caption()->is_enabled());
    panel->get_seamless_control().set_enabled(true);
    EXPECT_TRUE(caption()->is_enabled());
    // A rebuild makes a new box and caption, enabled together; the owner's next change reaches the new caption.
    panel->rebuild(main_manager, &filter);
    ASSERT_NE(caption(), nullptr);
    EXPECT_TRUE(caption()->is_enabled());
    panel->get_seamless_control().set_enabled(false);
    EXPECT_FALSE(caption()->is_enabled());
}

// Focus gained by a control below the visible part scrolls its bottom to 16 points above the box's bottom edge,
// by one above it scrolls its top to 16 points below the top edge; a control in view and focus lost scroll
// nothing.
TEST_F(FilterControlsTest, FocusScrollsTheFocusedRowOrFixedControlIntoViewWithAMargin)
{
    // A row and the fixed controls in a panel too short for them.
    host->set_bounds({0, 0, 400, 120});
    panel->attach(host);
    load(L"engine/classes/IntSliderControl.pvxml");
    panel->rebuild(main_manager, &filter);
    panel->arrange_rows(filter);
    ASSERT_EQ(panel->get_row_count(), 1u);
    Controls::ScrollBox& box = *panel->get_scroll_box();
    const double v = box.get_bounds().height();
    const auto focus = [&](Controls::Control* control, bool gained) {
        Zelk::NativeEvent record(0, 0);
        Controls::MessageEvent message(record);
        message.processed = true;
        Controls::FocusEvent event(message, gained);
        event.processed = true;
        Controls::FocusEventArgs args(control, event);
        panel->on_control_focus(args);
        return box.get_scroll_point().y;
    };
    Controls::ValueControl& size = panel->get_size_control();
    const Controls::ControlRect bounds = size.get_bounds();
    ASSERT_GT(bounds.bottom, v);
    EXPECT_EQ(focus(&size, false), 0) << "focus lost";
    EXPECT_EQ(focus(&size, true), bounds.bottom - v + 16);
    panel->set_scroll_position({0, 1000});
    const double bottom = box.get_scroll_point().y;
    ASSERT_GT(bottom, bounds.top);
    EXPECT_EQ(focus(&size, false), bottom) << "focus lost";
    EXPECT_EQ(focus(&size, true), bounds.top - 16);
    // A row's lock lies inside its row panel, which is what is measured: in view, nothing scrolls.
    panel->set_scroll_position({0, 0});
    const auto& row = *panel->get_rows().front();
    EXPECT_EQ(focus(row.m_lock, true), 0);
    // A control outside the content scrolls nothing.
    panel->set_scroll_position({0, bottom});
    EXPECT_EQ(focus(host, true), bottom);
}

// Arranging numbers each row's control as the class its control type requires: a row whose control is of
// another class fails with the framework's cast error, and the layout is resumed.
TEST_F(FilterControlsTest, ArrangingARowWhoseControlIsOfAnotherClassFailsWithTheCastError)
{
    panel->attach(host);
    load(L"engine/classes/SliderControl.pvxml");
    panel->rebuild(main_manager, &filter);
    ASSERT_GE(panel->get_row_count(), 1u);
    auto& row = *panel->get_rows().front();
    Controls::ChildControl* const own = row.m_control;
    row.m_control = &panel->get_size_lock_control();
    EXPECT_EQ(message_of([&] { panel->arrange_rows(filter); }).rfind(L"Cannot cast from <", 0), 0u);
    row.m_control = own;
    panel->arrange_rows(filter);
    EXPECT_EQ(row.m_control->get_focus_order(), 1000000u);
}

// After a reset the renderer holds no filter: a refresh has no rows to reread, while locking and rebuilding,
// which need the filter's components, fail with the renderer's own error and change nothing.
TEST_F(FilterControlsTest, AfterAResetRefreshingDoesNothingAndLockingNeedsTheFilter)
{
    panel->attach(host);
    load(L"engine/classes/SliderControl.pvxml");
    panel->rebuild(main_manager, &filter);
    panel->reset();
    raised.clear();
    EXPECT_EQ(message_of([&] { panel->refresh_values(true); }), L"<no exception>");
    EXPECT_EQ(message_of([&] { panel->request_thumbnails(false); }), L"<no exception>");
    for (const auto& call : std::vector<std::function<void()>>{[&] { panel->apply_locks(PVNLib::LocksInfo()); },
                                                               [&] { panel->rebuild(main_manager, &filter); }})
        EXPECT_EQ(message_of(call).rfind(L"Missing component manager in rendering context ", 0), 0u);
    EXPECT_EQ(panel->get_row_count(), 0u);
    EXPECT_TRUE(raised.empty());
}

// A deletion changes the locks before the panel is rebuilt: the row of the removed control keeps what it shows
// and never reads its freed component, the others take their locks.
TEST_F(FilterControlsTest, LockingSkipsTheRowsOfADeletedControlUntilTheRebuild)
{
    panel->attach(host);
    load(L"engine/classes/SliderControl.pvxml");
    panel->rebuild(main_manager, &filter);
    panel->arrange_rows(filter);
    ASSERT_GE(panel->get_row_count(), 1u);
    const auto& row = *panel->get_rows().front();
    const bool shown = !row.m_component->is_locked();
    row.m_lock->set_locked(shown);
    PVNLib::ComponentManager& manager = panel->get_rendering_manager()->get_component_manager();
    const std::wstring removed = row.m_component->get_name();
    manager.remove_component(removed);
    PVNLib::LocksInfo locks;
    locks.take_from_components(manager);
    locks.set_size_locked(true);
    raised.clear();
    panel->apply_locks(locks);
    EXPECT_EQ(row.m_lock->is_locked(), shown);
    EXPECT_TRUE(panel->get_size_lock_control().is_locked());
    EXPECT_TRUE(raised.empty());
    panel->rebuild(main_manager, &filter);
    for (const auto& kept : panel->get_rows())
        EXPECT_NE(kept->m_component->get_name(), removed);
}

TEST_F(FilterControlsTest, MapControlRowsLoadWithoutEvents)
{
    panel->attach(host);
    for (Controls::ControlEvent* event : {&panel->on_map_color_changed, &panel->on_map_value_changed,
                                          &panel->on_input_image_changed, &panel->on_image_settings_changed})
        event->set_handler(
            Zelk::Events::make_invoke_adapter(static_cast<FilterControlsTest*>(this), &FilterControlsTest::on_event));
    struct Case
    {
        const wchar_t* filter;
        bool color;
    };
    for (const Case& test : {Case{L"engine/classes/ColorMapControl.pvxml", true},
                             Case{L"engine/classes/GrayscaleMapControl.pvxml", false}})
    {
        SCOPED_TRACE(Zelk::Strings::to_utf8(test.filter));
        // Each filter lives as long as the panel shows it.
        filters.push_back(std::make_unique<PVNLib::FilterInfo>());
        PVNLib::FilterInfo& shown = *filters.back();
        PVNLib::Version version;
        ASSERT_EQ(shown.load(std::wstring(PARVANE_EXAMPLES_DIR) + L"/filters/" + test.filter, version),
                  PVNLib::FILTER_READ_OK);
        panel->load_filter(shown, *application->get_data_exchange_storage());
        raised.clear();
        panel->rebuild(main_manager, &shown);
        panel->arrange_rows(shown);
        panel->refresh_values(true);
        EXPECT_TRUE(raised.empty());
        bool found = false;
        for (const auto& row : panel->get_rows())
        {
            if (test.color)
                found |= dynamic_cast<Controls::ColorMapControl*>(row->m_control) != nullptr;
            else if (const auto* control = dynamic_cast<Controls::GrayscaleMapControl*>(row->m_control))
            {
                found = true;
                // Its numeric edit and track bar are laid out as those of the value rows.
                double offset = 0, gap = 0;
                control->get_numeric_edit().get_layout_metrics(offset, gap);
                EXPECT_EQ(offset, 129);
                EXPECT_EQ(gap, 6);
                control->get_value_control().get_layout_metrics(offset, gap);
                EXPECT_EQ(offset, 141);
                EXPECT_EQ(gap, 0);
            }
        }
        EXPECT_TRUE(found);
        panel->reset();
    }
}

TEST_F(FilterControlsTest, CurveRowsShowTheComponentsCurveAndRefreshWithoutEvents)
{
    panel->attach(host);
    panel->on_curve_changed.set_handler(
        Zelk::Events::make_invoke_adapter(static_cast<FilterControlsTest*>(this), &FilterControlsTest::on_event));
    filters.push_back(std::make_unique<PVNLib::FilterInfo>());
    PVNLib::FilterInfo& shown = *filters.back();
    PVNLib::Version version;
    ASSERT_EQ(shown.load(std::wstring(PARVANE_EXAMPLES_DIR) + L"/filters/engine/classes/CurveControl.pvxml", version),
              PVNLib::FILTER_READ_OK);
    panel->load_filter(shown, *application->get_data_exchange_storage());
    raised.clear();
    panel->rebuild(main_manager, &shown);
    panel->refresh_values(true);
    EXPECT_TRUE(raised.empty());
    const PVN::FilterControls::Row* curve_row = nullptr;
    for (const auto& row : panel->get_rows())
        if (dynamic_cast<Controls::CurveControl*>(row->m_control) != nullptr)
            curve_row = row.get();
    ASSERT_NE(curve_row, nullptr);
    const auto& control = static_cast<const Controls::CurveControl&>(*curve_row->m_control);
    const auto* curve = dynamic_cast<const PVN::CurveDefinitionValue*>(control.get_curve());
    ASSERT_NE(curve, nullptr);
    EXPECT_TRUE(curve->get_definition() == curve_row->m_value.get_curve());
    // The user's curve reaches the owner; a refresh puts the component's curve back without an event.
    PVNLib::CurveDefinition changed = curve->get_definition();
    changed.set_periodic(!changed.is_periodic());
    Zelk::checked_cast<Controls::CurveControl>(curve_row->m_control)->set_curve(PVN::CurveDefinitionValue(changed));
    EXPECT_EQ(raised.size(), 1u);
    panel->refresh_values(false);
    EXPECT_EQ(raised.size(), 1u);
    const auto* again = dynamic_cast<const PVN::CurveDefinitionValue*>(control.get_curve());
    ASSERT_NE(again, nullptr);
    EXPECT_TRUE(again->get_definition() == curve_row->m_value.get_curve());
    panel->reset();
}

// Runs the events until the thumbnail renderer has nothing left to do.
void wait_for_thumbnails(PVN::LocalApplication& application, PVN::FilterControls& panel)
{
    const auto limit = std::chrono::steady_clock::now() + std::chrono::seconds(30);
    while (!(panel.get_rendering_manager()->is_rendering_complete() && panel.get_thumbnail_storage()->is_queue_empty()))
    {
        ASSERT_LT(std::chrono::steady_clock::now(), limit) << "the thumbnails did not finish";
        dispatch_posted_events(application.get_environment());
        std::this_thread::sleep_for(std::chrono::milliseconds(2));
    }
    dispatch_posted_events(application.get_environment());
}

// A thumbnail is rendered again only after its source changed; a finished item goes to the row of its component,
// an unfinished one is ignored, and one whose component has no row is an error.
TEST_F(FilterControlsTest, ThumbnailsRenderOncePerSourceChangeAndGoToTheRowOfTheirComponent)
{
    panel->attach(host);
    load(L"engine/classes/CurveControl.pvxml");
    panel->rebuild(main_manager, &filter);
    wait_for_thumbnails(*application, *panel);
    PVN::FilterControls::Row* row = nullptr;
    for (const auto& candidate : panel->get_rows())
        if (candidate->m_component->get_control_type() == 8)
            row = candidate.get();
    ASSERT_NE(row, nullptr);
    Controls::ControlInputPreview& preview = *Zelk::checked_cast<Controls::CurveControl>(row->m_control)->get_preview();
    EXPECT_TRUE(preview.has_source_image());
    EXPECT_TRUE(row->m_thumbnail_set);

    // Nothing changed: nothing is queued.
    const std::int32_t first = row->m_thumbnail_stamp;
    panel->request_thumbnails(false);
    EXPECT_TRUE(panel->get_thumbnail_storage()->is_queue_empty());

    // The curve changed: the row is queued and rendered again.
    PVNLib::Property value = PVNLib::ControlComponent::get_control_value_property(*row->m_component);
    PVNLib::CurveDefinition curve = value.get_curve();
    curve.set_periodic(!curve.is_periodic());
    value.set_curve(curve);
    row->m_component->set_property(value);
    row->clear_thumbnail();
    panel->request_thumbnails(false);
    EXPECT_NE(row->m_thumbnail_stamp, first);
    wait_for_thumbnails(*application, *panel);
    EXPECT_TRUE(preview.has_source_image());

    PVNLib::RenderingStorage::QueueItem item;
    item.source = row->m_component;
    const PVNLib::RenderCompleteEventArgs done(panel->get_rendering_manager(), item, PVNLib::RenderResult::done);
    const PVNLib::RenderCompleteEventArgs aborted(panel->get_rendering_manager(), item, PVNLib::RenderResult::aborted);
    row->clear_thumbnail();
    panel->on_thumbnail_rendered(aborted);
    EXPECT_FALSE(preview.has_source_image());
    panel->on_thumbnail_rendered(done);
    EXPECT_TRUE(preview.has_source_image());

    // An item of another kind of component is refused by its class; once the rows are gone, the finished item of the
    // control has nowhere to go.
    PVNLib::RenderingStorage::QueueItem other;
    for (const auto& [name, component] : panel->get_rendering_manager()->get_component_manager().get_components())
        if (dynamic_cast<PVNLib::ControlComponent*>(component) == nullptr && other.source == nullptr)
            other.source = dynamic_cast<PVNLib::RenderableComponent*>(component);
    ASSERT_NE(other.source, nullptr);
    const PVNLib::RenderCompleteEventArgs other_done(panel->get_rendering_manager(), other, PVNLib::RenderResult::done);
    EXPECT_EQ(message_of([&] { panel->on_thumbnail_rendered(other_done); }).rfind(L"Cannot cast from <", 0), 0u);
    panel->clear_rows();
    EXPECT_EQ(message_of([&] { panel->on_thumbnail_rendered(done); }).rfind(L"Control associated with component ", 0),
              0u);
    EXPECT_TRUE(panel->get_thumbnail_storage()->is_queue_empty());
}

TEST_F(FilterControlsTest, MapRowsWithoutALoadedImageQueueNoThumbnail)
{
    panel->attach(host);
    for (const wchar_t* relative :
         {L"engine/classes/ColorMapControl.pvxml", L"engine/classes/GrayscaleMapControl.pvxml"})
    {
        SCOPED_TRACE(Zelk::Strings::to_utf8(relative));
        filters.push_back(std::make_unique<PVNLib::FilterInfo>());
        PVNLib::FilterInfo& shown = *filters.back();
        PVNLib::Version version;
        ASSERT_EQ(shown.load(std::wstring(PARVANE_EXAMPLES_DIR) + L"/filters/" + relative, version),
                  PVNLib::FILTER_READ_OK);
        panel->load_filter(shown, *application->get_data_exchange_storage());
        panel->rebuild(main_manager, &shown);
        EXPECT_TRUE(panel->get_thumbnail_storage()->is_queue_empty());
        for (const auto& row : panel->get_rows())
        {
            if (row->m_component->get_control_type() > 1)
                continue;
            EXPECT_FALSE(row->has_thumbnail());
            EXPECT_EQ(message_of([&] { row->is_thumbnail_current(false); }).rfind(L"Control '", 0), 0u);
            EXPECT_NE(message_of([&] { row->clear_thumbnail(); }).find(L") has no thumbnail."), std::wstring::npos);
        }
        panel->reset();
    }
}

} // namespace
