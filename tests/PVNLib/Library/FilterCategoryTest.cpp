// The category tree: combined item indexes, name rules and unique names, exact lookups, membership, pruning,
// sorting, and the library root with its groups and categories.
#include "FilterStorageFixture.h"

#include "PVNLib/Filters/LibraryFilterInfo.h"
#include "PVNLib/Library/FilterCategoryFolder.h"
#include "PVNLib/Library/FilterCategoryLib.h"

#include "Zelk_Core/Exception.h"
#include "Zelk_Core/Strings.h"

#include <gtest/gtest.h>

using namespace PVNLib;
using namespace ParvaneTests;

namespace
{

std::vector<std::wstring> names_of(const FilterCategory& category)
{
    std::vector<std::wstring> names;
    for (const FilterCategory* subcategory : category.get_subcategories())
        names.push_back(subcategory->get_name());
    return names;
}

std::vector<std::wstring> filter_names(const FilterCategory& category)
{
    std::vector<std::wstring> names;
    for (const FilterInfo* filter : category.get_filters())
        names.push_back(filter->get_name());
    return names;
}

} // namespace

TEST(FilterCategoryTest, ItemsAreSubcategoriesThenFiltersAndIndexErrorsNameTheCounts)
{
    TestFolderCategory root(nullptr, L"Root", nullptr);
    new TestFolderCategory(nullptr, L"A", &root);
    new TestFolderCategory(nullptr, L"B", &root);
    std::vector<std::unique_ptr<FilterInfo>> filters;
    for (const wchar_t* name : {L"x", L"y", L"z"})
    {
        filters.push_back(make_named_filter(name));
        root.add_filter(filters.back().get());
    }
    EXPECT_EQ(root.get_item(1), root.get_subcategory(1));
    EXPECT_EQ(root.get_item(2), filters[0].get());
    EXPECT_EQ(root.get_item(4), filters[2].get());
    EXPECT_EQ(root.get_items_count(false), 5u);
    try
    {
        root.get_item(5);
        FAIL();
    }
    catch (const Zelk::ArgumentError& error)
    {
        EXPECT_EQ(error.get_message(), L"Invalid index (3) for filter category 'Root' (total -- 3).");
    }
    EXPECT_THROW(root.add_filter(filters[0].get()), Zelk::ArgumentError);
    EXPECT_EQ(root.get_filters_count(false), 3u);
    EXPECT_THROW(root.add_subcategory(nullptr), Zelk::ArgumentError);
    EXPECT_THROW(root.add_subcategory(root.get_subcategory(0)), Zelk::ArgumentError);
    EXPECT_THROW(root.get_subcategory(2), Zelk::ArgumentError);
}

TEST(FilterCategoryTest, NameRulesShowTheirMessagesAndCompareExactly)
{
    StorageFixture fixture;
    TestFolderCategory root(fixture.storage.get(), L"Root", nullptr);
    new TestFolderCategory(fixture.storage.get(), L"Wood", &root);
    struct Case
    {
        const wchar_t* name;
        bool valid;
        const wchar_t* message;
    };
    const Case cases[] = {
        {L"", false, L"Please specify the category name."},
        {L".", false, L"Please specify the category name."},
        {L"..", false, L"Please specify the category name."},
        {L"a/b", false, L"A category name can't contain any of the following characters: \n\\ / : * ? \" < > |"},
        {L"what?", false, nullptr},
        {L"Wood", false, L"Category with name 'Wood' already exists."},
        {L"...", true, nullptr},
        {L" spaced ", true, nullptr},
        // Folder names differ by case here: "wood" is a name of its own.
        {L"wood", true, nullptr},
    };
    for (const Case& test : cases)
    {
        fixture.log.messages.clear();
        EXPECT_EQ(root.validate_name(test.name, *fixture.storage), test.valid) << test.name;
        EXPECT_EQ(fixture.log.messages.size(), test.valid ? 0u : 1u) << test.name;
        if (test.message != nullptr)
        {
            EXPECT_EQ(fixture.log.messages.at(0), test.message);
        }
    }
}

