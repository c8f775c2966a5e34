// One entry of a filter editor context menu: its command's identifier, caption and shortcut, and how it shows.
#pragma once

#include <cstdint>

namespace PVN
{

struct EditorContextEntry
{
    std::uint32_t id;
    const wchar_t* caption;
    const wchar_t* shortcut;
    bool enabled;
    bool separator_before = false;
    bool checked = false;
    std::uint32_t radio_group = 0;
    bool submenu = false;
};

} // namespace PVN
