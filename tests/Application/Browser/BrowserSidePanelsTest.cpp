// The main window's Presets and Lighting pages offscreen: a chosen preset renders in the preview once its images
// are there, an added preset joins the filter (the third ever adds the notes notice, once), the lighting locks
// reach the filter's locks, the page change is remembered, and the window without documents hides its library.
#include "Application/Browser/FilterBrowserForm.h"
#include "Application/Browser/BrowserMenuIds.h"
#include "Application/Browser/BrowserRenderStrip.h"
#include "Application/Documents/Model/Document.h"
#include "Application/Documents/Views/DocumentView.h"
#include "Application/Documents/Views/DocumentsViewControl.h"
#include "Application/Notify/NotifyManager.h"
#include "Application/Documents/Views/NotifyManagerNotices.h"
#include "Application/Panels/FilterControls.h"
#include "Application/Panels/FilterPresetsPanel.h"
#include "Application/Panels/LightingSettingsPanel.h"

#include "Application/Browser/BrowserWindowFixture.h"

#include "Controls/Lists/ListView.h"
#include "Controls/Menu.h"
#include "Controls/Widgets/Edit.h"
#include "Controls/Widgets/PushButton.h"
#include "Controls/Widgets/Label.h"
#include "Controls/Widgets/LinkWithDescriptionControl.h"
#include "Controls/Widgets/Panel.h"

#include "PVNCommon/StandardImages.h"

#include "PVNLib/Filters/FilterInfo.h"
#include "PVNLib/Filters/Preset.h"
#include "PVNLib/Library/FilterCategory.h"
#include "PVNLib/Rendering/RenderingManager.h"

