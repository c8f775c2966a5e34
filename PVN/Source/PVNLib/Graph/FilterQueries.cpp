// Queries of the component manager over the filter as a whole: perks of the outputs, the seamless
// check over the sample-flow graph, connected inputs, scripts, submission warnings, the controls and their
// order, and the group and selection analysis of the editor.
#include "PVNLib/Graph/ComponentManager.h"
#include "PVNLib/Graph/AutomaticControlsOrder.h"
#include "PVNLib/Graph/ScriptSettings.h"

#include "PVNLib/Graph/ClassInfo.h"
#include "PVNLib/Graph/ComponentPerks.h"
#include "PVNLib/Graph/ConnectionPoint.h"
#include "PVNLib/Graph/Controls/ControlComponent.h"
#include "PVNLib/Graph/Controls/IntSliderControlComponent.h"
#include "PVNLib/Graph/FilterComponent.h"
#include "PVNLib/Graph/GraphRepresentation.h"
#include "PVNLib/Graph/GroupRootComponents.h" // GROUPS: group root classes
#include "PVNLib/Graph/Map.h"
#include "PVNLib/Graph/RootComponent.h"
#include "PVNLib/Graph/SamplableComponent.h"

#include "Zelk_Core/Exception.h"
#include "Zelk_Core/Strings.h"

#include <algorithm>
#include <limits>
#include <map>

using Zelk::Strings::format;

