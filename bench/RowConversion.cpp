// Row conversion between representative pixel formats, through the typed
// bitmaps' scanline interface as picture loading and render output use it.
#include "Zelk_Graphics/Bitmap.h"

#include <benchmark/benchmark.h>

#include <vector>

using namespace Zelk::Graphics;

namespace
{

constexpr int row_width = 4096;

// Fills the bitmap's row with a ramp so that no conversion sees only zeros.
template <class BitmapType>
void fill_ramp(BitmapType& bitmap)
{
    std::vector<double> ramp(static_cast<std::size_t>(row_width) * 4);
    for (int x = 0; x < row_width; ++x)
        for (int c = 0; c < 4; ++c)
            ramp[x * 4 + c] = static_cast<double>((x * 4 + c) % 1021) / 1020.0;
    bitmap.fetch_scanline(ramp.data(), PixelFormat::RGBA_F64, 0, false);
}

// Bitmap of own type BitmapType fetching a row given in pixel format Source.
template <class BitmapType, int Source>
void fetch_row(benchmark::State& state)
{
    BitmapRGBA_F64 origin(row_width, 1);
    fill_ramp(origin);
    std::vector<unsigned char> row(static_cast<std::size_t>(row_width) * pixel_format_size(Source));
    origin.store_scanline(row.data(), Source, 0, false);

    BitmapType bitmap(row_width, 1);
    for (auto _ : state)
    {
        bitmap.fetch_scanline(row.data(), Source, 0, false);
        benchmark::DoNotOptimize(bitmap.get_data());
        benchmark::ClobberMemory();
    }
    state.SetItemsProcessed(state.iterations() * row_width);
}

// Bitmap of own type BitmapType storing its row into pixel format Target.
template <class BitmapType, int Target>
void store_row(benchmark::State& state)
{
    BitmapType bitmap(row_width, 1);
    fill_ramp(bitmap);
    std::vector<unsigned char> row(static_cast<std::size_t>(row_width) * pixel_format_size(Target));
    for (auto _ : state)
    {
        bitmap.store_scanline(row.data(), Target, 0, false);
        benchmark::DoNotOptimize(row.data());
        benchmark::ClobberMemory();
    }
    state.SetItemsProcessed(state.iterations() * row_width);
}

} // namespace

// Same layout: one block copy.
BENCHMARK(fetch_row<BitmapRGBA_U8, PixelFormat::RGBA_U8>);
// Picture loading: 8-bit files into 8-bit and float bitmaps.
BENCHMARK(fetch_row<BitmapRGBA_U8, PixelFormat::BGR_U8>);
BENCHMARK(fetch_row<BitmapRGBA_U8, PixelFormat::RGBA_U16>);
BENCHMARK(fetch_row<BitmapRGBA_U8, PixelFormat::RGBA_F32>);
BENCHMARK(fetch_row<BitmapRGBA_F32, PixelFormat::RGBA_U8>);
BENCHMARK(fetch_row<BitmapRGBA_F32, PixelFormat::RGBA_F16>);
BENCHMARK(fetch_row<BitmapRGBA_F32, PixelFormat::GREY_U16>);
BENCHMARK(fetch_row<BitmapGREY_U8, PixelFormat::RGBA_U8>);
// Render output: float results into file and host depths.
BENCHMARK(store_row<BitmapRGBA_F32, PixelFormat::RGBA_U8>);
BENCHMARK(store_row<BitmapRGBA_F32, PixelFormat::RGBA_U15>);
BENCHMARK(store_row<BitmapRGBA_F32, PixelFormat::RGBA_U16>);
BENCHMARK(store_row<BitmapRGBA_F32, PixelFormat::RGBA_F16>);
BENCHMARK(store_row<BitmapRGBA_F32, PixelFormat::GREY_U8>);
BENCHMARK(store_row<BitmapRGBA_F64, PixelFormat::RGB_U8>);
BENCHMARK(store_row<BitmapRGBA_U16, PixelFormat::RGBA_U8>);
BENCHMARK(store_row<BitmapRGBA_U15, PixelFormat::RGBA_U8>);

BENCHMARK_MAIN();