TEST(FilterCategoryTest, UniqueNamesForNewAndCopiedCategories)
{
    TestFolderCategory root(nullptr, L"Root", nullptr);
    EXPECT_EQ(root.make_unique_category_name(L"New"), L"New");
    new TestFolderCategory(nullptr, L"New", &root);
    new TestFolderCategory(nullptr, L"New (1)", &root);
    EXPECT_EQ(root.make_unique_category_name(L"New"), L"New (2)");
    new TestFolderCategory(nullptr, L"Gold", &root);
    EXPECT_EQ(root.make_unique_copy_category_name(L"Gold"), L"Gold - Copy");
    new TestFolderCategory(nullptr, L"Gold - Copy", &root);
    EXPECT_EQ(root.make_unique_copy_category_name(L"Gold"), L"Gold - Copy (2)");
    EXPECT_EQ(root.make_unique_copy_category_name(L"Silver"), L"Silver");
}

TEST(FilterCategoryTest, LookupsByPathNameAndOwnerAreExact)
{
    TestFolderCategory root(nullptr, L"Root", nullptr, L"");
    auto* filters = new TestFolderCategory(nullptr, L"Filters", &root, L"/Users/a/Filters");
    auto* wood = new TestFolderCategory(nullptr, L"Wood", filters, L"/Users/a/Filters/Wood");
    auto* lower_wood = new TestFolderCategory(nullptr, L"wood", filters, L"/Users/a/Filters/wood");
    std::unique_ptr<FilterInfo> filter = make_named_filter(L"Oak");
    lower_wood->add_filter(filter.get());

    EXPECT_EQ(root.find_category(L"/Users/a/Filters/Wood"), wood);
    EXPECT_EQ(root.find_category(L"/Users/a/Filters/wood"), lower_wood);
    EXPECT_EQ(root.find_category(L"/users/A/filters/wood"), nullptr);
    EXPECT_EQ(root.find_category(L""), &root);
    EXPECT_EQ(root.find_category_by_stored_path(L"/Users/a/Filters/wood"), lower_wood);
    EXPECT_EQ(filters->find_subcategory_by_name(L"wood"), lower_wood);
    EXPECT_EQ(filters->find_subcategory_by_name(L"WOOD"), nullptr);
    EXPECT_EQ(root.find_owner(filter.get()), lower_wood);
    EXPECT_FALSE(root.contains(filter.get(), false));
    EXPECT_TRUE(root.contains(filter.get(), true));
    EXPECT_FALSE(root.contains(wood, false));
    EXPECT_TRUE(root.contains(wood, true));
    // Without a root above, the walk ends at the top node.
    EXPECT_EQ(wood->get_top_category(), &root);
    EXPECT_EQ(filters->get_subcategory_index(lower_wood), 1u);
    EXPECT_EQ(filters->get_subcategory_index(&root), 0xFFFFFFFFu);
}

// A folder category compares paths with a trailing "/" on both sides, but in their case: on this system Wood and
// wood are two folders, and a lower-cased comparison would answer the first of them for either.
TEST(FilterCategoryTest, FolderCategoriesFindTheirPathWithOrWithoutTheSlashInItsOwnCase)
{
    FilterCategoryUser filters(nullptr, L"Filters", L"/Users/a/Filters", nullptr);
    auto* wood = new FilterCategoryUser(nullptr, L"Wood", L"/Users/a/Filters/Wood", &filters);
    filters.add_subcategory(wood);
    auto* lower_wood = new FilterCategoryUser(nullptr, L"wood", L"/Users/a/Filters/wood/", &filters);
    filters.add_subcategory(lower_wood);
    const std::vector<std::pair<std::wstring, FilterCategory*>> cases = {
        {L"/Users/a/Filters", &filters},        {L"/Users/a/Filters/", &filters},
        {L"/Users/a/Filters/Wood", wood},       {L"/Users/a/Filters/Wood/", wood},
        {L"/Users/a/Filters/wood", lower_wood}, {L"/users/a/filters/wood/", nullptr},
        {L"/USERS/A/FILTERS/WOOD", nullptr},    {L"/Users/a/Filters/Woo", nullptr},
    };
    for (const auto& [path, expected] : cases)
        EXPECT_EQ(filters.find_category(path), expected) << Zelk::Strings::narrow(path);
}

