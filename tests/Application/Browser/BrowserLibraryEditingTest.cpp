// The main window's library column under the keyboard (history, parent, opening folders), renaming folders and
// the user's filters in place, the document tabs (duplicate, switch, close), the filter's locks and the alert
// for lighting environments the program does not have; a filter saved from the editor is found by the search.
#include "Application/Browser/BrowserMenuIds.h"
#include "Application/Browser/InPlaceRename.h"
#include "Application/Browser/BrowserWindowFixture.h"
#include "Application/DialogTestSupport.h"
#include "Application/Documents/Model/Document.h"
#include "Application/Dialogs/AboutPanel.h"
#include "Application/Documents/Views/DocumentView.h"
#include "Application/Documents/Views/DocumentsViewControl.h"
#include "Controls/Preview/FilterPreview.h"
#include "Application/Editor/FilterEditorForm.h"

#include "Controls/Widgets/Label.h"
#include "Controls/SystemServices.h"
#include "Controls/Lists/ListBox.h"
#include "Controls/Lists/TreeView.h"
#include "Controls/Menu.h"
#include "Controls/Widgets/Edit.h"
#include "Controls/Widgets/LocalizedEdit.h"
#include "Controls/Widgets/PushButton.h"

#include "PVNCommon/MessageBox.h"

#include "PVNLib/Filters/FilterInfo.h"
#include "PVNLib/Filters/Preset.h"
#include "PVNLib/Graph/LightingSettings.h"
#include "PVNLib/Library/UserStorages.h"
#include "PVNLib/Rendering/RenderingManager.h"

#include "support/ControlEvents.h"

#include "Zelk_IO/Utils.h"

#include "Zelk_UI_Qt/NSView_Wrapper.h"

#include <QApplication>
#include <QWidget>

#include <filesystem>

