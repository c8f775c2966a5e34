#include "Application/Startup/InstallerDownload.h"

#include "Zelk_Core/Exception.h"

#include <utility>

namespace PVN
{

namespace
{

InstallerDownload::Download& installed()
{
    static InstallerDownload::Download download;
    return download;
}

} // namespace

void InstallerDownload::install(Download download)
{
    installed() = std::move(download);
}

std::wstring InstallerDownload::download(LocalApplication& application, Controls::Control* parent,
                                         const std::wstring& url, const std::wstring& folder)
{
    const Download& download = installed();
    if (!download)
        throw Zelk::StateError(L"No update download is installed.");
    return download(application, parent, url, folder);
}

} // namespace PVN
