// Every entry of every context menu of the filter editor, with each kind of selection, over filters of several
// kinds: each view of the editor is right-clicked at its middle (where a right click opens no menu, the menu is
// asked for as the keyboard asks), the workspace also inside each component's box and on each other kind of place, with nothing selected, everything selected and the selection the click makes; each entry the menu
// offers is chosen once, the window is painted at once and squeezed to 1 × 1 and back, what the entry opened is
// cancelled and the undo list undone. Nothing of it may end the program or meet a fault of the program (run it
// under AddressSanitizer: a control deleted while it is drawn is found there).
#include "CommandExplorer.h"

#include "../Editor/EditorSessionFixture.h"

#include "Application/Documents/Model/DocumentServices.h"
#include "Application/Services/ServicesHost.h"

#include "Controls/Workspace/FilterEditor.h"

#include "Zelk_Core/HandlerGuard.h"

#include <gtest/gtest.h>

#include <cstdint>
#include <fstream>
#include <functional>
#include <optional>
#include <set>
#include <sstream>
#include <string>
#include <vector>

namespace ParvaneApplicationTest
{
namespace
{

struct SweptFilter
{
    const char* name;
    const wchar_t* example;
    // Fewer entries chosen than this means that the sweep missed menus the editor shows for the filter.
    int least_entries;
};

// The editor at its own size: a lit filter of one component offers 18 entries, the graphs of several 100 and more.
const SweptFilter FILTERS[] = {
    {"LitSurface", L"LitSurface.pvxml", 15},
    {"Grouped", L"groups/GroupedBlend.pvxml", 60},
    {"Scripted", L"scripts/NoisyBlend.pvxml", 60},
};

std::string example_text(const std::wstring& example)
{
    std::ifstream in(Zelk::Strings::to_utf8(std::wstring(PARVANE_EXAMPLES_DIR) + L"/filters/" + example),
                     std::ios::binary);
    std::stringstream text;
    text << in.rdbuf();
    return text.str();
}

// A place to right-click: a view of the editor and a point of it.
struct Spot
{
    Controls::ChildControl* control;
    double x;
    double y;
};

// The selections the menus are opened with.
enum class Selection
{
    as_clicked,
    nothing,
    everything,
};

class CommandExplorerContextMenusTest : public EditorSessionTest, public ::testing::WithParamInterface<SweptFilter>
{
protected:
    void SetUp() override
    {
        show_every_file_panel();
        m_stops = Zelk::OS::set_handler_fault_stops(false);
        EditorSessionTest::SetUp();
    }
    void TearDown() override
    {
        EditorSessionTest::TearDown();
        Zelk::OS::set_handler_fault_stops(m_stops);
    }

    void pump() { ParvaneTest::run_environment(application->get_environment(), 0.02, true); }

    // The middle of every view of the editor, and on the workspace a point of each item it shows (as its hit test
    // tells them apart) and one of empty space.
    static std::vector<Spot> spots(PVN::FilterEditorForm& editor)
    {
        std::vector<Spot> found;
        for (Controls::ChildControl* view : CommandExplorer::shown_views(editor.get_form()))
        {
            const Controls::ControlRect bounds = view->get_bounds();
            found.push_back({view, bounds.width() / 2, bounds.height() / 2});
        }
        Controls::FilterEditor& workspace = editor.get_workspace();
        const Controls::ControlRect bounds = workspace.get_bounds();
        // A point inside each component's box, and one of each other kind of place (a connection point, a
        // connector, a group's bar, a border, empty space).
        std::set<const void*> components;
        std::set<std::int32_t> kinds;
        for (double y = 4; y < bounds.height(); y += 8)
            for (double x = 4; x < bounds.width(); x += 8)
            {
                const Controls::FilterEditor::HitTestResult hit = workspace.hit_test({x, y}, 0);
                const bool inside = hit.kind == Controls::FilterEditor::HITTEST_COMPONENT &&
                                    workspace.hit_test({x + 8, y + 8}, 0).object == hit.object;
                if (inside ? components.insert(hit.object).second
                           : hit.kind != Controls::FilterEditor::HITTEST_COMPONENT && kinds.insert(hit.kind).second)
                    found.push_back({&workspace, x, y});
            }
        return found;
    }

