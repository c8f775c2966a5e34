#include "Application/OnlineLibrary/InstallerDownloadWindow.h"

#include "Application/Dialogs/FileProcessingForm.h"
#include "Application/OnlineLibrary/DownloadManager.h"
#include "Application/Services/MessageBoxes.h"
#include "Application/Services/UserInterfaceHelpers.h"
#include "Application/Startup/InstallerDownload.h"
#include "Application/Startup/LocalApplication.h"

#include "PVNCommon/Downloads/UpdateArchiveCheck.h"

#include "Zelk_Core/Exception.h"
#include "Zelk_Core/Log.h"
#include "Zelk_Core/Strings.h"
#include "Zelk_IO/Utils.h"

namespace PVN
{

namespace
{

// The owner's side of the installer's download: keeps the file of a completed download and tells the user why
// a download failed: the server's status, the network's error, or any other failure as the program tells a caught
// one. A cancelled download needs no word.
class InstallerDownloadOwner
{
public:
    explicit InstallerDownloadOwner(const std::wstring& url) : m_url(url) {}

    void on_update_downloaded(DownloadCompleteEventArgs& arguments)
    {
        if (arguments.m_status == DownloadCompleteEvent::COMPLETED)
            m_path = arguments.m_path;
    }
    void on_update_download_failed(DownloadExceptionEventArgs& arguments)
    {
        // The message goes over the download's progress window, which the manager has closed by now.
        const Controls::NativeHandle parent = get_window_handle(&arguments.m_manager->get_progress_form().get_form());
        if (const auto* status = dynamic_cast<const PVNCommon::RemoteFile::HTTPStatusError*>(arguments.m_exception))
            show_message_box(
                parent,
                Zelk::Strings::format(L"Unable to download the update installer.\nURL: %ls\nHTTP status code: %u",
                                      m_url.c_str(), status->get_status()),
                MESSAGE_BUTTONS_OK, MESSAGE_ICON_CAUTION, MESSAGE_NO_FLAGS, MESSAGE_DEFAULT_FIRST);
        else if (const auto* network =
                     dynamic_cast<const PVNCommon::RemoteFile::CarbonINetError*>(arguments.m_exception))
            show_message_box(parent, describe_installer_network_error(*network), MESSAGE_BUTTONS_OK,
                             MESSAGE_ICON_CAUTION, MESSAGE_NO_FLAGS, MESSAGE_DEFAULT_FIRST);
        else if (arguments.m_exception != nullptr)
            Zelk::Kernel::handle_caught_exception(*arguments.m_exception);
    }
    const std::wstring& get_path() const { return m_path; }

private:
    std::wstring m_url;
    std::wstring m_path;
};

} // namespace

std::wstring describe_installer_network_error(const PVNCommon::RemoteFile::CarbonINetError& error)
{
    std::wstring message = L"Download error \u2013.\n";
    if (!error.get_source().empty())
        message += L"Source: " + error.get_source() + L"\n";
    return message + Zelk::Strings::format(L"Error code: %u\n", static_cast<unsigned>(error.get_status()));
}

void install_installer_download_window()
{
    InstallerDownload::install([](LocalApplication& application, Controls::Control* parent, const std::wstring& url,
                                  const std::wstring& folder) {
        DownloadManager::Connection connection;
        // Only a whole installer archive is kept.
        connection.content_check = &PVNCommon::UpdateArchiveCheck::check_file;
        if (application.get_options().get_internet_connection_type() == PVNCommon::INTERNET_CONNECTION_PROXY)
        {
            connection.proxy_host = application.get_options().get_proxy_host();
            connection.proxy_port = static_cast<std::int32_t>(application.get_options().get_proxy_port());
        }
        InstallerDownloadOwner owner(url);
        DownloadManager manager(application.get_environment(), parent, connection);
        Zelk::ReleaseGuard guard(manager);
        manager.on_complete.subscribe(
            Zelk::Events::make_invoke_adapter(&owner, &InstallerDownloadOwner::on_update_downloaded));
        manager.on_exception.subscribe(
            Zelk::Events::make_invoke_adapter(&owner, &InstallerDownloadOwner::on_update_download_failed));
        manager.download(url, Zelk::IO::combine_path(folder, get_download_file_name(url)));
        guard.release();
        return owner.get_path();
    });
}

} // namespace PVN
