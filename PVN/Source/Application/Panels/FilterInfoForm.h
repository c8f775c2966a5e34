// The modal "Filter Info" dialog: a filter's name, author, the author's address, description, keywords and update
// notes on four pages. The multi-line fields show "[br]" as line breaks and store line breaks as "[br]" (the
// keywords as one blank). OK needs a name and an author. The Test button opens the author's address only as a
// web (http, https) or e-mail (mailto) address. The dialog opens where the user last left it, moved onto a
// visible display, and remembers its place on release.
#pragma once

#include "Application/Dialogs/ModalForm.h"

namespace Controls
{
class Bevel;
class Edit;
class Label;
class LinkLabel;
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

    // The preferences (the form's stored place) and the help come from the services host.
    FilterInfoForm(Controls::Control* parent, ServicesHost& services);
    // Stores the form's place in the preferences, then releases the form.
    void release() override;

    // Fills the fields, runs the dialog and, after OK, writes them back. True only when OK changed a field;
    // with names_editable false the name and author cannot be changed.
    bool execute(PVNLib::FilterInfo& filter, bool names_editable);

    Controls::TabHeader& get_tabs() { return *m_tab_header; }
    Controls::Panel& get_page(int index)
    {
        Controls::Panel* const pages[4] = {m_general_page, m_description_page, m_keywords_page, m_update_notes_page};
        return *pages[index];
    }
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
    void on_form_keyboard(const Controls::KeyboardEventArgs& arguments);
    void on_ok_click();
    void on_form_show(const Controls::ShowEventArgs& arguments);
    // The tab header's selection changed.
    void focus_selected_page(const Controls::ControlNotificationEventArgs& arguments);
    void on_url_changed(const Controls::ControlNotificationEventArgs& arguments);
    void on_help_click(const Controls::ControlNotificationEventArgs& arguments);
    void on_test_click(const Controls::ControlNotificationEventArgs& arguments);
    void show_problem(const std::wstring& message, Controls::Control& field);

    Controls::TabHeader* m_tab_header = nullptr;
    Controls::Panel* m_general_page = nullptr;
    Controls::Panel* m_description_page = nullptr;
    Controls::Panel* m_keywords_page = nullptr;
    Controls::Panel* m_update_notes_page = nullptr;
    Controls::Label* m_name_label = nullptr;
    Controls::Label* m_author_label = nullptr;
    Controls::Label* m_url_label = nullptr;
    Controls::Label* m_description_label = nullptr;
    Controls::Label* m_keywords_label = nullptr;
    Controls::Label* m_update_notes_label = nullptr;
    Controls::LocalizedEdit* m_name_edit = nullptr;
    Controls::Edit* m_author_edit = nullptr;
    Controls::Edit* m_url_edit = nullptr;
    Controls::LocalizedEdit* m_description_edit = nullptr;
    Controls::LocalizedEdit* m_keywords_edit = nullptr;
    Controls::LocalizedEdit* m_update_notes_edit = nullptr;
    Controls::PushButton* m_test_button = nullptr;
    Controls::PushButton* m_ok_button = nullptr;
    Controls::PushButton* m_cancel_button = nullptr;
    Controls::Bevel* m_bevel = nullptr;
    Controls::LinkLabel* m_help_link = nullptr;
    // The help manager is asked for when the help link is clicked.
    ServicesHost& m_services;
    PVNCommon::Preferences& m_preferences;
    bool m_origin_stored = false;
};

} // namespace PVN
