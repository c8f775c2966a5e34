// The ids of the standard preview images: eight built-in pictures, each opaque and transparent.
#pragma once

#include <set>
#include <string>

namespace PVN
{

// The sixteen ids ("LIFESAVER_OPAQUE" ... "WINDOW_TRANSPARENT"), built on first use.
const std::set<std::wstring>& get_standard_image_ids();
// Exact, case-sensitive test against the sixteen ids.
bool is_standard_image(const std::wstring& id);
// "LIFESAVER_OPAQUE".
std::wstring get_default_standard_image_id();

} // namespace PVN
