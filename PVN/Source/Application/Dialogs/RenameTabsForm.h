// The dialog "Rename Tabs": one field per open document, in tab order. An artboard tab names its artboard,
// whose names must be filled and unique in the project; other duplicates are allowed after a warning. The
// window keeps its place and size in the preferences.
#pragma once

#include "Application/Dialogs/ModalForm.h"

#include <cstdint>
#include <string>
#include <vector>

namespace Controls
{
class Edit;
class Panel;
class PushButton;
class ScrollBox;
class ShowEventArgs;
} // namespace Controls

namespace PVN
{

class DocumentServices;
class DocumentsViewControl;
class ServicesHost;

// One field of the dialog as the rules see it.
struct TabName
{
    std::wstring text;
    bool artboard = false;
};

enum class TabNamesCheck
{
    Accepted,
    ArtboardEmpty,     // "All artboard tabs must have non-empty names."
    ArtboardDuplicate, // "All artboard tabs must have unique names."
    Empty,             // "Empty tab names found."
    Duplicate,         // the warning that asks whether to go on
};

// The first rule the names break, in the dialog's order; reserved are the project's artboards that no tab
// shows. Names are compared exactly, letter case included.
TabNamesCheck check_tab_names(const std::vector<TabName>& names, const std::vector<std::wstring>& reserved);
// The message of the check; empty for Accepted.
std::wstring tab_names_message(TabNamesCheck check);

class RenameTabsForm : public ModalForm
{
public:
    // The services give the open documents, the preferences and the project; they stay the caller's and outlive
    // the dialog.
    RenameTabsForm(Controls::Control* parent, ServicesHost& services, DocumentServices& document_services);
    void release() override;

    // Fills the fields from the documents and runs the dialog; true when the tabs were renamed. A failure
    // while building or running answers false; the documents view's update bracket is closed either way.
    bool run(DocumentsViewControl& documents_view);

    const std::vector<Controls::Edit*>& get_fields() const { return m_fields; }

private:
    void on_key(const Controls::KeyboardEventArgs& arguments);
    void on_rename();
    void on_bounds_changed(const Controls::ControlNotificationEventArgs& arguments);
    void on_show(const Controls::ShowEventArgs& arguments);

    ServicesHost& m_services;
    DocumentServices& m_document_services;
    Controls::PushButton* m_rename = nullptr;
    Controls::PushButton* m_cancel = nullptr;
    std::vector<Controls::Edit*> m_fields;
    Controls::Panel* m_outer = nullptr;
    Controls::ScrollBox* m_scroll_box = nullptr;
    Controls::Panel* m_inner = nullptr;
    Controls::Panel* m_spacer = nullptr;
    double m_rectangle[4] = {0, 0, 405, 277};
};

} // namespace PVN
