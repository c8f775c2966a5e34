// Library filters asked for by family number from outside that the local library lacks: the connection, the
// library's list of filters, and the download of those it offers, each step under the connection window.
#include "Application/OnlineLibrary/OnlineLibraryWindows.h"

#include "Application/OnlineLibrary/ConnectServerForm.h"
#include "Application/OnlineLibrary/ConnectServerResults.h"
#include "Application/Services/MessageBoxes.h"
#include "Application/Services/UrlManager.h"
#include "Application/Services/UserInterfaceHelpers.h"
#include "Application/Services/ApplicationResources.h"
#include "Application/Services/ServicesHost.h"

#include "PVNLib/Online/DownloadCategory.h"
#include "PVNLib/Online/DownloadStorage.h"

#include <algorithm>

namespace PVN
{

BrowserOnlineLibrary::FamilyDownload OnlineLibraryWindows::download_families(Controls::Control* parent,
                                                                             const std::vector<std::int32_t>& families)
{
    FamilyDownload result;
    if (families.empty())
        return result;
    PVNLib::DownloadStorage& library = storage();
    ConnectServerForm connection(parent, m_services, m_resources);
    Zelk::ReleaseGuard guard(connection);
    const std::int32_t code = connection.connect();
    if (code == ConnectServerResults::NEEDS_NEWER_PROGRAM)
    {
        result.failed = true;
        guard.release();
        ConnectServerForm::offer_update(
            parent, m_services, m_resources, L"Filter Library",
            L"To open library filters, you must have a newer version\nof Parvane. Update now?");
        return result;
    }
    if (code != ConnectServerResults::CONNECTED)
    {
        // A failed, offline or cancelled connection fails the batch.
        result.failed = code == ConnectServerResults::CONNECT_FAILED || code == ConnectServerResults::OFFLINE ||
                        code == ConnectServerResults::CONNECT_CANCELLED;
        return result;
    }
    if (!connection.initiate_update(L"Getting the list of filters"))
    {
        result.failed = true;
        return result;
    }
    library.clear_downloads();
    std::vector<std::int32_t> missing = families;
    for (std::uint32_t index = 0; index < library.get_library_categories_count() && !missing.empty(); ++index)
    {
        PVNLib::DownloadCategory& category = library.get_category(index);
        for (auto entry = category.begin(); entry != category.end() && !missing.empty(); ++entry)
        {
            PVNLib::FilterUpdateInfo& record = **entry;
            const auto wanted = std::find(missing.begin(), missing.end(), record.get_family_id());
            if (wanted == missing.end())
                continue;
            missing.erase(wanted);
            switch (record.get_state())
            {
            case PVNLib::FilterUpdateInfo::STATE_NEW:
            case PVNLib::FilterUpdateInfo::STATE_UPDATE:
                library.add_to_downloads(record);
                result.downloaded.push_back(record.get_family_id());
                result.last = record.get_family_id();
                break;
            case PVNLib::FilterUpdateInfo::STATE_INSTALLED:
                result.last = record.get_family_id();
                break;
            case PVNLib::FilterUpdateInfo::STATE_REQUIRES_NEWER_CLIENT:
                if (show_message_box(get_window_handle(parent),
                                     L"You need a newer version of Parvane to open this filter. Go to the download "
                                     L"page?",
                                     MESSAGE_BUTTONS_YES_NO, MESSAGE_ICON_CAUTION, MESSAGE_NO_FLAGS,
                                     MESSAGE_DEFAULT_FIRST) == MESSAGE_RESULT_YES)
                    open_url(m_services.get_url_manager().get_tracked_url(UrlManager::PROGRAM_DOWNLOAD),
                             get_window_handle(parent), false);
                break;
            default:
                break;
            }
        }
    }
    // The connection window tells what failed; the filters that did not arrive are simply not found afterwards.
    if (!result.downloaded.empty())
        connection.download_selected_filters();
    return result;
}

} // namespace PVN
