#include "Controls/EditCommands.h"

#include "Controls/ChildControl.h"
#include "Controls/Control.h"
#include "Zelk_Core/Math.h"

namespace Controls
{

Zelk::NativePoint context_menu_position(const ContextMenuEventArgs& args, const Control& control)
{
    if (args.point.x != -1.0 || args.point.y != -1.0)
        return args.point;
    const ControlRect bounds = control.get_bounds();
    const std::int32_t half_width = Zelk::Math::to_int32_saturated(bounds.width()) / 2;
    const std::int32_t half_height = Zelk::Math::to_int32_saturated(bounds.height()) / 2;
    return control.client_to_screen({static_cast<double>(half_width), static_cast<double>(half_height)});
}

} // namespace Controls
