#include "Application/Services/HandlerFailureReport.h"

#include "Application/Services/MessageBoxes.h"

#include "Controls/Form.h"
#include "Controls/HandlerWindow.h"

namespace PVN
{

void report_handler_failure(const Zelk::OS::HandlerFailure& failure)
{
    Controls::NativeHandle parent;
    if (Controls::Form* form = Controls::find_handler_window(failure.window))
        if (form->has_valid_handle())
            parent = form->get_handle();
    show_message_box(parent, failure.message, MESSAGE_BUTTONS_OK, MESSAGE_ICON_CAUTION, MESSAGE_NO_FLAGS,
                     MESSAGE_DEFAULT_FIRST);
}

} // namespace PVN
