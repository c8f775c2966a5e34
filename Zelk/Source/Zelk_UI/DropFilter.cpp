/*
 * Keeps the dropped paths whose ending equals one of the given strings, so "txt" also accepts
 * "mytxt" while ".txt" needs the dot; an empty extension list accepts nothing.
 */
#include "Zelk_UI/DropFilter.h"

#include <algorithm>

namespace Zelk
{

std::vector<std::wstring> filter_dropped_files(const std::vector<std::wstring>& paths,
                                               const std::vector<std::wstring>& extensions)
{
    std::vector<std::wstring> accepted;
    for (const std::wstring& path : paths)
    {
        const bool matches = std::any_of(extensions.begin(), extensions.end(), [&](const std::wstring& extension) {
            // The length test must come first: for a shorter path the unsigned subtraction would
            // wrap around.
            return extension.size() <= path.size() &&
                   path.compare(path.size() - extension.size(), extension.size(), extension) == 0;
        });
        if (matches)
            accepted.push_back(path);
    }
    return accepted;
}

} // namespace Zelk
