// Shortcut trees: shortcut categories and their file form, saved searches, favourites, the history of used
// filters and the new-filters list.
#include "CategoryTestHelpers.h"
#include "ShortcutTestStorage.h"

#include "PVNLib/Core/Serialization.h"
#include "PVNLib/Library/Favourites.h"
#include "PVNLib/Library/FilterCategoryNewFilters.h"
#include "PVNLib/Library/FilterCategoryTransactionFilters.h"
#include "PVNLib/Library/FilterCategorySearch.h"
#include "PVNLib/Library/FilterCategoryShortcut.h"
#include "PVNLib/Library/FilterHistory.h"
#include "PVNLib/Library/FilterStorage.h"

#include "Zelk_Core/Exception.h"
#include "Zelk_Core/Strings.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <ctime>

#include <fcntl.h>
#include <sys/resource.h>
#include <unistd.h>

using namespace PVNLib;
using namespace PVNLib::Serialization;
using namespace ParvaneTests;

namespace
{

// Builds in memory what a shortcut file holds: one Filter entry for each id, in the given order
// and with repeats kept. The prefix makes the ids match those of the test storage's filters, so
// "b" becomes "Custom Filters_b".
DataItem shortcut_list(const std::vector<std::wstring>& ids)
{
    DataItem list(L"FilterShortcuts");
    for (const std::wstring& id : ids)
        list.add_item(L"Filter").add_parameter(TYPE_ID, L"path").set_id(L"Custom Filters_" + id);
    return list;
}

// A plain shortcut root for the tests of the shortcut categories.
class TestShortcutsRoot : public FilterCategoryShortcutsRoot
{
public:
    explicit TestShortcutsRoot(FilterStorageBase* storage) : FilterCategoryShortcutsRoot(L"Root", nullptr, storage, L"")
    {
    }
    // Goes by the type of the favourites root although the class is not
    // FilterCategoryFavoritesRoot. Code that asks for the type and code that casts to the class
    // therefore see different things.
    uint32_t get_type() const override { return CATEGORY_FAVORITES_ROOT; }
};

// The new category is handed to its parent, which keeps it from then on. A test that takes it out
// of the tree again has to delete it itself.
FilterCategoryShortcuts* add_shortcuts(FilterCategory& parent, const std::wstring& name)
{
    auto* category = new FilterCategoryShortcuts(name, parent.get_storage(), &parent);
    parent.add_subcategory(category);
    return category;
}

} // namespace

// ---- Shortcut categories ----

TEST(FilterShortcutsTest, ListsResolveByIdDropMissingAndDuplicateEntriesAndSort)
{
    ShortcutTestStorage storage;
    storage.add(L"b");
    storage.add(L"a");
    FilterCategoryShortcuts list(L"List", &storage, nullptr);
    // The answer says whether something had to be left out for lack of a match, so false is the
    // good case here, unlike with reload. The repeated "b" is dropped without changing the answer.
    EXPECT_FALSE(list.load_shortcuts(shortcut_list({L"b", L"a", L"b"})));
    EXPECT_EQ(filter_names(list), (std::vector<std::wstring>{L"a", L"b"}));
    // Loading replaces the earlier content: "a" is gone because the new list does not name it, and
    // "gone" makes the answer true.
    EXPECT_TRUE(list.load_shortcuts(shortcut_list({L"gone", L"b"})));
    EXPECT_EQ(filter_names(list), (std::vector<std::wstring>{L"b"}));
    // False because the filter is already listed; a list holds a filter once.
    EXPECT_FALSE(list.add_shortcut(list.get_filter(0)));
    EXPECT_EQ(list.get_path(), L"List");

    // Category entries: a name met twice and names that would break paths are dropped.
    DataItem item(L"Category");
    for (const wchar_t* name : {L"x", L"x", L"", L"..", L"a/b", L"y"})
        item.add_item(L"Category").add_parameter(TYPE_ID, L"name").set_id(name);
    // Of the six names x and y stay. The second x repeats a name, the empty one and ".." cannot
    // stand as a folder in a path, and "a/b" would read as two folders.
    EXPECT_TRUE(list.load_shortcuts(item));
    EXPECT_EQ(names_of(list), (std::vector<std::wstring>{L"x", L"y"}));
}

TEST(FilterShortcutsTest, PathsRemovalAndTheFlatCategoryForm)
{
    ShortcutTestStorage storage;
    FilterInfo* filter = storage.add(L"f");
    TestShortcutsRoot root(&storage);
    FilterCategoryShortcuts* work = add_shortcuts(root, L"Work");
    FilterCategoryShortcuts* colours = add_shortcuts(*work, L"Colours");
    FilterCategoryShortcuts* blue = add_shortcuts(*colours, L"Blue");
    // The path begins below the root: the root's own name is not part of it.
    EXPECT_EQ(blue->get_path(), L"Work/Colours/Blue");
    root.add_filter(filter);
    work->add_shortcut(filter);
    blue->add_shortcut(filter);

    DataItem parent(L"Storage");
    // The tree is written flat: each category becomes an entry of its own with its full location,
    // parents first. Its children appear in it by name only, and their content follows in their
    // own entries.
    work->store_category(parent);
    std::vector<std::wstring> entries;
    for (const DataItem& entry : parent.get_items())
    {
        // Each entry becomes a short text of its location, a colon and its children, with F for a
        // filter and the name for a folder. "Work:FColours" thus means that Work holds one filter,
        // then the folder Colours.
        std::wstring text = entry.get_parameter(L"location").get_id() + L":";
        for (const DataItem& child : entry.get_items())
            text += child.get_name() == L"Filter" ? L"F" : child.get_parameter(L"name").get_id();
        entries.push_back(text);
    }
    EXPECT_EQ(entries, (std::vector<std::wstring>{L"Work:FColours", L"Work/Colours:Blue", L"Work/Colours/Blue:F"}));

    // Called on the root, this clears the filter from Work and from Blue two levels further down,
    // while the entry in the root's own list stays.
    root.remove_shortcuts(filter, true);
    EXPECT_FALSE(work->contains(filter, true));
    EXPECT_TRUE(root.contains(filter, false));

    // A category leaves the list without being deleted.
    colours->remove_shortcut(blue, false);
    EXPECT_EQ(colours->get_subcategories_count(false), 0u);
    // The category still knows its parent after leaving the parent's list, so its path is
    // unchanged.
    EXPECT_EQ(blue->get_path(), L"Work/Colours/Blue");
    // Nothing lists the category any more, so the tree will not delete it.
    delete blue;
    // A folder that is no shortcut category among the children: the walk through the tree casts
    // each child and throws when it gets to this one.
    TestFolderCategory stranger(nullptr, L"Other", nullptr);
    work->add_subcategory(&stranger);
    EXPECT_THROW(root.remove_shortcuts(filter, true), Zelk::TypeCastError);
    // The stranger lives on the stack and goes before the root does, so it has to leave the tree
    // first. Otherwise the tree would still point at it when the root is destroyed.
    work->remove_subcategory(&stranger);
}

