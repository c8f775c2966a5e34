#include "Application/Startup/WheelOption.h"

#include "Controls/Widgets/ComboBox.h"
#include "Controls/Widgets/TrackBar.h"

#include "PVNCommon/Preferences/Options.h"

namespace PVN
{

void apply_wheel_option(const PVNCommon::Options& options)
{
    const bool box_scrolls = options.get_mouse_wheel_scrolling_in_scrollbox();
    Controls::TrackBar::set_mouse_wheel_scrolling_in_scrollbox(box_scrolls);
    Controls::ComboBox::set_mouse_wheel_scrolling_in_scrollbox(box_scrolls);
}

} // namespace PVN
