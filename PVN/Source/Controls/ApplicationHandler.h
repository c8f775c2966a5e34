// The handler of the application-level native events (activation changes, menu commands, the
// request to terminate, documents and URLs to open). Every form installs it on the application
// object; it works on the registry of the environments the forms were built on.
#pragma once

#include "Zelk_UI/NativeEvent.h"

#include <string>

namespace Controls
{

// Answers whether the event was handled. An exception is logged with the event's description and
// passed on.
bool ApplicationHandler(Zelk::NativeEvent* event, void* form);
// The handler's work without its log, for a caller that logs a failure itself.
bool handle_application_event(Zelk::NativeEvent& event);
// The log line of a failure while the event was processed.
std::wstring describe_event_failure(const Zelk::NativeEvent& event);

} // namespace Controls
