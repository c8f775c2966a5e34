/*
 * Chooses the run's temporary folder by handing a parent and a per-user name to Zelk::IO, which
 * does the checking and creating. Its answer is turned into a path, the fresh flag and at most one
 * log line.
 */
#include "Application/Startup/PrivateTemporaryFolder.h"

#include "Application/Services/BuildInfo.h"

#include "Zelk_Core/Log.h"
#include "Zelk_Core/Strings.h"
#include "Zelk_IO/PrivateFolder.h"
#include "Zelk_IO/Utils.h"

#include <unistd.h>

namespace PVN
{

using Zelk::Strings::format;

std::wstring PrivateTemporaryFolder::get_folder_name()
{
    // The numeric user id keeps users who share a parent such as /tmp apart: user 1000 gets a name
    // ending in "-1000".
    return format(L"%ls-%u", get_product_name(true).c_str(), static_cast<unsigned>(::getuid()));
}

bool PrivateTemporaryFolder::is_private_folder(const std::wstring& path, std::wstring& reason)
{
    return Zelk::IO::is_private_folder(path, &reason);
}

std::wstring PrivateTemporaryFolder::prepare(const std::wstring& parent, bool& fresh)
{
    const std::wstring base = parent.empty() ? Zelk::IO::get_temp_directory() : parent;
    const Zelk::IO::PreparedPrivateFolder prepared = Zelk::IO::prepare_private_folder(base, get_folder_name());
    fresh = prepared.fresh;
    // When the named folder itself is used, neither branch applies and nothing is logged.
    if (prepared.path.empty())
        Zelk::Kernel::log_message(format(L"No private temporary folder in '%ls': %ls; a folder of its own cannot be "
                                         L"made either: %ls.\n",
                                         base.c_str(), prepared.reason.c_str(), prepared.fresh_failure.c_str()));
    else if (prepared.fresh)
        Zelk::Kernel::log_message(format(L"The temporary folder is not used: %ls. This run uses '%ls'.\n",
                                         prepared.reason.c_str(), prepared.path.c_str()));
    return prepared.path;
}

} // namespace PVN
