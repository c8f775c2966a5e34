// Installs the filter editor window as the main window's filter editor launcher.
#pragma once

namespace PVN
{

void install_filter_editor_window();

} // namespace PVN
