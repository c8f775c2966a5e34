#include "Controls/Widgets/ViewAttachment.h"

#include "Controls/Control.h"

#include <QWidget>
#include "Zelk_UI_Qt/NSView_Wrapper.h"

namespace Controls
{

void attach_view(Control& control, Zelk::NSView_Wrapper* view)
{
    try
    {
        control.attach_handle(NativeHandle::of_view(view));
    }
    catch (...)
    {
        if (!control.has_valid_handle() || control.get_raw_handle().native != view)
            view->dispose();
        throw;
    }
}

} // namespace Controls
