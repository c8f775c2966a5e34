// The unit in which the filter editor copies, pastes, deletes and restores sets of components: one
// snapshot per component in a fixed order, re-created, replayed and deleted once per parent group.
// Paste gives the copies fresh names, classes, group ids and places (override mode); undo and redo
// re-create them exactly under their captured names (exact mode).
#pragma once

#include "Application/Workspace/ComponentSnapshot.h"

#include <cstdint>
#include <map>
#include <memory>
#include <optional>
#include <set>
#include <string>
#include <vector>

namespace PVN
{

class ComponentSnapshotsList
{
public:
    using NameEntries = ComponentSnapshot::NameEntries;
    using NameTable = std::map<std::wstring, std::wstring>;

    enum OverrideFlags : int32_t
    {
        OVERRIDE_NAMES = 1,
        OVERRIDE_CUSTOM_CLASSES = 2,
        OVERRIDE_GROUP_IDS = 4,
        OVERRIDE_RECTANGLES = 8,
    };

    struct OverrideInfo
    {
        bool override_mode = false;
        PVNLib::ComponentManager* component_manager = nullptr;
        std::set<std::wstring> parent_groups;
        double view_origin_x = 0.0;
        double view_origin_y = 0.0;
        double client_width = 0.0;
        double client_height = 0.0;
        uint32_t zoom_level = 0;
        bool left_to_right = false;
        double view_width = 0.0;
        double view_height = 0.0;
        int32_t paste_count = 0;
        int32_t override_flags = 0;
    };

    ComponentSnapshotsList(const NameEntries& names, PVNLib::ComponentManager& manager,
                           Controls::FilterEditor& workspace, const std::wstring& parent_group,
                           bool include_outside_connections, bool capture_all_property_kinds);
    ComponentSnapshotsList(const ComponentSnapshotsList& other);
    ComponentSnapshotsList& operator=(const ComponentSnapshotsList&) = delete;
    ~ComponentSnapshotsList();

    void set_override_info(const OverrideInfo& info);
    const OverrideInfo* get_override_info() const { return m_override.get(); }
    // Each makes or removes every component or none: one that fails takes back what it changed and passes on.
    void create_components(FilterEditorOperations& form);
    void delete_components(FilterEditorOperations& form);
    NameEntries get_component_names() const;
    void make_sub_commands_conditional();
    // The components of that class are re-created from this definition rather than the captured one.
    void use_custom_class(const PVNLib::CustomClassDefinition& definition);

    bool has_error() const { return !m_error.empty(); }
    const std::wstring& get_error_message() const;
    void set_error_message(const std::wstring& message);
    void clear_error_message() { m_error.clear(); }

    // Request handlers.
    void on_override_mode_request(ComponentSnapshot::OverrideModeRequestEventArgs& arguments);
    void on_name_request(ComponentSnapshot::NameRequestEventArgs& arguments);
    void on_custom_class_request(ComponentSnapshot::CustomClassRequestEventArgs& arguments);
    void on_group_name_request(ComponentSnapshot::GroupNameRequestEventArgs& arguments);
    void on_group_id_request(ComponentSnapshot::GroupIdRequestEventArgs& arguments);
    void on_rectangle_request(ComponentSnapshot::RectangleRequestEventArgs& arguments);

    // The name table: per parent group, the name under which each captured component exists there.
    const std::wstring* find_instance_name(const std::wstring& group, const std::wstring& base_name) const;
    const std::wstring& get_instance_name(const std::wstring& group, const std::wstring& base_name) const;
    void add_instance_name(const std::wstring& group, const std::wstring& base_name, const std::wstring& instance);
    void add_instance_names(const std::wstring& group, const NameTable& table);
    bool has_instance_name(const std::wstring& group, const std::wstring& base_name) const;
    const NameTable& get_instance_names(const std::wstring& group) const;
    const NameTable* find_instance_names(const std::wstring& group) const;
    void clear_instance_names() { m_instance_names.clear(); }

    const std::vector<std::unique_ptr<ComponentSnapshot>>& get_snapshots() const { return m_snapshots; }
    const std::wstring& get_parent_group_name() const { return m_parent_group; }
    const std::map<std::wstring, std::wstring>& get_class_overrides() const { return m_class_overrides; }

    // The capture order of the names: components before groups, components of groups before top-level
    // ones and grouped by the order of their groups, within a group controls first, components without
    // slaves before those with, consumers before their sources, then by name; inner groups before the
    // groups that hold them.
    static NameEntries order_components(const NameEntries& names, const PVNLib::ComponentManager& manager);

private:
    void bind_override_mode(ComponentSnapshot& snapshot);
    void bind_requests(ComponentSnapshot& snapshot);
    void build_exact_tables();
    void remove_created(FilterEditorOperations& form, const std::vector<std::wstring>& made,
                        const std::map<std::wstring, std::wstring>& classes_before) noexcept;
    void restore_deleted(FilterEditorOperations& form,
                         const std::vector<std::pair<std::wstring, ComponentSnapshot*>>& deleted) noexcept;
    std::wstring resolve_instance_name(const std::wstring& class_name, const std::wstring& name, int32_t slavery_type);

    NameEntries m_names;
    std::vector<std::unique_ptr<ComponentSnapshot>> m_snapshots;
    std::map<std::wstring, std::wstring> m_class_overrides;
    std::map<std::wstring, NameTable> m_instance_names;
    std::unique_ptr<OverrideInfo> m_override;
    std::wstring m_parent_group;
    std::wstring m_error;
    std::optional<std::pair<double, double>> m_paste_offset;
    std::wstring m_current_group;
    bool m_classes_replaced = false;
    bool m_hierarchy_loop = false;
    // The workspace's component manager, for the display names of classes that failed.
    PVNLib::ComponentManager* m_source_manager = nullptr;
};

} // namespace PVN
