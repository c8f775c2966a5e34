// How the program tells a window's handler that failed: its words in a message box over the window the handler
// belongs to (or over the running window), with the product's title. The handlers' guard calls it on the
// user-interface thread once the failure was logged.
#pragma once

#include "Zelk_Core/HandlerGuard.h"

namespace PVN
{

void report_handler_failure(const Zelk::OS::HandlerFailure& failure);

} // namespace PVN
