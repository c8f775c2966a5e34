/*
 * Builds the numbered items of a recent-files submenu and maps a chosen item's identifier back to
 * its place in the list. Both directions rely on the same base and on the same list order, so the
 * list must not be reordered between them.
 */
#include "Application/Browser/Logic/RecentFilesMenu.h"

#include "Zelk_Core/Exception.h"
#include "Zelk_Core/Strings.h"

#include <algorithm>
#include <map>

namespace PVN::RecentFilesMenu
{

namespace
{

std::wstring file_name_of(const std::wstring& path)
{
    const std::size_t slash = path.find_last_of(L'/');
    return slash == std::wstring::npos ? path : path.substr(slash + 1);
}

} // namespace

std::vector<Item> items(std::uint32_t base, const std::vector<std::wstring>& paths,
                        const std::function<std::wstring(const std::wstring&)>& shorten)
{
    // The placeholder's identifier lies one past the last possible entry, so entry_of rejects it.
    if (paths.empty())
        return {Item{base + 10, L"Empty", false}};
    // Counts cover the whole list, not just the nine shown: an entry shows its path even when its
    // namesake is tenth. Lower case makes "A.png" and "a.png" namesakes.
    std::map<std::wstring, std::size_t> counts;
    for (const std::wstring& path : paths)
        ++counts[Zelk::Strings::to_lower(file_name_of(path))];
    std::vector<Item> result;
    const std::size_t count = std::min(paths.size(), MAX_ENTRIES);
    for (std::size_t index = 0; index < count; ++index)
    {
        const std::wstring name = file_name_of(paths[index]);
        const auto number = static_cast<unsigned>(index + 1);
        const auto counted = counts.find(Zelk::Strings::to_lower(name));
        if (counted == counts.end())
            throw Zelk::RuntimeError(L"Recent files parsing failed");
        const bool unique = counted->second == 1;
        // Without a `shorten` function the full path is used.
        const std::wstring shown = unique ? name : (shorten ? shorten(paths[index]) : paths[index]);
        result.push_back({base + number, Zelk::Strings::format(L"%u %ls", number, shown.c_str()), true});
    }
    return result;
}

std::optional<std::size_t> entry_of(std::uint32_t base, std::uint32_t id, std::size_t list_size)
{
    // For base 100, identifiers 101 to 109 give indexes 0 to 8. Checking first keeps the unsigned
    // subtraction from wrapping.
    if (id <= base || id > base + MAX_ENTRIES)
        return std::nullopt;
    const std::size_t index = id - base - 1;
    // Guards against an identifier beyond a list of fewer than nine entries.
    if (index >= list_size)
        return std::nullopt;
    return index;
}

} // namespace PVN::RecentFilesMenu
