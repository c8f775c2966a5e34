// In-process stand-in of the system's general pasteboard.
#include "Zelk_IO/Pasteboard.h"

#include "Zelk_Core/Exception.h"
#include "Zelk_Core/Strings.h"

#include <utility>

namespace Zelk
{

void Pasteboard::clear_contents()
{
    std::lock_guard<std::mutex> lock(m_mutex);
    m_items.clear();
}

void Pasteboard::write_objects(std::vector<Item> items)
{
    std::lock_guard<std::mutex> lock(m_mutex);
    for (Item& item : items)
        m_items.push_back(std::move(item));
}

bool Pasteboard::can_read_type(const std::string& type) const
{
    std::lock_guard<std::mutex> lock(m_mutex);
    for (const Item& item : m_items)
    {
        if (item.count(type) != 0)
            return true;
    }
    return false;
}

NSDataObject Pasteboard::data_for_type(const std::string& type) const
{
    std::lock_guard<std::mutex> lock(m_mutex);
    for (const Item& item : m_items)
    {
        const auto found = item.find(type);
        if (found != item.end())
            return found->second;
    }
    return nullptr;
}

namespace
{

std::mutex general_mutex;

PasteboardRef& general_pasteboard()
{
    static PasteboardRef general = std::make_shared<Pasteboard>();
    return general;
}

} // namespace

PasteboardRef get_general_pasteboard()
{
    std::lock_guard<std::mutex> lock(general_mutex);
    return general_pasteboard();
}

PasteboardRef set_general_pasteboard(PasteboardRef pasteboard)
{
    std::lock_guard<std::mutex> lock(general_mutex);
    if (!pasteboard)
        pasteboard = std::make_shared<Pasteboard>();
    return std::exchange(general_pasteboard(), std::move(pasteboard));
}

void clear_pasteboard(Pasteboard& pasteboard)
{
    pasteboard.clear_contents();
}

std::string get_image_type_uti(int index)
{
    static const char* const types[] = {
        "com.microsoft.bmp", "public.jpeg",           "public.tiff", "com.truevision.tga-image",
        "public.png",        "com.ilm.openexr-image", "public.pfm"};
    if (index < 0 || index > 6)
        throw ArgumentError(Strings::format(L"Unsupported convertion to uti of type %d", index));
    return types[index];
}

bool pasteboard_has_type(const Pasteboard& pasteboard, const std::string& type)
{
    return pasteboard.can_read_type(type);
}

NSStaticData_Wrapper* read_pasteboard_data(const Pasteboard& pasteboard, const std::string& type)
{
    return new NSStaticData_Wrapper(pasteboard.data_for_type(type));
}

void write_pasteboard_items(Pasteboard& pasteboard,
                            const std::vector<std::pair<const NSDataWrapper_Interface*, std::string>>& items)
{
    std::vector<Pasteboard::Item> written;
    written.reserve(items.size());
    for (const auto& [data, type] : items)
    {
        Pasteboard::Item item;
        item.emplace(type, data->get_data());
        written.push_back(std::move(item));
    }
    pasteboard.write_objects(std::move(written));
}

} // namespace Zelk
