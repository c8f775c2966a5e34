// The Settings page's dialogs: where the colour picker and the curve editor opened from a control were
// closed last, relative to the main window (the editor's placement rules, one memory per kind).
#pragma once

#include "Application/Editor/EditorDialogPlacement.h"

#include <functional>

namespace Controls
{
class Form;
} // namespace Controls

namespace PVN
{

struct BrowserControlsArea
{
    EditorDialogPlacement dialogs;
    // Stands in for a dialog's modal run (tests): answers whether it was confirmed.
    std::function<bool(Controls::Form& dialog, const std::function<bool()>& run)> dialog_runner;
};

} // namespace PVN
