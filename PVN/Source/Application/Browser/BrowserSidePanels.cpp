// The Presets and Lighting pages' handlers, the page change, the window without documents and the sharing of the
// library column's height between the filter list and the side pages.
#include "Application/Browser/FilterBrowserForm.h"
#include "Application/Browser/Logic/LibrarySplit.h"
#include "Application/Browser/BrowserFormParts.h"
#include "Application/Browser/DocumentsArea.h"
#include "Application/Browser/LibraryColumn.h"

#include "Application/Actions/Presets/AddPresetAction.h"
#include "Application/Actions/Presets/ChangePresetsOrderAction.h"
#include "Application/Actions/Presets/DeletePresetAction.h"
#include "Application/Actions/Presets/UpdatePresetAction.h"
#include "Application/Browser/BrowserRenderStrip.h"
#include "Application/Services/FilterStorageVisual.h"
#include "Application/Browser/Logic/NoticeTexts.h"
#include "Application/Documents/Rendering/FilterThumbnailsRenderingStorage.h"
#include "Application/Dialogs/AboutPanel.h"
#include "Application/Documents/Model/Document.h"
#include "Application/Documents/Model/XProject.h"
#include "Controls/Widgets/LinkWithDescriptionControl.h"
#include "Application/Documents/Views/DocumentView.h"
#include "Application/Panels/FilterControls.h"
#include "Application/Panels/FilterControlsParts.h"
#include "Application/Panels/FilterPresetsPanel.h"
#include "Application/Panels/LightingSettingsPanel.h"
#include "Application/Panels/RandomizePanel.h"
#include "Application/Services/ServicesHost.h"
#include "Application/Services/BrowserApplication.h"

#include "Controls/Lists/ListBox.h"
#include "Controls/Widgets/Label.h"
#include "Controls/Widgets/Panel.h"
#include "Controls/Widgets/PushButton.h"
#include "Controls/Widgets/SegmentedControl.h"
#include "Controls/Widgets/Splitter.h"
#include "Controls/Widgets/TabHeader.h"

#include "PVNCommon/Preferences/Preferences.h"

#include "PVNLib/Filters/FilterInfo.h"
#include "PVNLib/Filters/Preset.h"
#include "PVNLib/Library/FilterStorage.h"
#include "PVNLib/Graph/ComponentManager.h"
#include "PVNLib/Graph/Renderer.h"
#include "PVNLib/Graph/RootComponent.h"
#include "PVNLib/Rendering/RenderingManager.h"
#include "PVNLib/Rendering/RenderingStorage.h"

#include "Zelk_Core/Exception.h"
#include "Zelk_Core/Kernel.h"
#include "Zelk_Core/Object.h"

#include <algorithm>

