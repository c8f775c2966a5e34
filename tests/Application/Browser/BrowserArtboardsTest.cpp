// The project column's artboards: New, Duplicate, Delete and Properties change the open project once each and
// open or close the artboards' tabs; the artboards and their tab order come back from the saved project, and
// closing the project leaves no tab on an artboard that is gone.
#include "BrowserWindowFixture.h"
#include "LoadCancelClick.h"
#include "Application/RendererReference.h"
#include "Application/SaveAnswers.h"

#include "Application/Browser/ArtboardRowPainter.h"
#include "Application/Browser/BrowserMenuIds.h"
#include "Application/Browser/Logic/ArtboardsMenu.h"
#include "Application/Browser/Logic/OutputGamma.h"
#include "Application/Documents/Model/Document.h"
#include "Application/Documents/Model/XProject.h"
#include "Application/Documents/Views/DocumentView.h"
#include "Application/Documents/Views/DocumentsViewControl.h"
#include "Application/DialogTestSupport.h"
#include "Application/Panels/ThumbnailRendering.h"
#include "Application/Panels/FilterControls.h"
#include "Application/Services/FilterStorageVisual.h"

#include "Controls/ChildControl.h"
#include "Controls/Lists/ListBox.h"
#include "Controls/Menu.h"
#include "Controls/Preview/FilterPreview.h"
#include "Controls/Widgets/PushButton.h"
#include "Controls/SystemServices.h"
#include "Controls/Lists/TreeView.h"
#include "Controls/Widgets/Edit.h"
#include "Controls/Widgets/Label.h"
#include "Controls/Widgets/Splitter.h"
#include "Controls/Widgets/ValueControl.h"

#include "PVNCommon/FileFormatOptions.h"

#include "PVNLib/DataExchange/DataExchange.h"
#include "PVNLib/Rendering/RenderingManager.h"
#include "PVNLib/Graph/Controls/ControlComponent.h"
#include "PVNLib/Graph/ComponentManager.h"
#include "PVNLib/Filters/FilterInfo.h"
#include "PVNLib/Imaging/ImageBitmapCache.h"

#include "support/ControlEvents.h"

#include "Zelk_IO/MemoryStream.h"
#include "Zelk_UI_Qt/NSView_Wrapper.h"

#include <QAction>
#include <QApplication>
#include <QClipboard>
#include <QImage>
#include <QMenu>
#include <QMimeData>
#include <QTimer>
#include <QWidget>

#include <filesystem>
#include <fstream>
#include <iterator>

namespace
{

using ParvaneApplicationTest::BrowserMessagesTest;
using ParvaneApplicationTest::find_control;
namespace Menu = PVN::ArtboardsMenu;

class BrowserArtboardsTest : public BrowserMessagesTest
{
protected:
    void SetUp() override
    {
        BrowserMessagesTest::SetUp();
        window->set_artboard_properties_runner([this](PVN::Artboard& artboard, bool create) {
            dialogs.push_back(create);
            if (!accept)
                return false;
            if (edit)
                edit(artboard);
            return true;
        });
        window->set_project_path_chooser([this](bool, const std::wstring&) { return path; });
    }
    void answer(std::vector<std::wstring> answers)
    {
        PVNCommon::set_message_box_presenter(
            std::make_unique<PVNCommon::ScriptedMessageBoxPresenter>(std::move(answers)));
    }
    PVN::XProject& project() { return *application->get_project(); }
    std::vector<std::wstring> rows()
    {
        std::vector<std::wstring> texts;
        Controls::ListBox& list = window->get_artboards_list();
        for (int i = 0; i < list.get_item_count(); ++i)
            texts.push_back(list.model().get_item_text(i));
        return texts;
    }
    void select_rows(std::vector<int> indices) { window->get_artboards_list().model().set_marked_indices(indices); }
    // The artboards that have a tab, by name.
    std::vector<std::wstring> artboard_tabs()
    {
        std::vector<std::wstring> names;
        for (const auto& document : application->get_documents())
            if (document->get_artboard() != nullptr)
                names.push_back(document->get_artboard()->get_name());
        return names;
    }
    PVN::Artboard& add_named(const std::wstring& name, std::int32_t width, std::int32_t height)
    {
        edit = [=](PVN::Artboard& artboard) {
            artboard.set_name(name);
            artboard.set_size(width, height);
        };
        window->run_artboards_command(Menu::NEW_ARTBOARD);
        edit = nullptr;
        return *project().get_artboards().back();
    }

