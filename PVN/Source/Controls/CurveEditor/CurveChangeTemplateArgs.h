// The arguments of a curve editor event that carries a change record: the control and a copy of
// the record.
#pragma once

#include "Controls/Control.h"

namespace Controls
{

template <class Info>
class CurveChangeTemplateArgs : public Zelk::Events::BaseEventArgs, public Zelk::Features::NonAssignable
{
public:
    CurveChangeTemplateArgs(Control* sender_control, const Info& record) : sender(sender_control), info(record) {}
    Control* sender;
    Info info;
};

} // namespace Controls
