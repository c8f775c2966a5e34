// One download of the program's installer as the application object runs it: the online library makes it (its
// download manager behind a progress window), so that the application object names no window, and it reports its
// end to the application object's two handlers.
#pragma once

#include "PVNCommon/Downloads/RemoteFile.h"

#include <functional>
#include <memory>
#include <string>

namespace Controls
{
class Control;
}

namespace Zelk
{
class Exception;
}

namespace PVN
{

class LocalApplication;

class InstallerDownload
{
public:
    // The end of a download that did not fail: cancelled, or the downloaded file.
    struct Completed
    {
        InstallerDownload& download;
        bool cancelled;
        std::wstring path;
    };
    // A failed download: its address and the exception (or none, valid only during the call).
    struct Failed
    {
        InstallerDownload& download;
        std::wstring url;
        const Zelk::Exception* exception;
    };
    // The handlers bound to the download's complete and exception events.
    struct Handlers
    {
        std::function<void(Completed&)> on_complete;
        std::function<void(Failed&)> on_failed;
    };
    // Makes a download over the parent with the application's connection options.
    using Factory = std::function<std::unique_ptr<InstallerDownload>(LocalApplication& application,
                                                                     Controls::Control* parent, Handlers handlers)>;

    virtual ~InstallerDownload() = default;
    // Downloads the address into the path behind the modal progress window; one handler has run when it returns.
    virtual void download(const std::wstring& url, const std::wstring& path) = 0;
    // The progress window, the parent of the download's messages.
    virtual Controls::Control* get_progress_window() = 0;
    virtual void close_progress_window() = 0;
    virtual void release() = 0;

    // Installs the factory (empty removes it).
    static void install(Factory factory);
    // A download of the installed factory; StateError "No update download is installed." without one.
    static std::unique_ptr<InstallerDownload> create(LocalApplication& application, Controls::Control* parent,
                                                     Handlers handlers);
};

// The file name of a download: the part of the address after its last '/' (the whole address without one), every
// "%20" a blank.
std::wstring get_download_file_name(const std::wstring& url);

// The words shown when the installer's transfer failed in the network layer: "Download error –.", the source
// line when the error has a source text, and the error code.
std::wstring describe_installer_network_error(const PVNCommon::RemoteFile::CarbonINetError& error);

} // namespace PVN
