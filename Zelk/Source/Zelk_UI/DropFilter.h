// The file-drop test of views and windows.
#pragma once

#include <string>
#include <vector>

namespace Zelk
{

// The paths, in order, that end in one of the extensions (exact, case-sensitive suffixes).
std::vector<std::wstring> filter_dropped_files(const std::vector<std::wstring>& paths,
                                               const std::vector<std::wstring>& extensions);

} // namespace Zelk
