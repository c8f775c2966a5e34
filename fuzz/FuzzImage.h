// Runs an image reader over fuzzer input and checks the reader contract: a
// reader that answers "read" called reset and, unless only the metadata were
// asked for, then fetch_scanline once for every row; all rows are in range;
// every failure is a framework error. (A codec reader may answer "not read"
// after reset when its library fails inside the pixel data, and the probing
// dispatch then tries the next reader on the same bitmap.)
#pragma once

#include <cstddef>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <memory>
#include <vector>

#include "FuzzSupport.h"
#include "Zelk_Graphics/Bitmap.h"
#include "Zelk_Graphics/Pixel.h"
#include "Zelk_IO/MemoryStream.h"

namespace ParvaneFuzz
{

[[noreturn]] inline void contract_broken(const char* what)
{
    std::fprintf(stderr, "fuzz: reader contract broken: %s\n", what);
    std::fflush(stderr);
    std::abort();
}

// A bitmap that owns no pixels beyond a small forwarded copy: it reads every
// byte of each row it is handed (so an over-read of the reader's row buffer is
// caught), and hands pictures of up to 65536 pixels on to a real
// floating-point bitmap so that the row conversions run too.
class ScanlineSink : public Zelk::Graphics::BitmapBase
{
public:
    explicit ScanlineSink(bool metadata_only) : m_metadata_only(metadata_only) {}

    int get_channel_format() const override { return Zelk::Graphics::ChannelInfo::F32; }
    int get_channel_size() const override { return 4; }
    bool has_alpha() const override { return true; }
    bool has_pixel_format(int pixel_format) const override
    {
        return pixel_format == Zelk::Graphics::PixelFormat::RGBA_F32;
    }

    void reset(int width, int height, int pixel_format, bool floating_point) override
    {
        ++m_resets;
        set_dimensions(width, height);
        (void)Zelk::Graphics::pixel_format_size(pixel_format); // raises for an unknown format
        m_rows.assign(static_cast<std::size_t>(height), 0);
        m_copy.reset();
        if (!m_metadata_only && static_cast<std::int64_t>(width) * height <= (1 << 16))
        {
            m_copy = std::make_unique<Zelk::Graphics::BitmapRGBA_F32>();
            m_copy->reset(width, height, pixel_format, floating_point);
        }
    }

    void fetch_scanline(const void* buffer, int pixel_format, int row, bool hdr) override
    {
        if (m_metadata_only)
            contract_broken("fetch_scanline in metadata-only mode");
        if (m_resets == 0)
            contract_broken("fetch_scanline before reset");
        if (row < 0 || row >= get_height())
            raise_invalid_scanline(row);
        // Rows may come in another layout than reset announced (TIFF's RGBA
        // interface always delivers RGBA rows).
        const std::size_t row_bytes = static_cast<std::size_t>(get_width()) *
                                      static_cast<std::size_t>(Zelk::Graphics::pixel_format_size(pixel_format));
        const auto* bytes = static_cast<const std::uint8_t*>(buffer);
        std::uint8_t sum = 0;
        for (std::size_t i = 0; i < row_bytes; ++i)
            sum = static_cast<std::uint8_t>(sum + bytes[i]);
        m_checksum += sum;
        ++m_rows[static_cast<std::size_t>(row)];
        if (m_copy)
            m_copy->fetch_scanline(buffer, pixel_format, row, hdr);
    }

    void store_scanline(void*, int, int, bool) override { contract_broken("a reader stored a scanline"); }

    // After a reader answered true.
    void check_complete() const
    {
        if (m_resets == 0)
            contract_broken("picture read without reset");
        if (m_metadata_only)
            return;
        for (int count : m_rows)
            if (count != 1)
                contract_broken("a row was not fetched exactly once");
    }

private:
    bool m_metadata_only;
    int m_resets = 0;
    std::vector<int> m_rows;
    unsigned m_checksum = 0;
    std::unique_ptr<Zelk::Graphics::BitmapRGBA_F32> m_copy;
};

// A read-only stream over the input, released before it is destroyed: a view
// of a copy of exactly the input's size, so that an over-read shows, or an
// empty owned stream for empty input (a view must not be empty).
class InputStream
{
public:
    InputStream(const std::uint8_t* data, std::size_t size) : m_bytes(data, data + size)
    {
        if (size == 0)
            m_stream = std::make_unique<Zelk::IO::MemoryStream>();
        else
            m_stream = std::make_unique<Zelk::IO::MemoryStream>(m_bytes.data(), static_cast<std::int64_t>(size));
    }
    ~InputStream() { m_stream->release(); }
    Zelk::IO::MemoryStream& get() { return *m_stream; }

private:
    std::vector<std::uint8_t> m_bytes;
    std::unique_ptr<Zelk::IO::MemoryStream> m_stream;
};

// Runs `read` (bitmap, stream, metadata_only) → bool twice: metadata only,
// then the whole picture.
template <class Reader>
void run_image_reader(const std::uint8_t* data, std::size_t size, Reader&& read)
{
    for (bool metadata_only : {true, false})
    {
        InputStream input(data, size);
        ScanlineSink sink(metadata_only);
        expect_clear_error([&] {
            if (read(sink, input.get(), metadata_only))
                sink.check_complete();
        });
    }
}

} // namespace ParvaneFuzz