// ---- Saved searches ----

TEST(FilterShortcutsTest, SearchesOpenFinishAndKeepAtMostSix)
{
    ShortcutTestStorage storage;
    FilterCategorySearchRoot root(L"Searches", nullptr, &storage, L"Search.xml");
    for (const wchar_t* text : {L"1", L"2", L"3", L"4", L"5", L"6"})
    {
        root.open_search(text, false);
        EXPECT_TRUE(root.is_search_open());
        root.finish_search();
    }
    // The seventh text pushes out '1', the oldest, already on opening. The list runs from the
    // newest to the oldest; names carry quotes, the location is the bare text.
    FilterCategorySearchResult* fresh = root.open_search(L"wood grain", false);
    EXPECT_TRUE(root.is_search_open());
    EXPECT_EQ(names_of(root), (std::vector<std::wstring>{L"'wood grain'", L"'6'", L"'5'", L"'4'", L"'3'", L"'2'"}));
    EXPECT_EQ(fresh->get_location(), L"wood grain");
    // The open search follows the typed text; finishing it on an older text drops the older one.
    EXPECT_EQ(root.open_search(L"wood", false), fresh);
    // The open search takes over the text "4", so the saved '4' is dropped and six become five:
    // '4', '6', '5', '3', '2'. The object stays the same from the first keystroke to the end.
    EXPECT_EQ(root.open_search(L"4", true), fresh);
    EXPECT_FALSE(root.is_search_open());
    EXPECT_EQ(root.get_subcategories_count(false), 5u);
    // A saved text answers its result without opening a search.
    EXPECT_EQ(root.open_search(L"5", false), root.get_subcategory(2));
    EXPECT_FALSE(root.is_search_open());
    // With no search open there is nothing to finish, and the call says so.
    EXPECT_FALSE(root.finish_search());

    root.save();
    // The constructor reads the file by itself, so no reload is needed before the names are
    // compared.
    FilterCategorySearchRoot again(L"Searches", nullptr, &storage, L"Search.xml");
    EXPECT_EQ(names_of(again), names_of(root));
}

TEST(FilterShortcutsTest, EachFinishedSearchIsKeptAndASeventhDropsTheOldest)
{
    ShortcutTestStorage storage;
    FilterCategorySearchRoot root(L"Searches", nullptr, &storage, L"Search.xml");
    // Searches finished at once (Return), each of a new text: none takes the place of the one before.
    for (const wchar_t* text : {L"1", L"2", L"3", L"4", L"5", L"6"})
    {
        // With true the search is opened and finished in one call, so the next text finds no open
        // search it could take over and gets an entry of its own.
        root.open_search(text, true);
        EXPECT_FALSE(root.is_search_open());
    }
    EXPECT_EQ(names_of(root), (std::vector<std::wstring>{L"'6'", L"'5'", L"'4'", L"'3'", L"'2'", L"'1'"}));
    // One text more than the six that are kept: '1' leaves at the end as '7' enters at the front.
    root.open_search(L"7", true);
    EXPECT_EQ(names_of(root), (std::vector<std::wstring>{L"'7'", L"'6'", L"'5'", L"'4'", L"'3'", L"'2'"}));
    // A search left open by a pause in typing becomes the finished one.
    FilterCategorySearchResult* open = root.open_search(L"wo", false);
    EXPECT_EQ(root.get_open_search(), open);
    // The open search "wo" is renamed to "wood" and finished. It is the same object and takes no
    // second place, so the list still reaches back to '3'.
    EXPECT_EQ(root.open_search(L"wood", true), open);
    EXPECT_EQ(root.get_open_search(), nullptr);
    root.save();
    FilterCategorySearchRoot again(L"Searches", nullptr, &storage, L"Search.xml");
    EXPECT_EQ(names_of(again), (std::vector<std::wstring>{L"'wood'", L"'7'", L"'6'", L"'5'", L"'4'", L"'3'"}));
}

TEST(FilterShortcutsTest, SearchFileLimitsAndUnreadableFiles)
{
    ShortcutTestStorage storage;
    std::string file = "<SearchTerms>";
    // Ten terms, of which "a" comes twice: nine different ones remain. Reading stops at seven, so
    // "h" and "i" are left out. That is one more than the six searches made through open_search
    // would leave.
    for (const char* text : {"a", "a", "b", "c", "d", "e", "f", "g", "h", "i"})
        file += std::string("<Term text=\"") + text + "\"/>";
    StorageTestFolder::write(storage.file(L"Search.xml"), file + "</SearchTerms>");
    FilterCategorySearchRoot root(L"Searches", nullptr, &storage, L"Search.xml");
    EXPECT_EQ(names_of(root), (std::vector<std::wstring>{L"'a'", L"'b'", L"'c'", L"'d'", L"'e'", L"'f'", L"'g'"}));
    // A new search drops one old search: seven read stay seven.
    root.open_search(L"new", false);
    EXPECT_EQ(root.get_subcategories_count(false), 7u);
    // Added straight to the category, past the place where old searches are dropped. With the
    // seven from above that makes nine, and save throws instead of cutting the list.
    root.add_subcategory(new FilterCategorySearchResult(L"y", &storage, &root));
    root.add_subcategory(new FilterCategorySearchResult(L"z", &storage, &root));
    try
    {
        root.save();
        FAIL();
    }
    catch (const Zelk::StateError& error)
    {
        EXPECT_EQ(error.get_message(), L"Unexpected search categories size.");
    }

    // Every text the file holds is a search, whatever its length; only a repeated one and those past the seventh
    // are skipped.
    const std::string long_text(2000, 'w');
    StorageTestFolder::write(storage.file(L"Search.xml"), "<SearchTerms><Term text=\"" + long_text +
                                                              "\"/><Term text=\"\"/><Term text=\"\"/></SearchTerms>");
    FilterCategorySearchRoot any_text(L"Searches", nullptr, &storage, L"Search.xml");
    // The 2000 characters come back whole, and of the two empty texts one is kept, shown as a pair
    // of quotes.
    EXPECT_EQ(names_of(any_text), (std::vector<std::wstring>{L"'" + std::wstring(2000, L'w') + L"'", L"''"}));

    // An unreadable file is set aside, so that the list written at exit does not replace it.
    StorageTestFolder::write(storage.file(L"Search.xml"), "<SearchTerms><Term");
    FilterCategorySearchRoot damaged(L"Searches", nullptr, &storage, L"Search.xml");
    // Already the constructor has met the damaged file: it starts with an empty list and has moved
    // the file to ".bad".
    EXPECT_EQ(damaged.get_subcategories_count(false), 0u);
    EXPECT_EQ(StorageTestFolder::read(storage.file(L"Search.xml.bad")), "<SearchTerms><Term");
}

// ---- Favourites ----

