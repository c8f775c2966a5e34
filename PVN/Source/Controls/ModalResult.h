// The results a form's modal run ends with (Form::set_modal_result, the answer of Form::show_modal); 0 while
// the run goes on.
#pragma once

#include <cstdint>

namespace Controls
{

enum : std::int32_t
{
    MODAL_RESULT_OK = 1,     // the form's accepting button
    MODAL_RESULT_CANCEL = 2, // its cancelling button, the close box, Command-W, a quit request
};

} // namespace Controls
