// The application's message boxes: the shared services' alert over a parent window, titled with the product
// name unless a title is given. A parent handle of kind 1 means none; any other must be a window.
#pragma once

#include "Controls/NativeHandle.h"
#include "PVNCommon/MessageBox.h"

#include <cstdint>
#include <string>

namespace PVN
{

// The alert's button sets, icon kinds, default buttons and results, by name.
using PVNCommon::MESSAGE_BUTTONS_ABORT_RETRY_IGNORE;
using PVNCommon::MESSAGE_BUTTONS_CANCEL_TRY_CONTINUE;
using PVNCommon::MESSAGE_BUTTONS_OK;
using PVNCommon::MESSAGE_BUTTONS_OK_CANCEL;
using PVNCommon::MESSAGE_BUTTONS_RETRY_CANCEL;
using PVNCommon::MESSAGE_BUTTONS_YES_NO;
using PVNCommon::MESSAGE_BUTTONS_YES_NO_CANCEL;
using PVNCommon::MESSAGE_DEFAULT_FIRST;
using PVNCommon::MESSAGE_DEFAULT_SECOND;
using PVNCommon::MESSAGE_DEFAULT_THIRD;
using PVNCommon::MESSAGE_ICON_CAUTION;
using PVNCommon::MESSAGE_ICON_FAILURE;
using PVNCommon::MESSAGE_ICON_INFORMATION;
using PVNCommon::MESSAGE_ICON_NONE;
using PVNCommon::MESSAGE_ICON_QUESTION;
using PVNCommon::MESSAGE_NO_FLAGS;
using PVNCommon::MESSAGE_RESULT_CANCEL;
using PVNCommon::MESSAGE_RESULT_NO;
using PVNCommon::MESSAGE_RESULT_OK;
using PVNCommon::MESSAGE_RESULT_RETRY;
using PVNCommon::MESSAGE_RESULT_YES;

// Shows the alert titled "Parvane"; the result of the chosen button (MESSAGE_RESULT_YES and the like).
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
