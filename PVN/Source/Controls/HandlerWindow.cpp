/*
 * Turns a control into the native window of its form and later back into a form, so a caller need
 * not hold a form pointer in between.
 */
#include "Controls/HandlerWindow.h"

#include "Controls/ChildControl.h"
#include "Controls/Control.h"
#include "Controls/Form.h"

#include "Zelk_UI/NSResponder_Wrapper.h"

namespace Controls
{

const void* handler_window_of(const Control& control) noexcept
{
    const Control* form = control.is_child_control() ? static_cast<const ChildControl&>(control).get_form() : &control;
    if (form == nullptr)
        return nullptr;
    const NativeHandle& handle = form->get_raw_handle();
    return handle.kind == HANDLE_WINDOW ? handle.native : nullptr;
}

Form* find_handler_window(const void* window)
{
    if (window != nullptr)
    {
        const NativeHandle handle(static_cast<Zelk::NSResponder_Wrapper*>(const_cast<void*>(window)), HANDLE_WINDOW);
        // A null lookup result and a control that is no Form both fail the cast and fall through
        // to the running form.
        if (auto* form = dynamic_cast<Form*>(Control::find_in_control_map(handle)))
            return form;
    }
    Zelk::OS::Environment* environment = Form::get_first_environment();
    return environment != nullptr ? Form::get_running_form(*environment) : nullptr;
}

} // namespace Controls
