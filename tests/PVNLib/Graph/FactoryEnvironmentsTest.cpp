// The factory environments and area lights generated next to the renderer: the environment storage loads
// and decodes every file, "Church" is the default, every light the lighting settings can name is there, and
// the renderer lights a surface with the default environment.
#include "PVNLib/DataExchange/MainEnvironmentStorage.h"
#include "PVNLib/Graph/LightingSettings.h"

#include "Zelk_Graphics/Bitmap.h"
#include "Zelk_Graphics/ImageFile.h"
#include "Zelk_IO/File.h"

#include "support/ProgramRun.h"
#include "support/TextFiles.h"

#include <gtest/gtest.h>

#include <fcntl.h>
#include <sys/wait.h>
#include <unistd.h>

#include <algorithm>
#include <cmath>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <memory>
#include <string>
#include <vector>

using namespace PVNLib;

namespace
{

using ParvaneTest::read_text;

namespace fs = std::filesystem;

const fs::path renderer_folder = PARVANE_CMDRENDERER_DIR;
const fs::path environments_folder = renderer_folder / "Environments";

// The exponents the lighting reads: from 1 (diffuse) up to 10^4 (the sharpest reflection).
constexpr std::uint32_t LOWEST_EXPONENT = 1;
constexpr std::uint32_t HIGHEST_EXPONENT = 10000;

const double identity_rotation[4] = {0.0, 0.0, 0.0, 1.0};

struct StorageDeleter
{
    void operator()(MainEnvironmentStorage* storage) const
    {
        try
        {
            storage->release();
        }
        catch (...)
        {
        }
        delete storage;
    }
};
using StoragePtr = std::unique_ptr<MainEnvironmentStorage, StorageDeleter>;

StoragePtr open_factory_storage()
{
    return StoragePtr(new MainEnvironmentStorage(environments_folder.wstring(), std::wstring()));
}

// Largest component of one level, every value checked to be finite and not negative.
float level_maximum(const EnvironmentStorage::BitmapHandle& handle, std::uint32_t exponent)
{
    const EnvironmentStorage::BitmapHandle::Level level{std::log(static_cast<double>(exponent)),
                                                        handle.get_level_first_row(exponent)};
    float maximum = 0.0f;
    // Columns fold around the width, so a generous range covers every column of any map.
    for (std::int32_t row = 0; row < handle.get_level_height(); ++row)
        for (std::int32_t column = 0; column < 256; ++column)
        {
            const float* texel = handle.get_texel(level, column, row);
            for (int c = 0; c < 3; ++c)
            {
                EXPECT_TRUE(std::isfinite(texel[c]) && texel[c] >= 0.0f) << row << "," << column;
                maximum = std::max(maximum, texel[c]);
            }
        }
    return maximum;
}

std::wstring light_id(std::uint32_t index)
{
    return get_area_light_name(index) + FACTORY_AREA_LIGHT_SUFFIX;
}

} // namespace

