// What File > Export... writes from documents larger than the reduced preview: an artboard many times the
// preview's size is written at its own size at either preview size, and every channel of a lit surface is
// written at its picture's size; each file equals the command-line renderer's picture of the same filter and
// channel over the same picture.
#include "Application/Browser/BrowserMenuIds.h"
#include "Application/Browser/BrowserWindowFixture.h"
#include "Application/Browser/ExportAnswers.h"
#include "Application/RendererReference.h"

#include "Application/Browser/Logic/ArtboardsMenu.h"
#include "Application/Documents/Model/Artboard.h"
#include "Application/Documents/Model/Document.h"
#include "Application/Documents/Model/XProject.h"

#include "Application/Documents/Views/DocumentView.h"
#include "Application/Documents/Views/DocumentsViewControl.h"

#include "Controls/Menu.h"
#include "Controls/Preview/FilterPreview.h"

#include "PVNCommon/FileFormatOptions.h"

#include "PVNLib/DataExchange/DataExchange.h"
#include "PVNLib/Graph/ExportChannels.h"
#include "PVNLib/Imaging/ResultBitmapCache.h"
#include "PVNLib/Rendering/RenderingManager.h"

#include <QTimer>

#include <algorithm>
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

// The artboard; the sanitizers' builds render and compare many times slower, and take a smaller one that
// is still many times the preview.
#if defined(__SANITIZE_ADDRESS__) || defined(__SANITIZE_THREAD__)
constexpr int ARTBOARD_SIDE = 3000;
#else
constexpr int ARTBOARD_SIDE = 8000;
#endif

class BrowserFullSizeExportTest : public BrowserMessagesTest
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
    bool reduced() { return document().get_data_exchange()->is_proxy_mode(); }
    // The size of the result the preview shows.
    std::pair<int, int> rendered_size()
    {
        const PVNLib::BitmapCache::Size size =
            document().get_result_cache(document().get_current_channel())->get_wrap_size();
        return {size.width, size.height};
    }
    bool idle()
    {
        return window->get_form().is_enabled() && !window->is_loading_image() && window->is_preview_complete();
    }
    // The pictures File > Export... wrote into a new folder, by file name; a run is done when the count stands
    // there (each file is written through a hidden temporary).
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

    // The filter the test shows; it outlives the window.
    PVNLib::FilterInfo filter;
    fs::path folder;
};

// A blank artboard of many times the preview's size under a checker, whose edges fall where the reduced preview
// has none: exported from the reduced preview and from the actual one, each file has the artboard's size and the
// renderer's pixels, and the preview keeps the size it had.
TEST_F(BrowserFullSizeExportTest, AnArtboardLargerThanThePreviewIsExportedAtItsSizeFromEitherPreviewSize)
{
    window->set_artboard_properties_runner([](PVN::Artboard& artboard, bool) {
        artboard.set_name(L"Large");
        artboard.set_size(ARTBOARD_SIDE, ARTBOARD_SIDE);
        return true;
    });
    window->new_project();
    window->run_artboards_command(PVN::ArtboardsMenu::NEW_ARTBOARD);
    ASSERT_TRUE(run_until([&] { return !window->is_loading_image(); }, 60, false));
    ASSERT_NE(document().get_artboard(), nullptr);
    show_example(filter, L"patterns/CheckerDefault.pvxml", L"CheckerExport");
    ASSERT_TRUE(reduced());
    const std::pair<int, int> preview = rendered_size();
    ASSERT_LT(preview.first * 4, ARTBOARD_SIDE);

    const Zelk::Graphics::BitmapRGBA_U8 reference = render_blank_with_renderer(
        FILTERS / "patterns" / "CheckerDefault.pvxml", ARTBOARD_SIDE, ARTBOARD_SIDE, folder / "reference.png");
    ASSERT_EQ(reference.get_width(), ARTBOARD_SIDE);
    struct Case
    {
        const char* name;
        std::uint32_t command;
        bool reduced;
    };
    for (const Case& test : {Case{"reduced", Ids::PREVIEW_REDUCED, true}, Case{"actual", Ids::PREVIEW_ACTUAL, false}})
    {
        SCOPED_TRACE(test.name);
        window->get_form().get_main_menu().get_item(test.command)->click();
        ASSERT_TRUE(run_until([&] { return idle(); }, 600, false));
        ASSERT_EQ(reduced(), test.reduced);
        const std::pair<int, int> shown = rendered_size();
        const std::map<std::string, fs::path> files = export_all(test.name, 1);
        ASSERT_EQ(files.size(), 1u);
        EXPECT_EQ(files.begin()->first, "Large.png");
        const Zelk::Graphics::BitmapRGBA_U8 written = read_picture(files.begin()->second);
        EXPECT_EQ(std::make_pair(written.get_width(), written.get_height()),
                  std::make_pair(ARTBOARD_SIDE, ARTBOARD_SIDE));
        EXPECT_LE(largest_difference(written, reference), 1);
        EXPECT_EQ(reduced(), test.reduced);
        EXPECT_TRUE(run_until([&] { return idle(); }, 600, false));
        EXPECT_EQ(rendered_size(), shown);
    }
    EXPECT_TRUE(take_messages().empty());
}

