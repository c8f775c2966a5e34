// Holder of the platform's general pasteboard: image data written and read under pasteboard types.
#pragma once

#include "Zelk_IO/NSDataWrapper.h"
#include "Zelk_IO/PasteboardType.h"
#include "Zelk_IO/PlatformPasteboard.h"

#include <utility>
#include <vector>

namespace Zelk
{

class Pasteboard
{
public:
    using ItemList = std::vector<std::pair<const NSDataWrapper_Interface*, const PasteboardType*>>;

    // Takes the general pasteboard, holding it until destroyed.
    Pasteboard();
    Pasteboard(const Pasteboard&) = delete;
    Pasteboard& operator=(const Pasteboard&) = delete;

    void clear();
    // One pasteboard item per pair, in order, written in one operation; the pasteboard is not cleared first.
    void write_items(const ItemList& items);
    bool can_read(const PasteboardType& type) const;
    // A new read-only wrapper of the pasteboard's data of the type, owned by the caller (its data object is
    // null when the pasteboard has none).
    NSStaticData_Wrapper* read_data(const PasteboardType& type) const;

private:
    PlatformPasteboardRef m_pasteboard;
};

} // namespace Zelk
