// The base of the submission wizard's pages: a panel in the wizard's page area with a heading, and the
// operations by which the wizard builds, resets, shows and leaves a page. The pages decide where Back and Next
// lead; the wizard only supplies the window, its buttons and the shared state of the submission.
#pragma once

#include "Zelk_Core/Object.h"

#include <string>

namespace Controls
{
class Label;
class Panel;
} // namespace Controls

namespace PVN
{

class FilterSubmitForm;

class WizardPage : public Zelk::Object
{
public:
    // Builds the page's panel and heading inside the wizard's page area.
    explicit WizardPage(FilterSubmitForm& form);
    ~WizardPage() override;
    void dispose() override {}

    // Builds the page's controls; called once, by the wizard's constructor.
    virtual void create() = 0;
    // Called once per page when the wizard is first shown.
    virtual void on_first_show() = 0;
    // The page has become the visible one.
    virtual void activate() = 0;
    virtual void back() = 0;
    virtual void next() = 0;
    // Asked before the wizard ends; once images have been rendered, the user confirms losing them.
    virtual void query_close(bool& may_close);

    Controls::Panel& get_panel() const { return *m_panel; }
    double get_width() const { return m_width; }
    double get_height() const { return m_height; }
    const std::wstring& get_title() const;

protected:
    void set_title(const std::wstring& title);
    // The question whether to cancel although the rendered images would be lost; true for Yes.
    bool ask_cancel() const;

    FilterSubmitForm& m_form;
    Controls::Panel* m_panel = nullptr;
    Controls::Label* m_title_label = nullptr;
    double m_width = 0;
    double m_height = 0;
    std::wstring m_title;
};

} // namespace PVN
