// The image data of a PNG whose rows need no transformation but their byte order: non-interlaced, 8 or 16 bits
// per sample, RGB or RGBA. The data are inflated many rows at a time into one buffer and unfiltered there,
// rather than a row per inflate call as libpng reads them: zlib then copies into its window once per batch
// rather than once per row, and the Adler-32 check runs over each batch with vector instructions.
#pragma once

#include <cstddef>
#include <cstdint>
#include <functional>

namespace Zelk::Graphics
{

class PNGImageData
{
public:
    // Fills `data` with the next `length` bytes of the file; throws when the file ends first.
    using Read = std::function<void(std::uint8_t* data, std::size_t length)>;
    // Points `data` at up to `most` of the next bytes of the file where they already are, and takes them; 0 where
    // it has none to give, and Read is used.
    using View = std::function<std::size_t(const std::uint8_t*& data, std::size_t most)>;
    // Receives each row in order: `width` pixels of `channels` samples, 16-bit samples in the machine's order.
    using Row = std::function<void(std::uint8_t* row, std::uint32_t y)>;

    PNGImageData(std::uint32_t width, std::uint32_t height, unsigned channels, unsigned depth);

    // Decodes the rows from the data of the first IDAT chunk, whose header (of `first_length` bytes) was read,
    // and reads the chunks that follow up to IEND. Damaged data raise PNGError with the reason.
    void decode(const Read& read, const View& view, std::uint32_t first_length, const Row& row) const;

    // The Adler-32 checksum of `length` bytes continued from `adler` (1 for none), as zlib computes it.
    static std::uint32_t adler32(std::uint32_t adler, const std::uint8_t* data, std::size_t length);

private:
    std::uint32_t m_width;
    std::uint32_t m_height;
    unsigned m_pixel_bytes;
    unsigned m_depth;
};

} // namespace Zelk::Graphics
