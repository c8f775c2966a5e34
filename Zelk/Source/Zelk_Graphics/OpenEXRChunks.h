// The chunks of pixel data of an OpenEXR file's first part, held against the pixels they stand for before the
// library reads them. The library takes a chunk that holds too few bytes for its pixels (none at all, or an
// uncompressed one cut short) as read and hands on what its buffers held before: memory it never wrote. Every
// compression has a largest ratio of pixel bytes to stored bytes; a chunk below it cannot be whole.
#pragma once

#include "Zelk_IO/Stream.h"

#include <cstdint>
#include <string>
#include <vector>

namespace Zelk::Graphics
{

// What the headers say of the first part, as far as the sizes of its chunks depend on it.
struct OpenEXRLayout
{
    struct Channel
    {
        std::uint32_t bytes = 0; // of one sample: 2 for half, 4 for float and unsigned int
        std::int64_t x_sampling = 1;
        std::int64_t y_sampling = 1;
    };

    bool multipart = false; // every chunk then starts with its part's number
    bool tiled = false;
    std::int64_t min_x = 0, min_y = 0, max_x = -1, max_y = -1; // the data window
    unsigned compression = 0;
    std::uint32_t tile_width = 0, tile_height = 0;
    std::vector<Channel> channels;
    // Where the first part's table of chunk offsets starts, from the stream's start of the file.
    std::uint64_t table = 0;
};

// Lines of pixels that one chunk of a scanline file holds with the compression.
std::uint64_t openexr_lines_per_chunk(unsigned compression);

// Empty when every chunk of the first part that the table (or, where the table is damaged, the walk the library
// makes in its place) leads to holds at least the bytes its pixels need with its compression; otherwise the
// reason, in words. Errors the library reports itself (a chunk past the end of the file, of another line or part)
// are left to it. The stream's position is left anywhere.
std::wstring check_openexr_chunks(Zelk::IO::Stream& stream, std::int64_t start, std::uint64_t size,
                                  const OpenEXRLayout& layout);

} // namespace Zelk::Graphics
