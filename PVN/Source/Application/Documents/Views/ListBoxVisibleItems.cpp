#include "Application/Documents/Views/ListBoxVisibleItems.h"

#include "Controls/Lists/ListBox.h"

namespace PVN
{

std::int32_t ListBoxVisibleItems::find_item(const void* data)
{
    return m_list->model().find_item_by_data(data);
}

bool ListBoxVisibleItems::is_item_visible(std::int32_t index)
{
    return index >= 0 && index < m_list->get_item_count() && m_list->model().is_item_visible(index);
}

} // namespace PVN
