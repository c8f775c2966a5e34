// The wizard's last page: the outcome of the submission, or the library's notice that it takes no
// submissions at present. Once shown, the only way on is Finish.
#pragma once

#include "Application/OnlineLibrary/WizardPage.h"

#include <cstdint>

namespace Controls
{
class ScriptBasedControl;
}

namespace PVN
{

class FinishPage : public WizardPage
{
public:
    enum : std::int32_t
    {
        SUBMITTED = 0,
        QUEUE_FULL = 1,
        SUBMISSIONS_CLOSED = 2,
    };

    explicit FinishPage(FilterSubmitForm& form) : WizardPage(form) {}

    void create() override;
    void on_first_show() override {}
    void activate() override;
    void back() override {}
    void next() override {}
    void query_close(bool& may_close) override { may_close = true; }

    // Sets the title and the text for the kind; other kinds change nothing. The library's texts are shown as
    // they are.
    void show_result(std::int32_t kind);
    Controls::ScriptBasedControl& get_text() const { return *m_text; }

private:
    Controls::ScriptBasedControl* m_text = nullptr;
};

} // namespace PVN
