#include "Application/Startup/InstallerDownload.h"

#include "Zelk_Core/Exception.h"
#include "Zelk_Core/Strings.h"

#include <utility>

namespace PVN
{

namespace
{

InstallerDownload::Factory& installed()
{
    static InstallerDownload::Factory factory;
    return factory;
}

} // namespace

void InstallerDownload::install(Factory factory)
{
    installed() = std::move(factory);
}

std::unique_ptr<InstallerDownload> InstallerDownload::create(LocalApplication& application, Controls::Control* parent,
                                                             Handlers handlers)
{
    const Factory& factory = installed();
    if (!factory)
        throw Zelk::StateError(L"No update download is installed.");
    return factory(application, parent, std::move(handlers));
}

std::wstring get_download_file_name(const std::wstring& url)
{
    const std::size_t slash = url.rfind(L'/');
    std::wstring name = slash == std::wstring::npos ? url : url.substr(slash + 1);
    for (std::size_t at = name.find(L"%20"); at != std::wstring::npos; at = name.find(L"%20", at + 1))
        name.replace(at, 3, L" ");
    return name;
}

std::wstring describe_installer_network_error(const PVNCommon::RemoteFile::CarbonINetError& error)
{
    std::wstring message = L"Download error \u2013.\n";
    if (!error.get_source().empty())
        message += L"Source: " + error.get_source() + L"\n";
    return message + Zelk::Strings::format(L"Error code: %u\n", static_cast<unsigned>(error.get_status()));
}

} // namespace PVN
