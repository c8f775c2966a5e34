// A wheel turned at a point of a scroll box, raised as the box raises it for its owner.
#pragma once

#include "Controls/Lists/ScrollBox.h"
#include "Controls/MessageEvents.h"

#include "Zelk_UI/NativeEvent.h"
#include "Zelk_UI/PlatformEvent.h"

#include <memory>

namespace ParvaneApplicationTest
{

// Whether the box's owner takes a wheel turned at (x, y) of the box.
inline bool owner_takes_wheel_at(Controls::ScrollBox& box, double x, double y)
{
    Zelk::NativeEvent record(Zelk::EC_EVENT_CLASS_MOUSE, Zelk::EC_EVENT_MOUSE_WHEEL,
                             std::make_shared<const Zelk::PlatformEvent>());
    Controls::MessageEvent message(record);
    message.processed = true;
    Controls::MouseWheelEvent wheel(message);
    wheel.processed = true;
    // The wheel record's point is on the screen.
    wheel.point = box.client_to_screen({x, y});
    Controls::MouseWheelEventArgs arguments(&box, wheel);
    box.m_mouse_wheel_event.raise(arguments);
    return wheel.handled;
}

} // namespace ParvaneApplicationTest
