// Library filters: ids from file names, preset numbering over the filter's and the user's presets, the
// user's files and locks.
#include "StorageTestFolder.h"

#include "PVNLib/Filters/CachedFilterInfos.h"
#include "PVNLib/Filters/LibraryFilterInfo.h"
#include "PVNLib/Filters/Preset.h"

#include "Zelk_Core/Exception.h"

#include <gtest/gtest.h>

#include <filesystem>

using namespace PVNLib;
using ParvaneTests::StorageTestFolder;

namespace
{

const char* const FIXTURE = PARVANE_TEST_DATA_DIR "/PVNLib/filters/minimal_filter.pvxml";

// A library filter of the fixture (two factory presets) stored as Library_12-3 in the folder.
std::unique_ptr<LibraryFilterInfo> make_library_filter(const StorageTestFolder& folder)
{
    FilterInfo source;
    Version version;
    EXPECT_EQ(source.load(ParvaneTests::MINIMAL_FILTER_PATH, version), FILTER_READ_OK);
    return LibraryFilterInfo::save_as_library_file(source, 12, 3, folder.file(L"System/Library"));
}

} // namespace

TEST(LibraryFilterInfoTest, IdsFromFileNames)
{
    struct Case
    {
        const wchar_t* path;
        bool parsed;
        int32_t library_id;
        int32_t version;
    };
    for (const Case& c :
         {Case{L"/lib/Library_123-4.pvxml", true, 123, 4}, Case{L"/lib/Library_010-2.pvxml", true, 8, 2},
          Case{L"/lib/Library_0x1f-3.pvxml", true, 31, 3}, Case{L"/lib/Library_123.pvxml", false, 0, 0},
          Case{L"/lib.d/Library_7--5.pvxml", true, 7, -5}, Case{L"/lib/Library_99999999999-1.pvxml", true, 0, 1}})
    {
        LibraryFilterInfo filter;
        filter.init_from_cached_info(c.path, CachedFilterInfo(), false);
        EXPECT_EQ(filter.parse_ids_from_path(), c.parsed) << c.path;
        EXPECT_EQ(filter.get_library_id(), c.library_id) << c.path;
        EXPECT_EQ(filter.get_version(), c.version) << c.path;
    }
    EXPECT_EQ(LibraryFilterInfo::make_library_name(L"/lib/Library_123-4.pvxml"), L"Library_123-4");
    EXPECT_EQ(LibraryFilterInfo::make_library_name(L"/lib/Foo 77.pvxml"), L"Library_77");
    EXPECT_EQ(LibraryFilterInfo::make_library_name(L"/lib2/Foo.pvxml"), L"");
    EXPECT_EQ(LibraryFilterInfo::make_offline_id(12, 0), L"Library_12");

    StorageTestFolder folder;
    const std::unique_ptr<LibraryFilterInfo> filter = make_library_filter(folder);
    EXPECT_EQ(filter->get_offline_id(), L"Library_12-3");
    EXPECT_EQ(filter->get_shortcut_id(), L"Library_12");
    EXPECT_FALSE(filter->is_user_filter());
    EXPECT_EQ(folder.list(L"System/Library"), std::vector<std::wstring>{L"Library_12-3.pvxml"});

    LibraryFilterInfo no_ids;
    EXPECT_THROW(no_ids.get_shortcut_id(), Zelk::StateError);
    EXPECT_THROW(no_ids.get_offline_id(), Zelk::StateError);

    // A name without ids makes the factories answer none with status 4.
    const std::wstring plain = folder.file(L"Plain.pvxml");
    std::filesystem::copy_file(FIXTURE, std::filesystem::path(plain));
    uint32_t status = 0;
    Version version;
    EXPECT_EQ(LibraryFilterInfo::load(plain, status, version), nullptr);
    EXPECT_EQ(status, FILTER_READ_NO_INFORMATION);
    EXPECT_EQ(LibraryFilterInfo::read_header(filter->get_path(), status, version)->get_library_id(), 12);
}

