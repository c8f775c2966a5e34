// The application's message boxes: the shared services' alert over a parent window, titled with the product
// name unless a title is given. A parent handle of kind 1 means none; any other must be a window.
#pragma once

#include "Controls/NativeHandle.h"

#include <cstdint>
#include <string>

namespace PVN
{

// Shows the alert titled "Parvane"; the result code of the chosen button (6 Yes, 7 No, 1 Ok, 2 Cancel).
std::uint32_t show_message_box(const Controls::NativeHandle& parent, const std::wstring& message,
                               std::uint32_t button_set, std::int32_t icon_kind, std::int32_t flags,
                               std::int32_t default_button);
// The same with its own title. InvalidHandleOperation "Mismatch handle type %i (%i expected)." for a parent
// that is neither none nor a window.
std::uint32_t show_message_box_titled(const Controls::NativeHandle& parent, const std::wstring& message,
                                      const std::wstring& title, std::uint32_t button_set, std::int32_t icon_kind,
                                      std::int32_t flags, std::int32_t default_button);

// The parent window of the alert being shown, for the presenter that shows it; none outside a call.
const Controls::NativeHandle& get_message_box_parent();

} // namespace PVN
