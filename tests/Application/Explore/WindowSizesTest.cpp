// Every shown window at the sizes a window manager may give it below and above its own (none at all, 1 × 1,
// 50 × 30, larger than the display), one window small while the other is large, and each time its own size
// back, painted at once at every size: the main window over a chosen filter, and the filter editor over it on a
// new filter, on a filter just grouped and inside a group. No handler may meet a fault of the program (run it
// under AddressSanitizer too: a frame of no size reaches every view's layout and painting).
#include "CommandExplorer.h"

#include "../Editor/EditorSessionFixture.h"

#include "Application/Documents/Model/DocumentServices.h"
#include "Application/Editor/EditorEditing.h"
#include "Application/Services/ServicesHost.h"

#include "Controls/Workspace/FilterEditor.h"

#include "Zelk_Core/HandlerGuard.h"

#include <gtest/gtest.h>

#include <QSize>
#include <QWidget>

#include <functional>
#include <map>
#include <string>
#include <vector>

namespace ParvaneApplicationTest
{
namespace
{

// The size of the main window and of every other shown window in one arrangement.
struct Arrangement
{
    const char* what;
    QSize main;
    QSize others;
};

const Arrangement ARRANGEMENTS[] = {
    {"every window at no size", {0, 0}, {0, 0}},
    {"every window at 1 x 1", {1, 1}, {1, 1}},
    {"every window at 50 x 30", {50, 30}, {50, 30}},
    {"every window at 1600 x 1000", {STRETCHED_WIDTH, STRETCHED_HEIGHT}, {STRETCHED_WIDTH, STRETCHED_HEIGHT}},
    {"the main window at 50 x 30, the others at 1600 x 1000", {50, 30}, {STRETCHED_WIDTH, STRETCHED_HEIGHT}},
    {"the main window at 1600 x 1000, the others at 50 x 30", {STRETCHED_WIDTH, STRETCHED_HEIGHT}, {50, 30}},
    {"the main window at 1 x 1, the others at no size", {1, 1}, {0, 0}},
};

class WindowSizesTest : public EditorSessionTest
{
protected:
    void SetUp() override
    {
        m_stops = Zelk::OS::set_handler_fault_stops(false);
        EditorSessionTest::SetUp();
    }
    void TearDown() override
    {
        EditorSessionTest::TearDown();
        Zelk::OS::set_handler_fault_stops(m_stops);
    }

    void pump() { ParvaneTest::run_environment(application->get_environment(), 0.02, true); }

    static void paint_all()
    {
        for (QWidget* shown : shown_windows())
            shown->repaint();
    }

    // Where every shown view of the forms lies.
    static std::map<Controls::ChildControl*, Controls::ControlRect> layout_of(const std::vector<Controls::Form*>& forms)
    {
        std::map<Controls::ChildControl*, Controls::ControlRect> layout;
        for (Controls::Form* form : forms)
            for (Controls::ChildControl* view : CommandExplorer::shown_views(*form))
                layout[view] = view->get_bounds();
        return layout;
    }

    // Each arrangement in turn, every window painted in it and after its own size and limits came back; what the
    // handlers meet is the explorer's finding, noted under the state. Given their sizes back, the forms' views lie
    // where they lay before.
    void arrange(CommandExplorer& explorer, const std::string& state, const std::vector<Controls::Form*>& forms)
    {
        QWidget* main = window_of(window->get_form()).get_native_window();
        for (const Arrangement& arrangement : ARRANGEMENTS)
        {
            explorer.note(state + ": " + arrangement.what);
            struct Kept
            {
                QWidget* window;
                QSize size;
                QSize minimum;
                QSize maximum;
            };
            const std::map<Controls::ChildControl*, Controls::ControlRect> before = layout_of(forms);
            std::vector<Kept> kept;
            for (QWidget* shown : shown_windows())
                kept.push_back({shown, shown->size(), shown->minimumSize(), shown->maximumSize()});
            // A window asked for 0 x 0 or 1 x 1 stays at its least size; 50 x 30, below it, is kept. The sizes
            // reached go into the notes.
            for (const Kept& entry : kept)
            {
                entry.window->setMinimumSize(0, 0);
                entry.window->setMaximumSize(QWIDGETSIZE_MAX, QWIDGETSIZE_MAX);
                entry.window->resize(entry.window == main ? arrangement.main : arrangement.others);
            }
            pump();
            std::string reached;
            for (const Kept& entry : kept)
                reached += " " + std::to_string(entry.window->width()) + "x" + std::to_string(entry.window->height());
            explorer.note("  the windows' sizes:" + reached);
            paint_all();
            pump();
            for (const Kept& entry : kept)
            {
                entry.window->setMinimumSize(entry.minimum);
                entry.window->setMaximumSize(entry.maximum);
                entry.window->resize(entry.size);
            }
            pump();
            paint_all();
            pump();
            for (const auto& [view, bounds] : layout_of(forms))
            {
                const auto found = before.find(view);
                if (found == before.end())
                    continue;
                const Controls::ControlRect& was = found->second;
                EXPECT_EQ(bounds, was) << state << ", " << arrangement.what << ": "
                                       << Zelk::Strings::to_utf8(view->get_type_name()) << " at " << was.left << ","
                                       << was.top << " to " << was.right << "," << was.bottom << " lies at "
                                       << bounds.left << "," << bounds.top << " to " << bounds.right << ","
                                       << bounds.bottom;
            }
        }
    }