namespace
{

using namespace ParvaneApplicationTest;
namespace Ids = PVN::BrowserMenuIds;

constexpr char16_t KEY_UP = 0xF700;
constexpr char16_t KEY_DOWN = 0xF701;

class BrowserLibraryEditingTest : public BrowserMessagesTest
{
protected:
    // A user folder inside "My Filters", shown in the tree.
    PVNLib::FilterCategory* make_user_folder()
    {
        PVNLib::FilterCategory* folder = my_filters()->create_subcategory();
        window->rebuild_category_tree();
        return folder;
    }
    // An example filter saved as the user's own into "My Filters".
    PVNLib::FilterInfo* make_user_filter(const std::wstring& example)
    {
        PVNLib::FilterInfo source;
        PVNLib::Version version;
        if (source.load(std::wstring(PARVANE_EXAMPLES_DIR) + L"/filters/" + example, version) != PVNLib::FILTER_READ_OK)
            return nullptr;
        PVNLib::FilterInfo* saved = storage().save_filter(PVNLib::clone_filter_info(source), nullptr, my_filters());
        window->rebuild_category_tree();
        return saved;
    }
    bool key(char16_t character, std::uint64_t modifiers = Zelk::PMF_COMMAND)
    {
        return ParvaneTest::send_key(window->get_form(), character, modifiers);
    }
    std::wstring folder_of(const std::wstring& path)
    {
        return std::filesystem::path(path).parent_path().lexically_normal().wstring();
    }
};

TEST_F(BrowserLibraryEditingTest, CommandKeysStepTheHistoryClimbToTheParentAndOpenFolders)
{
    window->get_form().show(Controls::SHOW_NORMAL);
    PVNLib::FilterCategory* gradients = library_category(L"Gradients");
    PVNLib::FilterCategory* noises = library_category(L"Noises");
    PVNLib::FilterCategory* group = gradients->get_parent();
    ASSERT_TRUE(window->select_category(noises));
    ASSERT_TRUE(window->select_category(gradients));
    ASSERT_TRUE(window->get_category_tree().set_focus());

    struct Case
    {
        const char* what;
        char16_t key;
        PVNLib::FilterCategory* expected;
    };
    const Case tree_cases[] = {
        {"Ctrl+[ goes back", u'[', noises},
        {"Ctrl+] goes forward", u']', gradients},
        // The tree's own Up would move to the entry above.
        {"Ctrl+Up climbs to the parent", KEY_UP, group},
        {"Ctrl+Up on a root stays", KEY_UP, group->get_parent()},
        {"... and stays there", KEY_UP, group->get_parent()},
    };
    for (const Case& test : tree_cases)
    {
        key(test.key);
        EXPECT_EQ(window->get_current_category(), test.expected) << test.what;
    }

    // The list of a group shows its categories: Ctrl+Down and Return open the selected one.
    ASSERT_TRUE(window->select_category(group));
    Controls::ListBox& list = window->get_filter_list();
    ASSERT_TRUE(list.set_focus());
    for (const char16_t open : {KEY_DOWN, u'\r'})
    {
        ASSERT_TRUE(window->select_category(group));
        list.set_selected_index(0);
        auto* first = dynamic_cast<PVNLib::FilterCategory*>(window->get_current_item());
        ASSERT_NE(first, nullptr);
        key(open, open == KEY_DOWN ? std::uint64_t{Zelk::PMF_COMMAND} : 0);
        EXPECT_EQ(window->get_current_category(), first) << int(open);
    }
    window->get_form().show(Controls::SHOW_HIDE);
}

TEST_F(BrowserLibraryEditingTest, ThePointerOverAnExpanderDarkensItsTriangle)
{
    window->get_form().show(Controls::SHOW_NORMAL);
    Controls::TreeView& tree = window->get_category_tree();
    tree.set_scroll_position(Controls::SCROLL_VERTICAL, 0);
    // The first root ("Library Filters") is expanded: its triangle points down in the middle of its expander.
    const auto triangle_colour = [&] {
        const QImage image = tree.get_handle().get_view()->get_native_view()->grab().toImage();
        return ParvaneTest::rgb_at(image, 8, 8);
    };
    const auto move_to = [&](double x, double y) {
        Controls::Utils::set_cursor_position(tree.client_to_screen({x, y}));
        ParvaneTest::send_mouse(tree, Zelk::EC_EVENT_MOUSE_MOVED, x, y, 0);
    };
    move_to(100, 10);
    const std::array<int, 3> plain = triangle_colour();
    move_to(8, 10);
    ASSERT_EQ(tree.model().get_hot_zone(), 1);
    const std::array<int, 3> hot = triangle_colour();
    EXPECT_LT(hot[0] + hot[1] + hot[2], plain[0] + plain[1] + plain[2] - 120);
    window->get_form().show(Controls::SHOW_HIDE);
}

TEST_F(BrowserLibraryEditingTest, ATreeEntryCutShortShowsItsWholeNameOnHover)
{
    window->get_form().show(Controls::SHOW_NORMAL);
    PVNLib::FilterCategory* folder = make_user_folder();
    ASSERT_TRUE(folder->rename(L"Blends and colour adjustments", storage()));
    window->rebuild_category_tree();
    ASSERT_TRUE(window->select_category(folder));
    Controls::TreeView& tree = window->get_category_tree();
    tree.set_scroll_position(Controls::SCROLL_VERTICAL, 0);
    // Painted, the tree knows which names it cut.
    tree.get_handle().get_view()->get_native_view()->grab();
    const auto tooltip_of = [&](const PVNLib::FilterCategory* category) {
        Controls::TreeView::Item* item = tree.model().find_item_by_data(category);
        const double y = tree.model().get_item_top(item) + 5 - tree.get_scroll_position(Controls::SCROLL_VERTICAL);
        return window->get_tree_tooltip({20, y});
    };
    EXPECT_EQ(tooltip_of(folder), L"Blends and colour adjustments");
    // A name that fits has no tooltip.
    EXPECT_EQ(tooltip_of(my_filters()), L"");
    EXPECT_EQ(window->get_tree_tooltip({20, 5000}), L"");
    window->get_form().show(Controls::SHOW_HIDE);
}

TEST_F(BrowserLibraryEditingTest, AFolderTakesItsNewNameInPlaceAndARefusedNameKeepsTheEditOpen)
{
    window->get_form().show(Controls::SHOW_NORMAL);
    PVNLib::FilterCategory* folder = make_user_folder();
    const std::wstring parent = folder_of(folder->get_path());
    ASSERT_TRUE(window->select_category(folder));
    // Library categories and storage folders take no new name here.
    ASSERT_TRUE(window->select_category(library_category(L"Noises")));
    EXPECT_FALSE(window->start_tree_rename());
    ASSERT_TRUE(window->select_category(my_filters()));
    EXPECT_FALSE(window->start_tree_rename());

    ASSERT_TRUE(window->select_category(folder));
    ASSERT_TRUE(window->start_tree_rename());
    Controls::Edit& edit = window->get_tree_rename_edit();
    EXPECT_TRUE(edit.is_visible());
    EXPECT_EQ(edit.get_text(), L"New Folder");
    EXPECT_EQ(window->get_rename_target(), folder);

    // Names that would leave the folder, or name none, are refused by the library with its reason.
    for (const std::wstring refused : {L"..", L".", L"a/b", L"../Escaped", L"   "})
    {
        edit.set_text(refused);
        window->commit_tree_rename();
        EXPECT_TRUE(edit.is_visible()) << Zelk::Strings::to_utf8(refused);
        EXPECT_EQ(folder->get_name(), L"New Folder");
        EXPECT_EQ(take_messages().size(), 1u) << Zelk::Strings::to_utf8(refused);
    }
    EXPECT_FALSE(std::filesystem::exists(std::filesystem::path(parent).parent_path() / "Escaped"));

    // A pasted control character never reaches the folder's name.
    edit.set_text(std::wstring(L" Wood\0s\n ", 9));
    key(u'\r', 0);
    EXPECT_FALSE(edit.is_visible());
    EXPECT_EQ(window->get_rename_target(), nullptr);
    EXPECT_EQ(folder->get_name(), L"Woods");
    EXPECT_EQ(folder_of(folder->get_path()), parent);
    EXPECT_TRUE(std::filesystem::is_directory(std::filesystem::path(parent) / "Woods"));
    EXPECT_EQ(window->get_category_tree().model().get_selected_item()->text, L"Woods");

    // Escape leaves the name; its own name closes the edit without asking the library.
    ASSERT_TRUE(window->start_tree_rename());
    edit.set_text(L"Other");
    key(0x1B, 0);
    EXPECT_FALSE(edit.is_visible());
    EXPECT_EQ(folder->get_name(), L"Woods");
    ASSERT_TRUE(window->start_tree_rename());
    window->commit_tree_rename();
    EXPECT_FALSE(edit.is_visible());
    EXPECT_TRUE(take_messages().empty());
    window->get_form().show(Controls::SHOW_HIDE);
}

// Filter > Delete while a row's name is being edited (a user filter's, say): the rename ends first, with the typed
// name taken as leaving the field takes it, then the row goes; the edit holds no deleted filter afterwards.
TEST_F(BrowserLibraryEditingTest, DeletingTheRowWhoseNameIsEditedEndsTheRenameFirst)
{
    window->get_form().show(Controls::SHOW_NORMAL);
    PVNLib::FilterInfo* filter = make_user_filter(L"gradients/FreeGradientLinear.pvxml");
    ASSERT_NE(filter, nullptr);
    const std::filesystem::path file(filter->get_path());
    const std::wstring name = filter->get_name();
    ASSERT_TRUE(window->select_category(my_filters()));
    window->fill_filter_list(filter);
    ASSERT_EQ(window->get_current_item(), filter);
    ASSERT_TRUE(window->start_list_rename());
    window->get_filter_rename_edit().set_text(L"Taken Along");
    take_messages();
    // The question is answered with the edit keeping the focus, as a scripted answer leaves it.
    PVNCommon::set_message_box_presenter(
        std::make_unique<PVNCommon::ScriptedMessageBoxPresenter>(std::vector<std::wstring>{L"Ok"}));
    Controls::MenuItem* remove = window->get_form().get_main_menu().get_item(Ids::DELETE_FILTER);
    ASSERT_NE(remove, nullptr);
    ASSERT_TRUE(remove->is_enabled());
    remove->click();
    EXPECT_EQ(take_messages().size(), 1u);
    EXPECT_EQ(window->get_rename_target(), nullptr);
    EXPECT_FALSE(window->get_filter_rename_edit().is_visible());
    for (const PVNLib::FilterInfo* left : my_filters()->get_filters())
        EXPECT_TRUE(left->get_name() != name && left->get_name() != L"Taken Along")
            << Zelk::Strings::to_utf8(left->get_name());
    EXPECT_FALSE(std::filesystem::exists(file));
    // Leaving the list now ends no rename of a filter that went.
    ASSERT_TRUE(window->get_category_tree().set_focus());
    EXPECT_TRUE(take_messages().empty());
    window->get_form().show(Controls::SHOW_HIDE);
}

// Filter > Edit and Ctrl+E are offered for one chosen filter only: a folder row in the list has nothing to edit.
TEST_F(BrowserLibraryEditingTest, EditIsOfferedForAChosenFilterAndNotForAFolder)
{
    window->get_form().show(Controls::SHOW_NORMAL);
    PVNLib::FilterCategory* folder = make_user_folder();
    PVNLib::FilterInfo* filter = make_user_filter(L"gradients/FreeGradientLinear.pvxml");
    ASSERT_NE(filter, nullptr);
    ASSERT_TRUE(window->select_category(my_filters()));
    Controls::MenuItem* edit = window->get_form().get_main_menu().get_item(Ids::EDIT_FILTER);
    ASSERT_NE(edit, nullptr);
    const auto row_of = [&](const PVNLib::FilterCategoryItem* item) {
        for (std::uint32_t index = 0; index < my_filters()->get_items_count(false); ++index)
            if (my_filters()->get_item(index) == item)
                return static_cast<int>(index);
        return -1;
    };
    ASSERT_GE(row_of(folder), 0);
    ASSERT_GE(row_of(filter), 0);
    Controls::ListBox& list = window->get_filter_list();
    list.set_selected_index(row_of(folder));
    ASSERT_EQ(window->get_current_item(), folder);
    // Without a menu opened: the key follows the item's state.
    EXPECT_FALSE(edit->is_enabled());
    take_messages();
    key(u'e');
    EXPECT_TRUE(take_messages().empty());

    list.set_selected_index(row_of(filter));
    ASSERT_EQ(window->get_current_item(), filter);
    EXPECT_TRUE(edit->is_enabled());
    list.set_selected_index(row_of(folder));
    EXPECT_FALSE(edit->is_enabled());
    window->get_form().show(Controls::SHOW_HIDE);
}

TEST_F(BrowserLibraryEditingTest, AUserFilterRenamedInPlaceKeepsItsFileInItsFolder)
{
    window->get_form().show(Controls::SHOW_NORMAL);
    PVNLib::FilterInfo* filter = make_user_filter(L"gradients/FreeGradientLinear.pvxml");
    ASSERT_NE(filter, nullptr);
    const std::wstring folder = folder_of(filter->get_path());
    ASSERT_TRUE(window->select_category(my_filters()));
    Controls::ListBox& list = window->get_filter_list();

    // Downloaded filters take no new name in place.
    ASSERT_TRUE(window->select_category(library_category(L"Noises")));
    list.set_selected_index(0);
    EXPECT_FALSE(window->start_list_rename());

    const std::wstring names[] = {L"Evening", L"a/b", L"..", L".", L"../../Escaped", std::wstring(L"Tab\0le", 6)};
    for (const std::wstring& name : names)
    {
        ASSERT_TRUE(window->select_category(my_filters()));
        window->fill_filter_list(filter);
        ASSERT_TRUE(window->start_list_rename()) << Zelk::Strings::to_utf8(name);
        window->get_filter_rename_edit().set_text(name);
        window->commit_list_rename(false);
        EXPECT_FALSE(window->get_filter_rename_edit().is_visible());
        EXPECT_EQ(filter->get_name(), PVN::InPlaceRename::clean_name(name)) << Zelk::Strings::to_utf8(name);
        EXPECT_EQ(folder_of(filter->get_path()), folder) << Zelk::Strings::to_utf8(name);
        EXPECT_TRUE(std::filesystem::is_regular_file(filter->get_path())) << Zelk::Strings::to_utf8(name);
        // A hidden file would not be listed at the next start.
        EXPECT_NE(Zelk::IO::get_file_name(filter->get_path()).front(), L'.') << Zelk::Strings::to_utf8(name);
        EXPECT_EQ(window->get_current_item(), filter);
    }
    EXPECT_EQ(my_filters()->get_filters().size(), 1u);

    // An empty name: Return explains and keeps the edit; leaving closes it and keeps the name. Focus changes
    // reach the controls of the active window only.
    QWidget* field = window->get_filter_rename_edit().get_handle().get_view()->get_native_view();
    QApplication::setActiveWindow(field->window());
    ASSERT_TRUE(window->start_list_rename());
    window->get_filter_rename_edit().set_text(L"  ");
    window->commit_list_rename(false);
    EXPECT_EQ(take_messages(), std::vector<std::wstring>{L"Please specify the filter name."});
    EXPECT_TRUE(window->get_filter_rename_edit().is_visible());
    const std::wstring kept = filter->get_name();
    ASSERT_TRUE(window->get_category_tree().set_focus());
    run_until([&] { return !window->get_filter_rename_edit().is_visible(); }, 20);
    EXPECT_FALSE(window->get_filter_rename_edit().is_visible());
    EXPECT_EQ(filter->get_name(), kept);
    EXPECT_TRUE(take_messages().empty());

    // The list menu's Rename... starts the rename of the selected row.
    ASSERT_TRUE(list.set_focus());
    window->fill_filter_list(filter);
    window->run_context_item(L"Rename...", true, true);
    EXPECT_TRUE(window->get_filter_rename_edit().is_visible());
    window->get_form().show(Controls::SHOW_HIDE);
}

TEST_F(BrowserLibraryEditingTest, TabsAreDuplicatedSwitchedAndClosedDownToNone)
{
    PVNLib::FilterCategory* gradients = library_category(L"Gradients");
    ASSERT_TRUE(window->select_category(gradients));
    PVNLib::FilterInfo* filter = gradients->get_filters().front();
    window->select_filter(filter);
    ASSERT_TRUE(run_until([&] { return window->is_preview_complete(); }, 60, false));
    PVN::Document* original = window->get_active_document();
    Controls::MainMenu& menu = window->get_form().get_main_menu();
    EXPECT_TRUE(menu.get_item(Ids::DUPLICATE_TAB)->is_enabled());
    EXPECT_TRUE(menu.get_item(Ids::CLOSE_TAB)->is_enabled());

    // The copy loads the filter afresh and renders it; the list shows it selected.
    window->duplicate_tab();
    ASSERT_EQ(application->get_documents().size(), 2u);
    PVN::Document* copy = window->get_active_document();
    ASSERT_NE(copy, original);
    EXPECT_EQ(copy->get_filter(), filter);
    EXPECT_EQ(original->get_filter(), filter);
    EXPECT_EQ(window->get_current_item(), filter);
    ASSERT_TRUE(run_until([&] { return window->is_preview_complete(); }, 60, false));
    EXPECT_TRUE(copy->get_rendering_manager()->is_rendering_complete());

    // Back on the first tab: its filter, its finished render and its category.
    ASSERT_TRUE(window->select_category(library_category(L"Noises")));
    window->get_documents_view().select_document(original);
    EXPECT_EQ(window->get_active_document(), original);
    EXPECT_EQ(application->get_active_document(), original);
    EXPECT_EQ(window->get_current_category(), gradients);
    EXPECT_EQ(window->get_current_item(), filter);
    EXPECT_EQ(window->get_render_progress(), 100);
    EXPECT_NE(shown_text(window->get_about_panel().get_text_control()).find(filter->get_name()), std::wstring::npos);

    // Closing both leaves no document and nothing to act on.
    window->close_tab();
    EXPECT_EQ(window->get_active_document(), copy);
    EXPECT_FALSE(window->has_no_documents());
    window->close_tab();
    EXPECT_TRUE(application->get_documents().empty());
    EXPECT_TRUE(window->has_no_documents());
    EXPECT_EQ(window->get_active_document(), nullptr);
    for (const std::uint32_t id : {Ids::DUPLICATE_TAB, Ids::CLOSE_TAB, Ids::SHOW_BORDER})
        EXPECT_FALSE(menu.get_item(id)->is_enabled()) << id;
    window->duplicate_tab();
    EXPECT_TRUE(application->get_documents().empty());

    // A new tab brings back a document over the program's image, ready for a filter.
    window->new_tab();
    ASSERT_EQ(application->get_documents().size(), 1u);
    EXPECT_FALSE(window->has_no_documents());
    ASSERT_NE(window->get_active_document(), nullptr);
    EXPECT_EQ(window->get_active_document()->get_name(), L"Image");
    EXPECT_TRUE(menu.get_item(Ids::CLOSE_TAB)->is_enabled());
    // No filter row is chosen in it yet: Show Original waits for one.
    EXPECT_FALSE(menu.get_item(Ids::SHOW_ORIGINAL)->is_enabled());
    window->select_filter(filter);
    ASSERT_TRUE(run_until([&] { return window->is_preview_complete(); }, 60, false));
}

TEST_F(BrowserLibraryEditingTest, UnknownLightingNamedByPresetsShowsOneAlertForTheFirstName)
{
    PVNLib::FilterCategory* gradients = library_category(L"Gradients");
    // No row chosen yet: the filter is loaded below, after its presets name the environments.
    ASSERT_TRUE(window->select_category_showing(gradients, nullptr));
    PVNLib::FilterInfo* filter = gradients->get_filters().front();
    PVNLib::ensure_filter_loaded(*filter);
    for (const wchar_t* name : {L"Zenith Sky", L"Amber Dome"})
    {
        PVNLib::Preset& preset = name[0] == L'Z' ? filter->get_preset(0) : filter->add_preset();
        PVNLib::LightingSettings lighting = preset.get_lighting();
        lighting.m_environment.m_name = name;
        preset.set_lighting(lighting);
    }
    window->select_filter(filter);
    EXPECT_EQ(take_messages(), std::vector<std::wstring>{L"Lighting environment 'Amber Dome' is missing. A default "
                                                         L"lighting environment will be used."});
    // The filter's session is kept from here on: no second alert for it.
    window->select_filter(gradients->get_filters()[1]);
    take_messages();
    window->select_filter(filter);
    EXPECT_TRUE(take_messages().empty());
}

TEST_F(BrowserLibraryEditingTest, AControlTheUserFixedStaysFixedWhenTheFilterIsChosenAgain)
{
    PVNLib::FilterInfo* filter = make_user_filter(L"engine/classes/ValueControl.pvxml");
    ASSERT_NE(filter, nullptr);
    ASSERT_TRUE(window->select_category(my_filters()));
    window->select_filter(filter);
    ASSERT_TRUE(run_until([&] { return window->is_preview_complete(); }, 60, false));
    // The lock table lists the filter's controls once its controls are built.
    PVNLib::LocksInfo::ControlLocks& locks = filter->get_locks().get_control_locks();
    ASSERT_FALSE(locks.empty());
    const std::wstring control = locks.begin()->first;
    EXPECT_FALSE(locks.begin()->second);
    locks[control] = true;

    window->select_filter(library_category(L"Gradients")->get_filters().front());
    window->select_filter(filter);
    ASSERT_TRUE(run_until([&] { return window->is_preview_complete(); }, 60, false));
    // Applied to the controls first, so the table read back from them keeps the lock.
    EXPECT_TRUE(filter->get_locks().get_control_locks()[control]);
}

// A filter made in the editor and saved under a name of its own is found by the search at once.
TEST_F(BrowserLibraryEditingTest, AFilterSavedFromTheEditorIsFoundByTheSearchUnderItsName)
{
    ASSERT_TRUE(window->select_category(my_filters()));
    const auto running = [&] { return Controls::Form::get_running_form(application->get_environment()); };
    bool named = false;
    const auto name_and_save = [&] {
        Controls::Form* dialog = running();
        ASSERT_NE(dialog, nullptr);
        auto* name = find_control<Controls::LocalizedEdit>(*dialog);
        auto* save = find_control<Controls::PushButton>(*dialog, L"Save");
        ASSERT_NE(name, nullptr);
        ASSERT_NE(save, nullptr);
        name->set_localized_text(Zelk::LocalizedString(L"Zephyrtint"));
        named = true;
        save->perform_click();
    };
    later({[&] {
        Controls::Form* editor = running();
        ASSERT_NE(editor, nullptr);
        auto* save = find_control<Controls::PushButton>(*editor, L"Save Filter");
        ASSERT_NE(save, nullptr);
        // The name question runs its own loop inside the click.
        later({name_and_save});
        save->perform_click();
    }});
    window->edit_filter(PVN::FilterEditorForm::MODE_CREATE_FILTER, nullptr);
    ASSERT_TRUE(named);
    ASSERT_NE(window->get_current_item(), nullptr);
    ASSERT_EQ(window->get_current_item()->get_name(), L"Zephyrtint");

    window->search(L"zephyrtint", 1);
    ASSERT_TRUE(run_until([&] {
        PVNLib::FilterCategory* category = window->get_current_category();
        return category != nullptr && category->get_type() == PVNLib::CATEGORY_SEARCH_RESULT;
    }));
    EXPECT_EQ(list_texts(), std::vector<std::wstring>{L"Zephyrtint"});
}

// A factory filter opened in the editor from the main window (the Edit command) and saved as the user's copy
// keeps the channels of its own kind: the copy, read again from its file and chosen, renders without a message.
TEST_F(BrowserLibraryEditingTest, AFactoryFilterSavedAsACopyFromTheEditorRendersAgainFromItsFile)
{
    // A lit surface is shown first, so that the window has rendered lit channels before the gradient.
    PVNLib::FilterInfo lit;
    show_example(lit, L"LitSurface.pvxml", L"lit surface");
    PVNLib::FilterCategory* gradients = library_category(L"Gradients");
    ASSERT_NE(gradients, nullptr);
    ASSERT_TRUE(window->select_category(gradients));
    PVNLib::FilterInfo* factory = gradients->get_filters().front();
    select_in_list(factory);
    ASSERT_TRUE(run_until([&] { return window->is_preview_complete(); }, 60, false));
    const auto running = [&] { return Controls::Form::get_running_form(application->get_environment()); };
    bool named = false;
    const auto name_and_save = [&] {
        Controls::Form* dialog = running();
        ASSERT_NE(dialog, nullptr);
        auto* name = find_control<Controls::LocalizedEdit>(*dialog);
        auto* save = find_control<Controls::PushButton>(*dialog, L"Save");
        ASSERT_NE(name, nullptr);
        ASSERT_NE(save, nullptr);
        name->set_localized_text(Zelk::LocalizedString(L"Copy of a gradient"));
        named = true;
        save->perform_click();
    };
    later({[&] {
        Controls::Form* editor = running();
        ASSERT_NE(editor, nullptr);
        auto* save = find_control<Controls::PushButton>(*editor, L"Save Filter");
        ASSERT_NE(save, nullptr);
        later({name_and_save});
        save->perform_click();
    }});
    ASSERT_EQ(window->get_current_item(), factory);
    window->on_edit_filter();
    ASSERT_TRUE(named);
    auto* saved = dynamic_cast<PVNLib::FilterInfo*>(window->get_current_item());
    ASSERT_NE(saved, nullptr);
    ASSERT_NE(saved, factory);

    PVNLib::FilterInfo reopened;
    PVNLib::Version version;
    ASSERT_EQ(reopened.load(saved->get_path(), version), PVNLib::FILTER_READ_OK);
    // The gradient's root is a plain filter: its copy keeps the plain channels, not the lit surface's chosen before.
    const auto channels = reopened.get_default_preset().get_settings().m_channels;
    EXPECT_EQ(channels.type, 0);
    EXPECT_TRUE(channels == PVNLib::RenderingSettings::ChannelsSettings(0))
        << channels.type << " / " << channels.set << " / " << channels.variant;
    take_messages();
    reopened.set_offline_id(L"reopened copy");
    window->select_filter(&reopened);
    ASSERT_TRUE(run_until([&] { return window->is_preview_complete(); }, 60, false));
    EXPECT_EQ(take_messages(), std::vector<std::wstring>{});
    // The window lets go of the test's own filter before it leaves.
    window->select_filter(saved);
    ASSERT_TRUE(run_until([&] { return window->is_preview_complete(); }, 60, false));
}

} // namespace

