// The filter editor's state of its side panels' events: the lighting panel, the interactive gestures running in
// the panels (their values before the gesture), the selected side tab, the help links with their topics and the
// palette's pictures and entries.
#pragma once

#include "Application/Editor/ComponentPaletteEntry.h"

#include "PVNLib/Core/Property.h"
#include "PVNLib/Graph/LightingSettings.h"

#include <cstdint>
#include <list>
#include <map>
#include <memory>
#include <optional>
#include <vector>

namespace Controls
{
class BitmapWrapper;
class Control;
} // namespace Controls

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
    // The "Lighting" tab is the selected side tab.
    bool m_lighting_tab_selected = false;
    // The root's lighting when an interactive lighting change began; null between gestures.
    std::unique_ptr<PVNLib::LightingSettings> m_lighting_drag_start;
    // The preview's size and variation when a drag of their controls began, and whether such a drag is active.
    double m_size_drag_start = 0.0;
    bool m_size_drag_active = false;
    std::int32_t m_variation_drag_start = 0;
    bool m_variation_drag_active = false;
    // The value a component settings editor's continuous change started from.
    std::optional<PVNLib::Property> start_value;
    // The help topic of each help link of the window.
    std::map<const Controls::Control*, std::int32_t> help_topics;
    // The palette: the classes' pictures (entries point into the list), the categories in palette order, the
    // entries the search found and those the component list shows.
    std::list<std::unique_ptr<Controls::BitmapWrapper>> palette_previews;
    std::vector<ComponentPaletteCategory> palette_categories;
    std::vector<const ComponentPaletteEntry*> palette_found;
    std::vector<const ComponentPaletteEntry*> palette_shown;
};

} // namespace PVN
