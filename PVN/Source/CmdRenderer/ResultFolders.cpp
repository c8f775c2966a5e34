#include "CmdRenderer/ResultFolders.h"

#include "Zelk_Core/Exception.h"
#include "Zelk_Core/Strings.h"
#include "Zelk_IO/Utils.h"

#include <errno.h>
#include <sys/stat.h>
#include <unistd.h>

namespace PVN_CmdRenderer
{

void ResultFolders::make(const std::wstring& folder)
{
    if (folder.empty() || Zelk::IO::directory_exists(folder))
        return;
    // The missing folders, found from the deepest up to the first that exists.
    std::vector<std::wstring> missing;
    for (std::wstring path = Zelk::IO::get_absolute_path(folder); !path.empty() && !Zelk::IO::directory_exists(path);)
    {
        missing.push_back(path);
        const std::size_t slash = path.find_last_of(L'/');
        if (slash == std::wstring::npos || slash == 0)
            break;
        path = path.substr(0, slash);
    }
    const std::size_t first = m_made.size();
    try
    {
        for (auto path = missing.rbegin(); path != missing.rend(); ++path)
        {
            if (::mkdir(Zelk::IO::to_native_path(*path).c_str(), 0777) == 0)
            {
                m_made.push_back(*path);
                continue;
            }
            // Another process may make the same folder meanwhile: a folder there is what was asked for.
            const int error = errno;
            if (error != EEXIST || !Zelk::IO::directory_exists(*path))
                throw Zelk::RuntimeError(
                    Zelk::Strings::format(L"Cannot make the folder '%ls' for the result: %ls.", path->c_str(),
                                          Zelk::SystemCallError(L"mkdir", error).get_error_text().c_str()));
        }
    }
    catch (...)
    {
        remove_from(first);
        throw;
    }
}

void ResultFolders::remove()
{
    remove_from(0);
}

void ResultFolders::remove_from(std::size_t first)
{
    while (m_made.size() > first)
    {
        // rmdir removes only an empty folder; one that is not is left where it is.
        ::rmdir(Zelk::IO::to_native_path(m_made.back()).c_str());
        m_made.pop_back();
    }
}

} // namespace PVN_CmdRenderer