    // The body in the editor's modal run over the shown main window, the session ending after it without the
    // close question.
    void in_editor(PVNLib::FilterInfo* filter, PVN::FilterEditorForm::EditMode mode,
                   const std::function<void(PVN::FilterEditorForm&)>& body)
    {
        PVN::FilterEditorForm editor(&window->get_form(), PVN::ServicesHost::get(), PVN::DocumentServices::get(),
                                     PVN::LocalApplication::get_instance());
        bool ran = false;
        std::function<void()> step = [&] {
            if (!editor.get_form().is_modal())
            {
                later({step});
                return;
            }
            run_until([&] { return editor.get_form().is_enabled(); });
            body(editor);
            ran = true;
            editor.get_undo_list().clear();
            editor.set_info_changed(false);
            editor.exit_editor();
        };
        later({step});
        editor.edit_filter(filter, mode, mode == PVN::FilterEditorForm::MODE_CREATE_FILTER ? nullptr : my_filters());
        EXPECT_TRUE(ran);
        editor.release();
    }

private:
    bool m_stops = true;
};

TEST_F(WindowSizesTest, EveryWindowAtEverySizeAndBackMeetsNoFaultOfTheProgram)
{
    CommandExplorer explorer(1, application->get_environment());
    PVNLib::FilterInfo* chosen = library_filter();
    ASSERT_NE(chosen, nullptr);
    window->select_filter(chosen);
    PVNLib::FilterInfo* grouped = save_user_filter(three_instance_filter(), L"Grouped");
    ASSERT_NE(grouped, nullptr);
    bool ran = false;
    later({[&] {
        Controls::Form& form = window->get_form();
        run_until([&] { return window->is_preview_complete(); });
        arrange(explorer, "the main window", {&form});
        in_editor(nullptr, PVN::FilterEditorForm::MODE_CREATE_FILTER, [&](PVN::FilterEditorForm& editor) {
            arrange(explorer, "the editor on a new filter", {&form, &editor.get_form()});
        });
        in_editor(grouped, PVN::FilterEditorForm::MODE_EDIT_USER_FILTER, [&](PVN::FilterEditorForm& editor) {
            editor.get_workspace().select_all();
            editor.editing().group_selected_components();
            pump();
            EXPECT_TRUE(editor.get_undo_list().can_undo()) << "the grouping made nothing";
            arrange(explorer, "the editor after grouping everything", {&form, &editor.get_form()});
            editor.get_undo_list().undo();
            editor.set_current_group(L"g1");
            pump();
            arrange(explorer, "the editor inside a group", {&form, &editor.get_form()});
        });
        ran = true;
        run_until([&] { return form.is_enabled(); });
        std::unique_ptr<PVNCommon::MessageBoxPresenter> kept =
            PVNCommon::set_message_box_presenter(std::make_unique<DiscardingPresenter>());
        if (form.is_modal())
            form.set_modal_result(2);
        PVNCommon::set_message_box_presenter(std::move(kept));
    }});
    window->run_modal();
    EXPECT_TRUE(ran);
    if (!explorer.findings().empty())
    {
        std::string text;
        for (const std::string& finding : explorer.findings())
            text += "  " + finding + "\n";
        ADD_FAILURE() << text << "Steps:\n" << explorer.transcript();
    }
}

} // namespace
} // namespace ParvaneApplicationTest
