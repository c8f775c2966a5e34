// The channels the editor's preview renders and shows: the render channel items, "Configure Channels..." and the
// setter the undoable channel changes call. The form keeps them, per channel set; the preview renders into the
// active document's result caches of the channels it offers.
#include "Application/Editor/FilterEditorForm.h"

#include "Application/Actions/BatchAction.h"
#include "Application/Actions/Settings/ExportChannelsSettingsChangeAction.h"
#include "Application/Actions/Settings/RenderExportChannelsChangeAction.h"
#include "Application/Dialogs/ConfigureChannelsForm.h"
#include "Application/Documents/Model/Document.h"
#include "Application/Documents/Model/DocumentServices.h"
#include "Application/Services/ServicesHost.h"
#include "Application/Documents/Rendering/EditorPreviewRenderingStorage.h"
#include "Application/Editor/EditorMenuRules.h"
#include "Application/Panels/LightingSettingsPanel.h"

#include "Controls/Preview/FilterPreview.h"

#include "PVNLib/Graph/ComponentManager.h"
#include "PVNLib/Graph/ExportChannels.h"
#include "PVNLib/Graph/FilterComponent.h"
#include "PVNLib/Rendering/RenderingManager.h"

#include "Zelk_Core/Exception.h"
#include "Zelk_Core/Strings.h"

namespace PVN
{

EditorChannelsState FilterEditorForm::current_channels() const
{
    return m_channels;
}

void FilterEditorForm::show_channels(std::uint64_t shown, std::uint64_t channels_mask)
{
    m_channels = {shown, channels_mask};
    // The editor's own memory of its channel set: the main window's channel sets stay as the main window left
    // them, whatever channels type the edited filter has now.
    m_channel_memory[m_channels_settings.set] = {channels_mask, shown, true};
    Document* document = m_document_services.get_active_document();
    if (!m_preview_manager || !m_preview_manager->has_filter() || !m_preview_storage || m_controls.preview == nullptr)
    {
        if (document != nullptr)
            document->set_export_channels(channels_mask);
        return;
    }
    if (!preview_channels_differ(channels_mask))
        set_preview_channels(shown, channels_mask);
    else
    {
        const bool rendering = m_preview_manager->has_rendering_storage();
        if (rendering)
            m_preview_manager->stop_rendering();
        set_preview_channels(shown, channels_mask);
        if (rendering)
            m_preview_area.start_preview();
    }
    // The lighting panel's occlusion controls serve a chosen channel that holds occlusion, also while the preview
    // shows another component than the root.
    if (LightingSettingsPanel* lighting = get_lighting_panel())
    {
        PVNLib::ExportRenderingInfo::ChannelList channels;
        m_preview_manager->get_export_channels(channels);
        bool occlusion = false;
        for (const auto& [mask, info] : channels)
            occlusion = occlusion || ((mask & channels_mask) == mask && info.UsesOcclusion);
        lighting->set_occlusion_required(occlusion);
    }
}

bool FilterEditorForm::preview_channels_differ(std::uint64_t channels_mask)
{
    // The root offers the filter's channels; any other component renders its own picture only. The preview
    // renders into the document's result caches of the offered channels.
    const std::uint64_t offered = is_preview_showing_root() ? channels_mask : 1;
    const Document* document = m_document_services.get_active_document();
    return m_controls.preview->get_channel_mask() != offered ||
           (document != nullptr && document->get_export_channels() != offered);
}

void FilterEditorForm::set_preview_channels(std::uint64_t shown, std::uint64_t channels_mask)
{
    const bool root = is_preview_showing_root();
    const std::uint64_t offered = root ? channels_mask : 1;
    const std::uint64_t active = root ? shown : 1;
    // The caption of a channel the filter offers; none for the main channel or one it does not offer.
    std::wstring caption;
    if (root)
    {
        const PVNLib::RenderingSettings::ChannelsSettings settings = m_preview_manager->get_settings(true).channels;
        PVNLib::ExportRenderingInfo::ChannelList listed;
        PVNLib::ExportRenderingInfo::list_export_channels(settings, listed);
        for (const auto& [mask, info] : listed)
            if (mask == active)
                caption = m_preview_manager->get_channel_label(settings, active, m_preview_storage->get_active_root());
    }
    if (!preview_channels_differ(channels_mask))
    {
        m_controls.preview->set_active_channel(active, caption);
        return;
    }
    m_preview_storage->set_export_channels(offered);
    m_controls.preview->set_channels(offered, active, caption);
}

void FilterEditorForm::select_render_channels(std::uint32_t id)
{
    const std::uint32_t index = id - RENDER_CHANNEL_FIRST;
    if (id < RENDER_CHANNEL_FIRST || index > 17)
        throw Zelk::ArgumentError(
            Zelk::Strings::format(L"Unexpected item id %i for render channels menu item.", static_cast<int>(id)));
    const EditorChannelsState now = current_channels();
    const std::uint64_t shown = std::uint64_t(1) << index;
    RenderExportChannelsChangeAction action(this, now.shown, shown, now.rendered, now.rendered);
    if (action.redo())
        m_undo.add(action);
}

void FilterEditorForm::configure_channels()
{
    if (!m_preview_manager || !m_preview_manager->has_filter())
        throw Zelk::StateError(L"The filter editor has no filter.");
    const EditorChannelsState now = current_channels();
    const PVNLib::RenderingSettings::ChannelsSettings before = m_channels_settings;
    std::uint64_t mask = now.rendered;
    std::uint64_t active = now.shown;
    PVNLib::RenderingSettings::ChannelsSettings settings = before;
    ConfigureChannelsForm dialog(m_form.get(), m_services.get_preferences(), m_services.get_help_manager());
    Zelk::DeferredException deferred;
    deferred.run([&] {
        if (!dialog.execute(mask, active, settings))
            return;
        if (m_preview_manager->has_rendering_storage())
            m_preview_manager->stop_rendering();
        BatchAction batch(this, BaseAction::Applied, true, BatchAction::Reverse);
        ExportChannelsSettingsChangeAction settings_change(this, before, settings);
        settings_change.redo();
        batch.add(settings_change);
        RenderExportChannelsChangeAction masks(this, now.shown, active, now.rendered, mask);
        masks.redo();
        batch.add(masks);
        m_undo.add(batch);
        m_preview_area.start_preview();
    });
    deferred.run([&] { dialog.release(); });
    deferred.raise_if_any();
}

} // namespace PVN