TEST(FilterCategoryTest, PruningRemovesEmptyChainsAndKeepsDeepFilters)
{
    StorageFixture fixture;
    TestFolderCategory root(fixture.storage.get(), L"Root", nullptr);
    auto* empty = new TestFolderCategory(fixture.storage.get(), L"Empty", &root);
    auto* inner = new TestFolderCategory(fixture.storage.get(), L"Inner", empty);
    new TestFolderCategory(fixture.storage.get(), L"Empty too", inner);
    auto* kept = new TestFolderCategory(fixture.storage.get(), L"Kept", &root);
    auto* deep =
        new TestFolderCategory(fixture.storage.get(), L"3", new TestFolderCategory(fixture.storage.get(), L"2", kept));
    std::unique_ptr<FilterInfo> filter = make_named_filter(L"Deep");
    deep->add_filter(filter.get());

    fixture.storage->set_active_category(inner);
    root.remove_empty_subcategories();
    EXPECT_EQ(names_of(root), std::vector<std::wstring>{L"Kept"});
    EXPECT_EQ(kept->get_subcategories_count(true), 2u);
    // The storage forgot the deleted category.
    EXPECT_EQ(fixture.storage->get_active_category(), nullptr);
}

TEST(FilterCategoryTest, SortsByNameThenAuthorAndByTheOtherOrders)
{
    TestFolderCategory root(nullptr, L"Root", nullptr);
    new TestFolderCategory(nullptr, L"beta", &root);
    new TestFolderCategory(nullptr, L"Alpha", &root);
    root.sort_subcategories(true);
    EXPECT_EQ(names_of(root), (std::vector<std::wstring>{L"Alpha", L"beta"}));

    std::vector<std::unique_ptr<FilterInfo>> filters;
    for (const auto& [name, author] : {std::pair{L"b", L"Zed"}, {L"A", L"yan"}, {L"a", L"Xu"}})
    {
        filters.push_back(make_named_filter(name, author));
        root.add_filter(filters.back().get());
    }
    root.sort_filters(false);
    EXPECT_EQ(filter_names(root), (std::vector<std::wstring>{L"a", L"A", L"b"}));
    root.sort_filters_by(3);
    EXPECT_EQ(filter_names(root), (std::vector<std::wstring>{L"a", L"A", L"b"}));
    EXPECT_EQ(root.get_filter(0)->get_author(), L"Xu");
    EXPECT_THROW(root.sort_filters_by(1), Zelk::TypeCastError);
}

TEST(FilterCategoryLibTest, GroupsAreObtainedByDisplayNameAndOrder)
{
    FilterCategoryLibRoot root(L"Library Filters", nullptr, nullptr);
    FilterCategoryLibGroup* photos = root.obtain_group(L"Photo Filters", 10);
    EXPECT_EQ(photos->get_name(), L"Photos");
    EXPECT_EQ(root.obtain_group(L"Photo Filters", 10), photos);
    FilterCategoryLibGroup* later_photos = root.obtain_group(L"Photo Filters", 20);
    EXPECT_NE(later_photos, photos);
    EXPECT_EQ(root.obtain_group(L"Filters Filters", 30)->get_name(), L"Filterss");
    root.obtain_group(L"Plain", 10);
    EXPECT_EQ(names_of(root), (std::vector<std::wstring>{L"Photos", L"Plain", L"Photos", L"Filterss"}));
    EXPECT_TRUE(root.is_expanded(0));

    auto* category = new FilterCategoryLib(nullptr, L"Wood", 42, 10, photos);
    photos->add_subcategory(category);
    EXPECT_EQ(root.find_category_by_id(42), category);
    EXPECT_EQ(photos->find_subcategory(L"42abc"), category);
    EXPECT_EQ(photos->find_subcategory(L"abc"), nullptr);
    EXPECT_EQ(category->get_location(), L"42");
    EXPECT_EQ(photos->find_by_name(L"Photos"), photos);
    EXPECT_EQ(photos->find_by_name(L"Wood"), nullptr);

    Serialization::DataItem reference(L"Position");
    category->store_reference(reference);
    EXPECT_EQ(reference.get_parameter(L"category_kind").get_id(), L"library");
    EXPECT_EQ(reference.get_parameter(L"category_id").get_integer(), 42);

    root.clear_filters();
    EXPECT_EQ(root.get_subcategories_count(false), 0u);
    EXPECT_EQ(root.find_category_by_id(42), nullptr);
}

// A subcategory of the root that is no group is refused only when its name matches; a new group is placed past it.
TEST(FilterCategoryLibTest, ObtainingAGroupPassesOverOtherSubcategories)
{
    FilterCategoryLibRoot root(L"Library Filters", nullptr, nullptr);
    new TestFolderCategory(nullptr, L"Photos", &root);
    EXPECT_THROW(root.obtain_group(L"Photo Filters", 10), Zelk::TypeCastError);
    root.obtain_group(L"Wood Filters", 10);
    EXPECT_EQ(names_of(root), (std::vector<std::wstring>{L"Photos", L"Woods"}));
}

