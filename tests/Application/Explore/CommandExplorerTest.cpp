// Long random sequences of a user's actions in every window with commands of its own, each opened on purpose:
// the main window, the filter editor (over a filter of each kind), the curve editor and the input editor (the
// download window's runs are in DownloadWindowExplorerTest.cpp), from fixed seeds. Nothing a user does may end
// the program or meet a fault of the program, and an editor's undo list undoes back to what it was opened on. PARVANE_EXPLORE_SEEDS (a count, or
// "first:count") and PARVANE_EXPLORE_STEPS run it longer with other seeds (scripts/explore.sh); a failing seed
// prints its steps and goes into the regression list below.
// Before the explorer, which brings in Qt's keywords.
#include "PVNLib/Graph/RootComponent.h"

#include "CommandExplorer.h"

#include "../Editor/EditorSessionFixture.h"

#include "Application/Documents/Model/DocumentServices.h"
#include "Application/Dialogs/MessageBoxKinds.h"
#include "Application/Services/CurveDefinitionValue.h"
#include "Application/Editors/CurveEditorForm.h"
#include "Application/Editors/InputEditorForm.h"
#include "Application/Panels/ComponentSettings.h"
#include "Application/Panels/PropertyEditorRow.h"
#include "Application/Services/HandlerFailureReport.h"
#include "Application/Services/ServicesHost.h"

#include "Controls/Widgets/ComboBox.h"
#include "Controls/Widgets/CurveControl.h"

#include "PVNLib/Core/ControlPoints.h"
#include "PVNLib/Graph/ComponentManager.h"
#include "PVNLib/Graph/CustomClassDefinition.h"

#include "Zelk_Core/HandlerGuard.h"
#include "Zelk_Core/Kernel.h"

#include "support/CurvePointsText.h"

#include <gtest/gtest.h>

#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <functional>
#include <memory>
#include <fstream>
#include <sstream>
#include <string>
#include <vector>

