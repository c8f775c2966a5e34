/*
 * Drives a Document through its life: result caches that follow the export channels, names and
 * their events, filter and rendering state, swapping the data exchange, cloning and release. A
 * test either builds a bare document with make_document or takes a fully wired one from
 * DocumentRender; both draw on the fixture's services for cache storage, options and a temporary
 * folder. Refusals are compared as text through message_of, and events are counted by binding a
 * Counter to them. Bare documents are released explicitly before the test ends, and before the
 * project whose artboard they are bound to.
 */
#include "Application/Documents/Model/DocumentServices.h"
#include "Application/Documents/Model/Artboard.h"
#include "Application/Documents/Model/Document.h"
#include "Application/Documents/Model/DocumentNotifyEventArgs.h"
#include "Application/Documents/Model/XProject.h"

#include "../DocumentRender.h"
#include "../DocumentTestServices.h"
#include "../ScratchDescriptor.h"

#include "Zelk_Core/Events.h"

#include <gtest/gtest.h>

#include <memory>
#include <string>

namespace
{

using ParvaneTest::DocumentRender;
using PVN::Document;

using ParvaneTest::message_of;

// Ignores the event's arguments, so the same method can be bound to the name, filter and data
// exchange events alike.
class Counter
{
public:
    void count(const PVN::DocumentNotifyEventArgs&) { ++calls; }
    int calls = 0;
};

class DocumentTest : public ::testing::Test
{
protected:
    // Gives the document a white image but no filter and no rendering manager, so it suits tests
    // that never render. The caller owns the result and has to release it.
    std::unique_ptr<Document> make_document(std::int32_t width = 300, std::int32_t height = 200)
    {
        auto document = std::make_unique<Document>(PVN::DocumentServices::get(), L"Image");
        document->set_data_exchange(ParvaneTest::make_white_exchange(services.get_cache_storage(), width, height));
        return document;
    }

