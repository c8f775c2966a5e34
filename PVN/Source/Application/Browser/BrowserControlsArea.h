// The side pages' state: where the Settings page's colour picker and curve editor were closed last, relative
// to the main window (the editor's placement rules, one memory per kind), a map control's picture loading and its
// menu's "Use Transparency" choice, a chosen preset's images loading,
// the Lighting page shown, the no-documents state the window shows, and the documents of an export run.
#pragma once

#include "Application/Panels/EditorDialogPlacement.h"
#include "Application/Panels/EditorMapImageLoad.h"
#include "Application/Panels/EditorMapImageMenu.h"

#include <functional>
#include <memory>
#include <string>
#include <vector>

namespace Controls
{
class Form;
} // namespace Controls

namespace PVN
{

class Document;

struct BrowserControlsArea
{
    EditorDialogPlacement dialogs;
    // Stands in for a dialog's modal run (tests): answers whether it was confirmed.
    std::function<bool(Controls::Form& dialog, const std::function<bool()>& run)> dialog_runner;
    std::unique_ptr<EditorMapImageLoad> map_load;
    // "Use Transparency" of the image menu for controls that show no built-in image.
    bool map_image_transparent = false;
    bool preset_loading = false;
    // The built-in picture the preset being loaded was made on.
    std::wstring chosen_preset_image;
    bool no_documents_shown = false;
    // The documents of an export run with their reduced preview and draft mode before it, and the export's
    // wait in "Rendering..." for their full-size render.
    struct ExportDocument
    {
        Document* document = nullptr;
        bool reduced = false;
        bool draft = false;
    };
    std::vector<ExportDocument> export_documents;
    bool waiting_for_export_render = false;
};

} // namespace PVN