// An artboard's preview at its fit zoom is exported: the run renders it at full size meanwhile, and the preview
// shows the whole artboard throughout, at the zoom that fits it; the artboard keeps the zoom it stored.
TEST_F(BrowserFullSizeExportTest, AnExportedArtboardsPreviewKeepsShowingTheWholeArtboard)
{
    window->set_artboard_properties_runner([](PVN::Artboard& artboard, bool) {
        artboard.set_name(L"Framed");
        artboard.set_size(3000, 3000);
        return true;
    });
    window->new_project();
    window->run_artboards_command(PVN::ArtboardsMenu::NEW_ARTBOARD);
    ASSERT_TRUE(run_until([&] { return !window->is_loading_image(); }, 60, false));
    PVN::Artboard* artboard = document().get_artboard();
    ASSERT_NE(artboard, nullptr);
    show_example(filter, L"patterns/CheckerDefault.pvxml", L"CheckerFramed");
    ASSERT_TRUE(reduced());
    Controls::FilterPreview& preview = *window->get_documents_view().find_view(&document())->get_preview();
    preview.zoom_to_fit();
    ASSERT_TRUE(run_until([&] { return idle(); }, 600, false));
    ASSERT_NE(preview.get_zoom_factor(), 1);
    const int stored = artboard->get_ui_settings().PreviewZoomFactor;
    // Watched while the run's modal windows run.
    std::vector<int> unfitted;
    QTimer watch;
    QObject::connect(&watch, &QTimer::timeout, [&] {
        if (preview.get_zoom_factor() != preview.compute_fit_zoom())
            unfitted.push_back(preview.get_zoom_factor());
    });
    watch.start(2);
    const std::map<std::string, fs::path> files = export_all("framed", 1);
    watch.stop();
    EXPECT_EQ(files.size(), 1u);
    EXPECT_EQ(unfitted, std::vector<int>());
    EXPECT_EQ(preview.get_zoom_factor(), preview.compute_fit_zoom());
    EXPECT_EQ(artboard->get_ui_settings().PreviewZoomFactor, stored);
    EXPECT_TRUE(take_messages().empty());
}

// An artboard's preview framed at actual pixels is exported: from the reduced preview the run zooms it to fit the
// full-size picture, and it still fits it once the run is over; from the actual preview the framing stays.
TEST_F(BrowserFullSizeExportTest, AnExportFromTheReducedPreviewZoomsThePreviewToFit)
{
    window->set_artboard_properties_runner([](PVN::Artboard& artboard, bool) {
        artboard.set_name(L"Zoomed");
        artboard.set_size(3000, 3000);
        return true;
    });
    window->new_project();
    window->run_artboards_command(PVN::ArtboardsMenu::NEW_ARTBOARD);
    ASSERT_TRUE(run_until([&] { return !window->is_loading_image(); }, 60, false));
    ASSERT_NE(document().get_artboard(), nullptr);
    show_example(filter, L"patterns/CheckerDefault.pvxml", L"CheckerZoomed");
    Controls::FilterPreview& preview = *window->get_documents_view().find_view(&document())->get_preview();
    struct Case
    {
        const char* name;
        std::uint32_t command;
        bool fitted;
    };
    for (const Case& test : {Case{"reduced", Ids::PREVIEW_REDUCED, true}, Case{"actual", Ids::PREVIEW_ACTUAL, false}})
    {
        SCOPED_TRACE(test.name);
        window->get_form().get_main_menu().get_item(test.command)->click();
        ASSERT_TRUE(run_until([&] { return idle(); }, 600, false));
        preview.set_zoom(1);
        ASSERT_NE(preview.compute_fit_zoom(), 1);
        // The zoom the preview shows while the window is disabled: the export dialog, then the run.
        std::vector<int> zooms;
        QTimer watch;
        QObject::connect(&watch, &QTimer::timeout, [&] {
            if (!window->get_form().is_enabled())
                zooms.push_back(preview.get_zoom_factor() == preview.compute_fit_zoom() ? 0
                                                                                        : preview.get_zoom_factor());
        });
        watch.start(2);
        EXPECT_EQ(export_all(test.name, 1).size(), 1u);
        watch.stop();
        // Fitted shows as 0. The export dialog runs at the zoom the user chose; from the run's start the reduced
        // case fits, and the actual one keeps that zoom throughout.
        ASSERT_FALSE(zooms.empty());
        const auto fitted_from = std::find(zooms.begin(), zooms.end(), 0);
        EXPECT_EQ(fitted_from != zooms.end(), test.fitted);
        EXPECT_TRUE(std::all_of(zooms.begin(), fitted_from, [](int zoom) { return zoom == 1; }));
        EXPECT_TRUE(std::all_of(fitted_from, zooms.end(), [](int zoom) { return zoom == 0; }));
        EXPECT_EQ(preview.get_zoom_factor() == preview.compute_fit_zoom(), test.fitted);
    }
    EXPECT_TRUE(take_messages().empty());
}