// A copy answers the library's id until it is given one of its own (the editor's working copy, a user's copy):
// its pictures then never go under the library filter's name, and the library filter keeps its own.
TEST(LibraryFilterInfoTest, ACopyGivenAnIdOfItsOwnAnswersThatIdAndTheOriginalKeepsTheLibrarys)
{
    StorageTestFolder folder;
    const std::unique_ptr<LibraryFilterInfo> filter = make_library_filter(folder);
    const std::unique_ptr<LibraryFilterInfo> copy(filter->clone());
    EXPECT_EQ(copy->get_offline_id(), L"Library_12-3");
    copy->set_offline_id(L"FilterEditorWorkingCopy");
    EXPECT_EQ(copy->get_offline_id(), L"FilterEditorWorkingCopy");
    EXPECT_EQ(copy->get_location(), L"FilterEditorWorkingCopy");
    EXPECT_EQ(filter->get_offline_id(), L"Library_12-3");
    // A copy of the copy starts without the given id again.
    EXPECT_EQ(std::unique_ptr<LibraryFilterInfo>(copy->clone())->get_offline_id(), L"Library_12-3");
}

TEST(LibraryFilterInfoTest, PresetsNumberedOverBothLists)
{
    StorageTestFolder folder;
    std::unique_ptr<LibraryFilterInfo> filter = make_library_filter(folder);
    filter->FilterInfo::add_preset(); // three factory presets
    filter->add_preset().set_notes(L"mine 1");
    filter->add_preset().set_notes(L"mine 2");
    EXPECT_EQ(filter->get_presets_count(), 5u);
    EXPECT_EQ(filter->get_editable_presets_count(), 2u);
    EXPECT_EQ(filter->get_read_only_presets_count(), 3u);
    EXPECT_FALSE(filter->is_preset_editable(2));
    EXPECT_TRUE(filter->is_preset_editable(3));
    EXPECT_EQ(filter->get_preset(4).get_notes(), L"mine 2");
    EXPECT_THROW(filter->get_preset(5), Zelk::ArgumentError);

    filter->reorder_presets({0, 1, 2, 4, 3});
    EXPECT_EQ(filter->get_preset(3).get_notes(), L"mine 2");
    EXPECT_THROW(filter->reorder_presets({0, 1, 2, 3, 3}), Zelk::ArgumentError);
    EXPECT_THROW(filter->reorder_presets({0, 1, 2, 1, 3}), Zelk::ArgumentError);
    EXPECT_THROW(filter->reorder_presets({0, 1, 2, 4}), Zelk::ArgumentError);
    EXPECT_EQ(filter->get_preset(4).get_notes(), L"mine 1");

    filter->insert_preset(5).set_notes(L"mine 3"); // appends to the user's presets
    filter->insert_preset(2);                      // into the factory presets
    EXPECT_EQ(filter->get_editable_presets_count(), 3u);
    EXPECT_EQ(filter->get_presets_count(), 7u);
    filter->remove_preset(0); // the default preset stays
    filter->remove_preset(1); // a factory preset
    EXPECT_EQ(filter->get_presets_count(), 6u);
    filter->remove_preset(5);
    EXPECT_EQ(filter->get_editable_presets_count(), 2u);

    // A clone has factory presets only, and the user's locks as its own.
    filter->get_locks().get_control_locks() = {{L"c", true}};
    const std::unique_ptr<LibraryFilterInfo> clone(filter->clone());
    EXPECT_EQ(clone->get_presets_count(), 5u);
    EXPECT_EQ(clone->get_editable_presets_count(), 0u);
    EXPECT_EQ(clone->get_filter_locks().get_control_locks(), filter->get_locks().get_control_locks());
    EXPECT_EQ(clone->get_library_id(), 12);

    filter->convert_my_presets_to_factory();
    EXPECT_EQ(filter->get_presets_count(), 5u);
    EXPECT_EQ(filter->get_editable_presets_count(), 0u);
    EXPECT_EQ(filter->get_preset(4).get_notes(), L"mine 1");
}

