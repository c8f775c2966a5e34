// The form's property changes: every edit of an item's property is one undo step, built by the window-free
// command over the master copy and carried into the copies by the form's operations.
#include "Application/Editor/FilterEditorForm.h"

#include "Application/Editor/PropertyChangeCommand.h"
#include "Application/Panels/FilterPresetsPanel.h"

#include "PVNLib/Filters/FilterInfo.h"
#include "PVNLib/Graph/ExportChannels.h"
#include "PVNLib/Rendering/RenderingManager.h"

namespace PVN
{

void FilterEditorForm::set_filter_item_property(PVNLib::FilterItem& item, const PVNLib::Property& old_value,
                                                const PVNLib::Property& new_value, bool forward_flag)
{
    PropertyChangeCommand::Context context;
    context.form = this;
    context.manager = &m_thumbnails_manager->get_component_manager();
    context.undo = &m_undo;
    context.workspace = m_controls.workspace;
    context.filter = m_filter_info.get();
    context.presets = m_presets.get();
    context.initial = m_property_edit.initial ? &*m_property_edit.initial : nullptr;
    context.channels = [this] {
        const EditorChannelsState now = current_channels();
        return PropertyChangeCommand::Channels{m_preview_manager->get_settings(true).channels, now.shown, now.rendered};
    };
    context.export_channels = [](const PVNLib::RenderingSettings::ChannelsSettings& settings) {
        // The first channel of the setting's list and all of them.
        PVNLib::ExportRenderingInfo::ChannelList list;
        PVNLib::ExportRenderingInfo::list_export_channels(settings, list);
        std::uint64_t all = 0;
        for (const auto& entry : list)
            all |= entry.first;
        return std::pair<std::uint64_t, std::uint64_t>(list.empty() ? 1 : list.front().first, all);
    };
    PropertyChangeCommand(context).set_filter_item_property(item, old_value, new_value, forward_flag);
}

void FilterEditorForm::collect_initial_properties(PVNLib::FilterItem& item, const PVNLib::Property& property)
{
    if (!m_property_edit.initial)
        m_property_edit.initial.emplace();
    PropertyChangeCommand::collect_initial_properties(*m_property_edit.initial, item, property);
}

void FilterEditorForm::clear_initial_properties()
{
    m_property_edit.initial.reset();
}

} // namespace PVN
