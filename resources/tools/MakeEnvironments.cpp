// Writes the factory lighting environments (".pvenv") and the factory area-light maps (".pvlight") into a
// folder. The environments are procedural high-dynamic-range pictures of our own design: "Church" (the
// default), "Sky" and "Studio". Each is integrated with the specular integrator into one band per specular
// exponent and stored through the environment storage itself, so the files are exactly what it reads.
// Usage: pvn-make-environments folder
#include "PVNLib/DataExchange/EnvironmentIntegrator.h"
#include "PVNLib/DataExchange/MainEnvironmentStorage.h"
#include "PVNLib/Graph/LightingSettings.h"

#include "Zelk_Core/Exception.h"
#include "Zelk_Core/Kernel.h"
#include "Zelk_Core/Languages.h"
#include "Zelk_IO/Utils.h"

#include "ResourceFiles.h"

#include <algorithm>
#include <cmath>
#include <cstdint>
#include <cstdio>
#include <memory>
#include <string>
#include <vector>

namespace
{

using Zelk::Graphics::BitmapRGB_F32;

// The specular exponents of every band, the same list the environment import uses; the lighting asks for
// exponents from 1 up to 10000.
const std::vector<std::uint32_t> EXPONENTS = {1, 3, 6, 16, 40, 100, 251, 630, 1585, 3981, 10000};

// Band size of the environments; the integration at the lowest exponents visits half the sphere for every
// pixel, so the size decides the generation time.
constexpr std::int32_t ENVIRONMENT_WIDTH = 96;
constexpr std::int32_t ENVIRONMENT_HEIGHT = 48;
// Pixels per side of the supersampling grid of the procedural pictures.
constexpr int SUPERSAMPLING = 4;
// Integration grid of the area lights. A light map is one column wide (a light is symmetric about its
// axis), so only one column is integrated and the rows can be finer than an environment's.
constexpr std::int32_t LIGHT_WIDTH = 64;
constexpr std::int32_t LIGHT_HEIGHT = 256;

constexpr double PI = 3.14159265358979323846;

struct Color
{
    double r = 0.0, g = 0.0, b = 0.0;
};

Color operator*(const Color& c, double s)
{
    return {c.r * s, c.g * s, c.b * s};
}

Color operator+(const Color& a, const Color& b)
{
    return {a.r + b.r, a.g + b.g, a.b + b.b};
}

Color mix(const Color& a, const Color& b, double t)
{
    return a * (1.0 - t) + b * t;
}

double smoothstep(double edge0, double edge1, double x)
{
    const double t = std::clamp((x - edge0) / (edge1 - edge0), 0.0, 1.0);
    return t * t * (3.0 - 2.0 * t);
}

// Difference of two azimuths folded into [-pi, pi).
double azimuth_difference(double a, double b)
{
    double d = std::fmod(a - b + PI, 2.0 * PI);
    if (d < 0.0)
        d += 2.0 * PI;
    return d - PI;
}

// A direction of the sphere as the lighting reads the maps: u = (column + 0.5) / width turns around the
// vertical axis starting at the viewer (+z, azimuth 0) towards +x; v = (row + 0.5) / height runs from the
// zenith (-y, top row) to the nadir (+y). Elevation is the angle above the horizon.
struct Direction
{
    double x, y, z;
    double azimuth;
    double elevation;
};

Direction direction_of(double u, double v)
{
    const double theta = PI * v;
    const double azimuth = 2.0 * PI * u;
    Direction d;
    d.x = std::sin(theta) * std::sin(azimuth);
    d.y = -std::cos(theta);
    d.z = std::sin(theta) * std::cos(azimuth);
    d.azimuth = azimuth;
    d.elevation = PI / 2.0 - theta;
    return d;
}

Direction direction_at(double azimuth, double elevation)
{
    return direction_of(azimuth / (2.0 * PI), 0.5 - elevation / PI);
}

// Angle between two unit directions.
double angle_between(const Direction& a, const Direction& b)
{
    const double dot = a.x * b.x + a.y * b.y + a.z * b.z;
    return std::acos(std::clamp(dot, -1.0, 1.0));
}

// A stone church interior: dark tiled floor, warm stone walls, a vaulted ceiling with ribs, a ring of tall
// arched windows and a stained-glass rose window above, ahead of the viewer.
Color church(const Direction& d)
{
    const Color stone{0.20, 0.16, 0.12};
    if (d.elevation < 0.0)
    {
        // Floor tiles seen from 1.5 units above the floor.
        const double distance = 1.5 / std::max(std::tan(-d.elevation), 1e-3);
        const double fx = distance * std::sin(d.azimuth), fz = distance * std::cos(d.azimuth);
        const bool dark = (static_cast<long>(std::floor(fx)) + static_cast<long>(std::floor(fz))) % 2 != 0;
        const Color tile = dark ? Color{0.05, 0.04, 0.035} : Color{0.13, 0.11, 0.09};
        // The far floor fades into the dim wall foot.
        return mix(tile, stone * 0.5, smoothstep(-0.25, 0.0, d.elevation));
    }
    if (d.elevation > 0.95)
    {
        // Vault with eight ribs meeting at the top.
        const double rib = std::fabs(std::sin(4.0 * d.azimuth));
        const Color vault = Color{0.09, 0.08, 0.07} * (0.8 + 0.4 * smoothstep(0.95, PI / 2.0, d.elevation));
        return rib < 0.06 ? Color{0.16, 0.13, 0.10} : vault;
    }
    // Walls: courses of stone blocks with darker joints.
    const double course = d.elevation * 18.0;
    const double block = d.azimuth * 12.0 / PI + (static_cast<long>(std::floor(course)) % 2) * 0.5;
    const double joint = std::min(std::fabs(course - std::round(course)), std::fabs(block - std::round(block)));
    Color wall = stone * (0.75 + 0.35 * d.elevation);
    if (joint < 0.06)
        wall = wall * 0.55;

    // The rose window: coloured sectors with dark tracery, ahead of the viewer and up.
    static const Direction rose_centre = direction_at(0.0, 0.62);
    const double rose_angle = angle_between(d, rose_centre);
    if (rose_angle < 0.2)
    {
        if (rose_angle > 0.185 || std::fabs(rose_angle - 0.09) < 0.008)
            return Color{0.03, 0.025, 0.02};
        const double around = std::atan2(d.elevation - 0.62, azimuth_difference(d.azimuth, 0.0)) + PI;
        const int sector = static_cast<int>(std::floor(around / (2.0 * PI) * 12.0)) % 12;
        static const Color glass[4] = {{9.0, 2.0, 1.2}, {1.6, 2.6, 10.0}, {8.5, 7.0, 1.6}, {1.8, 7.5, 2.6}};
        const Color pane = glass[(sector + (rose_angle < 0.09 ? 2 : 0)) % 4];
        return rose_angle < 0.03 ? Color{10.0, 9.0, 7.0} : pane;
    }

    // Eight tall windows with round arches, evenly around the nave, none straight ahead.
    for (int window = 0; window < 8; ++window)
    {
        const double centre = (window + 0.5) * PI / 4.0;
        const double dx = azimuth_difference(d.azimuth, centre);
        const double half_width = 0.07;
        if (std::fabs(dx) > half_width)
            continue;
        const double bottom = 0.12, spring = 0.62;
        const double arch = spring + std::sqrt(std::max(0.0, half_width * half_width - dx * dx));
        if (d.elevation < bottom || d.elevation > arch)
            continue;
        // Daylight, brightest in the windows that face the viewer's side of the nave.
        const double facing = 0.6 + 0.4 * std::cos(centre);
        const bool mullion = std::fabs(dx) < 0.006 || std::fabs(d.elevation - 0.4) < 0.006;
        return mullion ? Color{0.04, 0.035, 0.03} : Color{5.5, 5.9, 6.6} * facing;
    }
    return wall;
}

// An open sky over a green plain with the sun in front of the viewer, up and to the right.
Color sky(const Direction& d)
{
    static const Direction sun = direction_at(0.6, 0.7);
    const double sun_angle = angle_between(d, sun);
    Color color;
    if (d.elevation >= 0.0)
    {
        const Color horizon{1.15, 1.25, 1.40};
        const Color zenith{0.22, 0.42, 0.95};
        color = mix(horizon, zenith, std::pow(std::sin(d.elevation), 0.6));
    }
    else
    {
        const Color grass{0.10, 0.13, 0.06};
        const Color haze{0.45, 0.50, 0.52};
        color = mix(haze, grass, smoothstep(0.0, 0.15, -d.elevation)) * (1.0 - 0.3 * std::sin(-d.elevation));
    }
    // The glow around the sun lights both the sky and the haze.
    color = color + Color{2.2, 1.9, 1.4} * std::exp(-sun_angle / 0.12);
    if (sun_angle < 0.05)
        color = color + Color{420.0, 400.0, 360.0};
    return color;
}

// A photo studio: dark walls and floor, a large warm key softbox front left, a cool fill front right, a
// strip light behind the subject and a round panel overhead.
Color studio(const Direction& d)
{
    Color color = d.elevation < 0.0 ? Color{0.05, 0.05, 0.05} : Color{0.025, 0.025, 0.028};
    auto box = [&d](double azimuth, double elevation, double half_width, double half_height) {
        const double dx = std::fabs(azimuth_difference(d.azimuth, azimuth)) * std::cos(d.elevation);
        const double dy = std::fabs(d.elevation - elevation);
        // A soft edge of a few degrees, as a diffuser gives.
        return (1.0 - smoothstep(half_width - 0.03, half_width, dx)) *
               (1.0 - smoothstep(half_height - 0.03, half_height, dy));
    };
    color = color + Color{7.0, 6.6, 6.0} * box(-0.65, 0.45, 0.32, 0.26);
    color = color + Color{2.0, 2.3, 2.8} * box(0.95, 0.2, 0.22, 0.34);
    color = color + Color{9.0, 9.0, 9.0} * box(PI, 0.3, 0.07, 0.55);
    static const Direction top = direction_at(0.0, 1.3);
    color = color + Color{3.0, 3.0, 3.0} * (1.0 - smoothstep(0.22, 0.26, angle_between(d, top)));
    return color;
}

// The picture of a procedural environment at the band size, each pixel the mean of a grid of samples.
BitmapRGB_F32 render_picture(Color (*environment)(const Direction&))
{
    BitmapRGB_F32 picture(ENVIRONMENT_WIDTH, ENVIRONMENT_HEIGHT);
    for (std::int32_t row = 0; row < ENVIRONMENT_HEIGHT; ++row)
        for (std::int32_t column = 0; column < ENVIRONMENT_WIDTH; ++column)
        {
            Color sum;
            for (int sy = 0; sy < SUPERSAMPLING; ++sy)
                for (int sx = 0; sx < SUPERSAMPLING; ++sx)
                {
                    const double u = (column + (sx + 0.5) / SUPERSAMPLING) / ENVIRONMENT_WIDTH;
                    const double v = (row + (sy + 0.5) / SUPERSAMPLING) / ENVIRONMENT_HEIGHT;
                    sum = sum + environment(direction_of(u, v));
                }
            const double scale = 1.0 / (SUPERSAMPLING * SUPERSAMPLING);
            auto& pixel = picture.get_row(row)[column];
            pixel.channels[0] = static_cast<float>(sum.r * scale);
            pixel.channels[1] = static_cast<float>(sum.g * scale);
            pixel.channels[2] = static_cast<float>(sum.b * scale);
        }
    return picture;
}

// One integrator per exponent for one grid size; their prepared rows serve every picture of that size.
std::vector<std::unique_ptr<PVNLib::EnvironmentIntegrator>> make_integrators(std::int32_t width, std::int32_t height)
{
    std::vector<std::unique_ptr<PVNLib::EnvironmentIntegrator>> integrators;
    for (std::uint32_t exponent : EXPONENTS)
        integrators.push_back(std::make_unique<PVNLib::EnvironmentIntegrator>(width, height, exponent, false));
    return integrators;
}

// The stacked map: the picture integrated at every exponent, one band under the other, each band the
// columns [0, map width) of the integrated picture.
BitmapRGB_F32 integrate_bands(const BitmapRGB_F32& picture,
                              std::vector<std::unique_ptr<PVNLib::EnvironmentIntegrator>>& integrators,
                              std::int32_t map_width)
{
    const std::int32_t height = picture.get_height();
    BitmapRGB_F32 map(map_width, height * static_cast<std::int32_t>(EXPONENTS.size()));
    BitmapRGB_F32 band(picture.get_width(), height);
    for (std::size_t index = 0; index < integrators.size(); ++index)
    {
        integrators[index]->integrate(band, picture, 0, 0, map_width, height, nullptr);
        for (std::int32_t row = 0; row < height; ++row)
            std::copy_n(band.get_row(row), map_width, map.get_row(static_cast<std::int32_t>(index) * height + row));
    }
    return map;
}

// The source picture of an area light of the given angular width: a uniform disc around the zenith (the
// lighting turns every light's direction there), all else black. Its radiance is 1 / sin^2 of the half
// width, so that a surface facing any factory light receives the same diffuse light: the light's colour.
// Each row holds the part of its solid angle that lies inside the disc.
BitmapRGB_F32 make_light_picture(double angular_width)
{
    const double radius = angular_width / 2.0;
    const double radiance = 1.0 / (std::sin(radius) * std::sin(radius));
    BitmapRGB_F32 picture(LIGHT_WIDTH, LIGHT_HEIGHT);
    for (std::int32_t row = 0; row < LIGHT_HEIGHT; ++row)
    {
        const double top = PI * row / LIGHT_HEIGHT, bottom = PI * (row + 1) / LIGHT_HEIGHT;
        const double inside = std::clamp((std::cos(top) - std::cos(std::min(bottom, std::max(top, radius)))) /
                                             (std::cos(top) - std::cos(bottom)),
                                         0.0, 1.0);
        const float value = static_cast<float>(radiance * inside);
        for (std::int32_t column = 0; column < LIGHT_WIDTH; ++column)
            for (float& channel : picture.get_row(row)[column].channels)
                channel = value;
    }
    return picture;
}

// Adds one environment and makes sure the storage chose its name as its identifier.
void add(PVNLib::MainEnvironmentStorage& storage, const std::wstring& name, BitmapRGB_F32& map,
         std::int32_t preview_width, std::int32_t preview_height)
{
    const std::wstring id = storage.add_environment(true, Zelk::LocalizedString(name), map, EXPONENTS, preview_width,
                                                    preview_height, nullptr);
    if (id != name)
        throw Zelk::StateError(L"Environment '" + name + L"' was stored as '" + id + L"'.");
}

void generate(const std::wstring& folder)
{
    Zelk::IO::create_directories(folder);
    // Written into a fresh folder of this run first, so that files of an earlier run do not change the
    // identifiers, then moved over the earlier ones.
    const std::wstring staging =
        Zelk::IO::combine_path(folder, L".pvn-make-environments-" + std::to_wstring(Zelk::OS::get_process_id()));
    if (Zelk::IO::directory_exists(staging))
        Zelk::IO::delete_directory(staging);
    Zelk::IO::create_directories(staging);

    struct Generated
    {
        std::wstring id;
        const wchar_t* extension;
    };
    std::vector<Generated> generated;
    try
    {
        PVNLib::MainEnvironmentStorage storage(staging, std::wstring());
        try
        {
            struct Design
            {
                const wchar_t* name;
                Color (*picture)(const Direction&);
            };
            const Design designs[] = {{L"Church", church}, {L"Sky", sky}, {L"Studio", studio}};
            auto integrators = make_integrators(ENVIRONMENT_WIDTH, ENVIRONMENT_HEIGHT);
            for (const Design& design : designs)
            {
                const BitmapRGB_F32 picture = render_picture(design.picture);
                BitmapRGB_F32 map = integrate_bands(picture, integrators, ENVIRONMENT_WIDTH);
                add(storage, design.name, map, ENVIRONMENT_WIDTH, ENVIRONMENT_HEIGHT);
                generated.push_back({design.name, L".pvenv"});
            }

            auto light_integrators = make_integrators(LIGHT_WIDTH, LIGHT_HEIGHT);
            for (std::uint32_t index = 0; !PVNLib::get_area_light_name(index).empty(); ++index)
            {
                PVNLib::AreaLight light;
                light.m_angular_width_index = index;
                const BitmapRGB_F32 picture = make_light_picture(light.get_angular_width());
                BitmapRGB_F32 map = integrate_bands(picture, light_integrators, 1);
                const std::wstring name = PVNLib::get_area_light_name(index) + PVNLib::FACTORY_AREA_LIGHT_SUFFIX;
                add(storage, name, map, 64, 64);
                generated.push_back({name, L".pvlight"});
            }
        }
        catch (...)
        {
            try
            {
                storage.release();
            }
            catch (...)
            {
            }
            throw;
        }
        storage.release();

        for (const Generated& file : generated)
        {
            const std::wstring source = Zelk::IO::combine_path(staging, file.id + L".pvenv");
            make_resource_readable(Zelk::IO::to_native_path(source));
            Zelk::IO::rename(source, Zelk::IO::combine_path(folder, file.id + file.extension));
        }
    }
    catch (...)
    {
        try
        {
            Zelk::IO::delete_directory(staging);
        }
        catch (...)
        {
        }
        throw;
    }
    Zelk::IO::remove_directory(staging);
}

} // namespace

int main(int argc, char** argv)
{
    if (argc != 2)
    {
        std::fprintf(stderr, "Usage: %s folder\n", argv[0]);
        return 2;
    }
    return run_tool("Generating the lighting environments", [&]() -> int {
        generate(Zelk::IO::from_native_path(argv[1]));
        return 0;
    });
}