TEST(LibraryFilterInfoTest, UserFilesAreWrittenReadAndDeleted)
{
    StorageTestFolder folder;
    std::unique_ptr<LibraryFilterInfo> filter = make_library_filter(folder);
    // The filter's own locks ("size") seed the user's locks when the filter is read.
    EXPECT_TRUE(filter->get_locks().is_size_locked());
    EXPECT_FALSE(filter->are_my_settings_modified());

    filter->add_preset().set_notes(L"mine");
    filter->get_locks().get_control_locks() = {{L"c", true}};
    EXPECT_TRUE(filter->are_my_settings_modified());
    filter->save(folder.path());
    EXPECT_EQ(folder.list(L"My Presets"), std::vector<std::wstring>{L"Library_12.xml"});
    EXPECT_EQ(folder.list(L"My Settings"), std::vector<std::wstring>{L"Library_12.xml"});

    uint32_t status = 0;
    Version version;
    std::unique_ptr<LibraryFilterInfo> again = LibraryFilterInfo::read_header(filter->get_path(), status, version);
    ASSERT_TRUE(again);
    EXPECT_TRUE(again->load_user_data(folder.path()));
    EXPECT_EQ(again->get_editable_presets_count(), 1u);
    EXPECT_EQ(again->get_locks().get_control_locks(), (LocksInfo::ControlLocks{{L"c", true}}));
    EXPECT_TRUE(again->get_locks().is_read_from_file());
    // Loading the filter's data afterwards keeps the user's locks.
    again->get_data_item();
    EXPECT_EQ(again->get_locks().get_control_locks(), (LocksInfo::ControlLocks{{L"c", true}}));

    again->reset_my_settings();
    EXPECT_FALSE(again->are_my_settings_modified());
    EXPECT_EQ(again->get_filter_locks().get_control_locks(), (LocksInfo::ControlLocks{{L"c", false}}));

    // No presets and no control locks of the user: both files go.
    filter->remove_preset(2);
    filter->get_locks().get_control_locks().clear();
    filter->save(folder.path());
    EXPECT_TRUE(folder.list(L"My Presets").empty());
    EXPECT_TRUE(folder.list(L"My Settings").empty());
    filter->save(folder.path()); // nothing to delete
}

TEST(LibraryFilterInfoTest, UnreadableUserFileIsKeptAside)
{
    StorageTestFolder folder;
    std::unique_ptr<LibraryFilterInfo> filter = make_library_filter(folder);
    std::filesystem::create_directories(std::filesystem::path(folder.file(L"My Presets")));
    const std::wstring presets = folder.file(L"My Presets/Library_12.xml");
    StorageTestFolder::write(presets, "<MyPresets><Preset");
    EXPECT_FALSE(filter->load_user_data(folder.path()));
    EXPECT_EQ(filter->get_editable_presets_count(), 0u);

    // Saving without presets of the user deletes nothing of the unreadable file.
    filter->save(folder.path());
    EXPECT_EQ(folder.list(L"My Presets"), std::vector<std::wstring>{L"Library_12.xml.bad"});
    EXPECT_EQ(StorageTestFolder::read(folder.file(L"My Presets/Library_12.xml.bad")), "<MyPresets><Preset");
}

// A preset of the user's file whose values the preset refuses (a negative size factor) fails the file like
// malformed text does: the filter loads without the user's presets instead of the whole load failing.
TEST(LibraryFilterInfoTest, AUserPresetWithARefusedValueFailsOnlyItsFile)
{
    StorageTestFolder folder;
    std::unique_ptr<LibraryFilterInfo> filter = make_library_filter(folder);
    filter->add_preset().set_notes(L"mine");
    filter->save(folder.path());
    const std::wstring presets = folder.file(L"My Presets/Library_12.xml");
    std::string text = StorageTestFolder::read(presets);
    const std::size_t at = text.find("size_factor=\"");
    ASSERT_NE(at, std::string::npos) << text;
    text.insert(at + std::string("size_factor=\"").size(), "-");
    StorageTestFolder::write(presets, text);

    std::unique_ptr<LibraryFilterInfo> again = make_library_filter(folder);
    EXPECT_FALSE(again->load_user_data(folder.path()));
    EXPECT_EQ(again->get_editable_presets_count(), 0u);
    EXPECT_EQ(folder.list(L"My Presets"), std::vector<std::wstring>{L"Library_12.xml.bad"});
}
