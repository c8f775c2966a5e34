// Helpers of the picture file tests: memory streams that are released when
// they go out of scope, test pictures and row comparison.
#pragma once

#include <gtest/gtest.h>

#include <cmath>
#include <cstdint>
#include <cstring>
#include <fstream>
#include <functional>
#include <iterator>
#include <string>
#include <vector>

#include "Zelk_Core/Exception.h"
#include "Zelk_Core/Strings.h"
#include "Zelk_Graphics/Bitmap.h"
#include "Zelk_Graphics/ImageFile.h"
#include "Zelk_IO/MemoryStream.h"

namespace ImageFileTest
{

using Bytes = std::vector<std::uint8_t>;

// An owned memory stream, released before it is destroyed.
struct OwnedStream
{
    Zelk::IO::MemoryStream stream;
    ~OwnedStream() { stream.release(); }

    Bytes bytes() const
    {
        const std::uint8_t* data = stream.get_data();
        return Bytes(data, data + stream.get_size());
    }
};

// A memory stream holding the bytes, positioned at its start.
struct ViewStream : OwnedStream
{
    explicit ViewStream(const Bytes& bytes)
    {
        if (!bytes.empty())
            stream.write(bytes.size(), bytes.data());
        stream.seek(0, Zelk::IO::Stream::seek_from_start);
    }
};

// Bytes written by a writer into a fresh memory stream.
inline Bytes write_bytes(const std::function<void(Zelk::IO::Stream&)>& writer)
{
    OwnedStream out;
    writer(out.stream);
    return out.bytes();
}

// A picture with distinct colours and a varying alpha, in every channel format.
template <class BitmapType>
void fill_pattern(BitmapType& bitmap, int width, int height)
{
    Zelk::Graphics::BitmapRGBA_F32 source(width, height);
    for (int y = 0; y < height; ++y)
    {
        float* row = reinterpret_cast<float*>(source.get_row_data(y));
        for (int x = 0; x < width; ++x)
        {
            row[4 * x + 0] = static_cast<float>(x) / static_cast<float>(width);
            row[4 * x + 1] = static_cast<float>(y) / static_cast<float>(height);
            row[4 * x + 2] = static_cast<float>((x * 7 + y * 13) % 17) / 16.0f;
            row[4 * x + 3] = 0.25f + 0.75f * static_cast<float>((x + y) % 5) / 4.0f;
        }
    }
    bitmap.reset(width, height, Zelk::Graphics::PixelFormat::RGBA_F32, true);
    for (int y = 0; y < height; ++y)
        bitmap.fetch_scanline(source.get_row_data(y), Zelk::Graphics::PixelFormat::RGBA_F32, y, false);
}

// Largest difference of the red, green, blue (and alpha when `alpha`)
// channels of two bitmaps of the same size, as values 0..1.
inline double max_difference(Zelk::Graphics::BitmapBase& a, Zelk::Graphics::BitmapBase& b, bool alpha)
{
    EXPECT_EQ(a.get_width(), b.get_width());
    EXPECT_EQ(a.get_height(), b.get_height());
    if (a.get_width() != b.get_width() || a.get_height() != b.get_height())
        return 1e9;
    std::vector<float> ra(static_cast<std::size_t>(a.get_width()) * 4);
    std::vector<float> rb(ra.size());
    double worst = 0;
    for (int y = 0; y < a.get_height(); ++y)
    {
        a.store_scanline(ra.data(), Zelk::Graphics::PixelFormat::RGBA_F32, y, false);
        b.store_scanline(rb.data(), Zelk::Graphics::PixelFormat::RGBA_F32, y, false);
        for (std::size_t i = 0; i < ra.size(); ++i)
        {
            if (!alpha && i % 4 == 3)
                continue;
            worst = std::max(worst, static_cast<double>(std::fabs(ra[i] - rb[i])));
        }
    }
    return worst;
}

inline Bytes read_data_file(const std::string& name)
{
    std::ifstream in(std::string(PARVANE_TEST_DATA_DIR) + "/Zelk_Graphics/" + name, std::ios::binary);
    EXPECT_TRUE(in.good()) << name;
    return {std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>()};
}

// Class name of what loading raises; empty when the picture was read.
inline std::string load_error(const Bytes& bytes, int storage_format)
{
    ViewStream view(bytes);
    Zelk::Graphics::BitmapRGBA_F32 bitmap;
    try
    {
        Zelk::Graphics::load_bitmap(bitmap, view.stream, false, storage_format);
        return std::string();
    }
    catch (const Zelk::Exception& error)
    {
        return Zelk::Strings::to_utf8(error.get_type_name());
    }
}

// The message of a load's exception, or empty when the picture was read.
inline std::wstring load_message(const Bytes& bytes, int storage_format)
{
    ViewStream view(bytes);
    Zelk::Graphics::BitmapRGBA_F32 bitmap;
    try
    {
        Zelk::Graphics::load_bitmap(bitmap, view.stream, false, storage_format);
        return std::wstring();
    }
    catch (const Zelk::Exception& error)
    {
        return error.get_message();
    }
}

// Every prefix length in steps and a set of corrupted copies of a valid file
// must read or end in a framework exception; the truncated ones must fail.
inline void expect_damage_handled(const Bytes& valid, int storage_format, std::size_t must_fail_below)
{
    for (std::size_t length = 0; length < valid.size(); length += 1 + valid.size() / 97)
    {
        const Bytes prefix(valid.begin(), valid.begin() + static_cast<std::ptrdiff_t>(length));
        const std::string error = load_error(prefix, storage_format);
        if (length < must_fail_below)
        {
            EXPECT_FALSE(error.empty()) << "prefix of " << length << " bytes was read";
        }
    }
    std::uint32_t seed = 12345;
    for (int round = 0; round < 60; ++round)
    {
        Bytes damaged = valid;
        for (int i = 0; i < 1 + round % 4; ++i)
        {
            seed = seed * 1664525u + 1013904223u;
            const std::size_t at = (seed >> 8) % damaged.size();
            damaged[at] = static_cast<std::uint8_t>(seed >> 24);
        }
        load_error(damaged, storage_format); // must not crash or throw anything else
    }
}

} // namespace ImageFileTest
