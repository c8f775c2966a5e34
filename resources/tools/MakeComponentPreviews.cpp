// Draws the filter editor palette's picture of every registered component class into the program folder's
// "Resources/Components": "<class>.bmp" at 48 x 48 pixels and "<class>@2x.bmp" at 96 x 96. Each picture is a
// tile in a colour of the class's name with a mark of its placement (a map's gradient, a curve, a control's
// slider or a ring for the others), so that neighbouring rows of the palette tell apart at a glance.
//
//   pvn-component-previews program-folder
#include "resources/tools/ResourceFiles.h"

#include "PVNLib/Graph/ClassInfo.h"
#include "PVNLib/Graph/ComponentRegistry.h"

#include "Zelk_Core/Exception.h"
#include "Zelk_Core/Strings.h"
#include "Zelk_Graphics/Bitmap.h"
#include "Zelk_Graphics/FileFormatBMP.h"
#include "Zelk_IO/File.h"

#include "ResourceFiles.h"

#include <algorithm>
#include <cmath>
#include <cstdint>
#include <cstdio>
#include <filesystem>
#include <string>

namespace
{

struct Colour
{
    double red, green, blue;
};

// A stable, light hue from the class name.
Colour tint(const std::wstring& name)
{
    std::uint32_t hash = 2166136261u;
    for (wchar_t c : name)
        hash = (hash ^ static_cast<std::uint32_t>(c)) * 16777619u;
    const double hue = (hash % 360) / 60.0;
    const double x = 1 - std::fabs(std::fmod(hue, 2.0) - 1);
    const Colour pure[6] = {{1, x, 0}, {x, 1, 0}, {0, 1, x}, {0, x, 1}, {x, 0, 1}, {1, 0, x}};
    const Colour& c = pure[static_cast<int>(hue) % 6];
    return {0.55 + 0.35 * c.red, 0.55 + 0.35 * c.green, 0.55 + 0.35 * c.blue};
}

// The mark's coverage at a point of the 48-point tile.
double mark(std::uint32_t placement, double x, double y)
{
    const auto smooth = [](double distance, double half) { return std::clamp(half - distance + 0.5, 0.0, 1.0); };
    switch (placement)
    {
    case PVNLib::PLACEMENT_MAPS:
        // A square gradient.
        return (x > 12 && x < 36 && y > 12 && y < 36) ? 0.25 + 0.6 * (x - 12) / 24 : 0;
    case PVNLib::PLACEMENT_CURVES:
    {
        // An S curve across the tile.
        const double t = (x - 10) / 28;
        if (t < 0 || t > 1)
            return 0;
        const double curve = 36 - 24 * (3 * t * t - 2 * t * t * t);
        return smooth(std::fabs(y - curve), 1.5);
    }
    case PVNLib::PLACEMENT_CONTROLS:
    {
        // A slider: a bar and its knob.
        const double bar = (x > 10 && x < 38) ? smooth(std::fabs(y - 24), 1.2) : 0;
        const double knob = smooth(std::hypot(x - 30, y - 24), 5);
        return std::max(bar, knob);
    }
    default:
        return smooth(std::fabs(std::hypot(x - 24, y - 24) - 10), 2);
    }
}

void write_preview(const std::filesystem::path& path, const std::wstring& name, std::uint32_t placement, int scale)
{
    const int size = 48 * scale;
    Zelk::Graphics::BitmapRGBA_U8 bitmap(size, size);
    const Colour ground = tint(name);
    const Colour ink{0.2, 0.2, 0.24};
    for (int py = 0; py < size; ++py)
    {
        std::uint8_t* row = bitmap.get_row_data(py);
        for (int px = 0; px < size; ++px)
        {
            double sum[3] = {0, 0, 0};
            for (int sy = 0; sy < 4; ++sy)
                for (int sx = 0; sx < 4; ++sx)
                {
                    const double x = (px + (sx + 0.5) / 4) / scale;
                    const double y = (py + (sy + 0.5) / 4) / scale;
                    const double a = mark(placement, x, y);
                    sum[0] += ground.red + (ink.red - ground.red) * a;
                    sum[1] += ground.green + (ink.green - ground.green) * a;
                    sum[2] += ground.blue + (ink.blue - ground.blue) * a;
                }
            for (int channel = 0; channel < 3; ++channel)
                row[px * 4 + channel] = static_cast<std::uint8_t>(std::lround(sum[channel] / 16 * 255));
            row[px * 4 + 3] = 255;
        }
    }
    Zelk::IO::File file(path.wstring(), Zelk::IO::File::mode_create);
    Zelk::IO::StreamCloser closer(file);
    Zelk::Graphics::write_bmp(bitmap, file, Zelk::Graphics::bmp_24_bits, true, true);
    closer.close();
    make_resource_readable(path);
}

} // namespace

int main(int argc, char** argv)
{
    if (argc != 2)
    {
        std::fprintf(stderr, "Usage: %s program-folder\n", argv[0]);
        return 2;
    }
    return run_tool("Writing the component previews", [&]() -> int {
        const std::filesystem::path folder = std::filesystem::path(argv[1]) / "Resources" / "Components";
        std::filesystem::create_directories(folder);
        const auto write = [&](const std::wstring& name, std::uint32_t placement) {
            const std::string file = Zelk::Strings::to_utf8(name);
            write_preview(folder / (file + ".bmp"), name, placement, 1);
            write_preview(folder / (file + "@2x.bmp"), name, placement, 2);
        };
        for (const auto& [name, functions] : PVNLib::get_component_class_registry().get_entries())
            if (functions.get_class_info_static != nullptr)
                write(name, functions.get_class_info_static().get_placement());
        for (const auto& [name, functions] : PVNLib::get_nonrenderable_class_registry().get_entries())
            if (functions.get_class_info_static != nullptr)
                write(name, functions.get_class_info_static().get_placement());
        for (const auto& [name, functions] : PVNLib::get_custom_component_class_registry().get_entries())
            write(name, PVNLib::PLACEMENT_OTHERS);
        return 0;
    });
}
