#include "Application/Services/ApplicationServicesAdapter.h"

#include "Application/Services/MessageBoxes.h"

#include "PVNCommon/ExternalRequests.h"

namespace PVN
{

void ApplicationServicesAdapter::open_documents(Zelk::OS::Environment& environment,
                                                const std::vector<std::wstring>& paths)
{
    // Only the documents: the link among the start arguments was dispatched once, at the start.
    PVNCommon::ExternalRequestsManager::dispatch_arguments(environment, {}, paths);
}

bool ApplicationServicesAdapter::open_url(Zelk::OS::Environment& environment, const std::wstring& url)
{
    if (url.rfind(L"parvane://", 0) != 0)
        return false;
    return PVNCommon::ExternalRequestsManager::dispatch_url(environment, url, true);
}

void ApplicationServicesAdapter::show_message(const std::wstring& message, const std::wstring& caption)
{
    show_message_box_titled(Controls::NativeHandle(), message, caption, MESSAGE_BUTTONS_OK, MESSAGE_ICON_INFORMATION,
                            MESSAGE_NO_FLAGS, MESSAGE_DEFAULT_FIRST);
}

} // namespace PVN
