// One filter's component graph: components by unique name, the root map, the shared curve preset
// graphs with their reference counts and the notification lock. Creates, names, removes and looks up
// components, loads the graph from a filter's items and writes it back, and answers the queries that
// look at the filter as a whole.
#pragma once

#include "PVNLib/Core/Version.h"
#include "PVNLib/Graph/ComponentInterfaceDescription.h"
#include "PVNLib/Graph/GroupInfo.h"

#include "Zelk_Core/Languages.h"
#include "Zelk_Core/Object.h"
#include "Zelk_Core/Threading.h"

#include <cstdint>
#include <functional>
#include <map>
#include <memory>
#include <optional>
#include <set>
#include <string>
#include <utility>
#include <vector>

namespace Zelk
{
class DeferredException;
}

namespace PVNLib
{

namespace Serialization
{
class DataItem;
}

class ConnectionPoint;
class ControlComponent;
class ControlsOrder;
class FilterComponent;
class LightingSettings;
class Map;
class PresetControls;
class Property;
class RenderableComponent;
class RootComponent;
class SamplableComponent;
class TheComponentDispatcher;

// Which kind of source an input takes.
enum SourceKind : int32_t
{
    SOURCE_KIND_MAP = 1,
    SOURCE_KIND_VALUE = 2,
    SOURCE_KIND_CURVE = 3,
};

class ComponentManager : public Zelk::Object, public virtual Zelk::Features::NonCopyable
{
public:
    using Components = std::map<std::wstring, FilterComponent*>;
    using GroupNames = std::map<std::wstring, ComponentGroupNames>;
    using ComponentCallback = std::function<void(FilterComponent& component)>;
    using ComponentSet = std::set<FilterComponent*>;
    using NameSet = std::set<std::wstring>;
    using PointSet = std::set<ConnectionPoint*>;
    using PointsByComponent = std::map<FilterComponent*, PointSet>;

    struct CurvePresetEntry
    {
        SamplableComponent* component = nullptr;
        int32_t references = 0;
    };
    using CurvePresetCache = std::map<std::wstring, CurvePresetEntry>;

    // Raises the notification lock for its own life. The unlock of a guard left by an exception never
    // throws, so a failing step cannot leave the lock raised.
    class NotificationGuard : public Zelk::Features::NonCopyable
    {
    public:
        explicit NotificationGuard(ComponentManager& manager);
        ~NotificationGuard();
        // Ends the guard early; returns the lock count after the unlock.
        int32_t unlock();

    private:
        ComponentManager* m_manager;
    };

    // Empty graph with its root map (class "Result" named "result").
    explicit ComponentManager(TheComponentDispatcher& dispatcher);
    // Blank filter: validates and registers the curve presets, then creates the root map.
    ComponentManager(TheComponentDispatcher& dispatcher, const Serialization::DataItem* curve_presets);
    // Loads the filter of a "Filter" item; the filter's custom classes are already in the dispatcher.
    ComponentManager(TheComponentDispatcher& dispatcher, const Serialization::DataItem* curve_presets,
                     const Serialization::DataItem& filter_item);
    ~ComponentManager() override;

    void release() override;
    void dispose() override;

    TheComponentDispatcher& get_component_dispatcher() { return m_dispatcher; }
    const TheComponentDispatcher& get_component_dispatcher() const { return m_dispatcher; }

    // Creation --------------------------------------------------------------------------------

    FilterComponent* create_component(const std::wstring& class_name, const std::wstring& name, bool service = false);
    FilterComponent* create_component(const std::wstring& class_name);
    RenderableComponent* create_renderable_component(const std::wstring& class_name, const std::wstring& name,
                                                     bool service);
    RenderableComponent* create_slave_component(const std::wstring& class_name, const std::wstring& name,
                                                const std::wstring& master_name);
    RenderableComponent* create_slave_component(const std::wstring& class_name, const std::wstring& master_name);
    RenderableComponent* create_service_component(const std::wstring& class_name);
    RenderableComponent* create_service_component(const std::wstring& class_name, const std::wstring& name);
    // Class from the item's name, name from its "id" (unless given); then the component reads the item.
    FilterComponent* create_component_from_item(const Serialization::DataItem& item);
    FilterComponent* create_component_from_item(const Serialization::DataItem& item, const std::wstring& name);

    // Names -----------------------------------------------------------------------------------

    std::wstring generate_component_name(const std::wstring& class_name, bool service = false) const;
    void generate_component_names(const std::wstring& class_name, bool service, uint32_t count, NameSet& names) const;
    // Empty for an empty group name; else a free local id of the group's names table.
    std::wstring generate_group_id(const std::wstring& class_name, const std::wstring& group_name) const;

    // Lookups ---------------------------------------------------------------------------------

    FilterComponent* get_component(const std::wstring& name) const;
    RenderableComponent* get_renderable_component(const std::wstring& name) const;
    bool has_component(const std::wstring& name) const;
    FilterComponent* find_component(const std::wstring& name) const;
    ConnectionPoint* get_connection_point(const std::wstring& component_name, const std::wstring& point_name) const;
    FilterComponent* find_component_of_class(const std::wstring& class_name) const;
    Map& get_root_map();
    const Map& get_root_map() const;
    // Components in name order.
    const Components& get_components() const { return m_components; }

