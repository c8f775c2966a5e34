// What the preset actions ask of the presets panel: insert, replace, delete and reorder the filter's
// presets, keeping the panel's list in step.
#pragma once

#include <cstdint>
#include <vector>

namespace PVNLib
{
class Preset;
}

namespace PVN
{

class PresetsPanelOperations
{
public:
    virtual ~PresetsPanelOperations() = default;

    virtual void add_preset(int32_t index, const PVNLib::Preset& preset) = 0;
    virtual void update_preset(int32_t index, const PVNLib::Preset& preset) = 0;
    // Removes the presets at the indexes, largest first.
    virtual void delete_presets(const std::vector<int32_t>& indexes) = 0;
    virtual void change_presets_order(const std::vector<uint32_t>& order) = 0;
};

} // namespace PVN
