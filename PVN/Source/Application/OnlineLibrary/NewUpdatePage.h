// The wizard's page choosing between a new filter and an update of one of the user's earlier submissions; the
// update is offered only when the account holds a submission this program may update.
#pragma once

#include "Application/OnlineLibrary/WizardPage.h"

namespace Controls
{
class Control;
class Label;
class RadioButton;
} // namespace Controls

namespace PVN
{

class NewUpdatePage : public WizardPage
{
public:
    explicit NewUpdatePage(FilterSubmitForm& form) : WizardPage(form) {}

    void create() override;
    // Also the reset that Back runs.
    void on_first_show() override;
    void activate() override;
    void back() override;
    void next() override;

    bool is_new_filter() const;
    Controls::RadioButton& get_new_radio() const { return *m_new_radio; }
    Controls::RadioButton& get_update_radio() const { return *m_update_radio; }
    Controls::Label& get_reason_label() const { return *m_reason_label; }

private:
    std::wstring fitted_name(const Controls::Control& control, double width) const;

    Controls::RadioButton* m_new_radio = nullptr;
    Controls::RadioButton* m_update_radio = nullptr;
    Controls::Label* m_reason_label = nullptr;
};

} // namespace PVN
