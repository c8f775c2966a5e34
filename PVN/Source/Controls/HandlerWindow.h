// The window a handler's failure is told over: the dispatch names it by its native window (which outlives no
// form: a handler may close its own window before it fails), and the report looks it up again.
#pragma once

namespace Controls
{

class Control;
class Form;

// The native window of the form the control sits in, for the handlers' guard; null when it has none.
const void* handler_window_of(const Control& control) noexcept;

// The form of that native window while it still exists; otherwise the running (modal) form of the first
// environment; null when there is none.
Form* find_handler_window(const void* window);

} // namespace Controls