namespace ParvaneApplicationTest
{
namespace
{

// Runs that once found a fault, kept as regression cases: the window, the seed and the steps it took.
struct Regression
{
    const char* kind;
    std::uint64_t seed;
    std::uint64_t steps;
};
const std::vector<Regression> REGRESSIONS = {
    // Undoing a preset's choice loads the preset's picture with the window disabled: the explorer's undo went on
    // meanwhile, and the picture's arrival then set a size from before the undos.
    {"EditorSimple", 6660465, 200},
    // Undoing a change from a PBR surface to a legacy one gave the surface the lighting's height in place of its own.
    {"EditorSimple", 6660441, 200},
    // The colour picker's hue row read its angle as a real value: every change of it failed.
    {"EditorLitSurface", 2924712, 60},
    // A new filter's editor left unsaved took the chosen filter away but left Save Image As... offered: Return
    // then ran it without a filter.
    {"MainWindow", 5996976, 96},
    // A component's name being typed held the undo list, and its edit did not end when a menu command asked it
    // to: the command failed on the locked list.
    {"EditorScripted", 8228812, 110},
    // Grouping the blend copied the controls that feed it from outside into the group, and each copy refused its
    // source's settings (the mode slider's maximum, the opacity map's value) once its group input stood behind it:
    // the grouping failed half done.
    {"EditorGrouped", 9879448, 200},
    // Refresh of the custom filters reloaded their storages, and the library kept the remembered positions of the
    // deleted ones: closing the window wrote them from freed memory.
    {"MainWindow", 6660448, 100},
    // A grey level pasted into the opacity map's field held the undo list, and the next command failed on it.
    {"EditorGrouped", 27419, 60},
    // Opening Order of Controls brought the order up to date, which built the Settings page's rows anew with a size
    // field of no range: text pasted into it failed.
    {"EditorGrouped", 1870303, 24},
    // Delete reached the window while a new folder's name was being edited: the folder went and the edit went on
    // holding it, so leaving the edit renamed a deleted folder.
    {"MainWindow", 1870340, 222},
    // A lock toggle of the Settings page clicked while a value was being typed added its step to the held undo list.
    {"EditorGrouped", 2074819, 180},
    // Text pasted into a point field of the curve editor began a point change that the next drag in the curve area
    // closed as its own while the field held the undo list.
    {"CurveEditor", 2074805, 204},
    // A right click on the snippet field while the identifier field held a wrong name: the field's balloon, shown
    // as the focus went to the opening menu, closed the menu before its loop began, and the menu waited for ever.
    {"InputEditor", 2712070, 60},
    // A point field's value taken when the Periodic box took the focus showed the curve again, the box included,
    // and the click then read a tick the user had not given.
    {"CurveEditor", 2268613, 130},
    // A pasted map group's result fed only by its required input's warning placeholder, which stands outside every
    // group: ungrouping it cut the placeholder as the group's source and connected it to the consumers, and undoing
    // that looked for the placeholder inside the group's instances.
    {"EditorScripted", 3340628, 225},
    // Changing the filter's type from the PBR surface and back carried the legacy inputs' constants over the PBR
    // inputs', and undoing the changes left them so.
    {"EditorLitSurface", 8267805, 200},
    // A colour picker opened on a Result's row right after a change of the filter's type lost its row to the
    // rows of the new type, and wrote the picked colour into the deleted row.
    {"EditorGrouped", 8350506, 20},
    // A blank picture smaller than the one shown before, then type changes: a solid cell of the fetch reached past
    // the new picture's edge and its fill failed as outside the preview's picture.
    {"EditorLitSurface", 8614201, 200},
    // Seamless ticked on a 512 x 512 picture, then a blank picture of 600 x 600: the seamless step undid to the
    // size of the first picture, and the filter kept a smaller size than it was opened with.
    {"EditorLitSurface", 9000366, 200},
    // Paste into a property field, then a Shift+click on a check box of the panel: the box's change was refused
    // while the field still held the undo list.
    {"EditorGrouped", 9891943, 200},
    // Rich text pasted into a text field of the settings panel, then the Result chosen: the panel's rows were
    // rebuilt while the field held the undo list, and the list's next session asked the deleted field to finish.
    {"EditorGrouped", 9892015, 200},
    // A drag from a settings panel's component button: a press that adds the component rebuilds the panel and
    // freed the button inside its own mouse-down.
    {"EditorScripted", 5219304, 200},
    // Rich text pasted into a point field of the curve editor, then a wheel turn over another field's track bar:
    // the second field's change was refused while the first still held the undo list.
    {"CurveEditor", 439061, 24},
};

std::string file_text(const std::wstring& path)
{
    std::ifstream in(Zelk::Strings::to_utf8(path), std::ios::binary);
    std::stringstream text;
    text << in.rdbuf();
    return text.str();
}

// The filter's bytes without the view's state that is no edit (the preview's viewport and its lock, the
// workspace's view origin, the built-in picture the preview shows, which the presets take up) and without the
// filter's information (its name, which Save Filter As changes, and what Filter Info edits): the undo list does
// not hold those.
std::string without_view_state(std::string bytes)
{
    const std::string picture = "preview_image=\"";
    for (std::size_t at = bytes.find(picture); at != std::string::npos; at = bytes.find(picture, at))
    {
        const std::size_t end = bytes.find('"', at + picture.size());
        if (end == std::string::npos)
            break;
        bytes.erase(at, end + 1 - at);
    }
    for (const char* element : {"<Viewport ", "<LockPreview>", "<Information "})
    {
        for (std::size_t at = bytes.find(element); at != std::string::npos; at = bytes.find(element, at))
        {
            const bool block = element[std::char_traits<char>::length(element) - 1] == '>';
            const std::size_t end = block ? bytes.find("</LockPreview>", at) : bytes.find("/>", at);
            if (end == std::string::npos)
                break;
            bytes.erase(at, end + (block ? std::char_traits<char>::length("</LockPreview>") : 2) - at);
        }
    }
    return bytes;
}

// The window a run explores.
enum class Opens
{
    MainWindow,
    FilterEditor,
    CurveEditor,
    InputEditor,
};

struct Kind
{
    const char* name;
    Opens opens;
    // The example filter the filter editor opens, or whose curve the curve editor opens.
    const wchar_t* example;
};

const Kind KINDS[] = {
    {"MainWindow", Opens::MainWindow, nullptr},
    {"EditorSimple", Opens::FilterEditor, L"FlatColor.pvxml"},
    {"EditorLitSurface", Opens::FilterEditor, L"LitSurface.pvxml"},
    {"EditorGrouped", Opens::FilterEditor, L"groups/GroupedBlend.pvxml"},
    {"EditorScripted", Opens::FilterEditor, L"scripts/NoisyBlend.pvxml"},
    {"CurveEditor", Opens::CurveEditor, L"engine/classes/CurveControl.pvxml"},
    {"InputEditor", Opens::InputEditor, nullptr},
};

// The first curve of the example filter's text: its points with their positions and first handles.
PVNLib::CurveDefinition example_curve(const std::wstring& example)
{
    std::vector<PVNLib::ControlPoint> points;
    for (const ParvaneTest::CurvePointText& read :
         ParvaneTest::read_curve_points_text(file_text(std::wstring(PARVANE_EXAMPLES_DIR) + L"/filters/" + example)))
    {
        PVNLib::ControlPoint point(read.type, read.x, read.y);
        point.set_symmetrical_handle({read.handle_x, read.handle_y}, true);
        points.push_back(point);
    }
    return PVNLib::CurveDefinition(points, 1, 4, false);
}

// The curve for a finding: continuation types, periodic flag, and each point's type, position and handles.
std::string curve_text(const PVNLib::CurveDefinition& curve)
{
    std::string text = "types " + std::to_string(curve.get_left_continuation_type()) + "/" +
                       std::to_string(curve.get_right_continuation_type()) + (curve.is_periodic() ? " periodic" : "");
    for (const PVNLib::ControlPoint& point : curve.get_control_points())
        text += " [" + std::to_string(point.get_type()) + " " + std::to_string(point.get_position().x) + "," +
                std::to_string(point.get_position().y) + " h " + std::to_string(point.get_handle1().x) + "," +
                std::to_string(point.get_handle1().y) + " " + std::to_string(point.get_handle2().x) + "," +
                std::to_string(point.get_handle2().y) + "]";
    return text;
}

// A script's inputs of several kinds, as the input editor opens them.
PVNLib::CustomClassDefinition script_inputs()
{
    PVNLib::ComponentInterfaceDescription description;
    PVNLib::ConnectionPointDescriptor count(L"COUNT", L"Count", 1, 0, 0, 0);
    count.set_unsigned_range(1, 10);
    for (const PVNLib::ConnectionPointDescriptor& entry :
         {PVNLib::ConnectionPointDescriptor(L"CURVE", L"Curve", 5, 0, 0, 0), count,
          PVNLib::ConnectionPointDescriptor(L"ANGLE", L"Angle", 2, 0, 0, 0)})
        description.add_descriptor(entry);
    return PVNLib::CustomClassDefinition(L"ScriptMap_1", L"ScriptMap",
                                         PVNLib::ClassInfo(L"ScriptMap_1", L"Script", L"Scripts", 0, true, 0),
                                         description, Zelk::LocalizedString(L"Script"));
}

struct ExploreRun
{
    const Kind* kind;
    std::uint64_t seed;
    std::uint64_t steps;
};

// The editor's change of the filter's type, as a user makes it in the Result's settings: each call takes the next
// type of a tour from the type the filter was opened with through the two others and back, twice, the second time
// the other way round, so that every type changes to every other.
class FilterTypeTour
{
public:
    explicit FilterTypeTour(PVN::FilterEditorForm& editor) : m_editor(editor) {}