TEST(FilterShortcutsTest, FavouritesStartWithOneDefaultStorageAndPickTheirDefault)
{
    ShortcutTestStorage storage;
    FilterCategoryFavoritesRoot root(L"Favorites", nullptr, &storage, L"Favorites.xml");
    // No file exists yet. That is a normal start: the answer is true and a default storage is
    // made.
    EXPECT_TRUE(root.reload());
    ASSERT_EQ(names_of(root), (std::vector<std::wstring>{L"My Favorites"}));
    EXPECT_EQ(root.get_default_storage(), root.get_subcategory(0));
    EXPECT_FALSE(root.get_subcategory(0)->is_removable());
    EXPECT_TRUE(root.is_expanded(0));

    // Without a default the first in the file is taken, whatever the sort.
    StorageTestFolder::write(storage.file(L"Favorites.xml"),
                             "<Storages><Storage name=\"Zed\"/><Storage name=\"Alpha\"/></Storages>");
    EXPECT_TRUE(root.reload());
    EXPECT_EQ(names_of(root), (std::vector<std::wstring>{L"Alpha", L"Zed"}));
    // The list is sorted, but the default is decided by the order in the file, so Zed is the
    // default although Alpha is shown first.
    EXPECT_EQ(root.get_default_storage()->get_name(), L"Zed");
    EXPECT_TRUE(storage.problems.empty());

    // A second default, a duplicate name and a name that breaks paths are dropped and reported.
    StorageTestFolder::write(storage.file(L"Favorites.xml"),
                             "<Storages><Storage name=\"A\" default=\"true\"/><Storage name=\"B\" default=\"true\"/>"
                             "<Storage name=\"A\"/><Storage name=\"x/y\"/></Storages>");
    // B keeps its place and loses its claim to be the default, as A came first with one. The
    // second A and "x/y" are left out altogether. All this together is reported once, as a single
    // problem 7.
    EXPECT_FALSE(root.reload());
    EXPECT_EQ(names_of(root), (std::vector<std::wstring>{L"A", L"B"}));
    EXPECT_EQ(root.get_default_storage()->get_name(), L"A");
    EXPECT_EQ(storage.problems, std::vector<int32_t>{7});

    FilterCategoryFavorites* first = root.get_default_storage();
    root.remove_subcategory(first);
    // Removing a category from the list does not delete it, so the caller does. The root no longer
    // answers it as the default by then, which would otherwise be a pointer to a deleted object.
    delete first;
    EXPECT_EQ(root.get_default_storage(), nullptr);
    // A null argument and a storage that is not in this root are different errors. Neither call
    // changes the default, which is still null at the end.
    EXPECT_THROW(root.set_default_storage(nullptr), Zelk::ArgumentError);
    FilterCategoryFavorites outsider(L"Out", &storage, nullptr);
    EXPECT_THROW(root.set_default_storage(&outsider), Zelk::StateError);
    EXPECT_EQ(root.get_default_storage(), nullptr);
}

TEST(FilterShortcutsTest, FavouritesSaveAndReloadTheirTreeAndReadTheOlderForm)
{
    ShortcutTestStorage storage;
    FilterInfo* oak = storage.add(L"Oak");
    FilterInfo* sky = storage.add(L"Sky");
    FilterInfo* sea = storage.add(L"Sea");
    {
        FilterCategoryFavoritesRoot root(L"Favorites", nullptr, &storage, L"Favorites.xml");
        // Reload on a missing file makes the default storage My Favorites, which the refused
        // rename below needs as the name already taken.
        root.reload();
        auto* work = Zelk::checked_cast<FilterCategoryFavorites>(root.create_subcategory());
        EXPECT_TRUE(work->rename(L"Work", storage));
        // Refused with false rather than an error: another storage already has the name, and two
        // alike could not be told apart by path.
        EXPECT_FALSE(work->rename(L"My Favorites", storage));
        work->add_shortcut(oak);
        // Work exists, Colours and Blue do not: both are made on the way, and the last one is
        // returned.
        FilterCategoryShortcuts* colours = root.find_or_create_folder(L"Work/Colours/Blue");
        EXPECT_EQ(colours->get_path(), L"Work/Colours/Blue");
        colours->add_shortcut(sky);
        // The filter goes into the folder in the middle, so each of the three levels has a
        // shortcut of its own to bring back from the file.
        Zelk::checked_cast<FilterCategoryShortcuts>(colours->get_parent())->add_shortcut(sea);
        // The first part has to be an existing storage. Missing folders are made below it, a
        // missing storage is not.
        EXPECT_THROW(root.find_or_create_folder(L"Nowhere/x"), Zelk::ArgumentError);
        root.save();
    }
    // A new root that knows the tree from the file alone.
    FilterCategoryFavoritesRoot root(L"Favorites", nullptr, &storage, L"Favorites.xml");
    EXPECT_TRUE(root.reload());
    EXPECT_EQ(names_of(root), (std::vector<std::wstring>{L"My Favorites", L"Work"}));
    EXPECT_EQ(root.get_default_storage()->get_name(), L"My Favorites");
    FilterCategory* blue = root.find_category(L"Work/Colours/Blue");
    ASSERT_NE(blue, nullptr);
    EXPECT_EQ(filter_names(*blue), std::vector<std::wstring>{L"Sky"});
    EXPECT_EQ(filter_names(*blue->get_parent()), std::vector<std::wstring>{L"Sea"});
    EXPECT_EQ(filter_names(*root.find_by_name(L"Work")), std::vector<std::wstring>{L"Oak"});
    // Paths are found without regard to case; two folders (or storages) named alike but for case (the name rules
    // allow it) are each found by their own path, never their sibling, whatever their order.
    EXPECT_EQ(root.find_category(L"Work/COLOURS"), blue->get_parent());
    EXPECT_EQ(root.find_category(L"work/colours/BLUE"), blue);
    // Creating goes by the exact case, unlike finding: "colours" is not taken as the existing
    // "Colours", so a second folder appears beside it.
    FilterCategoryShortcuts* lower_colours = root.find_or_create_folder(L"Work/colours");
    EXPECT_NE(lower_colours, blue->get_parent());
    EXPECT_EQ(root.find_category(L"Work/colours"), lower_colours);
    EXPECT_EQ(root.find_category(L"Work/Colours"), blue->get_parent());
    // Taken out and deleted again, so that the checks that follow find a single folder of this
    // name.
    lower_colours->get_parent()->remove_subcategory(lower_colours);
    delete lower_colours;
    FilterCategoryShortcuts* upper_work = root.find_or_create_folder(L"Work");
    auto* work_upper = Zelk::checked_cast<FilterCategoryFavorites>(root.create_subcategory());
    EXPECT_TRUE(work_upper->rename(L"WORK", storage));
    EXPECT_EQ(root.find_category(L"Work"), upper_work);
    EXPECT_EQ(root.find_category(L"WORK"), work_upper);
    // WORK has no folder Colours. The search does not end with the storage that matches exactly:
    // it goes on to Work, which matches but for case, and finds the folder there.
    EXPECT_EQ(root.find_category(L"WORK/Colours"), blue->get_parent());
    root.remove_subcategory(work_upper);
    delete work_upper;
    EXPECT_EQ(root.find_category(L""), nullptr);
    // The root's own name leads nowhere, since paths begin with a storage.
    EXPECT_EQ(root.find_category(L"Favorites"), nullptr);

    // The older single-list form becomes the default storage.
    StorageTestFolder::write(storage.file(L"Favorites.xml"),
                             "<FilterShortcuts><Filter path=\"Custom Filters_Sea\"/></FilterShortcuts>");
    EXPECT_TRUE(root.reload());
    EXPECT_EQ(names_of(root), std::vector<std::wstring>{L"My Favorites"});
    EXPECT_EQ(filter_names(*root.get_default_storage()), std::vector<std::wstring>{L"Sea"});

    // A file readable in neither form is reported and kept as ".bad".
    StorageTestFolder::write(storage.file(L"Favorites.xml"), "<Storages><Storage");
    EXPECT_FALSE(root.reload());
    EXPECT_EQ(names_of(root), std::vector<std::wstring>{L"My Favorites"});
    EXPECT_EQ(StorageTestFolder::read(storage.file(L"Favorites.xml.bad")), "<Storages><Storage");
    // The damaged file was moved, not copied: nothing is left under the old name until the next
    // save.
    EXPECT_FALSE(std::filesystem::exists(std::filesystem::path(storage.file(L"Favorites.xml"))));
}