    std::vector<bool> dialogs;
    bool accept = true;
    std::function<void(PVN::Artboard&)> edit;
    std::wstring path;
};

TEST_F(BrowserArtboardsTest, CommandsChangeTheProjectAndItsTabs)
{
    window->new_project();
    ASSERT_TRUE(application->has_project());
    EXPECT_TRUE(rows().empty());

    // A cancelled dialog adds nothing.
    accept = false;
    window->run_artboards_command(Menu::NEW_ARTBOARD);
    EXPECT_TRUE(project().get_artboards().empty());
    accept = true;

    PVN::Artboard& sky = add_named(L"Sky", 300, 200);
    EXPECT_EQ(dialogs, (std::vector<bool>{true, true}));
    EXPECT_EQ(rows(), (std::vector<std::wstring>{L"Sky  (300 x 200)"}));
    EXPECT_TRUE(project().is_modified());
    ASSERT_NE(sky.get_document(), nullptr);
    std::int32_t width = 0, height = 0;
    sky.get_document()->get_data_exchange()->get_image_size(width, height);
    EXPECT_EQ(width, 300);
    EXPECT_EQ(height, 200);
    EXPECT_EQ(artboard_tabs(), (std::vector<std::wstring>{L"Sky"}));
    // The component settings' input thumbnails read the artboard's own pictures while its tab is active.
    EXPECT_EQ(PVN::thumbnail_image_storage(*application), sky.get_data_exchange_storage());
    EXPECT_NE(sky.get_data_exchange_storage(), application->get_data_exchange_storage());

    select_rows({0});
    window->run_artboards_command(Menu::DUPLICATE);
    ASSERT_EQ(project().get_artboards().size(), 2u);
    const PVN::Artboard& copy = *project().get_artboards()[1];
    EXPECT_NE(copy.get_id(), sky.get_id());
    EXPECT_NE(copy.get_name(), L"Sky");
    EXPECT_EQ(artboard_tabs().size(), 2u);
    EXPECT_EQ(window->get_selected_artboards(), (std::vector<PVN::Artboard*>{project().get_artboards()[1].get()}));

    // Properties: the new gamma reaches the tab's image source; the flag follows the artboard on saves.
    select_rows({0});
    edit = [](PVN::Artboard& artboard) { artboard.set_settings({true, false, 1.8}); };
    window->run_artboards_command(Menu::PROPERTIES);
    edit = nullptr;
    EXPECT_DOUBLE_EQ(sky.get_document()->get_data_exchange()->get_gamma(), 1.8);
    EXPECT_FALSE(PVN::OutputGamma::is_corrected(sky.get_document(), true));

    // Delete asks first: Cancel keeps both, OK removes the selected and closes their tabs.
    select_rows({0, 1});
    answer({L"Cancel"});
    window->run_artboards_command(Menu::DELETE);
    EXPECT_EQ(project().get_artboards().size(), 2u);
    EXPECT_EQ(take_messages(), (std::vector<std::wstring>{L"Delete the selected artboards?"}));
    select_rows({0});
    answer({L"Ok"});
    window->run_artboards_command(Menu::DELETE);
    EXPECT_EQ(take_messages(), (std::vector<std::wstring>{L"Delete Sky?"}));
    ASSERT_EQ(project().get_artboards().size(), 1u);
    EXPECT_EQ(artboard_tabs(), (std::vector<std::wstring>{project().get_artboards()[0]->get_name()}));
    EXPECT_EQ(rows().size(), 1u);
}

// The last tab closed leaves the project without a current artboard; while a tab is left, the artboard shown stays
// the current one.
TEST_F(BrowserArtboardsTest, ClosingTheLastTabLeavesTheProjectWithoutACurrentArtboard)
{
    window->new_project();
    PVN::Artboard& sky = add_named(L"Sky", 64, 48);
    add_named(L"Sea", 32, 32);
    select_rows({0});
    window->open_selected_artboards();
    ASSERT_EQ(project().get_selected_artboard_id(), sky.get_id());
    std::vector<const PVN::Document*> others;
    for (const auto& document : application->get_documents())
        if (document.get() != sky.get_document())
            others.push_back(document.get());
    ASSERT_FALSE(others.empty());
    for (const PVN::Document* other : others)
        window->get_documents_view().close_document(other);
    ASSERT_EQ(window->get_active_document(), sky.get_document());
    EXPECT_EQ(project().get_selected_artboard_id(), sky.get_id());
    window->get_documents_view().close_document(sky.get_document());
    ASSERT_TRUE(application->get_documents().empty());
    EXPECT_EQ(project().get_selected_artboard_id(), PVN::XProject::NO_ARTBOARD);
    EXPECT_TRUE(take_messages().empty());
}

TEST_F(BrowserArtboardsTest, ArtboardsAndTheirTabOrderComeBackFromTheSavedProject)
{
    window->new_project();
    add_named(L"First", 64, 48);
    add_named(L"Second", 32, 32);
    add_named(L"Third", 16, 80);
    const std::vector<std::uint32_t> ids = {project().get_artboards()[0]->get_id(),
                                            project().get_artboards()[1]->get_id(),
                                            project().get_artboards()[2]->get_id()};
    EXPECT_EQ(project().get_artboards_ui_order(), ids);
    // The first artboard's tab closes and opens again at the end (a new tab takes it); the second is active.
    select_rows({0});
    window->open_selected_artboards();
    window->close_tab();
    EXPECT_EQ(project().get_artboards_ui_order(), (std::vector<std::uint32_t>{ids[1], ids[2]}));
    window->new_tab();
    select_rows({0});
    select_rows({1});
    const std::vector<std::uint32_t> tab_order = {ids[1], ids[2], ids[0]};
    EXPECT_EQ(project().get_artboards_ui_order(), tab_order);
    EXPECT_EQ(project().get_selected_artboard_id(), ids[1]);

    path = (std::filesystem::path(home.data_folder()) / "Three.pvproj").wstring();
    ASSERT_TRUE(window->save_project(false));
    EXPECT_FALSE(project().is_modified());
    // Closing takes the artboards' tabs with it: no tab is left on a freed artboard.
    window->close_project();
    ASSERT_FALSE(application->has_project());
    EXPECT_TRUE(artboard_tabs().empty());
    EXPECT_TRUE(rows().empty());
    EXPECT_FALSE(window->get_artboards_list().is_enabled());

    ASSERT_TRUE(window->open_project_file(path));
    EXPECT_EQ(rows(), (std::vector<std::wstring>{L"First  (64 x 48)", L"Second  (32 x 32)", L"Third  (16 x 80)"}));
    std::vector<std::uint32_t> reopened;
    for (const auto& artboard : project().get_artboards())
        reopened.push_back(artboard->get_id());
    EXPECT_EQ(reopened, ids);
    // The tabs come back in their order, the selected artboard's active, and the project stays unmodified.
    EXPECT_EQ(project().get_artboards_ui_order(), tab_order);
    EXPECT_EQ(artboard_tabs(), (std::vector<std::wstring>{L"Second", L"Third", L"First"}));
    ASSERT_NE(application->get_active_document(), nullptr);
    ASSERT_NE(application->get_active_document()->get_artboard(), nullptr);
    EXPECT_EQ(application->get_active_document()->get_artboard()->get_id(), ids[1]);
    EXPECT_EQ(window->get_selected_artboards(), (std::vector<PVN::Artboard*>{&project().get_artboard(ids[1])}));
    EXPECT_FALSE(project().is_modified());
}

} // namespace

