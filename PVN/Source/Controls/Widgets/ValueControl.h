// One number edited through a track bar and an edit side by side: the parameter field of the
// application's panels. The control keeps the value, maps it to a track position and a text, keeps
// both parts in step whichever the user moves, refuses values out of range from the program and
// raises change_event for every change and once more when a user's change ends.
#pragma once

#include "Controls/Widgets/Panel.h"
#include "Controls/Widgets/ValueModel.h"

#include <cstdint>
#include <vector>

namespace Controls
{

class Edit;
class KeyboardEventArgs;
class TrackBar;

class ValueControl : public Panel
{
public:
    ValueControl(Control* parent, std::int32_t type);
    ~ValueControl() override;

    void release() override;
    void dispose() override;
    // The rectangle reaches 2 further right.
    void set_bounds(const ControlRect& rect) override;
    void on_enabled_changed(bool enabled) override;
    void set_focus_order(std::uint32_t number) override;
    // Zelk::StateError "Missing edit control in value control %ls." without an edit.
    std::uint32_t get_focus_order() const override;
    void commit_input() override;
    // Commits the value being typed or dragged (commit_input), which ends the control's editing session on the
    // undo list: asked when another control starts one, a command changes the filter or the window closes.
    void finish_editing() override { commit_input(); }

    std::int32_t get_type() const { return m_model.get_type(); }
    void set_type(std::int32_t type) { m_model.set_type(type); }
    // The track bar's width and the space between it and the edit.
    void set_layout_metrics(double offset, double gap);
    void get_layout_metrics(double& offset, double& gap) const;
    // Zelk::StateError "Invalid control offset in value control %p." for an offset of 0 and
    // "Invalid control gap in value control %p." for a negative gap.
    void update_layout();

    // Setters refuse a value outside the range with a Zelk::StateError.
    std::uint32_t get_value() const { return m_model.get_value(); }
    void set_value(std::uint32_t value);
    double get_real_value() const { return m_model.get_real_value(); }
    void set_real_value(double value);
    double get_angle_value() const { return m_model.get_angle_value(); }
    void set_angle_value(double value);
    double get_list_value() const { return m_model.get_list_value(); }
    void set_list_value(double value);
    std::size_t snap_to_list(double value) const { return m_model.snap_to_list(value); }

    void set_integer_range(std::uint32_t minimum, std::uint32_t maximum);
    void set_real_range(double minimum, double maximum, double step, double scale);
    void set_real_range(double minimum, double maximum);
    void set_values_list(const std::vector<double>& values);
    const ValueModel& get_model() const { return m_model; }

    bool is_changing() const { return m_changing; }
    void begin_change() { m_changing = true; }
    // Zelk::StateError "Invalid changing state in value control %p." when not changing.
    void end_change();
    void raise_change_event();

    TrackBar* get_track_bar() const { return m_track_bar; }
    Edit* get_edit() const { return m_edit; }

    ControlEvent change_event;
    ControlEvent focus_event;

private:
    enum class Source
    {
        none,
        edit,
        track_bar
    };

    void synchronize(Source source);
    void update_edit_text();
    void update_track_bar();
    void update_track_range();

    void on_track_change(const ControlNotificationEventArgs& arguments);
    void on_track_mouse_down(const MouseEventArgs& arguments);
    void on_track_mouse_up(const MouseEventArgs& arguments);
    void on_part_focus(const FocusEventArgs& arguments);
    void on_edit_change(const ControlNotificationEventArgs& arguments);
    void on_edit_char(const KeyboardEventArgs& arguments);
    void on_edit_key_down(const KeyboardEventArgs& arguments);

    ValueModel m_model;
    TrackBar* m_track_bar = nullptr;
    Edit* m_edit = nullptr;
    double m_offset = 0;
    double m_gap = 0;
    bool m_changing = false;
};

} // namespace Controls