// The favourites and the history report a shortcut whose filter is gone, and a file they cannot read, as load
// problem 7; a damaged file is also named in a message with where it was set aside. A missing file is no problem.
TEST(FilterShortcutsTest, DamagedShortcutFilesAreNamedAndSetAside)
{
    struct Messages
    {
        void on_message(const PVNLib::ShowMessageEventArgs& arguments) { texts.push_back(arguments.get_message()); }
        std::vector<std::wstring> texts;
    };
    // One run of the test: what the file holds before the reload and what must be seen after it.
    struct Case
    {
        const char* what;
        const wchar_t* name;
        const char* content; // none: no file
        // The expected answer of reload. Where it is false, exactly one problem 7 is expected as
        // well.
        bool answer;
        // True when the file as a whole cannot be used, which sets it aside and brings a message.
        // An entry whose filter is gone makes the answer false but leaves the file in its place.
        bool damaged;
        std::vector<std::wstring> kept; // the filters listed after the reload
    };
    // The same faults run through both kinds of root. The last case is well-formed XML under the
    // favourites' root element, which the history cannot use and treats like a broken file.
    const std::vector<Case> cases = {
        {"missing", L"Favorites.xml", nullptr, true, false, {}},
        {"missing", L"Recent.xml", nullptr, true, false, {}},
        {"gone filter",
         L"Favorites.xml",
         "<Storages><Storage name=\"Mine\"><Filter path=\"Custom Filters_gone\"/>"
         "<Filter path=\"Custom Filters_oak\"/></Storage></Storages>",
         false,
         false,
         {L"oak"}},
        {"gone filter",
         L"Recent.xml",
         "<FilterShortcuts><Filter path=\"Custom Filters_gone\" time=\"1\"/>"
         "<Filter path=\"Custom Filters_oak\" time=\"1\"/></FilterShortcuts>",
         false,
         false,
         {L"oak"}},
        {"malformed", L"Favorites.xml", "<Storages><Storage name=", false, true, {}},
        {"malformed", L"Recent.xml", "<Storages><Storage name=", false, true, {}},
        {"wrong root", L"Recent.xml", "<Storages/>", false, true, {}},
    };
    for (const Case& entry : cases)
    {
        // Names the case in the output of a failing check, since the checks are the same for all
        // of them.
        SCOPED_TRACE(std::string(entry.what) + " " + Zelk::Strings::to_utf8(entry.name));
        ShortcutTestStorage storage;
        storage.add(L"oak");
        Messages messages;
        storage.get_show_message_event().bind(Zelk::Events::make_invoke_adapter(&messages, &Messages::on_message));
        const std::wstring path = storage.file(entry.name);
        if (entry.content != nullptr)
            StorageTestFolder::write(path, entry.content);
        std::unique_ptr<FilterCategoryShortcutsRoot> root;
        // The file name picks the class, so a case needs no separate field for it.
        if (std::wstring(entry.name) == L"Favorites.xml")
            root = std::make_unique<FilterCategoryFavoritesRoot>(L"Favorites", nullptr, &storage, entry.name);
        else
            root = std::make_unique<FilterCategoryRecentRoot>(L"History", nullptr, &storage, entry.name);

        EXPECT_EQ(root->reload(), entry.answer);
        EXPECT_EQ(storage.problems, entry.answer ? std::vector<int32_t>{} : std::vector<int32_t>{7});
        // Gathers the filters from all groups, so a case need not say in which one an entry lands.
        // For the history that depends on its age.
        std::vector<std::wstring> listed;
        for (const FilterCategory* category : root->get_subcategories())
            for (const std::wstring& name : filter_names(*category))
                listed.push_back(name);
        EXPECT_EQ(listed, entry.kept);
        EXPECT_EQ(std::filesystem::exists(std::filesystem::path(path + L".bad")), entry.damaged);
        if (!entry.damaged)
        {
            EXPECT_TRUE(messages.texts.empty());
            // A usable file stays where it was, and a missing one is not created by reading.
            EXPECT_EQ(std::filesystem::exists(std::filesystem::path(path)), entry.content != nullptr);
            continue;
        }
        ASSERT_EQ(messages.texts.size(), 1u);
        // The escape \x2013 is a dash. It ends at the space after it, as a hexadecimal escape
        // takes in every hexadecimal digit that follows.
        EXPECT_EQ(messages.texts[0], L"Cannot load the shortcuts in " + path +
                                         L" \x2013 the file is damaged. It was set aside as " + path +
                                         L".bad; the list starts empty.");
        EXPECT_EQ(StorageTestFolder::read(path + L".bad"), entry.content);
        EXPECT_FALSE(std::filesystem::exists(std::filesystem::path(path)));
    }
}

