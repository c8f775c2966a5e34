// Push buttons and check boxes over the native buttons of the window layer. A push button has a
// title or, as an image button, a picture at single and double density; it can act as a toggle or
// a latch and is what a form's Return presses as its default button. A check box reports its
// clicks and can size itself to its title.
#pragma once

#include "Controls/CustomControl.h"

#include <cstdint>
#include <string>

namespace Zelk
{
class NSButton_Wrapper;
}

namespace Controls
{

// Modes of a push button.
enum PushButtonMode : std::int32_t
{
    BUTTON_MODE_PUSH = 0,
    BUTTON_MODE_TOGGLE = 1,
    BUTTON_MODE_LATCH = 2,
};

class PushButton : public CustomControl
{
public:
    // The height a push button keeps in taller rectangles.
    static constexpr double BUTTON_HEIGHT = 21.0;

    PushButton(Control* parent, bool image_button);
    ~PushButton() override;

    void release() override;
    void dispose() override;
    void set_bounds(const ControlRect& rect) override;
    void dispatch_event(MessageEvent& event) override;
    void on_mouse_down(MouseEvent& event) override;
    void on_double_click(MouseEvent& event) override;
    ControlStyle get_style() const override;
    void on_focus_changed(FocusEvent& event) override;
    // The native view draws the button.
    bool on_render(Zelk::GraphicsContext&, const Region&) override { return true; }
    void on_after_render(Zelk::GraphicsContext&, const Region&) override {}

    std::int32_t get_mode() const { return m_mode; }
    // Zelk::ArgumentError "Invalid mode %i for button %ls." for an unknown mode.
    void set_mode(std::int32_t mode);
    // Only in toggle mode.
    void set_down(bool down);
    bool is_down() const;
    // A click by the program: nothing while disabled.
    void perform_click();
    // Image buttons only (Zelk::StateError otherwise): the picture and its "@2x" twin when present.
    void load_image(const std::wstring& path);
    // Accepted without effect.
    void load_disabled_image(const std::wstring&) {}
    bool is_image_button() const { return m_image_button; }

    ControlEvent click_event;
    ControlEvent mouse_down_event;
    ControlEvent double_click_event;
    ControlEvent focus_event;

private:
    Zelk::NSButton_Wrapper* button_view() const;
    void delete_button_handlers();
    // Takes the button away from its form's default when it is the default button.
    void leave_default_button();

    bool m_image_button;
    std::int32_t m_mode = BUTTON_MODE_PUSH;
    bool m_down = false;
};

class CheckBox : public ChildControl
{
public:
    explicit CheckBox(Control* parent);
    ~CheckBox() override;

    void release() override;
    void dispose() override;
    void set_text(const std::wstring& text) override;
    void dispatch_event(MessageEvent& event) override;
    void on_focus_changed(FocusEvent& event) override;

    bool is_checked() const;
    void set_checked(bool checked);
    bool get_auto_size() const { return m_auto_size; }
    // On: the width becomes the box (as wide as the control is high) and the title.
    void set_auto_size(bool auto_size);

    ControlEvent click_event;
    ControlEvent focus_event;

private:
    Zelk::NSButton_Wrapper* button_view() const;

    bool m_auto_size = false;
};

} // namespace Controls
