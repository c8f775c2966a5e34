// The small native triangle that shows or hides a section of a form: an open or closed state
// mirrored in the native view, and a change event after every change, by click or by program.
#pragma once

#include "Controls/ChildControl.h"

namespace Controls
{

class DisclosureTriangle : public ChildControl
{
public:
    explicit DisclosureTriangle(Control* parent);
    ~DisclosureTriangle() override;

    void release() override;
    void dispose() override;
    // A click on the triangle toggles the state.
    void dispatch_event(MessageEvent& event) override;

    bool get_state() const { return m_state; }
    // Stores the state, shows it and raises the change event; nothing when unchanged.
    void set_state(bool open);

    ControlEvent change_event;

private:
    bool m_state = false;
};

} // namespace Controls
