// The main window's render channels: the preset's channel, the channels button and its menu in the render strip,
// the channel chosen and the channels configuration.
#include "Application/Browser/FilterBrowserForm.h"
#include "Application/Browser/BrowserFormParts.h"

#include "Application/Browser/BrowserImagesArea.h"
#include "Application/Browser/BrowserMenuIds.h"
#include "Application/Browser/BrowserRenderStrip.h"
#include "Application/Browser/DocumentChannels.h"
#include "Application/Browser/PresetPictureRule.h"
#include "Application/Dialogs/ConfigureChannelsForm.h"
#include "Application/Documents/Model/Artboard.h"
#include "Application/Documents/Model/Document.h"
#include "Application/Documents/Model/XProject.h"
#include "Application/Documents/Rendering/PreviewRenderingStorage.h"
#include "Application/Documents/Views/DocumentView.h"
#include "Application/Documents/Views/DocumentsViewControl.h"
#include "Application/Panels/LightingSettingsPanel.h"
#include "Application/Services/BrowserApplication.h"
#include "Application/Services/ServicesHost.h"

#include "Controls/Preview/FilterPreview.h"

#include "PVNCommon/Preferences/Preferences.h"

#include "PVNLib/DataExchange/DataExchange.h"
#include "PVNLib/Filters/Preset.h"
#include "PVNLib/Filters/StandardImages.h"
#include "PVNLib/Graph/ComponentManager.h"
#include "PVNLib/Graph/ExportChannels.h"
#include "PVNLib/Graph/RootComponent.h"
#include "PVNLib/Rendering/RenderingManager.h"

#include "Zelk_Core/Exception.h"
#include "Zelk_Core/Strings.h"

