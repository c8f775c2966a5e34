// The records the filter editor's component palette is made of: one entry per component class shown, and the
// categories that hold them in palette order. An entry points at its class's preview picture in the form's list
// of pictures and never owns it.
#pragma once

#include <string>
#include <vector>

namespace Controls
{
class BitmapWrapper;
} // namespace Controls

namespace PVN
{

struct ComponentPaletteEntry
{
    std::wstring class_name;
    std::wstring display_name;
    // The display name case-folded as the palette search folds what is typed.
    std::wstring search_key;
    // Null for a class without a picture.
    const Controls::BitmapWrapper* preview = nullptr;
};

struct ComponentPaletteCategory
{
    std::wstring name;
    std::vector<ComponentPaletteEntry> entries;
    // The last category of its group: the category list draws a separator after it.
    bool last_in_group = false;
};

} // namespace PVN
