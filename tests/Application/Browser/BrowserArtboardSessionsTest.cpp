// Each artboard of a project keeps its own filter settings: two artboards on one 1200 x 800 picture with the
// same project filter at two sizes are saved, the program starts again, the project is reopened (each artboard's
// picture loads into its own tab, with its own size), and File >
// Export writes each artboard and a plain picture tab, all reduced in their previews, at their pictures' size
// with the command-line renderer's pixels of the same filter and settings.
#include "Application/Browser/BrowserMenuIds.h"
#include "Application/Browser/BrowserWindowFixture.h"
#include "Application/Browser/ExportAnswers.h"
#include "Application/DialogTestSupport.h"
#include "Application/RendererReference.h"

#include "Application/Browser/Logic/ArtboardsMenu.h"
#include "Application/Documents/Model/Artboard.h"
#include "Application/Documents/Model/ArtboardFilterState.h"
#include "Application/Documents/Model/Document.h"
#include "Application/Documents/Model/XProject.h"
#include "Application/Panels/FilterControls.h"

#include "Controls/Menu.h"
#include "Controls/Widgets/ValueControl.h"

#include "PVNCommon/FileFormatOptions.h"

#include "PVNLib/DataExchange/DataExchange.h"
#include "PVNLib/Graph/ExportChannels.h"
#include "PVNLib/Library/ProjectRoot.h"
#include "PVNLib/Rendering/RenderingManager.h"

#include <filesystem>
#include <fstream>
#include <sstream>

namespace
{

using namespace ParvaneApplicationTest;
namespace fs = std::filesystem;

const fs::path BLUR = fs::path(PARVANE_EXAMPLES_DIR) / "filters" / "blurs" / "Blur.pvxml";

class BrowserArtboardSessionsTest : public BrowserMessagesTest
{
protected:
    void SetUp() override
    {
        BrowserMessagesTest::SetUp();
        if (HasFatalFailure())
            return;
        set_runners();
        project_path = home.root() / "Sizes.pvproj";
        pictures = home.root() / "pictures";
        fs::create_directories(pictures);
    }
    void set_runners()
    {
        window->set_artboard_properties_runner([this](PVN::Artboard& artboard, bool) {
            if (edit)
                edit(artboard);
            return true;
        });
        window->set_project_path_chooser([this](bool, const std::wstring&) { return wide(project_path); });
    }
    // The program ends and starts again over the same home.
    void restart()
    {
        window->release();
        window.reset();
        application->release();
        application.reset();
        application = std::make_unique<PVN::LocalApplication>(PVN::LocalApplication::Interface::none);
        window = std::make_unique<PVN::FilterBrowserForm>(nullptr, PVN::ServicesHost::get(),
                                                          PVN::LocalApplication::get_instance());
        set_runners();
    }
    PVN::XProject& project() { return *application->get_project(); }
    PVNLib::FilterCategory& project_folder()
    {
        return *static_cast<PVNLib::FilterCategoryProjectRoot*>(storage().get_project_root())->get_default_category();
    }
    bool idle()
    {
        return window->get_form().is_enabled() && !window->is_loading_image() && window->is_preview_complete();
    }
    PVN::Artboard& add_artboard(const std::wstring& name, std::uint32_t image)
    {
        edit = [=](PVN::Artboard& artboard) {
            artboard.set_name(name);
            artboard.set_size(1200, 800);
            artboard.set_image(image);
        };
        window->run_artboards_command(PVN::ArtboardsMenu::NEW_ARTBOARD);
        edit = nullptr;
        EXPECT_TRUE(run_until([&] { return !window->is_loading_image(); }, 60, false));
        return *project().get_artboards().back();
    }
    // The renderer's picture of the blur with the size factor over the picture.
    Zelk::Graphics::BitmapRGBA_U8 reference(double size_factor, const fs::path& picture, const std::string& name)
    {
        std::stringstream text;
        text << std::ifstream(BLUR).rdbuf();
        std::ostringstream factor;
        factor.precision(17);
        factor << "size_factor=\"" << size_factor << "\"";
        const fs::path filter = pictures / (name + ".pvxml");
        std::string saved = text.str();
        const std::size_t at = saved.find("size_factor=\"");
        EXPECT_NE(at, std::string::npos);
        if (at != std::string::npos)
            saved.replace(at, saved.find('"', at + 13) + 1 - at, factor.str());
        std::ofstream(filter) << saved;
        return render_with_renderer(filter, picture, pictures / (name + ".png"));
    }

