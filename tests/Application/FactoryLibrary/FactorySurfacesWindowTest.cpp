// The factory surfaces in the main window: each shows the Lighting page with its own kind of lighting, and
// File > Export... writes every channel the document offers, each the command-line renderer's picture of the same
// surface and channel over the same picture; dimmer lights on the Lighting page darken the final picture alone.
#include "Application/Browser/BrowserMenuIds.h"
#include "Application/Browser/BrowserWindowFixture.h"
#include "Application/Browser/ExportAnswers.h"
#include "Application/RendererReference.h"
#include "Application/FactoryLibrary/SurfaceFiles.h"

#include "Application/Documents/Model/Document.h"
#include "Application/Panels/LightingSettingsPanel.h"

#include "Controls/Control.h"
#include "Controls/Menu.h"
#include "Controls/Widgets/Panel.h"
#include "Controls/Widgets/TabHeader.h"

#include "PVNLib/DataExchange/DataExchange.h"
#include "PVNLib/Graph/ExportChannels.h"
#include "PVNLib/Graph/LightingSettings.h"
#include "PVNLib/Rendering/RenderingManager.h"

#include "resources/tools/FactoryManifest.h"

#include <filesystem>
#include <fstream>
#include <map>
#include <sstream>
#include <string>
#include <vector>

namespace
{

using namespace ParvaneApplicationTest;
namespace fs = std::filesystem;
namespace Ids = PVN::BrowserMenuIds;

const fs::path FILTERS = fs::path(PARVANE_EXAMPLES_DIR) / "filters";

// The lighting page's kinds of lighting.
constexpr std::int32_t LEGACY_LIGHTING = 0;
constexpr std::int32_t PBR_LIGHTING = 1;
// The map type of the final, lit picture.
constexpr std::int32_t FINAL_MAP_TYPE = 0;
// Grey levels by which a picture differs where it visibly changed.
constexpr int VISIBLE_CHANGE = 8;

// A factory filter whose root is a surface: its file, relative to the examples' filters, and its text.
struct Surface
{
    std::string file;
    std::string text;
    bool pbr = false;
};

std::vector<Surface> factory_surfaces()
{
    std::vector<Surface> surfaces;
    const fs::path resources(PARVANE_RESOURCES_DIR);
    for (const FactoryManifest::Entry& entry :
         FactoryManifest::read_manifest(resources / "FactoryLibrary" / "Manifest.txt").entries)
    {
        std::stringstream text;
        text << std::ifstream(FILTERS / entry.file).rdbuf();
        const std::string filter_text = text.str();
        const int type = FactorySurfaceFiles::filter_type(filter_text);
        if (type == 1 || type == 2)
            surfaces.push_back({entry.file, filter_text, type == 2});
    }
    return surfaces;
}

// The mean of the red, green and blue values of every pixel.
double mean_brightness(const Zelk::Graphics::BitmapRGBA_U8& picture)
{
    double sum = 0;
    for (int y = 0; y < picture.get_height(); ++y)
        for (int x = 0; x < picture.get_width(); ++x)
            for (int c = 0; c < 3; ++c)
                sum += picture.get_row(y)[x].channels[c];
    return sum / (3.0 * picture.get_width() * picture.get_height());
}

// Each surface in a window of its own: File > Export... writes every tab's channels.
class FactoryLibrarySurfacesWindow : public BrowserMessagesTest, public ::testing::WithParamInterface<Surface>
{
protected:
    void SetUp() override
    {
        BrowserMessagesTest::SetUp();
        if (HasFatalFailure())
            return;
        folder = home.root() / "pictures";
        fs::create_directories(folder);
        application->get_file_format_options().set_default_format(L"PNG");
    }
    PVN::Document& document() { return *window->get_active_document(); }
    // The channels File > Export... writes: those of the document's channel set.
    PVNLib::ExportRenderingInfo::ChannelList offered_channels()
    {
        PVNLib::ExportRenderingInfo::ChannelList channels;
        document().get_rendering_manager()->get_export_channels(document().get_channels_settings(), channels);
        const std::uint64_t offered =
            document().get_channel_sets().at(static_cast<std::size_t>(document().get_channels_settings().set)).mask;
        std::erase_if(channels, [offered](const auto& channel) { return (channel.first & offered) != channel.first; });
        return channels;
    }
    bool idle()
    {
        return window->get_form().is_enabled() && !window->is_loading_image() && window->is_preview_complete();
    }
    // The pictures File > Export... wrote into a new folder, by file name, once the count stands there.
    std::map<std::string, fs::path> export_all(const std::string& name, std::size_t count)
    {
        const fs::path exported = folder / name;
        fs::create_directories(exported);
        const auto written = [&] {
            std::map<std::string, fs::path> files;
            for (const auto& entry : fs::directory_iterator(exported))
                if (entry.path().filename().string().front() != '.')
                    files[entry.path().filename().string()] = entry.path();
            return files;
        };
        ExportAnswers answers(exported, application->get_environment());
        window->get_form().get_main_menu().get_item(Ids::EXPORT)->click();
        EXPECT_TRUE(run_until([&] { return idle() && written().size() == count; }, 600, true));
        return written();
    }
    // The state of the tab of the lighting page.
    std::int32_t lighting_page_state()
    {
        PVN::LightingSettingsPanel& lighting = window->get_lighting_panel();
        auto* tabs = dynamic_cast<Controls::TabHeader*>(lighting.get_parent()->get_parent());
        EXPECT_NE(tabs, nullptr);
        std::int32_t state = Controls::TAB_HIDDEN;
        if (tabs != nullptr)
            for (const Controls::TabHeader::Tab& tab : tabs->get_tabs())
                if (tab.panel == lighting.get_parent())
                    state = tab.state;
        return state;
    }

