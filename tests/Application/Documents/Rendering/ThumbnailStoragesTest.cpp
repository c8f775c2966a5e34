/*
 * Checks in which order the thumbnail storages queue their items, when a request is refused as a
 * duplicate, and which block an item is rendered into. Small fakes stand in for the lists and the
 * workspace, so a test decides what is visible or selected and then calls rebuild_queue() to see
 * the new order. Two tests attach a storage to a document's real manager and run the event loop
 * until a listener stops it. Those cover a failing filter and the thread on which workspace blocks
 * are taken. A storage is detached from its manager before it is released.
 */
#include "Application/Documents/Rendering/ControlThumbnailsRenderingStorage.h"
#include "Application/Documents/Rendering/CurvePresetsThumbnailsRenderingStorage.h"
#include "Application/Documents/Rendering/EditorThumbnailsRenderingStorage.h"
#include "Application/Documents/Rendering/FilterThumbnailsRenderingStorage.h"
#include "Application/Documents/Rendering/PresetThumbnailsRenderingStorage.h"
#include "Application/Documents/Rendering/ThumbnailViews.h"

#include "../DocumentRender.h"
#include "../DocumentTestServices.h"

#include "PVNLib/Graph/ComponentManager.h"
#include "PVNLib/Graph/FilterComponent.h"
#include "PVNLib/Graph/Map.h"

#include <gtest/gtest.h>

#include <map>
#include <memory>
#include <mutex>
#include <set>
#include <string>
#include <thread>
#include <vector>

namespace
{

using QueueItem = PVNLib::RenderingStorage::QueueItem;

using ParvaneTest::message_of;

// Formats an address for comparison with the storages' messages, which name the storage by its
// address.
std::wstring address_text(const void* pointer)
{
    return Zelk::Strings::format(L"%p", pointer);
}

// A list whose visible part is the range from first to last, both included. It starts without a
// filter and with -1 at both ends, so no index from 0 upwards is visible until a test sets the
// range.
class FakePresetList : public PVN::IPresetListView
{
public:
    PVNLib::FilterInfo* get_filter_info() override { return filter; }
    bool is_item_visible(std::int32_t index) override { return index >= first && index <= last; }
    std::int32_t get_first_visible_item() override { return first; }
    std::int32_t get_last_visible_item() override { return last; }
    PVNLib::FilterInfo* filter = nullptr;
    std::int32_t first = -1;
    std::int32_t last = -1;
};

// Finds an entry by its address and gives -1 when it is not listed. The set of visible items holds
// positions in the list, not pointers, so a test has to keep both in step.
class FakeFilterList : public PVN::IVisibleListItems
{
public:
    std::int32_t find_item(const void* data) override
    {
        for (std::size_t i = 0; i < items.size(); ++i)
            if (items[i] == data)
                return static_cast<std::int32_t>(i);
        return -1;
    }
    bool is_item_visible(std::int32_t index) override { return visible.count(index) != 0; }
    std::vector<const void*> items;
    std::set<std::int32_t> visible;
};

class ThumbnailStoragesTest : public ::testing::Test
{
protected:
    // Reads the tags in queue order. For presets and controls the tag is the number handed over
    // when the item was added.
    std::vector<std::uint64_t> tags_of(const PVNLib::RenderingStorage& storage)
    {
        std::vector<std::uint64_t> tags;
        for (const QueueItem& item : storage.get_queue())
            tags.push_back(item.tag);
        return tags;
    }

