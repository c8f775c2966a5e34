// The items of a recent-files submenu: at most nine entries of the list, numbered from 1, each captioned by its
// file name, or by its whole path (shortened to fit) where two entries share a file name in any case; an empty
// list gives the one disabled item "Empty".
#pragma once

#include <cstddef>
#include <cstdint>
#include <functional>
#include <optional>
#include <string>
#include <vector>

namespace PVN::RecentFilesMenu
{

struct Item
{
    std::uint32_t id = 0;
    std::wstring caption;
    bool enabled = true;
};

// The most entries a submenu shows.
constexpr std::size_t MAX_ENTRIES = 9;

// The items under the base identifier b: entries b + 1 ... b + 9, or "Empty" at b + 10. `shorten` fits a whole
// path into the menu's width.
std::vector<Item> items(std::uint32_t base, const std::vector<std::wstring>& paths,
                        const std::function<std::wstring(const std::wstring&)>& shorten);

// The list entry that the item chose: nothing for the placeholder, an identifier outside the entries or an index
// past the end of the list.
std::optional<std::size_t> entry_of(std::uint32_t base, std::uint32_t id, std::size_t list_size);

} // namespace PVN::RecentFilesMenu