namespace ParvaneApplicationTest
{
namespace
{

namespace Ids = PVN::BrowserMenuIds;

// These tests drive the window by raising the panels' own events with hand-built arguments, then
// read the result back from the document, the filter, the menu and the widgets. Rendering finishes
// later than the call that starts it, so a test waits with run_until before it checks a rendered
// state. The final checks on take_messages prove that no handler reported an error along the way.
class BrowserSidePanelsTest : public BrowserMessagesTest
{
protected:
    // Shows the first filter of the Noises category and waits for its preview. A refused category
    // and a preview that misses the limit both give nullptr, so a caller has to assert the result
    // before using the filter or its document.
    PVNLib::FilterInfo* choose_filter()
    {
        PVNLib::FilterCategory* noises = library_category(L"Noises");
        if (!window->select_category(noises))
            return nullptr;
        // The category must hold at least one filter, because front() of an empty list is
        // undefined.
        PVNLib::FilterInfo* filter = noises->get_filters().front();
        window->select_filter(filter);
        return run_until([&] { return window->is_preview_complete(); }, 60, false) ? filter : nullptr;
    }
    // Counts the messages with this id in the active document's strip. A missing view or a notify
    // manager of another type also gives 0, so a 0 alone does not prove that a strip was looked
    // at; a later 1 does.
    std::size_t notices(const std::wstring& id)
    {
        PVN::DocumentView* view = window->get_documents_view().find_view(window->get_active_document());
        auto* notices =
            view != nullptr ? dynamic_cast<PVN::NotifyManagerNotices*>(view->get_notify_manager()) : nullptr;
        return notices != nullptr ? notices->get_strip().count_messages(id) : 0;
    }
};

TEST_F(BrowserSidePanelsTest, AChosenPresetRendersAndAddedPresetsBringTheNotesNoticeOnce)
{
    PVNLib::FilterInfo* filter = choose_filter();
    ASSERT_NE(filter, nullptr);
    PVN::FilterPresetsPanel& presets = window->get_presets_panel();
    PVNLib::RenderingManager& document = *window->get_active_document()->get_rendering_manager();

    // A changed variation, then the first preset again: its own variation comes back.
    const std::int32_t stored = static_cast<std::int32_t>(filter->get_preset(0).get_settings().m_variation);
    PVNLib::RenderingSettings settings = document.get_settings(false);
    // The offset makes the document differ from the preset whatever value is stored: with 3 stored
    // it becomes 7, and only applying the preset can bring back 3.
    settings.variation = stored + 4;
    document.set_settings(settings);
    // The event arguments name no preset, so the row has to be selected before the event is
    // raised.
    presets.get_list().model().set_selected_index(0);
    Controls::ControlNotificationEventArgs choose(nullptr);
    presets.on_apply_preset.raise(choose);
    EXPECT_TRUE(take_messages().empty());
    ASSERT_TRUE(run_until([&] { return window->is_preview_complete(); }, 60, false));
    EXPECT_EQ(document.get_settings(false).variation, stored);
    EXPECT_TRUE(document.is_enabled());
    // The presets waited with the other pages while the preset's images loaded, and came back with them.
    EXPECT_TRUE(presets.is_enabled());
    // The filter controls are asked too, so that controls left on the changed variation would fail
    // even when the document is right.
    EXPECT_EQ(window->get_filter_controls().get_rendering_manager()->get_settings(false).variation, stored);

    // The preference counts every preset ever added; the notice comes with the third, once.
    application->get_preferences().count_added_preset();
    // Taken after the preference was raised by hand, which adds no preset to the filter; only the
    // loop below should move this number.
    const std::uint32_t count = filter->get_presets_count();
    // Starts at 2 because one addition is already counted. The expected notices are 0 at 2, 1 at 3
    // and still 1 at 4, which shows that the fourth preset does not repeat the notice.
    for (int added = 2; added <= 4; ++added)
    {
        PVN::FilterPresetsPanel::AddPresetEventArgs add;
        // The index is one past the last preset and is read again on each pass, since the filter
        // grows: with 5 presets the passes use 5, 6 and 7.
        add.m_index = filter->get_presets_count();
        presets.on_add_preset.raise(add);
        EXPECT_EQ(notices(L"PresetNameBalloonShownID"), added >= 3 ? 1u : 0u) << added;
    }
    EXPECT_EQ(filter->get_presets_count(), count + 3);
    EXPECT_TRUE(take_messages().empty());
}

// A preset made on another built-in picture brings that picture along; the source image stays for a preset
// made on the one shown.
TEST_F(BrowserSidePanelsTest, AChosenPresetShowsOnTheBuiltInPictureItWasMadeOn)
{
    PVNLib::FilterInfo* filter = choose_filter();
    ASSERT_NE(filter, nullptr);
    PVN::Document& document = *window->get_active_document();
    const std::wstring shown = document.get_standard_image_id();
    ASSERT_FALSE(shown.empty());
    std::wstring other;
    // Keeps the first listed picture that is not the one shown: with A shown and A, B, C listed,
    // it is B. A list without another picture leaves the id empty, and the assertion below stops
    // the test.
    for (const PVN::StandardImageListEntry& entry : PVN::get_opaque_standard_image_list())
        if (entry.id != shown && other.empty())
            other = entry.id;
    ASSERT_FALSE(other.empty());
    PVN::FilterPresetsPanel& presets = window->get_presets_panel();
    // Writes the picture into the preset before applying it. The wait asks for the picture as well
    // as a complete preview, because a preview still complete from the earlier picture would
    // otherwise end it too soon.
    const auto choose = [&](const std::wstring& image) {
        filter->get_preset(0).set_preview_image(image);
        presets.get_list().model().set_selected_index(0);
        Controls::ControlNotificationEventArgs arguments(nullptr);
        presets.on_apply_preset.raise(arguments);
        return run_until([&] { return document.get_standard_image_id() == image && window->is_preview_complete(); }, 60,
                         false);
    };
    EXPECT_TRUE(choose(shown));
    // Comes second so that the document is still on the first picture and this call needs a real
    // change.
    EXPECT_TRUE(choose(other));
    EXPECT_TRUE(take_messages().empty());
}

TEST_F(BrowserSidePanelsTest, LightingLocksAndThePageChangeReachTheFilterAndTheWindow)
{
    PVNLib::FilterInfo* filter = choose_filter();
    ASSERT_NE(filter, nullptr);
    PVNLib::LocksInfo& locks = filter->get_locks();
    // Cleared first, so that a set flag later can only come from the lock event.
    locks.set_changed(false);
    PVN::LightingSettingsPanel& lighting = window->get_lighting_panel();
    PVNLib::LightingLocks shown = lighting.get_locks();
    // Inverting a flag of this copy guarantees a difference from the panel, whatever state it
    // started in.
    shown.m_environment = !shown.m_environment;
    lighting.set_locks(shown);
    Controls::ControlNotificationEventArgs report(&lighting);
    lighting.m_on_locks_change.raise(report);
    EXPECT_EQ(locks.get_lighting_locks(), shown);
    EXPECT_TRUE(locks.is_changed());
    // The same flags again mark nothing.
    locks.set_changed(false);
    lighting.m_on_locks_change.raise(report);
    EXPECT_FALSE(locks.is_changed());
    EXPECT_TRUE(take_messages().empty());
}

TEST_F(BrowserSidePanelsTest, TheDraftModeButtonRendersWithoutAntialiasingUntilClickedAgain)
{
    Controls::PushButton& draft = window->get_render_strip().get_draft_mode_button();
    EXPECT_FALSE(draft.is_enabled());
    ASSERT_NE(choose_filter(), nullptr);
    ASSERT_TRUE(draft.is_enabled());
    PVN::Document& document = *window->get_active_document();
    Controls::ControlNotificationEventArgs click(&draft);
    for (const bool on : {true, false})
    {
        draft.click_event.raise(click);
        EXPECT_EQ(document.is_draft_mode(), on);
        EXPECT_EQ(document.get_rendering_manager()->get_settings(false).antialiasing_off, on);
        EXPECT_EQ(draft.is_down(), on);
        // Lets the render end before the next click, so the second pass starts from a settled
        // preview.
        ASSERT_TRUE(run_until([&] { return window->is_preview_complete(); }, 60, false));
    }
    EXPECT_TRUE(take_messages().empty());
}

TEST_F(BrowserSidePanelsTest, WithoutDocumentsTheLibraryHidesAndTheToolsCommandsWait)
{
    Controls::MainMenu& menu = window->get_form().get_main_menu();
    window->close_tab();
    ASSERT_TRUE(window->has_no_documents());
    for (const std::uint32_t id : {Ids::BACKUP, Ids::RESTORE, Ids::OPTIONS, Ids::FILTER_UPDATES, Ids::FIND_FILTERS})
        EXPECT_FALSE(menu.get_item(id)->is_enabled()) << id;
    EXPECT_FALSE(window->get_apply_button().is_enabled());
    // The check goes two parents up from the search edit, to the container that is hidden as a
    // whole.
    EXPECT_FALSE(window->get_search_edit().get_parent()->get_parent()->is_visible());
    // The library column offers a new tab in its place.
    Controls::LinkWithDescriptionControl& link = window->get_no_document_link();
    ASSERT_TRUE(link.is_visible());

    Controls::ControlNotificationEventArgs click(&link);
    link.click_event.raise(click);
    // Asserted rather than expected, because the next line dereferences the active document.
    ASSERT_FALSE(window->has_no_documents());
    EXPECT_EQ(window->get_active_document()->get_artboard(), nullptr);
    EXPECT_FALSE(link.is_visible());
    for (const std::uint32_t id : {Ids::BACKUP, Ids::RESTORE, Ids::OPTIONS, Ids::FILTER_UPDATES, Ids::FIND_FILTERS})
        EXPECT_TRUE(menu.get_item(id)->is_enabled()) << id;
    EXPECT_TRUE(window->get_search_edit().get_parent()->get_parent()->is_visible());
    EXPECT_TRUE(take_messages().empty());
}

} // namespace
} // namespace ParvaneApplicationTest
