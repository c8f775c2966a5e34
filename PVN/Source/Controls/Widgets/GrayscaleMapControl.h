// The greyscale map field: a track bar for a grey level of 0..1, a numeric edit in its place in
// HDR mode (levels beyond 1), or the map control's preview when an image feeds the input.
#pragma once

#include "Controls/Widgets/MappableControl.h"

#include <cstdint>

namespace Controls
{

class SpinNumericEdit;
class ValueControl;

class GrayscaleMapControl : public MappableControl, public virtual Zelk::Features::NonCopyable
{
public:
    explicit GrayscaleMapControl(Control* parent);
    ~GrayscaleMapControl() override;

    void release() override;
    void dispose() override;
    // The control is 2 units wider than asked; the button, the numeric edit and the track bar (with the parts
    // inside them) are placed for the new size.
    void set_bounds(const ControlRect& rect) override;
    void on_enabled_changed(bool enabled) override;
    // The number lives on the active input.
    void set_focus_order(std::uint32_t number) override;
    std::uint32_t get_focus_order() const override;
    void update_controls() override;
    void arrange_controls() override;
    // Commits the level being typed or dragged in either part, which ends the control's editing session on the
    // undo list: asked when another control starts one, a command changes the filter or the window closes.
    void finish_editing() override;

    // The image settings, then the grey level. Quiet suppresses value_change, image_change and
    // placement_change for the call.
    void set_value(const GrayscaleMapControlValue& value);
    void set_value(const GrayscaleMapControlValue& value, bool quiet);
    // HDR: the numeric edit's value; else the track bar's.
    double get_gray_value() const;
    // HDR keeps the level unclamped in the numeric edit; otherwise it is clamped to 0..1 (a value
    // that is not a number becomes 0). value_change is raised once when the level changes.
    void set_gray_value(double value);
    bool is_changing() const;
    SpinNumericEdit& get_numeric_edit() const;
    ValueControl& get_value_control() const;
    // The part shown for the value (null before the first update).
    ChildControl* get_active_input() const { return m_active_input; }

    ControlEvent value_change;

private:
    void place_parts();
    void on_edit_change(const ControlNotificationEventArgs& arguments);
    void on_track_change(const ControlNotificationEventArgs& arguments);

    SpinNumericEdit* m_numeric_edit = nullptr;
    ValueControl* m_track_bar = nullptr;
    ChildControl* m_active_input = nullptr;
};

} // namespace Controls
