// The channels the editor's preview renders and shows: the render channel items, "Configure Channels..." and the
// setter the undoable channel changes call. The active document's channel set keeps them, so that the preview
// renders into that document's result caches.
#include "Application/Editor/FilterEditorForm.h"

#include "Application/Actions/BatchAction.h"
#include "Application/Actions/Settings/ExportChannelsSettingsChangeAction.h"
#include "Application/Actions/Settings/RenderExportChannelsChangeAction.h"
#include "Application/Dialogs/ConfigureChannelsForm.h"
#include "Application/Documents/Model/Document.h"
#include "Application/Documents/Model/DocumentServices.h"
#include "Application/Documents/Rendering/EditorPreviewRenderingStorage.h"
#include "Application/Editor/EditorMenuRules.h"

#include "Controls/Preview/FilterPreview.h"

#include "PVNLib/Rendering/RenderingManager.h"

#include "Zelk_Core/Exception.h"
#include "Zelk_Core/Strings.h"

namespace PVN
{

EditorChannelsState FilterEditorForm::current_channels() const
{
    if (Document* document = DocumentServices::get().get_active_document())
    {
        const std::uint64_t rendered = document->get_export_channels();
        return {document->get_current_channel(), rendered != 0 ? rendered : m_channels.rendered};
    }
    return m_channels;
}

void FilterEditorForm::show_channels(std::uint64_t shown, std::uint64_t channels_mask)
{
    m_channels = {shown, channels_mask};
    const bool stop = m_preview_manager && m_preview_manager->has_rendering_storage();
    if (stop)
        m_preview_manager->stop_rendering();
    if (Document* document = DocumentServices::get().get_active_document())
    {
        // The set get_current_channel reads.
        Document::ChannelSet& entry =
            document->get_channel_sets().at(static_cast<std::size_t>(document->get_channels_settings().set));
        entry.current = shown;
        entry.mask = channels_mask;
        entry.initialised = true;
        if (document->get_export_channels() != channels_mask)
        {
            document->set_export_channels(channels_mask);
            document->update_result_caches();
        }
    }
    if (m_preview_storage)
        m_preview_storage->set_export_channels(channels_mask);
    if (m_controls.preview != nullptr)
        m_controls.preview->set_channels(channels_mask, shown, L"");
    if (stop)
        resume_rendering();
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
    const PVNLib::RenderingSettings::ChannelsSettings before = m_preview_manager->get_settings(true).channels;
    std::uint64_t mask = now.rendered;
    std::uint64_t active = now.shown;
    PVNLib::RenderingSettings::ChannelsSettings settings = before;
    ConfigureChannelsForm dialog(m_form.get());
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
        resume_rendering();
    });
    deferred.run([&] { dialog.release(); });
    deferred.raise_if_any();
}

} // namespace PVN
