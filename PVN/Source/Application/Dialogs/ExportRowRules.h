// The rules of an export row that need no window: the size of its thumbnail bitmap and where the picture lies
// in the 48 by 48 frame, and the progress text.
#pragma once

#include <cstdint>
#include <optional>
#include <string>

namespace PVN
{

struct ExportThumbnailFit
{
    // The bitmap taken from the preview, in pixels.
    std::int32_t bitmap_width = 0;
    std::int32_t bitmap_height = 0;
    // The picture's place relative to the frame's top left corner.
    double left = 0;
    double top = 0;
    double width = 0;
    double height = 0;
};

// From the preview's pixel size: halved (up to four times) while its smaller side is at least 32 and its larger
// at least 96; a landscape picture spans the frame's width and is centred vertically, any other spans its
// height at the frame's left edge. None for a preview whose smaller side is below 16 (a zero side included).
std::optional<ExportThumbnailFit> fit_export_thumbnail(std::int32_t preview_width, std::int32_t preview_height);
// "--" without a percentage (negative), else "%d%%" of at most 100.
std::wstring export_progress_text(std::int32_t percent);

} // namespace PVN
