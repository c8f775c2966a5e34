// The native radio button. Radio buttons that share a parent control form a group: a click on one
// clears the others.
#pragma once

#include "Controls/ChildControl.h"

namespace Controls
{

class RadioButton : public ChildControl
{
public:
    explicit RadioButton(Control* parent);
    ~RadioButton() override;

    void release() override;
    void dispose() override;
    void dispatch_event(MessageEvent& event) override;
    void on_double_click(MouseEvent& event) override;

    // Leaves the other buttons of the group alone and raises nothing.
    void set_checked(bool checked);
    bool is_checked() const;

    ControlEvent click_event;
    ControlEvent double_click_event;
};

} // namespace Controls
