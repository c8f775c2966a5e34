// The main window's side pages offscreen: a chosen filter fills the presets, settings and lighting pages, a change
// on the Settings page reaches the document's rendering and the controls' own context, and leaving the filter
// empties the pages again; another filter chosen renders with the renderers kept.
#include "Application/Browser/FilterBrowserForm.h"
#include "Application/Documents/Model/Document.h"
#include "Application/Panels/FilterControls.h"
#include "Application/Panels/FilterPresetsPanel.h"
#include "Application/Panels/LightingSettingsPanel.h"

#include "Application/Browser/BrowserWindowFixture.h"

#include "Application/Browser/BrowserRenderStrip.h"
#include "Controls/Widgets/Label.h"
#include "Controls/Widgets/PushButton.h"
#include "Controls/Widgets/ValueControl.h"
#include "Zelk_UI_Qt/NSView_Wrapper.h"

#include "PVNLib/Filters/FilterInfo.h"
#include "PVNLib/Library/FilterCategory.h"
#include "PVNLib/Rendering/RenderingManager.h"

#include "PVNCommon/Preferences/Options.h"
#include "PVNCommon/StandardImages.h"
#include "Zelk_Core/Kernel.h"
#include "Zelk_Core/Strings.h"

#include <filesystem>
#include <fstream>
#include <iterator>

