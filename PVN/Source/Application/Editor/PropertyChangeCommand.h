// One undoable property change of a filter item in the editor, window-free: the change reaches the same item in
// every instance of its group's class (unless the property keeps it to one instance), cuts the inputs of a
// component whose interface changes, records the other properties that changed with it, the proxy inputs a
// control stands for, the filter type's channels, the factory presets and the controls order, and enters all of
// it as one step. Every part is applied as it is built; when a part fails, the parts already applied are undone
// in reverse and the failure passes on, so that the graph and the undo list are as they were.
#pragma once

#include "Application/Workspace/FilterEditorOperations.h"

#include "PVNLib/Core/Property.h"
#include "PVNLib/Graph/RenderingSettings.h"

#include <cstdint>
#include <functional>
#include <map>
#include <string>
#include <utility>
#include <vector>

namespace Controls
{
class FilterEditor;
}

namespace PVNLib
{
class ComponentManager;
class FilterComponent;
class FilterInfo;
class FilterItem;
class Preset;
class PresetSettings;
}

namespace PVN
{

class BaseAction;
class BatchAction;
class PresetsPanelOperations;
class UndoRedoList;

// The snapshot of an edit's items taken when it began, keyed by the item.
using InitialProperties = std::map<const PVNLib::FilterItem*, PVNLib::PropertiesList>;

class PropertyChangeCommand
{
public:
    // The editor's export channels: the settings, the mask of the channels shown and of those available.
    struct Channels
    {
        PVNLib::RenderingSettings::ChannelsSettings settings;
        std::uint64_t shown = 0;
        std::uint64_t available = 0;
    };
    struct Context
    {
        FilterEditorOperations* form = nullptr;
        // The master copy of the graph, which the command reads.
        PVNLib::ComponentManager* manager = nullptr;
        UndoRedoList* undo = nullptr;
        // Scrolled to the changed component on undo and redo; none: no viewport steps.
        Controls::FilterEditor* workspace = nullptr;
        // The edited filter: its controls order and factory presets.
        PVNLib::FilterInfo* filter = nullptr;
        PresetsPanelOperations* presets = nullptr;
        const InitialProperties* initial = nullptr;
        // The editor's channels now; the export channels of a channels setting (the first and all of them).
        std::function<Channels()> channels;
        std::function<std::pair<std::uint64_t, std::uint64_t>(const PVNLib::RenderingSettings::ChannelsSettings&)>
            export_channels;
    };

    explicit PropertyChangeCommand(const Context& context) : m_context(context) {}

    // Applies new_value and enters the change as one undo step. forward is handed to every change of a
    // renderable item; the presets and randomisation views take the change with it.
    void set_filter_item_property(PVNLib::FilterItem& item, const PVNLib::Property& old_value,
                                  const PVNLib::Property& new_value, bool forward);

    // Adds an item's snapshot for an edit that is starting (and, for a control's proxy property, the snapshots
    // of the group inputs it stands for in every instance).
    static void collect_initial_properties(InitialProperties& initial, PVNLib::FilterItem& item,
                                           const PVNLib::Property& property);

    // A preset's channel fields brought in line with the editor's channels settings: another channels type
    // takes the editor's type, set and variant and a shown channel the new set lacks becomes its lowest one (the
    // final image for type 0); a preset that shows channel 1 shows 0. True when anything changed.
    static bool adjust_preset_channels(PVNLib::PresetSettings& settings,
                                       const PVNLib::RenderingSettings::ChannelsSettings& editor);

    // Rebuilds the custom class of the named group from the group's current inputs and hands the change to add,
    // which applies it and enters it in the caller's batch.
    static void update_group_class_from_interface(FilterEditorOperations* form, PVNLib::ComponentManager& manager,
                                                  const std::wstring& group,
                                                  const std::function<void(BaseAction&)>& add);

private:
    class Steps;

    void change_filter_type(PVNLib::FilterComponent& root, const PVNLib::Property& old_value,
                            const PVNLib::Property& new_value, bool forward, Steps& steps, BatchAction& main);
    void change_item(PVNLib::FilterItem& item, const PVNLib::Property& old_value, const PVNLib::Property& new_value,
                     bool forward, Steps& steps, BatchAction& main, std::wstring& shown);
    void proxy_pass(PVNLib::FilterComponent& control, const PVNLib::Property& old_value,
                    const PVNLib::Property& new_value, bool forward, Steps& steps, BatchAction& main);
    void other_properties_pass(PVNLib::FilterItem& item, const PVNLib::Property& old_value, bool forward, Steps& steps,
                               BatchAction& outer);
    void update_presets(const std::vector<PVNLib::Preset>& copies, Steps& steps, BatchAction& outer);
    // The value of each input of the component, in the order of its interface.
    static std::vector<PVNLib::Property> input_values(PVNLib::FilterComponent& component);
    void disconnect_component_inputs(PVNLib::FilterComponent& component, Steps& steps, BatchAction& batch);
    void update_group_class_from_interface(const std::wstring& group, Steps& steps, BatchAction& batch);
    void wrap_and_add(BatchAction& main, const std::vector<PVNLib::Preset>* presets, PVNLib::FilterItem& item,
                      const PVNLib::Property& old_value, bool forward, const std::vector<std::wstring>* order,
                      const std::wstring& shown, Steps& steps);

    Context m_context;
};

} // namespace PVN
