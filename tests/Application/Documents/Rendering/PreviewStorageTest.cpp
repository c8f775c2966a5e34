/*
 * Checks the order in which a progressive preview is rendered and that the finished picture is
 * right. The first fixture calls ProgressiveQueue::build directly on a storage that renders
 * nothing and compares the items as plain x, y, pass triples. The second renders real documents
 * through their own manager and compares the pixels with a stored reference or with the command
 * line renderer's output. It also stops a rendering midway to see what a resume or a restart
 * queues. Both rely on the storage's set of completed items, which decides what is left out of a
 * new queue.
 */
#include "Application/Documents/Rendering/PreviewRenderingStorage.h"
#include "Application/Documents/Rendering/ProgressiveQueue.h"

#include "../DocumentRender.h"
#include "../DocumentTestServices.h"

#include "Application/RendererReference.h"

#include "PVNLib/Imaging/ResultBitmapCache.h"

#include "Zelk_IO/File.h"

#include <gtest/gtest.h>

#include <cstdlib>
#include <filesystem>
#include <string>
#include <tuple>
#include <vector>

namespace
{

using QueueItem = PVNLib::RenderingStorage::QueueItem;
using Block = std::tuple<int, int, int>; // x, y, pass

// A bare kind-0 storage: the queue and the completed set of the algorithm under test.
class BareStorage : public PVNLib::RenderingStorage
{
public:
    BareStorage() : PVNLib::RenderingStorage(0, false) {}
    // Called here, while the object is still a BareStorage: once the base destructor runs, virtual
    // calls no longer reach the overrides of this class.
    ~BareStorage() override { prepare_destruction(); }
    PVNLib::RenderTarget get_render_target(const QueueItem&) const override { return {}; }
    PVNLib::RenderTarget get_mutable_render_target(const QueueItem&) override { return {}; }
    void item_starting(const QueueItem&) override {}
    std::int32_t get_start_pass() const override { return 0; }
    std::int32_t get_end_pass() const override { return 0; }
    void cleanup() override {}
    // Does nothing on purpose of the fixture: the tests build the items themselves and hand them
    // over with set_queue().
    void do_rebuild_queue(std::int32_t, std::uint64_t) override {}
};

// Reduces items to position and pass, so that the order can be compared without the flags an item
// also carries.
std::vector<Block> blocks_of(const std::vector<QueueItem>& items)
{
    std::vector<Block> blocks;
    for (const QueueItem& item : items)
        blocks.emplace_back(item.origin_x, item.origin_y, item.pass);
    return blocks;
}

// Copies the queue into a vector first, so both kinds of input go through the same conversion.
std::vector<Block> blocks_of(const PVNLib::RenderingStorage::Queue& queue)
{
    return blocks_of(std::vector<QueueItem>(queue.begin(), queue.end()));
}

// Blocks at each pass from the first to 0, each pass group in the order given.
std::vector<Block> passes_of(const std::vector<std::pair<int, int>>& origins, int first_pass)
{
    std::vector<Block> blocks;
    // Counts down to 0 inclusive, so n origins give n × (first_pass + 1) blocks. The origins (0,0)
    // and (0,100) from pass 1 give (0,0,1), (0,100,1), (0,0,0), (0,100,0).
    for (int pass = first_pass; pass >= 0; --pass)
        for (const auto& [x, y] : origins)
            blocks.emplace_back(x, y, pass);
    return blocks;
}

// The first list is taken by value and extended, so the caller's own list stays as it was.
std::vector<Block> joined(std::vector<Block> a, const std::vector<Block>& b)
{
    a.insert(a.end(), b.begin(), b.end());
    return a;
}

class PreviewStorageTest : public ::testing::Test
{
protected:
    // The cache is built from the services' cache storage, which works because the services are
    // declared before it.
    PreviewStorageTest() : cache(services.get_cache_storage(), false, true, 300, 200, 100, 100) {}
    // The release calls run before the members are destroyed, and therefore while the services
    // behind the cache still exist.
    ~PreviewStorageTest() override
    {
        storage.release();
        cache.release();
    }

    // Only returns the items; the storage's queue stays untouched until a test calls set_queue().
    // The storage is passed because its completed items are left out of the result. By default the
    // image covers the whole cache.
    std::vector<QueueItem> build(const Zelk::Graphics::IntRect& visible, int passes,
                                 const Zelk::Graphics::IntRect& image = {0, 0, 300, 200})
    {
        PVN::ProgressiveQueue::Sources sources;
        sources.visible = visible;
        sources.image = image;
        sources.geometry = &cache;
        sources.passes = passes;
        return PVN::ProgressiveQueue::build(storage, sources);
    }