namespace ParvaneApplicationTest
{
namespace
{

TEST_F(BrowserWindowTest, AChosenFilterFillsTheSidePagesAndItsVariationRendersInThePreview)
{
    PVNLib::FilterCategory* noises = library_category(L"Noises");
    ASSERT_TRUE(window->select_category(noises));
    PVNLib::FilterInfo* filter = noises->get_filters().front();
    window->select_filter(filter);
    ASSERT_TRUE(run_until([&] { return window->is_preview_complete(); }, 60, false));

    PVN::FilterControls& controls = window->get_filter_controls();
    EXPECT_EQ(window->get_presets_panel().get_filter_info(), filter);
    ASSERT_TRUE(controls.has_rendering_manager());
    EXPECT_TRUE(controls.get_rendering_manager()->has_filter());

    PVNLib::RenderingManager& document = *window->get_active_document()->get_rendering_manager();
    const std::int32_t before = document.get_settings(false).variation;
    Controls::ValueControl& variation = controls.get_variation_control();
    EXPECT_EQ(static_cast<std::int32_t>(variation.get_value()), before);
    variation.set_value(static_cast<std::uint32_t>(before + 3));
    variation.raise_change_event();
    EXPECT_EQ(document.get_settings(false).variation, before + 3);
    EXPECT_EQ(controls.get_rendering_manager()->get_settings(false).variation, before + 3);
    // The handler suspends the control's event only while it runs.
    EXPECT_FALSE(variation.change_event.is_suppressed());
    ASSERT_TRUE(run_until([&] { return window->is_preview_complete(); }, 60, false));
    EXPECT_TRUE(document.is_rendering_complete());

    // The lighting page's report takes its values into the filter's root (restarting when the page's rounding
    // changed them); a second report of the same values restarts nothing.
    PVN::LightingSettingsPanel& lighting = window->get_lighting_panel();
    Controls::ControlNotificationEventArgs report(&lighting);
    lighting.m_on_change.raise(report);
    ASSERT_TRUE(run_until([&] { return document.is_rendering_complete(); }, 60, false));
    const int handled = window->get_handled_event_count();
    lighting.m_on_change.raise(report);
    EXPECT_EQ(window->get_handled_event_count(), handled + 1);
    EXPECT_TRUE(document.is_rendering_complete());

    window->leave_filter();
    EXPECT_EQ(window->get_presets_panel().get_filter_info(), nullptr);
    EXPECT_EQ(controls.get_row_count(), 0u);
}

TEST_F(BrowserWindowTest, AnotherFilterRendersWithTheRenderersKeptUnlessTheWorkersOptionChanged)
{
    PVNLib::FilterCategory* noises = library_category(L"Noises");
    PVNLib::FilterCategory* gradients = library_category(L"Gradients");
    ASSERT_TRUE(window->select_category(noises));
    window->select_filter(noises->get_filters().front());
    ASSERT_TRUE(run_until([&] { return window->is_preview_complete(); }, 60, false));
    PVN::FilterControls& controls = window->get_filter_controls();
    const PVNLib::RenderingManager* document = window->get_active_document()->get_rendering_manager();
    const PVNLib::RenderingManager* thumbnails = controls.get_rendering_manager();
    ASSERT_NE(thumbnails, nullptr);

    // The next filter loads into the same renderers and renders in full.
    PVNLib::FilterInfo* next = gradients->get_filters().front();
    window->select_filter(next);
    EXPECT_EQ(window->get_active_document()->get_rendering_manager(), document);
    EXPECT_EQ(controls.get_rendering_manager(), thumbnails);
    EXPECT_EQ(window->get_presets_panel().get_filter_info(), next);
    ASSERT_TRUE(run_until([&] { return window->is_preview_complete(); }, 60, false));
    EXPECT_TRUE(window->get_active_document()->get_rendering_manager()->is_rendering_complete());

    // Another number of workers asked for in the options: the next choice renders with a renderer of that many.
    PVNCommon::Options& options = application->get_options();
    const bool multithreading = options.get_use_multithreading();
    options.set_use_multithreading(!multithreading);
    window->select_filter(noises->get_filters().front());
    EXPECT_EQ(window->get_active_document()->get_rendering_manager()->get_threads_count(),
              !multithreading ? Zelk::OS::get_processor_count() : 1u);
    ASSERT_TRUE(run_until([&] { return window->is_preview_complete(); }, 60, false));
    options.set_use_multithreading(multithreading);
}

TEST_F(BrowserWindowTest, TheSettingsAndLightingPagesCarryTheirWaitingTextsAndShowTheControlsOnceLoaded)
{
    EXPECT_EQ(window->get_render_strip().get_draft_mode_button().get_tooltip_text({0, 0}),
              L"Reduces rendering quality for faster preview.");

    PVNLib::FilterCategory* noises = library_category(L"Noises");
    ASSERT_TRUE(window->select_category(noises));
    PVN::FilterControls& controls = window->get_filter_controls();
    Controls::Label& lighting = window->get_lighting_panel().get_unavailable_label();
    const auto shown = [](Controls::Control& control) {
        return !control.get_handle().get_view()->is_hidden_by_owner();
    };
    // The pages carry their waiting texts; once the images are there the controls show in their place.
    window->select_filter(noises->get_filters().front());
    ASSERT_NE(controls.get_message_label(), nullptr);
    EXPECT_EQ(controls.get_message_label()->get_text(), L"The settings are unavailable while\nimages are being loaded.");
    EXPECT_EQ(lighting.get_text(), L"The lighting settings are unavailable while\nimages are being loaded.");

    ASSERT_TRUE(run_until([&] { return window->is_preview_complete(); }, 60, false));
    EXPECT_FALSE(shown(*controls.get_message_panel()));
    EXPECT_TRUE(shown(*controls.get_main_panel()));
    EXPECT_FALSE(shown(lighting));

    // A filter whose map control takes a built-in picture not read yet: the pages wait with their texts until it
    // is there, then show the controls.
    std::ifstream example(Zelk::Strings::to_utf8(PARVANE_EXAMPLES_DIR) + "/filters/engine/classes/ColorMapControl.pvxml");
    std::string text((std::istreambuf_iterator<char>(example)), std::istreambuf_iterator<char>());
    const std::string mode = "<ExternalImagesMode value=\"0\"/>";
    ASSERT_NE(text.find(mode), std::string::npos);
    const std::string picture = Zelk::Strings::to_utf8(PVN::get_opaque_standard_image_list().back().id);
    text.replace(text.find(mode), mode.size(),
                 "<ExternalImagesMode value=\"1\"/><InputImage value=\"" + picture + "\"/>");
    const std::filesystem::path copy = home.root() / "PictureMap.pvxml";
    std::ofstream(copy) << text;
    PVNLib::FilterInfo waiting;
    PVNLib::Version version;
    ASSERT_EQ(waiting.load(Zelk::Strings::from_utf8(copy.string()), version), PVNLib::FILTER_READ_OK);
    waiting.set_offline_id(L"test-picture-map");
    window->select_filter(&waiting);
    EXPECT_TRUE(shown(*controls.get_message_panel()));
    EXPECT_FALSE(shown(*controls.get_main_panel()));
    EXPECT_TRUE(shown(lighting));
    ASSERT_TRUE(run_until([&] { return window->is_preview_complete(); }, 60, false));
    EXPECT_FALSE(shown(*controls.get_message_panel()));
    EXPECT_TRUE(shown(*controls.get_main_panel()));
    EXPECT_FALSE(shown(lighting));
    // The test's own filter goes before the window lets go of it.
    window->leave_filter();
}

} // namespace
} // namespace ParvaneApplicationTest
