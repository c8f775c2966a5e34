// What the component manager reads and replaces of a preset: its "Controls" item. Presets implement it, so
// that the graph brings a preset in line with its controls without knowing the rest of a preset.
#pragma once

#include <memory>

namespace PVNLib
{

namespace Serialization
{
class DataItem;
}

class PresetControls
{
public:
    virtual const Serialization::DataItem& get_controls() const = 0;
    // Takes ownership of the new controls item.
    virtual void set_controls(std::unique_ptr<Serialization::DataItem> controls) = 0;

protected:
    PresetControls() = default;
    PresetControls(const PresetControls&) = default;
    PresetControls& operator=(const PresetControls&) = default;
    ~PresetControls() = default;
};

} // namespace PVNLib
