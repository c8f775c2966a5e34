/*
 * Checks which blocks the editor preview, apply, submit and old-type storages queue, in which
 * order, and which block or cache a queue item is rendered into. The editor tests go through
 * EditorRender, which puts a second rendering manager over the document of a DocumentRender. They
 * inspect the queue by hand first, then call run(), which attaches the storage, starts the manager
 * and waits in the environment's event loop until a handler stops it. The other tests drive their
 * storages directly. The document in use is shared through services.active_document, so it is set
 * before a storage is used and cleared before the document goes away. Storages are released before
 * the caches and exchanges they point to.
 */
#include "Application/Documents/Model/ResultCacheList.h"
#include "Application/Documents/Rendering/ApplyRenderingStorage.h"
#include "Application/Documents/Rendering/EditorPreviewRenderingStorage.h"
#include "Application/Documents/Rendering/OldTypeRenderingStorage.h"
#include "Application/Documents/Rendering/SubmitRenderingStorage.h"

#include "../DocumentRender.h"
#include "../DocumentTestServices.h"

#include "PVNLib/Graph/ComponentManager.h"
#include "PVNLib/Graph/Map.h"

#include "Controls/Form.h"
#include "Controls/Preview/FilterPreview.h"

#include "support/PreviewCursorImages.h"
#include "support/QtTestApplication.h"

#include <gtest/gtest.h>

#include <filesystem>
#include <memory>
#include <string>

namespace
{

using PVN::EditorPreviewRenderingStorage;
using QueueItem = PVNLib::RenderingStorage::QueueItem;

using ParvaneTest::message_of;

// The empty wide literal joins with the narrow macro literal at compile time and makes the whole
// path prefix wide, so no conversion is needed at run time.
std::wstring test_filter(const std::wstring& name)
{
    return std::wstring(L"" PARVANE_TEST_DATA_DIR) + L"/documents/" + name;
}

// The editor's own manager over the active document of a document render, with the editor preview storage.
class EditorRender
{
public:
    // The document is built in the initialiser list because the body takes its exchange, filter
    // and channels. The active document is set before the manager and the storage are created.
    // Nothing is attached or queued here, so a test can still lock a component, change the root or
    // build the queue itself before run().
    EditorRender(ParvaneTest::DocumentTestServices& services, const std::wstring& filter_path, std::int32_t passes)
        : services(services), document(services, filter_path, 128, 128, passes)
    {
        services.active_document = document.document.get();
        manager = services.create_rendering_manager(document.document->get_data_exchange(), nullptr);
        manager->reload_filter(&document.filter);
        storage = std::make_unique<EditorPreviewRenderingStorage>(PVN::DocumentServices::get(), &visible, passes);
        storage->set_root_component(&manager->get_component_manager().get_root_map());
        storage->set_export_channels(document.channels);
        manager->m_render_complete_event.subscribe(Zelk::Events::make_invoke_adapter(this, &EditorRender::on_complete));
        manager->m_render_exception_event.subscribe(
            Zelk::Events::make_invoke_adapter(this, &EditorRender::on_exception));
        // The view covers the whole 128 × 128 picture. The storage was given the address of the
        // object, so setting the rectangle after its construction is enough.
        visible.rect = {0, 0, 128, 128};
    }
    // run() leaves the storage attached, while a test that never calls run() has nothing to stop,
    // hence the check. The manager is released before the storage it may still refer to, and the
    // active document is cleared last because the services outlive this object and its document.
    ~EditorRender()
    {
        if (manager->has_rendering_storage())
            manager->stop_rendering();
        manager->release();
        storage->release();
        services.active_document = nullptr;
    }
    // Gives null when the named component exists but is not renderable, since the cast is a
    // dynamic one.
    PVNLib::RenderableComponent* component(const std::wstring& name)
    {
        return dynamic_cast<PVNLib::RenderableComponent*>(manager->get_component_manager().get_component(name));
    }
    // Returns false as soon as one item has raised an exception. The storage stays attached
    // afterwards, so its blocks can still be examined.
    bool run()
    {
        manager->set_rendering_storage(storage.get());
        manager->start_rendering();
        // The loop is left only through stop() in the handlers below. If start_rendering() has
        // already finished the work, no later event would end the loop, so it is not entered.
        if (!manager->is_rendering_complete())
            services.get_environment().run();
        return !failed;
    }

