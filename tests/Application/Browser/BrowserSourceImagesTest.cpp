// The main window's source images offscreen: an image file loaded into the active document, the recent list and
// its refusals, a selection of another size, and a load whose start fails leaving the window usable.
#include "Application/Browser/BrowserWindowFixture.h"
#include "Application/Browser/LoadCancelClick.h"

#include "Application/Documents/Model/Document.h"
#include "Application/Documents/Views/DocumentView.h"
#include "Application/Documents/Views/DocumentsViewControl.h"
#include "Application/Panels/FilterControls.h"

#include "Application/Browser/BrowserMenuIds.h"

#include "Controls/Menu.h"
#include "Controls/Preview/FilterPreview.h"
#include "Controls/Widgets/PushButton.h"
#include "Controls/Widgets/ValueControl.h"

#include "PVNCommon/Preferences/Preferences.h"
#include "PVNCommon/StandardImages.h"

#include "PVNLib/DataExchange/DataExchange.h"
#include "PVNLib/Filters/FilterInfo.h"
#include "PVNLib/Rendering/RenderingManager.h"

#include "Zelk_Core/HandlerGuard.h"
#include "Zelk_Graphics/ImageFile.h"
#include "Zelk_IO/File.h"

#include <filesystem>
#include <fstream>
#include <memory>
#include <string>
#include <vector>

namespace
{

namespace fs = std::filesystem;
namespace G = Zelk::Graphics;
using ParvaneApplicationTest::wide;

void write_png(const fs::path& path, int width, int height)
{
    G::BitmapRGBA_U8 bitmap(width, height);
    for (int y = 0; y < height; ++y)
        for (int x = 0; x < width; ++x)
            bitmap.get_row(y)[x] = {{static_cast<std::uint8_t>(x), static_cast<std::uint8_t>(y), 7, 255}};
    Zelk::IO::File file(wide(path), Zelk::IO::File::mode_create);
    G::write_png(bitmap, file, G::png_rgba, G::png_channel_8_bits, G::png_compression_default);
    file.release();
}

class BrowserSourceImagesTest : public ParvaneApplicationTest::BrowserMessagesTest
{
protected:
    std::pair<std::int32_t, std::int32_t> image_size()
    {
        std::int32_t width = 0;
        std::int32_t height = 0;
        window->get_active_document()->get_data_exchange()->get_image_size(width, height);
        return {width, height};
    }
    const std::list<std::wstring>& recent() { return application->get_preferences().get_recent_images(); }
    bool load(const fs::path& path, std::int32_t target, bool add_to_recent)
    {
        window->load_source_image(wide(path), target, add_to_recent);
        return run_until([&] { return !window->is_loading_image(); }, 30, false);
    }

