// Deleting a component that feeds another one: the workspace must still paint after the delete and after its
// undo, and the undo gives back the saved filter.
#include "Application/Editor/FilterEditorForm.h"

#include "EditorSessionFixture.h"
#include "../DialogTestSupport.h"

#include "PVNCommon/MessageBox.h"

#include "PVNLib/Filters/FilterInfo.h"
#include "PVNLib/Graph/ComponentManager.h"
#include "PVNLib/Library/FilterStorage.h"

#include "Zelk_IO/MemoryStream.h"

#include <gtest/gtest.h>

#include <fstream>
#include <iterator>

namespace
{

using ParvaneApplicationTest::EditorSessionTest;
using ParvaneApplicationTest::later;
using PVN::FilterEditorForm;

// Runs one editor session on a filter read from the examples folder and checks it at three points:
// before a delete, after it and after its undo. The fixture turns the example file into a user
// filter. The test saves the opened filter as text first, since the last check compares the undone
// state with it.
class FilterEditorDeletePaintTest : public EditorSessionTest
{
protected:
    // The example filter whose slider control feeds the brightness of the component under the root.
    PVNLib::FilterInfo* slider_filter()
    {
        // Binary mode hands the bytes on without newline translation.
        std::ifstream file(
            Zelk::Strings::to_utf8(std::wstring(PARVANE_EXAMPLES_DIR) + L"/filters/engine/classes/SliderControl.pvxml"),
            std::ios::binary);
        return save_user_filter({std::istreambuf_iterator<char>(file), std::istreambuf_iterator<char>()}, L"Slider");
    }
};

TEST_F(FilterEditorDeletePaintTest, DeletingAConnectedControlLeavesTheWorkspacePaintableAndUndoGivesItBack)
{
    PVNCommon::set_message_box_presenter(
        std::make_unique<PVNCommon::ScriptedMessageBoxPresenter>(std::vector<std::wstring>{L"No"}));
    // Both checks are non-fatal and a thrown Zelk::Exception becomes a failure labelled with the
    // step, so a bad paint after the delete still lets the undo be tested.
    const auto paints = [](FilterEditorForm& editor, const char* when) {
        Controls::FilterEditor& workspace = editor.get_workspace();
        EXPECT_FALSE(workspace.has_stale_connections()) << when;
        try
        {
            workspace.paint_offscreen();
        }
        catch (const Zelk::Exception& error)
        {
            ADD_FAILURE() << when << ": " << Zelk::Strings::to_utf8(error.get_message());
        }
    };
    run_session(slider_filter(), FilterEditorForm::MODE_EDIT_USER_FILTER, my_filters(), false,
                [&](FilterEditorForm& editor) {
                    Controls::FilterEditor& workspace = editor.get_workspace();
                    // The baseline comes from the editor's own save, not the example's text, so
                    // formatting differences between the two cannot fail the comparison.
                    const std::string original = saved(editor);
                    paints(editor, "before the delete");
                    // Clearing first keeps anything already selected out of the deletion.
                    workspace.deselect_all();
                    workspace.select_components({L"slider"});
                    editor.editing().delete_selection();
                    EXPECT_FALSE(workspace.get_component_manager()->has_component(L"slider"));
                    paints(editor, "after the delete");
                    editor.get_undo_list().undo();
                    EXPECT_TRUE(workspace.get_component_manager()->has_component(L"slider"));
                    paints(editor, "after the undo");
                    // Comparing the whole saved text also catches a lost connection or changed
                    // value, which has_component alone would miss.
                    EXPECT_EQ(saved(editor), original);
                });
}

} // namespace