// The lit surface over a picture larger than the preview, every channel it offers exported from the reduced
// preview: each file has the picture's size and the pixels of the renderer's render of that channel (the preset's
// map type names it).
TEST_F(BrowserFullSizeExportTest, EveryChannelOfALitSurfaceIsTheRenderersChannelAtThePicturesSize)
{
    const fs::path picture = folder / "photo.png";
    write_gradient_png(picture, 1200, 800);
    window->load_source_image(wide(picture), 0, false);
    ASSERT_TRUE(run_until([&] { return !window->is_loading_image(); }, 60, false));
    show_example(filter, L"LitSurface.pvxml", L"LitSurfaceExport");
    ASSERT_TRUE(reduced());
    PVNLib::ExportRenderingInfo::ChannelList channels;
    document().get_rendering_manager()->get_export_channels(document().get_channels_settings(), channels);
    const std::uint64_t offered =
        document().get_channel_sets().at(static_cast<std::size_t>(document().get_channels_settings().set)).mask;
    std::erase_if(channels, [offered](const auto& channel) { return (channel.first & offered) != channel.first; });
    ASSERT_GE(channels.size(), 3u);

    const std::map<std::string, fs::path> files = export_all("channels", channels.size());
    ASSERT_EQ(files.size(), channels.size());
    std::stringstream text;
    text << std::ifstream(FILTERS / "LitSurface.pvxml").rdbuf();
    const std::string filter_text = text.str();
    const std::size_t map_type = filter_text.find("map_type=\"0\"");
    ASSERT_NE(map_type, std::string::npos);
    std::vector<Zelk::Graphics::BitmapRGBA_U8> distinct;
    for (const auto& [mask, info] : channels)
    {
        const std::string name = Zelk::Strings::to_utf8(document().get_display_name() + info.Suffix) + ".png";
        SCOPED_TRACE(name);
        ASSERT_EQ(files.count(name), 1u);
        const int type = PVNLib::ExportRenderingInfo::ExportChannelInfo::get_map_type(mask);
        std::string channel_filter = filter_text;
        channel_filter.replace(map_type, 12, "map_type=\"" + std::to_string(type) + "\"");
        const fs::path channel_file = folder / ("channel " + std::to_string(type) + ".pvxml");
        std::ofstream(channel_file) << channel_filter;
        const Zelk::Graphics::BitmapRGBA_U8 reference =
            render_with_renderer(channel_file, picture, folder / ("channel " + std::to_string(type) + ".png"));
        const Zelk::Graphics::BitmapRGBA_U8 written = read_picture(files.at(name));
        EXPECT_EQ(std::make_pair(written.get_width(), written.get_height()), std::make_pair(1200, 800));
        EXPECT_LE(largest_difference(written, reference), 1);
        const auto alike = [&](const Zelk::Graphics::BitmapRGBA_U8& other) {
            return largest_difference(written, other) <= 8;
        };
        if (std::none_of(distinct.begin(), distinct.end(), alike))
            distinct.push_back(written);
    }
    // The renderer was asked for each channel: some of the surface's channels are flat alike, most are not.
    EXPECT_GE(distinct.size(), 4u);
    EXPECT_TRUE(reduced());
    EXPECT_TRUE(take_messages().empty());
}

} // namespace
