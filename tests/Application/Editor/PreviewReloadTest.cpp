#include "Application/Documents/Rendering/EditorPreviewRenderingStorage.h"
#include "Application/Editor/FilterEditorForm.h"

#include "EditorSessionFixture.h"

#include "PVNLib/Filters/FilterInfo.h"
#include "PVNLib/Graph/ComponentManager.h"
#include "PVNLib/Graph/Map.h"
#include "PVNLib/Rendering/RenderingManager.h"

#include <gtest/gtest.h>

#include <memory>

namespace
{

using ParvaneApplicationTest::EditorSessionTest;
using ParvaneApplicationTest::later;
using PVN::FilterEditorForm;

class PreviewReloadTest : public EditorSessionTest
{
};

// The preview's copy takes another filter while its picture renders: the work in flight and the preview's root
// belonged to the filter that goes, so the reload stops the rendering and the preview renders the new filter's
// root once it starts again, and the session goes on and ends.
TEST_F(PreviewReloadTest, ReloadingThePreviewsCopyWhileItRendersRendersTheNewFilter)
{
    PVNLib::FilterInfo* filter = library_filter();
    ASSERT_NE(filter, nullptr);
    std::unique_ptr<PVNLib::FilterInfo> other(filter->clone());
    FilterEditorForm editor(&window->get_form(), PVN::ServicesHost::get(), PVN::DocumentServices::get(),
                            PVN::LocalApplication::get_instance());
    bool rendered = false;
    bool stopped = false;
    const auto preview = [&] { return editor.get_preview_manager(); };
    const auto reload = [&] {
        preview()->start_rendering();
        ASSERT_TRUE(preview()->reload_filter(other.get()));
        // No work of the old filter is left running.
        stopped = preview()->get_rendering_threads_counter() == 0;
        const auto& storage =
            dynamic_cast<const PVN::EditorPreviewRenderingStorage&>(preview()->get_rendering_storage());
        EXPECT_EQ(storage.get_root_component(), &preview()->get_component_manager().get_root_map());
        editor.preview_area().start_preview();
    };
    later({reload, [&] {
               when([&] { return preview()->is_rendering_complete(); },
                    [&] {
                        rendered = preview()->is_rendering_complete() && preview()->has_filter();
                        editor.exit_editor();
                    },
                    "the preview of the reloaded filter");
           }});
    PVNLib::FilterInfo* edited = filter;
    editor.edit_filter(edited, FilterEditorForm::MODE_EDIT_LIBRARY_FILTER, nullptr);
    EXPECT_TRUE(stopped);
    EXPECT_TRUE(rendered);
    take_messages();
    editor.release();
}

// The lock follows the component of its name into the filter the preview's copy takes, and ends with a filter that
// has no component of that name; the root is then the new filter's root map.
TEST_F(PreviewReloadTest, TheLockMovesToTheNewFiltersComponentOfItsNameOrEnds)
{
    in_grouped_session([&](FilterEditorForm& editor) {
        PVNLib::RenderingManager& preview = *editor.get_preview_manager();
        const auto& storage = dynamic_cast<const PVN::EditorPreviewRenderingStorage&>(preview.get_rendering_storage());
        editor.lock_preview(L"blend", false);
        ASSERT_TRUE(storage.is_locked());
        std::unique_ptr<PVNLib::FilterInfo> same(editor.get_filter_info()->clone());
        ASSERT_TRUE(preview.reload_filter(same.get()));
        EXPECT_TRUE(storage.is_locked());
        EXPECT_EQ(storage.get_active_root(), preview.get_component_manager().get_component(L"blend"));

        std::unique_ptr<PVNLib::FilterInfo> other(library_filter()->clone());
        ASSERT_FALSE(other->get_data_item().has_item(L"CustomClasses"));
        ASSERT_TRUE(preview.reload_filter(other.get()));
        ASSERT_EQ(preview.get_component_manager().find_component(L"blend"), nullptr);
        EXPECT_FALSE(storage.is_locked());
        EXPECT_EQ(storage.get_active_root(), &preview.get_component_manager().get_root_map());
        // The editor's own copies stay with the edited filter; the preview's takes it back before the session ends.
        ASSERT_TRUE(preview.reload_filter(same.get()));
        editor.preview_area().start_preview();
    });
}

} // namespace
