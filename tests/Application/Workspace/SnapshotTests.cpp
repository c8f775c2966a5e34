// Component snapshots on a real filter: exact deletion and re-creation for undo, copy and paste with
// new names and places, the clipboard, and the capture order.
#include "ManagerForm.h"

#include "../../ControlsWorkspace/WorkspaceTestSupport.h"

#include "Application/Actions/CreateDeleteSnapshotAction.h"
#include "Application/Actions/UndoRedoList.h"
#include "Application/Workspace/ComponentClipboard.h"
#include "Application/Workspace/ComponentSnapshotsList.h"

#include "support/ExceptionMessage.h"
#include "support/LayeredPlacement.h"

#include <algorithm>
#include <vector>

namespace
{

using namespace WorkspaceTests;
using ParvaneTest::message_of;
using List = PVN::ComponentSnapshotsList;

class SnapshotFixture : public WorkspaceFixture
{
protected:
    void open_filter(const std::string& path)
    {
        open(path);
        ParvaneTest::place_layered(*editor);
        form_operations = std::make_unique<ParvaneTest::ManagerForm>(*manager, *editor);
    }
    void TearDown() override
    {
        form_operations.reset();
        WorkspaceFixture::TearDown();
    }
    std::string filter_text()
    {
        // The loaded file with the graph written again from the manager.
        PVNLib::Serialization::DataItem copy(*root);
        for (const wchar_t* name : {L"Components", L"GroupNames"})
            if (copy.has_item(name))
                copy.remove_unique_item(name);
        manager->save(copy);
        return ParvaneTests::write_filter_text(dispatcher, *manager, copy);
    }
    static List::OverrideInfo exact()
    {
        List::OverrideInfo info;
        info.parent_groups = {L""};
        return info;
    }

