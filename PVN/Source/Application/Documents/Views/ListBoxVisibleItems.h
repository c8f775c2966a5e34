// The browser's filter list, a list box whose items carry filter pointers, as the filter thumbnails' view.
#pragma once

#include "Application/Documents/Rendering/ThumbnailViews.h"

namespace Controls
{
class ListBox;
}

namespace PVN
{

class ListBoxVisibleItems : public IVisibleListItems
{
public:
    explicit ListBoxVisibleItems(Controls::ListBox* list) : m_list(list) {}

    std::int32_t find_item(const void* data) override;
    bool is_item_visible(std::int32_t index) override;

private:
    Controls::ListBox* m_list;
};

} // namespace PVN
