// The last state in which the user left one filter on one artboard of a project: the filter's preset (control
// values and rendering settings), the chosen export channels and the lighting selection. An artboard keeps one
// per filter id and stores it in project.xml as "FiltersData/FilterData/SessionInfo".
#pragma once

#include "PVNLib/Filters/Preset.h"

#include <cstdint>
#include <string>

namespace PVNLib::Serialization
{
class DataItem;
class Schema;
}

namespace PVN
{

class ArtboardFilterState : public PVNLib::Preset
{
public:
    // The lighting selection of a freshly read record: no part of the lighting preview, no light.
    static constexpr std::int32_t DEFAULT_LIGHTING_ITEM = 3;

    ArtboardFilterState() = default;
    ArtboardFilterState(const PVNLib::Preset& preset, std::uint32_t channels_mask);

    // Declares "SessionInfo" (required) in the item: "FilterID", "ChannelsMask", "Preset" and "SelectionInfo".
    static void create_schema(PVNLib::Serialization::Schema& filter_data);
    // Adds "SessionInfo" with the filter id, the channels mask and the preset to a "FilterData" item.
    void save(PVNLib::Serialization::DataItem& filter_data, const std::wstring& filter_id) const;
    // Reads the preset and the channels mask of a "SessionInfo" item; the lighting selection becomes the
    // default one. A missing child raises the serialiser's error; the half-read record is the caller's to drop.
    void load(const PVNLib::Serialization::DataItem& session_info);

    std::uint32_t get_channels_mask() const { return m_channels_mask; }
    void set_channels_mask(std::uint32_t mask) { m_channels_mask = mask; }
    std::int32_t get_selected_lighting_item() const { return m_selected_lighting_item; }
    std::int32_t get_selected_light_index() const { return m_selected_light_index; }
    // The lighting preview's selected part and light; the selection's ArgumentError (this record unchanged) for a
    // light without an index or an index without a light.
    void set_lighting_selection(std::int32_t item, std::int32_t light_index);

    bool operator==(const ArtboardFilterState& other) const;

private:
    std::uint32_t m_channels_mask = 1;
    std::int32_t m_selected_lighting_item = DEFAULT_LIGHTING_ITEM;
    std::int32_t m_selected_light_index = -1;
};

} // namespace PVN