    static void select(PVN::FilterEditorForm& editor, Selection selection)
    {
        if (selection == Selection::nothing)
            editor.get_workspace().deselect_all();
        else if (selection == Selection::everything)
            editor.get_workspace().select_all();
    }

    void undo_all(CommandExplorer& explorer, PVN::FilterEditorForm& editor)
    {
        PVN::UndoRedoList& list = editor.get_undo_list();
        while (list.can_undo() && !list.is_locked())
        {
            const std::int64_t position = list.get_position();
            list.undo();
            if (list.get_position() == position)
            {
                explorer.finding("undoing stops at step " + std::to_string(position));
                break;
            }
        }
        pump();
    }

    // Each entry of the menu at the spot with the selection, once each.
    void sweep(CommandExplorer& explorer, PVN::FilterEditorForm& editor, std::size_t spot_index, Selection selection)
    {
        Controls::Form& form = editor.get_form();
        const auto current = [&]() -> std::optional<Spot> {
            const std::vector<Spot> now = spots(editor);
            if (spot_index >= now.size())
                return std::nullopt;
            return now[spot_index];
        };
        // The spot is found after the selection is made: a new selection rebuilds the settings panel's controls.
        const auto selected_spot = [&] {
            select(editor, selection);
            pump();
            return current();
        };
        std::optional<Spot> spot = selected_spot();
        if (!spot)
            return;
        const int entries = explorer.context_menu_entry(form, *spot->control, spot->x, spot->y, -1);
        pump();
        for (int entry = 0; entry < entries && form.is_modal() && !HasFatalFailure(); ++entry)
        {
            spot = selected_spot();
            if (!spot)
                return;
            explorer.context_menu_entry(form, *spot->control, spot->x, spot->y, entry);
            // Drawn at once, as the next paint after the command would draw it.
            if (QWidget* window = window_of(form).get_native_window())
                window->repaint();
            pump();
            explorer.squeeze_now();
            pump();
            run_until([&] { return form.is_enabled(); });
            undo_all(explorer, editor);
            ++m_chosen;
        }
    }

    int m_chosen = 0;

private:
    bool m_stops = true;
};

TEST_P(CommandExplorerContextMenusTest, EveryEntryWithEachSelectionLeavesTheProgramWhole)
{
    CommandExplorer explorer(1, application->get_environment());
    PVNLib::FilterInfo* filter = save_user_filter(example_text(GetParam().example), L"Swept");
    ASSERT_NE(filter, nullptr);
    PVN::FilterEditorForm editor(&window->get_form(), PVN::ServicesHost::get(), PVN::DocumentServices::get(),
                                 PVN::LocalApplication::get_instance());
    bool swept = false;
    std::function<void()> body = [&] {
        if (!editor.get_form().is_modal())
        {
            later({body});
            return;
        }
        const std::size_t count = spots(editor).size();
        for (std::size_t spot = 0; spot < count && editor.get_form().is_modal(); ++spot)
            for (const Selection selection : {Selection::as_clicked, Selection::nothing, Selection::everything})
                sweep(explorer, editor, spot, selection);
        swept = true;
        if (!editor.get_form().is_modal())
        {
            explorer.finding("the editor's session ended");
            return;
        }
        editor.get_undo_list().clear();
        editor.set_info_changed(false);
        editor.exit_editor();
    };
    later({body});
    editor.edit_filter(filter, PVN::FilterEditorForm::MODE_EDIT_USER_FILTER, my_filters());
    EXPECT_TRUE(swept);
    EXPECT_GE(m_chosen, GetParam().least_entries) << "the menus offered few entries";
    editor.release();
    if (!explorer.findings().empty())
    {
        std::string text;
        for (const std::string& finding : explorer.findings())
            text += "  " + finding + "\n";
        ADD_FAILURE() << GetParam().name << ":\n" << text << "Steps:\n" << explorer.transcript();
    }
}

INSTANTIATE_TEST_SUITE_P(CommandExplorerContextMenus, CommandExplorerContextMenusTest, ::testing::ValuesIn(FILTERS),
                         [](const ::testing::TestParamInfo<SweptFilter>& info) {
                             return std::string(info.param.name);
                         });

} // namespace
} // namespace ParvaneApplicationTest
