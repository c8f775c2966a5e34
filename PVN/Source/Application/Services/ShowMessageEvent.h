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
                     std::int32_t mode_value = 0)
        : message(std::move(text)), button_set(buttons), icon_kind(icon), mode(mode_value),
          default_button(default_number)
    {
    }
    ShowMessageEvent(const ShowMessageEvent& other) = default;

    std::wstring message;
    std::uint32_t button_set;
    std::int32_t icon_kind;
    // The message box's mode value; it has no visible effect.
    std::int32_t mode;
    std::int32_t default_button;
    // The code of the button the user chose; written by the handler, which receives the event read-only.
    mutable std::uint32_t answer = 0;
};

} // namespace PVN