TEST(FilterShortcutsTest, FavouritesCopyDeeplyAndMoveWithoutLosingOrLoopingTrees)
{
    ShortcutTestStorage storage;
    FilterInfo* oak = storage.add(L"Oak");
    FilterInfo* sky = storage.add(L"Sky");
    // Two storages are in play: the favourites and their filters belong to the small test storage,
    // while copying and moving are given the full one from the fixture.
    StorageFixture fixture;
    FilterCategoryFavoritesRoot root(L"Favorites", nullptr, &storage, L"Favorites.xml");
    root.reload();
    auto* work = Zelk::checked_cast<FilterCategoryFavorites>(root.create_subcategory());
    work->rename(L"Work", storage);
    work->add_shortcut(oak);
    root.find_or_create_folder(L"Work/Colours")->add_shortcut(sky);

    root.copy_items({work}, *fixture.storage);
    // The root already has a Work, so the copy gets another name. It brings its shortcuts and its
    // subfolder along and not just the top level.
    FilterCategory* copy = root.find_by_name(L"Work - Copy");
    ASSERT_NE(copy, nullptr);
    EXPECT_EQ(filter_names(*copy), std::vector<std::wstring>{L"Oak"});
    EXPECT_EQ(filter_names(*root.find_category(L"Work - Copy/Colours")), std::vector<std::wstring>{L"Sky"});

    // Copying a storage into itself copies what it held before.
    work->copy_items({work}, *fixture.storage);
    // Inside Work the name is still free, so here the copy keeps it.
    EXPECT_EQ(names_of(*work), (std::vector<std::wstring>{L"Colours", L"Work"}));
    // A copy that walked the tree while adding to it would meet the new Work inside itself and go
    // on without an end.
    EXPECT_EQ(root.find_category(L"Work/Work/Work"), nullptr);
    EXPECT_NE(root.find_category(L"Work/Work/Colours"), nullptr);

    // Moving a folder to another storage; moving a storage below itself is refused.
    FilterCategory* colours = root.find_category(L"Work/Colours");
    auto* mine = Zelk::checked_cast<FilterCategoryFavorites>(root.find_by_name(L"My Favorites"));
    // A folder and a filter in one list, to show that they are treated differently: the folder is
    // copied and its original deleted, the filter merely changes lists.
    PVNLib::FilterCategoryItems moved1{colours, oak};
    mine->move_items(moved1, work, *fixture.storage);
    // The moved folder is deleted in its source and its entry in the list cleared; the filter stays listed.
    EXPECT_EQ(moved1, (PVNLib::FilterCategoryItems{nullptr, oak}));
    EXPECT_EQ(root.find_category(L"Work/Colours"), nullptr);
    // Looked up by its path, as the object the old pointer meant no longer exists after the move.
    EXPECT_EQ(filter_names(*root.find_category(L"My Favorites/Colours")), std::vector<std::wstring>{L"Sky"});
    EXPECT_TRUE(work->get_filters().empty());
    EXPECT_EQ(filter_names(*mine), std::vector<std::wstring>{L"Oak"});
    FilterCategory* inner = root.find_category(L"Work/Work");
    PVNLib::FilterCategoryItems moved2{work};
    // The target lies inside the folder to be moved. Carrying it out would cut the whole branch
    // off from the root, so Work stays where it was.
    Zelk::checked_cast<FilterCategoryFavorites>(inner)->move_items(moved2, &root, *fixture.storage);
    EXPECT_EQ(root.find_by_name(L"Work"), work);
}

// A move takes out of the source only what the target took in; a move within one category, or without a source,
// changes nothing and does not read the remembered positions back.
TEST(FilterShortcutsTest, FavouritesMovesLeaveWhatTheTargetDoesNotTakeAndIgnoreTheirOwnSource)
{
    ShortcutTestStorage storage;
    FilterInfo* oak = storage.add(L"Oak");
    StorageFixture fixture;
    FilterCategoryFavoritesRoot root(L"Favorites", nullptr, &storage, L"Favorites.xml");
    root.reload();
    auto* mine = Zelk::checked_cast<FilterCategoryFavorites>(root.get_default_storage());
    FilterCategoryShortcuts* colours = root.find_or_create_folder(L"My Favorites/Colours");
    colours->add_shortcut(oak);

    // A shortcut list that is no favourites folder is not copied, so it stays in its source, whole.
    TestShortcutsRoot other(&storage);
    FilterCategoryShortcuts* plain = add_shortcuts(other, L"Plain");
    plain->add_shortcut(oak);
    // Tried with a storage and with the root as the target, since both have a move of their own to
    // take.
    for (FilterCategory* target : std::vector<FilterCategory*>{mine, &root})
    {
        FilterCategoryItems items{plain};
        target->move_items(items, &other, *fixture.storage);
        // The entry is not cleared: a cleared one would tell the caller that the folder has been
        // deleted.
        EXPECT_EQ(items, FilterCategoryItems{plain});
        ASSERT_EQ(other.find_by_name(L"Plain"), plain);
        EXPECT_EQ(filter_names(*plain), std::vector<std::wstring>{L"Oak"});
    }
    EXPECT_EQ(names_of(*mine), std::vector<std::wstring>{L"Colours"});
    EXPECT_EQ(names_of(root), std::vector<std::wstring>{L"My Favorites"});

    // The source itself, or none: nothing moves and the positions are not read back (reading them clears the
    // active category).
    for (FilterCategory* source : std::vector<FilterCategory*>{mine, nullptr})
    {
        // Serves as a detector: reading the positions back would clear the active category, so
        // finding it unchanged below shows that they were not read.
        fixture.storage->set_active_category(colours);
        FilterCategoryItems items{colours, oak};
        mine->move_items(items, source, *fixture.storage);
        EXPECT_EQ(items, (FilterCategoryItems{colours, oak}));
        EXPECT_EQ(root.find_category(L"My Favorites/Colours"), colours);
        EXPECT_EQ(names_of(*mine), std::vector<std::wstring>{L"Colours"});
        EXPECT_TRUE(mine->get_filters().empty());
        EXPECT_EQ(fixture.storage->get_active_category(), colours);
    }
    fixture.storage->set_active_category(colours);
    // The same for the root: a storage moved within it stays listed once and gets no copy.
    FilterCategoryItems items{mine};
    root.move_items(items, &root, *fixture.storage);
    EXPECT_EQ(names_of(root), std::vector<std::wstring>{L"My Favorites"});
    EXPECT_EQ(fixture.storage->get_active_category(), colours);
    // A move that takes something does read them back.
    FilterCategoryItems shortcut{oak};
    // A move that does happen, from the folder up to its storage. The detector now answers the
    // other way and the active category is null.
    mine->move_items(shortcut, colours, *fixture.storage);
    EXPECT_EQ(filter_names(*mine), std::vector<std::wstring>{L"Oak"});
    EXPECT_TRUE(colours->get_filters().empty());
    EXPECT_EQ(fixture.storage->get_active_category(), nullptr);
}

