// The general pasteboard: an in-process store of items, each holding data
// objects under pasteboard type identifiers. A window layer replaces it by the
// system's clipboard (set_general_pasteboard).
#pragma once

#include "Zelk_IO/NSDataWrapper.h"

#include <map>
#include <memory>
#include <mutex>
#include <string>
#include <utility>
#include <vector>

namespace Zelk
{

class Pasteboard
{
public:
    using Item = std::map<std::string, NSDataObject>;

    virtual ~Pasteboard() = default;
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

using PasteboardRef = std::shared_ptr<Pasteboard>;

// The process's general pasteboard; holding the reference retains it.
PasteboardRef get_general_pasteboard();
// Makes the pasteboard the general one (null restores the in-process store);
// returns the one it replaces.
PasteboardRef set_general_pasteboard(PasteboardRef pasteboard);
void clear_pasteboard(Pasteboard& pasteboard);
// Type identifier of a type index 0..6; ArgumentError
// "Unsupported convertion to uti of type %d" for any other index.
std::string get_image_type_uti(int index);
bool pasteboard_has_type(const Pasteboard& pasteboard, const std::string& type);
// A new read-only wrapper of the pasteboard's data of the type (empty when there is none).
NSStaticData_Wrapper* read_pasteboard_data(const Pasteboard& pasteboard, const std::string& type);
// Writes one new item per pair of data wrapper and type identifier.
void write_pasteboard_items(Pasteboard& pasteboard,
                            const std::vector<std::pair<const NSDataWrapper_Interface*, std::string>>& items);

} // namespace Zelk
