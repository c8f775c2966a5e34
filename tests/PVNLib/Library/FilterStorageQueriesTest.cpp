// Queries of the filter storage: the roots listed per root mode, filter lookups by offline id, the category
// to select after a removal, the selection counts and the filters whose presets read an image.
#include "FilterStorageFixture.h"

#include "PVNLib/Filters/Preset.h"
#include "PVNLib/Library/FilterCategoryLib.h"

#include "Zelk_Core/Exception.h"

#include <gtest/gtest.h>

#include <map>

using namespace PVNLib;
using namespace ParvaneTests;

// Uses a freshly loaded library of one filter, so expected counts and pointers are exact. The root
// mode is state of the storage: whatever runs after a mode change sees the roots of that mode.
TEST(FilterStorageQueriesTest, RootsPerModeAndLookupsById)
{
    LibraryFolder library;
    library.add_filter(5, 1);
    LoadedStorage loaded(library.folder.path());
    FilterStorage& storage = loaded.storage;
    // Starts with a null entry to prove that get_roots replaces the content of the vector: mode 0
    // must give size 1, not 2, and mode 2 must give 0 although the pass before it left five roots.
    std::vector<FilterCategoryRoot*> roots{nullptr};
    struct Case
    {
        int32_t mode;
        size_t count;
    };
    // The library, custom-filters, favourites, history and search roots exist here; the project root only while
    // a project is open.
    for (const Case& test : {Case{0, 1}, Case{1, 5}, Case{2, 0}, Case{3, 5}, Case{7, 0}})
    {
        storage.set_root_mode(test.mode);
        storage.get_roots(roots);
        EXPECT_EQ(roots.size(), test.count) << test.mode;
    }
    // The loop ended in mode 7, which lists no roots, so a mode with roots has to be set before
    // asking for one by index.
    storage.set_root_mode(1);
    EXPECT_EQ(storage.get_root(0), storage.get_library_root());
    // The five roots, the library's group and category, "My Filters", "My Favorites" and the four history groups.
    EXPECT_EQ(storage.get_roots_count(true), 13u);
    try
    {
        // Five roots take the indexes 0 to 4, so 5 is the first one out of range.
        storage.get_root(5);
        FAIL();
    }
    catch (const Zelk::ArgumentError& error)
    {
        // Position 0 means the message starts with this text; what follows it is left open.
        EXPECT_EQ(error.get_message().find(L"Invalid index 5 for filter storage "), 0u);
    }

    LibraryFilterInfo* filter = storage.get_library_filter(5);
    // The id matches with or without its version suffix, but case counts, and an id with the
    // custom filters prefix does not fall back to the library filter of the same name.
    EXPECT_EQ(storage.find_filter(L"Library_5-1"), filter);
    EXPECT_EQ(storage.find_filter(L"Library_5"), filter);
    EXPECT_EQ(storage.find_filter(L"library_5"), nullptr);
    EXPECT_EQ(storage.find_filter(L""), nullptr);
    EXPECT_EQ(storage.find_filter(L"Custom Filters_Library_5-1"), nullptr);
    EXPECT_EQ(storage.get_filter(0), filter);
    EXPECT_THROW(storage.get_filter(1), Zelk::ArgumentError);
    EXPECT_EQ(storage.get_filters_count(), 1u);
    EXPECT_FALSE(storage.is_empty());
    EXPECT_TRUE(storage.has_no_project_filters());
    EXPECT_FALSE(storage.is_new_filter(filter));

    std::wstring group_name = L"x";
    EXPECT_TRUE(storage.get_library_group_name(2, group_name));
    EXPECT_EQ(group_name, L"Texture Filters");
    // A failed lookup also clears the output, which still holds the name found for group 2.
    EXPECT_FALSE(storage.get_library_group_name(3, group_name));
    EXPECT_TRUE(group_name.empty());

    // Stored category references resolve again; an unknown kind is a programming error.
    const auto decode = [&storage](const wchar_t* kind, const wchar_t* name) {
        // Builds the two id parameters that a stored reference is decoded from.
        Serialization::DataItem item(L"Position");
        item.add_parameter(Serialization::TYPE_ID, L"category_kind").set_id(kind);
        item.add_parameter(Serialization::TYPE_ID, L"category_name").set_id(name);
        return storage.decode_category_reference(item);
    };
    EXPECT_EQ(decode(L"root", L"Library Filters"), storage.get_library_root());
    // The root kind also resolves the name of a group below the library root. A name it cannot
    // resolve gives null, while an unknown kind throws.
    EXPECT_EQ(decode(L"root", L"Textures"), storage.find_library_category(10)->get_parent());
    EXPECT_EQ(decode(L"root", L"Wood"), nullptr);
    EXPECT_EQ(decode(L"myfilters", L""), storage.get_default_user_category());
    try
    {
        decode(L"folder", L"");
        FAIL();
    }
    catch (const Zelk::StateError& error)
    {
        EXPECT_EQ(error.get_message(), L"Unexpected category kind 'folder' during decoding string.");
    }

    // After the library root comes the next listed root.
    EXPECT_EQ(storage.get_next_category(storage.get_library_root()), storage.get_user_root());
    // A null category is valid input for these queries: it has no successor, lies outside the
    // shortcut roots and is not a favourite.
    EXPECT_EQ(storage.get_next_category(nullptr), nullptr);
    EXPECT_TRUE(storage.is_outside_shortcut_roots(nullptr));
    EXPECT_FALSE(storage.is_in_favorites(nullptr));
}

