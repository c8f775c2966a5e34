// The rules of bringing a picture into a project that need no thread or window: the content checksum taken a
// block at a time (the same value as the framework's checksum of the whole file in one call, which names the
// copied files), the extension of the copy, its file name, the thumbnail's size and its pixels.
#pragma once

#include "Zelk_Graphics/Bitmap.h"

#include <cstddef>
#include <cstdint>
#include <string>

namespace PVN
{

// The framework's checksum over a stream of blocks: the sums of the bytes at even offsets of the whole stream,
// reduced by 65521 once at the end, as the one-call value over the whole buffer is.
class ImportChecksum
{
public:
    void add(const unsigned char* bytes, std::size_t size);
    std::uint32_t get_value() const;

private:
    std::uint32_t m_s1 = 0;
    std::uint32_t m_s2 = 0;
    std::uint64_t m_offset = 0;
};

// The extension of the path's file name (not of a folder), without its dot, when it is 1 to 8 letters or
// digits; false otherwise (no extension, a longer one, or other characters).
bool get_import_extension(const std::wstring& path, std::wstring& extension);
// "%u.%ls" of the id and the extension.
std::wstring get_import_file_name(std::uint32_t id, const std::wstring& extension);
// At most 128 on the longer side, never enlarged; the other side rounded up from the proportions; 0 x 0 for a
// picture with a zero side.
void get_import_thumbnail_size(std::int32_t width, std::int32_t height, std::int32_t& thumbnail_width,
                               std::int32_t& thumbnail_height);
// The source scaled into the whole target, each target pixel the mean of the source pixels it covers.
void scale_import_thumbnail(const Zelk::Graphics::BitmapRGBA_U8& source, Zelk::Graphics::BitmapRGBA_U8& target);

} // namespace PVN
