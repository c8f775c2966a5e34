// The prompt shown before a page of the web help wiki while the local help is not ready: "Show Help" opens
// the page, and "Don't show this message again" stops the prompt.
#pragma once

#include "Controls/Form.h"

#include "Zelk_Core/Object.h"

#include <cstdint>
#include <memory>
#include <string>

namespace Controls
{
class CheckBox;
class ControlNotificationEventArgs;
class KeyboardEventArgs;
class ShowEventArgs;
} // namespace Controls

namespace PVN
{

class HelpForm : public Zelk::Object, public Zelk::Features::NonCopyable
{
public:
    HelpForm(Controls::Control* parent, const std::wstring& address);
    ~HelpForm() override;
    void release() override;
    void dispose() override {}

    // True when "Show Help" closed it.
    bool execute();
    // False when "Don't show this message again" is ticked.
    bool get_show_again() const;
    Controls::Form& get_form() { return *m_form; }

private:
    void on_show_help(const Controls::ControlNotificationEventArgs& arguments);
    void on_cancel(const Controls::ControlNotificationEventArgs& arguments);
    void on_after_show(const Controls::ShowEventArgs& arguments);
    void on_key(const Controls::KeyboardEventArgs& arguments);

    std::unique_ptr<Controls::Form> m_form;
    Controls::CheckBox* m_dont_show = nullptr;
    std::wstring m_address;
};

// Runs the prompt for the address; whether it is to be shown again (true unless "Show Help" closed it with the
// box ticked).
bool show_help_prompt(Controls::Control* parent, const std::wstring& address);

} // namespace PVN
