#include "Application/Documents/Model/DocumentServices.h"
#include "Application/Editor/FilterEditorForm.h"

#include "Application/Editor/EditorPanelEvents.h"

// The graph's headers before Qt's, whose "slots" keyword they use as a name.
#include "PVNLib/Graph/ClassInfo.h"
#include "PVNLib/Graph/RootComponent.h"

#include "EditorSessionFixture.h"
#include "../Browser/BrowserWindowFixture.h"
#include "../DialogTestSupport.h"

#include "Application/Actions/Workspace/EditorThumbnailsSizeChangeAction.h"
#include "Application/Editor/EditorControls.h"
#include "Application/Editor/EditorWindowEvents.h"
#include "Application/Editor/EditorWindowParts.h"
#include "Application/Editor/FilterEditorMenuIds.h"
#include "Application/Services/ApplicationEvents.h"

#include "Controls/FileDialogs.h"
#include "Controls/Lists/ListBox.h"
#include "Controls/Menu.h"
#include "Controls/MessageEvents.h"
#include "Controls/Widgets/Bevel.h"
#include "Controls/Widgets/DisclosureTriangle.h"
#include "Controls/Widgets/Edit.h"
#include "Controls/Widgets/Label.h"
#include "Controls/Widgets/PushButton.h"
#include "Controls/Widgets/SegmentedControl.h"
#include "Controls/Widgets/SegmentedView.h"
#include "Controls/Widgets/Splitter.h"
#include "Controls/Widgets/Panel.h"
#include "Controls/Widgets/TabHeader.h"

#include "Controls/Preview/FilterPreview.h"
#include "Controls/SystemServices.h"
#include "Controls/Widgets/LockedControl.h"
#include "Controls/Workspace/ComponentInfo.h"
#include "Controls/Workspace/ConnectionPointInfo.h"

#include "Application/Panels/FilterControls.h"

#include "Application/Startup/LocalApplication.h"
#include "Application/Services/ServicesHost.h"

#include "PVNCommon/ExternalRequests.h"
#include "PVNCommon/Preferences/Options.h"
#include "PVNCommon/Preferences/Preferences.h"

#include "PVNLib/Core/Serialization.h"
#include "PVNLib/Filters/FilterInfo.h"
#include "PVNLib/Graph/ComponentManager.h"
#include "PVNLib/Library/FilterCategory.h"
#include "PVNLib/Library/FilterStorage.h"

#include "support/ControlEvents.h"

#include "Zelk_UI/NativeEvent.h"
#include "Zelk_UI/PlatformEvent.h"

#include <QAction>
#include <QApplication>
#include <QMenu>
#include <QTest>
#include <QTimer>
#include <QWidget>

#include <gtest/gtest.h>

#include <array>

#include <fstream>
#include <iterator>
#include <memory>

