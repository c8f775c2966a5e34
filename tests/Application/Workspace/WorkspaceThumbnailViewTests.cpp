// The workspace as the editor thumbnail storage sees it, on a filter with a group: only boxes of the
// level shown count, and the storage orders and targets its items through it.
#include "../../ControlsWorkspace/WorkspaceTestSupport.h"

#include "support/ExceptionMessage.h"
#include "support/LayeredPlacement.h"

#include "Application/Documents/Rendering/EditorThumbnailsRenderingStorage.h"
#include "Application/Workspace/WorkspaceThumbnailView.h"

#include "PVNLib/Graph/FilterComponent.h"

namespace
{

using namespace WorkspaceTests;

TEST_F(WorkspaceFixture, ThumbnailViewAnswersForTheBoxesOfTheLevelShown)
{
    open("groups/GroupedBlend.pvxml");
    ParvaneTest::place_layered(*editor);
    editor->restore_top_level_view(false);
    PVN::WorkspaceThumbnailView view(*editor);
    auto* blend = dynamic_cast<PVNLib::RenderableComponent*>(manager->get_component(L"blend"));
    auto* inside = dynamic_cast<PVNLib::RenderableComponent*>(manager->get_component(L"cool"));
    ASSERT_NE(blend, nullptr);
    ASSERT_NE(inside, nullptr);

    EXPECT_TRUE(view.is_thumbnail_visible(blend));
    EXPECT_EQ(view.get_preview_block(blend), &editor->get_preview_block(*blend));
    EXPECT_FALSE(view.is_component_selected(blend));
    editor->select(*blend);
    EXPECT_TRUE(view.is_component_selected(blend));
    EXPECT_EQ(&view.get_component_manager(), manager.get());
    // A member of the group keeps its box and block at the top level, but is not shown there.
    EXPECT_FALSE(view.is_thumbnail_visible(inside));
    EXPECT_EQ(view.get_preview_block(inside), &editor->get_preview_block(*inside));
    // Nothing to show for no component.
    EXPECT_FALSE(view.is_thumbnail_visible(nullptr));
    EXPECT_FALSE(view.is_component_selected(nullptr));
    EXPECT_EQ(view.get_preview_block(nullptr), nullptr);
    EXPECT_EQ(ParvaneTest::message_of<Zelk::ArgumentError>([&] { view.get_item_rectangle(nullptr); }),
              L"The workspace shows no box of that component.");

    // The storage renders the thumbnails of the level shown first, at either level.
    PVN::EditorThumbnailsRenderingStorage storage(&view);
    storage.add_component(inside);
    storage.add_component(blend);
    storage.rebuild_queue();
    ASSERT_EQ(storage.get_queue().size(), 2u);
    EXPECT_EQ(storage.get_queue().front().source, blend);
    editor->set_current_group(L"tinted noise");
    EXPECT_TRUE(view.is_thumbnail_visible(inside));
    EXPECT_FALSE(view.is_thumbnail_visible(blend));
    storage.rebuild_queue();
    EXPECT_EQ(storage.get_queue().front().source, inside);
    storage.release();
}

} // namespace
