// The modal "Filter Info" dialog: a filter's name, author, the author's address, description, keywords and update
// notes on four pages. The multi-line fields show "[br]" as line breaks and store line breaks as "[br]" (the
// keywords as one blank). OK needs a name and an author. The Test button opens the author's address only as a
// web (http, https) or e-mail (mailto) address. The dialog opens where the user last left it, moved onto a
// visible display, and remembers its place on release.
#pragma once

#include "Application/Dialogs/ModalForm.h"

namespace Controls
{
class Edit;
class LocalizedEdit;
class Panel;
class PushButton;
class ShowEventArgs;
class TabHeader;
} // namespace Controls

namespace PVNCommon
{
class Preferences;
}

namespace PVNLib
{
class FilterInfo;
}

namespace PVN
{

class ServicesHost;

class FilterInfoForm : public ModalForm
{
public:
    static constexpr double WIDTH = 460;
    static constexpr double HEIGHT = 300;

    // The preferences (the form's stored place) and the help come from the installed services host.
    explicit FilterInfoForm(Controls::Control* parent);
    FilterInfoForm(Controls::Control* parent, ServicesHost& services);
    // Stores the form's place in the preferences, then releases the form.
    void release() override;

    // Fills the fields, runs the dialog and, after OK, writes them back. True only when OK changed a field;
    // with names_editable false the name and author cannot be changed.
    bool execute(PVNLib::FilterInfo& filter, bool names_editable);

    Controls::TabHeader& get_tabs() { return *m_tab_header; }
    Controls::Panel& get_page(int index) { return *m_pages[index]; }
    Controls::LocalizedEdit& get_name_edit() { return *m_name_edit; }
    Controls::Edit& get_author_edit() { return *m_author_edit; }
    Controls::Edit& get_url_edit() { return *m_url_edit; }
    Controls::LocalizedEdit& get_description_edit() { return *m_description_edit; }
    Controls::LocalizedEdit& get_keywords_edit() { return *m_keywords_edit; }
    Controls::LocalizedEdit& get_update_notes_edit() { return *m_update_notes_edit; }
    Controls::PushButton& get_test_button() { return *m_test_button; }
    // The focus goes to the selected page's field.
    void focus_selected_page();
    // What the Test button does: opens the address, or says why it is not opened.
    void test_address();

private:
    void place();
    void on_ok_click();
    void on_form_show(Controls::ShowEventArgs& arguments);
    void on_tab_changed(Controls::ControlNotificationEventArgs& arguments);
    void on_url_changed(Controls::ControlNotificationEventArgs& arguments);
    void on_help_click(Controls::ControlNotificationEventArgs& arguments);
    void on_test_click(Controls::ControlNotificationEventArgs& arguments);
    void show_problem(const std::wstring& message, Controls::Control& field);

    Controls::TabHeader* m_tab_header = nullptr;
    Controls::Panel* m_pages[4] = {};
    Controls::LocalizedEdit* m_name_edit = nullptr;
    Controls::Edit* m_author_edit = nullptr;
    Controls::Edit* m_url_edit = nullptr;
    Controls::LocalizedEdit* m_description_edit = nullptr;
    Controls::LocalizedEdit* m_keywords_edit = nullptr;
    Controls::LocalizedEdit* m_update_notes_edit = nullptr;
    Controls::PushButton* m_test_button = nullptr;
    // The help manager is asked for when the help link is clicked.
    ServicesHost& m_services;
    PVNCommon::Preferences& m_preferences;
    bool m_origin_stored = false;
};

} // namespace PVN