    void operator()(CommandExplorer& explorer)
    {
        PVNLib::ComponentManager* manager = m_editor.get_workspace().get_component_manager();
        if (manager == nullptr)
            return;
        auto* root = dynamic_cast<PVNLib::RootComponent*>(&manager->get_root_map());
        if (root == nullptr)
            return;
        if (m_tour.empty())
        {
            const auto first = static_cast<std::uint32_t>(root->get_filter_type());
            const std::uint32_t a = (first + 1) % 3;
            const std::uint32_t b = (first + 2) % 3;
            m_tour = {a, b, first, b, a, first};
        }
        const std::uint32_t type = m_tour[m_next++ % m_tour.size()];
        static const char* const names[] = {"Simple filter", "Legacy surface", "PBR surface"};
        explorer.log_action("[Filter Editor] Result's Filter Type: " + std::string(names[type]));
        // The user clicks the Result on the canvas, which takes the focus from a field being typed into (the
        // field keeps its value as a step of its own) and shows the Result's settings, then clicks the list.
        PVN::ComponentSettings& panel = m_editor.get_component_settings();
        if (panel.get_filter_item() != root)
        {
            m_editor.get_workspace().set_focus();
            panel.show_filter_item(root, false, 0);
        }
        for (const auto& row : panel.get_rows())
            if (row->m_property.get_name() == L"FilterType")
                if (auto* list = dynamic_cast<Controls::ComboBox*>(row->m_editor))
                {
                    list->set_focus();
                    // The list shows the types first, third, second.
                    list->set_selected_index(type == 1 ? 2 : type == 2 ? 1 : 0);
                    return;
                }
        explorer.note("  no Filter Type list in the Result's settings");
    }

private:
    PVN::FilterEditorForm& m_editor;
    std::vector<std::uint32_t> m_tour;
    std::size_t m_next = 0;
};

std::vector<ExploreRun> runs()
{
    std::vector<ExploreRun> all;
    for (const Kind& kind : KINDS)
        for (std::uint64_t seed : explore_seeds())
            all.push_back({&kind, seed, explore_step_count()});
    // The regression runs come along unless other seeds were asked for.
    if (std::getenv("PARVANE_EXPLORE_SEEDS") == nullptr)
        for (const Regression& regression : REGRESSIONS)
            for (const Kind& kind : KINDS)
                if (std::string(kind.name) == regression.kind)
                    all.push_back({&kind, regression.seed, regression.steps});
    return all;
}

class CommandExplorerTest : public EditorSessionTest, public ::testing::WithParamInterface<ExploreRun>
{
protected:
    void SetUp() override
    {
        // Every file panel a step opens shows: the explorer types paths into it, then cancels it.
        show_every_file_panel();
        m_stops = Zelk::OS::set_handler_fault_stops(false);
        EditorSessionTest::SetUp();
    }
    void TearDown() override
    {
        // What closing the windows meets is told with its words before anything else ends the run.
        try
        {
            EditorSessionTest::TearDown();
        }
        catch (...)
        {
            const std::unique_ptr<Zelk::Exception> described(Zelk::Kernel::make_exception(std::current_exception()));
            ADD_FAILURE() << "closing the windows failed: "
                          << Zelk::Strings::to_utf8(Zelk::describe_exception(*described));
        }
        Zelk::OS::set_handler_fault_stops(m_stops);
    }