TEST(FactoryEnvironmentsTest, EveryFileLoadsAndDecodesAndChurchIsTheDefault)
{
    std::vector<fs::path> files;
    for (const auto& entry : fs::directory_iterator(environments_folder))
        if (entry.path().extension() == ".pvenv" || entry.path().extension() == ".pvlight")
            files.push_back(entry.path());
    ASSERT_FALSE(files.empty()) << environments_folder;

    auto storage = open_factory_storage();
    EXPECT_EQ(storage->get_default_environment_id(), L"Church");
    std::size_t environments = 0;
    for (const fs::path& file : files)
    {
        const std::wstring id = file.stem().wstring();
        const bool light = file.extension() == ".pvlight";
        SCOPED_TRACE(file.string());
        // The identifier is the file's name, as the lookups of the lighting expect.
        ASSERT_TRUE(storage->has_environment(id));
        const EnvironmentStorage::EnvironmentInfo info = storage->get_environment(id);
        EXPECT_TRUE(info.m_factory);
        EXPECT_EQ(info.m_light, light);
        EXPECT_EQ(info.m_name.get_value(), id);
        environments += light ? 0 : 1;
        {
            auto map = storage->get_bitmap(id, nullptr);
            auto preview = storage->get_preview_bitmap(id);
            EXPECT_EQ(map->get_min_exponent(), LOWEST_EXPONENT);
            EXPECT_EQ(map->get_max_exponent(), HIGHEST_EXPONENT);
            EXPECT_EQ(storage->get_reference_count(id + L"#M"), 1u);
            EXPECT_EQ(storage->get_reference_count(id + L"#P"), 1u);
            // An environment's light sources stand above 1 in the sharpest level, and the preview shows
            // that level; the widest light has radiance 1.
            const float brightest = light ? 0.9f : 1.0f;
            EXPECT_GT(level_maximum(*map, HIGHEST_EXPONENT), brightest);
            EXPECT_GT(level_maximum(*preview, 1), brightest);
            level_maximum(*map, LOWEST_EXPONENT);
        }
        EXPECT_EQ(storage->get_reference_count(id + L"#M"), 0u);
        EXPECT_EQ(storage->get_reference_count(id + L"#P"), 0u);
    }
    EXPECT_GE(environments, 2u);
    // Every handle has given its bitmap back: the storage releases cleanly.
    EXPECT_NO_THROW(storage->release());
}

// Each light is a disc around the zenith of its map (the lighting turns the light's direction there): a
// surface facing the light receives the light's colour, one facing away receives nothing, and a wider light
// reaches further round.
TEST(FactoryEnvironmentsTest, TheLightsOfTheLightingSettingsArePresent)
{
    auto storage = open_factory_storage();
    const double towards[3] = {0.0, -1.0, 0.0};
    const double away[3] = {0.0, 1.0, 0.0};
    const double aside[3] = {1.0, 0.0, 0.0}; // 90 degrees from the light's axis
    float previous_aside = -1.0f;
    for (std::uint32_t index = 0; index < 5; ++index)
    {
        SCOPED_TRACE(index);
        const std::wstring id = light_id(index);
        ASSERT_TRUE(storage->has_environment(id));
        EXPECT_TRUE(storage->get_environment(id).m_light);
        auto map = storage->get_bitmap(id, nullptr);
        float color[3];
        map->sample(towards, identity_rotation, LOWEST_EXPONENT, color);
        for (float c : color)
            EXPECT_NEAR(c, 1.0f, 0.05f);
        map->sample(away, identity_rotation, LOWEST_EXPONENT, color);
        EXPECT_NEAR(color[0], 0.0f, 1e-4f);
        map->sample(aside, identity_rotation, LOWEST_EXPONENT, color);
        EXPECT_GT(color[0], previous_aside);
        previous_aside = color[0];
        // The sharpest level keeps the disc: full radiance on its axis.
        map->sample(towards, identity_rotation, HIGHEST_EXPONENT, color);
        EXPECT_GT(color[0], 0.99f);
    }
    EXPECT_FALSE(storage->has_environment(light_id(5)));
}

namespace
{

// Runs the renderer on the task list in the folder, with its user data and scratch files there. Returns the
// exit status and the console output.
int run_renderer(const fs::path& folder, const std::string& task_file, std::string& output)
{
    const ParvaneTest::ProgramRun run =
        ParvaneTest::run_in_folder((renderer_folder / "pvn-cmdrenderer").string(), {task_file}, folder);
    output += run.output;
    return run.status;
}

// One task: the filter rendered at 8 x 6 into a 32-bit OpenEXR file, without gamma, so that the file holds
// the linear lit colour.
std::string task(const std::string& filter, const std::string& result)
{
    return "\t<Task>\n\t\t<Image value=\"\" width=\"8\" height=\"6\"/>\n\t\t<Selection value=\"\"/>\n"
           "\t\t<Result path=\"" +
           result +
           "\" format=\"EXR\">\n"
           "\t\t\t<Options><BitDepth value=\"32\"/><ImageCompression value=\"NONE\"/></Options>\n\t\t</Result>\n"
           "\t\t<Filter value=\"" +
           filter +
           "\"/>\n\t\t<Preset value=\"0\"/>\n"
           "\t\t<Gamma><GammaValue value=\"1\"/><GammaCorrection value=\"false\"/></Gamma>\n\t</Task>\n";
}

Zelk::Graphics::BitmapRGBA_F32 read_image(const fs::path& path)
{
    Zelk::Graphics::BitmapRGBA_F32 bitmap;
    Zelk::IO::File file(path.wstring(), Zelk::IO::File::mode_read);
    try
    {
        Zelk::Graphics::load_bitmap(bitmap, file, true, Zelk::Graphics::storage_any);
    }
    catch (...)
    {
        file.release();
        throw;
    }
    file.release();
    return bitmap;
}

} // namespace