    ParvaneTest::DocumentTestServices services;
};

TEST_F(ThumbnailStoragesTest, PresetsInViewComeFirstThenThoseAfterThenThoseBefore)
{
    FakePresetList list;
    PVNLib::FilterInfo filter;
    PVN::PresetThumbnailsRenderingStorage storage(&list);
    std::vector<std::unique_ptr<PVNLib::Preset>> presets;
    // Added out of order, with 38 and 50 outside the later range from 40 to 49 and 40 and 49 on
    // its two ends, so a slip at either border would show.
    for (int index : {99, 3, 45, 40, 60, 38, 50, 49, 0, 41})
    {
        // Owned through pointers, so a preset's address stays the same when the vector grows; the
        // storage is handed that bare address.
        presets.push_back(std::make_unique<PVNLib::Preset>());
        ASSERT_TRUE(storage.add_preset(&filter, presets.back().get(), index));
    }
    // No filter in the panel: the order stays as it was.
    EXPECT_EQ(message_of([&] { storage.rebuild_queue(); }), L"Missing filter info in thumbnails rendering storage.");
    list.filter = &filter;
    list.first = 40;
    list.last = 49;
    // The presets before the range also go by ascending index and not by nearness: 0 comes first
    // there and 38, the closest one, last.
    storage.rebuild_queue();
    // 40 … 49 in index order, then after the range, then before it, each by ascending index.
    EXPECT_EQ(tags_of(storage), (std::vector<std::uint64_t>{40, 41, 45, 49, 50, 60, 99, 0, 3, 38}));
    storage.release();
}

TEST_F(ThumbnailStoragesTest, FiltersInTheListRenderFirstAndQueueOnce)
{
    PVNLib::FilterInfo a;
    PVNLib::FilterInfo b;
    PVNLib::FilterInfo c;
    PVNLib::Version version;
    // The three objects are loaded from the same file. A filter is therefore recognised by its
    // object and not by its content, or adding b after a would be refused.
    for (PVNLib::FilterInfo* filter : {&a, &b, &c})
        ASSERT_EQ(filter->load(ParvaneTest::example_filter(L"curves/Bias.pvxml"), version), PVNLib::FILTER_READ_OK);
    FakeFilterList list;
    list.items = {&a, &b, &c};
    // Position 2 is c, the filter added last. It must overtake the other two, which keep the order
    // in which they were added.
    list.visible = {2};
    PVN::FilterThumbnailsRenderingStorage storage(&list);
    EXPECT_TRUE(storage.add_filter(&a));
    EXPECT_FALSE(storage.add_filter(&a));
    EXPECT_TRUE(storage.add_filter(&b));
    EXPECT_TRUE(storage.add_filter(&c));
    storage.rebuild_queue();
    std::vector<PVNLib::FilterInfo*> order;
    for (const QueueItem& item : storage.get_queue())
        order.push_back(item.filter);
    EXPECT_EQ(order, (std::vector<PVNLib::FilterInfo*>{&c, &a, &b}));
    // Once completed, the same filter queues again.
    const QueueItem first = *storage.get_next_item(PVNLib::RestartMode::none, 0);
    storage.complete_queue_item(first);
    // The check for duplicates covers pending requests only, so a filter can be rendered again
    // after a change.
    EXPECT_TRUE(storage.add_filter(first.filter));
    // The target needs the block's origin.
    QueueItem moved = storage.get_queue().front();
    // The block lies at (0;0) and the item no longer does. Both target methods refuse this, with
    // texts that differ in one word.
    moved.origin_x = 3;
    EXPECT_EQ(message_of([&] { storage.get_render_target(moved); }),
              L"Mismatched queue item origin (3;0) for block (0;0), filter rendering storage " +
                  address_text(&storage) + L".");
    EXPECT_EQ(message_of([&] { storage.get_mutable_render_target(moved); }),
              L"Mismatched queue item origin (3;0) for target block (0;0), filter rendering storage " +
                  address_text(&storage) + L".");
    storage.clear();
    EXPECT_TRUE(storage.get_queue().empty());
    EXPECT_TRUE(storage.get_requests().empty());
    std::uint64_t value = 0;
    // Compared for equality, so no other flag, such as the progressive one, may be set.
    EXPECT_EQ(storage.get_rendering_flags(value), PVNLib::RenderingStorage::FLAG_UNLOAD_BEFORE_ITEM);
    storage.release();
}

// An exception in one item must neither stop the manager nor leave the item in the queue. The
// three filters go through one shared block one after the other.
TEST_F(ThumbnailStoragesTest, AFailingFilterIsDroppedAndTheOthersStillRender)
{
    ParvaneTest::DocumentRender render(services, ParvaneTest::example_filter(L"gradients/FreeGradientLinear.pvxml"), 48,
                                       48, 0);
    PVNLib::FilterInfo broken;
    PVNLib::FilterInfo other;
    PVNLib::Version version;
    // Loading this filter has to succeed, so that its failure comes up during the rendering and
    // not before it.
    ASSERT_EQ(broken.load(std::wstring(L"" PARVANE_TEST_DATA_DIR) + L"/documents/ScriptError.pvxml", version),
              PVNLib::FILTER_READ_OK);
    ASSERT_EQ(other.load(ParvaneTest::example_filter(L"gradients/FreeGradientMirror.pvxml"), version),
              PVNLib::FILTER_READ_OK);
    PVNLib::RenderingManager& manager = *render.document->get_rendering_manager();
    manager.reset_rendering_storage();
    // Works without a list: the filters are then rendered in the order in which they were added.
    PVN::FilterThumbnailsRenderingStorage storage(nullptr);
    manager.set_rendering_storage(&storage);
    storage.add_filter(&render.filter);
    storage.add_filter(&broken);
    storage.add_filter(&other);
    std::vector<PVNLib::FilterInfo*> done;
    int failures = 0;
    // A local struct cannot use the variables of the function around it, so the listener reaches
    // them through pointers.
    struct Listener
    {
        std::vector<PVNLib::FilterInfo*>* done;
        int* failures;
        ParvaneTest::DocumentTestServices* services;
        PVNLib::RenderingManager* manager;
        void complete(const PVNLib::RenderCompleteEventArgs& arguments)
        {
            if (arguments.result == PVNLib::RenderResult::done)
                done->push_back(arguments.item.filter);
            // Asked after any result, since the last item to end need not be one that succeeded.
            if (manager->is_rendering_complete())
                services->get_environment().stop();
        }
        // Counts and goes on. Stopping the loop here would end the test before the third filter
        // had its turn.
        void exception(const PVNLib::RenderExceptionEventArgs&) { ++*failures; }
    } listener{&done, &failures, &services, &manager};
    manager.m_render_complete_event.subscribe(Zelk::Events::make_invoke_adapter(&listener, &Listener::complete));
    manager.m_render_exception_event.subscribe(Zelk::Events::make_invoke_adapter(&listener, &Listener::exception));
    manager.start_rendering();
    // The handler stops the loop on the last completion. If that has already happened inside
    // start_rendering(), there is nothing left to wait for.
    if (!manager.is_rendering_complete())
        services.get_environment().run();
    // The broken filter is missing from the finished ones, and the filter queued behind it still
    // follows.
    EXPECT_EQ(done, (std::vector<PVNLib::FilterInfo*>{&render.filter, &other}));
    EXPECT_EQ(failures, 1);
    EXPECT_TRUE(storage.get_queue().empty());
    EXPECT_TRUE(storage.get_block()->is_complete());
    manager.reset_rendering_storage();
    storage.release();
}

// The storage depends on a component manager it does not own. A preset needs a component of the
// same name there, and the list has to be cleared before the release, which otherwise reports an
// error.
TEST_F(ThumbnailStoragesTest, CurvePresetsNeedTheirComponentsAndAreCleared)
{
    ParvaneTest::DocumentRender render(services, ParvaneTest::example_filter(L"curves/Bias.pvxml"), 32, 32, 0);
    PVNLib::ComponentManager& components = render.document->get_rendering_manager()->get_component_manager();
    // Held by pointer so that the test can destroy it explicitly while the component manager still
    // exists.
    auto storage = std::make_unique<PVN::CurvePresetsThumbnailsRenderingStorage>(56, 56);
    // Taken once, as the messages below name the storage by this address.
    const std::wstring address = address_text(storage.get());
    EXPECT_EQ(message_of([&] { storage->add_preset(L"curve"); }),
              L"Missing component manager in curve presets rendering storage " + address + L".");
    storage->set_component_manager(&components);
    // A name without a component is refused before it is listed.
    EXPECT_THROW(storage->add_preset(L"nothing"), Zelk::ArgumentError);
    // Index 0 is out of range, which shows that the refused name left no entry behind.
    EXPECT_EQ(message_of([&] { storage->get_preset_name(0); }),
              L"Curve preset index 0 is out of range for rendering storage " + address + L".");
    EXPECT_TRUE(storage->add_preset(L"curve"));
    EXPECT_FALSE(storage->add_preset(L"curve"));
    EXPECT_EQ(storage->get_preset_name(0), L"curve");
    QueueItem moved = storage->get_queue().front();
    moved.origin_y = 1;
    // Both targets, the writable one too, tell it in the same words.
    for (const bool writing : {false, true})
        EXPECT_EQ(message_of([&] {
                      if (writing)
                          storage->get_mutable_render_target(moved);
                      else
                          storage->get_render_target(moved);
                  }),
                  L"Mismatched queue item origin (0;1) for block (0;0), curve preset rendering storage " + address +
                      L".")
            << writing;
    // Released with a preset still listed: the base release runs, then the error.
    EXPECT_EQ(message_of([&] { storage->release(); }),
              L"Component manager was not resetted of curve preset rendering storage " + address + L".");
    // The release has been counted although the call ended in an exception, so it must not be
    // repeated after the clean-up.
    EXPECT_EQ(storage->get_release_count(), 1u);
    storage->clear();
    // Clearing goes further than the storage's own list: the component of the preset is removed
    // from the component manager as well.
    EXPECT_EQ(components.find_component(L"curve"), nullptr);
    storage.reset();
}

// Components at the same distance keep one order; the visible ones come first, selected ones before others.
class FakeWorkspace : public PVN::IThumbnailWorkspace
{
public:
    explicit FakeWorkspace(PVNLib::ComponentManager& manager) : manager(manager) {}
    bool is_thumbnail_visible(const PVNLib::RenderableComponent* component) override
    {
        return visible.count(component) != 0;
    }
    bool is_component_selected(const PVNLib::RenderableComponent* component) override
    {
        return selected.count(component) != 0;
    }
    // Components without a rectangle of their own share one default in the top left corner, which
    // puts them at the same distance from the view.
    Zelk::Graphics::Rect get_item_rectangle(const PVNLib::RenderableComponent* component) override
    {
        return rectangles.count(component) != 0 ? rectangles.at(component) : Zelk::Graphics::Rect{0, 0, 10, 10};
    }
    Zelk::Graphics::Rect get_visible_rect() override { return {0, 0, 100, 100}; }
    // The shared pointer returned by the inner call ends with this statement. The bare pointer
    // stays valid because the workspace itself holds the block. The call also records the asking
    // thread.
    PVNLib::RenderingBlock* get_preview_block(const PVNLib::RenderableComponent* component) override
    {
        return share_preview_block(component).get();
    }
    std::shared_ptr<PVNLib::RenderingBlock> share_preview_block(const PVNLib::RenderableComponent* component) override
    {
        {
            // A worker could ask at the same time as the manager's thread, so the set is guarded.
            // The inner scope frees the lock before the block is looked up.
            const std::lock_guard<std::mutex> lock(askers_mutex);
            askers.insert(std::this_thread::get_id());
        }
        // An empty pointer stands for a component the workspace does not show.
        return without_block.count(component) != 0 ? nullptr : block;
    }
    PVNLib::ComponentManager& get_component_manager() override { return manager; }