namespace
{

using ParvaneApplicationTest::BrowserMessagesTest;
using ParvaneApplicationTest::later;
using ParvaneTest::LEFT;
using ParvaneTest::RIGHT;
using ParvaneTest::send_mouse;
using PVN::FilterEditorForm;
namespace Ids = PVN::FilterEditorMenuIds;

// Chooses the entry of that text in the next popup menu once it shows (no entry of that text closes the menu).
void choose_in_next_menu(const QString& text)
{
    auto pick = std::make_shared<std::function<void()>>();
    *pick = [text, weak = std::weak_ptr<std::function<void()>>(pick)] {
        auto* menu = qobject_cast<QMenu*>(QApplication::activePopupWidget());
        if (menu == nullptr)
        {
            if (auto again = weak.lock())
                QTimer::singleShot(10, [again] { (*again)(); });
            return;
        }
        for (QAction* action : menu->actions())
            if (action->text() == text && action->isEnabled())
            {
                action->trigger();
                break;
            }
        menu->close();
    };
    QTimer::singleShot(0, [pick] { (*pick)(); });
}

class FilterEditorWindowPartsTest : public ParvaneApplicationTest::EditorSessionTest
{
protected:
    // Runs the checks inside a session on the first library filter, then leaves it.
    void in_session(FilterEditorForm& editor, const std::function<void()>& checks)
    {
        run_in_editor(editor, library_filter(), FilterEditorForm::MODE_EDIT_LIBRARY_FILTER, nullptr, true, {checks});
    }
    static void run(FilterEditorForm& editor, std::uint32_t id)
    {
        const auto* row = FilterEditorForm::commands().find(id);
        ASSERT_NE(row, nullptr);
        ASSERT_TRUE(row->offered());
        Controls::MenuItem* item = editor.get_form().get_main_menu().get_item(id);
        ASSERT_NE(item, nullptr);
        row->handler(editor, *item);
    }
    static bool checked(FilterEditorForm& editor, std::uint32_t id)
    {
        return editor.get_form().get_main_menu().get_item(id)->is_checked();
    }
};

TEST_F(FilterEditorWindowPartsTest, ThePanelsStartHiddenAndFollowTheirCommandsAndKeys)
{
    FilterEditorForm editor(&window->get_form(), PVN::ServicesHost::get(), PVN::DocumentServices::get(),
                            PVN::LocalApplication::get_instance());
    const FilterEditorForm::WindowParts& parts = editor.get_window_parts();
    in_session(editor, [&] {
        EXPECT_FALSE(parts.palette->is_visible());
        EXPECT_FALSE(parts.log_panel->is_visible());
        EXPECT_FALSE(parts.tab_area->is_visible());
        std::vector<std::wstring> captions;
        for (const Controls::TabHeader::Tab& tab : parts.side_tabs->get_tabs())
            captions.push_back(tab.caption);
        EXPECT_EQ(captions, (std::vector<std::wstring>{L"Presets", L"Settings", L"Lighting", L"About"}));
        EXPECT_EQ(parts.side_tabs->find_tab(parts.side_tabs->get_selected_panel()).caption, L"Settings");

        // The menu item, the triangle and the palette agree; Escape hides the palette before the log.
        run(editor, Ids::SHOW_COMPONENTS);
        EXPECT_TRUE(parts.palette->is_visible());
        EXPECT_TRUE(parts.components->get_state());
        EXPECT_TRUE(checked(editor, Ids::SHOW_COMPONENTS));
        const double workspace_height = editor.get_workspace_holder().get_bounds().height();
        run(editor, Ids::SHOW_MESSAGE_LOG);
        EXPECT_TRUE(parts.log_panel->is_visible());
        EXPECT_DOUBLE_EQ(editor.get_workspace_holder().get_bounds().height(),
                         workspace_height - parts.log_panel->get_bounds().height());
        EXPECT_FALSE(editor.handle_key_down(27, 0));
        EXPECT_FALSE(parts.palette->is_visible());
        EXPECT_FALSE(parts.components->get_state());
        EXPECT_TRUE(parts.log_panel->is_visible());
        editor.handle_key_down(27, 0);
        EXPECT_FALSE(parts.log_panel->is_visible());
        EXPECT_FALSE(checked(editor, Ids::SHOW_MESSAGE_LOG));
        EXPECT_DOUBLE_EQ(editor.get_workspace_holder().get_bounds().height(), workspace_height);

        // A message added gets its row; "Clear All" in the list's menu empties the log and the list.
        const std::size_t rows_before = std::size_t(parts.log_list->get_item_count());
        ASSERT_EQ(rows_before, std::size_t(editor.get_message_log().get_count()));
        editor.add_log_message(L"First", PVN::MessageLog::NOTICE, L"", -1);
        EXPECT_EQ(parts.log_list->get_item_count(), std::int32_t(rows_before + 1));
        choose_in_next_menu("Clear All");
        Controls::ContextMenuEventArgs request(parts.log_list, {-1, -1});
        parts.log_list->m_context_menu_event.raise(request);
        EXPECT_EQ(editor.get_message_log().get_count(), 0);
        EXPECT_EQ(parts.log_list->get_item_count(), 0);
        // A new message comes into view at the end of a long log, and the message the user selected stays
        // selected.
        run(editor, Ids::SHOW_MESSAGE_LOG);
        for (int index = 0; index < 20; ++index)
            editor.add_log_message(L"Message " + std::to_wstring(index), PVN::MessageLog::NOTICE, L"", -1);
        parts.log_list->set_selected_index(2);
        editor.add_log_message(L"Newest", PVN::MessageLog::ERROR, L"", -1);
        EXPECT_EQ(parts.log_list->get_item_count(), 21);
        EXPECT_EQ(parts.log_list->get_selected_index(), 2);
        EXPECT_EQ(parts.log_list->model().get_last_visible_index(), 20);
        EXPECT_GT(parts.log_list->model().get_first_visible_index(), 0);
        run(editor, Ids::SHOW_MESSAGE_LOG);
        EXPECT_FALSE(parts.log_panel->is_visible());

        // Tool keys choose the workspace's tools, and leave the key to the window.
        EXPECT_FALSE(editor.handle_key_down('H', 0));
        EXPECT_EQ(editor.get_workspace().get_tool(), Controls::FilterEditor::TOOL_HAND);
        EXPECT_FALSE(editor.handle_key_down('S', 0));
        EXPECT_EQ(editor.get_workspace().get_tool(), Controls::FilterEditor::TOOL_POINTER);
        EXPECT_FALSE(editor.handle_key_down('Z', 0));
        EXPECT_EQ(editor.get_workspace().get_tool(), Controls::FilterEditor::TOOL_ZOOM);
        // C shows and hides the palette, M turns Move Subtree over.
        editor.handle_key_down('C', 0);
        EXPECT_TRUE(parts.palette->is_visible());
        editor.handle_key_down('C', 0);
        EXPECT_FALSE(parts.palette->is_visible());
        const bool move_subtree = editor.get_workspace().get_move_subtree();
        // The workspace follows the preference's change event.
        editor.handle_key_down('M', 0);
        EXPECT_TRUE(run_until([&] { return editor.get_workspace().get_move_subtree() != move_subtree; }, 10));
        editor.handle_key_down('M', 0);
        EXPECT_TRUE(run_until([&] { return editor.get_workspace().get_move_subtree() == move_subtree; }, 10));
    });
    editor.release();
}

// The window as its construction leaves it, before any session: the preview at actual pixels with its pan tool, the
// Settings tab chosen, the panels hidden, and the image dialogs with their file types (the open dialog's first
// chosen).
// A rendering message goes into the log and its list; an error brings the hidden log into view, a notice does not.
TEST_F(FilterEditorWindowPartsTest, ALoggedErrorShowsTheHiddenLogAndANoticeLeavesItHidden)
{
    FilterEditorForm editor(&window->get_form(), PVN::ServicesHost::get(), PVN::DocumentServices::get(),
                            PVN::LocalApplication::get_instance());
    const FilterEditorForm::WindowParts& parts = editor.get_window_parts();
    in_session(editor, [&] {
        editor.get_message_log().clear();
        ASSERT_FALSE(parts.log_panel->is_visible());
        editor.add_log_message(L"Rendering successfully completed (1.00 seconds).", PVN::MessageLog::NOTICE, L"", -1);
        EXPECT_FALSE(parts.log_panel->is_visible());
        EXPECT_EQ(editor.get_message_log().get_count(), 1);
        editor.add_log_message(L"Script error", PVN::MessageLog::ERROR, L"Blend", 3);
        EXPECT_TRUE(parts.log_panel->is_visible());
        EXPECT_TRUE(checked(editor, Ids::SHOW_MESSAGE_LOG));
        EXPECT_EQ(parts.log_list->get_item_count(), 2);
        EXPECT_EQ(editor.get_message_log().get_text(1), L"Script error");
        EXPECT_EQ(parts.log_list->model().get_last_visible_index(), 1);
    });
    editor.release();
}

// A letter typed into a text field is the field's: the window's single-letter tool keys do not take it. With the
// focus elsewhere the same key chooses the tool.
TEST_F(FilterEditorWindowPartsTest, ALetterTypedIntoTheSearchFieldIsNoToolKey)
{
    FilterEditorForm editor(&window->get_form(), PVN::ServicesHost::get(), PVN::DocumentServices::get(),
                            PVN::LocalApplication::get_instance());
    const auto press = [&](char16_t character) {
        ParvaneTest::raise_key_down(editor.get_form().m_key_down_event, &editor.get_form(), character);
    };
    in_session(editor, [&] {
        editor.handle_key_down('S', 0);
        ASSERT_EQ(editor.get_workspace().get_tool(), Controls::FilterEditor::TOOL_POINTER);
        editor.find_components();
        ASSERT_EQ(editor.get_form().get_focused_control(false),
                  static_cast<Controls::ChildControl*>(editor.get_window_parts().palette_search));
        press(u'h');
        EXPECT_EQ(editor.get_workspace().get_tool(), Controls::FilterEditor::TOOL_POINTER);
        editor.get_workspace().set_focus();
        press(u'h');
        EXPECT_EQ(editor.get_workspace().get_tool(), Controls::FilterEditor::TOOL_HAND);
    });
    editor.release();
}

TEST_F(FilterEditorWindowPartsTest, TheBuiltWindowShowsActualPixelsTheSettingsTabAndItsDialogsFileTypes)
{
    FilterEditorForm editor(&window->get_form(), PVN::ServicesHost::get(), PVN::DocumentServices::get(),
                            PVN::LocalApplication::get_instance());
    const FilterEditorForm::WindowParts& parts = editor.get_window_parts();
    EXPECT_EQ(editor.get_preview().get_zoom_factor(), 1);
    EXPECT_TRUE(parts.preview_tools->is_segment_selected(0));
    EXPECT_EQ(parts.side_tabs->find_tab(parts.side_tabs->get_selected_panel()).caption, L"Settings");
    EXPECT_FALSE(parts.tab_area->is_visible());
    EXPECT_FALSE(parts.palette->is_visible());
    EXPECT_FALSE(parts.log_panel->is_visible());
    // The workspace is 550 wide in the right area of 558, below the tool strip.
    const Controls::ControlRect holder = editor.get_workspace_holder().get_bounds();
    EXPECT_DOUBLE_EQ(holder.left, 0);
    EXPECT_DOUBLE_EQ(holder.top, 39);
    EXPECT_DOUBLE_EQ(holder.right, 550);
    EXPECT_DOUBLE_EQ(editor.get_workspace_holder().get_parent()->get_client_rect().width(), 558);
    const auto types = [](const Controls::Dialog& dialog) {
        std::vector<std::wstring> names;
        // One entry per extension: each type once, in its order.
        for (const auto& type : dialog.get_filter_data())
            if (names.empty() || names.back() != type.first)
                names.push_back(type.first);
        return names;
    };
    EXPECT_EQ(types(editor.open_image_dialog()),
              (std::vector<std::wstring>{L"BMP 24 or 32 bit", L"JPEG", L"TIFF", L"TGA", L"PNG", L"OpenEXR", L"PFM"}));
    EXPECT_EQ(editor.open_image_dialog().get_filter_index(), 1);
    EXPECT_EQ(types(editor.save_image_dialog()),
              (std::vector<std::wstring>{L"PNG", L"JPEG", L"OpenEXR", L"PFM", L"BMP", L"TIFF", L"TGA"}));
    editor.release();
}

// The window's events are bound before its parts are built: a move or resize that comes while the side area, the
// tool strip and the workspace are not there yet records the window's frame and waits for them.
TEST_F(FilterEditorWindowPartsTest, AMoveOrResizeBeforeTheWindowsPartsExistOnlyRecordsTheFrame)
{
    FilterEditorForm editor(&window->get_form(), PVN::ServicesHost::get(), PVN::DocumentServices::get(),
                            PVN::LocalApplication::get_instance());
    // The window's events as the construction binds them, over parts none of which is built yet.
    const PVN::EditorControls controls;
    PVN::EditorWindowParts parts;
    PVN::EditorWindowEvents events(editor, editor, controls, parts, editor.get_message_log(), editor.images().state(),
                                   PVN::ServicesHost::get(), PVN::DocumentServices::get(), editor.editing(),
                                   editor.menu_commands());
    events.bind_window();
    Controls::ControlNotificationEventArgs moved(&editor.get_form());
    EXPECT_NO_THROW(editor.get_form().m_bounds_changed_event.raise(moved));
    editor.release();
}

// The first show gives the keyboard to the workspace's tool selector, which leaves the tool letters and Space to the
// window: a user's first keys choose tools and pan as they would anywhere else in the window.
TEST_F(FilterEditorWindowPartsTest, TheFirstShowFocusesTheWorkspaceToolsWhichLeaveTheKeysToTheWindow)
{
    FilterEditorForm editor(&window->get_form(), PVN::ServicesHost::get(), PVN::DocumentServices::get(),
                            PVN::LocalApplication::get_instance());
    const FilterEditorForm::WindowParts& parts = editor.get_window_parts();
    in_session(editor, [&] {
        Controls::SegmentedControl& tools = *parts.workspace_tools;
        EXPECT_EQ(editor.get_form().get_focused_control(false), static_cast<Controls::ChildControl*>(tools.get_view()));
        QWidget* focused = tools.get_view()->get_handle().get_view()->get_native_view();
        ASSERT_NE(focused, nullptr);
        QTest::keyClick(focused, Qt::Key_H);
        EXPECT_EQ(editor.get_workspace().get_tool(), Controls::FilterEditor::TOOL_HAND);
        EXPECT_TRUE(tools.is_segment_selected(1));
        QTest::keyClick(focused, Qt::Key_Space);
        EXPECT_EQ(editor.get_workspace().get_tool(), Controls::FilterEditor::TOOL_HAND);
        EXPECT_TRUE(tools.is_segment_selected(1));
        QTest::keyClick(focused, Qt::Key_S);
        EXPECT_EQ(editor.get_workspace().get_tool(), Controls::FilterEditor::TOOL_POINTER);
        EXPECT_TRUE(tools.is_segment_selected(0));
    });
    editor.release();
}

// Keys with Ctrl that reach the window (no enabled menu item took them) run their commands as the menus' rules
// allow, and mark handled only the ones the keyboard names when they ran; Alt alone comes as a system key.
TEST_F(FilterEditorWindowPartsTest, CtrlKeysThatReachTheWindowRunTheirCommandsAsTheRulesAllow)
{
    FilterEditorForm editor(&window->get_form(), PVN::ServicesHost::get(), PVN::DocumentServices::get(),
                            PVN::LocalApplication::get_instance());
    const FilterEditorForm::WindowParts& parts = editor.get_window_parts();
    in_session(editor, [&] {
        const std::uint32_t ctrl = Controls::MODIFIER_COMMAND;
        // L toggles the message log, F shows the palette with the focus in its search field.
        EXPECT_TRUE(editor.handle_key_down('L', ctrl));
        EXPECT_TRUE(parts.log_panel->is_visible());
        EXPECT_TRUE(editor.handle_key_down('L', ctrl));
        EXPECT_FALSE(parts.log_panel->is_visible());
        EXPECT_TRUE(editor.handle_key_down('F', ctrl));
        EXPECT_TRUE(parts.palette->is_visible());
        EXPECT_EQ(editor.get_form().get_focused_control(false),
                  static_cast<Controls::ChildControl*>(parts.palette_search));

        // Nothing to undo or redo: the keys do nothing and stay unhandled; with a step, Z undoes it and Y redoes it.
        PVN::UndoRedoList& undo = editor.get_undo_list();
        EXPECT_FALSE(editor.handle_key_down('Z', ctrl));
        EXPECT_FALSE(editor.handle_key_down('Y', ctrl));
        editor.get_workspace().set_focus();
        PVN::EditorThumbnailsSizeChangeAction action(&editor, 1, 2);
        ASSERT_TRUE(action.redo());
        undo.add(action);
        const std::uint64_t position = undo.get_position();
        EXPECT_TRUE(editor.handle_key_down('Z', ctrl));
        EXPECT_EQ(undo.get_position(), position - 1);
        EXPECT_TRUE(editor.handle_key_down('Y', ctrl));
        EXPECT_EQ(undo.get_position(), position);

        // Ctrl+Alt+0 sets the workspace to actual size and is left to the window.
        editor.get_workspace().set_zoom(2, {0, 0});
        EXPECT_FALSE(editor.handle_key_down('0', ctrl | Controls::MODIFIER_OPTION));
        EXPECT_EQ(editor.get_workspace().get_zoom_level(), 0u);

        // Alt alone and Space as system keys are handled, Ctrl alone is not; Alt+S is handled whether or not the
        // image could be saved.
        constexpr std::int32_t OPTION_ALONE = 63285;
        constexpr std::int32_t COMMAND_ALONE = -65533;
        EXPECT_TRUE(editor.handle_system_key_down(OPTION_ALONE, Controls::MODIFIER_OPTION));
        EXPECT_FALSE(editor.handle_system_key_up(OPTION_ALONE, 0));
        EXPECT_TRUE(editor.handle_system_key_down(' ', Controls::MODIFIER_OPTION));
        EXPECT_TRUE(editor.handle_system_key_up(' ', Controls::MODIFIER_OPTION));
        EXPECT_FALSE(editor.handle_system_key_down(COMMAND_ALONE, Controls::MODIFIER_COMMAND));
        EXPECT_FALSE(editor.handle_system_key_up(COMMAND_ALONE, 0));
        Controls::MenuItem* save = editor.get_form().get_main_menu().get_item(Ids::SAVE_IMAGE_AS);
        ASSERT_NE(save, nullptr);
        save->set_enabled(false);
        EXPECT_TRUE(editor.handle_system_key_down('S', Controls::MODIFIER_OPTION));
        save->set_enabled(true);
    });
    editor.release();
}

TEST_F(FilterEditorWindowPartsTest, UndoAndRedoFollowTheListSoThatTheirKeysWork)
{
    FilterEditorForm editor(&window->get_form(), PVN::ServicesHost::get(), PVN::DocumentServices::get(),
                            PVN::LocalApplication::get_instance());
    in_session(editor, [&] {
        auto& menu = editor.get_form().get_main_menu();
        EXPECT_FALSE(menu.get_item(Ids::UNDO)->is_enabled());
        PVN::EditorThumbnailsSizeChangeAction action(&editor, 1, 2);
        ASSERT_TRUE(action.redo());
        editor.get_undo_list().add(action);
        EXPECT_TRUE(menu.get_item(Ids::UNDO)->is_enabled());
        EXPECT_FALSE(menu.get_item(Ids::REDO)->is_enabled());
        editor.get_undo_list().undo();
        EXPECT_FALSE(menu.get_item(Ids::UNDO)->is_enabled());
        EXPECT_TRUE(menu.get_item(Ids::REDO)->is_enabled());
    });
    editor.release();
}

TEST_F(FilterEditorWindowPartsTest, ThePaletteListsItsCategoriesAndSearchesByName)
{
    FilterEditorForm editor(&window->get_form(), PVN::ServicesHost::get(), PVN::DocumentServices::get(),
                            PVN::LocalApplication::get_instance());
    const FilterEditorForm::WindowParts& parts = editor.get_window_parts();
    in_session(editor, [&] {
        Controls::ListBox& categories = *parts.categories;
        ASSERT_GT(categories.get_item_count(), 3);
        EXPECT_EQ(categories.model().get_item_text(0), L"All");
        EXPECT_EQ(categories.model().get_item_text(1), L"Search Results");
        EXPECT_TRUE(categories.model().get_separator(1, false));
        // The last category of every group is added with the band below it; the list's last item then loses its
        // band, as nothing follows it.
        const int last = categories.get_item_count() - 1;
        EXPECT_FALSE(categories.model().get_separator(last, false));
        const std::vector<PVN::ComponentPaletteCategory>& palette = editor.get_palette_categories();
        ASSERT_EQ(palette.size(), static_cast<std::size_t>(last - 1));
        std::size_t banded = 0;
        for (int index = 2; index <= last; ++index)
        {
            const bool band = categories.model().get_separator(index, false);
            EXPECT_EQ(band, palette[static_cast<std::size_t>(index - 2)].last_in_group && index != last) << index;
            banded += band ? 1 : 0;
        }
        EXPECT_GT(banded, 0u);
        EXPECT_TRUE(palette.back().last_in_group);
        EXPECT_EQ(categories.model().find_item_by_text(L"Debug"), -1);
        EXPECT_EQ(categories.model().find_item_by_text(L"Obsolete"), -1);
        std::size_t all = 0;
        for (const PVN::ComponentPaletteCategory& category : editor.get_palette_categories())
            all += category.entries.size();
        EXPECT_EQ(categories.get_selected_index(), 0);
        EXPECT_EQ(static_cast<std::size_t>(parts.palette_list->get_item_count()), all);
        // Every row but Debug's has its picture.
        for (const PVN::ComponentPaletteCategory& category : editor.get_palette_categories())
            for (const PVN::ComponentPaletteEntry& entry : category.entries)
                EXPECT_NE(entry.preview, nullptr) << Zelk::Strings::to_utf8(entry.class_name);

        // A row dragged out hands over its entry; below the rows there is nothing to drag.
        const Zelk::NativePoint first_row{20, 10};
        Controls::DragGetDataArgs data(parts.palette_list, &first_row);
        parts.palette_list->m_drag_data_event.raise(data);
        EXPECT_EQ(data.data, parts.palette_list->model().get_item_data(0));
        const Zelk::NativePoint below{20, 1e6};
        Controls::DragGetDataArgs nothing(parts.palette_list, &below);
        EXPECT_THROW(parts.palette_list->m_drag_data_event.raise(nothing), Zelk::StateError);

        // Searching from another category switches to the results; the text is trimmed and folded.
        categories.set_selected_index(2);
        editor.search_palette(L"  NOISE ");
        EXPECT_EQ(categories.get_selected_index(), 1);
        ASSERT_FALSE(editor.get_palette_search_results().empty());
        for (const PVN::ComponentPaletteEntry* entry : editor.get_palette_search_results())
            EXPECT_NE(entry->search_key.find(L"noise"), std::wstring::npos);
        EXPECT_EQ(static_cast<std::size_t>(parts.palette_list->get_item_count()),
                  editor.get_palette_search_results().size());
        editor.search_palette(L"");
        EXPECT_EQ(categories.get_selected_index(), 1);
        EXPECT_EQ(parts.palette_list->get_item_count(), 0);
    });
    editor.release();
}

// The workspace takes its own options when the window is built: the grid's tint, the wheel's zoom direction and
// selecting with the hand tool.
TEST_F(FilterEditorWindowPartsTest, TheWorkspaceTakesItsOptions)
{
    PVNCommon::Options& options = PVN::LocalApplication::get_instance().get_options();
    const double opacity = options.get_workspace_opacity();
    const bool invert = options.get_invert_mouse_wheel_zoom();
    const bool pan_selection = options.get_enable_selection_in_pan_mode();
    for (const bool on : {true, false})
    {
        options.set_workspace_opacity(on ? 0.375 : 0.125);
        options.set_invert_mouse_wheel_zoom(on);
        options.set_enable_selection_in_pan_mode(on);
        FilterEditorForm editor(&window->get_form(), PVN::ServicesHost::get(), PVN::DocumentServices::get(),
                                PVN::LocalApplication::get_instance());
        const Controls::FilterEditor& workspace = editor.get_workspace();
        EXPECT_DOUBLE_EQ(workspace.get_workspace_opacity(), on ? 0.375 : 0.125);
        EXPECT_EQ(workspace.get_invert_wheel_zoom(), on);
        EXPECT_EQ(workspace.get_selection_in_pan_mode(), on);
        editor.release();
    }
    options.set_workspace_opacity(opacity);
    options.set_invert_mouse_wheel_zoom(invert);
    options.set_enable_selection_in_pan_mode(pan_selection);
}

TEST_F(FilterEditorWindowPartsTest, TheToolStripsBoxesGiveWayWhenTheWindowIsNarrow)
{
    FilterEditorForm editor(&window->get_form(), PVN::ServicesHost::get(), PVN::DocumentServices::get(),
                            PVN::LocalApplication::get_instance());
    const FilterEditorForm::WindowParts& parts = editor.get_window_parts();
    in_session(editor, [&] {
        struct Case
        {
            double width;
            bool move_subtree;
            bool snap_to_grid;
        };
        // The right area as wide as the window gives it; the strip follows its bounds.
        Controls::Control& right = *parts.palette_separator->get_parent();
        const Controls::ControlRect start = right.get_bounds();
        for (const Case& c :
             {Case{588, false, false}, Case{758, true, false}, Case{908, true, true}, Case{588, false, false}})
        {
            right.set_bounds({start.left, start.top, start.left + c.width, start.bottom});
            EXPECT_EQ(parts.move_subtree->is_visible(), c.move_subtree) << c.width;
            EXPECT_EQ(parts.snap_to_grid->is_visible(), c.snap_to_grid) << c.width;
            // The palette's end of the strip keeps to the right edge.
            EXPECT_DOUBLE_EQ(c.width - parts.components_help->get_bounds().right, 8) << c.width;
        }
    });
    editor.release();
}

TEST_F(FilterEditorWindowPartsTest, TheSideAreaAndThePreviewFollowTheSelection)
{
    FilterEditorForm editor(&window->get_form(), PVN::ServicesHost::get(), PVN::DocumentServices::get(),
                            PVN::LocalApplication::get_instance());
    const FilterEditorForm::WindowParts& parts = editor.get_window_parts();
    in_session(editor, [&] {
        Controls::FilterEditor& workspace = editor.get_workspace();
        PVNLib::ComponentManager& manager = *workspace.get_component_manager();
        PVNLib::FilterComponent* root = dynamic_cast<PVNLib::RootComponent*>(&manager.get_root_map());
        ASSERT_NE(root, nullptr);
        PVNLib::FilterComponent* other = nullptr;
        for (const auto& [name, component] : manager.get_components())
            if (component != root && workspace.get_item_infos().count(name) != 0 &&
                dynamic_cast<PVNLib::RenderableComponent*>(component) != nullptr &&
                component->get_class_info().get_class_type() == PVNLib::CLASS_TYPE_MAP)
                other = component;
        ASSERT_NE(other, nullptr);
        Controls::FilterPreview& preview = editor.get_preview();
        struct Case
        {
            std::vector<std::pair<PVNLib::FilterComponent*, std::int32_t>> selection;
            bool tabs;
            const wchar_t* caption;
            int content;
        };
        const Case cases[] = {
            {{}, false, L"No items are selected. Select an item to view its properties.", 0},
            // The root's box of the filter controls shows the side tabs.
            {{{root, 1}}, true, nullptr, 1},
            {{{other, 0}}, false, nullptr, 1},
            {{{other, 0}, {root, 0}},
             false,
             L"Multiple items are selected. Select a single item to view its properties.",
             2},
        };
        for (const Case& c : cases)
        {
            workspace.deselect_all();
            for (const auto& [component, area] : c.selection)
                workspace.set_selected(*component, area, true, true);
            editor.preview_area().update_properties_panel();
            EXPECT_EQ(parts.tab_area->is_visible(), c.tabs) << c.selection.size();
            EXPECT_EQ(editor.get_window_parts().settings_caption->is_visible(), c.caption != nullptr);
            if (c.caption != nullptr)
            {
                EXPECT_EQ(parts.settings_caption->get_text(), c.caption);
            }
            EXPECT_EQ(preview.get_content_state(), c.content) << c.selection.size();
            // A map's tools are on, any other kind's off.
            EXPECT_EQ(preview.is_interactive(), c.content == 1 && c.selection.size() == 1);
        }
        // Held back while updates are locked, run once at the release.
        workspace.deselect_all();
        editor.set_update_lock(true);
        editor.preview_area().update_properties_panel();
        EXPECT_FALSE(parts.settings_caption->get_text().empty());
        workspace.set_selected(*other, 0, true, false);
        editor.set_update_lock(false);
        EXPECT_FALSE(parts.settings_caption->is_visible());
        // A refresh of the page's title restyles it as the notes' caption of the settings.
        parts.settings_caption->set_text_color({255, 0, 0});
        parts.settings_caption->refresh();
        EXPECT_EQ(parts.settings_caption->get_text_color(), PVN::EditorPanelEvents::note_caption_colour());
    });
    editor.release();
}

TEST_F(FilterEditorWindowPartsTest, TheSplittersComeBackWhereTheUserLeftThem)
{
    double column = 0;
    double preview = 0;
    {
        FilterEditorForm editor(&window->get_form(), PVN::ServicesHost::get(), PVN::DocumentServices::get(),
                                PVN::LocalApplication::get_instance());
        const FilterEditorForm::WindowParts& parts = editor.get_window_parts();
        in_session(editor, [&] {
            // The offscreen screen leaves the left column no room to grow; the preview gives the side area 30.
            const double preview_before = parts.preview_splitter->get_position();
            parts.preview_splitter->move_by(-30);
            column = parts.column_splitter->get_position();
            preview = parts.preview_splitter->get_position();
            EXPECT_DOUBLE_EQ(preview, preview_before + 30);
        });
        editor.release();
    }
    const PVNCommon::Preferences& preferences = PVN::LocalApplication::get_instance().get_preferences();
    EXPECT_DOUBLE_EQ(preferences.get_editor_vertical_separator_position(), column);
    EXPECT_DOUBLE_EQ(preferences.get_editor_horizontal_separator_position(), preview);
    FilterEditorForm editor(&window->get_form(), PVN::ServicesHost::get(), PVN::DocumentServices::get(),
                            PVN::LocalApplication::get_instance());
    const FilterEditorForm::WindowParts& parts = editor.get_window_parts();
    in_session(editor, [&] {
        EXPECT_DOUBLE_EQ(parts.column_splitter->get_position(), column);
        EXPECT_DOUBLE_EQ(parts.preview_splitter->get_position(), preview);
    });
    editor.release();
}

TEST_F(FilterEditorWindowPartsTest, OutsideRequestsWaitBehindANoticeAndThePreferencesTogglesFollowTheirValues)
{
    Zelk::OS::Environment& environment = PVN::LocalApplication::get_instance().get_environment();
    {
        FilterEditorForm editor(&window->get_form(), PVN::ServicesHost::get(), PVN::DocumentServices::get(),
                                PVN::LocalApplication::get_instance());
        const FilterEditorForm::WindowParts& parts = editor.get_window_parts();
        in_session(editor, [&] {
            EXPECT_FALSE(editor.images().has_image_notice(L"OpenFilter"));
            PVNCommon::ExternalFilterLoadEvent filter(L"/tmp/requested.pvxml", {});
            environment.send_event(filter);
            EXPECT_TRUE(editor.images().has_image_notice(L"OpenFilter"));
            EXPECT_FALSE(editor.images().has_image_notice(L"OpenProject"));
            PVNCommon::ExternalProjectLoadEvent project(L"/tmp/requested.pvproj");
            environment.send_event(project);
            EXPECT_TRUE(editor.images().has_image_notice(L"OpenProject"));

            PVNCommon::Preferences& preferences = PVN::LocalApplication::get_instance().get_preferences();
            const bool move = preferences.get_move_subtree();
            const bool snap = preferences.get_snap_to_grid();
            preferences.set_move_subtree(!move);
            preferences.set_snap_to_grid(!snap);
            PVN::PreferencesChangedEvent changed;
            environment.send_event(changed);
            EXPECT_EQ(parts.move_subtree->is_checked(), !move);
            EXPECT_EQ(checked(editor, Ids::MOVE_SUBTREE), !move);
            EXPECT_EQ(parts.snap_to_grid->is_checked(), !snap);
            EXPECT_EQ(checked(editor, Ids::SNAP_TO_GRID), !snap);
            preferences.set_move_subtree(move);
            preferences.set_snap_to_grid(snap);
            environment.send_event(changed);
            EXPECT_EQ(parts.move_subtree->is_checked(), move);
            EXPECT_EQ(parts.snap_to_grid->is_checked(), snap);

            // The commands flip the preferences; the box and the menu item follow their change event.
            editor.toggle_snap_to_grid();
            editor.toggle_move_subtree();
            EXPECT_EQ(preferences.get_snap_to_grid(), !snap);
            EXPECT_EQ(preferences.get_move_subtree(), !move);
            EXPECT_TRUE(run_until([&] { return parts.snap_to_grid->is_checked() == !snap; }, 10));
            EXPECT_EQ(checked(editor, Ids::SNAP_TO_GRID), !snap);
            EXPECT_EQ(parts.move_subtree->is_checked(), !move);
            editor.toggle_snap_to_grid();
            editor.toggle_move_subtree();
            EXPECT_EQ(preferences.get_snap_to_grid(), snap);
            EXPECT_EQ(preferences.get_move_subtree(), move);
            EXPECT_TRUE(run_until([&] { return parts.snap_to_grid->is_checked() == snap; }, 10));
            EXPECT_EQ(checked(editor, Ids::MOVE_SUBTREE), move);
        });
        editor.release();
    }
    // The window gone, a request reaches only the main window.
    PVNCommon::ExternalProjectLoadEvent project(L"/tmp/requested.pvproj");
    environment.send_event(project);
}

TEST_F(FilterEditorWindowPartsTest, AltSLeavesTheImageUnsavedWhileItsMenuItemIsDisabled)
{
    FilterEditorForm editor(&window->get_form(), PVN::ServicesHost::get(), PVN::DocumentServices::get(),
                            PVN::LocalApplication::get_instance());
    in_session(editor, [&] {
        Controls::MenuItem* save = editor.get_form().get_main_menu().get_item(Ids::SAVE_IMAGE_AS);
        ASSERT_NE(save, nullptr);
        save->set_enabled(false);
        EXPECT_FALSE(editor.handle_key_down('S', Controls::MODIFIER_OPTION));
        save->set_enabled(true);
    });
    editor.release();
}

TEST(EditorNoticeLinks, TheThreeHelpLinksOpenTheirTopicsAndOtherLinksNothing)
{
    const std::pair<const wchar_t*, std::int32_t> cases[] = {
        {L"NonSeamlessComponentsLink", 36},
        {L"ScriptSettingsLink", 34},
        {L"GammaSettingsLink", 19},
        {L"OpenFilter", 0},
        {L"", 0},
    };
    for (const auto& [link, topic] : cases)
        EXPECT_EQ(PVN::EditorWindowEvents::notice_link_topic(link), topic) << Zelk::Strings::to_utf8(link);
}

TEST_F(FilterEditorWindowPartsTest, AFilterWithoutAStoredLayoutOpensWithNoTwoBoxesOnTopOfEachOther)
{
    FilterEditorForm editor(&window->get_form(), PVN::ServicesHost::get(), PVN::DocumentServices::get(),
                            PVN::LocalApplication::get_instance());
    in_session(editor, [&] {
        ASSERT_FALSE(editor.get_filter_info()->get_data_item().has_item(L"FilterEditor"));
        PVNLib::ComponentManager& master = *editor.get_workspace().get_component_manager();
        std::vector<std::pair<std::wstring, Controls::FilterEditor::Rect>> boxes;
        for (const auto& [name, rectangle] : editor.get_workspace().get_item_rectangles())
            if (master.get_component(name)->get_group_name().empty())
                boxes.emplace_back(name, rectangle);
        ASSERT_GE(boxes.size(), 2u);
        for (std::size_t a = 0; a < boxes.size(); ++a)
            for (std::size_t b = a + 1; b < boxes.size(); ++b)
            {
                const Controls::FilterEditor::Rect& one = boxes[a].second;
                const Controls::FilterEditor::Rect& two = boxes[b].second;
                EXPECT_FALSE(one.left < two.right && two.left < one.right && one.top < two.bottom &&
                             two.top < one.bottom)
                    << Zelk::Strings::to_utf8(boxes[a].first + L" over " + boxes[b].first);
            }
    });
    editor.release();
}

// Where the painted workspace shows the pure red of a free required input's label (a thumbnail may show it too).
struct RedPixels
{
    std::int32_t width = 0;
    std::vector<bool> red;

