// The main window's command table: identifiers, accelerators, handlers and the tags of the commands that come
// later; and the menu bar built from it holds exactly the table's commands.
#include "Application/Browser/BrowserMenuIds.h"
#include "Application/Browser/PresetPictureRule.h"
#include "Application/Browser/ViewCommandRules.h"
#include "Application/Documents/Model/Document.h"
#include "Application/Documents/Model/XProject.h"
#include "Application/Documents/Views/DocumentView.h"
#include "Application/Documents/Views/DocumentsViewControl.h"

#include "BrowserWindowFixture.h"

#include "Controls/Menu.h"
#include "Controls/Preview/FilterPreview.h"

#include "PVNLib/DataExchange/DataExchange.h"
#include "PVNLib/Filters/StandardImages.h"

#include "Zelk_Core/Strings.h"
#include "Zelk_UI_Qt/NSMenu_Wrapper.h"

#include <algorithm>
#include <map>
#include <set>
#include <tuple>

namespace
{

using Table = Controls::CommandTable<PVN::FilterBrowserForm>;
namespace Ids = PVN::BrowserMenuIds;

const Table& table()
{
    return PVN::FilterBrowserForm::commands();
}

TEST(BrowserCommandsTest, IdentifiersAreUniqueAndEveryRowSitsInAnEarlierSubmenu)
{
    std::set<std::uint32_t> submenus = {0};
    std::vector<std::pair<std::uint32_t, std::uint32_t>> ranges;
    for (const auto& row : table().rows())
    {
        EXPECT_NE(row.id, 0u);
        // Menu identifiers are 16-bit tags of the native entries.
        EXPECT_LE(row.last(), 0xFFFFu) << row.id;
        for (const auto& [first, last] : ranges)
            EXPECT_TRUE(row.last() < first || row.id > last) << row.id << " overlaps " << first;
        ranges.emplace_back(row.id, row.last());
        EXPECT_EQ(submenus.count(row.menu), 1u) << row.id << " sits in " << row.menu;
        if (row.has_flag(Controls::COMMAND_SUBMENU))
            submenus.insert(row.id);
    }
    EXPECT_EQ(table().find(Ids::RENDER_CHANNEL_FIRST + 3)->id, static_cast<std::uint32_t>(Ids::RENDER_CHANNEL_FIRST));
    EXPECT_EQ(table().find(Ids::RENDER_CHANNEL_LAST + 1), nullptr);
}

TEST(BrowserCommandsTest, NoTwoCommandsShareAnAccelerator)
{
    std::map<std::tuple<std::uint32_t, char32_t, bool>, std::uint32_t> seen;
    for (const auto& row : table().rows())
    {
        if (std::wstring(row.accelerator).empty())
            continue;
        // "Shift+Ctrl+S" and "Ctrl+Shift+S" are one key.
        const Controls::HotKey key = Controls::parse_hot_key(row.accelerator);
        const auto [where, added] = seen.emplace(std::make_tuple(key.modifiers, key.key, key.function_key), row.id);
        EXPECT_TRUE(added) << row.id << " and " << where->second << " share "
                           << Zelk::Strings::to_utf8(row.accelerator);
    }
    EXPECT_GT(seen.size(), 20u);
}

TEST(BrowserCommandsTest, OfferedCommandsRunSomethingAndTheOthersNameTheirLaterWork)
{
    const std::vector<std::wstring>& tags = PVN::FilterBrowserForm::later_work_tags();
    std::size_t later = 0;
    for (const auto& row : table().rows())
    {
        const bool submenu = row.has_flag(Controls::COMMAND_SUBMENU);
        if (submenu)
        {
            EXPECT_EQ(row.handler, nullptr) << row.id;
        }
        if (row.offered())
        {
            if (!submenu)
            {
                EXPECT_NE(row.handler, nullptr) << row.id;
            }
            continue;
        }
        ++later;
        // A command that comes later runs nothing and is enabled by nothing until its work takes it over.
        EXPECT_EQ(row.handler, nullptr) << row.id;
        EXPECT_EQ(row.enabled, nullptr) << row.id;
        EXPECT_NE(std::find(tags.begin(), tags.end(), std::wstring(row.later)), tags.end())
            << row.id << " names " << Zelk::Strings::to_utf8(row.later);
    }
    // Every command of the window is offered.
    EXPECT_EQ(later, 0u);
}

TEST(BrowserCommandsTest, ViewCommandsFollowTheDocumentAndItsPreview)
{
    using State = PVN::ViewCommandRules::State;
    struct Case
    {
        const char* name;
        State state;
        bool zoom_in, zoom_out, reduced, show_original;
    };
    // Zoom factors run from -16 to 32; a sampling rate of 1 means the image is too small to reduce.
    const Case cases[] = {
        {"no document", State{}, false, false, false, false},
        {"no document, the last one's preview still there",
         State{.documents = false,
               .document = true,
               .preview = true,
               .zoom = 1,
               .min_zoom = -16,
               .max_zoom = 32,
               .sampling_rate = 2},
         false, false, false, false},
        {"before the first tab is shown", State{.documents = true}, false, false, false, true},
        {"document without preview", State{.documents = true, .document = true, .sampling_rate = 2}, false, false, true,
         true},
        {"document with preview",
         State{.documents = true,
               .document = true,
               .preview = true,
               .zoom = 1,
               .min_zoom = -16,
               .max_zoom = 32,
               .sampling_rate = 2},
         true, true, true, true},
        {"preview at its largest factor",
         State{.documents = true,
               .document = true,
               .preview = true,
               .zoom = 32,
               .min_zoom = -16,
               .max_zoom = 32,
               .sampling_rate = 2},
         false, true, true, true},
        {"preview at its smallest factor, small image",
         State{.documents = true,
               .document = true,
               .preview = true,
               .zoom = -16,
               .min_zoom = -16,
               .max_zoom = 32,
               .sampling_rate = 1},
         true, false, false, true},
    };
    for (const Case& c : cases)
    {
        EXPECT_EQ(PVN::ViewCommandRules::zoom_in(c.state), c.zoom_in) << c.name;
        EXPECT_EQ(PVN::ViewCommandRules::zoom_out(c.state), c.zoom_out) << c.name;
        EXPECT_EQ(PVN::ViewCommandRules::reduced(c.state), c.reduced) << c.name;
        EXPECT_EQ(PVN::ViewCommandRules::show_original(c.state), c.show_original) << c.name;
    }
}

// A preset brings its own built-in picture only in standalone mode and only from one built-in picture to another:
// a preset picture that is empty (a render no preset has set) or names a file asks for nothing.
TEST(BrowserCommandsTest, APresetBringsOnlyAnotherBuiltInPicture)
{
    const std::wstring lifesaver = L"LIFESAVER_OPAQUE";
    const std::wstring garlic = L"GARLIC_OPAQUE";
    ASSERT_TRUE(PVN::is_standard_image(lifesaver));
    ASSERT_TRUE(PVN::is_standard_image(garlic));
    struct Case
    {
        bool local;
        std::wstring shown, preset;
        bool needed;
    };
    const Case cases[] = {
        {true, lifesaver, garlic, true},
        {true, lifesaver, lifesaver, false},
        {false, lifesaver, garlic, false},
        {true, L"/home/user/picture.png", garlic, false},
        {true, L"", garlic, false},
        {true, lifesaver, L"", false},
        {true, lifesaver, L"/home/user/picture.png", false},
        {true, lifesaver, L"garlic_opaque", false},
    };
    for (const Case& c : cases)
        EXPECT_EQ(PVN::PresetPictureRule::needs_other_picture(c.local, c.shown, c.preset), c.needed)
            << c.local << " " << Zelk::Strings::to_utf8(c.shown) << " " << Zelk::Strings::to_utf8(c.preset);
}

using ParvaneApplicationTest::BrowserWindowTest;

void collect(Controls::Menu& menu, std::vector<Controls::MenuItem*>& items)
{
    for (std::int32_t index = 0; index < menu.get_item_count(); ++index)
    {
        Controls::MenuItem* item = menu.get_item_at(index);
        if (item->get_identifier() == 0)
            continue;
        items.push_back(item);
        collect(*item, items);
    }
}

TEST_F(BrowserWindowTest, TheMenuBarHoldsTheTableCommandsAndRunsThemThroughIt)
{
    Controls::MainMenu& menu = window->get_form().get_main_menu();
    std::vector<Controls::MenuItem*> items;
    collect(menu, items);
    std::set<std::uint32_t> built;
    for (Controls::MenuItem* item : items)
    {
        const auto* row = table().find(item->get_identifier());
        ASSERT_NE(row, nullptr) << item->get_identifier();
        built.insert(row->id);
        if (!row->has_flag(Controls::COMMAND_DYNAMIC))
        {
            // A menu-bar entry's caption is its submenu's title.
            const bool bar_entry = item->get_parent()->get_parent() == nullptr;
            EXPECT_EQ(bar_entry ? Zelk::Strings::from_utf16(item->get_handle()->get_title()) : item->get_caption(),
                      row->caption)
                << row->id;
        }
        // What comes later is disabled, whatever the window's state (a later submenu's entries with it).
        if (!row->offered() && !row->has_flag(Controls::COMMAND_DYNAMIC))
        {
            EXPECT_FALSE(item->is_enabled()) << row->id;
        }
    }
    for (const auto& row : table().rows())
    {
        if (!row.has_flag(Controls::COMMAND_DYNAMIC))
        {
            EXPECT_EQ(built.count(row.id), 1u) << row.id;
        }
    }

    // A click reaches the row's handler: Show Original, offered for the filter row chosen, flips the window's check
    // box.
    choose_first_gradient();
    if (HasFatalFailure())
        return;
    Controls::MenuItem* original = menu.get_item(Ids::SHOW_ORIGINAL);
    const bool before = original->is_checked();
    original->click();
    EXPECT_NE(original->is_checked(), before);
}

// The window's own menu follows the rules: with the first tab's preview, and once the last tab is closed.
TEST_F(BrowserWindowTest, ViewCommandsAreDisabledOnceNoDocumentIsOpen)
{
    Controls::MainMenu& menu = window->get_form().get_main_menu();
    const auto enabled = [&](std::uint32_t id) { return menu.get_item(id)->is_enabled(); };
    // Show Original is offered for the filter row chosen.
    choose_first_gradient();
    if (HasFatalFailure())
        return;
    PVN::Document* document = window->get_active_document();
    ASSERT_NE(document, nullptr);
    PVN::DocumentView* view = window->get_documents_view().find_view(document);
    ASSERT_NE(view, nullptr);
    Controls::FilterPreview* preview = view->get_preview();
    ASSERT_NE(preview, nullptr);
    EXPECT_EQ(enabled(Ids::ZOOM_IN), preview->get_zoom_factor() != preview->get_max_zoom_factor());
    EXPECT_EQ(enabled(Ids::ZOOM_OUT), preview->get_zoom_factor() != preview->get_min_zoom_factor());
    EXPECT_EQ(enabled(Ids::PREVIEW_REDUCED), document->get_data_exchange()->get_proxy_sampling_rate() > 1);
    EXPECT_TRUE(enabled(Ids::SHOW_ORIGINAL));

    while (!window->has_no_documents() && !application->get_documents().empty())
        window->close_tab();
    ASSERT_TRUE(window->has_no_documents());
    for (const std::uint32_t id : {Ids::ZOOM_IN, Ids::ZOOM_OUT, Ids::PREVIEW_REDUCED, Ids::SHOW_ORIGINAL})
        EXPECT_FALSE(enabled(id)) << id;
}

// The project's commands and their keys follow the project at once, not at the next opening of a menu: Ctrl+S
// saves the project just made.
TEST_F(BrowserWindowTest, ProjectCommandsFollowTheProjectWithoutAMenuOpened)
{
    Controls::MainMenu& menu = window->get_form().get_main_menu();
    const auto enabled = [&](std::uint32_t id) { return menu.get_item(id)->is_enabled(); };
    EXPECT_FALSE(enabled(Ids::SAVE_PROJECT));
    window->new_project();
    EXPECT_TRUE(enabled(Ids::SAVE_PROJECT));
    EXPECT_TRUE(enabled(Ids::SAVE_PROJECT_AS));
    // Nothing to ask about on closing.
    application->get_project()->set_modified(false);
    window->close_project();
    EXPECT_FALSE(enabled(Ids::SAVE_PROJECT));
}

// Without a tab the Image and Filter menus are not offered, a new project without artboards too: Filter > New
// would open the editor with no picture to preview, which waits for it for good.
TEST_F(BrowserWindowTest, TheImageAndFilterMenusWaitForATab)
{
    Controls::MainMenu& menu = window->get_form().get_main_menu();
    const auto enabled = [&](std::uint32_t id) { return menu.get_item(id)->is_enabled(); };
    EXPECT_TRUE(enabled(Ids::IMAGE_MENU));
    EXPECT_TRUE(enabled(Ids::FILTER_MENU));
    while (!window->has_no_documents() && !application->get_documents().empty())
        window->close_tab();
    ASSERT_TRUE(window->has_no_documents());
    EXPECT_FALSE(enabled(Ids::IMAGE_MENU));
    EXPECT_FALSE(enabled(Ids::FILTER_MENU));
    window->new_project();
    ASSERT_EQ(window->get_active_document(), nullptr);
    // The menus, and the keys of the editor's commands.
    for (const std::uint32_t id : {Ids::IMAGE_MENU, Ids::FILTER_MENU, Ids::NEW_FILTER, Ids::EDIT_FILTER})
        EXPECT_FALSE(enabled(id)) << id;
    application->get_project()->set_modified(false);
    window->close_project();
}

} // namespace
