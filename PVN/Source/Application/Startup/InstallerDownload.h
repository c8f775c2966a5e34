// How the application object downloads a program update: the online library installs its download window, so that
// the application object names no window.
#pragma once

#include <functional>
#include <string>

namespace Controls
{
class Control;
}

namespace PVN
{

class LocalApplication;

class InstallerDownload
{
public:
    // Downloads the address into the folder behind a progress window over the parent, with the application's
    // connection options; the path of the whole file, or empty when the download was cancelled or failed (after
    // its message).
    using Download = std::function<std::wstring(LocalApplication& application, Controls::Control* parent,
                                                const std::wstring& url, const std::wstring& folder)>;

    // Installs the download (empty removes it).
    static void install(Download download);
    // The installed download's file; StateError "No update download is installed." without one.
    static std::wstring download(LocalApplication& application, Controls::Control* parent, const std::wstring& url,
                                 const std::wstring& folder);
};

} // namespace PVN
