// The windows the documents view control makes of a folder above its own: the floating colour inspector that
// its views share, made once at the control's construction, and the export dialog it runs. The window that
// creates the control hands them in; the application's are the dialogs folder's forms, tests hand in their own.
#pragma once

#include <memory>

namespace Controls
{
class Control;
}

namespace PVN
{

class DocumentsViewControl;
class ExportManager;
class IColorInspector;
class IExportForm;

class DocumentsViewDialogs
{
public:
    virtual ~DocumentsViewDialogs() = default;
    // The colour inspector window, hidden and showing no colour, owned by the given control (the documents view
    // control's parent).
    virtual std::unique_ptr<IColorInspector> create_color_inspector(Controls::Control& owner) = 0;
    // The export dialog over the manager and the documents view control, owned by the given control (the
    // documents view control's parent).
    virtual std::unique_ptr<IExportForm> create_export_form(Controls::Control& owner, ExportManager& manager,
                                                            DocumentsViewControl& documents_view) = 0;
};

} // namespace PVN
