// Submit To Library... checks the program's built-in preview pictures first: in a program folder of the test's own,
// a picture of another size, another content or missing is told once and the submit wizard does not start; with the
// pictures as installed the wizard starts.
#include "BrowserWindowFixture.h"

#include "Application/Browser/BrowserMenuIds.h"
#include "Application/Browser/BrowserOnlineLibrary.h"
#include "Application/Documents/Model/Document.h"

#include "Controls/CommandTable.h"
#include "Controls/Form.h"
#include "Controls/Menu.h"

#include "PVNCommon/StandardImages.h"

#include "PVNLib/Library/Favourites.h"
#include "PVNLib/Library/FilterCategoryShortcut.h"

#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <functional>
#include <iterator>

namespace
{

using ParvaneApplicationTest::BrowserMessagesTest;
namespace fs = std::filesystem;
namespace Ids = PVN::BrowserMenuIds;

// The online library whose submit wizard only counts its runs.
class CountingSubmissions : public PVN::BrowserOnlineLibrary
{
public:
    void check_program_updates(Controls::Control*) override {}
    std::uint32_t run_library_window(Controls::Control*, bool) override { return 0; }
    std::int32_t connect(Controls::Control*) override { return 0; }
    bool run_structure_update(Controls::Control*, const std::wstring&) override { return false; }
    void offer_program_update(Controls::Control*, const std::wstring&) override {}
    void submit_filter(Controls::Control*, PVNLib::FilterInfo& filter, std::int32_t,
                       const std::vector<std::int32_t>&) override
    {
        submitted.push_back(filter.get_name());
    }
    void check_library_updates(Controls::Control*) override {}
    bool send_usage_statistics(Controls::Control*) override { return false; }
    void check_for_update(Controls::Control*, const PVNLib::Version&, const std::wstring&) override {}
    FamilyDownload download_families(Controls::Control*, const std::vector<std::int32_t>&) override { return {}; }
    std::vector<std::wstring> submitted;
};

std::string read_bytes(const fs::path& path)
{
    std::ifstream file(path, std::ios::binary);
    return std::string(std::istreambuf_iterator<char>(file), std::istreambuf_iterator<char>());
}

void write_bytes(const fs::path& path, const std::string& bytes)
{
    std::ofstream(path, std::ios::binary | std::ios::trunc) << bytes;
}

class BrowserSubmitChecksTest : public BrowserMessagesTest
{
protected:
    // The program folder leads to the build's entries, but its preview pictures are copies the test may change; the
    // user has a filter of their own in My Filters.
    void before_application() override
    {
        const fs::path installed(PARVANE_PROGRAM_DIR);
        program = home.root() / "program";
        fs::create_directories(program / "Previews");
        for (const fs::directory_entry& entry : fs::directory_iterator(installed))
            if (entry.path().filename() != "Previews")
                fs::create_symlink(entry.path(), program / entry.path().filename());
        for (const fs::directory_entry& entry : fs::directory_iterator(installed / "Previews"))
            fs::copy_file(entry.path(), program / "Previews" / entry.path().filename());
        ::setenv("PARVANE_PREFIX", program.c_str(), 1);
        fs::create_directories(home.data_folder() / "My Filters");
        fs::copy_file(fs::path(PARVANE_EXAMPLES_DIR) / "filters/engine/classes/ColorMapControl.pvxml",
                      home.data_folder() / "My Filters" / "Mine.pvxml");
    }

