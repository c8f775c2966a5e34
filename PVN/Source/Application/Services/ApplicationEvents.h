// Notifications the application object posts to its environment for the windows: the preferences or the
// options changed.
#pragma once

#include "Zelk_Core/Environment.h"

namespace PVN
{

class PreferencesChangedEvent : public Zelk::OS::Event, public Zelk::Features::NonAssignable
{
    ZELK_DECLARE_EVENT(PreferencesChangedEvent)
public:
    PreferencesChangedEvent() = default;
    PreferencesChangedEvent(const PreferencesChangedEvent&) : Zelk::OS::Event(), Zelk::Features::NonAssignable() {}
};

class OptionsChangedEvent : public Zelk::OS::Event, public Zelk::Features::NonAssignable
{
    ZELK_DECLARE_EVENT(OptionsChangedEvent)
public:
    OptionsChangedEvent() = default;
    OptionsChangedEvent(const OptionsChangedEvent&) : Zelk::OS::Event(), Zelk::Features::NonAssignable() {}
};

} // namespace PVN
