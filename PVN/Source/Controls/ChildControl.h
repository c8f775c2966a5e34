// The base of every control that lives inside a form: knows its form, re-lays itself out when its
// parent's client area changes (anchors), counts its mouse captures and turns the view's focus
// changes into focus events.
#pragma once

#include "Controls/Control.h"

#include <cstdint>

namespace Controls {

class Form;

// Anchor bits.
enum AnchorBits : std::uint32_t {
    ANCHOR_LEFT = 1,
    ANCHOR_TOP = 2,
    ANCHOR_RIGHT = 4,
    ANCHOR_BOTTOM = 8,
};

// Left and top of the control and its distances from the parent's right and bottom client edges,
// taken at the last set_bounds.
struct AnchorRecord
{
    double left = 0.0;
    double top = 0.0;
    double right = 0.0;
    double bottom = 0.0;
};

class ChildControl : public Control
{
public:
    // The owning form is the parent's form for a child-control parent, else the parent itself,
    // which must be a form (TypeCastError otherwise).
    explicit ChildControl(Control* parent);
    ~ChildControl() override;

    void release() override;
    void dispose() override;
    void set_bounds(const ControlRect& rect) override;
    bool set_focus() override;
    bool is_child_control() const override { return true; }
    bool can_start_drag() const override { return m_allow_drag; }
    void dispatch_event(MessageEvent& event) override;
    void apply_visibility(bool shown) override;

    // The edit commands the control offers (bit set); none here.
    virtual std::uint32_t get_edit_commands() const { return 0; }
    virtual void on_command(CommandEvent& event) { event.processed = true; }
    virtual void on_focus_changed(FocusEvent& event) { event.processed = true; }

    Form* get_form() const { return m_form; }
    bool is_focused() const;
    void set_visible(bool visible);
    void set_allow_drag(bool allow) { m_allow_drag = allow; }

    // Requires one of the horizontal and one of the vertical bits.
    void set_anchors(std::uint32_t anchors);
    std::uint32_t get_anchors() const { return m_anchors; }
    const AnchorRecord& get_anchor_record() const { return m_anchor_record; }
    // Moves and resizes the control so that anchored edges keep their distances in the parent's
    // new client rectangle.
    void apply_anchors(const ControlRect& client);

    // Counted mouse capture: the first level makes the view the process-wide capture view.
    void begin_capture();
    // Drops one level (or all); at zero clears the capture view when it is this control's view.
    void end_capture(bool release_all);
    std::uint32_t get_capture_count() const { return m_capture_count; }

private:
    Form* m_form = nullptr;
    std::uint32_t m_anchors = ANCHOR_LEFT | ANCHOR_TOP;
    AnchorRecord m_anchor_record;
    bool m_allow_drag = false;
    std::uint32_t m_capture_count = 0;
};

}  // namespace Controls
