#include "Application/OnlineLibrary/LibraryOpenRequests.h"

#include "PVNCommon/ExternalRequests.h"

namespace PVN
{

bool LibraryOpenRequests::process(PVNCommon::ExternalRequestsManager& manager, const Step& step)
{
    Zelk::Threading::Mutex::TryGuard guard(m_lock);
    if (!guard.is_owned())
        return false;
    while (manager.family_ids_begin() != manager.family_ids_end())
    {
        // By index: a step's nested event loop may add ids to the list while the pass walks it.
        for (std::size_t index = 0;
             index < static_cast<std::size_t>(manager.family_ids_end() - manager.family_ids_begin()); ++index)
            step(manager.family_ids_begin()[index]);
        manager.clear_family_ids();
    }
    return true;
}

} // namespace PVN
