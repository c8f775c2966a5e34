// Read and write speed of every picture format on a generated 1024x1024 picture.
#include <benchmark/benchmark.h>

#include <cmath>
#include <functional>
#include <vector>

#include "Zelk_Graphics/Bitmap.h"
#include "Zelk_Graphics/ImageFile.h"
#include "Zelk_IO/MemoryStream.h"

using namespace Zelk::Graphics;

namespace
{

// One generated picture feeds every codec. A Codec pairs a write function, with its options
// already bound, with the storage format that load_bitmap needs to read the result back.
// write_benchmark times the encoding alone, while read_benchmark encodes once before its loop and
// times only the decoding of that stream. The registrations at the end combine the two functions
// with the codec constants.
constexpr int side = 1024;

// A smooth picture with some detail, so that compressing codecs do real work.
const BitmapRGBA_F32& picture()
{
    // The lambda runs once, on the first call, and later calls return the same bitmap, so
    // generating it costs the timed loops nothing.
    static const BitmapRGBA_F32 bitmap = [] {
        BitmapRGBA_F32 b(side, side);
        for (int y = 0; y < side; ++y)
        {
            // The row is addressed as plain floats, four per pixel, so pixel x starts at index 4 *
            // x.
            float* row = reinterpret_cast<float*>(b.get_row_data(y));
            for (int x = 0; x < side; ++x)
            {
                row[4 * x + 0] = 0.5f + 0.5f * std::sin(x * 0.013f + y * 0.007f);
                // Both coordinates are below 1024, so their exclusive or is too and the value
                // stays below 1; x = 5 and y = 3 give 6 / 1024.
                row[4 * x + 1] = float(x ^ y) / float(side);
                // This ramp wraps every 256 steps and so has sharp jumps: x = 10 and y = 0 give
                // 310 % 256 = 54, stored as 54 / 255.
                row[4 * x + 2] = float((x * 31 + y * 17) % 256) / 255.0f;
                row[4 * x + 3] = 0.5f + 0.5f * std::cos(y * 0.01f);
            }
        }
        return b;
    }();
    return bitmap;
}

struct Codec
{
    int storage_format;
    std::function<void(BitmapBase&, Zelk::IO::Stream&)> write;
};

// Writes into a fresh memory stream each iteration.
void write_benchmark(benchmark::State& state, Codec codec)
{
    // The write functions take a non-const bitmap while picture() returns a const one, hence a
    // bitmap of its own here.
    BitmapRGBA_F32 source(picture());
    for (auto _ : state)
    {
        Zelk::IO::MemoryStream stream;
        codec.write(source, stream);
        benchmark::DoNotOptimize(stream.get_size());
        stream.release();
    }
    // Items are pixels, 1,048,576 per iteration, whatever the size of the encoded file.
    state.SetItemsProcessed(state.iterations() * side * side);
}

// Reads the written file back each iteration.
void read_benchmark(benchmark::State& state, Codec codec)
{
    BitmapRGBA_F32 source(picture());
    Zelk::IO::MemoryStream stream;
    codec.write(source, stream);
    BitmapRGBA_F32 target;
    for (auto _ : state)
    {
        // The previous load moved the position, and before the first one it stands after the
        // written data, so each iteration rewinds.
        stream.seek(0, Zelk::IO::Stream::seek_from_start);
        load_bitmap(target, stream, false, codec.storage_format);
        benchmark::DoNotOptimize(target.get_data());
    }
    stream.release();
    state.SetItemsProcessed(state.iterations() * side * side);
}

// The format in each pair must name the codec its lambda writes, because read_benchmark passes it
// to load_bitmap for the stream that lambda produced.
const Codec bmp{storage_bmp, [](BitmapBase& b, Zelk::IO::Stream& s) { write_bmp(b, s, 1, true, true); }};
const Codec tga{storage_tga, [](BitmapBase& b, Zelk::IO::Stream& s) { write_tga(b, s, 3, false); }};
const Codec pfm{storage_pfm, [](BitmapBase& b, Zelk::IO::Stream& s) { write_pfm(b, s, false); }};
const Codec jpeg{storage_jpeg, [](BitmapBase& b, Zelk::IO::Stream& s) { write_jpeg(b, s, nullptr, 90, false); }};
const Codec png{storage_png, [](BitmapBase& b, Zelk::IO::Stream& s) { write_png(b, s, 2, 1, 0); }};
// 8-bit RGB at zlib's fast level: three-byte pixels through the row filters, the commonest photograph file.
const Codec png_rgb8{storage_png, [](BitmapBase& b, Zelk::IO::Stream& s) { write_png(b, s, 1, 1, 2); }};
const Codec tiff{storage_tiff, [](BitmapBase& b, Zelk::IO::Stream& s) { write_tiff(b, s, false, 2, 2, 1); }};
const Codec exr{storage_openexr,
                [](BitmapBase& b, Zelk::IO::Stream& s) { write_openexr(b, s, false, 2, 1, 3, false); }};

} // namespace

BENCHMARK_CAPTURE(write_benchmark, BMP, bmp)->Unit(benchmark::kMillisecond);
BENCHMARK_CAPTURE(read_benchmark, BMP, bmp)->Unit(benchmark::kMillisecond);
BENCHMARK_CAPTURE(write_benchmark, TGA, tga)->Unit(benchmark::kMillisecond);
BENCHMARK_CAPTURE(read_benchmark, TGA, tga)->Unit(benchmark::kMillisecond);
BENCHMARK_CAPTURE(write_benchmark, PFM, pfm)->Unit(benchmark::kMillisecond);
BENCHMARK_CAPTURE(read_benchmark, PFM, pfm)->Unit(benchmark::kMillisecond);
BENCHMARK_CAPTURE(write_benchmark, JPEG, jpeg)->Unit(benchmark::kMillisecond);
BENCHMARK_CAPTURE(read_benchmark, JPEG, jpeg)->Unit(benchmark::kMillisecond);
BENCHMARK_CAPTURE(write_benchmark, PNG, png)->Unit(benchmark::kMillisecond);
BENCHMARK_CAPTURE(read_benchmark, PNG, png)->Unit(benchmark::kMillisecond);
// This variant is registered for reading only, so its encoding is never timed.
BENCHMARK_CAPTURE(read_benchmark, PNG_RGB8, png_rgb8)->Unit(benchmark::kMillisecond);
BENCHMARK_CAPTURE(write_benchmark, TIFF, tiff)->Unit(benchmark::kMillisecond);
BENCHMARK_CAPTURE(read_benchmark, TIFF, tiff)->Unit(benchmark::kMillisecond);
BENCHMARK_CAPTURE(write_benchmark, OpenEXR, exr)->Unit(benchmark::kMillisecond);
BENCHMARK_CAPTURE(read_benchmark, OpenEXR, exr)->Unit(benchmark::kMillisecond);

BENCHMARK_MAIN();
