// The wizard's page listing the problems the submission checks found. Without problems it passes straight
// on to the upload agreement; with problems it is the last page and the wizard can only be closed.
#pragma once

#include "Application/OnlineLibrary/WizardPage.h"

namespace Controls
{
class ListBox;
class MessageEventArgs;
class Panel;
class ScriptBasedControl;
} // namespace Controls

namespace PVN
{

class CheckPage : public WizardPage
{
public:
    explicit CheckPage(FilterSubmitForm& form) : WizardPage(form) {}

    void create() override;
    void on_first_show() override {}
    void activate() override;
    // Neither is reachable: Back is disabled and Next finishes while the page shows.
    void back() override;
    void next() override;

    Controls::ListBox& get_problem_list() const { return *m_problem_list; }

private:
    void on_help_link_click(const Controls::MessageEventArgs& arguments);

    Controls::ScriptBasedControl* m_notice = nullptr;
    Controls::Panel* m_list_panel = nullptr;
    Controls::ListBox* m_problem_list = nullptr;
};

} // namespace PVN
