// The wizard's first page: greets the user, names the filter and links to the submission guidelines.
#pragma once

#include "Application/OnlineLibrary/WizardPage.h"

namespace Controls
{
class MessageEventArgs;
class ScriptBasedControl;
} // namespace Controls

namespace PVN
{

class WelcomePage : public WizardPage
{
public:
    explicit WelcomePage(FilterSubmitForm& form);

    void create() override;
    void on_first_show() override {}
    void activate() override;
    void back() override {}
    void next() override;

    Controls::ScriptBasedControl& get_text() const { return *m_text; }

private:
    void on_link_click(const Controls::MessageEventArgs& arguments);

    Controls::ScriptBasedControl* m_text = nullptr;
};

} // namespace PVN