    // As a fixture member this outlives the documents made in a test body, whose locals are
    // destroyed first.
    ParvaneTest::DocumentTestServices services;
};

TEST_F(DocumentTest, ResultCachesFollowTheExportChannels)
{
    std::unique_ptr<Document> document = make_document();
    // Before any channel is chosen there is already one entry, yet asking for channel 1 gives null
    // and does not throw.
    ASSERT_EQ(document->get_result_caches().get_entries().size(), 1u);
    EXPECT_EQ(document->get_result_cache(1), nullptr);

    // Channels are bit flags, and a cache is asked for by its flag value, not by its position:
    // 0b101 exports channels 1 and 4.
    document->set_export_channels(0b101);
    PVNLib::ResultBitmapCache* kept = document->get_result_cache(4);
    ASSERT_NE(kept, nullptr);
    ASSERT_NE(document->get_result_cache(1), nullptr);
    // The same mask again changes nothing, not even the caches.
    document->set_export_channels(0b101);
    EXPECT_EQ(document->get_result_cache(4), kept);
    // Channel 2 is missing from the mask 0b101 and the message names it; 8 lies above both
    // exported channels and gets the general text.
    EXPECT_EQ(message_of([&] { document->get_result_cache(2); }), L"Missing result cache for the channel 2.");
    EXPECT_EQ(message_of([&] { document->get_result_cache(8); }), L"No result cache available.");

    // From 0b101 to 0b110 channel 4 stays, 1 goes and 2 is new. The cache of 4 must remain the
    // same object, and the entries end up in ascending order although 2 was added last.
    document->set_export_channels(0b110);
    EXPECT_EQ(document->get_result_cache(4), kept);
    EXPECT_NE(document->get_result_cache(2), nullptr);
    EXPECT_EQ(message_of([&] { document->get_result_cache(1); }), L"Missing result cache for the channel 1.");
    const auto& entries = document->get_result_caches().get_entries();
    ASSERT_EQ(entries.size(), 2u);
    EXPECT_EQ(entries[0].first, 2u);
    EXPECT_EQ(entries[1].first, 4u);

    // A new kind of cache (progressive) replaces every cache at the next refresh; the same kind keeps them.
    services.options().set_progressive_passes(1);
    document->update_result_caches();
    // Fetched after the refresh, because that refresh may itself have replaced the caches made
    // under the earlier option. One pass counts as not progressive.
    PVNLib::ResultBitmapCache* plain = document->get_result_cache(4);
    EXPECT_FALSE(plain->is_progressive());
    document->update_result_caches();
    EXPECT_EQ(document->get_result_cache(4), plain);
    services.options().set_progressive_passes(4);
    document->update_result_caches();
    // The cache is asked for again here: the refresh replaced the one that the earlier pointer
    // refers to.
    EXPECT_TRUE(document->get_result_cache(4)->is_progressive());
    document->release();
}

// A cache that cannot be released (its scratch file fails to close) fails the document's release after the
// other steps: the walk over the caches ends there and the document stays unreleased; a second release finishes.
TEST_F(DocumentTest, AFailingCacheReleaseEndsTheWalkAndLeavesTheDocumentUnreleased)
{
    std::unique_ptr<Document> document = make_document();
    document->set_export_channels(0b11);
    PVNLib::ResultBitmapCache* failing = document->get_result_cache(1);
    PVNLib::ResultBitmapCache* after = document->get_result_cache(2);
    ASSERT_NE(failing, nullptr);
    ASSERT_NE(after, nullptr);
    // Closing the descriptor behind the cache's back makes the cache's own close fail later, which
    // is the failure this test needs.
    ASSERT_TRUE(ParvaneTest::close_scratch_descriptor(*failing));

    // rfind with position 0 can match only at the start, so a result of 0 means the message begins
    // with this text.
    EXPECT_EQ(message_of([&] { document->release(); }).rfind(L"::close(", 0), 0u);
    // The exchange is already gone although release threw. The failing cache counts as released,
    // the one after it was never reached, and the document's own count has not moved.
    EXPECT_EQ(document->get_data_exchange(), nullptr);
    EXPECT_EQ(failing->get_release_count(), 1u);
    EXPECT_EQ(after->get_release_count(), 0u);
    EXPECT_EQ(document->get_release_count(), 0u);

    document->release();
    EXPECT_EQ(after->get_release_count(), 1u);
    EXPECT_EQ(document->get_release_count(), 1u);
}

TEST_F(DocumentTest, NamesAndNotifications)
{
    std::unique_ptr<Document> document = make_document();
    Counter names;
    document->on_name_changed.subscribe(Zelk::Events::make_invoke_adapter(&names, &Counter::count));
    // The document already has this name from make_document, so no event is raised.
    document->set_name(L"Image");
    EXPECT_EQ(names.calls, 0);
    document->set_name(L"Other");
    EXPECT_EQ(names.calls, 1);
    // Muting holds back the event, not the change: the name becomes Third. The missed call is not
    // made up for after unmuting either, as the count is still 1 further down.
    document->on_name_changed.set_muted(true);
    document->set_name(L"Third");
    EXPECT_EQ(names.calls, 1);
    EXPECT_EQ(document->get_name(), L"Third");

    // Bound to an artboard, the artboard takes the name and the document keeps its own.
    PVN::XProject project(PVN::DocumentServices::get(), (services.temp_folder() + L"/Project"));
    auto* artboard = project.add_artboard(std::make_unique<PVN::Artboard>(&project, L"Sky"));
    // Cleared so that the modified flag checked at the end can come only from the steps after this
    // one.
    project.set_modified(false);
    document->on_name_changed.set_muted(false);
    document->set_artboard(artboard);
    // The new name is compared with the artboard's name Sky, not with the document's own Third, so
    // nothing is raised here, while Sea raises one event.
    document->set_name(L"Sky");
    EXPECT_EQ(names.calls, 1);
    document->set_name(L"Sea");
    EXPECT_EQ(names.calls, 2);
    EXPECT_EQ(artboard->get_name(), L"Sea");
    EXPECT_EQ(document->get_name(), L"Third");
    EXPECT_EQ(document->get_display_name(), L"Sea");
    EXPECT_TRUE(project.is_modified());
    document->release();
    project.release();
}

TEST_F(DocumentTest, AnArtboardDocumentTakesTheArtboardsImageAndSettings)
{
    PVN::XProject project(PVN::DocumentServices::get(), (services.temp_folder() + L"/Project"));
    auto* artboard = project.add_artboard(std::make_unique<PVN::Artboard>(&project, L"Canvas"));
    artboard->set_size(40, 30);
    artboard->set_settings({false, true, 1.5});
    artboard->replace_filter_id(L"other:1");
    // No exchange is handed over: the constructor makes one of the artboard's size, 40 by 30, with
    // its dithering off and its gamma of 1.5.
    Document document(*artboard);
    std::int32_t width = 0;
    std::int32_t height = 0;
    document.get_data_exchange()->get_image_size(width, height);
    EXPECT_EQ(width, 40);
    EXPECT_EQ(height, 30);
    EXPECT_FALSE(document.get_data_exchange()->get_shade().m_dither);
    EXPECT_DOUBLE_EQ(document.get_data_exchange()->get_gamma(), 1.5);
    EXPECT_EQ(document.get_display_name(), L"Canvas");

    // A filter whose id is not the artboard's leaves the artboard's binding alone.
    DocumentRender render(services, ParvaneTest::example_filter(L"gradients/FreeGradientLinear.pvxml"), 32, 32, 0);
    // This is the id held against the artboard's: lib:5 does not match other:1, so nothing is
    // bound. The render object only lends its filter here; the document under test is a separate
    // one.
    render.filter.set_offline_id(L"lib:5");
    document.create_rendering_manager(PVN::DocumentServices::get());
    document.set_filter(&render.filter);
    EXPECT_EQ(artboard->get_filter(), nullptr);
    EXPECT_EQ(artboard->get_filter_id(), L"other:1");
    artboard->replace_filter_id(L"lib:5");
    // The binding is made while a filter is being set, so after the artboard's id has changed the
    // filter is taken off and set once more.
    document.reset_filter();
    document.set_filter(&render.filter);
    EXPECT_EQ(artboard->get_filter(), &render.filter);
    document.release();
    project.release();
}

TEST_F(DocumentTest, RenderReadinessNeedsManagerStorageAndFilter)
{
    DocumentRender render(services, ParvaneTest::example_filter(L"gradients/FreeGradientLinear.pvxml"), 64, 64, 0);
    Document& document = *render.document;
    EXPECT_TRUE(document.is_render_ready());
    Counter filters;
    document.on_filter_changed.subscribe(Zelk::Events::make_invoke_adapter(&filters, &Counter::count));
    document.reset_filter();
    EXPECT_EQ(filters.calls, 1);
    EXPECT_FALSE(document.is_render_ready());
    document.set_filter(&render.filter);
    EXPECT_TRUE(document.is_render_ready());
    document.update_relative_size(false);
    EXPECT_DOUBLE_EQ(document.get_relative_size(), 1.0);
    // The filter was put back above, so readiness is lost here through the manager and the preview
    // storage, which go together.
    document.release_rendering();
    EXPECT_FALSE(document.is_render_ready());
    EXPECT_EQ(document.get_rendering_manager(), nullptr);
    EXPECT_EQ(document.get_preview_storage(), nullptr);
}

TEST_F(DocumentTest, ARefusedDataExchangeLeavesTheOldOneInUse)
{
    DocumentRender render(services, ParvaneTest::example_filter(L"gradients/FreeGradientLinear.pvxml"), 512, 512, 3);
    Document& document = *render.document;
    PVNLib::DataExchange* old = document.get_data_exchange();
    // Stop after the first block, with the rest still queued and rendering.
    render.stop_when = [](const PVNLib::RenderCompleteEventArgs&) { return true; };
    render.run();
    // A fast machine may finish the blocks before run returns. Nothing would then refuse the new
    // exchange, so the test is skipped and does not fail.
    if (document.get_rendering_manager()->is_rendering_complete())
        GTEST_SKIP() << "the render finished before the test could hold it";
    Counter changes;
    document.on_data_exchange_changed.subscribe(Zelk::Events::make_invoke_adapter(&changes, &Counter::count));
    // The refusal has to come before anything is altered: the old exchange stays in place and no
    // change event goes out.
    EXPECT_THROW(document.set_data_exchange(ParvaneTest::make_white_exchange(services.get_cache_storage(), 8, 8)),
                 Zelk::StateError);
    EXPECT_EQ(document.get_data_exchange(), old);
    EXPECT_EQ(changes.calls, 0);
    // Once stopped, the exchange changes.
    document.get_rendering_manager()->stop_rendering();
    document.set_data_exchange(ParvaneTest::make_white_exchange(services.get_cache_storage(), 8, 8));
    EXPECT_EQ(changes.calls, 1);
    EXPECT_NE(document.get_data_exchange(), old);
}

TEST_F(DocumentTest, ACloneTakesTheImageChannelsAndFlags)
{
    std::unique_ptr<Document> document = make_document(50, 40);
    document->set_export_channels(0b11);
    document->set_draft_mode(true);
    // Set to show a flag that the copy does not take over, unlike draft mode.
    document->set_in_export_run(true);
    document->get_channel_sets()[2].current = 4;
    std::unique_ptr<Document> copy = document->clone(L"Copy");
    EXPECT_EQ(copy->get_name(), L"Copy");
    EXPECT_EQ(copy->get_export_channels(), 0b11u);
    // The copy has the same channels but a cache and an exchange of its own, so releasing it first
    // leaves the original's untouched.
    EXPECT_NE(copy->get_result_cache(2), document->get_result_cache(2));
    EXPECT_TRUE(copy->is_draft_mode());
    EXPECT_FALSE(copy->is_in_export_run());
    EXPECT_EQ(copy->get_channel_sets()[2].current, 4u);
    EXPECT_NE(copy->get_data_exchange(), document->get_data_exchange());
    std::int32_t width = 0;
    std::int32_t height = 0;
    copy->get_data_exchange()->get_image_size(width, height);
    EXPECT_EQ(width, 50);
    copy->release();
    document->release();
}

} // namespace
