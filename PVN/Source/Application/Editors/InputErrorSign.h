// The red sign beside a field of the input editor whose value breaks a rule; a click on it asks for the
// field's messages. The same sign, small, marks invalid inputs in the list (draw_small).
#pragma once

#include "Controls/CustomControl.h"

namespace PVN
{

class InputErrorSign : public Controls::CustomDrawControl
{
public:
    static constexpr double SIZE = 16;
    static constexpr double SMALL_SIZE = 9;

    explicit InputErrorSign(Controls::Control* parent);
    ~InputErrorSign() override;

    void on_mouse_up(Controls::MouseEvent& event) override;
    bool on_render(Zelk::GraphicsContext& context, const Controls::Region& update_region) override;
    void on_after_render(Zelk::GraphicsContext&, const Controls::Region&) override {}

    // The small sign with its top-left corner at the point.
    static void draw_small(Zelk::GraphicsContext& context, double left, double top);

    Controls::ControlEvent click_event;
};

} // namespace PVN
