/*
 * Computes and checks the index lists by which a list rearranges its items after a drag.
 * drop_order builds one, changes_order tells whether it moves anything, and is_permutation tests
 * what apply relies on, since apply indexes the items unchecked.
 */
#include "Controls/Lists/ItemOrder.h"

namespace Controls::ItemOrder
{

std::vector<int> drop_order(int count, int drop, int position, const std::function<bool(int)>& is_moved,
                            const std::vector<int>& moved)
{
    std::vector<int> order;
    if (drop < 0 || drop >= count)
        return order;
    const bool drop_stays = !is_moved(drop);
    for (int i = 0; i < drop; ++i)
        if (!is_moved(i))
            order.push_back(i);
    // Position 2 lists the drop item ahead of the moved ones, position 1 behind them. With 5
    // items, drop 3 and moved {1}, 2 gives 0 2 3 1 4 and 1 gives 0 2 1 3 4.
    if (drop_stays && position == 2)
        order.push_back(drop);
    order.insert(order.end(), moved.begin(), moved.end());
    if (drop_stays && position == 1)
        order.push_back(drop);
    for (int i = drop + 1; i < count; ++i)
        if (!is_moved(i))
            order.push_back(i);
    return order;
}

bool changes_order(const std::vector<int>& order)
{
    for (std::size_t k = 0; k < order.size(); ++k)
        if (order[k] != static_cast<int>(k))
            return true;
    return false;
}

bool is_permutation(const std::vector<int>& order, std::size_t count)
{
    if (order.size() != count)
        return false;
    // With the sizes equal, no index out of range or repeated means none is missing.
    std::vector<bool> seen(count, false);
    for (int index : order)
    {
        if (index < 0 || static_cast<std::size_t>(index) >= count || seen[static_cast<std::size_t>(index)])
            return false;
        seen[static_cast<std::size_t>(index)] = true;
    }
    return true;
}

} // namespace Controls::ItemOrder