    PVNLib::ComponentManager& manager;
    std::set<const PVNLib::RenderableComponent*> visible;
    std::set<const PVNLib::RenderableComponent*> selected;
    std::set<const PVNLib::RenderableComponent*> without_block;
    std::map<const PVNLib::RenderableComponent*, Zelk::Graphics::Rect> rectangles;
    // One block serves the whole workspace; the tests look at order and threads, not at the pixels
    // of single thumbnails.
    std::shared_ptr<PVNLib::RenderingBlock> block =
        std::make_shared<PVNLib::RenderingBlock>(PVNLib::RenderingBlock::Rectangle{0, 0, 16, 16}, false, false);
    // The threads that asked for a block.
    std::mutex askers_mutex;
    std::set<std::thread::id> askers;
};

TEST_F(ThumbnailStoragesTest, WorkspaceThumbnailsFollowSelectionDepthAndDistance)
{
    ParvaneTest::DocumentRender render(services, ParvaneTest::example_filter(L"curves/Bias.pvxml"), 32, 32, 0);
    PVNLib::ComponentManager& components = render.document->get_rendering_manager()->get_component_manager();
    auto* curve = dynamic_cast<PVNLib::RenderableComponent*>(components.get_component(L"curve"));
    auto* gradient = dynamic_cast<PVNLib::RenderableComponent*>(components.get_component(L"gradient"));
    PVNLib::RenderableComponent* root = &components.get_root_map();
    FakeWorkspace workspace(components);
    PVN::EditorThumbnailsRenderingStorage storage(&workspace);
    // Added in the reverse of the expected order, so the result cannot come from the order of
    // adding.
    for (PVNLib::RenderableComponent* component : {root, gradient, curve})
        storage.add_component(component);
    const auto order = [&] {
        std::vector<const PVNLib::RenderableComponent*> result;
        for (const QueueItem& item : storage.get_queue())
            result.push_back(item.source);
        return result;
    };
    // All visible: the deepest (the curve feeds the gradient feeds the result) first.
    workspace.visible = {root, gradient, curve};
    storage.rebuild_queue();
    EXPECT_EQ(order(), (std::vector<const PVNLib::RenderableComponent*>{curve, gradient, root}));
    workspace.selected = {root};
    storage.rebuild_queue();
    // Selection outranks depth among visible components: the root is the shallowest of the three
    // and still comes first.
    EXPECT_EQ(order().front(), root);

    // None visible and all at one distance: one fixed order, the same at every reorder.
    workspace.visible.clear();
    storage.rebuild_queue();
    // Kept as the measure for the next rebuild. Which order it is does not matter, only that a
    // rebuild with nothing changed does not shuffle it.
    const auto first = order();
    storage.rebuild_queue();
    EXPECT_EQ(order(), first);
    // Nearer first.
    workspace.rectangles[curve] = {40, 40, 60, 60};
    storage.rebuild_queue();
    // The new rectangle lies round the middle of the 100 × 100 view, while the others stay in the
    // corner. The root is still selected but comes later: for components out of view, nearness
    // counts before selection.
    EXPECT_EQ(order().front(), curve);
    // Any origin is accepted: the block is the item's own.
    QueueItem moved = storage.get_queue().front();
    moved.origin_x = 77;
    // No origin check as in the filter and curve preset storages, because the block is looked up
    // for the item's component.
    EXPECT_EQ(storage.get_render_target(moved)[0].second, workspace.block.get());

    storage.remove_component_items(L"curve");
    // Items are removed by component name; those of the gradient and the root stay.
    EXPECT_EQ(storage.get_queue().size(), 2u);

    // A component the workspace no longer shows has no block: its request leaves the queue instead of failing
    // when its turn comes.
    workspace.without_block = {gradient};
    storage.rebuild_queue();
    // Only the root is left: the curve was removed by name, and the gradient was dropped by the
    // rebuild because it has no block.
    EXPECT_EQ(order(), (std::vector<const PVNLib::RenderableComponent*>{root}));
    storage.release();
}

// The interface thread owns the workspace: the worker renders into the block taken on the manager's thread
// when its item started and never asks the workspace itself.
TEST_F(ThumbnailStoragesTest, WorkspaceBlocksAreTakenOnTheManagersThread)
{
    ParvaneTest::DocumentRender render(services, ParvaneTest::example_filter(L"curves/Bias.pvxml"), 32, 32, 0);
    PVNLib::RenderingManager& manager = *render.document->get_rendering_manager();
    PVNLib::ComponentManager& components = manager.get_component_manager();
    auto* gradient = dynamic_cast<PVNLib::RenderableComponent*>(components.get_component(L"gradient"));
    FakeWorkspace workspace(components);
    manager.reset_rendering_storage();
    PVN::EditorThumbnailsRenderingStorage storage(&workspace);
    // Attached before the components are added, so the requests arrive at a storage the manager
    // already knows.
    manager.set_rendering_storage(&storage);
    std::vector<const PVNLib::RenderableComponent*> done;
    struct Listener
    {
        std::vector<const PVNLib::RenderableComponent*>* done;
        ParvaneTest::DocumentTestServices* services;
        PVNLib::RenderingManager* manager;
        void complete(const PVNLib::RenderCompleteEventArgs& arguments)
        {
            if (arguments.result == PVNLib::RenderResult::done)
                done->push_back(arguments.item.source);
            if (manager->is_rendering_complete())
                services->get_environment().stop();
        }
    } listener{&done, &services, &manager};
    manager.m_render_complete_event.subscribe(Zelk::Events::make_invoke_adapter(&listener, &Listener::complete));
    for (PVNLib::RenderableComponent* component :
         std::vector<PVNLib::RenderableComponent*>{gradient, &components.get_root_map()})
        storage.add_component(component);
    manager.start_rendering();
    if (!manager.is_rendering_complete())
        services.get_environment().run();
    manager.m_render_complete_event.subscribe(nullptr);
    EXPECT_EQ(done.size(), 2u);
    EXPECT_TRUE(workspace.block->is_complete());
    // The set must hold exactly this thread. A worker's id would add a second entry, and an empty
    // set would mean that the workspace was never asked.
    EXPECT_EQ(workspace.askers, (std::set<std::thread::id>{std::this_thread::get_id()}));
    manager.reset_rendering_storage();
    storage.release();
}

TEST_F(ThumbnailStoragesTest, ControlThumbnailsKeepTheirOrder)
{
    PVN::ControlThumbnailsRenderingStorage storage(40, 20);
    ParvaneTest::DocumentRender render(services, ParvaneTest::example_filter(L"curves/Bias.pvxml"), 32, 32, 0);
    PVNLib::ComponentManager& components = render.document->get_rendering_manager()->get_component_manager();
    auto* gradient = dynamic_cast<PVNLib::RenderableComponent*>(components.get_component(L"gradient"));
    // The same component is accepted twice under different numbers, so a component does not count
    // as a duplicate by itself.
    EXPECT_TRUE(storage.add_control(gradient, 7));
    EXPECT_TRUE(storage.add_control(gradient, 3));
    storage.rebuild_queue();
    // A rebuild does not sort here: 7 stays before 3, as they were added.
    EXPECT_EQ(tags_of(storage), (std::vector<std::uint64_t>{7, 3}));
    EXPECT_EQ(storage.get_block()->get_width(), 40);
    storage.release();
}

} // namespace
