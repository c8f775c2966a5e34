// The component settings panel's own thumbnail renderer over the application: the previews of curve rows,
// no render for a map whose image is not loaded, and pictures of overtaken requests dropped.
#include "Application/Panels/ComponentSettings.h"
#include "Application/Panels/PropertyEditorRow.h"
#include "Application/Documents/Rendering/ControlThumbnailsRenderingStorage.h"

#include "Application/ApplicationTestSupport.h"
#include "Application/Services/ServicesHost.h"

#include "Controls/Form.h"
#include "Controls/Widgets/ControlInputPreview.h"
#include "Controls/Widgets/CurveControl.h"
#include "Controls/Widgets/Panel.h"

#include "PVNLib/Filters/FilterInfo.h"
#include "PVNLib/Graph/ComponentManager.h"
#include "PVNLib/Graph/Controls/ControlComponent.h"
#include "PVNLib/Rendering/RenderingManager.h"

#include <gtest/gtest.h>

#include <chrono>
#include <thread>

namespace
{

using namespace ParvaneApplicationTest;

// Each test loads an example filter into the panel's own thumbnail manager, shows one of its
// components, pumps events until rendering is idle, then reads the rows. The host is a raw pointer
// to a child of the form, so only the form and the panel are owned here.
class ComponentSettingsThumbnailsTest : public ApplicationFixture
{
protected:
    // The base SetUp has to run first, because the form is built on the application's environment.
    void SetUp() override
    {
        ApplicationFixture::SetUp();
        form = std::make_unique<Controls::Form>(&application->get_environment());
        form->set_bounds({20, 20, 400, 720});
        host = new Controls::Panel(form.get(), Controls::PANEL_PLAIN);
        host->set_bounds({0, 0, 372, 700});
        host->set_visible(true);
        panel = std::make_unique<PVN::ComponentSettings>(form.get(), nullptr, &PVN::ServicesHost::get(),
                                                         &PVN::LocalApplication::get_instance());
        panel->set_parent_control(host);
    }
    // Tears down in the reverse order of SetUp: the panel was built on the form, and the form on
    // the application, so each is released while what it was built on still exists.
    void TearDown() override
    {
        panel->release();
        panel.reset();
        form->release();
        form.reset();
        ApplicationFixture::TearDown();
    }
    // The filter in the panel's thumbnail manager, whose components the panel shows as the editor's are.
    PVNLib::ComponentManager& load(const std::wstring& relative)
    {
        // A failed read is reported with EXPECT, since the fatal ASSERT macros return without a
        // value and can't be used in a function that returns a reference.
        PVNLib::Version version;
        EXPECT_EQ(filter.load(std::wstring(PARVANE_EXAMPLES_DIR) + L"/filters/" + relative, version),
                  PVNLib::FILTER_READ_OK);
        panel->get_thumbnails_manager()->reload_filter(&filter);
        PVNLib::ComponentManager& components = panel->get_thumbnails_manager()->get_component_manager();
        panel->set_component_manager(&components);
        return components;
    }
    // Pictures arrive as posted events, so the loop has to dispatch them itself while it waits.
    // Running out of time ends only this function; the calling test goes on to its own checks.
    void wait()
    {
        const auto limit = std::chrono::steady_clock::now() + std::chrono::seconds(30);
        while (!(panel->get_thumbnails_manager()->is_rendering_complete() &&
                 panel->get_thumbnails_storage()->is_queue_empty()))
        {
            ASSERT_LT(std::chrono::steady_clock::now(), limit) << "the thumbnails did not finish";
            dispatch_posted_events(application->get_environment());
            std::this_thread::sleep_for(std::chrono::milliseconds(2));
        }
        // Delivers what was posted between the last dispatch in the loop and the moment the
        // renderer was found idle.
        dispatch_posted_events(application->get_environment());
    }
    // Gives the first row whose property has the type, or null. The panel owns the row, so the
    // pointer is good only while the panel keeps it.
    PVN::PropertyEditorRow* row_of_type(std::uint32_t type) const
    {
        for (const auto& row : panel->get_rows())
            if (row->m_property.get_type() == type)
                return row.get();
        return nullptr;
    }

