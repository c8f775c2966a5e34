#include "Controls/Widgets/GroupBox.h"

#include "Controls/Widgets/ViewAttachment.h"
#include <QWidget>
#include "Zelk_UI_Qt/NSPopUpButton_Wrapper.h"

namespace Controls
{

GroupBox::GroupBox(Control* parent) : CustomControl(parent, 0)
{
    construct_or_release([&] { attach_view(*this, new Zelk::NSBox_Wrapper({0, 0, 0, 0})); });
}

GroupBox::~GroupBox()
{
    prepare_destruction();
}

} // namespace Controls