TEST(FilterCategoryLibTest, TheRootIsTopLevelAndAGroupOnlyWithoutParent)
{
    TestFolderCategory holder(nullptr, L"Holder", nullptr);
    FilterCategoryLibRoot root(L"Library Filters", &holder, nullptr);
    EXPECT_TRUE(root.is_top_level());
    EXPECT_FALSE(root.obtain_group(L"Wood Filters", 10)->is_top_level());
    EXPECT_TRUE(FilterCategoryLibGroup(L"Alone", 10, nullptr, nullptr).is_top_level());
}

// A group holds library categories only, also when it holds a single subcategory.
TEST(FilterCategoryLibTest, SortingAGroupRefusesASubcategoryThatIsNoLibraryCategory)
{
    FilterCategoryLibRoot root(L"Library Filters", nullptr, nullptr);
    FilterCategoryLibGroup* group = root.obtain_group(L"Wood Filters", 10);
    new TestFolderCategory(nullptr, L"Stray", group);
    EXPECT_THROW(root.sort_subcategories(true), Zelk::TypeCastError);
}

TEST(FilterCategoryLibTest, LibraryOrderIsIdDescendingThenName)
{
    FilterCategoryLib category(nullptr, L"Wood", 1, 0, nullptr);
    std::vector<std::unique_ptr<LibraryFilterInfo>> filters;
    for (const auto& [path, name] : {std::pair{L"/x/Library_120-1.pvxml", L"Beta"},
                                     {L"/x/Library_900-1.pvxml", L"Zeta"},
                                     {L"/x/Library_120-2.pvxml", L"alpha"}})
    {
        CachedFilterInfo cached;
        cached.m_name = Zelk::LocalizedString(name);
        filters.push_back(LibraryFilterInfo::create_from_cached_info(path, cached, false));
        category.add_filter(filters.back().get());
    }
    category.sort_filters_by_mode(1);
    EXPECT_EQ(filter_names(category), (std::vector<std::wstring>{L"Zeta", L"alpha", L"Beta"}));

    // The order needs library filters, also when the list holds only one.
    const std::unique_ptr<FilterInfo> plain = make_named_filter(L"Plain", L"Yan");
    FilterCategoryLib lone(nullptr, L"Lone", 2, 0, nullptr);
    lone.add_filter(plain.get());
    EXPECT_THROW(lone.sort_filters_by_mode(1), Zelk::TypeCastError);
}

TEST(FilterCategoryLibTest, PopularityOrdersUseTheLibraryStructure)
{
    StorageFixture fixture;
    LibraryStructure& structure = fixture.storage->get_library_structure();
    FilterCategoryLib category(fixture.storage.get(), L"Wood", 1, 0, nullptr);
    std::vector<std::unique_ptr<LibraryFilterInfo>> filters;
    struct Case
    {
        int32_t id;
        uint32_t rank;
        uint32_t downloads;
        bool pick;
    };
    // Popularities 20, 10, 10 and 20: ( downloads + 1 ) x rank x id / 300.
    for (const Case& test :
         {Case{150, 4, 9, false}, Case{300, 1, 9, false}, Case{600, 1, 4, true}, Case{100, 3, 19, false}})
    {
        LibraryStructure::Family family;
        family.m_id = test.id;
        family.m_rank = test.rank;
        family.m_download_count = test.downloads;
        family.m_editor_pick = test.pick;
        structure.add_family(family);
        filters.push_back(LibraryFilterInfo::create_from_cached_info(
            L"/x/Library_" + std::to_wstring(test.id) + L"-1.pvxml", CachedFilterInfo(), false));
        category.add_filter(filters.back().get());
    }
    const auto ids = [&category] {
        std::vector<int32_t> result;
        for (const FilterInfo* filter : category.get_filters())
            result.push_back(dynamic_cast<const LibraryFilterInfo*>(filter)->get_library_id());
        return result;
    };
    category.sort_filters_by_mode(4);
    EXPECT_EQ(ids(), (std::vector<int32_t>{150, 100, 600, 300}));
    category.sort_filters_by_mode(5);
    EXPECT_EQ(ids(), (std::vector<int32_t>{600, 150, 100, 300}));
    category.sort_filters_by_mode(9);
    EXPECT_EQ(ids(), (std::vector<int32_t>{600, 150, 100, 300}));
}