    ParvaneTest::DocumentTestServices& services;
    ParvaneTest::DocumentRender document;
    // Declared before the storage, whose constructor receives its address, so it also outlives the
    // storage.
    ParvaneTest::FixedVisibleRect visible;
    std::unique_ptr<PVNLib::RenderingManager> manager;
    std::unique_ptr<EditorPreviewRenderingStorage> storage;
    // Counts items that ended with the result done, not passes or whole pictures.
    int completed = 0;
    bool failed = false;

private:
    // The completion check stands outside the test of the result: a last item that ended in
    // another way must still stop the loop, or run() would not return.
    void on_complete(const PVNLib::RenderCompleteEventArgs& arguments)
    {
        if (arguments.result == PVNLib::RenderResult::done)
            ++completed;
        if (manager->is_rendering_complete())
            services.get_environment().stop();
    }
    // The first failure ends the wait at once, even with items left in the queue.
    void on_exception(const PVNLib::RenderExceptionEventArgs&)
    {
        failed = true;
        services.get_environment().stop();
    }
};

class EditorStorageTest : public ::testing::Test
{
protected:
    ParvaneTest::DocumentTestServices services{4};
};

// Locking the preview to a curve switches the storage from map mode to curve mode. The queue then
// shrinks to one item, although the storage was made with two progressive passes.
TEST_F(EditorStorageTest, ACurveWithoutMapsRendersAsOneBlock)
{
    EditorRender editor(services, ParvaneTest::example_filter(L"curves/Bias.pvxml"), 2);
    EditorPreviewRenderingStorage& storage = *editor.storage;
    EXPECT_EQ(storage.get_mode(), EditorPreviewRenderingStorage::MODE_MAP);
    // Only receives the second output of get_rendering_flags(); the test looks at the returned
    // flags alone.
    std::uint64_t value = 0;
    EXPECT_NE(storage.get_rendering_flags(value) & PVNLib::RenderingStorage::FLAG_PROGRESSIVE, 0u);

    storage.lock_preview(editor.component(L"curve"));
    EXPECT_EQ(storage.get_mode(), EditorPreviewRenderingStorage::MODE_CURVE);
    EXPECT_FALSE(EditorPreviewRenderingStorage::depends_on_map(*editor.component(L"curve")));
    // One item: it may start in parallel, it has nothing to share.
    EXPECT_EQ(storage.get_rendering_flags(value) & PVNLib::RenderingStorage::FLAG_PROGRESSIVE, 0u);
    storage.build_queue();
    ASSERT_EQ(storage.get_queue().size(), 1u);
    QueueItem item = storage.get_queue().front();
    // The origin plays no part in this mode: an item moved to x = 300 still gets the one curve
    // block.
    item.origin_x = 300;
    const PVNLib::RenderTarget target = storage.get_render_target(item);
    ASSERT_EQ(target.size(), 1u);
    EXPECT_EQ(target[0].second, &storage.get_curve_block());
    EXPECT_EQ(target[0].second->get_width(), 520);
    // The single item is still waiting in the queue, so pass 0 cannot count as complete.
    EXPECT_FALSE(storage.is_pass_complete(0));

    ASSERT_TRUE(editor.run());
    EXPECT_EQ(editor.completed, 1);
    EXPECT_TRUE(storage.get_curve_block().is_complete());
}

// With a map in front of the curve the 520 wide result is cut into strips of 32. The origins run
// 0, 32, … 512, which makes 17, and the last strip keeps the remaining 520 - 16 × 32 = 8 columns.
TEST_F(EditorStorageTest, ACurveFedByAMapRendersInSeventeenStrips)
{
    EditorRender editor(services, test_filter(L"CurveFedByMap.pvxml"), 2);
    EditorPreviewRenderingStorage& storage = *editor.storage;
    storage.lock_preview(editor.component(L"curve"));
    EXPECT_TRUE(EditorPreviewRenderingStorage::depends_on_map(*editor.component(L"curve")));
    std::uint64_t value = 0;
    EXPECT_NE(storage.get_rendering_flags(value) & PVNLib::RenderingStorage::FLAG_PROGRESSIVE, 0u);
    storage.build_queue();
    std::vector<int> origins;
    for (const QueueItem& item : storage.get_queue())
    {
        origins.push_back(item.origin_x);
        EXPECT_EQ(item.origin_y, 0);
    }
    ASSERT_EQ(origins.size(), 17u);
    for (std::size_t i = 0; i < origins.size(); ++i)
        EXPECT_EQ(origins[i], static_cast<int>(32 * i));
    EXPECT_EQ(storage.get_strip_blocks().back()->get_width(), 8);
    QueueItem off_strip = storage.get_queue().front();
    // x = 16 lies inside the first strip, which spans 0 to 31, but a strip is found by its exact
    // origin, so the item is refused.
    off_strip.origin_x = 16;
    const auto address = static_cast<const void*>(&storage);
    wchar_t expected[160];
    // The message holds the storage's address, so the expected text has to be put together at run
    // time.
    std::swprintf(expected, 160,
                  L"Unable to find rendering block for queue item (16;0) in editor rendering storage %p.", address);
    EXPECT_EQ(message_of([&] { storage.get_render_target(off_strip); }), expected);

    ASSERT_TRUE(editor.run());
    // One completion per strip: the two passes given to the storage do not multiply the items in
    // curve mode.
    EXPECT_EQ(editor.completed, 17);
    for (const auto& strip : storage.get_strip_blocks())
        EXPECT_TRUE(strip->is_complete());
}

// A lock replaces the active root only while it lasts; unlocking brings back the root map set by
// EditorRender. Unlocking without a lock is an error.
TEST_F(EditorStorageTest, LocksRootsAndTheirRefusals)
{
    EditorRender editor(services, ParvaneTest::example_filter(L"curves/Bias.pvxml"), 2);
    EditorPreviewRenderingStorage& storage = *editor.storage;
    EXPECT_EQ(message_of([&] { storage.unlock_preview(); }), L"Unable to unlock preview because it was not locked.");
    storage.lock_preview(editor.component(L"gradient"));
    EXPECT_TRUE(storage.is_locked());
    EXPECT_EQ(storage.get_active_root(), editor.component(L"gradient"));
    storage.unlock_preview();
    EXPECT_EQ(storage.get_active_root(), &editor.manager->get_component_manager().get_root_map());

    // The map preview queues what the document preview queues for the same caches and view.
    storage.build_queue();
    PVN::PreviewRenderingStorage& preview = *editor.document.document->get_preview_storage();
    preview.build_queue_internal();
    // The sizes have to agree before the comparison goes on, because this form of std::equal reads
    // as many items from the second queue as the first one has.
    ASSERT_EQ(storage.get_queue().size(), preview.get_queue().size());
    EXPECT_TRUE(std::equal(storage.get_queue().begin(), storage.get_queue().end(), preview.get_queue().begin(),
                           [](const QueueItem& a, const QueueItem& b) {
                               return a.origin_x == b.origin_x && a.origin_y == b.origin_y && a.pass == b.pass;
                           }));

    // The setter takes a null root without complaint; the refusal comes when the queue is built.
    storage.set_root_component(nullptr);
    const std::wstring no_root =
        L"Root component not initialized in rendering storage " + Zelk::describe_object(&storage) + L".";
    EXPECT_EQ(message_of([&] { storage.build_queue(); }), no_root);
    // A lock target does not stand in for the missing root.
    storage.lock_preview(editor.component(L"gradient"));
    EXPECT_EQ(message_of([&] { storage.build_queue(); }), no_root);
}

class OtherStoragesTest : public ::testing::Test
{
protected:
    ParvaneTest::DocumentTestServices services{4};
};

// The apply has no progressive passes: its queue is a plain row by row walk over the cells of the
// document's result cache, with one item at pass 0 for each cell.
TEST_F(OtherStoragesTest, TheApplyRendersEveryBlockOnceRowByRow)
{
    ParvaneTest::DocumentRender render(services, ParvaneTest::example_filter(L"gradients/FreeGradientLinear.pvxml"),
                                       1000, 600, 0);
    services.active_document = render.document.get();
    PVNLib::RenderingManager& manager = *render.document->get_rendering_manager();
    // Detaches the document's current storage from its manager, so that the apply storage can take
    // its place further down.
    manager.reset_rendering_storage();
    PVN::ApplyRenderingStorage apply(PVN::DocumentServices::get(), &manager.get_component_manager().get_root_map());
    apply.set_export_channels(render.channels);
    // The mask is the storage's and the active document's.
    EXPECT_EQ(apply.get_export_channels(), render.channels);
    EXPECT_EQ(render.document->get_export_channels(), render.channels);
    const PVNLib::ResultBitmapCache& cache = *render.document->get_result_cache(render.channels);
    const auto cell = cache.get_cell_size();
    // Rounds up so that a partly filled last cell counts. If cells were 256 wide, 1000 would give
    // (1000 + 255) / 256 = 4 columns, where plain division would give 3.
    const std::uint32_t columns = (1000 + cell.width - 1) / cell.width;
    const std::uint32_t rows = (600 + cell.height - 1) / cell.height;
    EXPECT_EQ(apply.get_block_count(), columns * rows);
    apply.do_rebuild_queue(2, 0);
    ASSERT_EQ(apply.get_queue().size(), columns * rows);
    int index = 0;
    for (const QueueItem& item : apply.get_queue())
    {
        // The remainder gives the column and the quotient the row. With 4 columns, item 5 lies in
        // column 1 of row 1.
        EXPECT_EQ(item.origin_x, static_cast<int>(index % columns) * cell.width);
        EXPECT_EQ(item.origin_y, static_cast<int>(index / columns) * cell.height);
        EXPECT_EQ(item.pass, 0);
        EXPECT_TRUE(item.jump_ahead && item.reset_progressive_info && !item.ignore_invalid_pass);
        ++index;
    }
    // A finished block is not queued again by a resume; a full restart forgets it.
    const QueueItem first = *apply.get_next_item(PVNLib::RestartMode::none, 0);
    apply.complete_queue_item(first);
    apply.rebuild_queue();
    EXPECT_EQ(apply.get_queue().size(), columns * rows - 1);
    apply.do_rebuild_queue(2, 0);
    EXPECT_EQ(apply.get_queue().size(), columns * rows);

    manager.set_rendering_storage(&apply);
    render.run();
    EXPECT_TRUE(render.document->get_result_cache(render.channels)->is_complete());
    // The manager must let go of the storage before it is released, as the storage is a local of
    // this test and the manager belongs to the document.
    manager.reset_rendering_storage();
    apply.release();
    services.active_document = nullptr;
}

// The storage works on a cache list owned by the caller. Widening the mask adds caches and keeps
// those already there; narrowing it drops and releases the rest.
TEST_F(OtherStoragesTest, TheSubmitStorageKeepsOneCachePerChannel)
{
    auto exchange = ParvaneTest::make_white_exchange(services.get_cache_storage(), 200, 100);
    PVN::ResultCacheList caches;
    PVN::SubmitRenderingStorage submit(exchange.get(), &caches, nullptr, nullptr);
    submit.set_export_channels(1);
    submit.update_result_caches();
    PVNLib::ResultBitmapCache* colour = submit.get_result_cache(1);
    ASSERT_NE(colour, nullptr);
    // Bits 0 and 2 stand for the channels 1 and 4. Channel 1 must keep the very same cache object,
    // and channel 4 gets a new one.
    submit.set_export_channels(0b101);
    EXPECT_EQ(submit.get_result_cache(1), colour);
    ASSERT_NE(submit.get_result_cache(4), nullptr);
    // Two different refusals: 2 lies between the channels held, 1 and 4, while 8 lies above them.
    EXPECT_EQ(message_of([&] { submit.get_result_cache(2); }), L"Missing result cache for the channel 2.");
    EXPECT_EQ(message_of([&] { submit.get_result_cache(8); }), L"No result cache available.");
    // Holds the cache of channel 4 past its removal from the list, so that its release count can
    // still be read. The count must be exactly one.
    PVN::ResultCacheList::Cache held = caches.get_entries()[1].second;
    submit.set_export_channels(1);
    EXPECT_EQ(caches.get_entries().size(), 1u);
    EXPECT_EQ(held->get_release_count(), 1u);
    EXPECT_EQ(submit.get_start_pass(), 0);
    held.reset();

    // An old-type storage with three passes queues the blocks its preview control shows at every pass first.
    ZelkQtTests::application();
    Controls::Form form(&services.get_environment());
    form.set_bounds({20, 20, 420, 320});
    form.show(Controls::SHOW_NORMAL);
    auto* preview = new Controls::FilterPreview(
        services.get_cache_storage(), &form,
        ParvaneTest::write_preview_cursor_images(std::filesystem::path(services.temp_folder()) / "cursors"));
    preview->set_bounds({0, 0, 120, 100});
    preview->set_image_size(200, 100);
    // The rectangle is asked from the control, because how much of the picture fits depends on the
    // control's own layout.
    const Zelk::Graphics::IntRect shown = preview->get_visible_image_rect();
    // Cells of 50 × 50 over 200 × 100 make 4 × 2 = 8 blocks, which is the upper bound used below.
    PVNLib::ResultBitmapCache own(services.get_cache_storage(), false, true, 200, 100, 50, 50);
    PVN::OldTypeRenderingStorage old_type(exchange.get(), &own, nullptr, preview, 3);
    // The mask is stored only: the grid is the own cache's whatever the mask holds.
    old_type.set_export_channels(0);
    EXPECT_EQ(old_type.get_export_channels(), 0u);
    old_type.do_rebuild_queue(2, 0);
    // Strict comparisons on both sides: a block that only touches the shown rectangle does not
    // count. With shown.left at 50, the block at 0 ends at 50 and is left out.
    const auto is_shown = [&](const QueueItem& item) {
        return item.origin_x < shown.right && item.origin_x + 50 > shown.left && item.origin_y < shown.bottom &&
               item.origin_y + 50 > shown.top;
    };
    std::size_t visible = 0;
    for (int y = 0; y < 100; y += 50)
        for (int x = 0; x < 200; x += 50)
            visible += is_shown({x, y}) ? 1 : 0;
    // Part of the picture is shown, not all of it.
    ASSERT_GT(visible, 0u) << shown.left << " " << shown.top << " " << shown.right << " " << shown.bottom;
    ASSERT_LT(visible, 8u);
    const std::vector<QueueItem> queue(old_type.get_queue().begin(), old_type.get_queue().end());
    // Three progressive passes and the final one, 3, 2, 1 and 0, give four items for a shown
    // block.
    ASSERT_GE(queue.size(), 4 * visible);
    for (std::size_t index = 0; index < 4 * visible; ++index)
    {
        EXPECT_TRUE(is_shown(queue[index])) << index;
        // With 6 shown blocks, items 0 to 5 are at pass 3, 6 to 11 at pass 2 and 18 to 23 at pass
        // 0.
        EXPECT_EQ(queue[index].pass, 3 - static_cast<int>(index / visible)) << index;
    }

    // The storages go before what they were given: the old-type one before its cache and the form
    // with the preview, the submit one before the cache list and the exchange.
    old_type.release();
    own.release();
    form.release();
    submit.release();
    caches.clear();
    exchange->release();
}

} // namespace
