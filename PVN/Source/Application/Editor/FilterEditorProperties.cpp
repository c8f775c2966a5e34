// The form's property changes: every edit of an item's property is one undo step, built by the window-free
// command over the master copy and carried into the copies by the form's operations.
#include "Application/Editor/FilterEditorForm.h"

#include "Application/Editor/PropertyChangeCommand.h"
#include "Application/Editors/MapControlValueConversion.h"
#include "Application/Panels/FilterPresetsPanel.h"

#include "Controls/Widgets/MappableControl.h"

#include "PVNLib/Filters/FilterInfo.h"
#include "PVNLib/Graph/ExportChannels.h"
#include "PVNLib/Graph/FilterItem.h"
#include "PVNLib/Rendering/RenderingManager.h"

#include "Zelk_Core/Exception.h"
#include "Zelk_Core/Object.h"
#include "Zelk_Core/Strings.h"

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

void FilterEditorForm::apply_map_control_value(PVNLib::FilterItem& item, const PVNLib::Property& descriptor,
                                               Controls::Control& control, bool commit)
{
    const auto& map = *Zelk::checked_cast<Controls::MappableControl>(&control);
    // A copy of the given value with the control's image and placement; its other fields stay as given.
    PVNLib::Property value = descriptor;
    const auto with_image = [&](PVNLib::MapControlImageSettings settings) {
        settings.set_input_image(map.get_image_name());
        settings.set_placement(to_model_placement(map.get_placement()));
        return settings;
    };
    switch (value.get_type())
    {
    case PVNLib::PROPERTY_COLOR_MAP:
    {
        PVNLib::ColorMapControlValue record = value.get_color_map_value();
        record.assign(with_image(record.get_settings()));
        value.set_color_map_value(record);
        break;
    }
    case PVNLib::PROPERTY_GRAYSCALE_MAP:
    {
        PVNLib::GrayscaleMapControlValue record = value.get_grayscale_map_value();
        record.assign(with_image(record.get_settings()));
        value.set_grayscale_map_value(record);
        break;
    }
    default:
        throw Zelk::RuntimeError(
            Zelk::Strings::format(L"Invalid final_property type = %d", static_cast<int>(value.get_type())));
    }
    if (!commit)
    {
        change_item_property(item, value, true);
        return;
    }
    // The step runs from the value the edit started with; an unchanged value records nothing.
    if (!descriptor.equals(value))
        set_filter_item_property(item, descriptor, value, true);
}

void FilterEditorForm::clear_initial_properties()
{
    m_property_edit.initial.reset();
}

} // namespace PVN
