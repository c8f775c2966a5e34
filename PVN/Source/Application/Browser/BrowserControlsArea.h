// The side pages' state: where the Settings page's colour picker and curve editor were closed last, relative
// to the main window (the editor's placement rules, one memory per kind), a chosen preset's images loading,
// the Lighting page shown, and the no-documents state the window shows.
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
    bool preset_loading = false;
    bool lighting_page_selected = false;
    bool no_documents_shown = false;
};

} // namespace PVN