namespace
{

TEST_F(BrowserArtboardsTest, TheSelectFilterLinkActsOnlyOnAnArtboardTab)
{
    ASSERT_FALSE(storage().get_library_filters().empty());
    PVNLib::FilterInfo* filter = storage().get_library_filters().back().get();
    const std::wstring link = L"SelectFilterToProjectLink" + filter->get_offline_id();
    window->new_project();
    window->new_tab();
    // A plain tab is active: nothing changes.
    ASSERT_NE(window->get_active_document(), nullptr);
    ASSERT_EQ(window->get_active_document()->get_artboard(), nullptr);
    PVNLib::FilterInfo* before = window->get_active_document()->get_filter();
    window->on_link_clicked(link);
    EXPECT_EQ(window->get_active_document()->get_filter(), before);

    PVN::Artboard& sky = add_named(L"Sky", 64, 64);
    project().set_modified(false);
    window->on_link_clicked(L"SelectFilterToProjectLink" + filter->get_offline_id() + L"x");
    EXPECT_EQ(sky.get_filter(), nullptr);
    EXPECT_FALSE(project().is_modified());
    window->on_link_clicked(link);
    EXPECT_EQ(sky.get_filter(), filter);
    EXPECT_EQ(sky.get_filter_id(), filter->get_offline_id());
    EXPECT_EQ(window->get_active_document()->get_filter(), filter);
    EXPECT_TRUE(project().is_modified());
}

// An artboard whose tab opens with its filter (a reopened project) shows the filter's result, not its source: the
// tab takes the filter while it is being added, and the source view of a tab without a filter must not follow.
TEST_F(BrowserArtboardsTest, AReopenedArtboardShowsItsFiltersResult)
{
    ASSERT_FALSE(storage().get_library_filters().empty());
    PVNLib::FilterInfo* filter = storage().get_library_filters().back().get();
    window->new_project();
    PVN::Artboard& sky = add_named(L"Sky", 64, 64);
    const auto shown_mode = [&] {
        PVN::DocumentView* view = window->get_documents_view().find_view(window->get_active_document());
        return view != nullptr ? view->get_preview()->get_view_mode() : -1;
    };
    // A new artboard shows its source until it has a filter.
    EXPECT_EQ(shown_mode(), Controls::FilterPreview::VIEW_SOURCE);
    window->on_link_clicked(L"SelectFilterToProjectLink" + filter->get_offline_id());
    ASSERT_EQ(sky.get_filter(), filter);
    EXPECT_EQ(shown_mode(), Controls::FilterPreview::VIEW_RESULT);
    path = (std::filesystem::path(home.data_folder()) / "Shown.pvproj").wstring();
    ASSERT_TRUE(window->save_project(false));
    window->close_project();

    ASSERT_TRUE(window->open_project_file(path));
    PVN::Document* document = window->get_active_document();
    ASSERT_NE(document, nullptr);
    ASSERT_NE(document->get_artboard(), nullptr);
    EXPECT_EQ(document->get_filter(), filter);
    EXPECT_EQ(shown_mode(), Controls::FilterPreview::VIEW_RESULT);
    EXPECT_FALSE(find_control<Controls::CheckBox>(window->get_form(), L"Show Original")->is_checked());
}

// A copy from an artboard's tab writes its OpenEXR gamma corrected as the artboard asks, whatever the option says.
TEST_F(BrowserArtboardsTest, ACopyFromAnArtboardsTabFollowsTheArtboardsGamma)
{
    ASSERT_FALSE(storage().get_library_filters().empty());
    PVNLib::FilterInfo* filter = storage().get_library_filters().back().get();
    window->new_project();
    PVN::Artboard& sky = add_named(L"Sky", 64, 64);
    window->on_link_clicked(L"SelectFilterToProjectLink" + filter->get_offline_id());
    ASSERT_EQ(sky.get_filter(), filter);
    ASSERT_TRUE(run_until([&] { return window->is_preview_complete(); }, 60, false));
    const auto copied = [&] {
        window->copy_image();
        EXPECT_TRUE(run_until([&] { return window->get_form().is_enabled(); }, 60, true));
        const QMimeData* data = QApplication::clipboard()->mimeData();
        return data != nullptr ? data->data(QStringLiteral("image/x-exr")) : QByteArray();
    };
    application->get_options().set_gamma_correction(true);
    sky.set_settings({true, true, 2.2});
    const QByteArray corrected = copied();
    ASSERT_FALSE(corrected.isEmpty());
    EXPECT_TRUE(copied() == corrected);
    sky.set_settings({true, false, 2.2});
    const QByteArray as_is = copied();
    ASSERT_FALSE(as_is.isEmpty());
    EXPECT_TRUE(as_is != corrected) << "the artboard's flag off copies the picture as is";
    project().set_modified(false);
}

// An artboard's tab activated again loads the artboard's filter at the next refresh of its preview; a filter chosen
// for the tab meanwhile (as while choosing one for the artboard) supersedes it, and a later refresh keeps it.
TEST_F(BrowserArtboardsTest, AFilterChosenAfterTheTabWasActivatedOutlastsTheNextRefresh)
{
    namespace Ids = PVN::BrowserMenuIds;
    ASSERT_GE(storage().get_library_filters().size(), 2u);
    PVNLib::FilterInfo* own = storage().get_library_filters().back().get();
    PVNLib::FilterInfo* tried = storage().get_library_filters().front().get();
    window->new_project();
    PVN::Artboard& wide = add_named(L"Wide", 200, 100);
    window->on_link_clicked(L"SelectFilterToProjectLink" + own->get_offline_id());
    ASSERT_NE(wide.get_filter(), nullptr);
    PVNLib::FilterInfo* bound = wide.get_filter();
    add_named(L"Other", 64, 64);
    ASSERT_NE(window->get_active_document(), wide.get_document());

    window->get_documents_view().select_document(wide.get_document());
    ASSERT_EQ(window->get_active_document(), wide.get_document());
    EXPECT_EQ(wide.get_document()->get_filter(), bound);
    window->select_filter(tried);
    ASSERT_EQ(wide.get_document()->get_filter(), tried);
    // 200 x 100 pixels offer the reduced preview: switching it refreshes the preview.
    Controls::MenuItem* reduced = window->get_form().get_main_menu().get_item(Ids::PREVIEW_REDUCED);
    ASSERT_TRUE(reduced != nullptr && reduced->is_enabled());
    reduced->click();
    ASSERT_TRUE(wide.get_document()->get_data_exchange()->is_proxy_mode());
    EXPECT_EQ(wide.get_document()->get_filter(), tried);
    project().set_modified(false);
}

// An artboard on a picture imported into the project shows that picture, also after the project was saved, closed
// and reopened; there its filter's result, saved with Save Image As, has the picture's size and the command-line
// renderer's pixels of the same filter over the same picture.
TEST_F(BrowserArtboardsTest, AnArtboardOnAnImportedPictureLoadsItBeforeAndAfterReopening)
{
    namespace fs = std::filesystem;
    // A filter of the user's own that works on the picture.
    std::ifstream example(fs::path(PARVANE_EXAMPLES_DIR) / "filters" / "color" / "BrightnessContrast.pvxml");
    const std::string text((std::istreambuf_iterator<char>(example)), std::istreambuf_iterator<char>());
    Zelk::IO::MemoryStream stream;
    stream.write(text.size(), text.data());
    stream.seek(0, Zelk::IO::Stream::seek_from_start);
    std::unique_ptr<PVNLib::FilterInfo> read = PVNLib::FilterInfo::read_from_stream(stream);
    stream.release();
    read->set_localized_name(Zelk::LocalizedString(L"Punch"));
    PVNLib::FilterInfo* filter = storage().save_filter(std::move(read), nullptr, my_filters());
    ASSERT_NE(filter, nullptr);
    const fs::path folder = home.root() / "pictures";
    fs::create_directories(folder);
    const fs::path picture = folder / "photo.png";
    ParvaneApplicationTest::write_gradient_png(picture, 1200, 800);
    window->new_project();
    const std::uint32_t id = 2832022080u;
    const fs::path file = fs::path(project().get_images_folder()) / "2832022080.png";
    fs::copy_file(picture, file);
    project().add_image(id, L"photo.png", 1200, 800, fs::file_size(file));
    edit = [&](PVN::Artboard& artboard) {
        artboard.set_name(L"Photo");
        artboard.set_size(1200, 800);
        artboard.set_image(id);
    };
    window->run_artboards_command(Menu::NEW_ARTBOARD);
    edit = nullptr;
    const auto loaded_size = [&] {
        EXPECT_TRUE(run_until([&] { return !window->is_loading_image(); }, 60, false));
        std::int32_t width = 0;
        std::int32_t height = 0;
        window->get_active_document()->get_data_exchange()->get_image_size(width, height);
        return std::make_pair(width, height);
    };
    EXPECT_EQ(loaded_size(), std::make_pair(1200, 800));
    window->on_link_clicked(L"SelectFilterToProjectLink" + filter->get_offline_id());
    EXPECT_TRUE(take_messages().empty());

    path = (fs::path(home.data_folder()) / "Imported.pvproj").wstring();
    ASSERT_TRUE(window->save_project(false));
    window->close_project();
    ASSERT_TRUE(window->open_project_file(path));
    ASSERT_NE(window->get_active_document()->get_artboard(), nullptr);
    // The artboard's filter waits for its picture: it is loaded by the refresh of the preview that the picture's
    // arrival brings.
    ASSERT_TRUE(window->is_loading_image());
    EXPECT_EQ(window->get_active_document()->get_filter(), nullptr);
    EXPECT_EQ(loaded_size(), std::make_pair(1200, 800));
    ASSERT_NE(window->get_active_document()->get_filter(), nullptr);
    EXPECT_EQ(window->get_active_document()->get_filter()->get_name(), L"Punch");
    ASSERT_TRUE(run_until([&] { return window->is_preview_complete(); }, 120, false));

    const fs::path result = folder / "result.png";
    application->get_file_format_options().set_default_format(L"PNG");
    {
        ParvaneApplicationTest::SaveAnswers answers(
            result, {ParvaneApplicationTest::window_of(window->get_form()).get_native_window()});
        window->get_form().get_main_menu().get_item(PVN::BrowserMenuIds::SAVE_IMAGE_AS)->click();
        ASSERT_TRUE(run_until([&] { return window->get_form().is_enabled() && fs::exists(result); }, 120, true));
    }
    const Zelk::Graphics::BitmapRGBA_U8 saved = ParvaneApplicationTest::read_picture(result);
    EXPECT_EQ(std::make_pair(saved.get_width(), saved.get_height()), std::make_pair(1200, 800));
    const Zelk::Graphics::BitmapRGBA_U8 reference =
        ParvaneApplicationTest::render_with_renderer(fs::path(filter->get_path()), picture, folder / "reference.png");
    EXPECT_LE(ParvaneApplicationTest::largest_difference(saved, reference), 1);
    EXPECT_TRUE(take_messages().empty());
}

// An artboard whose picture is given up in the progress window of its load has no tab: the tab that was to show
// it closes and the window takes input again.
TEST_F(BrowserArtboardsTest, AnArtboardWhosePictureLoadIsCancelledLosesItsTab)
{
    namespace fs = std::filesystem;
    window->new_project();
    const std::uint32_t id = 2832022080u;
    const fs::path file = fs::path(project().get_images_folder()) / "2832022080.png";
    ParvaneApplicationTest::write_gradient_png(file, 3000, 2000);
    project().add_image(id, L"photo.png", 3000, 2000, fs::file_size(file));
    ParvaneApplicationTest::LoadCancelClick cancel(*window, application->get_environment());
    edit = [&](PVN::Artboard& artboard) {
        artboard.set_name(L"Photo");
        artboard.set_size(3000, 2000);
        artboard.set_image(id);
    };
    window->run_artboards_command(Menu::NEW_ARTBOARD);
    edit = nullptr;
    ASSERT_TRUE(window->is_loading_image());
    ASSERT_TRUE(run_until([&] { return !window->is_loading_image(); }, 60, false));
    EXPECT_TRUE(cancel.clicked());
    EXPECT_EQ(artboard_tabs(), std::vector<std::wstring>{});
    EXPECT_EQ(project().get_artboards().size(), 1u);
    EXPECT_TRUE(window->get_form().is_enabled());
    EXPECT_TRUE(take_messages().empty());
}

// An artboard whose picture file is gone is told by the file's path before any load starts, and the artboards
// after it in the queue still open: the window ends enabled with no load pending.
TEST_F(BrowserArtboardsTest, AnArtboardWhosePictureFileIsGoneIsToldAndTheNextArtboardsOpen)
{
    namespace fs = std::filesystem;
    window->new_project();
    const std::uint32_t id = 2832022080u;
    const fs::path file = fs::path(project().get_images_folder()) / "2832022080.png";
    ParvaneApplicationTest::write_gradient_png(file, 64, 48);
    project().add_image(id, L"photo.png", 64, 48, fs::file_size(file));
    edit = [&](PVN::Artboard& artboard) {
        artboard.set_name(L"Photo");
        artboard.set_size(64, 48);
        artboard.set_image(id);
    };
    window->run_artboards_command(Menu::NEW_ARTBOARD);
    edit = nullptr;
    ASSERT_TRUE(run_until([&] { return !window->is_loading_image(); }, 60, false));
    add_named(L"Blank", 32, 32);
    add_named(L"Other", 16, 16);
    while (!artboard_tabs().empty())
        window->close_tab();
    fs::remove(file);
    take_messages();

    select_rows({0, 1, 2});
    window->open_selected_artboards();
    ASSERT_TRUE(run_until([&] { return !window->is_loading_image(); }, 60, false));
    EXPECT_EQ(take_messages(), std::vector<std::wstring>{L"file " + file.wstring() + L" cannot be found."});
    EXPECT_EQ(artboard_tabs(), (std::vector<std::wstring>{L"Photo", L"Blank", L"Other"}));
    EXPECT_TRUE(window->get_form().is_enabled());
}

TEST(ArtboardsMenu, DroppedRowsMoveBeforeTheTargetInTheirOrder)
{
    struct Case
    {
        const char* name;
        std::vector<int> selected;
        int target;
        std::vector<std::uint32_t> order;
    };
    const Case cases[] = {
        {"one row up", {2}, 0, {2, 0, 1, 3}},
        {"one row down, before the target", {0}, 3, {1, 2, 0, 3}},
        {"below the rows: to the end", {1}, -1, {0, 2, 3, 1}},
        {"a target past the end is the end", {0}, 9, {1, 2, 3, 0}},
        {"several rows keep their order", {3, 1}, 0, {1, 3, 0, 2}},
        {"onto one of the moved rows", {1, 2}, 2, {0, 1, 2, 3}},
        {"rows outside the list are left out", {7, -1}, 0, {0, 1, 2, 3}},
    };
    for (const Case& test : cases)
        EXPECT_EQ(Menu::moved_order(4, test.selected, test.target), test.order) << test.name;
}

TEST_F(BrowserArtboardsTest, ADropInTheListReordersTheProjectsArtboards)
{
    window->new_project();
    add_named(L"A", 64, 64);
    add_named(L"B", 64, 64);
    add_named(L"C", 64, 64);
    project().set_modified(false);
    select_rows({2});
    window->move_selected_artboards(0);
    EXPECT_EQ(rows(), (std::vector<std::wstring>{L"C  (64 x 64)", L"A  (64 x 64)", L"B  (64 x 64)"}));
    EXPECT_EQ(project().get_artboards().front()->get_name(), L"C");
    EXPECT_TRUE(project().is_modified());
    EXPECT_EQ(window->get_selected_artboards(), std::vector<PVN::Artboard*>{project().get_artboards().front().get()});
    // A drop where the rows already are changes nothing.
    project().set_modified(false);
    window->move_selected_artboards(0);
    EXPECT_FALSE(project().is_modified());
}

// A tab renamed in place renames its artboard: the artboard's row and the window's caption follow at once.
TEST_F(BrowserArtboardsTest, ATabRenamedInPlaceRenamesItsArtboardsRow)
{
    window->new_project();
    PVN::Artboard& sky = add_named(L"Sky", 64, 32);
    add_named(L"Sea", 64, 64);
    project().set_modified(false);
    window->update_caption();
    const std::wstring caption = window->get_form().get_text();
    PVN::DocumentsViewControl& tabs = window->get_documents_view();
    tabs.select_document(sky.get_document());
    tabs.rename_current();
    tabs.get_rename_edit().set_text(L"Sunset");
    tabs.commit_rename();
    ASSERT_EQ(sky.get_name(), L"Sunset");
    EXPECT_EQ(rows(), (std::vector<std::wstring>{L"Sunset  (64 x 32)", L"Sea  (64 x 64)"}));
    EXPECT_EQ(window->get_selected_artboards(), std::vector<PVN::Artboard*>{&sky});
    ASSERT_TRUE(project().is_modified());
    EXPECT_NE(window->get_form().get_text(), caption) << "the caption marks the project modified";
}

// The tabs of artboards name them in the library's bold list font, one font per size, made once.
TEST_F(BrowserArtboardsTest, ArtboardTabsTakeTheLibrarysBoldListFont)
{
    PVN::FilterStorageVisual& visual = application->open_filter_library();
    Zelk::NativeFont& font = visual.get_font(true, 1);
    EXPECT_EQ(&visual.get_font(true, 1), &font);
    EXPECT_NE(&visual.get_font(true, 2), &font);
    EXPECT_EQ(Controls::FontInfo::from_font(&font).style & 1, 1) << "bold";
    EXPECT_EQ(&window->get_documents_view().get_artboard_font(), &font);
}

// A tab's context menu acts on the tab under the pointer: Rename... starts its in-place rename, Duplicate Tab is
// offered for an image's tab only, Close Tab closes that tab and not the active one; off the tabs no menu opens.
TEST_F(BrowserArtboardsTest, ATabsContextMenuActsOnTheTabUnderThePointer)
{
    PVN::DocumentsViewControl& tabs = window->get_documents_view();
    const auto tab_point = [&](const PVN::Document* document) {
        for (const auto& item : tabs.get_items())
            if (item->view->get_document() == document)
            {
                const Zelk::Graphics::Rect& tab = item->tab_rect;
                return tabs.client_to_screen({(tab.left.get_value() + tab.right.get_value()) / 2,
                                              (tab.top.get_value() + tab.bottom.get_value()) / 2});
            }
        ADD_FAILURE() << "no tab";
        return Zelk::NativePoint{};
    };
    // Opens the menu at the point and chooses the item of the text; what the menu offered is recorded.
    std::vector<std::pair<std::wstring, bool>> offered;
    bool shown = false;
    QTimer picker;
    QString wanted;
    QObject::connect(&picker, &QTimer::timeout, [&] {
        auto* menu = qobject_cast<QMenu*>(QApplication::activePopupWidget());
        if (menu == nullptr)
            return;
        picker.stop();
        shown = true;
        for (QAction* action : menu->actions())
            if (!action->isSeparator())
                offered.emplace_back(action->text().toStdWString(), action->isEnabled());
        for (QAction* action : menu->actions())
            if (action->text() == wanted)
                action->trigger();
        menu->close();
    });
    const auto open_menu = [&](const Zelk::NativePoint& at, const QString& choice) {
        offered.clear();
        shown = false;
        wanted = choice;
        picker.start(20);
        Controls::ContextMenuEventArgs request(&tabs, at);
        tabs.m_context_menu_event.raise(request);
        picker.stop();
    };

    PVN::Document* image = window->get_active_document();
    open_menu(tab_point(image), QStringLiteral("Duplicate Tab"));
    EXPECT_EQ(offered, (std::vector<std::pair<std::wstring, bool>>{
                           {L"Rename...", true}, {L"Duplicate Tab", true}, {L"Close Tab", true}}));
    ASSERT_TRUE(run_until([&] { return application->get_documents().size() == 2; }, 20));

    window->new_project();
    PVN::Artboard& sky = add_named(L"Sky", 64, 32);
    PVN::Artboard& sea = add_named(L"Sea", 64, 64);
    tabs.select_document(sea.get_document());
    open_menu(tab_point(sky.get_document()), QStringLiteral("Rename..."));
    EXPECT_EQ(offered, (std::vector<std::pair<std::wstring, bool>>{
                           {L"Rename...", true}, {L"Duplicate Tab", false}, {L"Close Tab", true}}));
    ASSERT_TRUE(tabs.is_renaming());
    tabs.get_rename_edit().set_text(L"Sunset");
    tabs.commit_rename();
    EXPECT_EQ(sky.get_name(), L"Sunset");

    open_menu(tab_point(sky.get_document()), QStringLiteral("Close Tab"));
    EXPECT_EQ(artboard_tabs(), std::vector<std::wstring>{L"Sea"});
    EXPECT_EQ(window->get_active_document(), sea.get_document());

    // Right of the last tab and below the strip there is no tab: no menu.
    const Zelk::Graphics::Rect& plus = tabs.get_new_tab_rect();
    open_menu(tabs.client_to_screen({plus.right.get_value() + 40, plus.top.get_value() + 2}),
              QStringLiteral("Close Tab"));
    open_menu(tabs.client_to_screen({10, tabs.get_header_height() + 40}), QStringLiteral("Close Tab"));
    EXPECT_FALSE(shown);
    EXPECT_EQ(artboard_tabs(), std::vector<std::wstring>{L"Sea"});
}

// An artboard's tab shows the artboard's background and is its only tab: the Image menu's picture commands and
// Duplicate Tab are offered on a picture's tab only, and a duplicate asked for on an artboard's tab makes none.
TEST_F(BrowserArtboardsTest, PictureCommandsAndDuplicateTabAreForAPicturesTabOnly)
{
    namespace Ids = PVN::BrowserMenuIds;
    const auto enabled = [&](std::uint32_t id) {
        return PVN::FilterBrowserForm::commands().find(id)->enabled(*window);
    };
    application->get_preferences().add_recent_image(L"/nowhere/recent.png");
    const std::uint32_t items[] = {Ids::OPEN_IMAGE, Ids::RECENT_IMAGES, Ids::BUILT_IN_PREVIEWS, Ids::SELECTION,
                                   Ids::DUPLICATE_TAB};
    const auto states = [&] {
        std::vector<bool> result;
        for (const std::uint32_t id : items)
            result.push_back(enabled(id));
        return result;
    };
    EXPECT_EQ(states(), std::vector<bool>(5, true)) << "a picture's tab";
    window->new_project();
    PVN::Artboard& sky = add_named(L"Sky", 64, 32);
    ASSERT_EQ(window->get_active_document(), sky.get_document());
    EXPECT_EQ(states(), std::vector<bool>(5, false)) << "an artboard's tab";

    const std::size_t documents = application->get_documents().size();
    window->duplicate_tab();
    window->get_documents_view().request_duplicate(nullptr);
    run_until([] { return false; }, 0.2);
    EXPECT_EQ(application->get_documents().size(), documents);
    EXPECT_EQ(artboard_tabs(), std::vector<std::wstring>{L"Sky"});
    // A copy would show the artboard without being its document: once the artboard's own tab closed, the copy
    // would still render and edit it unknown to the project, and opening the artboard would give it a second tab.
    window->get_documents_view().close_document(sky.get_document());
    select_rows({0});
    window->open_selected_artboards();
    ASSERT_NE(sky.get_document(), nullptr);
    for (const auto& document : application->get_documents())
        EXPECT_TRUE(document->get_artboard() != &sky || document.get() == sky.get_document())
            << Zelk::Strings::narrow(document->get_display_name());
    EXPECT_EQ(artboard_tabs(), std::vector<std::wstring>{L"Sky"});
    project().set_modified(false);
}

// No tab outlives the change of project: New Project and Open Project close the pictures' tabs as well as the
// artboards', and Close Project leaves one fresh picture tab.
TEST_F(BrowserArtboardsTest, NewOpenAndCloseProjectCloseEveryTab)
{
    const auto tabs = [&] {
        std::vector<std::wstring> names;
        for (const auto& document : application->get_documents())
            names.push_back(document->get_display_name());
        return names;
    };
    const auto artboard_documents = [&] {
        std::size_t bound = 0;
        for (const auto& artboard : project().get_artboards())
            bound += artboard->get_document() != nullptr ? 1 : 0;
        return bound;
    };
    window->new_tab();
    ASSERT_EQ(tabs().size(), 2u);

    struct Step
    {
        const char* what;
        std::function<void()> run;
        std::vector<std::wstring> tabs;
    };
    path = (std::filesystem::path(home.data_folder()) / "Tabs.pvproj").wstring();
    const Step steps[] = {
        {"new project with two picture tabs", [&] { window->new_project(); }, {}},
        {"an artboard on no tab opens its tab", [&] { add_named(L"Sky", 64, 32); }, {L"Sky"}},
        {"save and close the project: a fresh picture tab",
         [&] {
             ASSERT_TRUE(window->save_project(false));
             window->close_project();
         },
         {L"Image"}},
        {"open project closes the picture tab and brings the artboard back",
         [&] {
             ASSERT_TRUE(window->open_project_file(path));
             ASSERT_TRUE(run_until([&] { return artboard_documents() == 1; }, 20));
         },
         {L"Sky"}},
        {"a second new project closes the artboard's tab", [&] { window->new_project(); }, {}},
    };
    for (const Step& step : steps)
    {
        SCOPED_TRACE(step.what);
        step.run();
        EXPECT_EQ(tabs(), step.tabs);
        EXPECT_EQ(window->get_documents_view().has_documents(), !step.tabs.empty());
    }
    EXPECT_TRUE(take_messages().empty());
}

// Selecting an artboard that has no tab shows it in the active tab, which keeps its place: the artboard it showed
// lets go of it, the tab's picture is the artboard's blank background, and the settings of the filter shown stay
// with it (the tab's filter is applied again on an artboard without one); a picture's tab turns into the
// artboard's. New Artboard and a double click give an artboard a tab of its own.
TEST_F(BrowserArtboardsTest, SelectingAnArtboardWithoutATabShowsItInTheActiveTab)
{
    PVNLib::FilterInfo source;
    PVNLib::Version version;
    ASSERT_EQ(source.load(std::wstring(PARVANE_EXAMPLES_DIR) + L"/filters/engine/classes/SliderControl.pvxml", version),
              PVNLib::FILTER_READ_OK);
    PVNLib::FilterInfo* slider_filter = storage().save_filter(PVNLib::clone_filter_info(source), nullptr, my_filters());
    ASSERT_NE(slider_filter, nullptr);
    window->rebuild_category_tree();
    const double red[4] = {1, 0, 0, 1};
    const double blue[4] = {0, 0, 1, 1};
    const auto add = [&](const std::wstring& name, std::int32_t width, std::int32_t height, const double* colour) {
        edit = [=](PVN::Artboard& artboard) {
            artboard.set_name(name);
            artboard.set_size(width, height);
            artboard.set_color(colour);
        };
        window->run_artboards_command(Menu::NEW_ARTBOARD);
        edit = nullptr;
        return project().get_artboards().back().get();
    };
    const auto tabs = [&] {
        std::vector<std::wstring> names;
        for (const auto& item : window->get_documents_view().get_items())
            names.push_back(item->view->get_document()->get_display_name());
        return names;
    };
    // The active tab's picture: its size and the colour of its middle pixel.
    const auto picture = [&] {
        PVNLib::DataExchange& exchange = *window->get_active_document()->get_data_exchange();
        std::int32_t width = 0, height = 0;
        exchange.get_image_size(width, height);
        double colour[4] = {};
        exchange.get_image_cache()->get_color(colour, width / 2, height / 2, false);
        exchange.get_image_cache()->release_current_cell();
        return std::vector<double>{double(width), double(height), colour[0], colour[1], colour[2]};
    };
    const auto slider = [&] {
        auto* component = dynamic_cast<PVNLib::ControlComponent*>(
            window->get_active_document()->get_rendering_manager()->get_component_manager().get_component(L"slider"));
        return component != nullptr ? PVNLib::ControlComponent::get_control_value_property(*component).get_real()
                                    : -1.0;
    };

    window->new_project();
    PVN::Artboard* sky = add(L"Sky", 64, 32, red);
    PVN::Artboard* night = add(L"Night", 48, 24, blue);
    EXPECT_EQ(tabs(), (std::vector<std::wstring>{L"Sky", L"Night"})) << "New Artboard opens a tab of its own";
    // Night shows the slider filter, moved off its own value.
    window->on_link_clicked(L"SelectFilterToProjectLink" + slider_filter->get_offline_id());
    ASSERT_EQ(night->get_filter(), slider_filter);
    ASSERT_TRUE(run_until([&] { return window->is_preview_complete(); }, 60, false));
    auto* slider_control =
        dynamic_cast<Controls::ValueControl*>(window->get_filter_controls().get_rows().front()->m_control);
    ASSERT_NE(slider_control, nullptr);
    slider_control->set_real_value(0.3);
    slider_control->raise_change_event();
    ASSERT_DOUBLE_EQ(slider(), 0.3);
    window->get_documents_view().close_document(sky->get_document());
    ASSERT_EQ(window->get_active_document(), night->get_document());
    PVN::Document* tab = night->get_document();

    struct Step
    {
        const char* what;
        int row;
        std::vector<std::wstring> tabs;
        PVN::Artboard* shown;
        PVN::Artboard* without_tab;
        std::vector<double> picture;
        PVNLib::FilterInfo* filter;
    };
    const Step steps[] = {
        {"Sky in Night's tab: the tab's filter applied again with its settings",
         0,
         {L"Sky"},
         sky,
         night,
         {64, 32, 1, 0, 0},
         slider_filter},
        {"Night back in the same tab: its filter with the settings it was left with",
         1,
         {L"Night"},
         night,
         sky,
         {48, 24, 0, 0, 1},
         slider_filter},
    };
    for (const Step& step : steps)
    {
        SCOPED_TRACE(step.what);
        select_rows({step.row});
        EXPECT_EQ(tabs(), step.tabs);
        EXPECT_EQ(window->get_active_document(), tab);
        EXPECT_EQ(tab->get_artboard(), step.shown);
        EXPECT_EQ(step.shown->get_document(), tab);
        EXPECT_EQ(step.without_tab->get_document(), nullptr);
        EXPECT_EQ(picture(), step.picture);
        EXPECT_EQ(tab->get_filter(), step.filter);
        ASSERT_TRUE(run_until([&] { return window->is_preview_complete(); }, 60, false));
        EXPECT_DOUBLE_EQ(slider(), 0.3);
        EXPECT_EQ(project().get_artboards_ui_order(), std::vector<std::uint32_t>{step.shown->get_id()});
        EXPECT_EQ(project().get_selected_artboard_id(), step.shown->get_id());
    }

    // A picture's tab turns into the artboard's: its document now shows Sky, on Sky's picture, without a filter.
    window->new_tab();
    PVN::Document* picture_tab = window->get_active_document();
    select_rows({0});
    EXPECT_EQ(tabs(), (std::vector<std::wstring>{L"Night", L"Sky"}));
    EXPECT_EQ(window->get_active_document(), picture_tab);
    EXPECT_EQ(picture_tab->get_artboard(), sky);
    EXPECT_EQ(sky->get_document(), picture_tab);
    EXPECT_EQ(picture(), (std::vector<double>{64, 32, 1, 0, 0}));
    EXPECT_EQ(picture_tab->get_filter(), nullptr);

    // A double click opens the selected artboard without a tab in a tab of its own.
    PVN::Artboard* sea = add(L"Sea", 40, 40, blue);
    EXPECT_EQ(tabs(), (std::vector<std::wstring>{L"Night", L"Sky", L"Sea"})) << "New Artboard";
    window->get_documents_view().close_document(sea->get_document());
    ASSERT_EQ(window->get_selected_artboards(), std::vector<PVN::Artboard*>{sky});
    Controls::ListBox& list = window->get_artboards_list();
    const double y = PVN::ArtboardRowPainter::ROW_HEIGHT * 2.5;
    ParvaneTest::send_mouse(list, Zelk::EC_EVENT_MOUSE_DOWN, 20, y, ParvaneTest::LEFT, Zelk::PMF_COMMAND, 1);
    ParvaneTest::send_mouse(list, Zelk::EC_EVENT_MOUSE_UP, 20, y, ParvaneTest::LEFT, Zelk::PMF_COMMAND, 1);
    ASSERT_EQ(window->get_selected_artboards().size(), 2u);
    EXPECT_EQ(sea->get_document(), nullptr) << "two rows selected open nothing";
    ParvaneTest::send_mouse(list, Zelk::EC_EVENT_MOUSE_DOWN, 20, y, ParvaneTest::LEFT, 0, 2);
    ParvaneTest::send_mouse(list, Zelk::EC_EVENT_MOUSE_UP, 20, y, ParvaneTest::LEFT, 0, 2);
    EXPECT_EQ(tabs(), (std::vector<std::wstring>{L"Night", L"Sky", L"Sea"}));
    EXPECT_EQ(sky->get_document(), picture_tab);
    EXPECT_NE(sea->get_document(), nullptr);
    EXPECT_EQ(window->get_active_document(), sea->get_document());
    project().set_modified(false);
    EXPECT_TRUE(take_messages().empty());
}

// A new background from Properties is shown as a newly selected artboard is: its tab takes the picture of the new
// size and colour, its preview too, and the artboard's filter renders on it again.
TEST_F(BrowserArtboardsTest, PropertiesShowANewBackgroundAsANewlySelectedArtboard)
{
    ASSERT_FALSE(storage().get_library_filters().empty());
    PVNLib::FilterInfo* filter = storage().get_library_filters().back().get();
    window->new_project();
    PVN::Artboard& sky = add_named(L"Sky", 64, 32);
    window->on_link_clicked(L"SelectFilterToProjectLink" + filter->get_offline_id());
    ASSERT_EQ(sky.get_filter(), filter);
    ASSERT_TRUE(run_until([&] { return window->is_preview_complete(); }, 60, false));
    PVN::Document* tab = sky.get_document();
    const double green[4] = {0, 1, 0, 1};
    edit = [&](PVN::Artboard& artboard) {
        artboard.set_size(80, 40);
        artboard.set_color(green);
    };
    window->run_artboards_command(Menu::PROPERTIES);
    edit = nullptr;
    EXPECT_EQ(window->get_active_document(), tab);
    EXPECT_EQ(sky.get_document(), tab);
    PVNLib::DataExchange& exchange = *tab->get_data_exchange();
    std::int32_t width = 0, height = 0;
    exchange.get_image_size(width, height);
    EXPECT_EQ(std::make_pair(width, height), std::make_pair(80, 40));
    double colour[4] = {};
    exchange.get_image_cache()->get_color(colour, 40, 20, false);
    exchange.get_image_cache()->release_current_cell();
    EXPECT_EQ(std::vector<double>(colour, colour + 3), (std::vector<double>{0, 1, 0}));
    const auto shown = window->get_documents_view().find_view(tab)->get_preview()->get_image_size();
    EXPECT_EQ(std::make_pair(int(shown.width), int(shown.height)), std::make_pair(80, 40));
    EXPECT_EQ(tab->get_filter(), filter);
    EXPECT_TRUE(run_until([&] { return window->is_preview_complete(); }, 60, false));
    EXPECT_TRUE(take_messages().empty());
    project().set_modified(false);
}

// Closing every tab with the project activates none of them on the way: the switches, the tabs' changes and the
// renders' progress stay silent until all are gone, each tab keeps its filter's session as it closes, and the
// window shows its state once afterwards (no tab, or the fresh picture tab of Close Project).
TEST_F(BrowserArtboardsTest, ReleasingTheProjectClosesItsTabsWithoutSwitchingBetweenThem)
{
    ASSERT_FALSE(storage().get_library_filters().empty());
    PVNLib::FilterInfo* filter = storage().get_library_filters().back().get();
    // A tab that closes in the background keeps its filter's session too.
    PVN::Document* first = window->get_active_document();
    window->new_tab();
    window->select_filter(filter);
    ASSERT_EQ(window->get_sessions().find(filter->get_offline_id()), nullptr);
    window->get_documents_view().select_document(first);
    window->get_documents_view().close_document(application->get_documents().back().get());
    EXPECT_NE(window->get_sessions().find(filter->get_offline_id()), nullptr);

    std::vector<std::wstring> probes;
    struct Case
    {
        const char* what;
        std::function<void()> run;
        std::vector<std::wstring> probes;
        std::vector<std::wstring> tabs;
    };
    const Case cases[] = {
        {"Close Project",
         [&] { window->close_project(); },
         {L"tab closed", L"tab closed", L"tab closed", L"tab activated"},
         {L"Image"}},
        {"New Project", [&] { window->new_project(); }, {L"tab closed", L"tab closed", L"tab closed"}, {}},
    };
    for (const Case& c : cases)
    {
        SCOPED_TRACE(c.what);
        window->new_project();
        add_named(L"First", 32, 32);
        add_named(L"Second", 32, 32);
        add_named(L"Third", 32, 32);
        // The first tab is active and shows a filter: closing it would activate the next, and so on.
        select_rows({0});
        window->on_link_clicked(L"SelectFilterToProjectLink" + filter->get_offline_id());
        ASSERT_EQ(window->get_active_document()->get_artboard(), project().get_artboards().front().get());
        ASSERT_EQ(window->get_active_document()->get_filter(), filter);
        path = (std::filesystem::path(home.data_folder()) / "Quiet.pvproj").wstring();
        ASSERT_TRUE(window->save_project(false));
        probes.clear();
        window->set_work_probe([&](const std::wstring& handler) { probes.push_back(handler); });
        c.run();
        window->set_work_probe(nullptr);
        EXPECT_EQ(probes, c.probes);
        std::vector<std::wstring> names;
        for (const auto& document : application->get_documents())
            names.push_back(document->get_display_name());
        EXPECT_EQ(names, c.tabs);
        EXPECT_EQ(window->get_documents_view().has_documents(), !c.tabs.empty());
        EXPECT_EQ(window->get_active_document() != nullptr, !c.tabs.empty());
    }
    EXPECT_TRUE(take_messages().empty());
}

// The artboards column is there only while a project is open: folded away, the library column and the documents
// take the whole width. An empty project's text and its link stand centred, one over the other.
TEST_F(BrowserArtboardsTest, TheArtboardsColumnIsThereOnlyWhileAProjectIsOpen)
{
    Controls::Splitter& splitter = window->get_artboards_splitter();
    Controls::Control& column = *splitter.get_leading_control();
    Controls::Control& main = *splitter.get_trailing_control();
    const double width = window->get_form().get_client_rect().width();
    const auto expect_folded = [&](bool folded, const char* when) {
        EXPECT_EQ(column.is_visible(), !folded) << when;
        EXPECT_EQ(splitter.is_visible(), !folded) << when;
        EXPECT_EQ(main.get_bounds().left, folded ? 0 : column.get_bounds().width() + 9) << when;
        EXPECT_EQ(main.get_bounds().right, width) << when;
    };
    expect_folded(true, "at the start");

    window->new_project();
    expect_folded(false, "with a new project");
    EXPECT_GE(column.get_bounds().width(), 141);
    Controls::Label* text =
        find_control<Controls::Label>(window->get_artboards_list(), L"This project has no artboards yet.");
    Controls::Label* link = find_control<Controls::Label>(window->get_artboards_list(), L"Create an artboard.");
    ASSERT_NE(text, nullptr);
    ASSERT_NE(link, nullptr);
    EXPECT_TRUE(link->is_visible());
    EXPECT_EQ(link->get_alignment(), text->get_alignment());
    EXPECT_EQ(link->get_bounds().left, text->get_bounds().left);
    EXPECT_EQ(link->get_bounds().right, text->get_bounds().right);
    EXPECT_GT(link->get_bounds().top, text->get_bounds().bottom);

    path = (std::filesystem::path(home.data_folder()) / "Folding.pvproj").wstring();
    ASSERT_TRUE(window->save_project(false));
    window->close_project();
    expect_folded(true, "after Close Project");
    // A cancelled open dialog opens nothing.
    const std::wstring saved = path;
    path.clear();
    window->open_project();
    expect_folded(true, "after a cancelled Open Project");
    ASSERT_TRUE(window->open_project_file(saved));
    expect_folded(false, "with the project opened");
}

// The library column shows the category and the row it showed when a project opens or closes: the list never
// stands empty under the search field.
TEST_F(BrowserArtboardsTest, TheLibraryKeepsItsCategoryWhenProjectsOpenAndClose)
{
    PVNLib::FilterCategory* gradients = library_category(L"Gradients");
    ASSERT_TRUE(window->select_category(gradients));
    PVNLib::FilterInfo* second = gradients->get_filters()[1];
    window->fill_filter_list(second);
    window->new_project();
    path = (std::filesystem::path(home.data_folder()) / "Kept.pvproj").wstring();
    ASSERT_TRUE(window->save_project(false));
    window->close_project();
    EXPECT_EQ(window->get_current_category(), gradients);
    EXPECT_EQ(window->get_current_item(), second);
    ASSERT_TRUE(window->open_project_file(path));
    EXPECT_EQ(window->get_current_category(), gradients);
    EXPECT_EQ(window->get_current_item(), second);
}

TEST_F(BrowserArtboardsTest, ARowShowsTheThumbnailInASquareOf64)
{
    struct Case
    {
        double width, height;
        double left, top, right, bottom;
    };
    const Case cases[] = {
        {128, 64, 10, 36, 74, 68}, // wide: the width fills the side, centred down
        {64, 128, 26, 20, 58, 84}, // tall: the height fills it, centred across
        {50, 50, 10, 20, 74, 84},  // a small square grows to the side
        {1000, 1, 10, 51, 74, 52}, // a sliver keeps a point
        {0, 40, 10, 20, 10, 20},   // no picture: no place
    };
    for (const Case& c : cases)
    {
        const Zelk::Graphics::Rect place = PVN::ArtboardRowPainter::fit_thumbnail(10, 20, c.width, c.height);
        EXPECT_EQ(
            (std::vector<double>{double(place.left), double(place.top), double(place.right), double(place.bottom)}),
            (std::vector<double>{c.left, c.top, c.right, c.bottom}))
            << c.width << " x " << c.height;
    }
    window->new_project();
    add_named(L"Wide", 300, 100);
    EXPECT_EQ(window->get_artboards_list().model().get_item_height(0), 68);
}

// The row under the pointer is lightly tinted, and only while the pointer is there; the wheel moves the rows by
// 98 points.
TEST_F(BrowserArtboardsTest, TheRowUnderThePointerIsTintedUntilThePointerLeaves)
{
    window->get_form().show(Controls::SHOW_NORMAL);
    window->new_project();
    add_named(L"A", 64, 64);
    add_named(L"B", 64, 64);
    add_named(L"C", 64, 64);
    select_rows({});
    Controls::ListBox& list = window->get_artboards_list();
    EXPECT_EQ(list.get_scroll_step().width, 0);
    EXPECT_EQ(list.get_scroll_step().height, 98);
    const double row = PVN::ArtboardRowPainter::ROW_HEIGHT;
    const int x = static_cast<int>(list.get_client_rect().width()) - 3;
    // The background colour at the far end of each row, away from the thumbnail and the text.
    const auto row_colours = [&] {
        const QImage image = list.get_handle().get_view()->get_native_view()->grab().toImage();
        std::vector<std::array<int, 3>> colours;
        for (int index = 0; index < 3; ++index)
            colours.push_back(ParvaneTest::rgb_at(image, x, static_cast<int>(row * index + row / 2)));
        return colours;
    };
    const auto move_over = [](Controls::Control& control, double px, double py) {
        Controls::Utils::set_cursor_position(control.client_to_screen({px, py}));
        ParvaneTest::send_mouse(control, Zelk::EC_EVENT_MOUSE_MOVED, px, py, 0);
    };
    const std::vector<std::array<int, 3>> plain = row_colours();
    EXPECT_EQ(plain[0], plain[1]);
    EXPECT_EQ(plain[1], plain[2]);

    move_over(list, 20, row * 1.5);
    std::vector<std::array<int, 3>> hovered = row_colours();
    EXPECT_NE(hovered[1], plain[1]);
    EXPECT_EQ(hovered[0], plain[0]);
    EXPECT_EQ(hovered[2], plain[2]);
    move_over(list, 20, row * 2.5);
    hovered = row_colours();
    EXPECT_EQ(hovered[1], plain[1]);
    EXPECT_NE(hovered[2], plain[2]);

    // Into the library's list: no artboard row stays tinted.
    move_over(window->get_filter_list(), 20, 20);
    EXPECT_EQ(row_colours(), plain);
    window->get_form().show(Controls::SHOW_HIDE);
}

// Counts the paint events a widget receives.
class PaintCounter : public QObject
{
public:
    int paints = 0;
    bool eventFilter(QObject*, QEvent* event) override
    {
        paints += event->type() == QEvent::Paint;
        return false;
    }
};

// The render progress of an artboard's tab repaints the artboards list (its row shows the thumbnail that render
// gives), also for a tab rendering behind the active one.
TEST_F(BrowserArtboardsTest, TheRenderProgressOfAnyArtboardTabRepaintsTheArtboardsList)
{
    window->get_form().show(Controls::SHOW_NORMAL);
    window->new_project();
    PVN::Artboard& behind = add_named(L"Behind", 64, 64);
    add_named(L"Front", 64, 64);
    ASSERT_EQ(artboard_tabs(), (std::vector<std::wstring>{L"Behind", L"Front"}));
    PVN::DocumentsViewControl& tabs = window->get_documents_view();
    PVN::Document* document = behind.get_document();
    ASSERT_NE(document, nullptr);
    ASSERT_NE(document, application->get_active_document());
    PVN::DocumentView* view = tabs.find_view(document);
    ASSERT_NE(view, nullptr);

    // The rows are painted by the list's widget or one inside it (a scroll area's viewport).
    QWidget* list = window->get_artboards_list().get_handle().get_view()->get_native_view();
    ASSERT_TRUE(list->isVisible());
    QList<QWidget*> painted = list->findChildren<QWidget*>();
    painted.push_back(list);
    PaintCounter counter;
    for (QWidget* widget : painted)
        widget->installEventFilter(&counter);
    const auto settle = [] {
        for (int round = 0; round < 3; ++round)
            QApplication::processEvents();
    };
    settle();
    counter.paints = 0;
    PVN::DocumentViewProgressEventArgs progress(view, document->get_rendering_manager(), 40, false);
    tabs.on_render_progress.raise(progress);
    settle();
    EXPECT_GT(counter.paints, 0);
    for (QWidget* widget : painted)
        widget->removeEventFilter(&counter);
    window->get_form().show(Controls::SHOW_HIDE);
}

} // namespace

