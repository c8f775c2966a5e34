#include "Application/Startup/UpdateDownload.h"

#include "Application/Browser/BrowserOperationHost.h"
#include "Application/Services/MessageBoxes.h"
#include "Application/Services/UrlManager.h"
#include "Application/Services/UserInterfaceHelpers.h"
#include "Application/Startup/LocalApplication.h"

#include "PVNCommon/Downloads/RemoteFile.h"

#include "Zelk_Core/Exception.h"
#include "Zelk_Core/Log.h"
#include "Zelk_Core/Strings.h"
#include "Zelk_IO/Utils.h"

#include <cerrno>
#include <cstdio>
#include <unistd.h>
#include <vector>

namespace PVN
{

using Zelk::Strings::format;

std::wstring UpdateDownload::get_file_name(const std::wstring& url)
{
    const std::size_t slash = url.rfind(L'/');
    std::wstring name = slash == std::wstring::npos ? url : url.substr(slash + 1);
    for (std::size_t at = name.find(L"%20"); at != std::wstring::npos; at = name.find(L"%20", at + 1))
        name.replace(at, 3, L" ");
    return name;
}

std::wstring UpdateDownload::run(Controls::Control* parent, const PVNLib::Version& version)
{
    LocalApplication& application = LocalApplication::get_instance();
    const std::wstring url =
        format(application.get_url_manager().get_url(UrlManager::INSTALLER_DOWNLOAD, false).c_str(),
               version.to_string().c_str());
    const std::wstring folder = application.get_user_data_path(L"Updates");
    Zelk::IO::create_directories(folder);
    const std::wstring target = Zelk::IO::combine_path(folder, get_file_name(url));
    const PVNCommon::Options& options = application.get_options();
    const std::wstring proxy_host = options.get_internet_connection_type() == 2 ? options.get_proxy_host() : L"";
    const std::int32_t proxy_port =
        options.get_internet_connection_type() == 2 ? static_cast<std::int32_t>(options.get_proxy_port()) : -1;

    std::string partial = Zelk::IO::to_native_path(target) + ".XXXXXX";
    const int descriptor = ::mkstemp(partial.data());
    if (descriptor < 0)
        throw Zelk::SystemCallError(format(L"::mkstemp(file '%ls')", target.c_str()), errno);
    ::close(descriptor);

    const BrowserOperationHost::Result outcome = BrowserOperationHost::run_and_wait(
        parent, ProgressKind::download_update, [&](const FileProcessingOperation::Progress& report) {
            PVNCommon::RemoteFile file(url, L"update", proxy_host, proxy_port);
            Zelk::ReleaseGuard file_guard(file);
            std::FILE* output = std::fopen(partial.c_str(), "wb");
            if (output == nullptr)
                throw Zelk::SystemCallError(format(L"::fopen(file '%ls')", Zelk::IO::from_native_path(partial).c_str()),
                                            errno);
            std::vector<std::uint8_t> buffer(64 * 1024);
            std::uint64_t done = 0;
            try
            {
                for (std::uint32_t count; (count = file.read(static_cast<std::uint32_t>(buffer.size()),
                                                             buffer.data())) != 0;)
                {
                    if (std::fwrite(buffer.data(), 1, count, output) != count)
                        throw Zelk::SystemCallError(L"::fwrite(update)", errno);
                    done += count;
                    report(static_cast<std::uint32_t>(done / 1024), file.get_content_length() / 1024, 0, 0);
                }
            }
            catch (...)
            {
                std::fclose(output);
                throw;
            }
            if (std::fclose(output) != 0)
                throw Zelk::SystemCallError(L"::fclose(update)", errno);
            file_guard.release();
        });

    if (outcome.outcome != FileProcessingOperation::Outcome::completed)
    {
        std::remove(partial.c_str());
        if (const auto* status = dynamic_cast<const PVNCommon::RemoteFile::HTTPStatusError*>(outcome.error.get()))
            show_message_box(get_window_handle(parent),
                             format(L"Unable to download the update installer.\nURL: %ls\nHTTP status code: %u",
                                    url.c_str(), status->get_status()),
                             0, 1, 0, 1);
        else if (outcome.error)
            show_message_box(get_window_handle(parent),
                             format(L"Download error \u2013.\nSource: %ls\n", outcome.error->get_message().c_str()), 0,
                             1, 0, 1);
        return std::wstring();
    }
    Zelk::IO::rename(Zelk::IO::from_native_path(partial), target);
    return Zelk::IO::get_absolute_path(target);
}

} // namespace PVN
