// The factory surfaces as the command-line renderer exports them: every channel of every factory filter whose
// root is a legacy or PBR surface, each rendered by the real program with the channel chosen by the preset's map
// type, is neither the error colour nor one colour (but the channels a material may leave constant), metallic is
// zero but on metals, and the normal map bends where the height map slopes and stays flat where it is level.
#include "../RendererReference.h"
#include "Application/FactoryLibrary/SurfaceFiles.h"

#include "support/ProgramRun.h"

#include "resources/tools/FactoryManifest.h"

#include <gtest/gtest.h>

#include <cstdlib>
#include <unistd.h>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <map>
#include <string>
#include <vector>

namespace
{

namespace fs = std::filesystem;
using Picture = Zelk::Graphics::BitmapRGBA_U8;

constexpr int SIDE = 128;

// The filter types a root may hold, as the filter file stores them.
constexpr int LEGACY_SURFACE = 1;
constexpr int PBR_SURFACE = 2;

// An export channel by the map type a preset selects it with.
struct Channel
{
    const char* name;
    int map_type;
    // May a material leave it one colour (no emission, no metal, nothing occluded).
    bool may_be_one_colour;
};

const std::vector<Channel> pbr_channels = {{"Final", 0, false},    {"Albedo", 10, false},    {"Height", 15, false},
                                           {"Normal", 4, false},   {"Roughness", 14, false}, {"Metallic", 7, true},
                                           {"Emission", 17, true}, {"Occlusion", 16, true}};
const std::vector<Channel> legacy_channels = {
    {"Final", 0, false},   {"Diffuse", 2, false},           {"Bump", 3, false},
    {"Normal", 4, false},  {"Specular strength", 5, false}, {"Specular exponent", 6, true},
    {"Metallic", 7, true}, {"Ambient occlusion", 8, true},  {"Reflective occlusion", 9, true}};

std::string read_all(const fs::path& path)
{
    std::ifstream file(path, std::ios::binary);
    return {std::istreambuf_iterator<char>(file), std::istreambuf_iterator<char>()};
}

bool is_error_colour(const Picture& picture)
{
    for (int y = 0; y < picture.get_height(); ++y)
        for (int x = 0; x < picture.get_width(); ++x)
        {
            const auto& p = picture.get_row(y)[x].channels;
            if (p[0] != 255 || p[1] != 0 || p[2] != 255)
                return false;
        }
    return picture.get_width() > 0;
}

bool is_one_colour(const Picture& picture)
{
    for (int y = 0; y < picture.get_height(); ++y)
        for (int x = 0; x < picture.get_width(); ++x)
            for (int c = 0; c < 3; ++c)
                if (picture.get_row(y)[x].channels[c] != picture.get_row(0)[0].channels[c])
                    return false;
    return true;
}

bool is_black(const Picture& picture)
{
    return is_one_colour(picture) && picture.get_row(0)[0].channels[0] == 0;
}

// How often the normal map bends where the height map slopes, and stays flat where the height is level over a
// pixel's neighbours: the fractions of sloping and of level pixels that agree. A slope between two pixels may bend
// the normal of either, so a sloping pixel agrees when a normal next to it bends; level ground counts only where
// there is some (a fiftieth of the picture).
struct Agreement
{
    double sloping = 1;
    double level = 1;
};

Agreement height_and_normal_agreement(const Picture& height, const Picture& normal)
{
    constexpr int STEEP = 6; // grey levels between the neighbours either side
    constexpr int BENT = 6;  // a normal's x or y this far from the middle (128) bends
    const auto h = [&](int x, int y) { return int(height.get_row(y)[x].channels[0]); };
    const auto bent = [&](int x, int y) {
        const auto& n = normal.get_row(y)[x].channels;
        return std::abs(int(n[0]) - 128) > BENT || std::abs(int(n[1]) - 128) > BENT;
    };
    int sloping = 0, sloping_bent = 0, level = 0, level_flat = 0;
    for (int y = 1; y + 1 < height.get_height(); ++y)
        for (int x = 1; x + 1 < height.get_width(); ++x)
        {
            bool near_bent = false, all_level = true;
            for (int v = -1; v <= 1; ++v)
                for (int u = -1; u <= 1; ++u)
                {
                    near_bent = near_bent || bent(x + u, y + v);
                    all_level = all_level && h(x + u, y + v) == h(x, y);
                }
            if (std::abs(h(x + 1, y) - h(x - 1, y)) >= STEEP || std::abs(h(x, y + 1) - h(x, y - 1)) >= STEEP)
            {
                ++sloping;
                sloping_bent += near_bent;
            }
            else if (all_level)
            {
                ++level;
                level_flat += !bent(x, y);
            }
        }
    Agreement agreement;
    if (sloping > 0)
        agreement.sloping = double(sloping_bent) / sloping;
    if (level * 50 >= height.get_width() * height.get_height())
        agreement.level = double(level_flat) / level;
    return agreement;
}

// The renderer's picture of the filter's default preset exporting the channel, from a copy of the filter whose
// presets select it; an empty picture where the renderer did not complete the task.
Picture render_channel(const fs::path& filter, const std::string& text, const Channel& channel, const fs::path& folder)
{
    const std::string stem = filter.stem().string() + "-" + std::to_string(channel.map_type);
    const fs::path copy = folder / (stem + ".pvxml");
    std::ofstream(copy, std::ios::binary) << FactorySurfaceFiles::with_map_type(text, channel.map_type);
    const fs::path tasks = folder / (stem + ".xml");
    const fs::path output = folder / (stem + ".png");
    std::ofstream(tasks) << "<?xml version=\"1.0\" encoding=\"utf-8\"?>\n<Tasks><Task><Image value=\"\" width=\""
                         << SIDE << "\" height=\"" << SIDE << "\"/><Selection value=\"\"/><Result path=\""
                         << output.string() << "\" format=\"PNG\"/><Filter value=\"" << copy.string()
                         << "\"/><Preset value=\"0\"/></Task></Tasks>\n";
    const ParvaneTest::ProgramRun run =
        ParvaneTest::run_in_folder(PARVANE_CMDRENDERER, {tasks.string()}, folder / "run", 300);
    EXPECT_NE(run.output.find("Tasks completed 1. Tasks failed 0."), std::string::npos) << run.output;
    if (!fs::exists(output))
        return {};
    return ParvaneApplicationTest::read_picture(output);
}

TEST(FactoryLibrarySurfaces, EverySurfaceExportsEveryChannelOfItsTypeAndItsHeightAndNormalAgree)
{
    const fs::path resources(PARVANE_RESOURCES_DIR);
    const fs::path examples = resources.parent_path() / "examples" / "filters";
    const FactoryManifest::Manifest manifest =
        FactoryManifest::read_manifest(resources / "FactoryLibrary" / "Manifest.txt");
    const fs::path folder = fs::temp_directory_path() / ("parvane-surfaces-" + std::to_string(::getpid()));
    fs::create_directories(folder / "run");
    int surfaces = 0;
    for (const FactoryManifest::Entry& entry : manifest.entries)
    {
        const fs::path filter = examples / entry.file;
        const std::string text = read_all(filter);
        const int type = FactorySurfaceFiles::filter_type(text);
        if (type != LEGACY_SURFACE && type != PBR_SURFACE)
            continue;
        ++surfaces;
        const bool metal = entry.keywords.find(L"metal") != std::wstring::npos;
        std::map<std::string, Picture> pictures;
        for (const Channel& channel : type == PBR_SURFACE ? pbr_channels : legacy_channels)
        {
            SCOPED_TRACE(entry.file + ": " + channel.name);
            Picture picture = render_channel(filter, text, channel, folder);
            ASSERT_EQ(picture.get_width(), SIDE);
            EXPECT_FALSE(is_error_colour(picture)) << "renders the error colour";
            if (!channel.may_be_one_colour)
            {
                EXPECT_FALSE(is_one_colour(picture)) << "renders one colour";
            }
            if (channel.name == std::string("Metallic"))
            {
                EXPECT_EQ(is_black(picture), !metal) << (metal ? "a metal without metallic" : "metallic on no metal");
            }
            pictures.emplace(channel.name, std::move(picture));
        }
        const Picture& height = pictures.at(type == PBR_SURFACE ? "Height" : "Bump");
        const Agreement agreement = height_and_normal_agreement(height, pictures.at("Normal"));
        EXPECT_GT(agreement.sloping, 0.6) << entry.file << ": the normal map stays flat where the height slopes";
        EXPECT_GT(agreement.level, 0.6) << entry.file << ": the normal map bends where the height is level";
    }
    EXPECT_GT(surfaces, 0);
    std::error_code ignored;
    fs::remove_all(folder, ignored);
}

} // namespace
