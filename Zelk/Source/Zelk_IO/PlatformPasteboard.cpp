// In-process stand-in of the system's general pasteboard.
#include "Zelk_IO/PlatformPasteboard.h"


#include <utility>

namespace Zelk
{

void PlatformPasteboard::clear_contents()
{
    // The lock covers one call only, so clear_contents followed by write_objects is two steps, and
    // a reader on another thread may see the empty store between them.
    std::lock_guard<std::mutex> lock(m_mutex);
    m_items.clear();
}

void PlatformPasteboard::write_objects(std::vector<Item> items)
{
    std::lock_guard<std::mutex> lock(m_mutex);
    // Items are appended behind those already held. Without clear_contents first, an older item
    // with the same type still answers data_for_type.
    for (Item& item : items)
        m_items.push_back(std::move(item));
}

bool PlatformPasteboard::can_read_type(const std::string& type) const
{
    std::lock_guard<std::mutex> lock(m_mutex);
    for (const Item& item : m_items)
    {
        if (item.count(type) != 0)
            return true;
    }
    return false;
}

NSDataObject PlatformPasteboard::data_for_type(const std::string& type) const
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

PlatformPasteboardRef& general_pasteboard()
{
    static PlatformPasteboardRef general = std::make_shared<PlatformPasteboard>();
    return general;
}

} // namespace

PlatformPasteboardRef get_general_pasteboard()
{
    // general_mutex guards which pasteboard is the general one; the contents have the pasteboard's
    // own m_mutex.
    std::lock_guard<std::mutex> lock(general_mutex);
    return general_pasteboard();
}

PlatformPasteboardRef set_general_pasteboard(PlatformPasteboardRef pasteboard)
{
    std::lock_guard<std::mutex> lock(general_mutex);
    if (!pasteboard)
        pasteboard = std::make_shared<PlatformPasteboard>();
    // The replaced reference leaves by the return value, so if it is the last one, the old
    // pasteboard is destroyed after the lock is gone.
    return std::exchange(general_pasteboard(), std::move(pasteboard));
}

} // namespace Zelk
