// The colour map field: a colour swatch for the constant colour, or the map control's preview when
// an image feeds the input, with a swatch menu that copies and pastes colours (and, in external
// images mode, pastes an image).
#pragma once

#include "Controls/Widgets/ColorControl.h"
#include "Controls/Widgets/ColorSwatches.h"
#include "Controls/Widgets/MappableControl.h"

#include <cstdint>

namespace Controls
{

class ColorMapControl : public MappableControl, public virtual Zelk::Features::NonCopyable
{
public:
    // The swatch parameters draw colours outside 0..1 (handed to the swatch unchanged).
    ColorMapControl(Control* parent, const Utils::SwatchMarkers& swatch_parameters);
    ~ColorMapControl() override;

    void release() override;
    void dispose() override;
    void on_enabled_changed(bool enabled) override;
    // The number lives on the part shown for the value: the preview with an image, else the swatch.
    void set_focus_order(std::uint32_t number) override;
    std::uint32_t get_focus_order() const override;
    void update_controls() override;
    void arrange_controls() override;

    // The image settings, then the swatch's clamping, alpha and colour. Quiet suppresses
    // image_change and placement_change, not color_change.
    void set_value(const ColorMapControlValue& value);
    void set_value(const ColorMapControlValue& value, bool quiet);
    const RealColor& get_color() const;
    // The swatch's rules apply; a change raises color_change.
    void set_color(const RealColor& color);
    ColorControl& get_color_control() const;

    ControlEvent swatch_click;
    ControlEvent color_paste;
    ControlEvent color_change;

private:
    void delete_color_map_handlers();
    void on_swatch_change(const ControlNotificationEventArgs& arguments);
    void on_swatch_click(const ControlNotificationEventArgs& arguments);
    void on_swatch_context_menu(ContextMenuEventArgs& arguments);

    ColorControl* m_swatch = nullptr;
};

} // namespace Controls
