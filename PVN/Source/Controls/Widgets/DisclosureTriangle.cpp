#include "Controls/Widgets/DisclosureTriangle.h"

#include "Zelk_UI/NativeEvent.h"
#include "Zelk_UI_Qt/NSButton_Wrapper.h"

namespace Controls
{

DisclosureTriangle::DisclosureTriangle(Control* parent) : ChildControl(parent)
{
    construct_or_release([&] {
        attach_handle(NativeHandle::of_view(Zelk::ZelkDisclosureTriangleButton::create({0, 0, 0, 0})));
    });
}

DisclosureTriangle::~DisclosureTriangle()
{
    prepare_destruction();
    change_event.delete_handler();
}

void DisclosureTriangle::release()
{
    change_event.delete_handler();
    ChildControl::release();
}

void DisclosureTriangle::dispose()
{
    change_event.delete_handler();
}

void DisclosureTriangle::set_state(bool open)
{
    if (open == m_state)
        return;
    m_state = open;
    get_handle().get_view()->set_state(open ? 1 : 0);
    ControlNotificationEventArgs arguments(this);
    change_event.raise(arguments);
}

void DisclosureTriangle::dispatch_event(MessageEvent& event)
{
    if (event.event_class == Zelk::EC_EVENT_CLASS_CONTROL && event.event_id == Zelk::EC_EVENT_CONTROL_HIT)
    {
        set_state(!m_state);
        event.processed = true;
        event.set_handled();
    }
    ChildControl::dispatch_event(event);
}

} // namespace Controls
