// The application object's download of the program's installer: a download manager behind its progress window,
// with the application's connection options; only a whole installer archive is kept.
#pragma once

#include "Application/OnlineLibrary/DownloadManager.h"
#include "Application/Startup/InstallerDownload.h"

#include <string>

namespace PVN
{

class InstallerDownloadWindow : public InstallerDownload
{
public:
    InstallerDownloadWindow(LocalApplication& application, Controls::Control* parent, Handlers handlers);

    void download(const std::wstring& url, const std::wstring& path) override;
    Controls::Control* get_progress_window() override;
    void close_progress_window() override;
    void release() override;

private:
    void on_download_complete(const DownloadCompleteEventArgs& arguments);
    void on_download_exception(const DownloadExceptionEventArgs& arguments);

    Handlers m_handlers;
    std::wstring m_url;
    DownloadManager m_manager;
};

// Installs the window as the application object's installer download.
void install_installer_download_window();

} // namespace PVN
