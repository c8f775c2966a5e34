// The workspace's own actions on a real filter: moving and resizing boxes, showing items again on
// undo and redo, the name-based selection record, and moving components between groups.
#include "ManagerForm.h"

#include "../../ControlsWorkspace/WorkspaceTestSupport.h"

#include "Application/Actions/UndoRedoList.h"
#include "Application/Actions/Workspace/ChangeComponentsGroupAction.h"
#include "Application/Actions/Workspace/EditorSelection.h"
#include "Application/Actions/Workspace/FilterEditorComponentsResizeMoveAction.h"
#include "Application/Actions/Workspace/FilterEditorViewportUpdateAction.h"

#include "support/LayeredPlacement.h"

#include "PVNLib/Core/Property.h"
#include "PVNLib/Filters/FilterInfo.h"
#include "PVNLib/Rendering/RenderingContext.h"

#include "Zelk_IO/MemoryStream.h"

#include <cmath>

namespace
{

using namespace WorkspaceTests;
using Rect = Controls::FilterEditor::Rect;

// Runs undoable actions against a loaded blend filter and compares box rectangles, view origin,
// selection and property values after redo and undo. A test calls open_blend() first: it loads the
// filter into a rendering context, points the editor at that context's component manager, lays out
// the boxes and builds the form over both. From then on the actions, the editor and the checks
// reach the same components, found by name through master() or the context. TearDown() undoes
// these links in reverse, because the form and the editor refer to objects reached through the
// context.
class LayoutActionFixture : public WorkspaceFixture
{
protected:
    // The workspace shows the filter's copy in a rendering context, as the editor's workspace shows its thumbnails'
    // copy: the actions find the components through that context.
    void open_blend()
    {
        const char* relative = "blends/BlendMultiply.pvxml";
        // The file is read twice: open() serves the base fixture, and the bytes parsed below give
        // the context a filter object separate from that one.
        open(relative);
        const std::string text = ParvaneTests::read_bytes(example_path(relative));
        Zelk::IO::MemoryStream stream;
        stream.write(text.size(), text.data());
        // Writing leaves the position at the end of the data, so the stream is rewound before the
        // filter is read from it.
        stream.seek(0, Zelk::IO::Stream::seek_from_start);
        filter = PVNLib::FilterInfo::read_from_stream(stream);
        stream.release();
        context =
            std::make_unique<PVNLib::RenderingContext>(nullptr, nullptr, static_cast<PVNLib::DataExchange*>(nullptr),
                                                       nullptr, &curve_presets->get_presets(), true);
        context->reload_filter(filter.get());
        // The switch comes before the layout and the form, so that the boxes placed and the
        // components the form changes belong to the context's copy. master() needs the context to
        // exist already.
        editor->set_component_manager(&master());
        ParvaneTest::place_layered(*editor);
        form_operations = std::make_unique<ParvaneTest::ManagerForm>(master(), *editor);
    }
    PVNLib::ComponentManager& master() { return context->get_component_manager(); }
    void TearDown() override
    {
        // The form holds references to the manager and the editor, so it goes first. The editor
        // then lets go of the manager before the context is released, and the filter outlives the
        // context that was given its raw pointer. The null checks let teardown run after a setup
        // that stopped early.
        form_operations.reset();
        if (editor)
            editor->set_component_manager(nullptr);
        if (context)
        {
            context->release();
            context.reset();
        }
        filter.reset();
        WorkspaceFixture::TearDown();
    }
    PVN::WorkspaceRect bounds(const wchar_t* name)
    {
        const Rect rect = editor->get_item_rectangle(*master().get_component(name));
        return {double(rect.left), double(rect.top), double(rect.right), double(rect.bottom)};
    }
    // How far the centre of a box lies from the middle of the view, in view points.
    double distance_from_middle(const wchar_t* name)
    {
        // The middle is (400, 300). A box spanning 380 to 440 across and 290 to 310 down has its
        // centre at (410, 300), so the result is 10.
        const Rect box = editor->find_item_info(name).get_bounding_rect(editor->make_view_transform());
        return std::hypot((double(box.left) + double(box.right)) / 2 - 400,
                          (double(box.top) + double(box.bottom)) / 2 - 300);
    }
    std::unique_ptr<ParvaneTest::ManagerForm> form_operations;
    std::unique_ptr<PVNLib::FilterInfo> filter;
    std::unique_ptr<PVNLib::RenderingContext> context;
};

TEST_F(LayoutActionFixture, MovesAreUndoneToTheExactBoundsAndUnchangedBoxesAreNotRecorded)
{
    open_blend();
    const PVN::WorkspaceRect warm = bounds(L"warm");
    const PVN::WorkspaceRect cool = bounds(L"cool");
    // Both sides shift by the same amount, 48 right and 16 up, so the size stays the same and only
    // the position changes.
    const PVN::WorkspaceRect moved{warm.left + 48, warm.top - 16, warm.right + 48, warm.bottom - 16};
    PVN::FilterEditorComponentsResizeMoveAction action(editor.get(), {}, context.get());
    // Equal old and new bounds add no entry, so the action is still empty and the later count of
    // one belongs to the warm box alone.
    action.add_change(L"cool", cool, cool);
    EXPECT_TRUE(action.is_empty());
    action.add_change(L"warm", warm, moved);
    ASSERT_EQ(action.get_changes().size(), 1u);
    PVN::UndoRedoList list;
    // The action is applied by hand before the list receives it, so the first step asked of the
    // list is the undo.
    action.redo();
    list.add(action);
    EXPECT_EQ(bounds(L"warm"), moved);
    list.undo();
    EXPECT_EQ(bounds(L"warm"), warm);
    EXPECT_EQ(bounds(L"cool"), cool);
    list.redo();
    EXPECT_EQ(bounds(L"warm"), moved);
    list.release();
}

TEST_F(LayoutActionFixture, UndoAndRedoBringTheirItemsIntoView)
{
    open_blend();
    const Controls::FilterEditor::Point far_away{-20000, -20000};
    editor->set_origin(far_away);
    // Done by the gesture itself: the first redo leaves the view alone.
    PVN::FilterEditorViewportUpdateAction action(editor.get(), {{L"result", 1}}, {{L"warm", 1}}, true);
    action.redo();
    // The origin is still at the far point, which shows that the view was not moved, and gives the
    // undo below a box that is out of sight to bring back.
    EXPECT_EQ(double(editor->get_origin().x), -20000);
    action.undo();
    // Undo centres on the first list of items and a later redo on the second. The tolerance of 1.5
    // view points allows for a centre that does not land exactly on the middle.
    EXPECT_LT(distance_from_middle(L"result"), 1.5);
    editor->set_origin(far_away);
    action.redo();
    EXPECT_LT(distance_from_middle(L"warm"), 1.5);
    // A box already in view does not move the view.
    editor->set_origin({editor->get_origin().x + 40, editor->get_origin().y});
    const auto origin = editor->get_origin();
    // The last argument is false here, so this first redo is not exempt as the one above was: the
    // origin stays put because the warm box is still in view after the shift of 40.
    PVN::FilterEditorViewportUpdateAction again(editor.get(), {{L"warm", 1}}, false);
    again.redo();
    EXPECT_EQ(double(editor->get_origin().x), double(origin.x));
    EXPECT_EQ(double(editor->get_origin().y), double(origin.y));
}

TEST_F(LayoutActionFixture, SelectionRecordsSurviveTheItemsBeingRebuilt)
{
    open_blend();
    editor->select_components({L"warm", L"cool"});
    const Controls::FilterEditor::SelectionState state = editor->get_selection_state();
    const PVN::FilterEditorSelection record = PVN::make_editor_selection(state, L"");
    EXPECT_EQ(record.group, L"");
    // The boxes are made anew (as after an undo that deleted and created them): pointers change, names stay.
    editor->deselect_all();
    // Everything is deselected beforehand, so a selection found afterwards can only have come from
    // the record and not from a flag left on a box.
    editor->recreate_item_info(*master().get_component(L"warm"));
    editor->set_selection_state(PVN::resolve_editor_selection(*context, record));
    EXPECT_TRUE(editor->find_item_info(L"warm").is_selected());
    EXPECT_TRUE(editor->find_item_info(L"cool").is_selected());
    EXPECT_FALSE(editor->find_item_info(L"blend").is_selected());
    // Taking a record from the restored selection gives an equal one, so the round trip through
    // names loses nothing.
    EXPECT_EQ(PVN::make_editor_selection(editor->get_selection_state(), L""), record);
}

TEST_F(LayoutActionFixture, RegroupingReplaysTheGroupChangeAndThePropertiesOfEachSide)
{
    open_blend();
    PVNLib::Property before =
        master().get_component(L"warm")->get_property(L"Scale", PVNLib::PROPERTY_INTERFACE_ORDINARY);
    // The copy keeps the name and type of the original and differs only in its value, which is
    // halved, so the two sides of the action can be told apart.
    PVNLib::Property after = before;
    after.set_real(before.get_real() / 2);
    PVN::ChangeComponentsGroupAction action(form_operations.get(), {{L"", L""}}, {L"warm"}, {L"warm"},
                                            {{L"warm", {before}}}, {{L"warm", {after}}}, PVN::BaseAction::NotApplied);
    // The component is looked up again on each call, so the value read is the one the manager
    // holds at that moment.
    const auto scale = [&] {
        return master().get_component(L"warm")->get_property(L"Scale", PVNLib::PROPERTY_INTERFACE_ORDINARY).get_real();
    };
    // Entries left from the setup are taken out first, so that the front of the next log is the
    // first thing redo did.
    form_operations->take();
    ASSERT_TRUE(action.redo());
    EXPECT_EQ(scale(), after.get_real());
    auto log = form_operations->take();
    ASSERT_FALSE(log.empty());
    // Redo has to change the group before anything else it logs and lay out again last. Undo
    // likewise starts with the group change, in the other direction.
    EXPECT_EQ(log.front(), L"regroup forward");
    EXPECT_EQ(log.back(), L"relayout");
    ASSERT_TRUE(action.undo());
    EXPECT_EQ(scale(), before.get_real());
    log = form_operations->take();
    ASSERT_FALSE(log.empty());
    EXPECT_EQ(log.front(), L"regroup back");
}

} // namespace