    void pump() { ParvaneTest::run_environment(application->get_environment(), 0.02, true); }

    // The run's steps in a modal window once its run has begun (a turn of the loop may come while it opens); true
    // while the window is still running after them.
    template <class Window>
    bool explore_modal(CommandExplorer& explorer, Window& dialog, std::uint64_t& steps_left)
    {
        for (; steps_left > 0 && dialog.get_form().is_modal(); --steps_left)
        {
            explorer.step(dialog.get_form());
            pump();
        }
        if (!dialog.get_form().is_modal())
        {
            explorer.note("the window's run ended");
            return false;
        }
        run_until([&] { return dialog.get_form().is_enabled(); });
        return true;
    }

    // Undoes the list to its start; what stops it on the way is a finding. A value still being typed (the last
    // steps may leave one) is taken first as its own step, as a command or the window's close takes it. Each
    // undo waits, as a person must, while the window is disabled by what the step before started (a preset's
    // picture loading).
    void undo_all(CommandExplorer& explorer, PVN::UndoRedoList& list, Controls::Form& form)
    {
        explorer.note("undo all");
        list.finish_editing_session();
        while (list.can_undo() && !list.is_locked())
        {
            const std::int64_t position = list.get_position();
            run_until([&] { return form.is_enabled(); });
            list.undo();
            if (list.get_position() == position)
            {
                explorer.finding("undoing stops at step " + std::to_string(position) + " of the undo list");
                break;
            }
        }
        run_until([&] { return form.is_enabled(); });
        if (list.is_locked())
            explorer.finding("the undo list stays locked by a control's editing session");
    }

    // The body, once the window's modal run has begun.
    void when_modal(Controls::Form& form, std::function<void()> body)
    {
        later({[this, &form, body = std::move(body)]() mutable {
            if (!form.is_modal())
                when_modal(form, std::move(body));
            else
                body();
        }});
    }

    // The curve editor and the input editor open again while the run has steps left (a step may close them).
    void explore_curve_editor(CommandExplorer& explorer)
    {
        std::uint64_t steps_left = GetParam().steps;
        while (steps_left > 0 && !HasFatalFailure())
        {
            explorer.note("open the curve editor");
            explore_curve_editor_once(explorer, steps_left);
        }
    }

