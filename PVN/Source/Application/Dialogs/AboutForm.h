// The About box "About Parvane": two read-only mark-up pages, "About" (name, version, web site, build,
// copyright and credits) and "Legal Notices" (the program's licence and the notices of every library it
// links), and OK. Its web links open in the browser; it keeps nothing between openings.
#pragma once

#include "Application/Dialogs/ModalForm.h"

#include <string>

namespace Controls
{
class Panel;
class ScriptBasedControl;
class ShowEventArgs;
class TabHeader;
} // namespace Controls

namespace PVN
{

class AboutForm : public ModalForm
{
public:
    explicit AboutForm(Controls::Control* parent);

    Controls::TabHeader& get_tabs() { return *m_tabs; }
    Controls::Panel& get_about_page() { return *m_about_page; }
    Controls::Panel& get_legal_page() { return *m_legal_page; }
    Controls::ScriptBasedControl& get_about_text() { return *m_about_text; }
    Controls::ScriptBasedControl& get_legal_text() { return *m_legal_text; }

    // The About page's mark-up.
    static std::wstring make_about_script();

private:
    Controls::ScriptBasedControl* add_page(const wchar_t* caption, Controls::Panel*& page);
    void on_key(const Controls::KeyboardEventArgs& arguments);
    void on_ok();
    void on_show(const Controls::ShowEventArgs& arguments);
    void on_link(const Controls::MessageEventArgs& arguments);

    Controls::TabHeader* m_tabs = nullptr;
    Controls::Panel* m_about_page = nullptr;
    Controls::Panel* m_legal_page = nullptr;
    Controls::ScriptBasedControl* m_about_text = nullptr;
    Controls::ScriptBasedControl* m_legal_text = nullptr;
};

// Runs the About box modally over the parent window.
void show_about_box(Controls::Control* parent);

} // namespace PVN