// A favourites file that cannot be opened is not tried in the older form: only the failure to read it is logged.
TEST(FilterShortcutsTest, FavouritesFileThatCannotBeOpenedIsNotReadAsTheOlderForm)
{
#if defined(__SANITIZE_ADDRESS__)
    // The sanitizers' own checks open a pipe to test memory (the dynamic type check of a member call): with
    // every descriptor taken they report a fault of their own.
    GTEST_SKIP() << "needs every file descriptor taken, which the sanitizers' checks cannot run without";
#endif
    ShortcutTestStorage storage;
    const std::wstring path = storage.file(L"Favorites.xml");
    StorageTestFolder::write(path, "<Storages><Storage name=\"Work\"/></Storages>");
    FilterCategoryFavoritesRoot root(L"Favorites", nullptr, &storage, L"Favorites.xml");

    // Every free descriptor is taken, so that opening the file fails.
    struct rlimit limit
    {
    };
    ASSERT_EQ(::getrlimit(RLIMIT_NOFILE, &limit), 0);
    // The old limit is kept, to be set again once the descriptors are free.
    const struct rlimit saved = limit;
    // Begins while descriptors are still free, since capturing needs a file of its own.
    testing::internal::CaptureStderr();
    // Lowers the limit to at most 256, so that the loop below ends after a few hundred files
    // whatever the system allows.
    limit.rlim_cur = std::min<rlim_t>(limit.rlim_cur, 256);
    ASSERT_EQ(::setrlimit(RLIMIT_NOFILE, &limit), 0);
    std::vector<int> fillers;
    // Opens files until one fails. Each success takes a free descriptor, so after the loop the
    // program cannot open another file.
    for (int descriptor = ::open("/dev/null", O_RDONLY | O_CLOEXEC); descriptor != -1;
         descriptor = ::open("/dev/null", O_RDONLY | O_CLOEXEC))
        fillers.push_back(descriptor);
    // Just this call runs without free descriptors. Its answer is kept and checked later, as
    // everything after it, the checks included, may need to open files again.
    const bool answer = root.reload();
    for (const int descriptor : fillers)
        ::close(descriptor);
    ::setrlimit(RLIMIT_NOFILE, &saved);
    // Read after the descriptors are back, since getting the captured text opens the file it went
    // to.
    const std::string log = testing::internal::GetCapturedStderr();

    EXPECT_FALSE(answer);
    EXPECT_EQ(storage.problems, std::vector<int32_t>{7});
    EXPECT_EQ(names_of(root), std::vector<std::wstring>{L"My Favorites"});
    // This is the message that must not appear, and the one below it must, with the path and the
    // end of the line. The text is printed on failure to show what was logged instead.
    EXPECT_EQ(log.find("Could not read new shortcuts file"), std::string::npos) << log;
    EXPECT_NE(log.find("Could not read shortcuts file " + Zelk::Strings::to_utf8(path) + ".\n"), std::string::npos)
        << log;
}

// ---- History ----

TEST(FilterShortcutsTest, HistoryGroupsByAgeAndKeepsTheLatestTime)
{
    struct Case
    {
        int64_t age;
        uint32_t group;
    };
    // The limits are one day (86400 s), 7 days (604800 s) and 31 days (2678400 s). Each is tested
    // with the last second of the younger group and the first second of the older one.
    const Case cases[] = {{0, 0}, {86399, 0}, {86400, 1}, {604799, 1}, {604800, 2}, {2678399, 2}, {2678400, 3}};
    for (const Case& entry : cases)
        EXPECT_EQ(FilterCategoryRecentRoot::get_age_group(1000000000, 1000000000 - entry.age), entry.group)
            << entry.age;
    // The difference of these two is too large for int64_t. The age must still count as the oldest
    // group rather than overflow into a negative one.
    EXPECT_EQ(FilterCategoryRecentRoot::get_age_group(INT64_MAX, INT64_MIN), 3u);

    ShortcutTestStorage storage;
    storage.add(L"a");
    FilterInfo* b = storage.add(L"b");
    storage.add(L"c");
    // The groups are made against the real clock, so the file is written with times relative to
    // now. Their distance from the limits leaves room for the time the test takes.
    const int64_t now = static_cast<int64_t>(std::time(nullptr));
    const std::string file = "<FilterShortcuts>"
                             "<Filter path=\"Custom Filters_a\" time=\"" +
                             std::to_string(now - 100) +
                             "\"/>"
                             "<Filter path=\"Custom Filters_b\" time=\"" +
                             std::to_string(now - 700000) +
                             "\"/>"
                             "<Filter path=\"Custom Filters_b\" time=\"" +
                             std::to_string(now - 90000) +
                             "\"/>"
                             "<Filter path=\"Custom Filters_c\" time=\"" +
                             std::to_string(now + 3600) +
                             "\"/>"
                             "</FilterShortcuts>";
    StorageTestFolder::write(storage.file(L"Recent.xml"), file);
    FilterCategoryRecentRoot root(L"History", nullptr, &storage, L"Recent.xml");
    // The four groups are there before the first reload, in the order of the numbers get_age_group
    // gives.
    EXPECT_EQ(names_of(root), (std::vector<std::wstring>{L"Today", L"Last Week", L"Last Month", L"Older Entries"}));
    EXPECT_FALSE(root.reload());
    EXPECT_EQ(storage.problems, std::vector<int32_t>{7});
    // The entry c, an hour ahead of the clock, appears in no group, which leaves two filters in
    // the whole history.
    EXPECT_EQ(filter_names(*root.get_subcategory(0)), std::vector<std::wstring>{L"a"});
    EXPECT_EQ(filter_names(*root.get_subcategory(1)), std::vector<std::wstring>{L"b"});
    // The filter b is in the file twice, 700000 s and 90000 s ago. The later time counts, and
    // 90000 s is a little over a day, so b stands in the second group and not in the third.
    EXPECT_EQ(b->get_last_used_time(), now - 90000);
    EXPECT_EQ(root.get_filters_count(true), 2u);

    root.save();
    storage.problems.clear();
    // What was left out before is not in the newly written file, so this time the reload finds
    // nothing to report.
    EXPECT_TRUE(root.reload());
    EXPECT_EQ(b->get_last_used_time(), now - 90000);
    EXPECT_EQ(filter_names(*root.get_subcategory(1)), std::vector<std::wstring>{L"b"});
}

TEST(FilterShortcutsTest, HistoryLocksKeepOlderEntriesUntilReleased)
{
    ShortcutTestStorage storage;
    FilterInfo* a = storage.add(L"a");
    FilterInfo* b = storage.add(L"b");
    FilterCategoryRecentRoot root(L"History", nullptr, &storage, L"Recent.xml");
    root.reload();
    // By position: 0 is Today, 1 Last Week, 2 Last Month and 3 Older Entries.
    auto* month = Zelk::checked_cast<FilterCategoryShortcuts>(root.get_subcategory(2));
    auto* week = Zelk::checked_cast<FilterCategoryShortcuts>(root.get_subcategory(1));
    month->add_shortcut(a);
    week->add_shortcut(b);

    // Using a filter puts it into Today and takes it out of its older group, as b is not locked.
    root.add_recent(b);
    EXPECT_FALSE(week->contains(b, false));
    root.lock(a);
    // The lock keeps the older entry: a is now in Last Month and in Today at once, and Today holds
    // both filters.
    root.add_recent(a);
    EXPECT_TRUE(month->contains(a, false));
    EXPECT_EQ(filter_names(*root.get_subcategory(0)).size(), 2u);
    // The removal that the lock put off happens now, and the list of locked items is emptied with
    // it.
    root.release_locked();
    EXPECT_FALSE(month->contains(a, false));
    EXPECT_TRUE(root.get_locked_items().get_filters().empty());

    // A filter that leaves the storage leaves the locked items too.
    root.lock(b);
    // Takes b out of the group and out of the locked items, so neither keeps a pointer to it.
    root.remove_shortcuts(b, true);
    EXPECT_FALSE(root.contains(b, true));
    EXPECT_TRUE(root.get_locked_items().get_filters().empty());

    week->add_shortcut(b);
    root.lock(a);
    // Clearing one group releases the locks too, even though a is not in that group. What remains
    // is the entry of a in Today.
    root.clear_group(week);
    EXPECT_TRUE(week->get_filters().empty());
    EXPECT_TRUE(root.get_locked_items().get_filters().empty());
    EXPECT_EQ(root.get_filters_count(true), 1u);
}

