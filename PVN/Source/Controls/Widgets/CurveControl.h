// The compact field of a curve input on the settings panels: a picture of the curve (an input
// preview into which the application renders the curve), click and space to open the curve
// editor, the curve itself with change notification, and Copy Curve and Paste Curve through a
// clipboard of curves of the process, each effective paste reported with the previous and the new
// curve so that the application can undo it.
#pragma once

#include "Controls/Widgets/CurveValue.h"
#include "Controls/Widgets/Panel.h"

#include <memory>

namespace Controls
{

class ControlInputPreview;

class CurveControl : public Panel
{
public:
    class CurvePasteEventArgs : public Zelk::Events::BaseEventArgs, public Zelk::Features::NonAssignable
    {
    public:
        CurvePasteEventArgs(Control* sender_control, std::unique_ptr<CurveValue> before,
                            std::unique_ptr<CurveValue> after)
            : sender(sender_control), previous(std::move(before)), pasted(std::move(after))
        {
        }
        Control* sender;
        // The control's curve before the paste; null when it had none.
        std::unique_ptr<CurveValue> previous;
        std::unique_ptr<CurveValue> pasted;
    };

    explicit CurveControl(Control* parent);
    ~CurveControl() override;

    void release() override;
    void dispose() override;
    // Space reports a click.
    void on_key_down(KeyboardEvent& event) override;

    // A curve equal to the current one changes nothing; another becomes the control's copy and
    // raises change_event.
    void set_curve(const CurveValue& curve);
    // From its construction the control holds the default curve (null only while no default is installed).
    const CurveValue* get_curve() const { return m_curve.get(); }
    ControlInputPreview* get_preview() const { return m_preview; }
    // The picture's place in the control and its size.
    void set_preview_bounds(const ControlRect& rect);
    // The picture becomes neutral grey.
    void clear_preview();

    // The curve every curve control made from now on starts with: the filter model's default curve, which the
    // application installs at start, as the control library does not know the model's curve type.
    static void set_default_curve(const CurveValue& curve);

    static bool is_clipboard_empty();
    static void set_clipboard_curve(const CurveValue& curve);
    // Zelk::StateError "Unable to get curve control clipboard content because the clipboard is
    // empty." when empty.
    static const CurveValue& get_clipboard_curve();

    ControlEvent click_event;
    ControlEvent change_event;
    ControlEvent paste_event;
    ControlEvent focus_event;

private:
    void delete_curve_handlers();
    void on_preview_mouse_up(const MouseEventArgs& arguments);
    void on_preview_focus(const FocusEventArgs& arguments);
    void on_preview_context_menu(ContextMenuEventArgs& arguments);

    ControlInputPreview* m_preview = nullptr;
    std::unique_ptr<CurveValue> m_curve;
};

} // namespace Controls
