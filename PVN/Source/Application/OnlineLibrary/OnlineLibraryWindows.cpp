#include "Application/OnlineLibrary/OnlineLibraryWindows.h"

#include "Application/Services/FilterStorageVisual.h"
#include "Application/Services/LoadProblemMessages.h"
#include "Application/Dialogs/LibraryUpdatesSource.h"
#include "Application/Dialogs/ProgramUpdateForm.h"
#include "Application/OnlineLibrary/ConnectServerForm.h"
#include "Application/OnlineLibrary/ConnectServerResults.h"
#include "Application/OnlineLibrary/DownloadFiltersForm.h"
#include "Application/OnlineLibrary/FilterSubmitForm.h"
#include "Application/Services/MessageBoxes.h"
#include "Application/Services/UserInterfaceHelpers.h"
#include "Application/Services/ApplicationResources.h"
#include "Application/Services/ServicesHost.h"

#include "PVNLib/Core/Version.h"
#include "PVNLib/Filters/FilterInfo.h"
#include "PVNLib/Online/DownloadStorage.h"

#include "Zelk_Core/Strings.h"

namespace PVN
{

namespace
{
constexpr const wchar_t* PRODUCT_NAME = L"Parvane";
constexpr const wchar_t* CHECKING = L"Checking for available updates";

// Connects under a connection window captioned with the product's name; the connect code.
std::int32_t connect_for_updates(Controls::Control* parent, ServicesHost& services, ApplicationResources& resources)
{
    ConnectServerForm connection(parent, services, resources);
    Zelk::ReleaseGuard guard(connection);
    connection.set_caption(PRODUCT_NAME);
    return connection.connect(CHECKING);
}

} // namespace

OnlineLibraryWindows::OnlineLibraryWindows(ServicesHost& services, ApplicationResources& resources)
    : m_services(services), m_resources(resources)
{
}

PVNLib::DownloadStorage& OnlineLibraryWindows::storage()
{
    return m_resources.get_filter_storage_visual().get_download_storage();
}

std::wstring OnlineLibraryWindows::no_updates_text(const PVNLib::Version& version)
{
    return Zelk::Strings::format(L"No updates found \u2013 Parvane is up-to-date (version %ls).",
                                 version.to_string().c_str());
}

void OnlineLibraryWindows::check_program_updates(Controls::Control* parent)
{
    const std::int32_t code = connect_for_updates(parent, m_services, m_resources);
    if (code == ConnectServerResults::CONNECTED)
    {
        show_message_box(get_window_handle(parent), no_updates_text(PVNLib::get_application_version()),
                         MESSAGE_BUTTONS_OK, MESSAGE_ICON_INFORMATION, MESSAGE_NO_FLAGS, MESSAGE_DEFAULT_FIRST);
        return;
    }
    if (code != ConnectServerResults::NEEDS_NEWER_PROGRAM)
        return;
    const PVNLib::Version latest = storage().get_service_version();
    bool accepted = false;
    {
        ProgramUpdateForm offer(parent, m_services);
        Zelk::ReleaseGuard guard(offer);
        accepted = offer.run(latest);
    }
    if (accepted)
        m_services.download_update_installer(parent, latest);
}

std::uint32_t OnlineLibraryWindows::run_library_window(Controls::Control* parent, bool filter_updates)
{
    if (filter_updates)
        return run_filter_updates(parent, m_services, nullptr);
    DownloadFiltersForm window(parent, m_services, m_resources);
    Zelk::ReleaseGuard guard(window);
    // The filters asked for; a download that failed has said so in its own message.
    return window.run() ? storage().get_downloads_count() : 0;
}

std::int32_t OnlineLibraryWindows::connect(Controls::Control* parent)
{
    static_assert(CONNECTED == ConnectServerResults::CONNECTED &&
                  NEEDS_NEWER_PROGRAM == ConnectServerResults::NEEDS_NEWER_PROGRAM);
    ConnectServerForm connection(parent, m_services, m_resources);
    Zelk::ReleaseGuard guard(connection);
    return connection.connect();
}

bool OnlineLibraryWindows::run_structure_update(Controls::Control* parent, const std::wstring& progress_text)
{
    ConnectServerForm connection(parent, m_services, m_resources);
    Zelk::ReleaseGuard guard(connection);
    return connection.initiate_update(progress_text);
}

void OnlineLibraryWindows::offer_program_update(Controls::Control* parent, const std::wstring& question)
{
    ConnectServerForm::offer_update(parent, m_services, m_resources, L"Filter Library", question);
}

void OnlineLibraryWindows::check_library_updates(Controls::Control* parent)
{
    std::int32_t code = 0;
    {
        ConnectServerForm connection(parent, m_services, m_resources);
        Zelk::ReleaseGuard guard(connection);
        code = connection.connect();
    }
    if (code == ConnectServerResults::CONNECTED)
    {
        ConnectServerForm checking(parent, m_services, m_resources);
        Zelk::ReleaseGuard guard(checking);
        checking.check_filter_updates(L"Checking for updates");
    }
    else if (code == ConnectServerResults::NEEDS_NEWER_PROGRAM)
        ConnectServerForm::offer_update(
            parent, m_services, m_resources, L"Filter Library",
            L"To access the Filter Library, you must have a newer version\nof Parvane. Update now?");
}

bool OnlineLibraryWindows::send_usage_statistics(Controls::Control* parent)
{
    std::int32_t code = 0;
    {
        ConnectServerForm connection(parent, m_services, m_resources);
        Zelk::ReleaseGuard guard(connection);
        code = connection.connect();
    }
    if (code == ConnectServerResults::CONNECTED)
    {
        ConnectServerForm sending(parent, m_services, m_resources);
        Zelk::ReleaseGuard guard(sending);
        return sending.send_usage_stats();
    }
    if (code == ConnectServerResults::NEEDS_NEWER_PROGRAM)
        ConnectServerForm::offer_update(
            parent, m_services, m_resources, L"Filter Library",
            L"To send the usage stats, you must have a newer version\nof Parvane. Update now?");
    return false;
}

void OnlineLibraryWindows::submit_filter(Controls::Control* parent, PVNLib::FilterInfo& filter,
                                         std::int32_t filter_type, const std::vector<std::int32_t>& problems)
{
    FilterSubmitForm form(parent, m_services, m_resources, filter, filter_type, &problems);
    Zelk::ReleaseGuard guard(form);
    form.execute();
}

void OnlineLibraryWindows::check_for_update(Controls::Control* parent, const PVNLib::Version& required,
                                            const std::wstring& path)
{
    const std::int32_t code = connect_for_updates(parent, m_services, m_resources);
    if (code != ConnectServerResults::CONNECTED && code != ConnectServerResults::NEEDS_NEWER_PROGRAM)
        return;
    const PVNLib::Version latest = storage().get_service_version();
    if (LoadProblemMessages::is_update_available(required, latest))
        m_services.download_update_installer(parent, latest);
    else
        show_message_box(get_window_handle(parent),
                         LoadProblemMessages::missing_version_message(required, path, latest), MESSAGE_BUTTONS_OK,
                         MESSAGE_ICON_INFORMATION, MESSAGE_NO_FLAGS, MESSAGE_DEFAULT_FIRST);
}

} // namespace PVN
