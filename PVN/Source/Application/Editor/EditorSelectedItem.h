// One selected item of the filter editor's workspace: the component or connection point, and the area of it
// that was hit.
#pragma once

#include <cstdint>

namespace PVNLib
{
class FilterItem;
}

namespace PVN
{

struct EditorSelectedItem
{
    PVNLib::FilterItem* item;
    std::int32_t area;
};

} // namespace PVN
