// The wizard's page on which the user reviews the information submitted with the filter and may edit it; an
// update must carry update notes before the images are rendered.
#pragma once

#include "Application/OnlineLibrary/WizardPage.h"

namespace Controls
{
class ControlNotificationEventArgs;
class PushButton;
} // namespace Controls

namespace PVN
{

class AboutPanel;

class AboutPage : public WizardPage
{
public:
    explicit AboutPage(FilterSubmitForm& form) : WizardPage(form) {}

    void create() override;
    void on_first_show() override {}
    void activate() override;
    void back() override;
    void next() override;

    AboutPanel& get_about_panel() const { return *m_about_panel; }
    Controls::PushButton& get_edit_button() const { return *m_edit_button; }

private:
    bool is_update() const;
    void on_edit_click(const Controls::ControlNotificationEventArgs& arguments);
    void edit_filter_info();

    AboutPanel* m_about_panel = nullptr;
    Controls::PushButton* m_edit_button = nullptr;
};

} // namespace PVN
