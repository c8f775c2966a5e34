// The filter editor's state of its side panels' events: the lighting panel, the interactive gestures running in
// the panels (their values before the gesture), the selected side tab and the help links with their topics.
#pragma once

#include "PVNLib/Core/Property.h"
#include "PVNLib/Graph/LightingSettings.h"

#include <cstdint>
#include <map>
#include <memory>
#include <optional>

namespace Controls
{
class Control;
}

namespace PVN
{

class FilterControls;
class LightingSettingsPanel;

struct EditorPanelsState
{
    // Owned by the "Lighting" page.
    LightingSettingsPanel* lighting = nullptr;
    // The lighting panel's slot of the filter controls (for its randomize rows).
    FilterControls* randomize_source = nullptr;
    bool lighting_tab_selected = false;
    // The root's lighting, the preview's size and variation when a drag began; none between gestures.
    std::optional<PVNLib::LightingSettings> lighting_drag_start;
    std::optional<double> size_drag_start;
    std::optional<std::int32_t> variation_drag_start;
    // The value a component settings editor's continuous change started from.
    std::optional<PVNLib::Property> start_value;
    // The help topic of each help link of the window.
    std::map<const Controls::Control*, std::int32_t> help_topics;
};

} // namespace PVN