    std::function<void(PVN::Artboard&)> edit;
    fs::path project_path;
    fs::path pictures;
};

TEST_F(BrowserArtboardSessionsTest, EachArtboardKeepsItsOwnSettingsThroughSaveRestartAndExport)
{
    window->new_project();
    const std::uint32_t image_id = 2001;
    const fs::path source = fs::path(project().get_images_folder()) / "2001.png";
    write_gradient_png(source, 1200, 800);
    const fs::path picture = pictures / "photo.png";
    fs::copy_file(source, picture);
    project().add_image(image_id, L"photo.png", 1200, 800, fs::file_size(source));

    // The user's blur, imported into the project for the first artboard and chosen for the second.
    PVNLib::FilterInfo loaded;
    PVNLib::Version version;
    ASSERT_EQ(loaded.load(BLUR.wstring(), version), PVNLib::FILTER_READ_OK);
    PVNLib::FilterInfo* mine = storage().save_filter(PVNLib::clone_filter_info(loaded), nullptr, my_filters());
    window->rebuild_category_tree();
    add_artboard(L"Wide", image_id);
    window->choose_artboard_filter();
    ASSERT_TRUE(window->select_category(my_filters()));
    window->fill_filter_list(mine);
    window->select_filter(mine);
    window->import_chosen_filter();
    ASSERT_TRUE(run_until([&] { return idle(); }, 120, false));
    ASSERT_EQ(project_folder().get_filters_count(false), 1u);
    PVNLib::FilterInfo* copy = project_folder().get_filters().front();
    ASSERT_EQ(window->get_active_document()->get_filter(), copy);

    add_artboard(L"Narrow", image_id);
    window->choose_artboard_filter();
    ASSERT_EQ(window->get_current_category(), &project_folder());
    window->fill_filter_list(copy);
    window->select_filter(copy);
    window->import_chosen_filter();
    ASSERT_TRUE(run_until([&] { return idle(); }, 120, false));
    ASSERT_EQ(window->get_active_document()->get_filter(), copy);
    ASSERT_TRUE(window->get_active_document()->get_data_exchange()->is_proxy_mode());
    // Settings > Size: half the size on this artboard only.
    Controls::ValueControl& size = window->get_filter_controls().get_size_control();
    size.set_real_value(window->get_active_document()->get_rendering_manager()->get_settings(false).size * 0.5);
    size.raise_change_event();
    ASSERT_TRUE(run_until([&] { return idle(); }, 120, false));

    ASSERT_TRUE(window->save_project(false));
    EXPECT_FALSE(project().is_modified());
    restart();
    ASSERT_TRUE(window->open_project_file(wide(project_path)));
    ASSERT_TRUE(run_until([&] { return idle(); }, 120, false));
    ASSERT_EQ(project().get_artboards().size(), 2u);
    PVN::Artboard& wide_board = *project().get_artboards()[0];
    PVN::Artboard& narrow_board = *project().get_artboards()[1];
    ASSERT_NE(wide_board.get_filter(), nullptr);
    const std::wstring id = wide_board.get_filter_id();
    ASSERT_EQ(wide_board.get_filters_data().count(id), 1u);
    ASSERT_EQ(narrow_board.get_filters_data().count(id), 1u);
    const double wide_factor = wide_board.get_filters_data().at(id).get_settings().m_size_factor;
    const double narrow_factor = narrow_board.get_filters_data().at(id).get_settings().m_size_factor;
    EXPECT_NEAR(narrow_factor, 2 * wide_factor, 1e-6);
    ASSERT_NE(wide_board.get_document(), nullptr);
    ASSERT_NE(narrow_board.get_document(), nullptr);
    EXPECT_TRUE(narrow_board.get_document()->get_data_exchange()->is_proxy_mode());

    // A plain tab on the same picture with the library copy of the blur beside them.
    window->new_tab();
    window->load_source_image(wide(picture), 0, false);
    ASSERT_TRUE(run_until([&] { return !window->is_loading_image(); }, 60, false));
    PVNLib::FilterInfo* user_blur = my_filters()->get_filters().front();
    window->select_filter(user_blur);
    ASSERT_TRUE(run_until([&] { return idle(); }, 120, false));
    ASSERT_TRUE(window->get_active_document()->get_data_exchange()->is_proxy_mode());

    const fs::path exported = home.root() / "exported";
    fs::create_directories(exported);
    application->get_file_format_options().set_default_format(L"PNG");
    {
        ExportAnswers answers(exported, application->get_environment());
        window->export_images();
        // Written through hidden temporaries: done when three pictures stand in the folder.
        const auto written = [&] {
            std::size_t count = 0;
            for (const auto& entry : fs::directory_iterator(exported))
                count += entry.path().filename().string().front() != '.';
            return count;
        };
        ASSERT_TRUE(run_until([&] { return idle() && written() == 3; }, 300, true));
    }
    const Zelk::Graphics::BitmapRGBA_U8 at_wide = reference(wide_factor, picture, "wide");
    const Zelk::Graphics::BitmapRGBA_U8 at_narrow = reference(narrow_factor, picture, "narrow");
    ASSERT_GT(largest_difference(at_wide, at_narrow), 8);
    std::map<std::string, fs::path> files;
    for (const auto& entry : fs::directory_iterator(exported))
        files[entry.path().stem().string()] = entry.path();
    ASSERT_EQ(files.size(), 3u);
    for (const auto& [name, file] : files)
    {
        SCOPED_TRACE(name);
        const Zelk::Graphics::BitmapRGBA_U8 written = read_picture(file);
        EXPECT_EQ(std::make_pair(written.get_width(), written.get_height()), std::make_pair(1200, 800));
        EXPECT_LE(largest_difference(written, name.rfind("Narrow", 0) == 0 ? at_narrow : at_wide), 1);
    }
    EXPECT_TRUE(take_messages().empty());
}

// A tab without a filter in front: File > Export... still offers the tab behind it, and writes its picture's size
// with the renderer's pixels.
// A project's filter chosen again on its artboard offers the channels that the artboard keeps for it.
TEST_F(BrowserArtboardSessionsTest, AProjectFilterOffersTheChannelsItsArtboardKeeps)
{
    window->new_project();
    const std::uint32_t image_id = 2001;
    const fs::path source = fs::path(project().get_images_folder()) / "2001.png";
    write_gradient_png(source, 1200, 800);
    project().add_image(image_id, L"photo.png", 1200, 800, fs::file_size(source));
    PVNLib::FilterInfo loaded;
    PVNLib::Version version;
    ASSERT_EQ(loaded.load(std::wstring(PARVANE_EXAMPLES_DIR) + L"/filters/LitSurface.pvxml", version),
              PVNLib::FILTER_READ_OK);
    PVNLib::FilterInfo* mine = storage().save_filter(PVNLib::clone_filter_info(loaded), nullptr, my_filters());
    window->rebuild_category_tree();
    add_artboard(L"Lit", image_id);
    window->choose_artboard_filter();
    ASSERT_TRUE(window->select_category(my_filters()));
    window->fill_filter_list(mine);
    window->select_filter(mine);
    window->import_chosen_filter();
    ASSERT_TRUE(run_until([&] { return idle(); }, 120, false));
    PVNLib::FilterInfo* copy = project_folder().get_filters().front();
    PVN::Document& document = *window->get_active_document();
    ASSERT_EQ(document.get_filter(), copy);
    const auto entry = [&]() -> PVN::Document::ChannelSet& {
        return document.get_channel_sets().at(static_cast<std::size_t>(document.get_channels_settings().set));
    };
    PVNLib::ExportRenderingInfo::ChannelList channels;
    document.get_rendering_manager()->get_export_channels(channels);
    ASSERT_GE(channels.size(), 3u);
    const std::uint64_t shown = entry().current;
    const std::uint64_t offered = entry().mask;

    // Left, the filter's state goes to the artboard: the channels offered.
    window->select_filter(mine);
    ASSERT_TRUE(run_until([&] { return idle(); }, 120, false));
    PVN::Artboard& board = *project().get_artboards().back();
    ASSERT_EQ(board.get_filters_data().count(copy->get_offline_id()), 1u);
    PVN::ArtboardFilterState& kept = board.get_filters_data().at(copy->get_offline_id());
    EXPECT_EQ(kept.get_channels_mask(), offered);

    // An artboard that keeps fewer channels (as a project file may) offers those.
    std::uint64_t fewer = shown;
    for (const auto& [channel, info] : channels)
        if (channel != shown && fewer == shown)
            fewer |= channel;
    ASSERT_NE(fewer, offered);
    kept.set_channels_mask(static_cast<std::uint32_t>(fewer));
    window->select_filter(copy);
    EXPECT_EQ(entry().mask, fewer);
    EXPECT_EQ(entry().current, shown);
    ASSERT_TRUE(run_until([&] { return idle(); }, 120, false));
}

TEST_F(BrowserArtboardSessionsTest, ExportOffersTheTabsBehindATabWithoutAFilter)
{
    const fs::path picture = pictures / "photo.png";
    write_gradient_png(picture, 1200, 800);
    window->load_source_image(wide(picture), 0, false);
    ASSERT_TRUE(run_until([&] { return !window->is_loading_image(); }, 60, false));
    PVNLib::FilterInfo blur;
    show_example(blur, L"blurs/Blur.pvxml", L"BlurExport");
    ASSERT_TRUE(window->get_active_document()->get_data_exchange()->is_proxy_mode());
    window->new_tab();
    ASSERT_EQ(window->get_active_document()->get_filter(), nullptr);
    Controls::MenuItem* item = window->get_form().get_main_menu().get_item(PVN::BrowserMenuIds::EXPORT);
    ASSERT_TRUE(item->is_enabled());

    const fs::path exported = home.root() / "exported";
    fs::create_directories(exported);
    application->get_file_format_options().set_default_format(L"PNG");
    const auto written = [&] {
        std::vector<fs::path> files;
        for (const auto& entry : fs::directory_iterator(exported))
            if (entry.path().filename().string().front() != '.')
                files.push_back(entry.path());
        return files;
    };
    {
        ExportAnswers answers(exported, application->get_environment());
        item->click();
        // The tab in front has no preview to finish.
        ASSERT_TRUE(run_until([&] { return window->get_form().is_enabled() && written().size() == 1; }, 300, true));
    }
    const Zelk::Graphics::BitmapRGBA_U8 saved = read_picture(written().front());
    EXPECT_EQ(std::make_pair(saved.get_width(), saved.get_height()), std::make_pair(1200, 800));
    EXPECT_LE(largest_difference(saved, render_with_renderer(BLUR, picture, pictures / "reference.png")), 1);
    EXPECT_TRUE(take_messages().empty());
}

} // namespace