    ParvaneTest::DocumentTestServices services;
    // 3 × 2 cells of 100 × 100.
    PVNLib::ResultBitmapCache cache;
    BareStorage storage;
};

// Visibility outranks the pass: the blocks in view go through their passes down to 0 before the
// first block out of view starts at its coarsest pass. Within one pass the blocks follow row by
// row.
TEST_F(PreviewStorageTest, VisibleBlocksAndCoarsePassesComeFirst)
{
    const std::vector<std::pair<int, int>> left = {{0, 0}, {0, 100}};
    const std::vector<std::pair<int, int>> others = {{100, 0}, {200, 0}, {100, 100}, {200, 100}};
    const std::vector<std::pair<int, int>> all = {{0, 0}, {100, 0}, {200, 0}, {0, 100}, {100, 100}, {200, 100}};
    struct Case
    {
        const char* what;
        Zelk::Graphics::IntRect visible;
        int passes;
        Zelk::Graphics::IntRect image;
        // The complete queue in order, so a missing or surplus item fails the case just as a wrong
        // order does.
        std::vector<Block> expected;
    };
    // In the second case the left column spans x from 0 to 100 and the view begins at 100. Sharing
    // an edge is not enough to be visible, so that column comes last. With an empty view no block
    // is preferred, and the passes run over the whole grid.
    const std::vector<Case> cases = {
        {"left column visible",
         {0, 0, 100, 200},
         2,
         {0, 0, 300, 200},
         joined(passes_of(left, 2), passes_of(others, 2))},
        {"visible rectangle touching the left column's edge",
         {100, 0, 300, 200},
         1,
         {0, 0, 300, 200},
         joined(passes_of(others, 1), passes_of(left, 1))},
        {"nothing visible", {0, 0, 0, 0}, 1, {0, 0, 300, 200}, passes_of(all, 1)},
        {"no progressive passes", {0, 0, 300, 200}, 0, {0, 0, 300, 200}, passes_of(all, 0)},
        // The right column lies outside the image: within every pass group it follows the others.
        {"blocks outside the image",
         {0, 0, 300, 200},
         1,
         {0, 0, 150, 200},
         {{0, 0, 1},
          {100, 0, 1},
          {0, 100, 1},
          {100, 100, 1},
          {200, 0, 1},
          {200, 100, 1},
          {0, 0, 0},
          {100, 0, 0},
          {0, 100, 0},
          {100, 100, 0},
          {200, 0, 0},
          {200, 100, 0}}},
    };
    for (const Case& c : cases)
        EXPECT_EQ(blocks_of(build(c.visible, c.passes, c.image)), c.expected) << c.what;
}

TEST_F(PreviewStorageTest, CompletedItemsAreNotQueuedAgain)
{
    storage.set_queue(build({0, 0, 300, 200}, 1));
    const QueueItem* first = storage.get_next_item(PVNLib::RestartMode::none, 0);
    ASSERT_NE(first, nullptr);
    // A copy, so that the comparison below does not depend on where the storage keeps an item
    // after its completion.
    const QueueItem done = *first;
    storage.complete_queue_item(done);
    const std::vector<QueueItem> again = build({0, 0, 300, 200}, 1);
    // 6 cells at the passes 1 and 0 make 12 items, less the completed one. The same block at its
    // other pass is still queued.
    EXPECT_EQ(again.size(), 11u);
    for (const QueueItem& item : again)
        EXPECT_FALSE(item == done);
}

// Four is the largest number of progressive passes accepted. The second half asks when a pass
// counts as finished, first with queued items and then with one being rendered.
TEST_F(PreviewStorageTest, PassCountsAndPassCompletion)
{
    try
    {
        build({0, 0, 300, 200}, 5);
        ADD_FAILURE() << "five passes were accepted";
    }
    catch (const Zelk::RuntimeError& error)
    {
        EXPECT_EQ(error.get_message(), L"Cannot calculate previuos pass value for an invalid rendering pass.");
    }
    // 6 cells at the five passes 4 to 0.
    EXPECT_EQ(build({0, 0, 300, 200}, 4).size(), 30u);

    std::vector<QueueItem> items = build({0, 0, 300, 200}, 3);
    // Leave only passes 1 and 0 queued.
    std::vector<QueueItem> fine;
    // Of the 24 items built for the passes 3 to 0, this keeps 12, as if the two coarse passes had
    // already been rendered.
    for (const QueueItem& item : items)
        if (item.pass < 2)
            fine.push_back(item);
    storage.set_queue(fine);
    // Nothing at pass 2 or coarser is left, so pass 2 is finished, while pass 1 still has items
    // waiting. With a pass count of 0 the answer is false, even though no item of pass 2 is
    // queued.
    EXPECT_TRUE(PVN::ProgressiveQueue::is_pass_complete(storage, 3, 2));
    EXPECT_FALSE(PVN::ProgressiveQueue::is_pass_complete(storage, 3, 1));
    EXPECT_FALSE(PVN::ProgressiveQueue::is_pass_complete(storage, 0, 2));
    // An item in progress counts as well.
    storage.set_queue({items.front()});
    // Takes the only item out of the queue and puts it in progress. It belongs to pass 3, the
    // coarsest, and still keeps pass 2 from being complete.
    storage.get_next_item(PVNLib::RestartMode::none, 0);
    EXPECT_FALSE(PVN::ProgressiveQueue::is_pass_complete(storage, 3, 2));
}

// The real manager renders the whole preview into the document's caches.
class PreviewRenderTest : public ::testing::Test
{
protected:
    ParvaneTest::DocumentTestServices services{4};
};

TEST_F(PreviewRenderTest, ThePreviewShowsWhatTheCommandLineRendererWrites)
{
    // Read inside a lambda that is called on the spot, so the bitmap can be const and the file is
    // released before any rendering starts.
    const Zelk::Graphics::BitmapRGBA_U8 reference = [] {
        Zelk::Graphics::BitmapRGBA_U8 bitmap;
        Zelk::IO::File file(std::wstring(L"" PARVANE_TEST_DATA_DIR) +
                                L"/references/gradients/gradients_FreeGradientLinear.png",
                            Zelk::IO::File::mode_read);
        Zelk::Graphics::read_png(bitmap, file, false);
        file.release();
        return bitmap;
    }();
    // Rendering at once and refining over three passes must both end in the reference picture:
    // what a coarse pass leaves behind may not show in the result.
    for (const int passes : {0, 3})
    {
        ParvaneTest::DocumentRender render(services, ParvaneTest::example_filter(L"gradients/FreeGradientLinear.pvxml"),
                                           128, 128, passes);
        ASSERT_TRUE(render.run());
        ASSERT_TRUE(render.document->get_rendering_manager()->is_rendering_complete());
        EXPECT_TRUE(render.document->get_result_cache(render.channels)->is_complete());
        const Zelk::Graphics::BitmapRGBA_U8 picture = render.picture();
        ASSERT_EQ(picture.get_width(), reference.get_width());
        ASSERT_EQ(picture.get_height(), reference.get_height());
        int worst = 0;
        for (int y = 0; y < picture.get_height(); ++y)
            for (int x = 0; x < 4 * picture.get_width(); ++x)
                worst = std::max(worst, std::abs(picture.get_row_data(y)[x] - reference.get_row_data(y)[x]));
        // The worst single channel value may be off by 2 of 255; an average would hide one bad
        // block.
        EXPECT_LE(worst, 2) << passes << " passes";
    }
}

// A picture larger than the reduced preview, shown at its size or reduced by two (progressively too): the result
// has the size shown and the renderer's pixels of the same filter over the picture the preview takes (the picture
// itself, or the picture of half its size that it enlarges, point for square).
TEST_F(PreviewRenderTest, APictureLargerThanThePreviewRendersAtTheSizeShownAsTheRendererRendersIt)
{
    namespace fs = std::filesystem;
    using namespace ParvaneApplicationTest;
    const fs::path folder = fs::path(services.temp_folder()) / "large";
    fs::create_directories(folder);
    const fs::path reduced = folder / "reduced.png";
    // The large picture is made from the small one by doubling it to 1200 × 800. Reducing it by
    // two should therefore give back the small picture, which can then serve as the renderer's
    // input for the reduced cases.
    Zelk::Graphics::BitmapRGBA_U8 half = gradient_picture(600, 400);
    write_png_picture(half, reduced);
    const fs::path picture = folder / "photo.png";
    Zelk::Graphics::BitmapRGBA_U8 whole = enlarged_picture(half, 2);
    write_png_picture(whole, picture);
    const std::wstring filter = ParvaneTest::example_filter(L"color/BrightnessContrast.pvxml");
    struct Case
    {
        const char* what;
        std::uint32_t reduction;
        int passes;
        int width, height;
    };
    for (const Case& test : {Case{"actual size", 1, 0, 1200, 800}, Case{"reduced", 2, 0, 600, 400},
                             Case{"reduced, progressive", 2, 3, 600, 400}})
    {
        SCOPED_TRACE(test.what);
        auto document = std::make_unique<PVN::Document>(PVN::DocumentServices::get(), L"Photo");
        // The exchange with the picture is set before the document is moved into the render, which
        // takes over the ownership.
        document->set_data_exchange(
            ParvaneTest::make_picture_exchange(services.get_cache_storage(), picture.wstring(), test.reduction));
        ParvaneTest::DocumentRender render(services, filter, std::move(document), test.passes);
        ASSERT_TRUE(render.run());
        ASSERT_TRUE(render.document->get_rendering_manager()->is_rendering_complete());
        const Zelk::Graphics::BitmapRGBA_U8 shown = render.picture();
        EXPECT_EQ(std::make_pair(shown.get_width(), shown.get_height()), std::make_pair(test.width, test.height));
        // The renderer works at full size on the picture it is given, so the reduced cases get the
        // half size file. The output file is written anew in each turn of the loop.
        const Zelk::Graphics::BitmapRGBA_U8 reference =
            render_with_renderer(fs::path(filter), test.reduction == 1 ? picture : reduced, folder / "reference.png");
        EXPECT_LE(largest_difference(shown, reference), 1);
    }
}

// First a view in the top left corner is rendered in part, then the view moves to the opposite
// corner. The resume must leave out what is done and start with the newly visible cell.
TEST_F(PreviewRenderTest, AResumeQueuesOnlyTheUnfinishedItemsAroundTheNewView)
{
    ParvaneTest::DocumentRender render(services, ParvaneTest::example_filter(L"gradients/FreeGradientLinear.pvxml"),
                                       512, 512, 2);
    PVN::PreviewRenderingStorage& storage = *render.document->get_preview_storage();
    render.visible.rect = {0, 0, 128, 128};
    render.stop_when = [&](const PVNLib::RenderCompleteEventArgs&) { return render.completed_items >= 20; };
    render.run();
    render.document->get_rendering_manager()->stop_rendering();
    // Read after the manager has stopped. More than 20 items may have finished by then, so the
    // real number is used in the sum below.
    const std::size_t completed = storage.get_completed().size();
    ASSERT_GE(completed, 20u);

    // Exactly the last cell of the grid, whose origin is 7 × 64 = 448 in both directions.
    render.visible.rect = {448, 448, 512, 512};
    storage.rebuild_queue();
    const PVNLib::RenderingStorage::Queue& queue = storage.get_queue();
    // 8 × 8 cells of 64 at passes 2, 1, 0.
    EXPECT_EQ(queue.size() + completed, 192u);
    for (const QueueItem& item : queue)
    {
        EXPECT_FALSE(storage.is_completed(item));
        // Set wherever earlier results stay in the cells: here after a resume and below after a
        // restart that keeps them. The restart that empties the cells queues its first item
        // without it.
        EXPECT_TRUE(item.ignore_invalid_pass);
    }
    EXPECT_EQ(std::get<0>(blocks_of(queue).front()), 448);
    EXPECT_EQ(std::get<1>(blocks_of(queue).front()), 448);

    // A restart keeping the results keeps the cells; one without empties them and renders every pass.
    PVNLib::ResultBitmapCache& cache = *render.document->get_result_cache(render.channels);
    storage.set_keep_results(true);
    storage.do_rebuild_queue(2, 0);
    // The completed items are forgotten even though their pixels stay, so the full 192 items are
    // queued again.
    EXPECT_EQ(storage.get_queue().size(), 192u);
    EXPECT_TRUE(storage.get_queue().front().ignore_invalid_pass);
    EXPECT_TRUE(cache.has_cell_data(0, 0));
    // The same call behaves differently the second time, because the wish to keep the results
    // holds for one restart only. It has to be set again before each restart that should keep
    // them.
    storage.do_rebuild_queue(2, 0);
    EXPECT_FALSE(storage.get_queue().front().ignore_invalid_pass);
    EXPECT_FALSE(cache.has_cell_data(0, 0));
}

TEST_F(PreviewRenderTest, TargetsListTheChannelsInBitOrderAndNeedAChannel)
{
    ParvaneTest::DocumentRender render(services, ParvaneTest::example_filter(L"gradients/FreeGradientLinear.pvxml"), 64,
                                       64, 0);
    PVN::PreviewRenderingStorage& storage = *render.document->get_preview_storage();
    storage.set_export_channels(0b101);
    EXPECT_EQ(render.document->get_export_channels(), 0b101u);
    QueueItem item;
    const PVNLib::RenderTarget target = storage.get_render_target(item);
    ASSERT_EQ(target.size(), 2u);
    // The first member of an entry is the channel's bit value, not its position: the mask 0b101
    // gives 1 and 4, the lowest bit first.
    EXPECT_EQ(target[0].first, 1u);
    EXPECT_EQ(target[1].first, 4u);
    storage.cleanup();

    // An empty mask is accepted here and refused only when the queue is built, since no result
    // cache belongs to it.
    storage.set_export_channels(0);
    try
    {
        storage.build_queue_internal();
        ADD_FAILURE() << "an empty mask built a queue";
    }
    catch (const Zelk::StateError& error)
    {
        EXPECT_EQ(error.get_message(), L"Result bitmap cache is missing");
    }
}

} // namespace
