// The small pictures of a project: placeholders in the interface's muted colour, sizes derived from an
// artboard's proportions, and the PNG files of the work folder read with their size checked first.
#pragma once

#include "Controls/BitmapWrapper.h"

#include <cstdint>
#include <string>

namespace PVN
{

class ProjectThumbnails
{
public:
    // Longer side of an artboard thumbnail.
    static constexpr std::int32_t THUMBNAIL_SIDE = 128;
    // Side of a project image's placeholder.
    static constexpr std::int32_t IMAGE_PLACEHOLDER_SIDE = 128;
    // A thumbnail file larger than this on either side is not read (a damaged or hostile project).
    static constexpr std::int32_t MAX_FILE_SIDE = 1024;

    // The colour 10 % of the way from the control face to the text colour, as a 32-bit pixel with the top
    // byte 0.
    static std::uint32_t get_placeholder_pixel();
    // Creates (or recreates) the bitmap at the size, scale 1, filled with the placeholder colour.
    static void make_placeholder(Controls::BitmapWrapper& bitmap, std::int32_t width, std::int32_t height);
    // Fills an existing bitmap with the placeholder colour.
    static void fill_placeholder(Controls::BitmapWrapper& bitmap);
    // Halves (width, height) up to four times while the shorter side is at least 32 and the longer at least
    // 128 (integer division).
    static void halve_working_size(std::int32_t& width, std::int32_t& height);
    // The thumbnail size of a width × height artboard: 128 (or less) on the longer side, the other side rounded
    // up from the proportions.
    static void get_thumbnail_size(std::int32_t width, std::int32_t height, std::int32_t& thumbnail_width,
                                   std::int32_t& thumbnail_height);
    // Reads a picture file at scale 1; false (the bitmap unchanged) when it is missing, unreadable or larger
    // than MAX_FILE_SIDE.
    static bool load_file(Controls::BitmapWrapper& bitmap, const std::wstring& path);
};

} // namespace PVN
