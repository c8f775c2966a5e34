// The colour sources of the switches: up to twelve "Source%u" inputs with their built-in colours, and the
// interface shared by the switch generations (sources first, then the Selector with its range).
#pragma once

#include "PVNLibComponents/ComponentFrame.h"

#include <array>

namespace PVNLib
{

constexpr uint32_t SWITCH_SOURCES_MAX = 12;

// The source names and captions by position.
extern const wchar_t* const SWITCH_SOURCE_NAMES[SWITCH_SOURCES_MAX];
extern const wchar_t* const SWITCH_SOURCE_CAPTIONS[SWITCH_SOURCES_MAX];
// The twelve-source default colours, and the five of the first generation.
extern const RGBAColor SWITCH_SOURCE_COLORS[SWITCH_SOURCES_MAX];
extern const RGBAColor FIRST_SWITCH_SOURCE_COLORS[5];

// Sources 1 to count (colour maps, HDR when asked), then "Selector" (1 to count, samplable when asked);
// "Source1" is the default connection.
ComponentInterfaceDescription describe_switch_inputs(uint32_t count, bool hdr, bool samplable_selector);

// Binds the records of sources 1 to count and gives each its default colour and perks 1.
void bind_switch_sources(ComponentInterface& inputs, std::array<ColorInput, SWITCH_SOURCES_MAX>& sources,
                         uint32_t count, const RGBAColor* colours, const Serialization::DataItem* defaults);

// The list position of source number n (1 to count); StateError "Unexpected selector index %u." otherwise.
uint32_t checked_source_position(uint32_t n, uint32_t count);

// Readies a switch's sources and Selector for the pass. A Selector driven by a map is read per point, so
// every source is updated; otherwise the Selector is read now and only the source it names is updated, its
// position kept in chosen. A number that names no source fails; with keep_on_failure the previous choice
// stays, else the number's position is kept as read; the failure fails the pass, which is then not sampled.
template <bool MAPPED_SELECTOR, class Source>
void update_switch_inputs(std::array<Source, SWITCH_SOURCES_MAX>& sources, uint32_t count, IntegerInput& selector,
                          uint32_t& chosen, bool keep_on_failure)
{
    if constexpr (MAPPED_SELECTOR)
    {
        for (uint32_t i = 0; i < count; ++i)
            sources[i].update();
        selector.update();
    }
    else
    {
        const uint32_t n = selector.point->get_unsigned_value();
        if (!keep_on_failure)
            chosen = n - 1u;
        chosen = checked_source_position(n, count);
        sources[chosen].update();
    }
}

// The position of the source chosen at the record's point: the pass's choice, or the mapped Selector's
// value there less one (the map's index is held within the Selector's range, so it names a source).
template <bool MAPPED_SELECTOR>
uint32_t chosen_switch_source(uint32_t chosen, const IntegerInput& selector, SampleRecord& record,
                              SamplingContext& context, const MetadataStack* states, uint64_t key)
{
    if constexpr (MAPPED_SELECTOR)
        return selector.sample(record, context, states, key) - 1u;
    return chosen;
}

} // namespace PVNLib