TEST(FilterStorageQueriesTest, NextCategoryIsTheFollowingSiblingAndSelectionsCount)
{
    StorageFixture fixture;
    TestFolderCategory root(fixture.storage.get(), L"Root", nullptr);
    auto* a = new TestFolderCategory(fixture.storage.get(), L"A", &root);
    auto* b = new TestFolderCategory(fixture.storage.get(), L"B", &root);
    auto* c = new TestFolderCategory(fixture.storage.get(), L"C", &root);
    auto* only = new TestFolderCategory(fixture.storage.get(), L"Only", c);
    EXPECT_EQ(fixture.storage->get_next_category(a), b);
    // C is the last child of the root, so the search wraps round to the first sibling.
    EXPECT_EQ(fixture.storage->get_next_category(c), a);
    // The only child goes up to its parent's next sibling.
    EXPECT_EQ(fixture.storage->get_next_category(only), a);

    // The vector owns the filters and B is handed plain pointers, so the vector has to live as
    // long as the counts are taken.
    std::vector<std::unique_ptr<FilterInfo>> filters;
    for (const wchar_t* name : {L"x", L"y", L"z"})
    {
        filters.push_back(make_named_filter(name));
        b->add_filter(filters.back().get());
    }
    // The same selection in two orders, with the null entry last and then in the middle: nulls are
    // skipped and the order does not matter.
    for (const FilterCategoryItems& items :
         {FilterCategoryItems{b, a, filters[0].get(), nullptr}, FilterCategoryItems{a, nullptr, filters[0].get(), b}})
    {
        EXPECT_EQ(FilterStorage::count_filters(items), 1u);
        EXPECT_EQ(FilterStorage::count_categories(items), 2u);
        // Only filters reached through the selected categories count: three in B and none in A.
        // The directly selected x adds nothing here, just as B's content adds nothing to
        // count_filters.
        EXPECT_EQ(FilterStorage::count_filters_in_categories(items), 3u);
        EXPECT_TRUE(FilterStorage::has_filters(items));
        EXPECT_TRUE(FilterStorage::has_categories(items));
    }
    EXPECT_FALSE(FilterStorage::has_filters({a, nullptr}));
}

TEST(FilterStorageQueriesTest, PresetImageUsersAreTheFilesOfFiltersWhosePresetsReadAnImageOfTheMap)
{
    using namespace PVNLib::Serialization;
    StorageFixture fixture;
    FilterStorage& storage = *fixture.storage;
    // Each filter's presets, each preset the images its controls read (a "!" reads it through a unique item).
    const auto add = [](std::vector<std::unique_ptr<FilterInfo>>& list, const std::wstring& name,
                        const std::vector<std::vector<std::wstring>>& presets) {
        list.push_back(make_named_filter(name));
        for (const auto& images : presets)
        {
            DataItem& controls = list.back()->add_preset().get_controls();
            // Each preset begins with a control that reads no image, which the collection has to
            // pass over.
            controls.add_item(L"Control");
            for (const std::wstring& image : images)
            {
                // The mark only picks the kind of item and is cut off before storing, so "!8.jpg"
                // becomes the id "8.jpg" below a unique item.
                DataItem& control =
                    image[0] == L'!' ? controls.add_unique_item(L"Picked") : controls.add_item(L"Control");
                control.add_unique_item(L"InputImage")
                    .add_parameter(TYPE_ID, L"value")
                    .set_id(image[0] == L'!' ? image.substr(1) : image);
            }
        }
    };
    // Both presets read image 7, yet the filter must be listed once for it. The name x is not a
    // key of the map and must not become one.
    add(storage.get_user_filters(), L"Wood", {{L"7.png", L"x.png"}, {L"!8.jpg", L"7.png"}});
    add(storage.get_user_filters(), L"Stone", {{}, {L"7.tif"}});
    // The whole name before the extension has to match: "70.png" is no use of image 7, but a bare
    // "7" is.
    add(storage.get_user_filters(), L"Plain", {{L"70.png", L"7"}});
    add(storage.get_project_filters(), L"Board", {{L"9.png"}});
    // The keys select the images to look for, and the call fills their lists. Image 10 has no
    // reader and keeps its empty list.
    std::map<std::wstring, std::vector<std::wstring>> users{{L"7", {}}, {L"8", {}}, {L"9", {}}, {L"10", {}}};
    storage.collect_preset_image_users(users);
    const std::map<std::wstring, std::vector<std::wstring>> expected{
        {L"7", {L"Wood.pvxml", L"Stone.pvxml", L"Plain.pvxml"}},
        {L"8", {L"Wood.pvxml"}},
        {L"9", {L"Board.pvxml"}},
        {L"10", {}}};
    // The vectors compare in order, so the files must follow the order of the filters in the
    // storage.
    EXPECT_EQ(users, expected);
}