    // Removal ---------------------------------------------------------------------------------

    void remove_component(const std::wstring& name);
    void remove_component(FilterComponent* component);
    // Removes the component and, recursively, every source connected to one of its visible inputs;
    // returns the position after the removed entry.
    Components::iterator remove_component_with_sources(const std::wstring& name);
    Components::iterator remove_component_with_sources(FilterComponent* component);

    // Curve presets ---------------------------------------------------------------------------

    bool is_curve_preset(const std::wstring& preset_id) const;
    // The preset's output component; takes one reference.
    SamplableComponent* get_curve_preset(const std::wstring& preset_id);
    SamplableComponent* attach_curve_preset(const std::wstring& preset_id, ConnectionPoint* point);
    bool has_curve_preset(const ConnectionPoint* point) const;
    void release_curve_preset(ConnectionPoint* point);
    void unreference_curve_preset(const std::wstring& preset_id);
    std::wstring get_curve_preset_name(const std::wstring& preset_id) const;
    // Reference count of a cached preset, -1 when it is not cached.
    int32_t get_curve_preset_references(const std::wstring& preset_id) const;

    // Notification lock -----------------------------------------------------------------------

    void lock_notifications() { ++m_notification_lock; }
    int32_t unlock_notifications();
    bool are_notifications_locked() const { return m_notification_lock > 0; }

    // One change passes along each connection once, however many paths lead to it: without this a reader
    // reached along many shared paths (a chain whose links read the one before on two inputs) would be told
    // once per path, doubling the work at every link. A wave lasts from the outermost notification to its end.
    void begin_change_wave();
    void end_change_wave();
    // True the first time the point is reached in the present wave.
    bool reach_in_change_wave(const ConnectionPoint* point);

    // Loading and saving ----------------------------------------------------------------------

    // Adds "Components" and "GroupNames" to the target item.
    void save(Serialization::DataItem& target_item) const;
    // Writes one component into a "Components" item as filter files hold it; false when its class
    // writes no item.
    bool store_component(Serialization::DataItem& components_item, const FilterComponent& component) const;
    // The top-level components (empty group name) or the members of one group, in name order.
    void for_each_component(const ComponentCallback& callback, bool skip_service, const std::wstring& group_name) const;
    // Creates the inner components of a group from its custom class; returns the lock count after the
    // group's own unlock.
    int32_t instantiate_group(const std::wstring& group_name);
    // Marks the sample caches of every samplable component and map control source stale, so that the next render
    // samples them again; returns the lock count after its own unlock.
    int32_t mark_samplables_changed();

    // Presets ---------------------------------------------------------------------------------

    // Sets the values of the controls connected to the root map from a preset's "Controls" item, then the
    // root component's lighting. Entries of unknown, unconnected or non-control components are passed over.
    void apply_preset(const Serialization::DataItem& controls, const LightingSettings& lighting);
    // Writes the values of every control connected to the root map into a "Controls" item and copies the
    // root component's lighting.
    void store_preset(Serialization::DataItem& controls, LightingSettings& lighting) const;
    // Brings a preset's "Controls" item in line with the current controls: entries of deleted controls are
    // dropped, the others adjusted by their control, connected controls without an entry added.
    void update_preset(PresetControls& preset);
    // Adds a control's entry to a "Controls" item as store_preset writes it, holding `value` (a "ControlValue"
    // property of the control) in place of the control's own value; the control is unchanged.
    void store_control_preset_value(Serialization::DataItem& controls, const ControlComponent& control,
                                    const Property& value) const;

    // Whole-filter queries --------------------------------------------------------------------

    bool has_discrete_components(const RenderableComponent* component = nullptr) const;
    bool has_sizable_components(const RenderableComponent* component = nullptr) const;
    bool has_randomizable_components(const RenderableComponent* component = nullptr) const;
    bool has_image_source_components(const RenderableComponent* component = nullptr) const;
    bool has_pixel_size_components(const RenderableComponent* component = nullptr) const;
    FilterType get_filter_type() const;
    // True when a not-seamless component reaches one of the filter's outputs.
    bool is_seamless_suppressed() const;
    bool has_connected_image() const;
    bool has_connected_selection() const;
    // True when a scriptable component's script is not marked safe.
    bool has_unsafe_scripts() const;
    // The codes of the problems that keep the filter from being submitted, in the order found.
    std::vector<int32_t> get_submission_warnings() const;
    uint64_t count_components_of_class(const std::wstring& class_name) const;
    void get_component_names_of_class(const std::wstring& class_name, NameSet& names) const;
    void get_components_of_class(const std::wstring& class_name, ComponentSet& components) const;

    // Controls --------------------------------------------------------------------------------