TEST(FilterShortcutsTest, HistoryPeriodsFollowTheClockAndReleaseTheLocks)
{
    ShortcutTestStorage storage;
    FilterInfo* yesterday = storage.add(L"yesterday");
    FilterInfo* fresh = storage.add(L"fresh");
    FilterInfo* ahead = storage.add(L"ahead");
    FilterInfo* old = storage.add(L"old");
    FilterCategoryRecentRoot root(L"History", nullptr, &storage, L"Recent.xml");
    root.reload();
    const int64_t now = static_cast<int64_t>(std::time(nullptr));
    // Entries whose group was right when they were used and is no longer: the program ran past their day.
    yesterday->set_last_used_time(now - 90000);
    // The four times fall on different sides of the limits: 90000 s is just over a day and belongs
    // in group 1, 10 s in group 0, and 3000000 s is almost 35 days and belongs in group 3.
    fresh->set_last_used_time(now - 10);
    ahead->set_last_used_time(now + 3600);
    old->set_last_used_time(now - 3000000);
    auto group = [&](uint32_t index) {
        return Zelk::checked_cast<FilterCategoryShortcuts>(root.get_subcategory(index));
    };
    // Each filter is put into a group by hand, whether it fits or not, as if time had passed
    // since. Two of these entries, yesterday and old, have to change their group.
    group(0)->add_shortcut(yesterday);
    group(0)->add_shortcut(fresh);
    group(0)->add_shortcut(ahead);
    group(1)->add_shortcut(old);
    // A locked older entry of a filter used today goes once the periods are refreshed.
    group(2)->add_shortcut(fresh);
    root.lock(fresh);

    root.refresh_periods();
    // The filter with a time in the future stays in Today here, while an entry read from the file
    // with such a time is left out.
    EXPECT_EQ(filter_names(*group(0)), (std::vector<std::wstring>{L"ahead", L"fresh"}));
    EXPECT_EQ(filter_names(*group(1)), std::vector<std::wstring>{L"yesterday"});
    // The older entry of fresh goes despite the lock, as it is listed in Today already, and the
    // locks are released with it.
    EXPECT_TRUE(group(2)->get_filters().empty());
    EXPECT_EQ(filter_names(*group(3)), std::vector<std::wstring>{L"old"});
    EXPECT_TRUE(root.get_locked_items().get_filters().empty());
}

// ---- New filters ----

TEST(FilterShortcutsTest, NewFiltersListIsReadWrittenAndDropsGoneFilters)
{
    ShortcutTestStorage storage;
    FilterInfo* a = storage.add(L"a");
    FilterInfo* b = storage.add(L"b");
    FilterCategoryNewFilters root(L"New filters", &storage, L"System/NewFilters.xml");
    // Before the first reload there is no list, so nothing is written and not even the folder is
    // made.
    root.save();
    EXPECT_FALSE(std::filesystem::exists(std::filesystem::path(storage.file(L"System"))));
    EXPECT_FALSE(root.contains(a, false));
    root.remove_shortcut(a, false); // no list yet: nothing to take out
    // False, as there is no file, but the empty list exists from here on and can take shortcuts.
    EXPECT_FALSE(root.reload());
    ASSERT_NE(root.get_list(), nullptr);
    EXPECT_EQ(root.get_list()->get_name(), L"New (bold) filters");
    root.add_shortcut(a);
    // A second entry for the same filter is ignored, so two filters are counted after three calls.
    root.add_shortcut(a);
    root.add_shortcut(b);
    EXPECT_EQ(root.get_list()->get_filters_count(false), 2u);
    EXPECT_TRUE(root.contains(a, false));
    // The list is how the root keeps its filters, not something it contains: asking for it gives
    // false even with the search going into subfolders.
    EXPECT_FALSE(root.contains(root.get_list(), true));
    root.save();
    // The filter leaves the storage after the file was written, so the file names an id that can
    // no longer be found. Reload leaves the entry out and says so with false.
    storage.drop(b);
    EXPECT_FALSE(root.reload());
    EXPECT_EQ(filter_names(*root.get_list()), std::vector<std::wstring>{L"a"});
    // Writes the shortened list, after which the same reload succeeds and the file no longer
    // mentions b.
    root.save();
    EXPECT_TRUE(root.reload());
    EXPECT_EQ(StorageTestFolder::read(storage.file(L"System/NewFilters.xml")).find("Custom Filters_b"),
              std::string::npos);

    // The same reading and writing under another name and type: this list, too, is made by the
    // reload.
    FilterCategoryTransactionFilters transactions(L"Transactions", &storage, L"Transaction.xml");
    transactions.reload();
    EXPECT_EQ(transactions.get_list()->get_name(), L"Transaction filters");
    EXPECT_EQ(transactions.get_type(), CATEGORY_TRANSACTION_FILTERS);
}

TEST(FilterShortcutsTest, NewFiltersListRefusesASecondListAndStartsEmptyFromADamagedFile)
{
    ShortcutTestStorage storage;
    FilterInfo* a = storage.add(L"a");
    const std::wstring file = storage.file(L"System/NewFilters.xml");
    FilterCategoryNewFilters root(L"New filters", &storage, L"System/NewFilters.xml");

    // Without a file the list is empty, and saving it writes an empty list that reads back empty.
    EXPECT_FALSE(root.reload());
    // With an existing but empty list the file is written, unlike before the first reload, when
    // nothing is.
    root.save();
    EXPECT_NE(StorageTestFolder::read(file).find("<FilterShortcuts"), std::string::npos);
    // The space after the name matters: without it the text would also match the root element,
    // FilterShortcuts.
    EXPECT_EQ(StorageTestFolder::read(file).find("<Filter "), std::string::npos);
    EXPECT_TRUE(root.reload());
    EXPECT_EQ(root.get_list()->get_filters_count(false), 0u);

    // A second list: nothing is written.
    root.add_shortcut(a);
    // The list in memory already holds a while the file is still empty, so a save that wrote in
    // spite of the error would show as a difference.
    const std::string before = StorageTestFolder::read(file);
    add_shortcuts(root, L"Second");
    try
    {
        root.save();
        FAIL();
    }
    catch (const Zelk::StateError& error)
    {
        EXPECT_EQ(error.get_message(), L"Unexpected new filtes categories size.");
    }
    EXPECT_EQ(StorageTestFolder::read(file), before);

    // A damaged file gives an empty list under its name and is set aside.
    StorageTestFolder::write(file, "<FilterShortcuts><Filter");
    EXPECT_FALSE(root.reload());
    // The reload starts from a clean state: the second list added above is gone as well, and one
    // empty list remains.
    ASSERT_EQ(root.get_subcategories_count(false), 1u);
    EXPECT_EQ(root.get_list()->get_name(), L"New (bold) filters");
    EXPECT_EQ(root.get_list()->get_filters_count(false), 0u);
    EXPECT_EQ(StorageTestFolder::read(file + L".bad"), "<FilterShortcuts><Filter");
}