namespace
{

// The library read again (after the library window, a download or an edit) leaves a tab that has no filter
// showing its picture, and one that has a filter rendering it.
TEST_F(BrowserLibraryEditingTest, TheLibraryReadAgainKeepsWhatEachTabShows)
{
    const auto shown_mode = [&] {
        PVN::DocumentView* view = window->get_documents_view().find_view(window->get_active_document());
        return view != nullptr ? view->get_preview()->get_preview_mode() : -1;
    };
    ASSERT_EQ(window->get_active_document()->get_filter(), nullptr);
    ASSERT_EQ(shown_mode(), Controls::FilterPreview::PREVIEW_IMAGE);
    window->get_documents_view().refresh_filters(&storage());
    EXPECT_EQ(shown_mode(), Controls::FilterPreview::PREVIEW_IMAGE);

    PVNLib::FilterCategory* gradients = library_category(L"Gradients");
    ASSERT_TRUE(window->select_category(gradients));
    PVNLib::FilterInfo* filter = gradients->get_filters().front();
    window->select_filter(filter);
    window->get_documents_view().refresh_filters(&storage());
    EXPECT_EQ(window->get_active_document()->get_filter(), filter);
    EXPECT_EQ(shown_mode(), Controls::FilterPreview::PREVIEW_IMAGE);
}

} // namespace
