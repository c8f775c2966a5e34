// Installs the filter editor window as the main window's filter editor launcher.
#pragma once

#include <functional>

namespace PVN
{

class ApplicationResources;

// Each window takes the main window's services and the resources the function answers when it opens (StateError
// "No LocalApplication instance is available." without them).
void install_filter_editor_window(std::function<ApplicationResources*()> resources);

} // namespace PVN
