/*
 * Carries the work the pattern masters have in common, from binding the inputs to the finished
 * sample. bind runs first; on a changed pass read_pass fills the layout, and update_periods
 * follows once the master has set the bond. update_publication notes which element values are
 * read, and publish_and_composite pushes just those into a metadata table before it samples the
 * colour inputs with it. The flags, the declared values and the pushed values share one numbering
 * that starts at FIRST_ELEMENT_VALUE.
 */
#include "PVNLibComponents/Patterns/PatternMasterCore.h"

#include "PVNLib/Core/Property.h"
#include "PVNLib/Graph/Renderer.h"

#include <algorithm>

namespace PVNLib
{

void PatternMasterCore::bind(ComponentInterface& points, const Serialization::DataItem* defaults)
{
    inputs.bind(points, defaults);
    // PatternInputs::bind leaves the perks of the element colour to its user; here they are set
    // once, independent of any fill mode.
    inputs.color.point->set_perks(POINT_PERK_FORWARDS_KEYS);
    inputs.set_chaos_default(points, defaults);
    inputs.finish(points, defaults);
}

void PatternMasterCore::append_properties(const RenderableComponent& master, PropertiesList& properties,
                                          uint32_t interface_id)
{
    if (!has_property_interface(interface_id, PROPERTY_INTERFACE_ORDINARY))
        return;
    const uint32_t id = get_property_interface_id(interface_id, PROPERTY_INTERFACE_ORDINARY);
    // Asks the master for each property instead of calling make_property directly, so the master's
    // own get_property has the last word on it.
    for (const ElementInputClass& slave : ELEMENT_INPUT_CLASSES)
        append_property(properties, master.get_property(std::wstring(L"Add") + slave.class_name, id));
}

std::optional<Property> PatternMasterCore::make_property(const std::wstring& name, uint32_t interface_id,
                                                         const std::wstring& owner)
{
    for (const ElementInputClass& slave : ELEMENT_INPUT_CLASSES)
    {
        // The names are the same "Add" plus class name that append_properties asks for; changing
        // the prefix in one place would leave the actions unfound.
        if (name != std::wstring(L"Add") + slave.class_name)
            continue;
        Property property(name, std::wstring(L"Add ") + slave.display_name, PROPERTY_ADD_COMPONENT_ACTION, 5,
                          interface_id, true);
        property.set_string(slave.display_name);
        property.set_action_mode(1);
        property.set_action_target(slave.class_name, owner);
        return property;
    }
    return std::nullopt;
}

Perks PatternMasterCore::own_perks()
{
    Perks perks{};
    perks[PERK_DISCRETE] = 1;
    perks[PERK_SIZABLE] = 1;
    perks[PERK_RANDOMIZABLE] = 1;
    perks[PERK_BASE] = 1;
    return perks;
}

// Compares class names exactly, so a slave derived from a listed class under another name is
// refused, as is null.
bool PatternMasterCore::accepts(const RenderableComponent* slave)
{
    if (slave == nullptr)
        return false;
    const std::wstring& name = slave->get_class_info().get_class_name();
    return std::any_of(std::begin(ELEMENT_INPUT_CLASSES), std::end(ELEMENT_INPUT_CLASSES),
                       [&](const ElementInputClass& entry) { return name == entry.class_name; });
}

// The sizes have to agree with what publish_and_composite pushes: a 4-byte integer for the first
// index and a double for each later one.
void PatternMasterCore::declare(const Map& master, MetadataDeclarationSet& provided)
{
    for (uint32_t index = FIRST_ELEMENT_VALUE; index < FIRST_ELEMENT_VALUE + ELEMENT_VALUE_COUNT; ++index)
        provided.insert({&master, index, master.get_shared_value_key(index), METADATA_PROVIDES,
                         index == FIRST_ELEMENT_VALUE ? sizeof(int32_t) : sizeof(double)});
}

// Writes each flag, set or cleared, so a value that is no longer read stops being published.
void PatternMasterCore::update_publication(const SamplableComponent& master)
{
    for (uint32_t i = 0; i < ELEMENT_VALUE_COUNT; ++i)
        publish[i] = master.get_read_shared_value_indices().count(FIRST_ELEMENT_VALUE + i) != 0;
}

// The bond is not read here. The master has to set it in the layout before it calls
// update_periods, which also relies on the seamless flag stored here.
void PatternMasterCore::read_pass(const ComponentInterface& points, uint32_t seed, bool seamless)
{
    inputs.update();
    layout.seed = seed;
    read_repeat_counts(points, layout);
    layout.chaos = points.get_connection_point(L"Chaos")->get_real_value();
    layout.seamless = seamless;
}

void PatternMasterCore::update_periods(const SamplableComponent& master)
{
    if (layout.seamless)
        layout.update_periods(master.get_seamless_region_x(), master.get_seamless_region_y());
}

void PatternMasterCore::wrap_edges(const SamplableComponent& master, Edges& e)
{
    const auto shift = [&](double& l, double& t, double& r, double& b) {
        double wl = l;
        double wt = t;
        master.wrap_point(wl, wt);
        const double dx = wl - l;
        const double dy = wt - t;
        l += dx;
        r += dx;
        t += dy;
        b += dy;
    };
    shift(e.cell_left, e.cell_top, e.cell_right, e.cell_bottom);
    shift(e.left, e.top, e.right, e.bottom);
}

void PatternMasterCore::publish_and_composite(const Map& master, SampleRecord& record, SamplingContext& context,
                                              const MetadataStack* states, uint64_t key, int32_t element_id,
                                              double profile, const Edges& e) const
{
    // The master's own table, handed to the inputs sampled below: the caller's entries, then the values some
    // element input reads.
    MetadataStack table(states);
    const MetadataStack* inner = &table;
    // The position in this array is the value's index above FIRST_ELEMENT_VALUE, so the order is
    // fixed. Slot 0 is a placeholder, since the identifier is pushed from element_id as an
    // integer. Centres are midpoints: edges at 0.2 and 0.6 give 0.4. The array and element_id stay
    // in scope for the samples below.
    const double values[ELEMENT_VALUE_COUNT] = {0.0,
                                                (e.cell_right + e.cell_left) * 0.5,
                                                (e.cell_bottom + e.cell_top) * 0.5,
                                                e.cell_left,
                                                e.cell_top,
                                                e.cell_right,
                                                e.cell_bottom,
                                                (e.right + e.left) * 0.5,
                                                (e.bottom + e.top) * 0.5,
                                                e.left,
                                                e.top,
                                                e.right,
                                                e.bottom};
    if (publish[0])
        push_metadata(table, master.get_shared_value_key(FIRST_ELEMENT_VALUE), &element_id);
    for (uint32_t i = 1; i < ELEMENT_VALUE_COUNT; ++i)
        if (publish[i])
            push_shared_value(table, master.get_shared_value_key(FIRST_ELEMENT_VALUE + i), &values[i]);

    // Mortar points end here, after the values were pushed, so a mortar input can read them too.
    if (element_id == 0)
    {
        inputs.mortar.sample(record, context, inner, key, true);
        return;
    }
    inputs.color.sample(record, context, inner, key, true);
    // Copied out because the mortar sample below writes to the same record.
    const double element[4] = {record.red, record.green, record.blue, record.alpha};
    if (profile == 1.0)
        merge_choice(record, master.get_checksum_salt(), 1);
    const double bevel = inputs.bevel.sample(record, context, inner, key, profile);
    inputs.mortar.sample(record, context, inner, key, true);
    const double mortar[4] = {record.red, record.green, record.blue, record.alpha};
    const double s = element[3] * bevel;
    double alpha = mortar[3] + (1.0 - mortar[3]) * s;
    // The comparison of alpha with itself is true just for NaN, which becomes 0 and leaves at the
    // test below, so neither NaN nor zero is used as a divisor.
    alpha = (alpha < 0.0 || alpha != alpha) ? 0.0 : std::min(alpha, 1.0);
    record.alpha = alpha;
    if (alpha == 0.0)
        return;
    // This is element * s + mortar * mortar alpha * (1 - s), divided by the final alpha. With
    // opaque mortar of 0.2, an element of 0.8 and s at 0.5, the channel becomes 0.5. The colour
    // channels are not clamped here, unlike alpha.
    record.red = (mortar[0] * mortar[3] + (element[0] - mortar[0] * mortar[3]) * s) / alpha;
    record.green = (mortar[1] * mortar[3] + (element[1] - mortar[1] * mortar[3]) * s) / alpha;
    record.blue = (mortar[2] * mortar[3] + (element[2] - mortar[2] * mortar[3]) * s) / alpha;
}

} // namespace PVNLib