    void explore_curve_editor_once(CommandExplorer& explorer, std::uint64_t& steps_left)
    {
        Controls::Form owner(&application->get_environment(), Controls::FORM_CLOSABLE);
        auto* control = new Controls::CurveControl(&owner);
        control->set_curve(PVN::CurveDefinitionValue(example_curve(GetParam().kind->example)));
        const auto shown = [control] {
            return dynamic_cast<const PVN::CurveDefinitionValue*>(control->get_curve())->get_definition();
        };
        PVN::CurveEditorForm editor(&window->get_form(), PVN::ServicesHost::get(), PARVANE_WORKSPACE_MARKS_DIR);
        Zelk::ReleaseGuard guard(editor);
        bool explored = false;
        when_modal(editor.get_form(), [&] {
            // The curve as given, or as the editor's point set keeps it: the set gives the end points, which have
            // no outer handle, a type of their own.
            const PVNLib::CurveDefinition opened = shown();
            const PVNLib::CurveDefinition kept(PVNLib::ControlPointSet(opened.get_control_points(), false).get_points(),
                                               opened.get_left_continuation_type(),
                                               opened.get_right_continuation_type(), opened.is_periodic());
            explored = true;
            if (!explore_modal(explorer, editor, steps_left))
                return;
            undo_all(explorer, editor.get_undo_list(), editor.get_form());
            pump();
            if (!(shown() == opened) && !(shown() == kept))
                explorer.finding("the undo list does not undo back to the opened curve: opened " + curve_text(opened) +
                                 ", undone " + curve_text(shown()));
            editor.get_form().set_modal_result(2);
        });
        explorer.drive_next(editor.get_form());
        editor.execute(*control);
        EXPECT_TRUE(explored);
        if (!explored)
            steps_left = 0;
        guard.release();
        owner.release();
    }

    void explore_input_editor(CommandExplorer& explorer)
    {
        std::uint64_t steps_left = GetParam().steps;
        while (steps_left > 0 && !HasFatalFailure())
        {
            explorer.note("open the input editor");
            explore_input_editor_once(explorer, steps_left);
        }
    }

    void explore_input_editor_once(CommandExplorer& explorer, std::uint64_t& steps_left)
    {
        const PVNLib::CustomClassDefinition definition = script_inputs();
        PVN::InputEditorForm editor(&window->get_form(), PVN::ServicesHost::get());
        Zelk::ReleaseGuard guard(editor);
        bool explored = false;
        when_modal(editor.get_form(), [&] {
            explored = true;
            if (explore_modal(explorer, editor, steps_left))
                editor.get_form().set_modal_result(2);
        });
        explorer.drive_next(editor.get_form());
        editor.execute(definition);
        EXPECT_TRUE(explored);
        if (!explored)
            steps_left = 0;
        guard.release();
    }

    // The body inside the main window's modal run, as the program runs it (shown, so that its views take frame
    // changes); the run ends after the body.
    void in_main_window(const std::function<void()>& body)
    {
        bool ran = false;
        later({[&] {
            body();
            ran = true;
            Controls::Form& form = window->get_form();
            run_until([&] { return form.is_enabled(); });
            // The close questions' "Don't Save" and "No": the run's project and filters are left unsaved.
            std::unique_ptr<PVNCommon::MessageBoxPresenter> kept =
                PVNCommon::set_message_box_presenter(std::make_unique<DiscardingPresenter>());
            window->set_save_question([](const std::wstring&) { return PVN::MessageBoxKinds::RESULT_DONT_SAVE; });
            if (form.is_modal())
                form.set_modal_result(2);
            window->set_save_question(nullptr);
            PVNCommon::set_message_box_presenter(std::move(kept));
            if (form.is_modal())
            {
                ADD_FAILURE() << "the main window refuses to close";
                form.end_modal();
                application->get_environment().stop();
            }
        }});
        window->run_modal();
        EXPECT_TRUE(ran);
    }

