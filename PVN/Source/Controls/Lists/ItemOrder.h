// The item orders of the lists that reorder their own items by drag and drop: an order lists, for
// each new place, the index the item had before.
#pragma once

#include <cstddef>
#include <functional>
#include <vector>

namespace Controls::ItemOrder
{

// The order after a drop of the moved items (in the given order) before (position 2) or after
// (position 1) the drop item; the drop item itself stays in place when it is one of them.
// Empty when the drop index is outside the list.
std::vector<int> drop_order(int count, int drop, int position, const std::function<bool(int)>& is_moved,
                            const std::vector<int>& moved);
// Whether an order moves any item.
bool changes_order(const std::vector<int>& order);
// Whether an order names each of the count items once.
bool is_permutation(const std::vector<int>& order, std::size_t count);

template <class Item>
void apply(std::vector<Item>& items, const std::vector<int>& order)
{
    std::vector<Item> reordered;
    reordered.reserve(items.size());
    for (int index : order)
        reordered.push_back(items[static_cast<std::size_t>(index)]);
    items.swap(reordered);
}

} // namespace Controls::ItemOrder