// The example lit surface (white, fully rough, flat, facing the viewer) names no environment: the renderer
// lights it with "Church". Its colour is then 0.98 times the environment's diffuse level straight ahead
// (0.96 diffuse albedo plus 0.04 specular over 2), which no render without an environment gives. Naming
// "Sky" in the filter lights it with that environment instead.
TEST(FactoryEnvironmentsTest, TheRendererLightsASurfaceWithTheDefaultEnvironment)
{
    const fs::path folder = fs::temp_directory_path() / ("pvn-factory-environments-" + std::to_string(::getpid()));
    fs::remove_all(folder);
    fs::create_directories(folder / "filters");
    const std::string filter = read_text(fs::path(PARVANE_TEST_DATA_DIR) / "../../examples/filters/LitSurface.pvxml");
    ASSERT_NE(filter.find("<Source value=\"\"/>"), std::string::npos);
    std::ofstream(folder / "filters/LitSurface.pvxml", std::ios::binary) << filter;
    std::string sky_filter = filter;
    for (std::size_t at; (at = sky_filter.find("<Source value=\"\"/>")) != std::string::npos;)
        sky_filter.replace(at, 18, "<Source value=\"Sky\"/>");
    std::ofstream(folder / "filters/LitSky.pvxml", std::ios::binary) << sky_filter;
    std::ofstream(folder / "tasks.xml", std::ios::binary) << "<?xml version=\"1.0\" encoding=\"utf-8\"?>\n<Tasks>\n" +
                                                                 task("filters/LitSurface.pvxml", "church.exr") +
                                                                 task("filters/LitSky.pvxml", "sky.exr") + "</Tasks>\n";

    std::string output;
    const int status = run_renderer(folder, "tasks.xml", output);
    EXPECT_EQ(status, 0) << output;
    EXPECT_NE(output.find("Tasks completed 2. Tasks failed 0.\n"), std::string::npos) << output;

    auto storage = open_factory_storage();
    const double ahead[3] = {0.0, 0.0, 1.0};
    for (const auto& [file, id] : {std::pair<const char*, const wchar_t*>{"church.exr", L"Church"},
                                   std::pair<const char*, const wchar_t*>{"sky.exr", L"Sky"}})
    {
        SCOPED_TRACE(file);
        ASSERT_TRUE(fs::is_regular_file(folder / file));
        float diffuse[3];
        storage->get_bitmap(id, nullptr)->sample(ahead, identity_rotation, LOWEST_EXPONENT, diffuse);
        const auto bitmap = read_image(folder / file);
        ASSERT_EQ(bitmap.get_width(), 8);
        ASSERT_EQ(bitmap.get_height(), 6);
        for (int y = 0; y < bitmap.get_height(); ++y)
            for (int x = 0; x < bitmap.get_width(); ++x)
            {
                const float* pixel = reinterpret_cast<const float*>(bitmap.get_row_data(y)) + 4 * x;
                for (int c = 0; c < 3; ++c)
                {
                    const float expected = 0.98f * diffuse[c];
                    ASSERT_GT(expected, 0.05f);
                    ASSERT_NEAR(pixel[c], expected, 0.01f * expected) << x << "," << y << " channel " << c;
                }
                ASSERT_NEAR(pixel[3], 1.0f, 1e-4f);
            }
    }
    if (!HasFailure())
        fs::remove_all(folder);
}
