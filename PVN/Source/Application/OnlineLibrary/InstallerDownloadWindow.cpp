#include "Application/OnlineLibrary/InstallerDownloadWindow.h"

#include "Application/Dialogs/FileProcessingForm.h"
#include "Application/Startup/LocalApplication.h"

#include "PVNCommon/Downloads/UpdateArchiveCheck.h"

#include <utility>

namespace PVN
{

namespace
{

DownloadManager::Connection connection_of(LocalApplication& application)
{
    DownloadManager::Connection connection;
    // Only a whole installer archive is kept.
    connection.content_check = &PVNCommon::UpdateArchiveCheck::check_file;
    if (application.get_options().get_internet_connection_type() == PVNCommon::INTERNET_CONNECTION_PROXY)
    {
        connection.proxy_host = application.get_options().get_proxy_host();
        connection.proxy_port = static_cast<std::int32_t>(application.get_options().get_proxy_port());
    }
    return connection;
}

} // namespace

InstallerDownloadWindow::InstallerDownloadWindow(LocalApplication& application, Controls::Control* parent,
                                                 Handlers handlers)
    : m_handlers(std::move(handlers)), m_manager(application.get_environment(), parent, connection_of(application))
{
    m_manager.on_complete.subscribe(
        Zelk::Events::make_invoke_adapter(this, &InstallerDownloadWindow::on_download_complete));
    m_manager.on_exception.subscribe(
        Zelk::Events::make_invoke_adapter(this, &InstallerDownloadWindow::on_download_exception));
}

void InstallerDownloadWindow::download(const std::wstring& url, const std::wstring& path)
{
    m_url = url;
    m_manager.download(url, path);
}

Controls::Control* InstallerDownloadWindow::get_progress_window()
{
    return &m_manager.get_progress_form().get_form();
}

void InstallerDownloadWindow::close_progress_window()
{
    m_manager.get_progress_form().complete();
}

void InstallerDownloadWindow::release()
{
    m_manager.release();
}

void InstallerDownloadWindow::on_download_complete(const DownloadCompleteEventArgs& arguments)
{
    Completed completed{*this, arguments.m_status == DownloadCompleteEvent::CANCELLED, arguments.m_path};
    if (m_handlers.on_complete)
        m_handlers.on_complete(completed);
}

void InstallerDownloadWindow::on_download_exception(const DownloadExceptionEventArgs& arguments)
{
    Failed failed{*this, m_url, arguments.m_exception};
    if (m_handlers.on_failed)
        m_handlers.on_failed(failed);
}

void install_installer_download_window()
{
    InstallerDownload::install([](LocalApplication& application, Controls::Control* parent,
                                  InstallerDownload::Handlers handlers) -> std::unique_ptr<InstallerDownload> {
        return std::make_unique<InstallerDownloadWindow>(application, parent, std::move(handlers));
    });
}

} // namespace PVN