namespace PVN
{

namespace
{

// Both ends of a preset change, the failure path in on_preset_chosen and the normal end in
// on_preset_images_loaded, set the manager's enabled state from this. Passing plain true there
// would turn rendering on for a user whose preference has it off.
bool allow_render_preview(ServicesHost& services)
{
    return services.get_preferences().get_allow_render_preview();
}

} // namespace

// The presets panel, the lighting panel and the side tabs are dereferenced without a test, so all
// three must exist before this runs.
void BrowserControlsArea::bind_side_panels()
{
    using Zelk::Events::make_invoke_adapter;
    FilterPresetsPanel& presets = *m_side.presets;
    presets.on_apply_preset.set_handler(make_invoke_adapter(this, &BrowserControlsArea::on_preset_chosen));
    presets.on_add_preset.set_handler(make_invoke_adapter(this, &BrowserControlsArea::on_preset_added));
    presets.on_update_preset.set_handler(make_invoke_adapter(this, &BrowserControlsArea::on_preset_updated));
    presets.on_delete_presets.set_handler(make_invoke_adapter(this, &BrowserControlsArea::on_presets_deleted));
    presets.on_change_presets_order.set_handler(make_invoke_adapter(this, &BrowserControlsArea::on_presets_reordered));
    // The bound handler reads nothing from the event; it only takes the requests that are waiting.
    presets.on_notes_changed.set_handler(make_invoke_adapter(this, &BrowserControlsArea::on_presets_dialog_closed));
    presets.on_render_exception.set_handler(
        make_invoke_adapter(this, &BrowserControlsArea::on_preset_thumbnail_exception));
    m_side.lighting->m_on_locks_change.set_handler(
        make_invoke_adapter(this, &BrowserControlsArea::on_lighting_lock_changed));
    m_side.side_tabs->change_event.set_handler(make_invoke_adapter(this, &BrowserControlsArea::on_side_tab_changed));
}

// Returns a fresh preset filled from the active document's rendering manager, so later changes to
// the document do not reach it. An active document is required; the event handlers that use it
// call check_filter_loaded first.
PVNLib::Preset BrowserControlsArea::current_preset() const
{
    PVNLib::Preset preset;
    m_documents.get_active_document()->get_rendering_manager()->store_to_preset(preset);
    return preset;
}

// First half of a preset change: it switches the pages and rendering off, applies the preset and
// starts the image loading. On success it leaves them off, and on_preset_images_loaded switches
// them back on. Only a failure restores them here.
void BrowserControlsArea::on_preset_chosen(const Zelk::Events::BaseEventArgs&)
{
    m_window.count_handled_event();
    BrowserFormParts::run_reporting_failure(m_window.get_form(), [&] {
        // Checked before anything is switched off, so a failure at this point has nothing to
        // restore and goes straight out of the lambda.
        check_filter_loaded();
        m_documents.enable_image_commands(false);
        PVNLib::RenderingManager& manager = *m_documents.get_active_document()->get_rendering_manager();
        FilterControls& controls = *m_side.filter_controls;
        try
        {
            // The pages wait while the preset's images load.
            controls.stop_thumbnails();
            controls.set_controls_visible(false);
            m_side.lighting->set_enabled(false);
            m_side.lighting->set_elements_visible(false);
            // Rendering is stopped, its queue emptied and the manager disabled before the preset
            // is applied, so that work queued for the old values does not run while the document
            // is changing.
            manager.stop_rendering();
            manager.get_rendering_storage().clear_queue();
            manager.set_enabled(false);
            // One local copy serves the document, the channel choice and the preview image, so all
            // three come from the same preset even if the panel's selection changes meanwhile.
            PVNLib::Preset chosen = m_side.presets->get_selected_preset();
            m_documents.get_active_document()->apply_preset(&chosen);
            m_documents.apply_preset_channel(chosen);
            // Kept in a member because the local preset ends with this call, while the image is
            // needed only once loading is over.
            chosen_preset_image = chosen.get_preview_image();
            m_documents.rebuild_channel_controls();
            m_documents.note_filter_use();
            // The images' end comes to on_preset_images_loaded while this is set.
            preset_loading = true;
            m_tabs.begin_filter_images_loading();
        }
        catch (...)
        {
            // The flag goes down first, so an end of loading that is reported later is not taken
            // for this preset's. The switches set above are then put back, and the rethrow lets
            // run_reporting_failure deal with the error.
            preset_loading = false;
            m_side.presets->set_enabled(true);
            m_documents.enable_image_commands(true);
            controls.set_controls_visible(true);
            m_side.lighting->set_enabled(true);
            m_side.lighting->set_elements_visible(true);
            manager.set_enabled(allow_render_preview(m_window.services()));
            throw;
        }
    });
}

// Second half of a preset change. The pages take over the document's values while the manager is
// still disabled; only then is rendering allowed again, and the preview restarts or another source
// image loads.
void BrowserControlsArea::on_preset_images_loaded()
{
    preset_loading = false;
    // The document or its filter may be gone by the time the images arrive. Then only the presets
    // panel and the image commands come back, since the steps below all need a loaded filter.
    if (!m_documents.is_render_ready() || m_documents.get_active_document()->get_filter() == nullptr)
    {
        m_side.presets->set_enabled(true);
        return m_documents.enable_image_commands(true);
    }
    PVNLib::RenderingManager& manager = *m_documents.get_active_document()->get_rendering_manager();
    FilterControls& controls = *m_side.filter_controls;
    controls.set_controls_visible(true);
    m_side.lighting->set_enabled(true);
    m_side.lighting->set_elements_visible(true);
    // The controls' own context takes the preset as the document renders it.
    if (PVNLib::RenderingManager* thumbnails = controls.get_rendering_manager())
    {
        // Read back from the document rather than from the panel's selection, so the thumbnails
        // start from what is really applied. It is a named local because apply_preset takes a
        // pointer.
        PVNLib::Preset current = current_preset();
        thumbnails->apply_preset(&current);
        // Must follow apply_preset; in the reverse order the preset could put its own values over
        // the reset ones.
        FilterBrowserForm::reset_sampling_settings(*thumbnails);
    }
    controls.refresh_values(false);
    update_settings_controls();
    // A root map of another type gives null here, and the lighting page then keeps the values it
    // shows. The change event is muted while the page is filled, so that setting the controls does
    // not count as an edit by the user.
    if (const auto* root = dynamic_cast<const PVNLib::RootComponent*>(&manager.get_component_manager().get_root_map()))
        FilterControlsParts::muted(m_side.lighting->m_on_change, [&] {
            m_side.lighting->set_lighting_settings(root->get_lighting_settings(), false);
        });
    controls.get_randomize_control().validate_randomize_preset(false);
    m_side.presets->set_enabled(true);
    m_library.render_waiting_thumbnails();
    manager.set_enabled(allow_render_preview(m_window.services()));
    m_documents.enable_image_commands(true);
    controls.request_thumbnails(false);
    // A preset made on another built-in picture shows on it.
    if (m_documents.preset_needs_other_preview_image(chosen_preset_image))
        m_image_commands.load_source_image(chosen_preset_image, BrowserImagesArea::main_image, false);
    else
        m_tabs.restart_after_change();
    // Reached after either branch above, so waiting requests start from a finished preset change
    // and not from the middle of one.
    m_commands.process_pending_requests();
}

void BrowserControlsArea::on_preset_added(const Zelk::Events::BaseEventArgs& arguments)
{
    m_window.count_handled_event();
    BrowserFormParts::run_reporting_failure(m_window.get_form(), [&] {
        check_filter_loaded();
        const auto& request = *Zelk::checked_cast<FilterPresetsPanel::AddPresetEventArgs>(&arguments);
        // The action is a local that makes its change through redo and ends with the handler;
        // nothing here keeps it for a later undo.
        AddPresetAction action(m_side.presets, static_cast<std::int32_t>(request.m_index), current_preset());
        action.redo();
        PVNCommon::Preferences& preferences = m_window.services().get_preferences();
        // The order matters: the new preset is counted before the tip is tested, so the test
        // already includes it, and the count is saved whether or not the tip is due.
        preferences.count_added_preset();
        preferences.save();
        if (preferences.is_preset_notes_tip_due())
            m_notices.add_notice(NoticeTexts::preset_notes());
    });
}

void BrowserControlsArea::on_preset_updated(const Zelk::Events::BaseEventArgs& arguments)
{
    m_window.count_handled_event();
    BrowserFormParts::run_reporting_failure(m_window.get_form(), [&] {
        check_filter_loaded();
        const auto& request = *Zelk::checked_cast<FilterPresetsPanel::UpdatePresetEventArgs>(&arguments);
        // A copy, not a reference: the action needs the old values after redo has replaced the
        // preset at this index.
        const PVNLib::Preset old_preset = m_documents.get_active_document()->get_filter()->get_preset(request.m_index);
        PVNLib::Preset new_preset = current_preset();
        // The rendering manager fills a newly made preset, so the notes are carried over from the
        // replaced one; without this line an update could lose the user's text.
        new_preset.set_notes(old_preset.get_notes());
        UpdatePresetAction action(m_side.presets, static_cast<std::int32_t>(request.m_index), old_preset, new_preset,
                                  m_documents.get_active_document()->get_rendering_manager()->has_images_to_load());
        action.redo();
        // The list's thumbnails show preset 0.
        if (request.m_index == 0)
            m_library.repaint_filter_row(m_documents.get_active_document()->get_filter());
    });
}

void BrowserControlsArea::on_presets_deleted(const Zelk::Events::BaseEventArgs& arguments)
{
    m_window.count_handled_event();
    BrowserFormParts::run_reporting_failure(m_window.get_form(), [&] {
        check_filter_loaded();
        const auto& request = *Zelk::checked_cast<FilterPresetsPanel::DeletePresetsEventArgs>(&arguments);
        // All presets are collected first and deleted by a single redo, because the indexes refer
        // to the list as it was when the event came. For indexes 1 and 3, deleting 1 at once would
        // move the other preset to 2, and reading 3 would then give the wrong one.
        DeletePresetAction action(m_side.presets);
        for (const std::uint32_t index : request.m_indexes)
            action.add_preset(static_cast<std::int32_t>(index),
                              m_documents.get_active_document()->get_filter()->get_preset(index));
        action.redo();
        m_commands.process_pending_requests();
    });
}

void BrowserControlsArea::on_presets_reordered(const Zelk::Events::BaseEventArgs& arguments)
{
    m_window.count_handled_event();
    BrowserFormParts::run_reporting_failure(m_window.get_form(), [&] {
        check_filter_loaded();
        const auto& request = *Zelk::checked_cast<FilterPresetsPanel::ChangePresetsOrderEventArgs>(&arguments);
        // The action receives both orders, the one to restore and the new one; this handler only
        // applies the new one.
        ChangePresetsOrderAction action(m_side.presets, request.m_restore_order, request.m_new_order);
        action.redo();
    });
}

void BrowserControlsArea::on_presets_dialog_closed(const Zelk::Events::BaseEventArgs&)
{
    m_window.count_handled_event();
    // Requests that came while the notes dialog ran are taken now.
    BrowserFormParts::run_reporting_failure(m_window.get_form(), [&] { m_commands.process_pending_requests(); });
}

void BrowserControlsArea::on_preset_thumbnail_exception(const Zelk::Events::BaseEventArgs& arguments)
{
    m_window.count_handled_event();
    // A failure of the filter's own content shows in the thumbnail; any other is the kernel's to report.
    const auto* failure = dynamic_cast<const PVNLib::RenderExceptionEventArgs*>(&arguments);
    // Arguments of any other event type give a null pointer and are ignored as well, so only a
    // render failure outside the filter's workflow goes on to the kernel.
    if (failure == nullptr || dynamic_cast<const PVNLib::RenderWorkflowException*>(&failure->exception) != nullptr)
        return;
    Zelk::Kernel::handle_caught_exception(failure->exception);
}

void BrowserControlsArea::on_lighting_lock_changed(const Controls::ControlNotificationEventArgs&)
{
    m_window.count_handled_event();
    BrowserFormParts::run_reporting_failure(m_window.get_form(), [&] {
        check_filter_loaded();
        // A reference into the active filter, so the setters below change the filter's own locks.
        PVNLib::LocksInfo& locks = m_documents.get_active_document()->get_filter()->get_locks();
        const PVNLib::LightingLocks shown = m_side.lighting->get_locks();
        // The changed mark is set only on a real difference, so an event that leaves the locks as
        // they were does not mark the filter as changed.
        if (shown != locks.get_lighting_locks())
        {
            locks.set_lighting_locks(shown);
            locks.set_changed(true);
        }
        m_side.filter_controls->get_randomize_control().validate_randomize_preset(false);
    });
}

void BrowserControlsArea::on_side_tab_changed(const Controls::ControlNotificationEventArgs&)
{
    m_window.count_handled_event();
    const Controls::Panel* page = m_side.side_tabs->get_selected_panel();
    // Updated even when there is no project to store the page in.
    m_side.lighting_page_selected = page == m_side.lighting_panel;
    // The order of this array defines the stored number, which starts at 1: presets 1, settings 2,
    // lighting 3, about 4. Reordering it would make projects already saved open on another page. A
    // page not found here leaves the stored number alone.
    const Controls::Panel* pages[] = {m_side.presets_panel, m_side.settings_panel, m_side.lighting_panel,
                                      m_side.about_panel};
    if (XProject* project = m_window.application().get_project())
        for (std::uint32_t index = 0; index < 4; ++index)
            if (pages[index] == page)
                project->set_filter_settings_tab_index(index + 1);
}

void BrowserControlsArea::set_no_documents(bool on)
{
    // Passed on at each call, even a repeated one; the rest below runs only when the state really
    // changes.
    m_documents.set_no_documents(on);
    if (no_documents_shown == on)
        return;
    no_documents_shown = on;
    m_library.get_panel()->set_visible(!on);
    if (m_frame.no_document_link != nullptr)
        m_frame.no_document_link->set_visible(on);
    // These controls are used without a null test, unlike the link above and the artboards list
    // below, so they must exist before the first change of state.
    for (Controls::Control* control : std::initializer_list<Controls::Control*>{
             m_documents.get_filter_editor_button(), m_documents.get_tool_buttons(),
             m_documents.get_download_filters_link(), m_documents.get_filter_library_link()})
        control->set_enabled(!on);
    // One-way steps: when a document comes back, this method does not show the strip again or
    // enable these two controls.
    if (on)
    {
        m_documents.get_render_strip()->hide();
        if (m_frame.artboards_list != nullptr)
            m_frame.artboards_list->model().clear_selection();
        m_documents.get_show_original_check()->set_enabled(false);
        m_documents.get_actual_pixels_button()->set_enabled(false);
    }
    // Needs an open document, a current item and a filter storage that is not empty. With a
    // document open but no item selected, the button stays disabled.
    m_documents.get_apply_button()->set_enabled(!on && m_navigation.find_current_item() != nullptr &&
                                                !m_window.get_visual().get_filter_storage().is_empty());
    m_commands.update_commands();
    m_window.get_form().invalidate();
}

void BrowserControlsArea::on_layout_changed()
{
    BrowserSideTabs& side = m_side;
    Controls::Panel* filters = m_library.get_filters_area();
    if (side.side_tabs_panel == nullptr || side.side_tabs_splitter == nullptr || filters == nullptr)
        return;
    // Side pages lower than they are kept take the height from the filters area, which keeps its least height:
    // their top edge, the splitter and the filters area's bottom edge move up together. Taller side pages give the
    // area back what it gave before they grow on. A top edge moved by the splitter (a drag, a stored place) gives
    // the area its own height: nothing is owed to it any more. The pages end at the column's bottom, set here
    // rather than left to their anchors, which lose what a column lower than the pages' least height took.
    const Controls::ControlRect panel = side.side_tabs_panel->get_bounds();
    // given_top is the top edge this method set last. If it was 400 and the panel is still at 400,
    // the debt in taken stands; if a drag moved it to 350, the debt is cleared.
    if (panel.top != side.given_top)
        side.taken = 0;
    const double bottom = m_library.get_panel()->get_client_rect().height();
    const Controls::ControlRect area = filters->get_bounds();
    // The first argument is the height the side pages have now: with the column's bottom at 800
    // and the panel's top at 500 it is 300. A shift.up of 40 then gives a top of 460 and a height
    // of 340; a negative value moves the edges down.
    const LibrarySplit::SideShift shift = LibrarySplit::side_shift(bottom - panel.top, area.height(), side.taken);
    side.taken = shift.taken;
    const double top = panel.top - shift.up;
    // Stored before any bounds are set, so if setting them leads back into this method, the new
    // top is recognised as its own and not as a drag.
    side.given_top = top;
    // Writes bounds only when they differ, so a pass that changes nothing does not set off further
    // layout work.
    const auto put = [](Controls::ChildControl& control, const Controls::ControlRect& bounds) {
        if (control.get_bounds() != bounds)
            control.set_bounds(bounds);
    };
    // The bottom edge never comes closer to the top than SIDE_LEAST, so in a very low column the
    // pages reach past its bottom instead of shrinking further.
    put(*side.side_tabs_panel, {panel.left, top, panel.right, std::max(bottom, top + LibrarySplit::SIDE_LEAST)});
    const Controls::ControlRect splitter = side.side_tabs_splitter->get_bounds();
    put(*side.side_tabs_splitter, {splitter.left, splitter.top - shift.up, splitter.right, splitter.bottom - shift.up});
    // Only the bottom edge moves, by the same amount as the splitter, so the gap between the two
    // stays as it was.
    put(*filters, {area.left, area.top, area.right, area.bottom - shift.up});
}

} // namespace PVN