namespace PVN
{

namespace Ids = BrowserMenuIds;
using namespace BrowserFormParts;
using namespace DocumentChannels;

// Needs an active document that has a rendering manager. The preset's map type is turned into a
// channel mask, which becomes the set's current channel and joins its offered ones.
void BrowserDocumentsArea::apply_preset_channel(const PVNLib::Preset& preset)
{
    Document& document = *active;
    PVNLib::RenderingManager& manager = *document.get_rendering_manager();
    Document::ChannelSet& entry = current_channel_set(document);
    fill_offered_channels(document, entry);
    // A 2D filter without lighting keeps its channel; any other shows the preset's and offers it.
    const PVNLib::Map& root_map = manager.get_component_manager().get_root_map();
    const auto* root = dynamic_cast<const PVNLib::RootComponent*>(&root_map);
    if (root == nullptr)
        throw Zelk::StateError(Zelk::Strings::format(L"Unexpected root component type %ls in rendering manager %p.",
                                                     Zelk::describe_object(&root_map).c_str(),
                                                     static_cast<const void*>(&manager)));
    if (root->get_filter_type() == 0)
        return;
    const std::uint64_t chosen = PVNLib::ExportRenderingInfo::ExportChannelInfo::get_channel_mask(
        static_cast<std::int32_t>(preset.get_settings().m_map_type));
    // A map type without a channel mask leaves the current channel and the offered ones as they
    // are.
    if (chosen == 0)
        return;
    // Compared before the current channel is overwritten, since afterwards the two would be equal
    // and the strip would not be rebuilt.
    const bool changed = chosen != entry.current;
    entry.current = chosen;
    // The offered channels are a bit mask, so adding 4 to an offered 1 gives 5, and adding a
    // channel already in it changes nothing.
    entry.mask |= chosen;
    if (document.get_preview_storage() != nullptr)
        document.get_preview_storage()->set_export_channels(entry.mask);
    // The strip and the preview show the preset's channel, also where the caller rebuilt them before.
    if (changed)
        rebuild_channel_controls();
}

// Without an active document there is no picture to compare, so the answer is false. Otherwise the
// rule decides from the data exchange being local, the document's standard image and the preset's.
bool BrowserDocumentsArea::preset_needs_other_preview_image(const std::wstring& preset_image) const
{
    if (active == nullptr)
        return false;
    return PresetPictureRule::needs_other_picture(m_window.application().get_data_exchange().is_local(),
                                                  active->get_standard_image_id(), preset_image);
}

// Brings the strip, the lighting page, the result storage and the preview in line with the active
// document's channel set. The list of offered masks is cleared before the readiness check, so a
// document that is not ready leaves no positions from the former one behind.
void BrowserDocumentsArea::rebuild_channel_controls()
{
    render_strip->hide();
    offered_channels.clear();
    if (!is_render_ready())
        return;
    PVNLib::ExportRenderingInfo::ChannelList channels;
    active->get_rendering_manager()->get_export_channels(channels);
    const Document::ChannelSet& entry = current_channel_set(*active);
    std::vector<BrowserRenderStrip::Channel> offered;
    std::size_t selected = 0;
    bool needs_lighting = false;
    for (const auto& [mask, info] : channels)
    {
        // A channel counts as offered only when all of its bits are in the set's mask: with a mask
        // of 5, a channel of 4 passes, while 6 is skipped because 5 & 6 is 4.
        if ((entry.mask & mask) != mask)
            continue;
        // Taken before the channel is appended, so the size is the index it is about to get. The
        // first entry stays selected when the current channel is not in the list.
        if (mask == entry.current)
            selected = offered.size();
        needs_lighting = needs_lighting || info.UsesOcclusion;
        // Both lists grow together, which lets the handlers below turn a position in the strip
        // back into a channel mask.
        offered_channels.push_back(mask);
        offered.push_back({info.DisplayName, info.AdditionalInfo.empty() ? info.DisplayName : info.AdditionalInfo});
    }
    // The lighting page's occlusion controls serve an offered channel that holds occlusion.
    if (m_side.lighting != nullptr)
        m_side.lighting->set_occlusion_required(needs_lighting);
    render_strip->show_channels(offered, selected);
    m_tabs.layout_render_strip(true);
    // With render previews allowed the preview renders every offered channel, so that each one shows at once when
    // chosen. A new mask replaces the result caches a running render writes into: the render stops first and
    // starts again over the new caches.
    PreviewRenderingStorage* storage = active->get_preview_storage();
    // Equal masks skip the restart, so a rebuild that changes nothing in the offered channels does
    // not interrupt a running render.
    if (storage != nullptr && m_window.services().get_preferences().get_allow_render_preview() &&
        storage->get_export_channels() != entry.mask)
    {
        PVNLib::RenderingManager& manager = *active->get_rendering_manager();
        manager.stop_rendering();
        storage->set_export_channels(entry.mask);
        manager.start_rendering();
    }
    if (DocumentView* view = this->documents_view->find_view(active))
    {
        // One repaint for the passes, the chosen one and its label together.
        Controls::FilterPreview& preview = *view->get_preview();
        preview.begin_update();
        try
        {
            preview.set_channels(entry.mask, entry.current,
                                 channel_name(*active->get_rendering_manager(), entry.current));
        }
        catch (...)
        {
            // Updates are ended on the failure path too, to keep the begin and end calls paired
            // before the exception goes on.
            preview.end_update();
            throw;
        }
        preview.end_update();
    }
}

// Translates the list position into its channel mask. The position is checked against the present
// list, so one beyond its end is ignored, as is any choice while the document is not ready.
void BrowserDocumentsArea::on_channel_combo_changed(std::size_t position)
{
    m_window.count_handled_event();
    run_reporting_failure(m_window.get_form(), [&] {
        m_window.probe_work(L"channel combo changed");
        if (is_render_ready() && position < offered_channels.size())
            m_tabs.select_render_channel(offered_channels[position], true);
    });
}

// Does for the segments what the drop-down list's handler does, through the same list of offered
// masks.
void BrowserDocumentsArea::on_channel_segment_changed(std::size_t position)
{
    m_window.count_handled_event();
    run_reporting_failure(m_window.get_form(), [&] {
        m_window.probe_work(L"channel segment changed");
        if (is_render_ready() && position < offered_channels.size())
            m_tabs.select_render_channel(offered_channels[position], true);
    });
}

void FilterBrowserForm::on_configure_channels(const Controls::ControlNotificationEventArgs&)
{
    ++m_handled_events;
    run_reporting_failure(*m_form, [&] {
        probe_work(L"channels button");
        configure_channels();
    });
}

// Switches the active document to a channel. One already offered only needs the preview and the
// strip's selection moved; a new one widens the mask, rebuilds the strip and renders again.
void FilterBrowserForm::select_render_channel(std::uint64_t channel, bool)
{
    if (!m_documents.is_render_ready())
        return;
    const std::size_t set = static_cast<std::size_t>(m_documents.active->get_channels_settings().set);
    // The checked access throws for a set number outside the document's sets instead of reading
    // past them.
    Document::ChannelSet& entry = m_documents.active->get_channel_sets().at(set);
    if (entry.current == channel)
    {
        // Choosing the channel already shown skips the use note and the rendering, but waiting
        // requests are still taken.
        process_pending_requests();
        return;
    }
    PVNLib::RenderingManager& manager = *m_documents.active->get_rendering_manager();
    // Must be evaluated before the mask is widened below; afterwards the test would hold for every
    // channel and a new one would never be rendered.
    const bool offered = (entry.mask & channel) == channel;
    entry.current = channel;
    entry.mask |= channel;
    m_documents.note_filter_use();
    DocumentView* view = m_documents.documents_view->find_view(m_documents.active);
    if (!offered)
    {
        // A channel that was not rendered yet: render the offered ones again with it.
        manager.stop_rendering();
        m_documents.active->get_preview_storage()->set_export_channels(entry.mask);
    }
    // The preview gets the channel whether or not it was offered; a document without a view just
    // skips this step.
    if (view != nullptr)
        view->get_preview()->set_channels(entry.mask, channel, channel_name(manager, channel));
    if (offered)
    {
        // The strip selects by position, so the mask is looked up in the list that the last
        // rebuild filled.
        const auto position =
            std::find(m_documents.offered_channels.begin(), m_documents.offered_channels.end(), channel);
        m_documents.render_strip->select_channel(
            static_cast<std::size_t>(position - m_documents.offered_channels.begin()));
    }
    else
    {
        // The storage already took the widened mask above. The rebuild puts the new channel into
        // the strip, and the restart after it renders without keeping earlier results.
        m_documents.rebuild_channel_controls();
        restart_preview(false);
    }
    process_pending_requests();
}

// Lets the user edit the channel set in a dialog and applies the outcome in one go. The dialog
// works on local copies, so the document stays untouched until it is accepted.
void FilterBrowserForm::configure_channels()
{
    if (!m_documents.is_render_ready())
        return;
    PVNLib::RenderingSettings::ChannelsSettings settings = m_documents.active->get_channels_settings();
    const Document::ChannelSet& current =
        m_documents.active->get_channel_sets().at(static_cast<std::size_t>(settings.set));
    std::uint64_t mask = current.mask;
    std::uint64_t active = current.current;
    ConfigureChannelsForm dialog(m_form.get(), m_services.get_preferences(), m_services.get_help_manager());
    Zelk::DeferredException deferred;
    // Work, release and pending requests run as separate deferred steps, so a failure in the first
    // does not skip the other two and is raised at the end.
    deferred.run([&] {
        // This return leaves only the lambda: a dismissed dialog is still released and the pending
        // requests are still processed.
        if (!dialog.execute(mask, active, settings))
            return;
        PVNLib::RenderingManager& manager = *m_documents.active->get_rendering_manager();
        // The render is stopped before the settings and the storage's mask change under it; the
        // restart at the end of this step begins it again.
        manager.stop_rendering();
        m_documents.active->set_channels_settings(settings);
        // The set is looked up again by the number the settings hold after the dialog, because the
        // reference taken before it belongs to the set that was in use then.
        Document::ChannelSet& entry = m_documents.active->get_channel_sets().at(static_cast<std::size_t>(settings.set));
        entry.mask = mask;
        entry.current = active;
        entry.initialised = true;
        // A project's filter keeps its session in the artboard, which the project file stores.
        if (m_documents.store_session_of(*m_documents.active))
        {
            m_documents.active->get_artboard()->get_project()->mark_modified();
            update_caption();
        }
        m_documents.active->get_preview_storage()->set_export_channels(mask);
        if (DocumentView* view = m_documents.documents_view->find_view(m_documents.active))
            view->get_preview()->set_channels(mask, active, channel_name(manager, active));
        m_documents.rebuild_channel_controls();
        restart_preview(false);
    });
    deferred.run([&] { dialog.release(); });
    // Open requests that came while the dialog ran are taken now, whatever the dialog's end.
    deferred.run([&] { process_pending_requests(); });
    deferred.raise_if_any();
}

// The Save/Apply button's left edge is the limit the strip has to keep clear of.
void FilterBrowserForm::layout_render_strip(bool force)
{
    m_documents.render_strip->layout(m_documents.apply_button->get_bounds().left, force);
}

} // namespace PVN