    explicit RedPixels(Controls::FilterEditor& workspace)
    {
        const auto& pixels = workspace.paint_offscreen().get_bitmap();
        width = pixels.get_width();
        for (std::int32_t y = 0; y < pixels.get_height(); ++y)
        {
            const std::uint8_t* row = pixels.get_row_data(y);
            for (std::int32_t x = 0; x < pixels.get_width(); ++x)
                red.push_back(row[4 * x] >= 200 && row[4 * x + 1] <= 80 && row[4 * x + 2] <= 80);
        }
    }
    // The red pixels within the rectangle (left, top, right, bottom; inclusive).
    std::size_t count(const std::array<std::int32_t, 4>& area) const
    {
        std::size_t found = 0;
        for (std::size_t i = 0; i < red.size(); ++i)
        {
            const auto x = static_cast<std::int32_t>(i) % width;
            const auto y = static_cast<std::int32_t>(i) / width;
            found += red[i] && x >= area[0] && x <= area[2] && y >= area[1] && y <= area[3] ? 1 : 0;
        }
        return found;
    }
    // The bounds of the pixels red here but not in the other painting.
    std::array<std::int32_t, 4> new_since(const RedPixels& other) const
    {
        std::array<std::int32_t, 4> area{INT32_MAX, INT32_MAX, -1, -1};
        for (std::size_t i = 0; i < red.size() && i < other.red.size(); ++i)
            if (red[i] && !other.red[i])
            {
                const auto x = static_cast<std::int32_t>(i) % width;
                const auto y = static_cast<std::int32_t>(i) / width;
                area = {std::min(area[0], x), std::min(area[1], y), std::max(area[2], x), std::max(area[3], y)};
            }
        return area;
    }
};

TEST_F(FilterEditorWindowPartsTest, AnInputFreedAndConnectedAgainRepaintsItsLabelAndThumbnailsThroughUndoAndRedo)
{
    FilterEditorForm editor(&window->get_form(), PVN::ServicesHost::get(), PVN::DocumentServices::get(),
                            PVN::LocalApplication::get_instance());
    in_session(editor, [&] {
        Controls::FilterEditor& workspace = editor.get_workspace();
        PVNLib::ComponentManager& master = *workspace.get_component_manager();
        // The Result box's connected required input, freed as a wire dragged off it frees it.
        auto& box = dynamic_cast<Controls::ComponentInfo&>(workspace.find_item_info(master.get_root_map().get_name()));
        PVNLib::ConnectionPoint* input = nullptr;
        for (const auto& row : box.get_connection_point_infos())
        {
            PVNLib::ConnectionPoint& point = row->get_connection_point();
            if (input == nullptr && point.is_connected() && (point.get_flags() & 0x8) != 0 &&
                (point.get_flags() & 0x2) == 0)
                input = &point;
        }
        ASSERT_NE(input, nullptr);
        // Each painting is taken once the thumbnails are drawn: the filter's pictures are red, and a thumbnail that
        // a render finishing between two paintings draws would count as the label's.
        const auto thumbnails_drawn = [&] {
            EXPECT_TRUE(run_until([&] { return editor.get_thumbnails_manager()->is_rendering_complete(); }, 60));
        };
        // At actual size: zoomed out, the rows' names are not drawn.
        workspace.zoom_to_actual_size();
        thumbnails_drawn();
        const RedPixels connected(workspace);
        Controls::FilterEditor::ComponentConnectDisconnectEventArgs drag_off(&workspace, nullptr, nullptr, input);
        workspace.m_on_component_connect_disconnect.raise(drag_off);
        // The gesture's end repaints the row it started on; the undo and the redo repaint on their own.
        workspace.update_connection_point_info(*input, true);
        ASSERT_FALSE(input->is_connected());
        thumbnails_drawn();
        const RedPixels freed(workspace);
        // Counted where the freed label turned red.
        const std::array<std::int32_t, 4> label = freed.new_since(connected);
        EXPECT_GT(freed.count(label), connected.count(label) + 20);
        editor.get_undo_list().undo();
        ASSERT_TRUE(input->is_connected());
        // The thumbnails stopped by the undo render again.
        thumbnails_drawn();
        EXPECT_EQ(RedPixels(workspace).count(label), connected.count(label));
        editor.get_undo_list().redo();
        thumbnails_drawn();
        EXPECT_EQ(RedPixels(workspace).count(label), freed.count(label));
    });
    editor.release();
}

TEST_F(FilterEditorWindowPartsTest, TheFirstShowTellsHowToPanAndZoomUntilTheUserHasDoneBoth)
{
    PVNCommon::Preferences& preferences = PVN::LocalApplication::get_instance().get_preferences();
    ASSERT_TRUE(preferences.get_editor_pan_zoom_tip());
    {
        FilterEditorForm editor(&window->get_form(), PVN::ServicesHost::get(), PVN::DocumentServices::get(),
                                PVN::LocalApplication::get_instance());
        in_session(editor, [&] {
            EXPECT_TRUE(editor.images().has_image_notice(L"PanZoomTutorialID"));
            // Three pans with the right button, three steps of the wheel each way.
            Controls::FilterEditor& workspace = editor.get_workspace();
            const Controls::ControlRect area = workspace.get_client_rect();
            const double x = area.width() / 2;
            const double y = area.height() / 2;
            for (int pan = 0; pan < 3; ++pan)
            {
                send_mouse(workspace, Zelk::EC_EVENT_MOUSE_DOWN, x, y, RIGHT);
                send_mouse(workspace, Zelk::EC_EVENT_MOUSE_DRAGGED, x + 20, y + 20, RIGHT);
                send_mouse(workspace, Zelk::EC_EVENT_MOUSE_UP, x + 20, y + 20, RIGHT);
            }
            for (const double delta : {-1.0, -1.0, -1.0, 1.0, 1.0})
                ParvaneTest::send_wheel(workspace, delta, x, y);
            EXPECT_TRUE(editor.images().has_image_notice(L"PanZoomTutorialID"));
            EXPECT_TRUE(preferences.get_editor_pan_zoom_tip());
            ParvaneTest::send_wheel(workspace, 1.0, x, y);
            EXPECT_FALSE(editor.images().has_image_notice(L"PanZoomTutorialID"));
            EXPECT_FALSE(preferences.get_editor_pan_zoom_tip());
        });
        editor.release();
    }
    FilterEditorForm editor(&window->get_form(), PVN::ServicesHost::get(), PVN::DocumentServices::get(),
                            PVN::LocalApplication::get_instance());
    in_session(editor, [&] { EXPECT_FALSE(editor.images().has_image_notice(L"PanZoomTutorialID")); });
    editor.release();
}

TEST_F(FilterEditorWindowPartsTest, CtrlTellsTheFilterControlsCaptionUnderThePointer)
{
    // The example filter with a slider among its filter controls.
    std::ifstream file(
        Zelk::Strings::to_utf8(std::wstring(PARVANE_EXAMPLES_DIR) + L"/filters/engine/classes/SliderControl.pvxml"),
        std::ios::binary);
    PVNLib::FilterInfo* filter =
        save_user_filter({std::istreambuf_iterator<char>(file), std::istreambuf_iterator<char>()}, L"Slider");
    run_session(filter, FilterEditorForm::MODE_EDIT_USER_FILTER, my_filters(), true, [](FilterEditorForm& editor) {
        // The root's box shows the filter controls on the Settings tab.
        Controls::FilterEditor& workspace = editor.get_workspace();
        workspace.deselect_all();
        workspace.set_selected(workspace.get_component_manager()->get_root_map(), 1, true, false);
        editor.preview_area().update_properties_panel();
        const auto& rows = editor.get_filter_controls().get_rows();
        ASSERT_FALSE(rows.empty());
        Controls::LockedControl& caption = *rows.front()->m_lock;
        const Controls::ControlRect area = caption.get_client_rect();
        Controls::Utils::set_cursor_position(caption.client_to_screen({area.width() / 2, area.height() / 2}));
        constexpr std::int32_t CTRL_ALONE = -65533;
        editor.handle_key_down(CTRL_ALONE, Controls::MODIFIER_COMMAND);
        EXPECT_TRUE(caption.get_command_key_state());
        editor.handle_key_up(CTRL_ALONE, 0);
        EXPECT_FALSE(caption.get_command_key_state());
    });
}

TEST_F(FilterEditorWindowPartsTest, ThePointerEnteringThePreviewTakesUpTheZoomOutToolOfAHeldAlt)
{
    FilterEditorForm editor(&window->get_form(), PVN::ServicesHost::get(), PVN::DocumentServices::get(),
                            PVN::LocalApplication::get_instance());
    in_session(editor, [&] {
        Controls::FilterEditor& workspace = editor.get_workspace();
        workspace.deselect_all();
        workspace.set_selected(workspace.get_component_manager()->get_root_map(), 1, true, false);
        editor.preview_area().update_properties_panel();
        Controls::FilterPreview& preview = editor.get_preview();
        ASSERT_TRUE(preview.is_interactive());
        const int before = preview.get_zoom_factor();
        ASSERT_GT(before, preview.get_min_zoom_factor());
        // Alt went down while the pointer was elsewhere: the window saw no key of it.
        QWidget elsewhere;
        QTest::keyPress(&elsewhere, Qt::Key_Alt, Qt::AltModifier);
        ASSERT_TRUE(Controls::Utils::is_alt_key_down());
        const Controls::ControlRect area = preview.get_client_rect();
        const double x = area.width() / 2;
        const double y = area.height() / 2;
        send_mouse(preview, Zelk::EC_EVENT_MOUSE_MOVED, x, y, 0);
        send_mouse(preview, Zelk::EC_EVENT_MOUSE_DOWN, x, y, LEFT);
        send_mouse(preview, Zelk::EC_EVENT_MOUSE_UP, x, y, LEFT);
        QTest::keyRelease(&elsewhere, Qt::Key_Alt, Qt::NoModifier);
        EXPECT_FALSE(Controls::Utils::is_alt_key_down());
        // One step out: -4 to -8, 1 to -2.
        EXPECT_EQ(preview.get_zoom_factor(), before > 1 ? before / 2 : before == 1 ? -2 : before * 2);
    });
    editor.release();
}

TEST_F(FilterEditorWindowPartsTest, AScaleChangeAsksForEveryThumbnailAgain)
{
    FilterEditorForm editor(&window->get_form(), PVN::ServicesHost::get(), PVN::DocumentServices::get(),
                            PVN::LocalApplication::get_instance());
    in_session(editor, [&] {
        // The first thumbnails are done first: a request still open would stay in the queue when it is cleared.
        ASSERT_TRUE(run_until([&] { return editor.get_thumbnails_manager()->is_rendering_complete(); }, 10));
        editor.allow_rendering(false);
        PVNLib::RenderingStorage& thumbnails = editor.get_thumbnails_manager()->get_rendering_storage();
        thumbnails.clear_queue();
        ASSERT_TRUE(thumbnails.is_queue_empty());
        Controls::ControlNotificationEventArgs changed(&editor.get_form());
        editor.get_form().m_scale_changed_event.raise(changed);
        EXPECT_FALSE(thumbnails.is_queue_empty());
        editor.allow_rendering(true);
    });
    editor.release();
}


TEST_F(FilterEditorWindowPartsTest, TheWorkspaceStripsBoxesAreWideEnoughForTheirLabels)
{
    FilterEditorForm editor(&window->get_form(), PVN::ServicesHost::get(), PVN::DocumentServices::get(),
                            PVN::LocalApplication::get_instance());
    const FilterEditorForm::WindowParts& parts = editor.get_window_parts();
    in_session(editor, [&] {
        for (Controls::CheckBox* box : {parts.move_subtree, parts.snap_to_grid})
        {
            // A box sized to its own label in the same font is the width the label needs.
            auto* measure = new Controls::CheckBox(box->get_parent());
            measure->set_text(box->get_text());
            measure->set_bounds(box->get_bounds());
            measure->set_auto_size(true);
            EXPECT_GE(box->get_bounds().width(), measure->get_bounds().width()) << box->get_text();
            measure->set_visible(false);
        }
    });
    editor.release();
}

} // namespace
