// Posted to the main window's environment when the filter library was read again on a thread other than the
// window's: the window brings its library column up to date on its own thread.
#pragma once

#include "Zelk_Core/Environment.h"

namespace PVN
{

class LibraryReloadedEvent : public Zelk::OS::Event, public Zelk::Features::NonAssignable
{
    ZELK_DECLARE_EVENT(LibraryReloadedEvent)
public:
    LibraryReloadedEvent() = default;
    LibraryReloadedEvent(const LibraryReloadedEvent&) : Zelk::OS::Event(), Zelk::Features::NonAssignable() {}
};

} // namespace PVN
