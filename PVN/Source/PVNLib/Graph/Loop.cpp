/*
 * Renders a body subtree N times over by recursion through a metadata stack, not by a counting
 * loop. Loop pushes the pass count and samples its Accumulator input; an Accumulated slave met in
 * that body lowers the count and samples the body again, until it ends at its Initial input.
 * Initialisation must come before sampling, since it stores the body's map and the N that sampling
 * and the slaves read. The rest serves the editor: actions that add slaves, warnings about bodies
 * that cannot give a result, and change messages passed on to the slaves.
 */
#include "PVNLib/Graph/Loop.h"

#include "PVNLib/Graph/ClassInfo.h"
#include "PVNLib/Graph/ComponentInterfaceDescription.h"
#include "PVNLib/Graph/ComponentRegistrar.h"
#include "PVNLib/Graph/ConnectionPoint.h"
#include "PVNLib/Graph/LoopSlaves.h"

#include "Zelk_Core/Exception.h"
#include "Zelk_Core/Strings.h"

#include <set>

using Zelk::Strings::format;

namespace PVNLib
{

// Points an existing entry at a new value and never adds one; a key that was not pushed raises an
// error. The scan ends at the first entry with key 0, so 0 marks the end of the used entries and
// cannot itself be looked up.
void replace_metadata(MetadataStack& stack, uint64_t key, const void* value)
{
    for (MetadataEntry& entry : stack.entries)
    {
        if (entry.key == 0)
            break;
        if (entry.key == key)
        {
            // Just the pointer is stored, so the caller's value must outlive the reads through
            // this stack, and later changes to that value show through the entry.
            entry.value = value;
            return;
        }
    }
    throw Zelk::RuntimeError(L"Cannot replace metadata due to the missing key.");
}

// ---- Errors ----

LoopRuntimeError::LoopRuntimeError(const std::wstring& component_name, uint32_t limit)
    : RenderWorkflowException(L"Accumulated component exceeded iteration limit.", component_name), m_limit(limit)
{
}

IncorrectLoopOrderError::IncorrectLoopOrderError(const std::wstring& component_name)
    : RenderWorkflowException(L"Incorrect loop nesting order detected.", component_name)
{
}

IncorrectInitialLoopError::IncorrectInitialLoopError(const std::wstring& component_name)
    : RenderWorkflowException(L"Bla bla bla", component_name)
{
}

// The Accumulated slave uses this too, for the warning on its Initial input, so a change to the
// attributes here affects both sets of warnings.
Property make_loop_warning(const std::wstring& name, const std::wstring& title, const std::wstring& text,
                           uint32_t interface_id)
{
    Property property(name, title, PROPERTY_FLAGGED_STRING, 6, interface_id, true);
    property.set_attributes(1);
    property.set_string(text);
    property.set_string_flag(false);
    return property;
}

namespace
{

// One row per warning of the Accumulator input. The same row serves the listing and the query by
// name, so the two agree on when a warning exists.
struct LoopWarning
{
    const wchar_t* name;
    const wchar_t* title;
    const wchar_t* list_text;
    // Wording for the query by name; null means that list_text serves there too.
    const wchar_t* single_text;
    // Evaluated anew at each listing or query; no result is stored, so a warning goes away with
    // its cause.
    bool (Loop::*condition)() const;
};

const LoopWarning LOOP_WARNINGS[] = {
    {L"DirectSlaveConnectWarning", L"Direct slave connection",
     L"In order to produce results, Accumulated, Iteration, Position and Randomizer should be connected here through "
     L"a subtree of components, not directly.",
     L"In order to produce results, slave components (such as Accumulated, Iteration, Position and Randomizer) "
     L"should be connected here through a subtree of components, not directly.",
     &Loop::has_direct_slave_connection},
    {L"MissingRequiredSlaveWarning", L"Missing Required Slave",
     L"In order to produce results, a required slave component (Accumulated) must be connected to the subtree of "
     L"this input.",
     nullptr, &Loop::is_missing_required_slave},
    {L"MetadataSuppressorsWarning", L"Loop Incompatible Components",
     L"Some components, including bitmap-based components such as Blur or Motion Blur, are not compatible with "
     L"Loops, so the subtree of Accumulator must not contain such components.",
     nullptr, &Loop::has_metadata_suppressors},
};

// One row per slave class the loop offers to create: name identifies the property, and class_name
// is the class handed over as the action's target.
struct AddAction
{
    const wchar_t* name;
    const wchar_t* display_name;
    const wchar_t* text;
    const wchar_t* class_name;
};

const AddAction ADD_ACTIONS[] = {
    {L"AddAccumulator", L"Add Accumulated", L"Accumulated", L"LoopAccumulated"},
    {L"AddPosition", L"Add Position", L"Position", L"LoopPosition"},
    {L"AddIteration", L"Add Iteration", L"Iteration", L"LoopIteration"},
    {L"AddRandomizer", L"Add Randomizer", L"Randomizer", L"LoopRandomizer"},
};

// Must agree with the class names in ADD_ACTIONS and in the slaves' own class information:
// can_be_master_for() refuses a slave class that is left out here.
bool is_slave_class(const std::wstring& class_name)
{
    return class_name == L"LoopAccumulated" || class_name == L"LoopPosition" || class_name == L"LoopIteration" ||
           class_name == L"LoopRandomizer";
}

} // namespace

// ---- Loop ----

Loop::Loop(ComponentManager* manager, const ComponentCreateParams& params)
    : Map(manager, params, get_class_interface_description()),
      m_accumulator_point(get_interface().get_connection_point(L"Accumulator")), m_pass_key(get_shared_value_key(1))
{
    // A constructor that throws gets no call of its own destructor, so release() is called here by
    // hand. An error from release() is swallowed so that the first one reaches the caller.
    try
    {
        m_accumulator_point->set_perks(POINT_PERK_OWN_KEY);
        m_accumulator_point->set_accumulator(true);
        m_accumulator_point->set_properties_list_handler(
            Zelk::Events::make_invoke_adapter(this, &Loop::on_accumulator_properties_list));
        m_accumulator_point->set_property_handler(
            Zelk::Events::make_invoke_adapter(this, &Loop::on_accumulator_property));
        get_interface().get_connection_point(L"Iterations")->set_unsigned_value(5);
    }
    catch (...)
    {
        try
        {
            release();
        }
        catch (...)
        {
        }
        throw;
    }
}

Loop::~Loop()
{
    prepare_destruction();
}

void Loop::on_accumulator_properties_list(ConnectionPoint::GetPropertiesListEventArgs& args)
{
    for (const LoopWarning& warning : LOOP_WARNINGS)
        if ((this->*warning.condition)())
            append_property(args.properties, make_loop_warning(warning.name, warning.title, warning.list_text,
                                                               get_property_interface_id(args.interface_mask,
                                                                                         PROPERTY_INTERFACE_ORDINARY)));
}

// args.result stays untouched when the name is unknown or the condition does not hold, so a
// warning listed earlier may get no answer here.
void Loop::on_accumulator_property(ConnectionPoint::GetPropertyEventArgs& args)
{
    for (const LoopWarning& warning : LOOP_WARNINGS)
        if (args.name == warning.name && (this->*warning.condition)())
            args.result = std::make_unique<Property>(
                make_loop_warning(warning.name, warning.title,
                                  warning.single_text ? warning.single_text : warning.list_text, args.interface_id));
}

// Reads the input as it stands now, whereas get_iterations() gives the count stored by
// initialize(). The slaves use this one for editing and the other for sampling.
uint32_t Loop::get_iterations_count() const
{
    return get_interface().get_connection_point(L"Iterations")->get_unsigned_value();
}

void Loop::get_properties(PropertiesList& properties, uint32_t interface_id) const
{
    Map::get_properties(properties, interface_id);
    if (has_property_interface(interface_id, PROPERTY_INTERFACE_ORDINARY))
        for (const AddAction& action : ADD_ACTIONS)
            append_property(properties, get_property(action.name, interface_id));
}

Property Loop::get_property(const std::wstring& name, uint32_t interface_id) const
{
    for (const AddAction& action : ADD_ACTIONS)
    {
        if (name != action.name)
            continue;
        Property property(action.name, action.display_name, PROPERTY_ADD_COMPONENT_ACTION, 5,
                          get_property_interface_id(interface_id, PROPERTY_INTERFACE_ORDINARY), false);
        property.set_string(action.text);
        property.set_action_mode(1);
        property.set_action_target(action.class_name, get_name());
        if (name == L"AddAccumulator")
        {
            property.set_attributes(1 | 0x20);
            // The action is open just while the loop has no Accumulated slave; on_slaves_changed()
            // maintains the count.
            property.set_enabled(m_accumulated_slaves == 0);
        }
        else
        {
            property.set_attributes(1);
        }
        return property;
    }
    return Map::get_property(name, interface_id);
}

// Declares the pass count under the key that the slaves list as required, which pairs a slave with
// its own loop and not with another one around it.
void Loop::collect_shared_values(MetadataDeclarationSet& provided, MetadataDeclarationSet&) const
{
    provided.insert({this, 1, get_shared_value_key(1), METADATA_PROVIDES, sizeof(uint32_t)});
}

// Slaves depend on the loop, for instance on its Iterations value, without a connection from it,
// so they must be told of its changes here. Telling a slave can send the change down the body and
// back to this loop; the guard turns that second arrival into a no-op.
void Loop::propagate_change(ConnectionPoint* point)
{
    if (m_change_guard)
        return;
    m_change_guard = true;
    try
    {
        Map::propagate_change(point);
        for (RenderableComponent* slave : get_slaves())
            slave->notify_changed(nullptr);
    }
    catch (...)
    {
        // Without this reset one failure would make the loop ignore later changes.
        m_change_guard = false;
        throw;
    }
    m_change_guard = false;
}

Perks Loop::get_own_perks() const
{
    Perks perks{};
    perks[PERK_BASE] = 1;
    return perks;
}

bool Loop::can_be_master_for(const RenderableComponent* slave) const
{
    return slave != nullptr && is_slave_class(slave->get_class_info().get_class_name());
}

void Loop::on_slaves_changed()
{
    uint32_t count = 0;
    for (const RenderableComponent* slave : get_slaves())
        if (dynamic_cast<const LoopAccumulated*>(slave) != nullptr)
            ++count;
    m_accumulated_slaves = count;
}

void Loop::initialize(Renderer& renderer, const SampleFlowValues& flow_values)
{
    Map::initialize(renderer, flow_values);
    if (!is_changed())
        return;
    // Both values are stored together, so sampling works with one body and one N even if the
    // inputs are edited afterwards; they stay as they are when nothing has changed.
    m_accumulator = m_accumulator_point->get_map();
    m_iterations = get_iterations_count();
}

// The count starts at N and falls as the body nests. With N = 3 the body runs at 3, then 2, then
// 1, each lower pass reached through Accumulated, which at 1 yields Initial: three applications in
// all. The outermost application thus holds the highest pass number.
void Loop::compute_sample(SampleRecord& record, SamplingContext& context, const MetadataStack* states, uint64_t)
{
    MetadataStack local(states);
    const uint32_t passes = m_iterations;
    // The stack holds the address of passes, which must stay alive until the sampling below has
    // returned.
    push_metadata(local, m_pass_key, &passes);
    m_accumulator->sample_hdr_cached(record, context, &local, get_accumulator_key());
}

// ---- Warnings ----

bool Loop::has_direct_slave_connection() const
{
    if (!m_accumulator_point->is_connected())
        return false;
    // Looks one step up and no further, since a slave deeper in the subtree is the intended
    // layout. The cast only matches the key type of the set; nothing is modified.
    const RenderableComponent* source = m_accumulator_point->get_connected_component();
    return source != nullptr && get_slaves().count(const_cast<RenderableComponent*>(source)) != 0;
}

bool Loop::is_missing_required_slave() const
{
    if (!m_accumulator_point->is_connected())
        return false;
    // The first Accumulated slave found decides. A loop with none at all counts as missing it, but
    // an unconnected input has already returned false above.
    for (const RenderableComponent* slave : get_slaves())
        if (dynamic_cast<const LoopAccumulated*>(slave) != nullptr)
            return !slave->is_connected_to(this, false);
    return true;
}

// A walk downstream from every slave through the components that reach the loop; the first one that suppresses
// the metadata of its input 1 is a component the loop cannot be rendered through. A component is visited once.
bool Loop::has_metadata_suppressors() const
{
    // The starting slaves are not marked as visited, so a slave fed by another one may be expanded
    // a second time, but no more than that.
    std::set<const RenderableComponent*> visited;
    std::vector<const RenderableComponent*> pending(get_slaves().begin(), get_slaves().end());
    while (!pending.empty())
    {
        const RenderableComponent* component = pending.back();
        pending.pop_back();
        for (const ConnectionPoint* point : component->get_outgoing_connections())
        {
            const RenderableComponent* fed = point->get_component();
            // Marking comes before the reach test, so a component that does not lead to the loop
            // is dropped once and not tested again.
            if (!visited.insert(fed).second || !fed->is_connected_to(this, false))
                continue;
            if (fed->is_metadata_suppressor(1))
                return true;
            pending.push_back(fed);
        }
    }
    return false;
}

// ---- Class ----

const ClassInfo& Loop::get_class_info_static()
{
    static const ClassInfo info(L"Loop", L"Loop", L"Advanced", 3, true, CLASS_TYPE_MAP, CLASS_DOMAIN_NORMAL, 1, 0, 0,
                                false);
    return info;
}

ComponentInterfaceDescription Loop::get_class_interface_description()
{
    ComponentInterfaceDescription description;
    // The names given here are the ones the constructor and get_iterations_count() look up, so
    // they must change together.
    description.add_descriptor(ConnectionPointDescriptor(L"Accumulator", L"Accumulator", CONNECTION_POINT_COLOR,
                                                         CONNECTION_POINT_HDR | CONNECTION_POINT_REQUIRED, 0, 0));
    ConnectionPointDescriptor iterations(L"Iterations", L"Iterations", CONNECTION_POINT_UNSIGNED, 0, 0, 1);
    // The lower bound matters to the recursion: Accumulated treats a count of 0 as an error.
    iterations.set_unsigned_range(1, 1000);
    description.add_descriptor(iterations);
    description.set_default_connection(L"Accumulator", DEFAULT_MAP);
    return description;
}

void Loop::create_component_schema(Serialization::Schema& item)
{
    FilterComponent::create_component_schema(item);
    get_class_interface_description().create_schema(item);
}

void Loop::create_defaults_schema(Serialization::Schema&)
{
    throw Zelk::RuntimeError(L"Component defaults schema is not supported.");
}

void Loop::create_preset_schema(Serialization::Schema&)
{
    throw Zelk::RuntimeError(L"Preset schema is not supported.");
}

} // namespace PVNLib
