// The wizard's page that tells the user the filter is ready to be submitted; its Next performs the
// submission through the library connection window and leads to the finish page with the outcome.
#pragma once

#include "Application/OnlineLibrary/ReadyPageRules.h"
#include "Application/OnlineLibrary/WizardPage.h"

namespace Controls
{
class ScriptBasedControl;
}

namespace PVN
{

class ReadyPage : public WizardPage
{
public:
    explicit ReadyPage(FilterSubmitForm& form) : WizardPage(form) {}

    void create() override;
    void on_first_show() override {}
    void activate() override;
    void back() override;
    void next() override;

    // The ids the submission carries, from the choices of the new-or-update, category and original-filter
    // pages.
    SubmissionIds get_submission_ids() const;
    Controls::ScriptBasedControl& get_text() const { return *m_text; }

private:
    Controls::ScriptBasedControl* m_text = nullptr;
};

} // namespace PVN