    fs::path program;
};

TEST_F(BrowserSubmitChecksTest, AChangedBuiltInPictureStopsTheSubmissionAndIntactPicturesLetTheWizardStart)
{
    CountingSubmissions library;
    window->set_online_library(&library);
    ASSERT_TRUE(window->select_category(my_filters()));
    ASSERT_EQ(window->get_filter_list().get_item_count(), 1);
    window->get_filter_list().model().set_selected_index(0);
    auto* mine = dynamic_cast<PVNLib::FilterInfo*>(window->get_current_item());
    ASSERT_NE(mine, nullptr);
    ASSERT_TRUE(mine->is_user_filter());
    ASSERT_NE(window->get_active_document(), nullptr);
    ASSERT_EQ(window->get_active_document()->get_filter(), mine);
    const auto submit = [&] {
        Controls::MenuItem& item = *window->get_form().get_main_menu().get_item(Ids::SUBMIT_TO_LIBRARY);
        ASSERT_TRUE(PVN::FilterBrowserForm::commands().find(Ids::SUBMIT_TO_LIBRARY)->enabled(*window));
        PVN::FilterBrowserForm::commands().dispatch(*window, item);
    };
    take_messages();

    const std::wstring refusal = L"The Submit Wizard cannot proceed because some of Parvane's default preview "
                                 L"pictures are modified or corrupted. Please reinstall the program.";
    const PVN::StandardImageInfo& source = PVN::get_standard_images().begin()->second;
    const PVN::StandardImageSignedFiles& preview = PVN::get_library_preview_images().rbegin()->second;
    const std::function<void(std::string&)> longer = [](std::string& bytes) { bytes.push_back('\0'); };
    // The framework's checksum reads the bytes at even offsets: one of them changes.
    const std::function<void(std::string&)> changed = [](std::string& bytes) { bytes[bytes.size() / 4 * 2] ^= 0x01; };
    const struct
    {
        const char* what;
        std::wstring file;
        // Makes the file's new content; none removes the file.
        std::function<void(std::string&)> change;
    } rows[] = {
        {"a source picture one byte longer", source.file_name, longer},
        {"a source picture of the same size with a byte changed", source.file_name, changed},
        {"a missing source picture", source.file_name, nullptr},
        {"a library preview with a byte changed", preview.image_file, changed},
        {"a library preview's mask one byte longer", preview.mask_file, longer},
    };
    for (const auto& row : rows)
    {
        SCOPED_TRACE(row.what);
        const fs::path path = program / Zelk::Strings::to_utf8(row.file);
        const std::string original = read_bytes(path);
        ASSERT_FALSE(original.empty());
        if (row.change)
        {
            std::string bytes = original;
            row.change(bytes);
            write_bytes(path, bytes);
        }
        else
            fs::remove(path);

        submit();
        EXPECT_EQ(take_messages(), std::vector<std::wstring>{refusal});
        EXPECT_TRUE(library.submitted.empty());
        // Nothing else happened: the filter is still the one the window shows.
        EXPECT_EQ(window->get_active_document()->get_filter(), mine);
        write_bytes(path, original);
    }

    submit();
    EXPECT_TRUE(take_messages().empty());
    EXPECT_EQ(library.submitted, std::vector<std::wstring>{L"ColorMapControl"});
    window->set_online_library(nullptr);
}

} // namespace

// Filling the list again takes "Submit To Library..." away with the rows; choosing the user's filter gives it back.
TEST_F(BrowserSubmitChecksTest, RefillingTheListTurnsSubmitOffUntilTheUsersFilterIsChosenAgain)
{
    CountingSubmissions library;
    window->set_online_library(&library);
    ASSERT_TRUE(window->select_category(my_filters()));
    ASSERT_EQ(window->get_filter_list().get_item_count(), 1);
    window->get_filter_list().model().set_selected_index(0);
    const Controls::MenuItem& item = *window->get_form().get_main_menu().get_item(Ids::SUBMIT_TO_LIBRARY);
    ASSERT_TRUE(item.is_enabled());

    window->fill_filter_list(nullptr);
    EXPECT_FALSE(item.is_enabled());
    window->get_filter_list().model().set_selected_index(0);
    EXPECT_TRUE(item.is_enabled());
    window->set_online_library(nullptr);
}

// The user's filter is submitted from "Custom Filters" only: shown through a Favorites shortcut it is not offered.
TEST_F(BrowserSubmitChecksTest, SubmitIsOfferedForTheUsersFilterInCustomFiltersOnly)
{
    CountingSubmissions library;
    window->set_online_library(&library);
    const auto submit = [&] {
        return PVN::FilterBrowserForm::commands().find(Ids::SUBMIT_TO_LIBRARY)->enabled(*window);
    };
    ASSERT_TRUE(window->select_category(my_filters()));
    window->get_filter_list().model().set_selected_index(0);
    auto* mine = dynamic_cast<PVNLib::FilterInfo*>(window->get_current_item());
    ASSERT_NE(mine, nullptr);
    EXPECT_TRUE(submit());

    auto& favorites = *Zelk::checked_cast<PVNLib::FilterCategoryFavoritesRoot>(storage().get_favorites_root());
    auto* folder = Zelk::checked_cast<PVNLib::FilterCategoryShortcuts>(favorites.get_default_storage());
    ASSERT_TRUE(folder->add_shortcut(mine));
    window->rebuild_category_tree();
    ASSERT_TRUE(window->select_category(folder));
    window->fill_filter_list(mine);
    ASSERT_EQ(window->get_current_item(), mine);
    EXPECT_FALSE(submit());
    window->set_online_library(nullptr);
}