// ---- In the filter storage ----

TEST(FilterShortcutsTest, StorageKeepsItsListsAndTakesARemovedFilterOutOfEveryOne)
{
    LibraryFolder library;
    library.add_filter(5, 1);
    {
        LoadedStorage loaded(library.folder.path());
        FilterStorage& storage = loaded.storage;
        LibraryFilterInfo* filter = storage.get_library_filter(5);
        auto* favorites = Zelk::checked_cast<FilterCategoryFavoritesRoot>(storage.get_favorites_root());
        favorites->get_default_storage()->add_shortcut(filter);
        Zelk::checked_cast<FilterCategoryNewFilters>(storage.get_new_filters_root())->add_shortcut(filter);
        EXPECT_TRUE(storage.is_new_filter(filter));
        auto* history = Zelk::checked_cast<FilterCategoryRecentRoot>(storage.get_recent_root());
        history->add_recent(filter);
        storage.reload(true);
        // The filter and the roots are fetched again, since the reload may have built them anew
        // and the old pointers would lead nowhere.
        filter = storage.get_library_filter(5);
        favorites = Zelk::checked_cast<FilterCategoryFavoritesRoot>(storage.get_favorites_root());
        history = Zelk::checked_cast<FilterCategoryRecentRoot>(storage.get_recent_root());
        // The test saved none of the three lists itself, yet their content is still there after
        // the reload.
        EXPECT_TRUE(favorites->get_default_storage()->contains(filter, false));
        EXPECT_TRUE(history->contains(filter, true));
        EXPECT_TRUE(storage.is_new_filter(filter));

        // Removing a favourite folder takes its shortcuts away, not the filters.
        FilterCategory* folder = favorites->get_default_storage()->create_subcategory();
        Zelk::checked_cast<FilterCategoryShortcuts>(folder)->add_shortcut(filter);
        storage.remove_item(folder, favorites->get_default_storage(), false, true);
        EXPECT_EQ(storage.get_library_filter(5), filter);
        EXPECT_TRUE(favorites->get_default_storage()->get_subcategories().empty());

        history->lock(filter);
        // The filter is removed from the category it belongs to, which takes it out of the
        // storage. From there it has to leave the favourites, the history, its locked items and
        // the new filters as well, or they would point at something that is gone.
        storage.remove_item(filter, storage.find_filter_category(filter), false, false);
        EXPECT_EQ(favorites->get_filters_count(true), 0u);
        EXPECT_EQ(history->get_filters_count(true), 0u);
        EXPECT_TRUE(history->get_locked_items().get_filters().empty());
        EXPECT_EQ(storage.get_new_filters_root()->get_filters_count(true), 0u);
    }
    // Checked once the storage is gone: the favourites were written to their file without a call
    // to save in the test.
    EXPECT_NE(StorageTestFolder::read(library.folder.file(L"Favorites.xml")).find("<Storages"), std::string::npos);
}

// A filter locked in the history without an entry in its groups leaves the locked items when it leaves the storage:
// nothing keeps pointing at it.
TEST(FilterShortcutsTest, ARemovedFilterLeavesTheHistorysLockedItemsAlsoWithoutAnEntry)
{
    LibraryFolder library;
    library.add_filter(5, 1);
    LoadedStorage loaded(library.folder.path());
    FilterStorage& storage = loaded.storage;
    LibraryFilterInfo* filter = storage.get_library_filter(5);
    auto* history = Zelk::checked_cast<FilterCategoryRecentRoot>(storage.get_recent_root());
    history->lock(filter);
    // Makes sure of the premise: the filter is locked but in no group. Cleaning up that began with
    // the groups and stopped when it found nothing would miss it.
    ASSERT_FALSE(history->contains(filter, true));
    storage.remove_item(filter, storage.find_filter_category(filter), false, false);
    EXPECT_TRUE(history->get_locked_items().get_filters().empty());
}

TEST(FilterShortcutsTest, FoldersDeletedFromShortcutListsGoWithTheirSubfoldersAndKeepTheFilters)
{
    LibraryFolder library;
    library.add_filter(5, 1);
    LoadedStorage loaded(library.folder.path());
    FilterStorage& storage = loaded.storage;
    LibraryFilterInfo* filter = storage.get_library_filter(5);
    // A search lists its results by offline id, here the one filter of the library.
    const std::vector<std::wstring> hits{filter->get_offline_id()};

    // The browser deletes a saved search as a shortcut: the open one and a finished one.
    auto* searches = Zelk::checked_cast<FilterCategorySearchRoot>(storage.get_search_root());
    FilterCategory* oak = storage.add_search(L"oak", hits, true);
    FilterCategory* ash = storage.add_search(L"ash", hits, false);
    // The second search was added as unfinished and is therefore the open one; the first, added as
    // finished, is not.
    ASSERT_EQ(searches->get_open_search(), ash);
    storage.remove_item(ash, searches, true, false);
    // The open search is deleted like any other, so the root has to let go of it. Otherwise the
    // next typed text would go to a deleted object.
    EXPECT_EQ(searches->get_open_search(), nullptr);
    EXPECT_EQ(searches->get_subcategories(), std::vector<FilterCategory*>{oak});
    storage.remove_item(oak, searches, true, false);
    EXPECT_TRUE(searches->get_subcategories().empty());

    // A favourite folder with a folder inside, each listing the filter.
    auto* favorites = Zelk::checked_cast<FilterCategoryFavoritesRoot>(storage.get_favorites_root());
    FilterCategory* folder = favorites->get_default_storage()->create_subcategory();
    FilterCategory* inner = folder->create_subcategory();
    Zelk::checked_cast<FilterCategoryShortcuts>(folder)->add_shortcut(filter);
    Zelk::checked_cast<FilterCategoryShortcuts>(inner)->add_shortcut(filter);
    // Removing the outer folder takes the inner one along, and the shortcuts of both with them.
    storage.remove_item(folder, favorites->get_default_storage(), true, false);
    EXPECT_TRUE(favorites->get_default_storage()->get_subcategories().empty());
    EXPECT_EQ(favorites->get_filters_count(true), 0u);
    EXPECT_EQ(storage.get_library_filter(5), filter);
    // The filter is still in its own category: what was removed were entries pointing to it, not
    // the filter.
    EXPECT_NE(storage.find_filter_category(filter), nullptr);
}