namespace
{

// An artboard keeps its preview's zoom: a zoom marks the project modified and is saved with it, the zoom of another
// artboard's tab is that artboard's, and the reopened project shows the artboard at its zoom without being marked.
TEST_F(BrowserArtboardsTest, AnArtboardKeepsItsPreviewsZoomInTheProject)
{
    namespace Ids = PVN::BrowserMenuIds;
    window->new_project();
    PVN::Artboard& other = add_named(L"Other", 32, 32);
    PVN::Artboard& board = add_named(L"Zoomed", 64, 48);
    path = (std::filesystem::path(home.data_folder()) / "Zoom.pvproj").wstring();
    ASSERT_TRUE(window->save_project(false));
    ASSERT_FALSE(project().is_modified());
    const auto preview = [&]() -> Controls::FilterPreview& {
        PVN::DocumentView* view = window->get_documents_view().find_view(application->get_active_document());
        EXPECT_NE(view, nullptr);
        return *view->get_preview();
    };
    ASSERT_EQ(application->get_active_document()->get_artboard(), &board);
    const std::int32_t other_zoom = other.get_ui_settings().PreviewZoomFactor;
    const std::int32_t saved = preview().get_zoom_factor();
    EXPECT_EQ(board.get_ui_settings().PreviewZoomFactor, saved);

    Controls::MenuItem* zoom_in = window->get_form().get_main_menu().get_item(Ids::ZOOM_IN);
    ASSERT_TRUE(zoom_in != nullptr && zoom_in->is_enabled());
    zoom_in->click();
    const std::int32_t zoomed = preview().get_zoom_factor();
    ASSERT_NE(zoomed, saved);
    EXPECT_EQ(board.get_ui_settings().PreviewZoomFactor, zoomed);
    EXPECT_EQ(other.get_ui_settings().PreviewZoomFactor, other_zoom);
    EXPECT_TRUE(project().is_modified());
    ASSERT_TRUE(window->save_project(false));

    window->close_project();
    ASSERT_TRUE(window->open_project_file(path));
    EXPECT_FALSE(project().is_modified());
    PVN::Document* reopened = nullptr;
    for (const auto& document : application->get_documents())
        if (document->get_artboard() != nullptr && document->get_artboard()->get_name() == L"Zoomed")
            reopened = document.get();
    ASSERT_NE(reopened, nullptr);
    EXPECT_EQ(reopened->get_artboard()->get_ui_settings().PreviewZoomFactor, zoomed);
    PVN::DocumentView* view = window->get_documents_view().find_view(reopened);
    ASSERT_NE(view, nullptr);
    EXPECT_EQ(view->get_preview()->get_zoom_factor(), zoomed);
}

// An artboard without a tab that takes the active tab's place keeps the zoom it stores: the zooms the preview passes
// through while the tab changes are not the user's.
TEST_F(BrowserArtboardsTest, AnArtboardTakingTheActiveTabKeepsItsStoredZoom)
{
    window->new_project();
    PVN::Artboard& waiting = add_named(L"Waiting", 64, 48);
    add_named(L"Shown", 32, 32);
    select_rows({0});
    window->open_selected_artboards();
    window->close_tab();
    ASSERT_EQ(waiting.get_document(), nullptr);
    const std::int32_t stored = 4;
    waiting.set_ui_settings(stored);
    ASSERT_NE(application->get_active_document(), nullptr);
    ASSERT_EQ(application->get_active_document()->get_artboard()->get_name(), L"Shown");

    select_rows({0});
    ASSERT_EQ(application->get_active_document()->get_artboard(), &waiting);
    EXPECT_EQ(waiting.get_ui_settings().PreviewZoomFactor, stored);
    PVN::DocumentView* view = window->get_documents_view().find_view(application->get_active_document());
    ASSERT_NE(view, nullptr);
    EXPECT_EQ(view->get_preview()->get_zoom_factor(), stored);
}

} // namespace
