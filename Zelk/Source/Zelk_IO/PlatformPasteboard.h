// The platform's general pasteboard: an in-process store of items, each holding data objects under
// pasteboard type identifiers. A window layer replaces it by the system's clipboard
// (set_general_pasteboard); Pasteboard holds it for the image clipboard.
#pragma once

#include "Zelk_IO/NSDataWrapper.h"

#include <map>
#include <memory>
#include <mutex>
#include <string>
#include <vector>

namespace Zelk
{

class PlatformPasteboard
{
public:
    using Item = std::map<std::string, NSDataObject>;

    virtual ~PlatformPasteboard() = default;
    virtual void clear_contents();
    virtual void write_objects(std::vector<Item> items);
    // Whether an item holds data of the type.
    virtual bool can_read_type(const std::string& type) const;
    // The data of the first item holding the type; null when none does.
    virtual NSDataObject data_for_type(const std::string& type) const;

private:
    mutable std::mutex m_mutex;
    std::vector<Item> m_items;
};

using PlatformPasteboardRef = std::shared_ptr<PlatformPasteboard>;

// The process's general pasteboard; holding the reference retains it.
PlatformPasteboardRef get_general_pasteboard();
// Makes the pasteboard the general one (null restores the in-process store);
// returns the one it replaces.
PlatformPasteboardRef set_general_pasteboard(PlatformPasteboardRef pasteboard);

} // namespace Zelk
