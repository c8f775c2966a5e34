// The texts of the imported images window that need no window: byte sizes, the status line, an image's usage
// note and tooltip, and the message that sums up an import.
#pragma once

#include "Application/Documents/Model/ProjectImportManager.h"

#include <cstdint>
#include <string>
#include <vector>

namespace PVN
{

// "%u B" below 1000, "%u KB" (of 1024) below a million, then "%.2f MB", "GB" and "TB" of powers of two; the
// whole 64-bit range.
std::wstring format_byte_size(std::uint64_t bytes);
// The status line for n images of the total size with k selected of the selected size.
std::wstring imported_images_status(std::size_t count, std::uint64_t total, std::size_t selected_count,
                                    std::uint64_t selected_size);
// "used in project", "unused", "used in <artboard>" or "used in %d artboards".
std::wstring image_usage_text(const std::vector<std::wstring>& background_users, bool other_users);
// The users with what they use the image for, or empty when the usage text says it all.
std::wstring image_usage_tooltip(const std::vector<std::wstring>& background_users,
                                 const std::vector<std::wstring>& control_users,
                                 const std::vector<std::wstring>& preset_users);
// The summary of an import's results; empty for none.
std::wstring import_results_message(const std::vector<ProjectImportManager::ImportRecord>& results);

} // namespace PVN
