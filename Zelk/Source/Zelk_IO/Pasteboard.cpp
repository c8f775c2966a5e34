// The general pasteboard's image operations.
#include "Zelk_IO/Pasteboard.h"

namespace Zelk
{

Pasteboard::Pasteboard() : m_pasteboard(get_general_pasteboard())
{
}

void Pasteboard::clear()
{
    m_pasteboard->clear_contents();
}

void Pasteboard::write_items(const ItemList& items)
{
    std::vector<PlatformPasteboard::Item> written;
    written.reserve(items.size());
    for (const auto& [data, type] : items)
    {
        PlatformPasteboard::Item item;
        // Both pointers of a pair are dereferenced unchecked, so neither may be null. Each item
        // carries a single type.
        item.emplace(type->get_identifier(), data->get_data());
        written.push_back(std::move(item));
    }
    m_pasteboard->write_objects(std::move(written));
}

bool Pasteboard::can_read(const PasteboardType& type) const
{
    return m_pasteboard->can_read_type(type.get_identifier());
}

NSStaticData_Wrapper* Pasteboard::read_data(const PasteboardType& type) const
{
    // A null data object is wrapped too: length 0 and null bytes look the same as empty data, so
    // only get_data tells them apart.
    return new NSStaticData_Wrapper(m_pasteboard->data_for_type(type.get_identifier()));
}

} // namespace Zelk
