// The workspace as the editor thumbnail storage sees it, on a filter with a group: only boxes of the
// level shown count, and the storage orders and targets its items through it.
#include "../../ControlsWorkspace/WorkspaceTestSupport.h"

#include "support/ExceptionMessage.h"
#include "support/LayeredPlacement.h"

#include "Application/Documents/Rendering/EditorThumbnailsRenderingStorage.h"
#include "Application/Workspace/WorkspaceThumbnailView.h"

#include "PVNLib/Core/Version.h"
#include "PVNLib/DataExchange/DataExchange.h"
#include "PVNLib/Filters/FilterInfo.h"
#include "PVNLib/Filters/Preset.h"
#include "PVNLib/Graph/FilterComponent.h"
#include "PVNLib/Imaging/CacheStorage.h"
#include "PVNLib/Rendering/RenderingManager.h"

#include "Zelk_Core/Strings.h"

#include <chrono>
#include <condition_variable>
#include <filesystem>
#include <mutex>
#include <thread>
#include <vector>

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

// The editor thumbnails with a gate: the worker takes its target and then waits until the test opens the gate,
// so that the test changes the workspace while the render holds the block and before it writes a pixel.
class GatedThumbnails : public PVN::EditorThumbnailsRenderingStorage
{
public:
    explicit GatedThumbnails(PVN::IThumbnailWorkspace* workspace)
        : EditorThumbnailsRenderingStorage(workspace), m_interface(std::this_thread::get_id())
    {
    }
    ~GatedThumbnails() override { open(); }

    // True once the worker holds its target; false after the guard against a hang ran out.
    bool wait_until_held()
    {
        std::unique_lock<std::mutex> lock(m_mutex);
        return m_changed.wait_for(lock, std::chrono::minutes(2), [this] { return m_held; });
    }
    void open()
    {
        const std::lock_guard<std::mutex> lock(m_mutex);
        m_open = true;
        m_changed.notify_all();
    }

protected:
    PVNLib::RenderTarget make_target(const QueueItem& item, bool writing) const override
    {
        PVNLib::RenderTarget target = EditorThumbnailsRenderingStorage::make_target(item, writing);
        // The manager's thread resets the target when the item starts; only the worker waits.
        if (writing && std::this_thread::get_id() != m_interface)
        {
            std::unique_lock<std::mutex> lock(m_mutex);
            m_held = true;
            m_changed.notify_all();
            m_changed.wait(lock, [this] { return m_open; });
        }
        return target;
    }

private:
    const std::thread::id m_interface;
    mutable std::mutex m_mutex;
    mutable std::condition_variable m_changed;
    mutable bool m_held = false;
    bool m_open = false;
};

// A box made anew or removed while its thumbnail renders: the worker goes on writing the block it took when the
// item started, which stays alive until then, and the finished render is not taken for the new box's thumbnail.
TEST_F(WorkspaceFixture, ABoxRemadeOrRemovedWhileItsThumbnailRendersFreesNoBlockInUse)
{
    open("curves/Bias.pvxml");
    PVNLib::CacheStorage cache{64 << 20, std::filesystem::temp_directory_path().wstring()};
    Zelk::SharedObjectRef<PVNLib::DataExchange> exchange(new PVNLib::DataExchange(&cache, true, 2.2));
    const double white[4] = {1.0, 1.0, 1.0, 1.0};
    exchange->create_image(32, 32, white);
    PVNLib::FilterInfo filter;
    PVNLib::Version version;
    ASSERT_EQ(filter.load(Zelk::Strings::widen(example_path("curves/Bias.pvxml")), version), PVNLib::FILTER_READ_OK);

    enum class Change
    {
        none,
        remake,
        remove,
    };
    for (const Change change : {Change::none, Change::remake, Change::remove})
    {
        SCOPED_TRACE(static_cast<int>(change));
        PVNLib::RenderingManager rendering(&environment, &cache, nullptr, exchange.get(), nullptr,
                                           &curve_presets->get_presets(), 2, false, true);
        PVNLib::RenderingSettings settings = rendering.get_settings(false);
        settings.output_width = settings.output_height = settings.size = 32;
        rendering.set_settings(settings);
        rendering.reload_filter(&filter);
        rendering.apply_preset(&filter.get_preset(0));
        PVNLib::ComponentManager& components = rendering.get_component_manager();
        editor->set_component_manager(&components);
        auto* gradient = dynamic_cast<PVNLib::RenderableComponent*>(components.get_component(L"gradient"));
        ASSERT_NE(gradient, nullptr);
        PVN::WorkspaceThumbnailView view(*editor);
        GatedThumbnails storage(&view);
        rendering.set_rendering_storage(&storage);
        std::vector<PVNLib::RenderingStorage::QueueItem> done;
        std::vector<std::wstring> failures;
        struct Listener
        {
            std::vector<PVNLib::RenderingStorage::QueueItem>* done;
            std::vector<std::wstring>* failures;
            Zelk::OS::Environment* environment;
            PVNLib::RenderingManager* manager;
            void complete(const PVNLib::RenderCompleteEventArgs& arguments)
            {
                if (arguments.result == PVNLib::RenderResult::done)
                    done->push_back(arguments.item);
                if (manager->is_rendering_complete())
                    environment->stop();
            }
            // A failed render ends the wait: the test reports it.
            void failed(const PVNLib::RenderExceptionEventArgs& arguments)
            {
                failures->push_back(arguments.exception.get_message());
                environment->stop();
            }
        } listener{&done, &failures, &environment, &rendering};
        rendering.m_render_complete_event.subscribe(Zelk::Events::make_invoke_adapter(&listener, &Listener::complete));
        rendering.m_render_exception_event.subscribe(Zelk::Events::make_invoke_adapter(&listener, &Listener::failed));

        const std::weak_ptr<PVNLib::RenderingBlock> taken = editor->share_preview_block(*gradient);
        storage.add_component(gradient);
        rendering.start_rendering();
        ASSERT_TRUE(storage.wait_until_held());
        if (change == Change::remake)
            editor->recreate_item_info(*gradient);
        else if (change == Change::remove)
            editor->remove_item_info(L"gradient");
        // The old box is gone; its block is not while the worker holds it.
        EXPECT_FALSE(taken.expired());
        storage.open();
        if (!rendering.is_rendering_complete())
            environment.run();
        rendering.m_render_complete_event.subscribe(nullptr);
        rendering.m_render_exception_event.subscribe(nullptr);
        EXPECT_TRUE(failures.empty()) << (failures.empty() ? std::string() : Zelk::Strings::narrow(failures[0]));
        ASSERT_EQ(done.size(), 1u);
        ASSERT_FALSE(taken.expired());
        EXPECT_TRUE(taken.lock()->is_complete());
        if (change == Change::remove)
            EXPECT_FALSE(editor->has_item_info(L"gradient"));
        else
        {
            // The render went into the block of the box it started for: only an unchanged box takes it.
            const PVNLib::RenderingBlock& shown = editor->get_preview_block(*gradient);
            EXPECT_EQ(&shown == taken.lock().get(), change == Change::none);
            EXPECT_EQ(storage.rendered_into(done[0], shown), change == Change::none);
        }
        rendering.stop_rendering();
        rendering.reset_rendering_storage();
        storage.release();
        editor->set_component_manager(nullptr);
        rendering.release();
    }
    exchange.reset();
    cache.release();
}

} // namespace
