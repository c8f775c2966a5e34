// A message that background work asks the user about: sent to the application's environment, whose handler
// shows it in a message box over the window that runs modally and writes the chosen button's result code
// into the event before the sender goes on.
#pragma once

#include "Zelk_Core/Environment.h"

#include <cstdint>
#include <string>

namespace PVN
{

class ShowMessageEvent : public Zelk::OS::Event, public Zelk::Features::NonAssignable
{
    ZELK_DECLARE_EVENT(ShowMessageEvent)
public:
    ShowMessageEvent(std::wstring text, std::uint32_t buttons, std::int32_t icon, std::int32_t default_number,
                     std::int32_t word = 0)
        : message(std::move(text)), button_set(buttons), icon_kind(icon), default_button(default_number), flags(word)
    {
    }
    ShowMessageEvent(const ShowMessageEvent& other) = default;

    std::wstring message;
    std::uint32_t button_set;
    std::int32_t icon_kind;
    std::int32_t default_button;
    std::int32_t flags;
    // Written by the handler.
    std::uint32_t result = 0;
};

} // namespace PVN
