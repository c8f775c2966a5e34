#include "Application/Workspace/ComponentSnapshotsList.h"

#include "Controls/Widgets/ScriptBasedControl.h"
#include "Controls/Workspace/FilterEditor.h"

#include "PVNLib/Graph/ClassInfo.h"
#include "PVNLib/Graph/ComponentDispatcher.h"
#include "PVNLib/Graph/ComponentManager.h"
#include "PVNLib/Graph/Controls/ControlComponent.h"
#include "PVNLib/Graph/CustomClassDefinition.h"
#include "PVNLib/Graph/FilterComponent.h"
#include "PVNLib/Graph/GroupInfo.h"

#include "Zelk_Core/Exception.h"
#include "Zelk_Core/Log.h"
#include "Zelk_Core/Strings.h"

#include <algorithm>
#include <cmath>
#include <functional>

namespace PVN
{

namespace
{

// Enclosing groups deeper than this can only come from a filter whose groups contain each other.
constexpr size_t max_group_depth = 256;

// The chain of groups enclosing a component, outermost first; a loop stops with an error instead of
// walking for ever.
std::vector<std::wstring> group_path(const PVNLib::ComponentManager& manager, const PVNLib::FilterComponent& component)
{
    std::vector<std::wstring> path;
    std::set<std::wstring> visited;
    std::wstring group = component.get_group_name();
    while (!group.empty())
    {
        if (!visited.insert(group).second || visited.size() > max_group_depth)
            throw Zelk::StateError(
                Zelk::Strings::format(L"The group '%ls' of component '%ls' is its own enclosing group.", group.c_str(),
                                      component.get_name().c_str()));
        path.insert(path.begin(), group);
        const PVNLib::FilterComponent* holder = manager.find_component(group);
        if (holder == nullptr)
            break;
        group = holder->get_group_name();
    }
    return path;
}

bool is_control(const PVNLib::FilterComponent& component)
{
    return dynamic_cast<const PVNLib::ControlComponent*>(&component) != nullptr;
}

// Orders the members of one group: controls first, then components without slaves, and within each
// tier consumers before their sources (a topological order), ties broken by name and then by the
// selected flag (unselected first).
std::vector<std::pair<std::wstring, bool>> order_members(const std::vector<std::pair<std::wstring, bool>>& members,
                                                         const PVNLib::ComponentManager& manager)
{
    auto tier = [&](const std::wstring& name) {
        const PVNLib::FilterComponent& component = *manager.get_component(name);
        return (is_control(component) ? 0 : 2) + (component.get_slaves_count() != 0 ? 1 : 0);
    };
    std::map<int, std::vector<std::pair<std::wstring, bool>>> tiers;
    for (const auto& member : members)
        tiers[tier(member.first)].push_back(member);
    std::vector<std::pair<std::wstring, bool>> result;
    for (auto& [level, entries] : tiers)
    {
        // An edge from a consumer to each source it reaches: the consumer comes first.
        const size_t n = entries.size();
        std::vector<std::vector<size_t>> after(n);
        std::vector<size_t> pending(n, 0);
        for (size_t a = 0; a < n; ++a)
            for (size_t b = 0; b < n; ++b)
            {
                if (a == b)
                    continue;
                const PVNLib::FilterComponent& source = *manager.get_component(entries[a].first);
                const PVNLib::FilterComponent& consumer = *manager.get_component(entries[b].first);
                if (dynamic_cast<const PVNLib::RenderableComponent*>(&consumer) != nullptr &&
                    source.is_connected_to(&consumer, false))
                {
                    after[b].push_back(a);
                    ++pending[a];
                }
            }
        std::vector<bool> done(n, false);
        auto before = [&](size_t a, size_t b) {
            if (entries[a].first != entries[b].first)
                return entries[a].first < entries[b].first;
            return !entries[a].second && entries[b].second;
        };
        for (size_t emitted = 0; emitted < n; ++emitted)
        {
            size_t pick = n;
            for (size_t i = 0; i < n; ++i)
                if (!done[i] && pending[i] == 0 && (pick == n || before(i, pick)))
                    pick = i;
            if (pick == n)
            {
                // A cycle in the connections (not possible in a valid graph): the rest by name.
                for (size_t i = 0; i < n; ++i)
                    if (!done[i] && (pick == n || before(i, pick)))
                        pick = i;
            }
            done[pick] = true;
            result.push_back(entries[pick]);
            for (size_t next : after[pick])
                if (pending[next] > 0)
                    --pending[next];
        }
    }
    return result;
}

} // namespace

ComponentSnapshotsList::NameEntries ComponentSnapshotsList::order_components(const NameEntries& names,
                                                                             const PVNLib::ComponentManager& manager)
{
    // The group tree of the names: for every scope (a group name, "" the top level) its direct member
    // groups and its own non-group entries.
    std::map<std::wstring, std::set<std::wstring>> child_groups;
    std::map<std::wstring, std::vector<std::pair<std::wstring, bool>>> own_components;
    std::map<std::wstring, std::vector<std::pair<std::wstring, bool>>> own_groups;
    for (const auto& entry : names)
    {
        const PVNLib::FilterComponent& component = *manager.get_component(entry.first);
        const std::vector<std::wstring> path = group_path(manager, component);
        std::wstring scope;
        for (const std::wstring& group : path)
        {
            child_groups[scope].insert(group);
            scope = group;
        }
        if (component.is_a_group())
        {
            own_groups[scope].push_back(entry);
            child_groups[scope].insert(entry.first);
        }
        else
            own_components[scope].push_back(entry);
    }
    // Sibling groups are ordered by the member rules.
    auto ordered_groups = [&](const std::wstring& scope) {
        std::vector<std::pair<std::wstring, bool>> groups;
        for (const std::wstring& group : child_groups[scope])
            groups.push_back({group, false});
        return order_members(groups, manager);
    };
    NameEntries components;
    NameEntries groups;
    std::set<std::wstring> visiting;
    std::function<void(const std::wstring&)> visit = [&](const std::wstring& scope) {
        if (!visiting.insert(scope).second || visiting.size() > max_group_depth * 64)
            throw Zelk::StateError(
                Zelk::Strings::format(L"The group '%ls' is its own enclosing group.", scope.c_str()));
        for (const auto& [group, unused] : ordered_groups(scope))
        {
            visit(group);
            for (const auto& entry : own_groups[scope])
                if (entry.first == group)
                    groups.push_back(entry);
        }
        for (const auto& entry : order_members(own_components[scope], manager))
            components.push_back(entry);
    };
    visit(std::wstring());
    components.insert(components.end(), groups.begin(), groups.end());
    return components;
}

// ------------------------------------------------------------------------------------------------
// Construction

ComponentSnapshotsList::ComponentSnapshotsList(const NameEntries& names, PVNLib::ComponentManager& manager,
                                               Controls::FilterEditor& workspace, const std::wstring& parent_group,
                                               bool include_outside_connections, bool capture_all_property_kinds)
    : m_names(names), m_parent_group(parent_group), m_source_manager(&manager)
{
    for (const auto& [name, selected] : order_components(names, manager))
    {
        m_snapshots.push_back(std::make_unique<ComponentSnapshot>(
            name, selected, manager, workspace, names, include_outside_connections, capture_all_property_kinds));
        bind_override_mode(*m_snapshots.back());
    }
}

ComponentSnapshotsList::ComponentSnapshotsList(const ComponentSnapshotsList& other)
    : m_names(other.m_names), m_class_overrides(other.m_class_overrides), m_instance_names(other.m_instance_names),
      m_override(other.m_override ? std::make_unique<OverrideInfo>(*other.m_override) : nullptr),
      m_parent_group(other.m_parent_group), m_paste_offset(other.m_paste_offset),
      m_current_group(other.m_current_group), m_classes_replaced(other.m_classes_replaced),
      m_hierarchy_loop(other.m_hierarchy_loop), m_source_manager(other.m_source_manager)
{
    for (const auto& snapshot : other.m_snapshots)
    {
        m_snapshots.push_back(std::make_unique<ComponentSnapshot>(*snapshot));
        bind_override_mode(*m_snapshots.back());
        if (m_override)
            bind_requests(*m_snapshots.back());
    }
}

ComponentSnapshotsList::~ComponentSnapshotsList() = default;

void ComponentSnapshotsList::bind_override_mode(ComponentSnapshot& snapshot)
{
    snapshot.override_mode_request.set_handler(
        Zelk::Events::make_invoke_adapter(this, &ComponentSnapshotsList::on_override_mode_request));
}

void ComponentSnapshotsList::bind_requests(ComponentSnapshot& snapshot)
{
    snapshot.custom_class_request.set_handler(
        Zelk::Events::make_invoke_adapter(this, &ComponentSnapshotsList::on_custom_class_request));
    snapshot.name_request.set_handler(
        Zelk::Events::make_invoke_adapter(this, &ComponentSnapshotsList::on_name_request));
    snapshot.group_name_request.set_handler(
        Zelk::Events::make_invoke_adapter(this, &ComponentSnapshotsList::on_group_name_request));
    snapshot.group_id_request.set_handler(
        Zelk::Events::make_invoke_adapter(this, &ComponentSnapshotsList::on_group_id_request));
    snapshot.rectangle_request.set_handler(
        Zelk::Events::make_invoke_adapter(this, &ComponentSnapshotsList::on_rectangle_request));
}

void ComponentSnapshotsList::set_override_info(const OverrideInfo& info)
{
    if (m_override)
        throw Zelk::StateError(L"Override info is already set for the component snapshot");
    if (info.parent_groups.empty())
        throw Zelk::ArgumentError(L"The list of parent groups cannot be empty");
    if (info.parent_groups.size() > 1 && info.parent_groups.begin()->empty())
        throw Zelk::ArgumentError(
            L"If the list of parent groups contains the empty group, it cannot contain anything else");
    m_override = std::make_unique<OverrideInfo>(info);
    if (!info.override_mode)
        build_exact_tables();
    for (auto& snapshot : m_snapshots)
        bind_requests(*snapshot);
}

void ComponentSnapshotsList::build_exact_tables()
{
    PVNLib::ComponentManager& manager = *m_override->component_manager;
    for (const std::wstring& parent : m_override->parent_groups)
    {
        NameTable table;
        for (auto snapshot = m_snapshots.rbegin(); snapshot != m_snapshots.rend(); ++snapshot)
        {
            std::wstring instance_group;
            if ((*snapshot)->get_group_name() == m_parent_group)
                instance_group = parent;
            else
            {
                auto found = table.find((*snapshot)->get_group_name());
                if (found == table.end())
                    throw Zelk::StateError(
                        Zelk::Strings::format(L"Unable to find parent group %ls in the current instance names",
                                              (*snapshot)->get_group_name().c_str()));
                instance_group = found->second;
            }
            std::wstring instance = (*snapshot)->get_base_name();
            if (!instance_group.empty())
                instance = manager.get_component(instance_group)
                               ->get_group_info()
                               .get_component_name((*snapshot)->get_name_in_group());
            table.emplace((*snapshot)->get_base_name(), instance);
        }
        add_instance_names(parent, table);
    }
}

// ------------------------------------------------------------------------------------------------
// Create and delete

void ComponentSnapshotsList::create_components(FilterEditorOperations& form)
{
    if (!m_override)
        throw Zelk::StateError(L"Unable to create snapshot components because override mode is not yet set.");
    m_classes_replaced = false;
    m_hierarchy_loop = false;
    m_error.clear();
    // A run that fails takes back what it made and what it added to the tables, so that the filter and a
    // later run find them as before.
    const std::map<std::wstring, NameTable> names_before = m_instance_names;
    const std::map<std::wstring, std::wstring> classes_before = m_class_overrides;
    std::vector<std::wstring> made;
    std::map<std::wstring, std::wstring> failures;
    try
    {
        for (const std::wstring& parent : m_override->parent_groups)
        {
            m_current_group = parent;
            for (auto snapshot = m_snapshots.rbegin(); snapshot != m_snapshots.rend(); ++snapshot)
            {
                if ((*snapshot)->create_component(form))
                {
                    made.push_back(get_instance_name(parent, (*snapshot)->get_base_name()));
                    continue;
                }
                failures[(*snapshot)->get_base_name()] = (*snapshot)->get_class_name();
                if (find_instance_name(parent, (*snapshot)->get_base_name()) == nullptr)
                    throw Zelk::StateError(
                        Zelk::Strings::format(L"Unable to find component name in the group %ls for the base name %ls",
                                              parent.c_str(), (*snapshot)->get_base_name().c_str()));
                m_instance_names[parent][(*snapshot)->get_base_name()].clear();
            }
            for (bool controls : {true, false})
                for (auto snapshot = m_snapshots.rbegin(); snapshot != m_snapshots.rend(); ++snapshot)
                    if (failures.count((*snapshot)->get_base_name()) == 0 && (*snapshot)->is_control() == controls)
                        (*snapshot)->execute_sub_commands(form);
        }
        if (!failures.empty() && !m_override->override_mode)
            throw Zelk::StateError(
                Zelk::Strings::format(L"Some of the components could not be created in component snapshot list %p.",
                                      static_cast<const void*>(this)));
    }
    catch (...)
    {
        remove_created(form, made, classes_before);
        m_instance_names = names_before;
        m_class_overrides = classes_before;
        m_classes_replaced = false;
        m_hierarchy_loop = false;
        throw;
    }
    if (m_classes_replaced)
        form.show_group_classes_replacement_notice();
    if (m_hierarchy_loop)
        form.show_group_hierarchy_loops_notice();
    m_classes_replaced = false;
    m_hierarchy_loop = false;
    if (!failures.empty())
    {
        std::set<std::wstring> display_names;
        const PVNLib::ComponentManager* manager = m_override->component_manager;
        for (const auto& [name, class_name] : failures)
        {
            std::wstring display = class_name;
            try
            {
                if (manager != nullptr)
                    display = manager->get_component_dispatcher().get_class_info(class_name).get_display_name();
            }
            catch (const Zelk::Exception&)
            {
                display = class_name;
            }
            display_names.insert(display);
        }
        std::wstring joined;
        for (const std::wstring& name : display_names)
            joined += (joined.empty() ? L"" : L", ") + name;
        // Bold heading, a line break, then the classes, in the mark-up of the editor's message box.
        set_error_message(Zelk::Strings::format(Controls::ScriptBasedControl::get_format(2),
                                                L"Some of the components could not be pasted:") +
                          Controls::ScriptBasedControl::get_format(0) + joined + L".");
    }
    form.refresh_all();
}

void ComponentSnapshotsList::remove_created(FilterEditorOperations& form, const std::vector<std::wstring>& made,
                                            const std::map<std::wstring, std::wstring>& classes_before) noexcept
{
    // Members and slaves were made after their groups and masters: they go first.
    for (auto name = made.rbegin(); name != made.rend(); ++name)
        try
        {
            if (form.has_component(*name))
                form.delete_mirrored_component(*name);
        }
        catch (const Zelk::Exception& error)
        {
            Zelk::Kernel::log_message(L"Removing a component of a failed re-creation failed: " + error.get_message() +
                                      L"\n");
        }
    // The classes this run registered under new names, now that none of their components is left.
    const PVNLib::ComponentManager* manager = m_override->component_manager;
    if (manager == nullptr)
        return;
    for (const auto& [captured, fresh] : m_class_overrides)
        try
        {
            if (classes_before.count(captured) == 0 && manager->get_component_dispatcher().has_custom_class(fresh) &&
                manager->count_components_of_class(fresh) == 0)
                form.unload_custom_class(fresh);
        }
        catch (const Zelk::Exception& error)
        {
            Zelk::Kernel::log_message(L"Removing a class of a failed re-creation failed: " + error.get_message() +
                                      L"\n");
        }
}

void ComponentSnapshotsList::delete_components(FilterEditorOperations& form)
{
    if (!m_override)
        throw Zelk::StateError(L"Unable to delete snapshot components because override mode is not yet set.");
    m_error.clear();
    // A run that fails makes again, from their snapshots, the components it deleted.
    std::vector<std::pair<std::wstring, ComponentSnapshot*>> deleted;
    try
    {
        bool failed = false;
        for (const std::wstring& parent : m_override->parent_groups)
        {
            m_current_group = parent;
            for (auto& snapshot : m_snapshots)
                if (snapshot->delete_component(form))
                    deleted.emplace_back(parent, snapshot.get());
                else
                    failed = true;
        }
        if (failed && !m_override->override_mode)
            throw Zelk::StateError(
                Zelk::Strings::format(L"Some of the components could not be deleted in component snapshot list %p.",
                                      static_cast<const void*>(this)));
    }
    catch (...)
    {
        restore_deleted(form, deleted);
        throw;
    }
    form.refresh_all();
}

void ComponentSnapshotsList::restore_deleted(
    FilterEditorOperations& form, const std::vector<std::pair<std::wstring, ComponentSnapshot*>>& deleted) noexcept
{
    try
    {
        for (const std::wstring& parent : m_override->parent_groups)
        {
            m_current_group = parent;
            // In the order of creation (the reverse of deletion), then their values and connections, controls first.
            std::vector<ComponentSnapshot*> restored;
            for (auto entry = deleted.rbegin(); entry != deleted.rend(); ++entry)
                if (entry->first == parent && entry->second->create_component(form))
                    restored.push_back(entry->second);
            for (bool controls : {true, false})
                for (ComponentSnapshot* snapshot : restored)
                    if (snapshot->is_control() == controls)
                        snapshot->execute_sub_commands(form);
        }
        form.refresh_all();
    }
    catch (const Zelk::Exception& error)
    {
        Zelk::Kernel::log_message(L"Restoring the components of a failed deletion failed: " + error.get_message() +
                                  L"\n");
    }
}

ComponentSnapshotsList::NameEntries ComponentSnapshotsList::get_component_names() const
{
    if (!m_override)
        return m_names;
    NameEntries result;
    for (const std::wstring& parent : m_override->parent_groups)
    {
        const NameTable* table = find_instance_names(parent);
        if (table == nullptr)
            throw Zelk::StateError(
                Zelk::Strings::format(L"Name list for the group %ls could not be found.", parent.c_str()));
        for (const auto& entry : m_names)
        {
            auto found = table->find(entry.first);
            if (found == table->end())
                throw Zelk::StateError(
                    Zelk::Strings::format(L"Unable to find component name in the group '%ls' for the component '%ls'",
                                          parent.c_str(), entry.first.c_str()));
            if (!found->second.empty())
                result.push_back({found->second, false});
        }
    }
    return result;
}

void ComponentSnapshotsList::make_sub_commands_conditional()
{
    for (auto& snapshot : m_snapshots)
        snapshot->make_sub_commands_conditional();
}

void ComponentSnapshotsList::use_custom_class(const PVNLib::CustomClassDefinition& definition)
{
    for (const auto& snapshot : m_snapshots)
        snapshot->use_custom_class(definition);
}

const std::wstring& ComponentSnapshotsList::get_error_message() const
{
    if (m_error.empty())
        throw Zelk::StateError(Zelk::Strings::format(L"Unable to get error message for component snapshots list %p.",
                                                     static_cast<const void*>(this)));
    return m_error;
}

void ComponentSnapshotsList::set_error_message(const std::wstring& message)
{
    if (!m_error.empty())
        throw Zelk::StateError(Zelk::Strings::format(
            L"Error state was already assigned for component snapshots list %p.", static_cast<const void*>(this)));
    if (message.empty())
        throw Zelk::StateError(Zelk::Strings::format(L"Cannot set empty error message for component snapshots list %p.",
                                                     static_cast<const void*>(this)));
    m_error = message;
}

// ------------------------------------------------------------------------------------------------
// The name table

const std::wstring* ComponentSnapshotsList::find_instance_name(const std::wstring& group,
                                                               const std::wstring& base_name) const
{
    auto table = m_instance_names.find(group);
    if (table == m_instance_names.end())
        return nullptr;
    auto found = table->second.find(base_name);
    return found == table->second.end() ? nullptr : &found->second;
}

const std::wstring& ComponentSnapshotsList::get_instance_name(const std::wstring& group,
                                                              const std::wstring& base_name) const
{
    const std::wstring* name = find_instance_name(group, base_name);
    if (name == nullptr)
        throw Zelk::StateError(Zelk::Strings::format(
            L"Unable to find component name in the group %ls for the base name %ls", group.c_str(), base_name.c_str()));
    return *name;
}

void ComponentSnapshotsList::add_instance_name(const std::wstring& group, const std::wstring& base_name,
                                               const std::wstring& instance)
{
    NameTable& table = m_instance_names[group];
    if (table.count(base_name) != 0)
        throw Zelk::StateError(Zelk::Strings::format(
            L"The component list of the group '%ls' already contains a component with the base name '%ls'",
            group.c_str(), base_name.c_str()));
    table[base_name] = instance;
}

void ComponentSnapshotsList::add_instance_names(const std::wstring& group, const NameTable& table)
{
    if (m_instance_names.count(group) != 0)
        throw Zelk::StateError(
            Zelk::Strings::format(L"The component list of the group '%ls' is already created", group.c_str()));
    m_instance_names[group] = table;
}

bool ComponentSnapshotsList::has_instance_name(const std::wstring& group, const std::wstring& base_name) const
{
    const NameTable& table = get_instance_names(group);
    if (table.count(base_name) == 0)
        throw Zelk::StateError(Zelk::Strings::format(
            L"The component list of the group '%ls' doesn't contain a component with base name = '%ls'", group.c_str(),
            base_name.c_str()));
    return true;
}

const ComponentSnapshotsList::NameTable& ComponentSnapshotsList::get_instance_names(const std::wstring& group) const
{
    const NameTable* table = find_instance_names(group);
    if (table == nullptr)
        throw Zelk::StateError(
            Zelk::Strings::format(L"Name list for the group %ls could not be found.", group.c_str()));
    return *table;
}

const ComponentSnapshotsList::NameTable* ComponentSnapshotsList::find_instance_names(const std::wstring& group) const
{
    auto found = m_instance_names.find(group);
    return found == m_instance_names.end() ? nullptr : &found->second;
}

// ------------------------------------------------------------------------------------------------
// Request handlers

void ComponentSnapshotsList::on_override_mode_request(ComponentSnapshot::OverrideModeRequestEventArgs& arguments)
{
    arguments.override_mode = m_override && m_override->override_mode;
}

void ComponentSnapshotsList::on_name_request(ComponentSnapshot::NameRequestEventArgs& arguments)
{
    arguments.name = resolve_instance_name(arguments.class_name, arguments.name, arguments.slavery_type);
}

std::wstring ComponentSnapshotsList::resolve_instance_name(const std::wstring& class_name, const std::wstring& name,
                                                           int32_t slavery_type)
{
    if (const std::wstring* instance = find_instance_name(m_current_group, name))
        return *instance;
    PVNLib::ComponentManager& target = *m_override->component_manager;
    if (m_override->override_mode && (m_override->override_flags & OVERRIDE_NAMES) != 0)
    {
        if (!class_name.empty())
        {
            const std::wstring fresh = target.generate_component_name(class_name);
            add_instance_name(m_current_group, name, fresh);
            return fresh;
        }
        // A master that is not among the snapshots.
        if (slavery_type == 1)
        {
            const PVNLib::FilterComponent* master = target.find_component(name);
            return master != nullptr && master->get_group_name() == m_current_group ? name : std::wstring();
        }
        if (slavery_type == 2)
            return std::wstring();
        throw Zelk::RuntimeError(Zelk::Strings::format(L"Missing name override info for component %ls.", name.c_str()));
    }
    const PVNLib::FilterComponent& component = *target.get_component(name);
    if (component.get_group_name() != m_parent_group)
        throw Zelk::LogicError(Zelk::Strings::format(
            L"Component '%ls' cannot be processed because it doesn't belong to snapshot's parent group", name.c_str()));
    for (const std::wstring& parent : m_override->parent_groups)
    {
        std::wstring instance = name;
        if (!component.get_group_name().empty())
            instance = target.get_component(parent)->get_group_info().get_component_name(component.get_name_in_group());
        add_instance_name(parent, name, instance);
    }
    return get_instance_name(m_current_group, name);
}

void ComponentSnapshotsList::on_custom_class_request(ComponentSnapshot::CustomClassRequestEventArgs& arguments)
{
    arguments.class_to_use = arguments.class_name;
    arguments.replaced = false;
    arguments.instance_count = 0;
    if (!m_override->override_mode || (m_override->override_flags & OVERRIDE_CUSTOM_CLASSES) == 0)
        return;
    PVNLib::ComponentManager& target = *m_override->component_manager;
    if (auto found = m_class_overrides.find(arguments.class_name); found != m_class_overrides.end())
    {
        arguments.class_to_use = found->second;
        arguments.replaced = true;
        arguments.instance_count = static_cast<int32_t>(target.count_components_of_class(found->second));
        return;
    }
    const PVNLib::TheComponentDispatcher& dispatcher = target.get_component_dispatcher();
    const bool known = dispatcher.has_custom_class(arguments.class_name);
    bool replace = false;
    switch (arguments.domain)
    {
    case PVNLib::CLASS_DOMAIN_NORMAL:
        throw Zelk::LogicError(
            Zelk::Strings::format(L"Custom class '%ls' cannot have domain 'normal'", arguments.class_name.c_str()));
    case PVNLib::CLASS_DOMAIN_SCRIPT:
        replace = !known || arguments.selected;
        break;
    case PVNLib::CLASS_DOMAIN_GROUP:
        if (!known)
            replace = true;
        else
        {
            const PVNLib::CustomClassDefinition& registered = dispatcher.get_custom_class(arguments.class_name);
            if (registered.get_creation_time() == arguments.stamp &&
                registered.get_change_counter() == arguments.change_counter)
            {
                std::wstring group = arguments.group_name;
                while (!group.empty())
                {
                    const PVNLib::FilterComponent& holder = *target.get_component(group);
                    if (holder.get_class_info().get_class_name() == arguments.class_name)
                    {
                        m_hierarchy_loop = true;
                        replace = true;
                        break;
                    }
                    group = holder.get_group_name();
                }
            }
            else
            {
                m_classes_replaced = true;
                replace = true;
            }
        }
        break;
    default:
        break;
    }
    if (!replace)
        return;
    const std::wstring fresh = dispatcher.make_subclass_name(arguments.base_class_name);
    if (m_class_overrides.count(arguments.class_name) != 0)
        throw Zelk::LogicError(Zelk::Strings::format(
            L"Overriden class names already contain override for the class '%ls'", arguments.class_name.c_str()));
    m_class_overrides[arguments.class_name] = fresh;
    arguments.class_to_use = fresh;
    arguments.replaced = true;
}

void ComponentSnapshotsList::on_group_name_request(ComponentSnapshot::GroupNameRequestEventArgs& arguments)
{
    if (arguments.group_name == m_parent_group)
        arguments.group_name = m_current_group;
    else
        arguments.group_name = get_instance_name(m_current_group, arguments.group_name);
}

void ComponentSnapshotsList::on_group_id_request(ComponentSnapshot::GroupIdRequestEventArgs& arguments)
{
    if (!m_override->override_mode || (m_override->override_flags & OVERRIDE_GROUP_IDS) == 0)
        return;
    if (arguments.group_name.empty())
    {
        arguments.group_id.clear();
        return;
    }
    PVNLib::GroupInfo& info = m_override->component_manager->get_component(arguments.group_name)->get_group_info();
    if (!arguments.group_id.empty() && !info.has_group_id(arguments.group_id))
        return;
    arguments.group_id = info.generate_group_id(arguments.class_name);
}

void ComponentSnapshotsList::on_rectangle_request(ComponentSnapshot::RectangleRequestEventArgs& arguments)
{
    if (!m_override->override_mode || (m_override->override_flags & OVERRIDE_RECTANGLES) == 0 ||
        arguments.group_name != m_parent_group)
        return;
    const double d = 32.0 * m_override->paste_count;
    if (!m_paste_offset)
    {
        double sum_x = 0;
        double sum_y = 0;
        int64_t count = 0;
        for (const auto& snapshot : m_snapshots)
            if (snapshot->get_group_name() == m_parent_group)
            {
                sum_x += snapshot->get_rectangle().left;
                sum_y += snapshot->get_rectangle().top;
                ++count;
            }
        const auto truncate64 = [](double value) { return std::isnan(value) ? int64_t(0) : int64_t(value); };
        const double mean_x = count > 0 ? double(truncate64(sum_x) / count) : 0.0;
        const double mean_y = count > 0 ? double(truncate64(sum_y) / count) : 0.0;
        const auto zoom = static_cast<int>(m_override->zoom_level);
        const double middle_x =
            m_override->view_origin_x + std::ldexp(double(truncate64(m_override->view_width) / 2), zoom);
        const double middle_y =
            m_override->view_origin_y + std::ldexp(double(truncate64(m_override->view_height) / 2), zoom);
        m_paste_offset = std::make_pair(mean_x - middle_x, mean_y - middle_y);
    }
    const double step_x = m_override->left_to_right ? -d : d;
    WorkspaceRect& rect = arguments.rectangle;
    rect.left += step_x - m_paste_offset->first;
    rect.right += step_x - m_paste_offset->first;
    rect.top += d - m_paste_offset->second;
    rect.bottom += d - m_paste_offset->second;
}

} // namespace PVN
