// What the filter editor's images offer to the side panels' events: a map control's image menu. The images area
// implements it. UI thread only.
#pragma once

namespace Controls
{
class Control;
}

namespace PVN
{

class EditorMapImages
{
public:
    virtual ~EditorMapImages() = default;

    // from_settings_panel: the control is the component settings panel's, else a filter control's.
    virtual void show_map_image_menu(Controls::Control& control, bool from_settings_panel) = 0;
};

} // namespace PVN
