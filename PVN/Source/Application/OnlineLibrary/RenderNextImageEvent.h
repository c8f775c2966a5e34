// Posted by the submission wizard's render page when an image has rendered completely, so that the image is
// stored one pass of the event loop later, after the manager's completion handling has returned.
#pragma once

#include "Zelk_Core/Environment.h"

namespace PVN
{

class RenderNextImageEvent : public Zelk::OS::Event
{
    ZELK_DECLARE_EVENT(RenderNextImageEvent)
public:
    RenderNextImageEvent() = default;
};

} // namespace PVN
