/*
 * Declares, binds and checks the numbered source inputs of the switches. describe_switch_inputs
 * names the connection points from a table and bind_switch_sources looks them up by the same
 * table, so both need the same count. The Selector counts from 1 and the arrays from 0;
 * checked_source_position turns one into the other and stops numbers out of range.
 */
#include "PVNLibComponents/Switches/SwitchSources.h"

#include "Zelk_Core/Exception.h"
#include "Zelk_Core/Strings.h"

namespace PVNLib
{

const wchar_t* const SWITCH_SOURCE_NAMES[SWITCH_SOURCES_MAX] = {L"Source1", L"Source2",  L"Source3",  L"Source4",
                                                                L"Source5", L"Source6",  L"Source7",  L"Source8",
                                                                L"Source9", L"Source10", L"Source11", L"Source12"};
const wchar_t* const SWITCH_SOURCE_CAPTIONS[SWITCH_SOURCES_MAX] = {
    L"Source 1", L"Source 2", L"Source 3", L"Source 4",  L"Source 5",  L"Source 6",
    L"Source 7", L"Source 8", L"Source 9", L"Source 10", L"Source 11", L"Source 12"};

const RGBAColor SWITCH_SOURCE_COLORS[SWITCH_SOURCES_MAX] = {
    {1.0, 0.066, 0.0, 1.0}, {1.0, 0.772, 0.113, 1.0}, {1.0, 1.0, 0.168, 1.0},     {0.125, 1.0, 0.184, 1.0},
    {0.0, 1.0, 1.0, 1.0},   {0.0, 0.76, 1.0, 1.0},    {0.0, 0.0, 0.992, 1.0},     {0.996, 0.0, 0.988, 1.0},
    {0.0, 0.0, 0.0, 1.0},   {0.5, 0.5, 0.5, 1.0},     {0.741, 0.741, 0.741, 1.0}, {1.0, 1.0, 1.0, 1.0}};

const RGBAColor FIRST_SWITCH_SOURCE_COLORS[5] = {
    {0.0, 0.0, 0.0, 1.0}, {1.0, 0.0, 0.0, 1.0}, {0.0, 1.0, 0.0, 1.0}, {0.0, 0.0, 1.0, 1.0}, {0.0, 1.0, 1.0, 1.0}};

ComponentInterfaceDescription describe_switch_inputs(uint32_t count, bool hdr, bool samplable_selector)
{
    ComponentInterfaceDescription description;
    for (uint32_t i = 0; i < count; ++i)
        description.add_connection_point(SWITCH_SOURCE_NAMES[i], SWITCH_SOURCE_CAPTIONS[i], CONNECTION_POINT_COLOR,
                                         hdr ? CONNECTION_POINT_HDR : 0u, 0, 0);
    // The chained range applies to the Selector just added and ends at count, so a five-source
    // switch gets 1 to 5.
    description
        .add_connection_point(L"Selector", L"Selector", CONNECTION_POINT_UNSIGNED,
                              samplable_selector ? CONNECTION_POINT_SAMPLABLE : 0u, 0, 0)
        .set_unsigned_range(1, count);
    description.set_default_connection(L"Source1", DEFAULT_MAP);
    return description;
}

void bind_switch_sources(ComponentInterface& inputs, std::array<ColorInput, SWITCH_SOURCES_MAX>& sources,
                         uint32_t count, const RGBAColor* colours, const Serialization::DataItem* defaults)
{
    // Entries from count on stay unbound. colours is read at 0 to count - 1, so the five-colour
    // table allows a count of five at most.
    for (uint32_t i = 0; i < count; ++i)
    {
        sources[i] = ColorInput(*inputs.get_connection_point(SWITCH_SOURCE_NAMES[i]));
        sources[i].apply_default(defaults, colours[i]);
        sources[i].point->set_perks(POINT_PERK_FORWARDS_KEYS);
    }
}

uint32_t checked_source_position(uint32_t n, uint32_t count)
{
    // One unsigned test covers both ends: 0 wraps to 4294967295 and fails, as 6 does for a count
    // of 5, while 5 gives position 4.
    if (!(n - 1u < count))
        throw Zelk::StateError(Zelk::Strings::format(L"Unexpected selector index %u.", n));
    return n - 1u;
}

} // namespace PVNLib
