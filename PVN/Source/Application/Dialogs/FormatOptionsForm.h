// The frame of the options forms of the image formats: a fixed-size titled form
// with the dialog font, the OK and Cancel row along the bottom right and Escape
// (without modifiers, while Cancel is enabled) closing it as Cancel does. A form
// builds its own controls and its button row; OK runs the form's store and
// closes with RESULT_OK, and Cancel, Escape and the close box leave the options
// as they were. The table forms (PNG, TGA, TIFF) describe their group boxes of
// radio buttons and their check boxes as data and show a choice.
#pragma once

#include "Application/Dialogs/FormatOptionsChoice.h"
#include "Application/Dialogs/ModalForm.h"

#include <functional>
#include <type_traits>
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
    // The form, its font, title and size, and its Escape; the form then builds its controls and, last, its button
    // row inside build_on_form, which sizes and centres the form again.
    FormatOptionsForm(Controls::Control* parent, double width, double height, const std::wstring& title);
    // A table form, built whole.
    FormatOptionsForm(Controls::Control* parent, double width, double height, const std::wstring& title,
                      const std::vector<Group>& groups, const std::vector<Place>& checks);

    // Cancel (focus 2) 85 from the right edge and 34 from the bottom, OK (focus 1, the default button) 82 to its
    // left; OK runs store, then closes with RESULT_OK.
    void add_button_row(std::function<void()> store);
    // The control with its caption, its rectangle and, unless 0, its focus order, shown.
    template <class T>
    static T* place(T* control, const Place& where)
    {
        control->set_text(where.text);
        control->set_bounds({where.left, where.top, where.left + where.width, where.top + where.height});
        if (where.focus != 0)
            control->set_focus_order(where.focus);
        control->set_visible(true);
        return control;
    }
    // A stored field is written only when the value differs.
    template <class T>
    static void assign(T& field, std::type_identity_t<T> value)
    {
        if (field != value)
            field = value;
    }

    // Shows the choice, runs modally; on OK the store gets the controls' choice.
    // True when OK closed it.
    bool run_choice(const FormatOptionsChoice& shown, std::function<void(const FormatOptionsChoice&)> store);

private:
    // OK writes the controls' values into the options, then closes with RESULT_OK; Cancel closes with
    // RESULT_CANCEL.
    void on_key(const Controls::KeyboardEventArgs& arguments);
    void on_ok_clicked();
    void on_cancel_clicked();
    FormatOptionsChoice read_choice() const;
    void show_choice(const FormatOptionsChoice& choice);

    double m_width;
    double m_height;
    std::vector<std::vector<Controls::RadioButton*>> m_radios;
    std::vector<Controls::CheckBox*> m_checks;
    Controls::PushButton* m_ok = nullptr;
    Controls::PushButton* m_cancel = nullptr;
    std::function<void(const FormatOptionsChoice&)> m_store;
    std::function<void()> m_store_options;
};

} // namespace PVN