    void report(const CommandExplorer& explorer)
    {
        if (explorer.findings().empty())
            return;
        std::string text;
        for (const std::string& finding : explorer.findings())
            text += "  " + finding + "\n";
        ADD_FAILURE() << GetParam().kind->name << " seed " << GetParam().seed << ":\n"
                      << text << "Steps (replay: PARVANE_EXPLORE_SEEDS=" << GetParam().seed
                      << ":1 PARVANE_EXPLORE_STEPS=" << GetParam().steps
                      << " Application_tests --gtest_filter='*CommandExplorer*" << GetParam().kind->name << "_*'):\n"
                      << explorer.transcript();
    }

private:
    bool m_stops = true;
};

TEST_P(CommandExplorerTest, UserActionsNeverEndTheProgram)
{
    const ExploreRun run = GetParam();
    CommandExplorer explorer(run.seed, application->get_environment());
    const std::uint64_t steps = run.steps;
    if (run.kind->opens == Opens::CurveEditor)
    {
        explore_curve_editor(explorer);
        report(explorer);
        return;
    }
    if (run.kind->opens == Opens::InputEditor)
    {
        explore_input_editor(explorer);
        report(explorer);
        return;
    }
    if (run.kind->opens == Opens::MainWindow)
    {
        // A library filter chosen first, so that the filter's commands are there too.
        std::vector<PVNLib::FilterInfo*> filters;
        for (PVNLib::FilterCategory* group : storage().get_library_root()->get_subcategories())
            for (PVNLib::FilterCategory* category : group->get_subcategories())
                for (PVNLib::FilterInfo* filter : category->get_filters())
                    filters.push_back(filter);
        ASSERT_FALSE(filters.empty());
        PVNLib::FilterInfo* chosen = filters[explorer.random()() % filters.size()];
        explorer.note("0. choose " + Zelk::Strings::to_utf8(chosen->get_name()));
        window->select_filter(chosen);
        in_main_window([&] {
            for (std::uint64_t index = 0; index < steps && window->get_form().is_modal(); ++index)
            {
                explorer.step(window->get_form());
                pump();
            }
        });
        report(explorer);
        return;
    }

    const std::string text = file_text(std::wstring(PARVANE_EXAMPLES_DIR) + L"/filters/" + run.kind->example);
    PVNLib::FilterInfo* filter = save_user_filter(text, L"Explored");
    ASSERT_NE(filter, nullptr);
    PVN::FilterEditorForm editor(&window->get_form(), PVN::ServicesHost::get(), PVN::DocumentServices::get(),
                                 PVN::LocalApplication::get_instance());
    explorer.add_window_action(FilterTypeTour(editor));
    bool explored = false;
    // The body runs once the editor's modal run has begun (a turn of the loop may come while the editor opens).
    std::function<void()> body = [&] {
        if (!editor.get_form().is_modal())
        {
            later({body});
            return;
        }
        // The bytes as a save writes them: the default preset takes the editor's settings first.
        const auto as_saved = [&] {
            editor.capture_default_preset();
            return without_view_state(saved(editor, true));
        };
        const std::string loaded = as_saved();
        for (std::uint64_t index = 0; index < steps && editor.get_form().is_modal(); ++index)
        {
            explorer.step(editor.get_form());
            pump();
        }
        explored = true;
        if (!editor.get_form().is_modal())
        {
            explorer.note("the editor's session ended");
            return;
        }
        run_until([&] { return editor.get_form().is_enabled(); });
        // The list itself: the window's Undo follows the focused control (a script's own undo, or none).
        undo_all(explorer, editor.get_undo_list(), editor.get_form());
        pump();
        const std::string undone = as_saved();
        if (undone != loaded)
        {
            std::size_t at = 0;
            while (at < undone.size() && at < loaded.size() && undone[at] == loaded[at])
                ++at;
            const std::size_t from = at > 60 ? at - 60 : 0;
            explorer.finding("the undo list does not undo back to the loaded filter: loaded '" +
                             loaded.substr(from, 160) + "', undone '" + undone.substr(from, 160) + "'");
        }
        // The changes dropped, so that the session ends without the close question.
        editor.get_undo_list().clear();
        editor.set_info_changed(false);
        editor.exit_editor();
    };
    // The editor opens over the shown main window, as Filter > Edit opens it.
    in_main_window([&] {
        later({body});
        editor.edit_filter(filter, PVN::FilterEditorForm::MODE_EDIT_USER_FILTER, my_filters());
    });
    EXPECT_TRUE(explored);
    editor.release();
    report(explorer);
}

std::string run_name(const ::testing::TestParamInfo<ExploreRun>& info)
{
    return std::string(info.param.kind->name) + "_" + std::to_string(info.param.seed);
}

INSTANTIATE_TEST_SUITE_P(CommandExplorer, CommandExplorerTest, ::testing::ValuesIn(runs()), run_name);

} // namespace
} // namespace ParvaneApplicationTest
