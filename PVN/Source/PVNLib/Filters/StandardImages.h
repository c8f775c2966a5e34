// The ids of the standard preview images: eight built-in pictures, each opaque and transparent.
#pragma once

#include <array>
#include <set>
#include <string>

namespace PVN
{

struct StandardPicture
{
    const wchar_t* display_name;
    // The number the picture's files carry.
    const wchar_t* number;
};

// The eight pictures in table order ("Lifesaver" ... "Window"); the table order is not the order of the
// numbers. Every lookup over the standard images is built from this one table.
const std::array<StandardPicture, 8>& get_standard_pictures();
// The sixteen ids ("LIFESAVER_OPAQUE" ... "WINDOW_TRANSPARENT"), built on first use.
const std::set<std::wstring>& get_standard_image_ids();
// Exact, case-sensitive test against the sixteen ids.
bool is_standard_image(const std::wstring& id);
// "LIFESAVER_OPAQUE".
std::wstring get_default_standard_image_id();

} // namespace PVN
