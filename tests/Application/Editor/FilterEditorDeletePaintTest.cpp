// Deleting a component that feeds another one: the workspace must still paint after the delete and after its
// undo, and the undo gives back the saved filter.
#include "Application/Editor/FilterEditorForm.h"

#include "../Browser/BrowserWindowFixture.h"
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

using ParvaneApplicationTest::BrowserMessagesTest;
using ParvaneApplicationTest::later;
using PVN::FilterEditorForm;

class FilterEditorDeletePaintTest : public BrowserMessagesTest
{
protected:
    // The example filter whose slider control feeds the brightness of the component under the root.
    PVNLib::FilterInfo* slider_filter()
    {
        std::ifstream file(Zelk::Strings::to_utf8(std::wstring(PARVANE_EXAMPLES_DIR) +
                                                  L"/filters/engine/classes/SliderControl.pvxml"),
                           std::ios::binary);
        const std::string text{std::istreambuf_iterator<char>(file), std::istreambuf_iterator<char>()};
        Zelk::IO::MemoryStream stream;
        stream.write(text.size(), text.data());
        stream.seek(0, Zelk::IO::Stream::seek_from_start);
        std::unique_ptr<PVNLib::FilterInfo> filter = PVNLib::FilterInfo::read_from_stream(stream);
        stream.release();
        filter->set_localized_name(Zelk::LocalizedString(L"Slider"));
        return storage().save_filter(std::move(filter), nullptr, my_filters());
    }
    static std::string saved(FilterEditorForm& editor)
    {
        editor.write_filter_data(*editor.get_filter_info());
        Zelk::IO::MemoryStream stream;
        editor.get_filter_info()->write(stream, false);
        std::string bytes(reinterpret_cast<const char*>(stream.get_data()), stream.get_size());
        stream.release();
        return bytes;
    }
};

TEST_F(FilterEditorDeletePaintTest, DeletingAConnectedControlLeavesTheWorkspacePaintableAndUndoGivesItBack)
{
    PVNCommon::set_message_box_presenter(
        std::make_unique<PVNCommon::ScriptedMessageBoxPresenter>(std::vector<std::wstring>{L"No"}));
    PVNLib::FilterInfo* filter = slider_filter();
    ASSERT_NE(filter, nullptr);
    FilterEditorForm editor(&window->get_form());
    const auto paints = [&editor](const char* when) {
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
    later({[&] {
        try
        {
            Controls::FilterEditor& workspace = editor.get_workspace();
            const std::string original = saved(editor);
            paints("before the delete");
            workspace.deselect_all();
            workspace.select_components({L"slider"});
            editor.delete_selection();
            EXPECT_FALSE(workspace.get_component_manager()->has_component(L"slider"));
            paints("after the delete");
            editor.get_undo_list().undo();
            EXPECT_TRUE(workspace.get_component_manager()->has_component(L"slider"));
            paints("after the undo");
            EXPECT_EQ(saved(editor), original);
        }
        catch (const Zelk::Exception& error)
        {
            ADD_FAILURE() << Zelk::Strings::to_utf8(error.get_message());
        }
        editor.exit_editor();
    }});
    try
    {
        editor.edit_filter(filter, FilterEditorForm::MODE_EDIT_USER_FILTER, my_filters());
    }
    catch (const Zelk::Exception& error)
    {
        ADD_FAILURE() << Zelk::Strings::to_utf8(error.get_message());
    }
    editor.release();
}

} // namespace