    std::unique_ptr<ParvaneTest::ManagerForm> form_operations;
};

TEST_F(SnapshotFixture, DeletingAndCreatingAgainRestoresTheFilterExactly)
{
    open_filter("blends/BlendMultiply.pvxml");
    const std::string before = filter_text();
    const auto rectangles = editor->get_item_rectangles();
    List list({{L"blend", true}, {L"cool", true}}, *manager, *editor, L"", true, true);
    List::OverrideInfo info = exact();
    info.component_manager = manager.get();
    PVN::CreateDeleteSnapshotAction action(form_operations.get(), list, PVN::CreateDeleteSnapshotAction::Delete, info);
    PVN::UndoRedoList undo_list;
    action.redo();
    undo_list.add(action);
    EXPECT_FALSE(manager->has_component(L"blend"));
    EXPECT_FALSE(manager->has_component(L"cool"));
    undo_list.undo();
    undo_list.redo();
    undo_list.undo();
    EXPECT_EQ(filter_text(), before);
    for (const auto& [name, rect] : editor->get_item_rectangles())
    {
        EXPECT_EQ(double(rect.left), double(rectangles.at(name).left));
        EXPECT_EQ(double(rect.top), double(rectangles.at(name).top));
    }
    EXPECT_EQ(form_operations->rendering_allowed, 0);
    undo_list.release();
}

TEST_F(SnapshotFixture, PasteGivesNewNamesAndPlacesAroundTheViewMiddle)
{
    open_filter("blends/BlendMultiply.pvxml");
    editor->set_item_rectangle(*manager->get_component(L"blend"), {100, 100, 0, 0});
    PVN::ComponentClipboard clipboard;
    EXPECT_EQ(message_of([&] { clipboard.get_content(); }),
              L"Cannot get clipboard content because of the clipboard is empty.");
    clipboard.set_content(List({{L"blend", true}}, *manager, *editor, L"", false, true));
    List::OverrideInfo info;
    info.override_mode = true;
    info.component_manager = manager.get();
    info.parent_groups = {L""};
    info.zoom_level = 2;
    info.view_width = 800;
    info.view_height = 600;
    info.paste_count = 1;
    info.override_flags = 15;
    const std::wstring expected = manager->generate_component_name(manager->get_component(L"blend")->get_class_info().get_class_name());
    PVN::CreateDeleteSnapshotAction paste(form_operations.get(), clipboard.get_content(),
                                          PVN::CreateDeleteSnapshotAction::Create, info);
    paste.redo();
    ASSERT_TRUE(manager->has_component(expected));
    const auto rect = editor->get_item_rectangle(*manager->get_component(expected));
    // Middle (1600, 1200) at zoom 2 and a step of 32.
    EXPECT_EQ(double(rect.left), 1632);
    EXPECT_EQ(double(rect.top), 1232);
    // Only connections inside the copied set travel: the pasted blend has no sources.
    EXPECT_FALSE(manager->get_connection_point(expected, L"Foreground")->is_connected());
    EXPECT_TRUE(manager->get_connection_point(L"blend", L"Foreground")->is_connected());
    const auto names = paste.get_snapshot().get_component_names();
    ASSERT_EQ(names.size(), 1u);
    EXPECT_EQ(names[0].first, expected);
    // Undo removes the copy; redo gives it the same name again.
    paste.undo();
    EXPECT_FALSE(manager->has_component(expected));
    paste.redo();
    EXPECT_TRUE(manager->has_component(expected));
    // A second paste from the clipboard is a new copy with its own name.
    info.paste_count = 2;
    PVN::CreateDeleteSnapshotAction second(form_operations.get(), clipboard.get_content(),
                                           PVN::CreateDeleteSnapshotAction::Create, info);
    second.redo();
    const std::wstring second_name = second.get_snapshot().get_component_names().at(0).first;
    EXPECT_NE(second_name, expected);
    EXPECT_EQ(double(editor->get_item_rectangle(*manager->get_component(second_name)).left), 1664);
}

TEST_F(SnapshotFixture, PasteCountZeroCentresTheMeanCornerAndKeepsTheLayout)
{
    open_filter("blends/BlendMultiply.pvxml");
    editor->set_item_rectangle(*manager->get_component(L"warm"), {100, 100, 0, 0});
    editor->set_item_rectangle(*manager->get_component(L"cool"), {300, 200, 0, 0});
    List copied({{L"warm", true}, {L"cool", true}}, *manager, *editor, L"", false, true);
    List::OverrideInfo info;
    info.override_mode = true;
    info.component_manager = manager.get();
    info.parent_groups = {L""};
    info.view_origin_x = 40;
    info.view_origin_y = -20;
    info.zoom_level = 1;
    info.view_width = 801.5; // truncated to 800 before halving
    info.view_height = 600;
    info.paste_count = 0;
    info.override_flags = PVN::ComponentSnapshotsList::OVERRIDE_NAMES | PVN::ComponentSnapshotsList::OVERRIDE_RECTANGLES;
    PVN::CreateDeleteSnapshotAction paste(form_operations.get(), copied, PVN::CreateDeleteSnapshotAction::Create, info);
    paste.redo();
    // Mean corner (200, 150); middle (40 + 400 * 2, -20 + 300 * 2) = (840, 580): offset (-640, -430).
    std::vector<double> lefts;
    std::vector<double> tops;
    for (const auto& [name, selected] : paste.get_snapshot().get_component_names())
    {
        const auto rect = editor->get_item_rectangle(*manager->get_component(name));
        lefts.push_back(double(rect.left));
        tops.push_back(double(rect.top));
    }
    std::sort(lefts.begin(), lefts.end());
    std::sort(tops.begin(), tops.end());
    EXPECT_EQ(lefts, (std::vector<double>{740, 940}));
    EXPECT_EQ(tops, (std::vector<double>{530, 630}));
    // The names are new, and the originals stay where they were.
    EXPECT_EQ(double(editor->get_item_rectangle(*manager->get_component(L"warm")).left), 100);
    EXPECT_EQ(double(editor->get_item_rectangle(*manager->get_component(L"cool")).left), 300);
}

TEST_F(SnapshotFixture, OverrideInfoIsCheckedOnce)
{
    open_filter("blends/BlendMultiply.pvxml");
    List list({{L"warm", true}}, *manager, *editor, L"", false, true);
    List::OverrideInfo none;
    none.component_manager = manager.get();
    EXPECT_EQ(message_of([&] { list.set_override_info(none); }), L"The list of parent groups cannot be empty");
    none.parent_groups = {L"", L"group 01"};
    EXPECT_EQ(message_of([&] { list.set_override_info(none); }),
              L"If the list of parent groups contains the empty group, it cannot contain anything else");
    EXPECT_EQ(message_of([&] { list.create_components(*form_operations); }),
              L"Unable to create snapshot components because override mode is not yet set.");
    List::OverrideInfo info = exact();
    info.component_manager = manager.get();
    list.set_override_info(info);
    EXPECT_EQ(message_of([&] { list.set_override_info(info); }), L"Override info is already set for the component snapshot");
    EXPECT_EQ(list.get_instance_name(L"", L"warm"), L"warm");
    EXPECT_NE(message_of([&] { list.get_error_message(); }).find(L"Unable to get error message"), std::wstring::npos);
}

TEST_F(SnapshotFixture, CaptureOrderPutsConsumersBeforeSources)
{
    open_filter("blends/BlendMultiply.pvxml");
    const List::NameEntries ordered =
        List::order_components({{L"warm", true}, {L"result", true}, {L"cool", true}, {L"blend", true}}, *manager);
    std::vector<std::wstring> names;
    for (const auto& entry : ordered)
        names.push_back(entry.first);
    // The root is fed by the blend, which is fed by both noises; ties by name.
    EXPECT_EQ(names, (std::vector<std::wstring>{L"result", L"blend", L"cool", L"warm"}));
}

TEST_F(SnapshotFixture, SnapshotWithoutConnectionsHasOnlyItsProperties)
{
    open_filter("blends/BlendMultiply.pvxml");
    PVN::ComponentSnapshot snapshot(L"warm", true, *manager, *editor, {{L"warm", true}}, false, false);
    for (const auto& command : snapshot.get_sub_commands())
        EXPECT_EQ(command->get_type(), 0);
    // Replayed back to front: the component's own properties come last in the capture, first here.
    const auto* last = dynamic_cast<PVN::ComponentSnapshot::PropertyChangeSubCommand*>(snapshot.get_sub_commands().front().get());
    ASSERT_NE(last, nullptr);
    EXPECT_TRUE(last->get_point().empty());
}

} // namespace