    // Replaces the names by those of every control connected to the root map, in the filter's order: the
    // given order (unknown names dropped, new controls appended by name), or by type, caption and name.
    void get_controls_order(std::vector<std::wstring>& names, bool automatic) const;
    // The filter's controls take the order: the list is brought in line with the connected controls in place
    // (as get_controls_order does), so that the controls are ordered by it, or automatically with the flag.
    void set_controls_order(std::vector<std::wstring>& order, bool automatic) const
    {
        get_controls_order(order, automatic);
    }
    // Per language, the captions of the connected controls in the filter's order, one per line.
    // The filter's order is its stored controls order and automatic flag.
    Zelk::LocalizedString get_controls_text(const ControlsOrder& info) const;
    uint64_t count_connected_controls() const;
    // The descriptor of a group input driven like the control, or none for a control that drives no input.
    static std::optional<ConnectionPointDescriptor> create_control_input_descriptor(const std::wstring& name,
                                                                                    const std::wstring& caption,
                                                                                    const ControlComponent& control);

    // Groups and selections -------------------------------------------------------------------

    void get_related_component_names(const std::wstring& name, uint32_t scope, NameSet& names) const;
    void get_related_components(const std::wstring& name, uint32_t scope, ComponentSet& components) const;
    void get_counterpart_names(const std::wstring& name, const std::vector<std::wstring>& groups, NameSet& names) const;
    void get_counterparts(const std::wstring& name, const std::vector<std::wstring>& groups,
                          ComponentSet& components) const;
    void get_counterpart_name_pairs(const std::wstring& first, const std::wstring& second,
                                    const std::vector<std::wstring>& groups,
                                    std::set<std::pair<std::wstring, std::wstring>>& pairs) const;
    ConnectionPoint* get_group_root_input(const std::wstring& group_name) const;
    bool is_group_root_connected(const std::wstring& group_name) const;
    std::wstring find_group_root_source(const std::wstring& group_name) const;
    Zelk::LocalizedString make_unique_group_caption(const Zelk::LocalizedString& caption) const;
    void collect_downstream_points(const RenderableComponent* component, PointSet& points, bool through_controls) const;
    static bool is_root_like(const FilterComponent* component);
    void count_selection_outputs(const ComponentSet& members, uint32_t& map_count, uint32_t& curve_count) const;
    static bool feeds_no_member(const ComponentSet& members, const FilterComponent* component);
    void collect_external_sources(const ComponentSet& members, PointsByComponent& sources) const;
    void collect_external_targets(const ComponentSet& members, PointsByComponent& targets) const;
    static uint64_t count_fed_components(const RenderableComponent* component);

private:
    void construct_blank(const Serialization::DataItem* curve_presets);
    void construct_loaded(const Serialization::DataItem* curve_presets, const Serialization::DataItem& filter_item);
    // Releases every stored component without removing it (a loaded filter starts from none).
    void release_stored_components();
    void create_root_map();
    // Releases and disposes a half-built manager; failures of that are logged, never raised.
    void abandon_construction() noexcept;

    void remove_entry(Components::iterator entry);
    void remove_component_entry(Components::iterator entry, bool with_sources);
    void remove_service_free_components(Zelk::DeferredException* deferred);
    void remove_unreferenced_presets(Zelk::DeferredException* deferred);

    void register_curve_presets(const Serialization::DataItem* curve_presets);
    SamplableComponent* build_curve_preset(const std::wstring& component_id);
    SamplableComponent* acquire_curve_preset(const std::wstring& preset_id);
    CurvePresetCache::iterator find_linked_preset(const std::wstring& preset_id);

    void read_group_names(const Serialization::DataItem& filter_item);
    void read_components(const Serialization::DataItem& components_item, const ComponentGroupNames* group_names,
                         const std::wstring& group_name, bool connect);

    bool has_perk(uint32_t byte, const RenderableComponent* component) const;
    // The control components connected to the root map (not looking through groups), in name order.
    std::vector<ControlComponent*> collect_connected_controls() const;
    // Adds a control's preset entry to a "Controls" item by its class's preset kind.
    void store_control_preset(Serialization::DataItem& controls, const ControlComponent& control,
                              const Property* value = nullptr) const;
    // The component "result" as the root component that holds the filter's lighting.
    RootComponent& get_lighting_root() const;

    TheComponentDispatcher& m_dispatcher;
    Components m_components;
    GroupNames m_group_names;
    Map* m_root_map = nullptr;
    const Serialization::DataItem* m_curve_presets = nullptr;
    std::map<std::wstring, Zelk::LocalizedString> m_curve_preset_names;
    CurvePresetCache m_curve_preset_cache;
    std::map<const ConnectionPoint*, std::wstring> m_curve_preset_links;
    mutable Zelk::Threading::Mutex m_mutex;
    int32_t m_notification_lock = 0;
    int32_t m_change_wave_depth = 0;
    std::set<const ConnectionPoint*> m_change_wave_reached;
};

// Which kind of source an input of a value type and flag word takes: 1 map, 2 value, 3 curve.
SourceKind get_source_kind(uint32_t value_type, uint32_t flags);
SourceKind get_source_kind(const ConnectionPoint& point);

} // namespace PVNLib