    std::unique_ptr<Controls::Form> form;
    Controls::Panel* host = nullptr;
    std::unique_ptr<PVN::ComponentSettings> panel;
    PVNLib::FilterInfo filter;
};

TEST_F(ComponentSettingsThumbnailsTest, ACurveRowGetsItsPreviewAndAnOvertakenPictureIsDropped)
{
    PVNLib::ComponentManager& components = load(L"engine/classes/CurveControl.pvxml");
    auto* curve = dynamic_cast<PVNLib::ControlComponent*>(components.find_component(L"curve"));
    ASSERT_NE(curve, nullptr);
    panel->show_filter_item(curve, false, 0);
    wait();
    PVN::PropertyEditorRow* row = row_of_type(PVNLib::PROPERTY_CURVE);
    ASSERT_NE(row, nullptr);
    Controls::ControlInputPreview& preview = *Zelk::checked_cast<Controls::CurveControl>(row->m_editor)->get_preview();
    EXPECT_TRUE(preview.has_source_image());

    // The picture of the first request, arriving after the curve changed and the panel asked again, is
    // not shown; the latest one is.
    PVNLib::RenderingStorage::QueueItem item;
    // A finished item built by hand: the source names the component, and the tag carries the
    // request number the row holds now, before the curve changes.
    item.source = curve;
    item.tag = row->m_thumbnail_request;
    PVNLib::RenderCompleteEventArgs first(panel->get_thumbnails_manager(), item, PVNLib::RenderResult::done);
    PVNLib::Property value = PVNLib::ControlComponent::get_control_value_property(*curve);
    PVNLib::CurveDefinition changed = value.get_curve();
    // Flipping the flag makes the curve differ from the loaded one whichever way the example sets
    // it.
    changed.set_periodic(!changed.is_periodic());
    value.set_curve(changed);
    curve->set_property(value);
    // Emptied before each hand-delivered picture, so a source image found afterwards can only come
    // from that call. The old picture is offered twice: here, before the refresh, and again once
    // the newer one has been rendered.
    preview.clear();
    panel->on_thumbnail_rendered(first);
    EXPECT_FALSE(preview.has_source_image());
    panel->refresh(false);
    wait();
    // The refresh must keep the row object, because both the row pointer and the preview taken
    // from its editor are used again below.
    ASSERT_EQ(row_of_type(PVNLib::PROPERTY_CURVE), row);
    EXPECT_TRUE(preview.has_source_image());
    preview.clear();
    panel->on_thumbnail_rendered(first);
    EXPECT_FALSE(preview.has_source_image());
    // The item is reused with the row's current request number; the old event has had its last use
    // by now.
    item.tag = row->m_thumbnail_request;
    PVNLib::RenderCompleteEventArgs latest(panel->get_thumbnails_manager(), item, PVNLib::RenderResult::done);
    panel->on_thumbnail_rendered(latest);
    EXPECT_TRUE(preview.has_source_image());
    // Without an item there is nothing to ask for.
    panel->show_filter_item(nullptr, false, 0);
    EXPECT_THROW(panel->request_thumbnails(), Zelk::StateError);
}

TEST_F(ComponentSettingsThumbnailsTest, MapRowsWithoutALoadedImageAndAFilterNotLoadedRenderNothing)
{
    for (const wchar_t* relative :
         {L"engine/classes/ColorMapControl.pvxml", L"engine/classes/GrayscaleMapControl.pvxml"})
    {
        SCOPED_TRACE(Zelk::Strings::to_utf8(relative));
        PVNLib::ComponentManager& components = load(relative);
        PVNLib::FilterComponent* shown = nullptr;
        // With several controls in the filter, the last one visited is shown.
        for (const auto& [name, component] : components.get_components())
            if (dynamic_cast<PVNLib::ControlComponent*>(component) != nullptr)
                shown = component;
        ASSERT_NE(shown, nullptr);
        panel->show_filter_item(shown, false, 0);
        EXPECT_TRUE(panel->resume_thumbnails());
        // A request number of 0 means that the row has asked for no picture, although resuming
        // reported success.
        for (const auto& row : panel->get_rows())
            EXPECT_EQ(row->m_thumbnail_request, 0u);
        // The shown component belongs to the manager that the next pass reloads, so the panel lets
        // go of it first.
        panel->show_filter_item(nullptr, false, 0);
    }
    // Before the form loads its filter into the thumbnail manager, a curve row asks for nothing.
    panel->get_thumbnails_manager()->unload_filter();
    PVNLib::FilterInfo other;
    PVNLib::Version version;
    ASSERT_EQ(other.load(std::wstring(PARVANE_EXAMPLES_DIR) + L"/filters/engine/classes/CurveControl.pvxml", version),
              PVNLib::FILTER_READ_OK);
    // A second manager supplies the components, so the panel can show a curve row while its own
    // thumbnail manager holds no filter. The filter is declared before this manager and therefore
    // outlives it.
    std::unique_ptr<PVNLib::RenderingManager> owner = application->create_rendering_manager(
        application->get_data_exchange(), *application->get_data_exchange_storage(), true, true);
    owner->reload_filter(&other);
    panel->set_component_manager(&owner->get_component_manager());
    panel->show_filter_item(owner->get_component_manager().find_component(L"curve"), false, 0);
    EXPECT_TRUE(panel->resume_thumbnails());
    // Shows that the curve row exists, so the 0 below is about a real row.
    ASSERT_NE(row_of_type(PVNLib::PROPERTY_CURVE), nullptr);
    EXPECT_EQ(row_of_type(PVNLib::PROPERTY_CURVE)->m_thumbnail_request, 0u);
    // The curve belongs to the second manager, so the panel stops showing it before that manager
    // is released.
    panel->show_filter_item(nullptr, false, 0);
    owner->release();
}

} // namespace
