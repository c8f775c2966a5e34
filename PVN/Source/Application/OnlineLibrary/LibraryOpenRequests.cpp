#include "Application/OnlineLibrary/LibraryOpenRequests.h"

#include "PVNCommon/ExternalRequests.h"

#include <vector>

namespace PVN
{

bool LibraryOpenRequests::process(PVNCommon::ExternalRequestsManager& manager, const Step& step)
{
    if (m_processing)
        return false;
    struct Processing
    {
        bool& flag;
        explicit Processing(bool& processing) : flag(processing) { flag = true; }
        ~Processing() { flag = false; }
        Processing(const Processing&) = delete;
        Processing& operator=(const Processing&) = delete;
    } processing(m_processing);
    while (manager.family_ids_begin() != manager.family_ids_end())
    {
        const std::vector<std::int32_t> ids(manager.family_ids_begin(), manager.family_ids_end());
        manager.clear_family_ids();
        for (const std::int32_t id : ids)
            step(id);
    }
    return true;
}

} // namespace PVN