    // Opens a 160 x 120 picture and shows the parameter's surface over it; returns the picture's path.
    fs::path show_surface_over_a_picture(const Surface& surface)
    {
        const fs::path picture = folder / "photo.png";
        write_gradient_png(picture, 160, 120);
        window->load_source_image(wide(picture), 0, false);
        EXPECT_TRUE(run_until([&] { return !window->is_loading_image(); }, 60, false));
        show_example(shown, wide(fs::path(surface.file)), L"test-surface");
        return picture;
    }

    fs::path folder;
    // The surface the window shows: it outlives the test's body, so that the window left by a failed assertion
    // still holds it when the fixture closes the window.
    PVNLib::FilterInfo shown;
};

TEST_P(FactoryLibrarySurfacesWindow, ShowsItsLightingAndExportsEveryChannelAsTheRendererRendersIt)
{
    const Surface& surface = GetParam();
    const fs::path picture = show_surface_over_a_picture(surface);
    ASSERT_FALSE(HasFailure());
    EXPECT_NE(lighting_page_state(), Controls::TAB_HIDDEN);
    EXPECT_EQ(window->get_lighting_panel().get_filter_type(), surface.pbr ? PBR_LIGHTING : LEGACY_LIGHTING);

    const PVNLib::ExportRenderingInfo::ChannelList channels = offered_channels();
    EXPECT_GE(channels.size(), 3u);
    const std::map<std::string, fs::path> files = export_all("channels", channels.size());
    ASSERT_EQ(files.size(), channels.size());
    for (const auto& [mask, info] : channels)
    {
        const std::string name = Zelk::Strings::to_utf8(document().get_display_name() + info.Suffix) + ".png";
        SCOPED_TRACE(name);
        ASSERT_EQ(files.count(name), 1u);
        const std::string map_type = std::to_string(PVNLib::ExportRenderingInfo::ExportChannelInfo::get_map_type(mask));
        const fs::path channel_file = folder / ("channel " + map_type + ".pvxml");
        std::ofstream(channel_file) << FactorySurfaceFiles::with_map_type(
            surface.text, static_cast<int>(PVNLib::ExportRenderingInfo::ExportChannelInfo::get_map_type(mask)));
        const Zelk::Graphics::BitmapRGBA_U8 reference =
            render_with_renderer(channel_file, picture, folder / ("channel " + map_type + ".png"));
        const Zelk::Graphics::BitmapRGBA_U8 written = read_picture(files.at(name));
        EXPECT_EQ(std::make_pair(written.get_width(), written.get_height()), std::make_pair(160, 120));
        EXPECT_LE(largest_difference(written, reference), 1);
    }
    window->leave_filter();
    EXPECT_TRUE(take_messages().empty());
}

// The lighting page relights the surface: the same surface under dimmer lights (every light, the ambient light
// and the environment at a quarter) exports a darker final picture, and every other channel as before, since they
// are the surface's own maps and no light reaches them.
TEST_P(FactoryLibrarySurfacesWindow, TheLightingPageRelightsTheFinalPictureAndNoOtherChannel)
{
    const Surface& surface = GetParam();
    show_surface_over_a_picture(surface);
    ASSERT_FALSE(HasFailure());

    const PVNLib::ExportRenderingInfo::ChannelList channels = offered_channels();
    const std::map<std::string, fs::path> before = export_all("before", channels.size());
    ASSERT_EQ(before.size(), channels.size());

    constexpr double DIMMED = 0.25;
    const auto dim = [](PVNLib::LightingColor& colour) {
        colour.red *= DIMMED;
        colour.green *= DIMMED;
        colour.blue *= DIMMED;
    };
    PVN::LightingSettingsPanel& lighting = window->get_lighting_panel();
    PVNLib::LightingSettings settings;
    lighting.get_lighting_settings(settings);
    for (PVNLib::AreaLight& light : settings.m_lights)
        dim(light.m_color);
    dim(settings.m_ambient_light);
    settings.m_environment.m_brightness *= DIMMED;
    lighting.set_lighting_settings(settings, false);
    Controls::ControlNotificationEventArgs report(&lighting);
    lighting.m_on_change.raise(report);
    ASSERT_TRUE(run_until([&] { return idle(); }, 120, false));
    const std::map<std::string, fs::path> after = export_all("after", channels.size());
    ASSERT_EQ(after.size(), channels.size());

    for (const auto& [mask, info] : channels)
    {
        const std::string name = Zelk::Strings::to_utf8(document().get_display_name() + info.Suffix) + ".png";
        SCOPED_TRACE(name);
        ASSERT_EQ(before.count(name), 1u);
        ASSERT_EQ(after.count(name), 1u);
        const Zelk::Graphics::BitmapRGBA_U8 lit = read_picture(before.at(name));
        const Zelk::Graphics::BitmapRGBA_U8 relit = read_picture(after.at(name));
        if (PVNLib::ExportRenderingInfo::ExportChannelInfo::get_map_type(mask) == FINAL_MAP_TYPE)
        {
            EXPECT_GT(largest_difference(lit, relit), VISIBLE_CHANGE)
                << "the final picture does not follow the lighting page";
            EXPECT_LT(mean_brightness(relit), mean_brightness(lit)) << "dimmer lights give no darker picture";
        }
        else
        {
            EXPECT_EQ(largest_difference(lit, relit), 0) << "a channel other than the final picture follows the lights";
        }
    }
    window->leave_filter();
    EXPECT_TRUE(take_messages().empty());
}

INSTANTIATE_TEST_SUITE_P(, FactoryLibrarySurfacesWindow, ::testing::ValuesIn(factory_surfaces()),
                         [](const ::testing::TestParamInfo<Surface>& info) {
                             return fs::path(info.param.file).stem().string();
                         });

} // namespace
