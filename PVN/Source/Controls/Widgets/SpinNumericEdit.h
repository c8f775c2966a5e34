// A numeric edit with a thumb wheel to its right: the number is typed, or dragged with the wheel,
// which adds ticks times a step (optionally scaled to the magnitude of the start value) to the
// value the edit held when the drag began, clamped to the edit's range. One change event with the
// two phases of the numeric edit; the focus events of both parts are passed on.
#pragma once

#include "Controls/Widgets/Panel.h"

#include <cstdint>

namespace Controls
{

class NeedUpdateEventArgs;
class NumericEdit;
class Spinner;

class SpinNumericEdit : public Panel
{
public:
    SpinNumericEdit(Control* parent, std::int32_t kind);
    ~SpinNumericEdit() override;

    void release() override;
    void dispose() override;
    // Zelk::Exception "SpinNumericEdit::set_text() should not be called.".
    void set_text(const std::wstring& text) override;
    void on_enabled_changed(bool enabled) override;
    void set_focus_order(std::uint32_t number) override;
    // Zelk::StateError "Missing edit control in numeric edit %ls." without an edit.
    std::uint32_t get_focus_order() const override;
    void commit_input() override;
    // Commits the value being typed or dragged (commit_input), which ends the control's editing session on the
    // undo list: asked when another control starts one, a command changes the filter or the window closes.
    void finish_editing() override { commit_input(); }

    std::int32_t get_kind() const;
    void set_kind(std::int32_t kind);
    // The edit's width and the space between it and the wheel.
    void set_layout_metrics(double offset, double gap);
    void get_layout_metrics(double& offset, double& gap) const;
    // Zelk::StateError "Invalid control offset in numeric edit %p." and "Invalid control gap in
    // numeric edit %p.".
    void update_layout();
    void set_shift_acceleration(std::int32_t acceleration);
    std::int32_t get_shift_acceleration() const;
    void set_step(double step);
    double get_step() const;
    void set_magnitude_steps(bool magnitude) { m_magnitude_steps = magnitude; }
    bool get_magnitude_steps() const { return m_magnitude_steps; }

    std::int32_t get_integer_value() const;
    double get_real_value() const;
    // Each raises change_event once when it changes something, the edit's own event not at all.
    void set_integer_value(std::int32_t value);
    void set_real_value(double value);
    void set_integer_range(std::int32_t minimum, std::int32_t maximum);
    void set_real_range(double minimum, double maximum);

    bool is_changing() const { return m_changing; }
    // Zelk::StateError "Invalid changing state in numeric edit %p." when not changing.
    void end_change();

    NumericEdit* get_edit() const { return m_edit; }
    Spinner* get_wheel() const { return m_wheel; }

    ControlEvent change_event;
    ControlEvent focus_event;

private:
    void raise_change();
    // The wheel moved: the value from the start value and the wheel's ticks.
    void drag_step();
    void on_edit_change(const ControlNotificationEventArgs& arguments);
    void on_wheel_change(const ControlNotificationEventArgs& arguments);
    void on_wheel_down(const MouseEventArgs& arguments);
    void on_wheel_up(const MouseEventArgs& arguments);
    void on_part_focus(const FocusEventArgs& arguments);
    void on_wheel_redraw(NeedUpdateEventArgs& arguments);

    NumericEdit* m_edit = nullptr;
    Spinner* m_wheel = nullptr;
    bool m_magnitude_steps = false;
    double m_offset = 0;
    double m_gap = 0;
    std::int32_t m_start_integer = 0;
    double m_start_real = 0;
    bool m_changing = false;
    bool m_at_limit = false;
};

} // namespace Controls
