// The documents view control's windows as the application makes them: the colour inspector form and the export
// dialog. A window of this kind is owned by a window: given a control inside one (the control's parent is a panel
// of the main window), the window holding that control owns it.
#pragma once

#include "Application/Documents/Views/DocumentsViewDialogs.h"

#include <functional>

namespace PVN
{

class Document;
class ServicesHost;

class DocumentsViewDialogFactory : public DocumentsViewDialogs
{
public:
    // The tab the export dialog's list starts on (null for none), asked when the dialog is made.
    using ActiveDocument = std::function<const Document*()>;

    // The services stay the caller's and outlive the factory.
    DocumentsViewDialogFactory(ServicesHost& services, ActiveDocument active_document);

    std::unique_ptr<IColorInspector> create_color_inspector(Controls::Control& owner) override;
    std::unique_ptr<IExportForm> create_export_form(Controls::Control& owner, ExportManager& manager,
                                                    DocumentsViewControl& documents_view) override;

    // The window that owns a window made for the control: the control itself when it is a window, else the
    // window holding it.
    static Controls::Control& owner_window(Controls::Control& owner);

private:
    ServicesHost& m_services;
    ActiveDocument m_active_document;
};

} // namespace PVN