namespace PVNLib
{

namespace
{

bool is_group_root(const RenderableComponent* component)
{
    return dynamic_cast<const MapGroupRootComponent*>(component) != nullptr ||
           dynamic_cast<const CurveGroupRootComponent*>(component) != nullptr;
}

bool is_one_of(const std::wstring& class_name, const wchar_t* a, const wchar_t* b, const wchar_t* c)
{
    return class_name == a || class_name == b || class_name == c;
}

// Warnings that inputs report as properties of their own, with their submission warning codes.
struct InputWarning
{
    const wchar_t* property;
    int32_t code;
};

constexpr InputWarning INPUT_WARNINGS[] = {
    {L"ParticleAdapterWarning", 13},    {L"CroppedBomberParticleWarning", 14}, {L"ClampWarning", 15},
    {L"DirectSlaveConnectWarning", 16}, {L"MissingRequiredSlaveWarning", 17},  {L"MetadataSuppressorsWarning", 18},
    {L"SlaveInAccumulatedWarning", 19},
};

// Codes 4, 5 and the seven input warnings: the input walk ends once all of them are found.
constexpr size_t INPUT_CODES_COUNT = 9;

constexpr size_t MAXIMUM_CONTROLS = 100;

} // namespace

// ---------------------------------------------------------------------------------------------
// Perks and filter type

bool ComponentManager::has_perk(uint32_t byte, const RenderableComponent* component) const
{
    PerksMemo memo;
    for (const auto& entry : m_components)
    {
        const auto* renderable = dynamic_cast<const RenderableComponent*>(entry.second);
        if (renderable == nullptr)
            continue;
        const bool output = !renderable->is_connected(true) && !renderable->is_service_component();
        if (!output && renderable != component)
            continue;
        if ((renderable->get_perks(memo)[byte] & 1) != 0)
            return true;
    }
    return false;
}

bool ComponentManager::has_discrete_components(const RenderableComponent* component) const
{
    return has_perk(PERK_DISCRETE, component);
}

bool ComponentManager::has_sizable_components(const RenderableComponent* component) const
{
    return has_perk(PERK_SIZABLE, component);
}

bool ComponentManager::has_randomizable_components(const RenderableComponent* component) const
{
    return has_perk(PERK_RANDOMIZABLE, component);
}

bool ComponentManager::has_image_source_components(const RenderableComponent* component) const
{
    return has_perk(PERK_INPUT_IMAGE_LOADED, component);
}

bool ComponentManager::has_pixel_size_components(const RenderableComponent* component) const
{
    return has_perk(PERK_IMAGE_DEPENDENT, component);
}

FilterType ComponentManager::get_filter_type() const
{
    return FilterType(has_image_source_components() ? FilterType::EFFECT : FilterType::TEXTURE);
}

// ---------------------------------------------------------------------------------------------
// Seamless check

bool ComponentManager::is_seamless_suppressed() const
{
    using Graph = GraphRepresentation<SamplableComponent::SeamlessSuppressVertex>;
    for (const auto& entry : m_components)
    {
        auto* samplable = dynamic_cast<SamplableComponent*>(entry.second);
        if (samplable == nullptr || samplable->is_connected(true) || samplable->is_service_component() ||
            is_group_root(samplable))
            continue;
        std::vector<SamplableComponent*> upstream;
        samplable->collect_samplable_components(upstream);
        Graph graph;
        for (SamplableComponent* component : upstream)
            component->add_to_graph(graph);
        for (Graph::Vertex* vertex : graph.get_topological_order())
        {
            if (!vertex->data.m_suppressed)
                continue;
            for (const Graph::Edge& edge : vertex->targets)
                if (edge.second == nullptr || !edge.second->is_propagation_blocked())
                    edge.first->data.m_suppressed = true;
        }
        if (graph.get_vertex_data(samplable).m_suppressed)
            return true;
    }
    return false;
}

// ---------------------------------------------------------------------------------------------
// Connected inputs and classes

bool ComponentManager::has_connected_image() const
{
    if (m_root_map == nullptr)
        return false;
    for (const auto& entry : m_components)
    {
        const auto* renderable = dynamic_cast<const RenderableComponent*>(entry.second);
        if (renderable != nullptr &&
            is_one_of(renderable->get_class_info().get_class_name(), L"Image", L"Image2", L"Image3") &&
            renderable->is_connected_to(m_root_map, true))
            return true;
    }
    return false;
}

bool ComponentManager::has_connected_selection() const
{
    if (m_root_map == nullptr)
        return false;
    for (const auto& entry : m_components)
    {
        const auto* renderable = dynamic_cast<const RenderableComponent*>(entry.second);
        if (renderable != nullptr &&
            is_one_of(renderable->get_class_info().get_class_name(), L"Selection", L"Selection2", L"Selection3") &&
            renderable->is_connected_to(m_root_map, true))
            return true;
    }
    return false;
}

bool ComponentManager::has_unsafe_scripts() const
{
    // A script is safe only when the script settings its "ScriptSettings" property holds are marked so.
    for (const auto& entry : m_components)
    {
        const auto* renderable = dynamic_cast<const RenderableComponent*>(entry.second);
        if (renderable == nullptr || !renderable->is_scriptable_component())
            continue;
        const Property property = renderable->get_property(L"ScriptSettings", PROPERTY_INTERFACE_ORDINARY);
        const auto* settings = Zelk::checked_cast<ScriptSettings>(&property.get_object());
        if (!settings->is_safe_script())
            return true;
    }
    return false;
}

std::vector<int32_t> ComponentManager::get_submission_warnings() const
{
    std::vector<int32_t> codes;
    const std::vector<ControlComponent*> controls = collect_connected_controls();
    if (controls.empty())
        codes.push_back(1);
    else if (controls.size() > MAXIMUM_CONTROLS)
        codes.push_back(2);

    const std::string language = Zelk::Languages::get_current_language();
    for (const ControlComponent* control : controls)
    {
        if (control->get_localized_name().get_value(language).empty())
        {
            codes.push_back(3);
            break;
        }
    }
    std::set<std::wstring> captions;
    for (const ControlComponent* control : controls)
    {
        if (!captions.insert(control->get_localized_name().get_value(language)).second)
        {
            codes.push_back(9);
            break;
        }
    }
    for (const ControlComponent* control : controls)
    {
        const auto* slider = dynamic_cast<const IntSliderControlComponent*>(control);
        if (slider == nullptr)
            continue;
        uint32_t minimum = 0;
        uint32_t maximum = 0;
        slider->get_unsigned_range(minimum, maximum);
        if (maximum >= minimum && maximum - minimum == 1)
        {
            codes.push_back(10);
            break;
        }
    }
    if (has_unsafe_scripts())
        codes.push_back(11);

    std::set<int32_t> input_codes;
    auto add_input_code = [&](int32_t code) {
        if (input_codes.insert(code).second)
            codes.push_back(code);
    };
    for (const auto& entry : m_components)
    {
        const auto* renderable = dynamic_cast<const RenderableComponent*>(entry.second);
        if (renderable == nullptr || renderable->is_service_component() ||
            !renderable->is_connected_to(m_root_map, true))
            continue;
        for (const ConnectionPoint* point : renderable->get_interface())
        {
            if (!point->is_visible())
                continue;
            if (point->is_required() && !point->is_self_supplied() && !point->is_connected())
                add_input_code(4);
            if (point->is_controlled() && !point->is_connection_sensible())
                add_input_code(5);
            PropertiesList properties;
            point->get_properties(properties, PROPERTY_INTERFACE_ORDINARY);
            for (const InputWarning& warning : INPUT_WARNINGS)
                if (has_property(properties, warning.property))
                    add_input_code(warning.code);
            if (input_codes.size() == INPUT_CODES_COUNT)
                return codes;
        }
    }
    return codes;
}

uint64_t ComponentManager::count_components_of_class(const std::wstring& class_name) const
{
    uint64_t count = 0;
    for (const auto& entry : m_components)
        if (entry.second != nullptr && entry.second->get_class_info().get_class_name() == class_name)
            ++count;
    return count;
}

void ComponentManager::get_component_names_of_class(const std::wstring& class_name, NameSet& names) const
{
    names.clear();
    for (const auto& entry : m_components)
        if (entry.second != nullptr && entry.second->get_class_info().get_class_name() == class_name)
            names.insert(entry.first);
}

void ComponentManager::get_components_of_class(const std::wstring& class_name, ComponentSet& components) const
{
    components.clear();
    for (const auto& entry : m_components)
        if (entry.second != nullptr && entry.second->get_class_info().get_class_name() == class_name)
            components.insert(entry.second);
}

// ---------------------------------------------------------------------------------------------
// Controls

std::vector<ControlComponent*> ComponentManager::collect_connected_controls() const
{
    std::vector<ControlComponent*> controls;
    for (const auto& entry : m_components)
    {
        auto* control = dynamic_cast<ControlComponent*>(entry.second);
        if (control != nullptr && control->is_connected_to(m_root_map, false))
            controls.push_back(control);
    }
    return controls;
}

uint64_t ComponentManager::count_connected_controls() const
{
    return collect_connected_controls().size();
}

void ComponentManager::get_controls_order(std::vector<std::wstring>& names, bool automatic) const
{
    std::vector<ControlComponent*> ordered = collect_connected_controls();
    if (automatic)
    {
        const std::string language = Zelk::Languages::get_current_language();
        std::stable_sort(ordered.begin(), ordered.end(), [&](const ControlComponent* a, const ControlComponent* b) {
            return is_before_in_automatic_controls_order(a, b, language);
        });
    }
    else
    {
        std::map<std::wstring, ControlComponent*> remaining;
        for (ControlComponent* control : ordered)
            remaining.emplace(control->get_name(), control);
        ordered.clear();
        for (const std::wstring& name : names)
        {
            auto it = remaining.find(name);
            if (it == remaining.end())
                continue;
            ordered.push_back(it->second);
            remaining.erase(it);
        }
        // Controls the stored order does not know yet follow by name.
        for (const auto& entry : remaining)
            ordered.push_back(entry.second);
    }
    names.clear();
    for (const ControlComponent* control : ordered)
        names.push_back(control->get_name());
}

std::optional<ConnectionPointDescriptor> ComponentManager::create_control_input_descriptor(
    const std::wstring& name, const std::wstring& caption, const ControlComponent& control)
{
    auto descriptor = [&](uint32_t type, uint32_t flags) {
        return ConnectionPointDescriptor(name, caption, type, flags, 1, 0);
    };
    const uint32_t hdr = control.is_hdr_mode() ? uint32_t(CONNECTION_POINT_HDR) : 0u;
    switch (control.get_control_type())
    {
    case CONTROL_COLOR_MAP:
        return descriptor(CONNECTION_POINT_COLOR, hdr);
    case CONTROL_GRAYSCALE_MAP:
        return descriptor(CONNECTION_POINT_GRAYSCALE, CONNECTION_POINT_SAMPLABLE | hdr);
    case CONTROL_SLIDER:
    {
        ConnectionPointDescriptor result = descriptor(CONNECTION_POINT_GRAYSCALE, 0);
        double minimum = 0.0;
        double maximum = 0.0;
        control.get_real_range(minimum, maximum);
        result.set_double_range(minimum, maximum);
        return result;
    }
    case CONTROL_ANGLE:
        return descriptor(CONNECTION_POINT_ANGLE, 0);
    case CONTROL_INT_SLIDER:
    {
        ConnectionPointDescriptor result = descriptor(CONNECTION_POINT_UNSIGNED, 0);
        uint32_t minimum = 0;
        uint32_t maximum = 0;
        control.get_unsigned_range(minimum, maximum);
        result.set_unsigned_range(minimum, maximum);
        return result;
    }
    case CONTROL_VALUE:
        return descriptor(CONNECTION_POINT_GRAYSCALE, CONNECTION_POINT_HDR);
    case CONTROL_CHECKBOX:
        return descriptor(CONNECTION_POINT_BOOL, 0);
    case CONTROL_CURVE:
        return descriptor(CONNECTION_POINT_CURVE, CONNECTION_POINT_REQUIRED | CONNECTION_POINT_SELF_SUPPLIED);
    default:
        return std::nullopt;
    }
}

// ---------------------------------------------------------------------------------------------
// Related components and counterparts

void ComponentManager::get_related_components(const std::wstring& name, uint32_t scope, ComponentSet& components) const
{
    components.clear();
    FilterComponent* component = get_component(name);
    switch (scope)
    {
    case 0:
        components.insert(component);
        break;
    case 1:
        for (const auto& entry : m_components)
            if (entry.second != nullptr &&
                entry.second->get_class_info().get_class_name() == component->get_class_info().get_class_name())
                components.insert(entry.second);
        break;
    case 2:
    {
        if (component->get_group_name().empty())
        {
            components.insert(component);
            break;
        }
        const std::wstring group_class = get_component(component->get_group_name())->get_class_info().get_class_name();
        for (const auto& entry : m_components)
            if (entry.second != nullptr && entry.second->get_class_info().get_class_name() == group_class)
                components.insert(
                    get_component(entry.second->get_group_info().get_component_name(component->get_name_in_group())));
        break;
    }
    default:
        break;
    }
}

void ComponentManager::get_related_component_names(const std::wstring& name, uint32_t scope, NameSet& names) const
{
    ComponentSet components;
    get_related_components(name, scope, components);
    names.clear();
    for (FilterComponent* component : components)
        names.insert(component->get_name());
}

void ComponentManager::get_counterparts(const std::wstring& name, const std::vector<std::wstring>& groups,
                                        ComponentSet& components) const
{
    if (groups.empty())
        throw Zelk::ArgumentError(L"The list of groups cannot be empty");
    components.clear();
    FilterComponent* component = get_component(name);
    if (groups.front().empty())
    {
        if (groups.size() != 1)
            throw Zelk::ArgumentError(
                L"If the list of groups contains the empty group, it cannot contain anything else");
        components.insert(component);
        return;
    }
    for (const std::wstring& group : groups)
        components.insert(
            get_component(get_component(group)->get_group_info().get_component_name(component->get_name_in_group())));
}

void ComponentManager::get_counterpart_names(const std::wstring& name, const std::vector<std::wstring>& groups,
                                             NameSet& names) const
{
    ComponentSet components;
    get_counterparts(name, groups, components);
    names.clear();
    for (FilterComponent* component : components)
        names.insert(component->get_name());
}

void ComponentManager::get_counterpart_name_pairs(const std::wstring& first, const std::wstring& second,
                                                  const std::vector<std::wstring>& groups,
                                                  std::set<std::pair<std::wstring, std::wstring>>& pairs) const
{
    if (groups.empty())
        throw Zelk::ArgumentError(L"The list of groups cannot be empty");
    pairs.clear();
    if (groups.front().empty())
    {
        if (groups.size() != 1)
            throw Zelk::ArgumentError(
                L"If the list of groups contains the empty group, it cannot contain anything else");
        pairs.emplace(first, second);
        return;
    }
    const std::wstring& first_id = get_component(first)->get_name_in_group();
    const std::wstring& second_id = get_component(second)->get_name_in_group();
    for (const std::wstring& group : groups)
    {
        const GroupInfo& info = get_component(group)->get_group_info();
        pairs.emplace(info.get_component_name(first_id), info.get_component_name(second_id));
    }
}

// ---------------------------------------------------------------------------------------------
// Group roots and captions

ConnectionPoint* ComponentManager::get_group_root_input(const std::wstring& group_name) const
{
    const RenderableComponent* root = nullptr;
    if (group_name.empty())
    {
        root = dynamic_cast<const RootComponent*>(&get_root_map());
        if (root == nullptr)
            throw Zelk::StateError(format(L"Unexpected root component type %ls in component manager %p.",
                                          Zelk::describe_object(m_root_map).c_str(), static_cast<const void*>(this)));
    }
    else
    {
        root = get_component(group_name)->get_group_info().get_root_component();
    }
    for (ConnectionPoint* point : root->get_interface())
        if (point->is_visible() && point->is_required())
            return point;
    throw Zelk::LogicError(
        format(L"Root component of the group '%ls' doesn't have any required inputs", group_name.c_str()));
}

bool ComponentManager::is_group_root_connected(const std::wstring& group_name) const
{
    return get_group_root_input(group_name)->is_connected();
}

std::wstring ComponentManager::find_group_root_source(const std::wstring& group_name) const
{
    ConnectionPoint* input = get_group_root_input(group_name);
    if (input->is_connected())
        throw Zelk::StateError(format(L"Root component of the group %ls in component manager %p is already connected",
                                      group_name.c_str(), static_cast<const void*>(this)));
    std::set<RenderableComponent*> candidates;
    for (const auto& entry : m_components)
        if (auto* renderable = dynamic_cast<RenderableComponent*>(entry.second))
            if (renderable->get_group_name() == group_name)
                candidates.insert(renderable);
    const uint32_t root_type = input->get_component()->get_class_info().get_class_type();
    RenderableComponent* best = nullptr;
    uint64_t best_count = 0;
    for (RenderableComponent* candidate : candidates)
    {
        if (candidate->is_service_component() || candidate->get_class_info().get_class_type() != root_type ||
            is_root_like(candidate))
            continue;
        bool feeds_candidate = false;
        for (const ConnectionPoint* point : candidate->get_outgoing_connections())
            feeds_candidate = feeds_candidate || candidates.count(point->get_component()) != 0;
        if (feeds_candidate)
            continue;
        const uint64_t count = candidate->count_samplable_sources();
        if (best == nullptr || count > best_count)
        {
            best = candidate;
            best_count = count;
        }
    }
    if (best == nullptr)
        return std::wstring();
    const int32_t result = input->check_connection(best);
    if (result != 0)
        throw Zelk::RuntimeError(format(
            L"Unable to connect component %ls (connection result %i) to the root component in component manager %p.",
            Zelk::describe_object(best).c_str(), static_cast<int>(result), static_cast<const void*>(this)));
    return best->get_name();
}

Zelk::LocalizedString ComponentManager::make_unique_group_caption(const Zelk::LocalizedString& caption) const
{
    const std::string language = Zelk::Languages::get_current_language();
    const std::wstring text = caption.get_value(language);
    if (text.empty())
        return caption;
    std::set<std::wstring> taken;
    for (const auto& entry : m_components)
        if (entry.second != nullptr && entry.second->is_a_group())
            taken.insert(entry.second->get_localized_name().get_value(language));
    for (uint32_t i = 1; i < std::numeric_limits<uint32_t>::max(); ++i)
    {
        std::wstring candidate = format(L"%ls %02u", text.c_str(), i);
        if (taken.count(candidate) != 0)
            continue;
        Zelk::LocalizedString result = caption;
        result.set_value(candidate, language);
        return result;
    }
    throw Zelk::StateError(format(
        L"Iteration limit exceeded while trying to generate new component caption for item '%ls'.", text.c_str()));
}

// ---------------------------------------------------------------------------------------------
// Selections

void ComponentManager::collect_downstream_points(const RenderableComponent* component, PointSet& points,
                                                 bool through_controls) const
{
    if (is_group_root(component) && !component->get_group_name().empty())
        collect_downstream_points(get_renderable_component(component->get_group_name()), points, true);
    // A point already in the set is not walked again, so cycles end; the remaining points still are.
    for (ConnectionPoint* point : component->get_outgoing_connections())
    {
        if (!points.insert(point).second)
            continue;
        collect_downstream_points(point->get_component(), points, true);
        if (through_controls && point->get_proxy_control_component() != nullptr)
            collect_downstream_points(point->get_proxy_control_component(), points, true);
    }
}

bool ComponentManager::is_root_like(const FilterComponent* component)
{
    // ---- Group roots by their classes (GROUPS) ----
    return dynamic_cast<const RootComponent*>(component) != nullptr ||
           dynamic_cast<const MapGroupRootComponent*>(component) != nullptr ||
           dynamic_cast<const CurveGroupRootComponent*>(component) != nullptr;
    // ---- end of GROUPS ----
}

bool ComponentManager::feeds_no_member(const ComponentSet& members, const FilterComponent* component)
{
    const auto* renderable = dynamic_cast<const RenderableComponent*>(component);
    if (renderable == nullptr)
        return true;
    for (const ConnectionPoint* point : renderable->get_outgoing_connections())
        if (members.count(point->get_component()) != 0)
            return false;
    return true;
}

void ComponentManager::count_selection_outputs(const ComponentSet& members, uint32_t& map_count,
                                               uint32_t& curve_count) const
{
    map_count = 0;
    curve_count = 0;
    for (FilterComponent* member : members)
    {
        if (dynamic_cast<RenderableComponent*>(member) == nullptr || !feeds_no_member(members, member))
            continue;
        const uint32_t type = member->get_class_info().get_class_type();
        if (type == CLASS_TYPE_MAP)
            ++map_count;
        else if (type == CLASS_TYPE_CURVE)
            ++curve_count;
    }
}

void ComponentManager::collect_external_sources(const ComponentSet& members, PointsByComponent& sources) const
{
    for (FilterComponent* member : members)
    {
        auto* renderable = dynamic_cast<RenderableComponent*>(member);
        if (renderable == nullptr)
            continue;
        for (ConnectionPoint* point : renderable->get_interface())
            if (point->is_visible() && point->is_connected() && members.count(point->get_connected_component()) == 0)
                sources[point->get_connected_component()].insert(point);
    }
}

void ComponentManager::collect_external_targets(const ComponentSet& members, PointsByComponent& targets) const
{
    for (FilterComponent* member : members)
    {
        auto* renderable = dynamic_cast<RenderableComponent*>(member);
        if (renderable == nullptr)
            continue;
        for (ConnectionPoint* point : renderable->get_outgoing_connections())
            if (members.count(point->get_component()) == 0)
                targets[member].insert(point);
    }
}

uint64_t ComponentManager::count_fed_components(const RenderableComponent* component)
{
    std::set<const RenderableComponent*> owners;
    for (const ConnectionPoint* point : component->get_outgoing_connections())
        owners.insert(point->get_component());
    return owners.size();
}

} // namespace PVNLib
