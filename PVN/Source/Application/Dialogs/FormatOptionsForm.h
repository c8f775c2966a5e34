// The frame of the options forms of the image formats: a fixed-size form with
// group boxes of radio buttons, check boxes and the OK and Cancel row along the
// bottom right. It shows a choice, runs modally and hands the controls' choice
// to the form's store only when OK closes it; Cancel, Escape (without
// modifiers, while Cancel is enabled) and the close box leave the options as
// they were.
#pragma once

#include "Application/Dialogs/FormatOptionsChoice.h"
#include "Application/Dialogs/ModalForm.h"

#include <functional>
#include <string>
#include <vector>

namespace Controls
{
class CheckBox;
class GroupBox;
class RadioButton;
} // namespace Controls

namespace PVN
{

class FormatOptionsForm : public ModalForm
{
public:
    // Rectangles as left, top, width, height; a radio button's within its group
    // box.
    struct Place
    {
        const wchar_t* text;
        double left;
        double top;
        double width;
        double height;
        std::uint32_t focus;
    };
    struct Group
    {
        Place box;
        std::vector<Place> buttons;
    };

    Controls::RadioButton& get_radio(std::size_t group, std::size_t button) const;
    Controls::CheckBox& get_check(std::size_t index) const;
    Controls::PushButton& get_ok_button() const { return *m_ok; }
    Controls::PushButton& get_cancel_button() const { return *m_cancel; }

protected:
    // A form with further controls builds them in its own constructor (build).
    FormatOptionsForm(Controls::Control* parent, double width, double height, const std::wstring& title,
                      const std::vector<Group>& groups, const std::vector<Place>& checks);

    // Shows the choice, runs modally; on OK the store gets the controls' choice.
    // True when OK closed it.
    bool run_choice(const FormatOptionsChoice& shown, std::function<void(const FormatOptionsChoice&)> store);
    // For a form with further controls: what they show before the run and what
    // they hold on OK.
    std::function<void(const FormatOptionsChoice&)> m_show_extra;
    std::function<void(FormatOptionsChoice&)> m_read_extra;

private:
    FormatOptionsChoice read_choice() const;
    void show_choice(const FormatOptionsChoice& choice);

    std::vector<std::vector<Controls::RadioButton*>> m_radios;
    std::vector<Controls::CheckBox*> m_checks;
    Controls::PushButton* m_ok = nullptr;
    Controls::PushButton* m_cancel = nullptr;
    std::function<void(const FormatOptionsChoice&)> m_store;
};

} // namespace PVN
