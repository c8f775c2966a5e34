/*
 * Converts one filter's session record to and from the project's serialised items, and guards the
 * lighting selection that goes with it. The schema, save and load have to agree on item names and
 * value types: create_schema declares what save fills and load reads. The filter id is no part of
 * the record; save takes it from the caller and load leaves it in the item. The lighting selection
 * is neither saved nor loaded, so it lasts only as long as the object.
 */
#include "Application/Documents/Model/ArtboardFilterState.h"

#include "Application/Documents/Model/LightingSelection.h"

#include "PVNLib/Core/Serialization.h"
#include "PVNLib/Core/Utils.h"
#include "PVNLib/Graph/FilterFileSchema.h"

namespace PVN
{

using namespace PVNLib::Serialization;

namespace
{

// The preset of a filter file's "Presets/Preset" list as an optional single item.
Schema make_preset_schema()
{
    // The list entry's flags, parameters and child items are copied into a new schema because only
    // the mode changes: a filter file has a list of presets, a session at most one. Taking them
    // from the filter schema keeps both formats in step when a preset gains a parameter.
    const Schema& listed = PVNLib::get_filter_schema().get_item(L"Presets").get_item(L"Preset");
    Schema preset(L"Preset", ITEM_UNIQUE, listed.get_item_flags());
    for (const std::wstring& name : listed.get_parameter_order())
    {
        const SchemaParameter& parameter = listed.get_parameter(name);
        preset.add_parameter(name, parameter.get_type(), parameter.get_mode());
    }
    // Unique items go in first, in their declared order; the second loop then adds just the
    // ITEM_NORMAL ones, so no unique item is added twice.
    for (const std::wstring& name : listed.get_unique_item_order())
        preset.add_item(listed.get_item(name));
    for (const auto& [name, item] : listed.get_items())
        if (item.get_mode() == ITEM_NORMAL)
            preset.add_item(item);
    return preset;
}

} // namespace

ArtboardFilterState::ArtboardFilterState(const PVNLib::Preset& preset, std::uint32_t channels_mask)
    : PVNLib::Preset(preset), m_channels_mask(channels_mask)
{
}

void ArtboardFilterState::create_schema(Schema& filter_data)
{
    Schema& session = filter_data.add_item(L"SessionInfo", ITEM_REQUIRED_UNIQUE);
    PVNLib::Utils::create_id_value_schema(session.add_item(L"FilterID", ITEM_REQUIRED_UNIQUE));
    PVNLib::Utils::create_unsigned_value_schema(session.add_item(L"ChannelsMask", ITEM_REQUIRED_UNIQUE));
    session.add_item(make_preset_schema());
    Schema& selection = session.add_item(L"SelectionInfo", ITEM_UNIQUE);
    PVNLib::Utils::create_unsigned_value_schema(selection.add_item(L"HittestCode", ITEM_REQUIRED_UNIQUE));
    PVNLib::Utils::create_integer_value_schema(selection.add_item(L"SelectedLightIndex", ITEM_REQUIRED_UNIQUE));
}

void ArtboardFilterState::save(DataItem& filter_data, const std::wstring& filter_id) const
{
    DataItem& session = filter_data.add_unique_item(L"SessionInfo");
    session.add_unique_item(L"FilterID").add_parameter(TYPE_ID, L"value").set_id(filter_id);
    session.add_unique_item(L"ChannelsMask").add_parameter(TYPE_UNSIGNED, L"value").set_unsigned(m_channels_mask);
    store(session.add_unique_item(L"Preset"));
}

void ArtboardFilterState::load(const DataItem& session_info)
{
    // The preset is read completely into a temporary before it is assigned, so a preset that fails
    // to read leaves the old values and mask in place. A failure at the channels mask comes after
    // the new preset has been taken.
    PVNLib::Preset::operator=(PVNLib::Preset(session_info.get_item(L"Preset")));
    m_channels_mask = session_info.get_item(L"ChannelsMask").get_parameter(L"value").get_unsigned();
    // No part of the lighting preview and no light selected.
    m_selected_lighting_item = DEFAULT_LIGHTING_ITEM;
    m_selected_light_index = -1;
    LightingSelection::check(m_selected_lighting_item, m_selected_light_index);
}

void ArtboardFilterState::set_lighting_selection(std::int32_t item, std::int32_t light_index)
{
    LightingSelection::check(item, light_index);
    m_selected_lighting_item = item;
    m_selected_light_index = light_index;
}

bool ArtboardFilterState::operator==(const ArtboardFilterState& other) const
{
    // The base operator is named explicitly, since a plain comparison of the two records would
    // call this function again. The lighting selection counts too: a record with a light selected
    // differs from its own saved and reloaded copy, whose light index is -1.
    return PVNLib::Preset::operator==(other) && m_channels_mask == other.m_channels_mask &&
           m_selected_lighting_item == other.m_selected_lighting_item &&
           m_selected_light_index == other.m_selected_light_index;
}

} // namespace PVN
