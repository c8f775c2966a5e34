#include "Application/Dialogs/DocumentsViewDialogFactory.h"

#include "Application/Dialogs/ColorInspectorForm.h"
#include "Application/Dialogs/ExportForm.h"

#include "Controls/ChildControl.h"
#include "Controls/Form.h"
#include "Controls/Window.h"

#include <utility>

namespace PVN
{

DocumentsViewDialogFactory::DocumentsViewDialogFactory(ServicesHost& services, ActiveDocument active_document)
    : m_services(services), m_active_document(std::move(active_document))
{
}

std::unique_ptr<IColorInspector> DocumentsViewDialogFactory::create_color_inspector(Controls::Control& owner)
{
    return std::make_unique<ColorInspectorForm>(&owner_window(owner));
}

std::unique_ptr<IExportForm> DocumentsViewDialogFactory::create_export_form(Controls::Control& owner,
                                                                            ExportManager& manager,
                                                                            DocumentsViewControl& documents_view)
{
    const Document* active = m_active_document ? m_active_document() : nullptr;
    return std::make_unique<ExportForm>(&owner_window(owner), manager, documents_view, m_services, active);
}

Controls::Control& DocumentsViewDialogFactory::owner_window(Controls::Control& owner)
{
    if (dynamic_cast<Controls::Window*>(&owner) != nullptr)
        return owner;
    // A modal window tells its owner, which must be a window, when it opens and closes.
    if (auto* child = dynamic_cast<Controls::ChildControl*>(&owner))
        if (Controls::Form* form = child->get_form())
            return *form;
    return owner;
}

} // namespace PVN
