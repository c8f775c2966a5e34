#include "PVNLib/Rendering/UIEvent.h"

namespace PVNLib
{


void UIEvent::raise(Zelk::Events::BaseEventArgs& arguments)
{
    if (m_muted || !m_adapter)
        return;
    std::shared_ptr<Zelk::Events::BaseEventInvokeAdapter> adapter = m_adapter;
    adapter->invoke(arguments);
}

} // namespace PVNLib
