// The editor's structural commands as a user meets them: what creating, deleting, connecting and pasting keep of
// the filter besides the graph (the controls' locks, the group classes, the notices, the view on undo).
#include "Application/Editor/FilterEditorForm.h"

#include "EditorSessionFixture.h"

#include "PVNLib/Filters/FilterInfo.h"
#include "PVNLib/Filters/LocksInfo.h"
#include "PVNLib/Graph/ClassInfo.h"
#include "PVNLib/Graph/ComponentDispatcher.h"
#include "PVNLib/Graph/ComponentInterface.h"
#include "PVNLib/Graph/ComponentManager.h"
#include "PVNLib/Graph/ConnectionPoint.h"
#include "PVNLib/Graph/Controls/ControlComponent.h"
#include "PVNLib/Graph/CustomClassDefinition.h"
#include "PVNLib/Graph/SamplableComponent.h"
#include "PVNLib/Rendering/RenderingManager.h"

#include "PVNLib/Graph/ComponentRegistry.h"

#include "Zelk_Core/Strings.h"

#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>
#include <iterator>
#include <string>

namespace
{

using ParvaneApplicationTest::EditorSessionTest;
using PVN::FilterEditorForm;
using Workspace = Controls::FilterEditor;

std::string example_filter(const char* path)
{
    std::ifstream file(std::filesystem::path(PARVANE_EXAMPLES_DIR) / path);
    return std::string((std::istreambuf_iterator<char>(file)), std::istreambuf_iterator<char>());
}

// The slider example with its slider locked in the file.
std::string locked_slider_filter()
{
    std::string text = example_filter("filters/engine/classes/SliderControl.pvxml");
    const std::size_t information = text.find("\t<Information");
    EXPECT_NE(information, std::string::npos);
    text.insert(information, "\t<Locks>\n\t\t<Controls>\n\t\t\t<Control id=\"slider\" lock=\"true\"/>\n\t\t</Controls>\n"
                             "\t</Locks>\n");
    return text;
}

class FilterEditorEditingTest : public EditorSessionTest
{
protected:
    // The inputs of the group class as the filter stores it and as new instances take it, and of each instance.
    static std::size_t class_inputs(FilterEditorForm& editor)
    {
        return editor.get_workspace().get_component_manager()->get_component_dispatcher().get_custom_class(L"MapGroup01")
            .get_interface_description()
            .size();
    }
    static std::uint64_t instance_inputs(FilterEditorForm& editor, const std::wstring& group)
    {
        return dynamic_cast<PVNLib::RenderableComponent&>(*editor.get_workspace().get_component_manager()->get_component(group))
            .get_interface()
            .get_connection_points_count();
    }
    // The one selected component's name, or empty.
    static std::wstring selected_one(FilterEditorForm& editor)
    {
        std::wstring name;
        int count = 0;
        for (const auto& entry : editor.get_workspace().get_selection_state())
            if (auto* component = dynamic_cast<PVNLib::FilterComponent*>(entry.item); component != nullptr && entry.selected)
            {
                name = component->get_name();
                ++count;
            }
        return count == 1 ? name : std::wstring();
    }
    static void select_only(FilterEditorForm& editor, const std::vector<std::wstring>& names)
    {
        Workspace& workspace = editor.get_workspace();
        workspace.deselect_all();
        workspace.select_components(names);
    }
    // The lock the filter keeps for the control: 1 locked, 0 unlocked, -1 none kept.
    static int kept_lock(FilterEditorForm& editor, const std::wstring& name)
    {
        const PVNLib::LocksInfo::ControlLocks& locks = editor.get_filter_info()->get_locks().get_control_locks();
        const auto found = locks.find(name);
        return found == locks.end() ? -1 : found->second ? 1 : 0;
    }
};

// A locked control stays locked through any structural change: the start gives the workspace's components the
// file's locks, and a control made again by an undo takes its lock back.
TEST_F(FilterEditorEditingTest, AControlsLockOutlivesCreatingDeletingAndConnecting)
{
    PVNCommon::set_message_box_presenter(
        std::make_unique<PVNCommon::ScriptedMessageBoxPresenter>(std::vector<std::wstring>{L"No"}));
    run_session(save_user_filter(locked_slider_filter(), L"Locked slider"), FilterEditorForm::MODE_EDIT_USER_FILTER,
                my_filters(), false, [](FilterEditorForm& editor) {
                    Workspace& workspace = editor.get_workspace();
                    PVNLib::ComponentManager& master = *workspace.get_component_manager();
                    const auto slider = [&] { return dynamic_cast<PVNLib::ControlComponent*>(master.find_component(L"slider")); };
                    ASSERT_NE(slider(), nullptr);
                    EXPECT_TRUE(slider()->is_locked());
                    ASSERT_EQ(kept_lock(editor, L"slider"), 1);

                    editor.editing().create_component(L"Blend6", {2000, 2000});
                    EXPECT_EQ(kept_lock(editor, L"slider"), 1) << "after a creation";
                    select_only(editor, {L"blend6 01"});
                    editor.editing().delete_selection();
                    EXPECT_EQ(kept_lock(editor, L"slider"), 1) << "after a deletion";

                    // A disconnected control feeds no root and keeps no lock; connected again it has its lock.
                    PVNLib::ConnectionPoint* brightness = master.get_connection_point(L"top", L"Brightness");
                    ASSERT_NE(brightness, nullptr);
                    Workspace::ComponentConnectDisconnectEventArgs disconnect(&workspace, nullptr, nullptr, brightness);
                    workspace.m_on_component_connect_disconnect.raise(disconnect);
                    ASSERT_FALSE(brightness->is_connected());
                    EXPECT_EQ(kept_lock(editor, L"slider"), -1) << "after a disconnection";
                    Workspace::ComponentConnectDisconnectEventArgs connect(&workspace, slider(), nullptr, brightness);
                    workspace.m_on_component_connect_disconnect.raise(connect);
                    ASSERT_TRUE(brightness->is_connected());
                    EXPECT_EQ(kept_lock(editor, L"slider"), 1) << "after a connection";

                    // The slider deleted and brought back by the undo is locked again, so that the next change
                    // keeps its lock.
                    select_only(editor, {L"slider"});
                    editor.editing().delete_selection();
                    ASSERT_EQ(slider(), nullptr);
                    editor.get_undo_list().undo();
                    ASSERT_NE(slider(), nullptr);
                    EXPECT_TRUE(slider()->is_locked());
                    editor.editing().create_component(L"Blend6", {2000, 2000});
                    EXPECT_EQ(kept_lock(editor, L"slider"), 1) << "after an undone deletion and a creation";

                    const std::string bytes = saved(editor);
                    EXPECT_NE(bytes.find("<Control id=\"slider\" lock=\"true\"/>"), std::string::npos);
                });
}

} // namespace
