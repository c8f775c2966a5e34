// pvn-curve-loop: the hand-written floor of applying a curve to a picture, for bench/peers.sh until the
// renderer has an image input feeding a curve-driven colour map. Reads a 16-bit RGB(A) PNG through our codec,
// maps every colour sample through a table of the curve (65536 levels, as a tone curve over 16-bit samples is
// applied), and writes a 16-bit RGB PNG at zlib level 9. The table is the gamma curve x^(1/exponent) or a
// curve preset of a presets file sampled through its component, so the peers can be given the same table.
//   pvn-curve-loop gamma EXPONENT THREADS in.png out.png
//   pvn-curve-loop preset FOLDER NAME THREADS in.png out.png
//   pvn-curve-loop table FOLDER NAME WIDTH table.png
//                  (the preset sampled at WIDTH evenly spaced levels, 2 to 65536, as a WIDTH x 1 16-bit RGB
//                  picture: 65536 is the loop's own table, narrower ones suit tools that interpolate)
// Prints "Mapping completed in S secs" for the loop alone.
#include "PresetCurves.h"

#include "PVNLib/Graph/CurvePresets.h"

#include "Zelk_Core/Exception.h"
#include "Zelk_Core/Strings.h"
#include "Zelk_Graphics/Bitmap.h"
#include "Zelk_Graphics/FileFormatPNG.h"
#include "Zelk_Graphics/ImageFile.h"
#include "Zelk_IO/File.h"
#include "Zelk_IO/Utils.h"

#include <algorithm>
#include <chrono>
#include <cmath>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <string>
#include <thread>
#include <vector>

namespace
{

using namespace PVNLib;
using Table = std::vector<uint16_t>;
constexpr int LEVELS = 65536;

uint16_t to_level(double value)
{
    const double clamped = std::isfinite(value) ? std::clamp(value, 0.0, 1.0) : 0.0;
    return static_cast<uint16_t>(std::lround(clamped * 65535.0));
}

Table gamma_table(double exponent)
{
    Table table(LEVELS);
    for (int i = 0; i < LEVELS; ++i)
        table[i] = to_level(std::pow(i / 65535.0, 1.0 / exponent));
    return table;
}

// The preset's curve read as a curve input reads it, at `levels` evenly spaced arguments from 0 to 1.
Table preset_table(const std::wstring& folder, const std::wstring& name, int levels = LEVELS)
{
    CurvePresetsCache cache(folder);
    ParvaneTest::PresetCurves curves(cache.get_presets());
    curves.start({name});
    Table table(levels);
    for (int i = 0; i < levels; ++i)
        table[i] = to_level(curves.sample(0, double(i) / (levels - 1)));
    curves.finish();
    return table;
}

Zelk::Graphics::BitmapRGBA_U16 read_picture(const std::wstring& path)
{
    Zelk::Graphics::BitmapRGBA_U16 picture;
    Zelk::IO::File file(path, Zelk::IO::File::mode_read);
    Zelk::IO::StreamCloser closer(file);
    Zelk::Graphics::load_bitmap(picture, file, false, Zelk::Graphics::storage_png);
    closer.close();
    return picture;
}

void write_picture(Zelk::Graphics::BitmapRGBA_U16& picture, const std::wstring& path)
{
    Zelk::IO::File file(path, Zelk::IO::File::mode_create);
    Zelk::IO::StreamCloser closer(file);
    Zelk::Graphics::write_png(picture, file, Zelk::Graphics::png_rgb, Zelk::Graphics::png_channel_16_bits,
                              Zelk::Graphics::png_compression_best);
    closer.close();
}

// The loop: rows split among the threads, red, green and blue through the table, alpha kept.
void map_picture(Zelk::Graphics::BitmapRGBA_U16& picture, const Table& table, int threads)
{
    const int height = picture.get_height();
    const int width = picture.get_width();
    auto map_rows = [&](int first, int last) {
        for (int y = first; y < last; ++y)
        {
            auto* samples = reinterpret_cast<uint16_t*>(picture.get_row_data(y));
            for (int x = 0; x < width; ++x, samples += 4)
            {
                samples[0] = table[samples[0]];
                samples[1] = table[samples[1]];
                samples[2] = table[samples[2]];
            }
        }
    };
    std::vector<std::thread> workers;
    const int count = std::clamp(threads, 1, 256);
    for (int t = 0; t < count; ++t)
        workers.emplace_back(map_rows, height * t / count, height * (t + 1) / count);
    for (std::thread& worker : workers)
        worker.join();
}

int run(int argc, char** argv)
{
    const std::string mode = argc > 1 ? argv[1] : "";
    if (mode == "table" && argc == 6)
    {
        const int width = std::atoi(argv[4]);
        if (width < 2 || width > LEVELS)
            throw Zelk::ArgumentError(L"The table width must be 2 to 65536.");
        const Table table = preset_table(Zelk::IO::from_native_path(argv[2]), Zelk::Strings::from_utf8(argv[3]), width);
        Zelk::Graphics::BitmapRGBA_U16 picture(width, 1);
        auto* samples = reinterpret_cast<uint16_t*>(picture.get_row_data(0));
        for (int i = 0; i < width; ++i)
        {
            samples[4 * i] = samples[4 * i + 1] = samples[4 * i + 2] = table[i];
            samples[4 * i + 3] = 65535;
        }
        write_picture(picture, Zelk::IO::from_native_path(argv[5]));
        return 0;
    }
    Table table;
    int next = 0;
    if (mode == "gamma" && argc == 6)
    {
        table = gamma_table(std::atof(argv[2]));
        next = 3;
    }
    else if (mode == "preset" && argc == 7)
    {
        table = preset_table(Zelk::IO::from_native_path(argv[2]), Zelk::Strings::from_utf8(argv[3]));
        next = 4;
    }
    else
    {
        std::fprintf(stderr, "Usage: pvn-curve-loop gamma EXPONENT THREADS in.png out.png\n"
                             "       pvn-curve-loop preset FOLDER NAME THREADS in.png out.png\n"
                             "       pvn-curve-loop table FOLDER NAME WIDTH table.png\n");
        return 2;
    }
    const int threads = std::atoi(argv[next]);
    Zelk::Graphics::BitmapRGBA_U16 picture = read_picture(Zelk::IO::from_native_path(argv[next + 1]));
    const auto start = std::chrono::steady_clock::now();
    map_picture(picture, table, threads);
    const std::chrono::duration<double> seconds = std::chrono::steady_clock::now() - start;
    std::printf("Mapping completed in %.3f secs\n", seconds.count());
    write_picture(picture, Zelk::IO::from_native_path(argv[next + 2]));
    return 0;
}

} // namespace

int main(int argc, char** argv)
{
    try
    {
        return run(argc, argv);
    }
    catch (const Zelk::Exception& error)
    {
        std::fprintf(stderr, "pvn-curve-loop: %ls\n", error.get_message().c_str());
        return 1;
    }
}
