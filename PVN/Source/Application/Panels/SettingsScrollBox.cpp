#include "Application/Panels/SettingsScrollBox.h"

#include "PVNCommon/Preferences/Options.h"

#include "Controls/Lists/ListEventArgs.h"
#include "Controls/Lists/ScrollBox.h"
#include "Controls/Widgets/Panel.h"

#include "PVNCommon/Preferences/Options.h"

namespace PVN
{

namespace
{

constexpr double COLUMN_LEFT = 135 - 11;
constexpr double COLUMN_RIGHT = 273 - 36;

} // namespace

bool is_in_value_column(double x)
{
    return x > COLUMN_LEFT && x < COLUMN_RIGHT;
}

void take_wheel_in_column(const PVNCommon::Options* options, const Controls::ScrollBox& box,
                          const Controls::MouseWheelEventArgs& arguments, bool (*in_column)(double x))
{
    if (options == nullptr || options->get_mouse_wheel_scrolling_in_scrollbox())
        return;
    // The wheel record's point is on the screen.
    const Zelk::NativePoint point = box.screen_to_client(arguments.event.point);
    if (in_column(point.x))
        arguments.event.set_handled();
    else
        arguments.event.handled = false;
}

void show_scroll_bar_state(Controls::Panel& frame, const Controls::ScrollBox& box)
{
    frame.set_option_flag(box.is_vertical_scrolling() || box.is_horizontal_scrolling());
}

} // namespace PVN
