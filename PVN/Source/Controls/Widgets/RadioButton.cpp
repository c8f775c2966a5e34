/*
 * Wraps a native radio button and keeps its group exclusive on a click. The group is the set of
 * radio buttons among the parent's direct children, so separate groups need separate parents. The
 * checked state lives in the native view, and a click reaches the handler through dispatch_event.
 */
#include "Controls/Widgets/RadioButton.h"

#include "Controls/Widgets/ViewAttachment.h"
#include <QWidget>
#include "Zelk_UI_Qt/NSButton_Wrapper.h"

namespace Controls
{

RadioButton::RadioButton(Control* parent) : ChildControl(parent)
{
    construct_or_release([&] { attach_view(*this, Zelk::NSButton_Wrapper::create_radio_button({0, 0, 0, 0})); });
}

RadioButton::~RadioButton()
{
    prepare_destruction();
}

void RadioButton::release()
{
    click_event.delete_handler();
    double_click_event.delete_handler();
    ChildControl::release();
}

void RadioButton::dispose()
{
    click_event.delete_handler();
    double_click_event.delete_handler();
    ChildControl::dispose();
}

void RadioButton::dispatch_event(MessageEvent& event)
{
    if (event.event_class == Zelk::EC_EVENT_CLASS_CONTROL && event.event_id == Zelk::EC_EVENT_CONTROL_HIT)
    {
        // The native button has switched itself on; its group follows.
        for (ChildControl* sibling : get_parent()->get_children())
            if (auto* radio = dynamic_cast<RadioButton*>(sibling); radio != nullptr && radio != this)
                radio->set_checked(false);
        // The siblings are cleared before the handler runs, so it finds just the clicked button
        // on: with B on among A, B and C, a click on C first clears A and B.
        ControlNotificationEventArgs arguments(this);
        click_event.raise(arguments);
        event.set_handled();
    }
    ChildControl::dispatch_event(event);
}

void RadioButton::on_double_click(MouseEvent& event)
{
    MouseEventArgs arguments(this, event);
    double_click_event.raise(arguments);
    ChildControl::on_double_click(event);
}

// Changes this button alone: code that checks a button must clear the others itself, and no click
// event is raised here.
void RadioButton::set_checked(bool checked)
{
    get_handle().get_view()->set_state(checked ? 1 : 0);
}

bool RadioButton::is_checked() const
{
    return get_handle().get_view()->get_state() == 1;
}

} // namespace Controls