    // A filter shown in the window outlives the test's body: the window lets go of it only when it is released.
    PVNLib::FilterInfo shown;
    std::vector<std::unique_ptr<PVNLib::FilterInfo>> kept;
};

TEST_F(BrowserSourceImagesTest, AnImageFileBecomesTheSourceAndJoinsTheRecentImages)
{
    ASSERT_NE(window->get_active_document(), nullptr);
    const fs::path picture = home.root() / "picture.png";
    write_png(picture, 37, 21);
    window->load_source_image(wide(picture), 0, true);
    // The window waits while the loader reads.
    EXPECT_TRUE(window->is_loading_image());
    EXPECT_FALSE(window->get_form().is_enabled());
    ASSERT_TRUE(run_until([&] { return !window->is_loading_image(); }, 30, false));
    EXPECT_TRUE(window->get_form().is_enabled());
    EXPECT_EQ(image_size(), std::make_pair(37, 21));
    EXPECT_EQ(window->get_active_document()->get_standard_image_id(), wide(picture));
    ASSERT_FALSE(recent().empty());
    EXPECT_EQ(recent().front(), wide(picture));
    EXPECT_TRUE(take_messages().empty());

    // A selection must have the image's size; the old one stays and the window goes on.
    const fs::path small = home.root() / "small.png";
    write_png(small, 5, 5);
    ASSERT_TRUE(load(small, 1, false));
    EXPECT_EQ(take_messages(), std::vector<std::wstring>{
                                   L"The selection must have the same dimensions as the main image, 37x21 pixels."});
    EXPECT_FALSE(window->get_active_document()->get_data_exchange()->has_mask());
    EXPECT_TRUE(window->get_form().is_enabled());
}

// The Built-In Previews submenu marks the built-in picture shown and, with Use Transparency, its kind; a picture
// file leaves no built-in item marked.
TEST_F(BrowserSourceImagesTest, TheBuiltInPreviewsMenuMarksThePictureShownAndItsKind)
{
    namespace Ids = PVN::BrowserMenuIds;
    Controls::MainMenu& menu = window->get_form().get_main_menu();
    const auto checked_items = [&] {
        std::vector<std::uint32_t> checked;
        for (std::uint32_t id = Ids::BUILT_IN_PREVIEWS_FIRST;
             id < Ids::BUILT_IN_PREVIEWS_FIRST + PVN::get_opaque_standard_image_list().size(); ++id)
            if (const Controls::MenuItem* item = menu.get_item(id); item != nullptr && item->is_checked())
                checked.push_back(id);
        return checked;
    };
    ASSERT_GE(PVN::get_transparent_standard_image_list().size(), 2u);
    ASSERT_NE(menu.get_item(Ids::USE_TRANSPARENCY), nullptr);
    const fs::path picture = home.root() / "picture.png";
    write_png(picture, 37, 21);
    const struct
    {
        std::wstring id;
        std::vector<std::uint32_t> checked;
        bool transparency;
    } cases[] = {
        {PVN::get_transparent_standard_image_list()[1].id, {Ids::BUILT_IN_PREVIEWS_FIRST + 1}, true},
        {PVN::get_opaque_standard_image_list()[0].id, {Ids::BUILT_IN_PREVIEWS_FIRST}, false},
        {wide(picture), {}, false},
    };
    for (const auto& entry : cases)
    {
        window->load_source_image(entry.id, 0, false);
        ASSERT_TRUE(run_until([&] { return !window->is_loading_image(); }, 30, false));
        ASSERT_EQ(window->get_active_document()->get_standard_image_id(), entry.id);
        EXPECT_EQ(checked_items(), entry.checked) << entry.id;
        EXPECT_EQ(menu.get_item(Ids::USE_TRANSPARENCY)->is_checked(), entry.transparency) << entry.id;
    }
}

// Use Transparency swaps a built-in picture for the one at its item's place in the other list, and only toggles its
// mark over a picture file; a built-in picture without a marked item is refused.
TEST_F(BrowserSourceImagesTest, UseTransparencySwapsTheBuiltInPictureAtItsItemsPlace)
{
    namespace Ids = PVN::BrowserMenuIds;
    const std::vector<PVN::StandardImageListEntry>& opaque = PVN::get_opaque_standard_image_list();
    const std::vector<PVN::StandardImageListEntry>& transparent = PVN::get_transparent_standard_image_list();
    ASSERT_GE(std::min(opaque.size(), transparent.size()), 2u);
    Controls::MainMenu& menu = window->get_form().get_main_menu();
    Controls::MenuItem& transparency = *menu.get_item(Ids::USE_TRANSPARENCY);
    const auto toggle = [&] {
        transparency.click();
        return run_until([&] { return !window->is_loading_image(); }, 30, false);
    };
    ASSERT_TRUE(load(fs::path(opaque[1].id), 0, false));
    ASSERT_TRUE(toggle());
    EXPECT_EQ(window->get_active_document()->get_standard_image_id(), transparent[1].id);
    EXPECT_TRUE(transparency.is_checked());
    ASSERT_TRUE(toggle());
    EXPECT_EQ(window->get_active_document()->get_standard_image_id(), opaque[1].id);
    EXPECT_FALSE(transparency.is_checked());
    EXPECT_TRUE(take_messages().empty());

    // The refusal is a logic error of the window's state: told, not a stop of the test program.
    menu.get_item(Ids::BUILT_IN_PREVIEWS_FIRST + 1)->set_checked(false);
    const bool stops = Zelk::OS::set_handler_fault_stops(false);
    const bool refused = toggle();
    Zelk::OS::set_handler_fault_stops(stops);
    ASSERT_TRUE(refused);
    EXPECT_EQ(window->get_active_document()->get_standard_image_id(), opaque[1].id);
    EXPECT_EQ(take_messages(),
              std::vector<std::wstring>{
                  L"None of standard images menu item is selected while standard image is loaded as the main image"});

    const fs::path picture = home.root() / "picture.png";
    write_png(picture, 37, 21);
    ASSERT_TRUE(load(picture, 0, false));
    const bool before = transparency.is_checked();
    ASSERT_TRUE(toggle());
    EXPECT_EQ(window->get_active_document()->get_standard_image_id(), wide(picture));
    EXPECT_NE(transparency.is_checked(), before);
    EXPECT_TRUE(take_messages().empty());
}

// Recent Images names an entry by its file name when no other entry shares it, else by its whole path cut to the
// width of a menu item (names compared in lower case).
TEST_F(BrowserSourceImagesTest, RecentImagesShowsASharedNameByItsPathCutToTheItemsWidth)
{
    namespace Ids = PVN::BrowserMenuIds;
    const std::wstring folder = wide(home.root()) + L"/" + std::wstring(120, L'f');
    const std::vector<std::wstring> paths = {folder + L"/one/photo.png", folder + L"/two/Photo.PNG",
                                             folder + L"/three/other.png"};
    PVNCommon::Preferences& preferences = application->get_preferences();
    preferences.begin_update();
    for (auto path = paths.rbegin(); path != paths.rend(); ++path)
        preferences.add_recent_image(*path);
    preferences.end_update();
    Controls::MenuItem& submenu = *window->get_form().get_main_menu().get_item(Ids::RECENT_IMAGES);
    Controls::MenuPopupEventArgs arguments(&submenu);
    submenu.popup_event.raise(arguments);
    ASSERT_EQ(submenu.get_item_count(), 3);
    for (std::int32_t index = 0; index < 2; ++index)
    {
        const std::wstring caption = submenu.get_item_at(index)->get_caption();
        const std::wstring number = std::to_wstring(index + 1) + L" ";
        ASSERT_EQ(caption.rfind(number, 0), 0u) << Zelk::Strings::to_utf8(caption);
        const std::wstring shown = caption.substr(number.size());
        // The path is cut at its end with "..." to fit, and is a beginning of the whole path.
        ASSERT_GE(shown.size(), 4u);
        EXPECT_EQ(shown.substr(shown.size() - 3), L"...") << Zelk::Strings::to_utf8(shown);
        EXPECT_EQ(paths[static_cast<std::size_t>(index)].rfind(shown.substr(0, shown.size() - 3), 0), 0u);
        EXPECT_EQ(submenu.get_item_at(index)->get_identifier(), Ids::RECENT_IMAGES_FIRST + 1 + index);
    }
    EXPECT_EQ(submenu.get_item_at(2)->get_caption(), L"3 other.png");
}

// The Built-In Previews submenu marks the built-in picture of the tab shown: each tab's own when the user goes
// from one to the other.
TEST_F(BrowserSourceImagesTest, TheBuiltInPreviewsMenuMarksThePictureOfTheTabShown)
{
    namespace Ids = PVN::BrowserMenuIds;
    const std::vector<PVN::StandardImageListEntry>& opaque = PVN::get_opaque_standard_image_list();
    ASSERT_GE(opaque.size(), 2u);
    Controls::MainMenu& menu = window->get_form().get_main_menu();
    const auto checked_items = [&] {
        std::vector<std::uint32_t> checked;
        for (std::uint32_t id = Ids::BUILT_IN_PREVIEWS_FIRST; id < Ids::BUILT_IN_PREVIEWS_FIRST + opaque.size(); ++id)
            if (const Controls::MenuItem* item = menu.get_item(id); item != nullptr && item->is_checked())
                checked.push_back(id);
        return checked;
    };
    ASSERT_TRUE(load(fs::path(opaque[0].id), 0, false));
    PVN::Document* first = window->get_active_document();
    window->new_tab();
    PVN::Document* second = window->get_active_document();
    ASSERT_NE(second, first);
    ASSERT_TRUE(load(fs::path(opaque[1].id), 0, false));
    ASSERT_EQ(second->get_standard_image_id(), opaque[1].id);
    const struct
    {
        PVN::Document* tab;
        std::vector<std::uint32_t> checked;
    } steps[] = {{first, {Ids::BUILT_IN_PREVIEWS_FIRST}}, {second, {Ids::BUILT_IN_PREVIEWS_FIRST + 1}}};
    for (const auto& step : steps)
    {
        window->get_documents_view().select_document(step.tab);
        ASSERT_EQ(window->get_active_document(), step.tab);
        EXPECT_EQ(checked_items(), step.checked) << step.tab->get_standard_image_id();
    }
    EXPECT_TRUE(take_messages().empty());
}

// A filter whose preset was made on another built-in picture shows on that picture once its images are loaded; a
// picture file of the user's stays.
TEST_F(BrowserSourceImagesTest, AChosenFilterShowsOnTheBuiltInPictureOfItsPreset)
{
    const std::vector<PVN::StandardImageListEntry>& opaque = PVN::get_opaque_standard_image_list();
    ASSERT_GE(opaque.size(), 2u);
    const fs::path picture = home.root() / "picture.png";
    write_png(picture, 37, 21);
    const struct
    {
        std::wstring source;
        std::wstring preset;
        std::wstring shown;
    } cases[] = {
        {opaque[0].id, opaque[1].id, opaque[1].id},
        {wide(picture), opaque[0].id, wide(picture)},
    };
    for (std::size_t number = 0; number < std::size(cases); ++number)
    {
        const auto& entry = cases[number];
        ASSERT_TRUE(load(fs::path(entry.source), 0, false));
        ASSERT_EQ(window->get_active_document()->get_standard_image_id(), entry.source);
        auto filter = std::make_unique<PVNLib::FilterInfo>();
        load_example(*filter, L"patterns/TilesRowShift.pvxml", L"PresetPicture" + std::to_wstring(number));
        filter->get_preset(0).set_preview_image(entry.preset);
        window->select_filter(filter.get());
        ASSERT_TRUE(run_until([&] { return !window->is_loading_image() && window->is_preview_complete(); }, 60, false))
            << number;
        EXPECT_EQ(window->get_active_document()->get_standard_image_id(), entry.shown) << number;
        kept.push_back(std::move(filter));
    }
}

// Another built-in picture loaded under a filter becomes the picture its preset names, so the filter chosen again
// after another one stays on it; a picture file of the user's leaves the preset's picture as it was.
TEST_F(BrowserSourceImagesTest, ALoadedBuiltInPictureBecomesThePictureOfTheFiltersPreset)
{
    const std::vector<PVN::StandardImageListEntry>& opaque = PVN::get_opaque_standard_image_list();
    ASSERT_GE(opaque.size(), 2u);
    const fs::path picture = home.root() / "picture.png";
    write_png(picture, 37, 21);
    const struct
    {
        std::wstring loaded;
        std::wstring preset;
    } cases[] = {
        {opaque[1].id, opaque[1].id},
        {wide(picture), opaque[0].id},
    };
    const auto rendered = [&] { return !window->is_loading_image() && window->is_preview_complete(); };
    for (std::size_t number = 0; number < std::size(cases); ++number)
    {
        const auto& entry = cases[number];
        ASSERT_TRUE(load(fs::path(opaque[0].id), 0, false));
        auto filter = std::make_unique<PVNLib::FilterInfo>();
        load_example(*filter, L"patterns/TilesRowShift.pvxml", L"KeptPicture" + std::to_wstring(number));
        filter->get_preset(0).set_preview_image(opaque[0].id);
        window->select_filter(filter.get());
        ASSERT_TRUE(run_until(rendered, 60, false)) << number;
        ASSERT_TRUE(load(fs::path(entry.loaded), 0, false)) << number;
        ASSERT_TRUE(run_until(rendered, 60, false)) << number;
        EXPECT_EQ(window->get_active_document()->get_rendering_manager()->get_preview_image(), entry.preset) << number;
        auto other = std::make_unique<PVNLib::FilterInfo>();
        load_example(*other, L"patterns/TilesRowShift.pvxml", L"OtherPicture" + std::to_wstring(number));
        window->select_filter(other.get());
        ASSERT_TRUE(run_until(rendered, 60, false)) << number;
        window->select_filter(filter.get());
        ASSERT_TRUE(run_until(rendered, 60, false)) << number;
        EXPECT_EQ(window->get_active_document()->get_standard_image_id(), entry.loaded) << number;
        kept.push_back(std::move(filter));
        kept.push_back(std::move(other));
    }
}

// A filter that reads the selection says so over a picture without one: the notice goes with a selection loaded
// and comes back when the selection is cleared. A filter that does not read it never shows the notice.
TEST_F(BrowserSourceImagesTest, TheSelectionNoticeFollowsTheSelectionAFilterReads)
{
    const fs::path picture = home.root() / "picture.png";
    const fs::path selection = home.root() / "selection.png";
    write_png(picture, 37, 21);
    write_png(selection, 37, 21);
    const struct
    {
        const wchar_t* file;
        bool reads_selection;
    } cases[] = {{L"Selection.pvxml", true}, {L"patterns/TilesRowShift.pvxml", false}};
    for (std::size_t number = 0; number < std::size(cases); ++number)
    {
        const auto& entry = cases[number];
        ASSERT_TRUE(load(picture, 0, false)) << number;
        kept.push_back(std::make_unique<PVNLib::FilterInfo>());
        show_example(*kept.back(), entry.file, L"SelectionNotice" + std::to_wstring(number));
        ASSERT_FALSE(HasFatalFailure()) << number;
        const Controls::FilterPreview& preview =
            *window->get_documents_view().find_view(window->get_active_document())->get_preview();
        EXPECT_EQ(preview.is_selection_required(), entry.reads_selection) << number << " without a selection";
        // Clear Selection is offered only while the picture has a selection.
        Controls::MenuItem& clear = *window->get_form().get_main_menu().get_item(PVN::BrowserMenuIds::CLEAR_SELECTION);
        EXPECT_FALSE(clear.is_enabled()) << number << " without a selection";
        ASSERT_TRUE(load(selection, 1, false)) << number;
        ASSERT_TRUE(window->get_active_document()->get_data_exchange()->has_selection()) << number;
        EXPECT_FALSE(preview.is_selection_required()) << number << " with a selection";
        EXPECT_TRUE(clear.is_enabled()) << number << " with a selection";
        clear.click();
        EXPECT_EQ(preview.is_selection_required(), entry.reads_selection) << number << " cleared";
        EXPECT_FALSE(clear.is_enabled()) << number << " cleared";
    }
}

TEST_F(BrowserSourceImagesTest, MissingAndForeignFilesAreRefusedWithoutDisablingTheWindow)
{
    const fs::path picture = home.root() / "picture.png";
    write_png(picture, 16, 16);
    ASSERT_TRUE(load(picture, 0, true));
    const auto size = image_size();
    fs::remove(picture);
    // A deleted recent image is named and leaves the list.
    window->load_source_image(wide(picture), 0, false);
    EXPECT_EQ(take_messages(), std::vector<std::wstring>{L"file " + wide(picture) + L" cannot be found."});
    EXPECT_TRUE(recent().empty());
    // A file that is no image file is not read.
    const fs::path text = home.root() / "notes.txt";
    std::ofstream(text) << "not a picture";
    window->load_source_image(wide(text), 0, false);
    EXPECT_EQ(take_messages().size(), 1u);
    EXPECT_FALSE(window->is_loading_image());
    EXPECT_TRUE(window->get_form().is_enabled());
    EXPECT_EQ(image_size(), size);
}

// A new picture does not change the zoom to fit it in the view: a large picture stays at the zoom the preview
// gives a new picture, as a small one does.
TEST_F(BrowserSourceImagesTest, ANewPictureIsNotZoomedToFit)
{
    const auto zoom_after_load = [&](const fs::path& picture) {
        EXPECT_TRUE(load(picture, 0, false));
        return window->get_documents_view().find_view(window->get_active_document())->get_preview()->get_zoom_factor();
    };
    const fs::path small = home.root() / "small.png";
    write_png(small, 16, 16);
    const fs::path large = home.root() / "large.png";
    write_png(large, 4000, 3000);
    const int small_zoom = zoom_after_load(small);
    EXPECT_EQ(zoom_after_load(large), small_zoom);
}

// A file whose picture size cannot be read is told at once with the reader's message: no load starts and the
// window keeps its picture.
TEST_F(BrowserSourceImagesTest, AFileWhoseSizeCannotBeReadIsToldBeforeAnyLoad)
{
    const fs::path picture = home.root() / "picture.png";
    write_png(picture, 16, 16);
    ASSERT_TRUE(load(picture, 0, false));
    const auto size = image_size();
    const fs::path bad = home.root() / "bad.png";
    std::ofstream(bad, std::ios::binary) << "these bytes are no picture at all";
    window->load_source_image(wide(bad), 0, true);
    EXPECT_FALSE(window->is_loading_image());
    const std::vector<std::wstring> messages = take_messages();
    ASSERT_EQ(messages.size(), 1u);
    EXPECT_FALSE(messages.front().empty());
    EXPECT_TRUE(window->get_form().is_enabled());
    EXPECT_EQ(image_size(), size);
    EXPECT_TRUE(recent().empty());
}

TEST_F(BrowserSourceImagesTest, ALoadWhoseStartFailsLeavesTheWindowUsable)
{
    const fs::path picture = home.root() / "picture.png";
    write_png(picture, 16, 16);
    window->set_work_probe([](const std::wstring& handler) {
        if (handler == L"load_source_image")
            throw Zelk::StateError(L"The loader refused.");
    });
    EXPECT_THROW(window->load_source_image(wide(picture), 0, false), Zelk::StateError);
    EXPECT_FALSE(window->is_loading_image());
    EXPECT_TRUE(window->get_form().is_enabled());
    // The next load goes ahead.
    window->set_work_probe(nullptr);
    ASSERT_TRUE(load(picture, 0, false));
    EXPECT_EQ(image_size(), std::make_pair(16, 16));
}

// A slow load given up in its progress window leaves the tab of the picture with its picture, and the window usable.
TEST_F(BrowserSourceImagesTest, ACancelledLoadKeepsThePicturesTab)
{
    const fs::path picture = home.root() / "picture.png";
    write_png(picture, 16, 16);
    ASSERT_TRUE(load(picture, 0, false));
    const fs::path big = home.root() / "big.png";
    write_png(big, 3000, 2000);
    const std::size_t tabs = application->get_documents().size();
    PVN::Document* document = window->get_active_document();
    ParvaneApplicationTest::LoadCancelClick cancel(*window, application->get_environment());
    window->load_source_image(wide(big), 0, false);
    ASSERT_TRUE(run_until([&] { return !window->is_loading_image(); }, 60, false));
    EXPECT_TRUE(cancel.clicked());
    EXPECT_EQ(application->get_documents().size(), tabs);
    EXPECT_EQ(window->get_active_document(), document);
    EXPECT_EQ(image_size(), std::make_pair(16, 16));
    EXPECT_TRUE(window->get_form().is_enabled());
    EXPECT_TRUE(take_messages().empty());
}

// A seamless preview tiles the picture it shows: a new picture of another size gives the tiles and their border
// its own size at once, as the saved file has it.
TEST_F(BrowserSourceImagesTest, ASeamlessPreviewTilesANewPictureAtItsOwnSize)
{
    const fs::path square = home.root() / "square.png";
    const fs::path wide_picture = home.root() / "wide.png";
    write_png(square, 512, 512);
    write_png(wide_picture, 320, 240);
    ASSERT_TRUE(load(square, 0, false));
    show_example(shown, L"blends/BlendDifference.pvxml", L"DifferenceTiles");
    PVN::FilterControls& controls = window->get_filter_controls();
    Controls::CheckBox& seamless = controls.get_seamless_control();
    seamless.set_checked(true);
    Controls::ControlNotificationEventArgs click(&seamless);
    seamless.click_event.raise(click);
    Controls::ValueControl& size = controls.get_size_control();
    size.set_real_value(128);
    size.raise_change_event();
    ASSERT_TRUE(run_until([&] { return window->is_preview_complete(); }, 60, false));
    PVN::PreviewTabs& tabs = *window;
    ASSERT_NE(tabs.active_preview(), nullptr);
    ASSERT_TRUE(window->get_active_document()->get_rendering_manager()->get_settings(true).seamless);
    const auto period = [&] {
        const Zelk::Graphics::IntPoint tile = tabs.active_preview()->get_tile_period();
        return std::make_pair(tile.x, tile.y);
    };
    EXPECT_EQ(period(), std::make_pair(512, 512));

    ASSERT_TRUE(load(wide_picture, 0, false));
    ASSERT_TRUE(run_until([&] { return window->is_preview_complete(); }, 60, false));
    ASSERT_EQ(image_size(), std::make_pair(320, 240));
    ASSERT_TRUE(window->get_active_document()->get_rendering_manager()->get_settings(true).seamless);
    EXPECT_EQ(period(), std::make_pair(320, 240));
    EXPECT_TRUE(controls.get_seamless_control().is_checked());
    EXPECT_TRUE(take_messages().empty());
}

} // namespace
