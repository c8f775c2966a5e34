#include "Application/Documents/Model/DocumentServices.h"
#include "Application/Documents/Fetching/FetchingManager.h"
#include "Application/Documents/Model/Artboard.h"
#include "Application/Documents/Model/XProject.h"
#include "Application/Documents/Rendering/PreviewRenderingStorage.h"
#include "Application/Documents/Views/DocumentView.h"

#include "../DocumentRender.h"
#include "../DocumentTestServices.h"

#include "Controls/Form.h"
#include "Controls/Preview/FilterPreview.h"

#include "PVNLib/Graph/Loop.h"
#include "PVNLib/Graph/Renderer.h"
#include "PVNLibComponents/Scripts/ScriptErrors.h"

// Qt's headers come after the engine's, whose members Qt's keywords would rename.
#include "support/ControlEvents.h"
#include "support/PreviewCursorImages.h"
#include "support/QtTestApplication.h"

#include <gtest/gtest.h>

#include <chrono>
#include <filesystem>
#include <functional>
#include <memory>
#include <set>
#include <string>

#include <unistd.h>

namespace
{

using ParvaneTest::RecordingNotifyManager;
using PVN::DocumentView;

class EventCounter
{
public:
    void view(const PVN::DocumentViewEventArgs&) { ++views; }
    void progress(const PVN::DocumentViewProgressEventArgs& arguments)
    {
        ++states;
        last_percent = arguments.percent;
        last_finished = arguments.finished;
        // The view's rendering ends with (100, finished): the test's loop stops there.
        if (environment != nullptr && arguments.finished)
            environment->stop();
    }
    Zelk::OS::Environment* environment = nullptr;
    int views = 0;
    int states = 0;
    int last_percent = -1;
    bool last_finished = false;
};

class DocumentViewTest : public ::testing::Test
{
protected:
    DocumentViewTest()
    {
        ZelkQtTests::application();
        services.resource_folder =
            ParvaneTest::write_preview_cursor_images(std::filesystem::path(services.temp_folder()) / "cursors");
        form = std::make_unique<Controls::Form>(&services.get_environment());
        form->set_bounds({20, 20, 720, 520});
        form->show(Controls::SHOW_NORMAL);
    }
    ~DocumentViewTest() override
    {
        // The views go before their documents, as the application closes tabs before it frees documents.
        if (render && render->document->get_rendering_manager() != nullptr &&
            render->document->get_rendering_manager()->has_rendering_storage())
            render->document->get_rendering_manager()->stop_rendering();
        form->show(Controls::SHOW_HIDE);
        form->release();
        render.reset();
    }

    DocumentView* make_view(DocumentView* replaced = nullptr)
    {
        if (!render)
            render = std::make_unique<ParvaneTest::DocumentRender>(
                services, ParvaneTest::example_filter(L"gradients/FreeGradientLinear.pvxml"), 256, 256, 2);
        return new DocumentView(form.get(), services, render->document.get(), nullptr, &header_height, replaced);
    }
    RecordingNotifyManager& notices(DocumentView& view)
    {
        return *static_cast<RecordingNotifyManager*>(view.get_notify_manager());
    }
    // Starts a loading and runs the environment and Qt's events until the view's notice shows, for up to a
    // generous bound: a loaded machine or a sanitizer build can hold Qt's timers back well past their time, so
    // that a run of fixed length may end before the timer's turn. Returns the seconds from the start until the
    // notice showed, or a negative number when it never did.
    double seconds_until_notice(DocumentView& view, RecordingNotifyManager& board, const wchar_t* id)
    {
        const auto start = std::chrono::steady_clock::now();
        const auto elapsed = [&] {
            return std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count();
        };
        view.start_preset_images_loading();
        while (board.find(id) == nullptr)
        {
            if (elapsed() > 60)
                return -1;
            ParvaneTest::run_environment(services.get_environment(), 0.05, true);
        }
        return elapsed();
    }
    void raise_render_exception(const Zelk::Exception& error)
    {
        PVNLib::RenderExceptionEventArgs arguments(error, PVNLib::RenderingStorage::QueueItem());
        render->document->get_rendering_manager()->m_render_exception_event.raise(arguments);
    }

    ParvaneTest::DocumentTestServices services{4};
    std::unique_ptr<Controls::Form> form;
    std::unique_ptr<ParvaneTest::DocumentRender> render;
    double header_height = 31;
};

TEST(DocumentViewTexts, ElapsedTimes)
{
    struct Case
    {
        double seconds;
        const wchar_t* text;
    };
    const Case cases[] = {{59.999, L"60.00 seconds."},
                          {12.5, L"12.50 seconds."},
                          {3725.4, L"1 hour 2 minutes 5 seconds."},
                          {7260, L"2 hours 1 minute 0 seconds."},
                          {3600, L"1 hour 0 seconds."},
                          {61, L"1 minute 1 seconds."}};
    for (const Case& c : cases)
        EXPECT_EQ(DocumentView::format_elapsed_time(c.seconds), c.text) << c.seconds;
}

TEST_F(DocumentViewTest, APlacedViewRendersAndReportsItsStates)
{
    DocumentView* view = make_view();
    const Controls::ControlRect bounds = view->get_bounds();
    EXPECT_EQ(bounds.top, 39 + header_height);
    EXPECT_EQ(bounds.right, form->get_bounds().width() - 8);
    EXPECT_EQ(bounds.bottom, bounds.top + form->get_client_bounds().height() - 2 - (45 + 39 + header_height));
    EventCounter counter;
    counter.environment = &services.get_environment();
    view->on_render_state_changed.subscribe(Zelk::Events::make_invoke_adapter(&counter, &EventCounter::progress));
    view->prepare_rendering(2);
    render->document->get_preview_storage()->set_export_channels(render->channels);
    render->document->get_rendering_manager()->start_rendering();
    services.get_environment().run();
    EXPECT_EQ(counter.last_percent, 100);
    EXPECT_TRUE(counter.last_finished);
    EXPECT_EQ(view->get_current_pass(), -1);
    view->show_rendering_complete_notice();
    ASSERT_NE(notices(*view).find(L"TimingMessageID"), nullptr);
    EXPECT_NE(notices(*view).find(L"TimingMessageID")->text.find(L"Elapsed time: "), std::wstring::npos);

    // Source image copies run until the manager is idle.
    view->get_fetching_manager()->start();
    // Waited for in short slices, up to a generous bound (sanitizer builds run many times slower). Qt's
    // paint queue is not pumped: its threaded raster fills synchronise through futexes ThreadSanitizer
    // cannot see, and painting is not what this step checks.
    for (int slice = 0; slice < 300 && !(view->get_fetching_manager()->is_idle() && view->source_fetched); ++slice)
        ParvaneTest::run_environment(services.get_environment(), 0.1, false);
    EXPECT_TRUE(view->get_fetching_manager()->is_idle());
    EXPECT_TRUE(view->source_fetched);
}

TEST_F(DocumentViewTest, RenderErrorsShowOneNoticePerKind)
{
    DocumentView* view = make_view();
    view->prepare_rendering(0);
    EventCounter counter;
    view->on_render_state_changed.subscribe(Zelk::Events::make_invoke_adapter(&counter, &EventCounter::progress));
    view->on_render_failed.subscribe(Zelk::Events::make_invoke_adapter(&counter, &EventCounter::view));
    RecordingNotifyManager& board = notices(*view);

    // Not a failure of the filter's content: no notice, no event.
    services.messages.clear();
    raise_render_exception(Zelk::RuntimeError(L"Something else."));
    EXPECT_TRUE(board.messages.empty());
    EXPECT_EQ(counter.states, 0);

    raise_render_exception(PVNLib::LuaRuntimeError(L"bad script", L"script"));
    raise_render_exception(PVNLib::LuaRuntimeError(L"bad again", L"script"));
    ASSERT_EQ(board.messages.count(L"EditFilter"), 1u);
    EXPECT_EQ(board.messages.at(L"EditFilter").size(), 1u);
    EXPECT_NE(board.find(L"EditFilter")->text.find(L"A script error occurred during the rendering."),
              std::wstring::npos);
    EXPECT_EQ(counter.states, 2);
    EXPECT_EQ(counter.views, 2);
    EXPECT_TRUE(counter.last_finished);

    raise_render_exception(PVNLib::IncorrectLoopOrderError(L"loop"));
    raise_render_exception(PVNLib::LoopRuntimeError(L"loop", 10));
    EXPECT_EQ(board.messages.at(L"LoopErrorMessageID").size(), 1u);
    EXPECT_NE(board.find(L"LoopErrorMessageID")->text.find(L"Incorrect loop nesting order detected."),
              std::wstring::npos);
    raise_render_exception(PVNLib::LuaPermissionError(L"script"));
    EXPECT_TRUE(board.has_message(L"UnsafeScriptMessageID"));

    // Closing the rendering removes the script and loop notices and keeps the unsafe-script one.
    view->close_rendering();
    EXPECT_FALSE(board.has_message(L"EditFilter"));
    EXPECT_FALSE(board.has_message(L"LoopErrorMessageID"));
    EXPECT_TRUE(board.has_message(L"UnsafeScriptMessageID"));
}

// A script failure that a stop collects from the workers it aborts ends with that stop: the view tells it and
// reports the failed render without stopping the manager a second time from inside the first stop, which the
// manager refuses ("Unable to stop rendering manager ... while its workers are being aborted.").
TEST_F(DocumentViewTest, ARenderFailureCollectedByAStopEndsWithThatStop)
{
    DocumentView* view = make_view();
    view->prepare_rendering(0);
    EventCounter counter;
    view->on_render_failed.subscribe(Zelk::Events::make_invoke_adapter(&counter, &EventCounter::view));
    PVNLib::RenderingManager& manager = *render->document->get_rendering_manager();
    render->document->get_preview_storage()->set_export_channels(render->channels);

    // The first result the stop collects stands for a worker whose script failed.
    struct FailingResult
    {
        void on_complete(const PVNLib::RenderCompleteEventArgs&)
        {
            if (armed && raised++ == 0)
                fail();
        }
        std::function<void()> fail;
        bool armed = false;
        int raised = 0;
    } failing;
    failing.fail = [&] { raise_render_exception(PVNLib::LuaRuntimeError(L"bad script", L"script")); };
    manager.m_render_complete_event.subscribe(Zelk::Events::make_invoke_adapter(&failing, &FailingResult::on_complete));
    manager.start_rendering();
    ASSERT_GT(manager.get_rendering_threads_counter(), 0);
    failing.armed = true;
    std::wstring refusal;
    try
    {
        manager.stop_rendering();
    }
    catch (const Zelk::Exception& error)
    {
        refusal = error.get_message();
    }
    failing.armed = false;
    ASSERT_EQ(failing.raised >= 1, true) << "the stop collected no result";
    EXPECT_EQ(refusal, L"");
    EXPECT_TRUE(notices(*view).has_message(L"EditFilter"));
    EXPECT_EQ(counter.views, 1);
    EXPECT_EQ(manager.get_rendering_threads_counter(), 0);
    EXPECT_TRUE(render->document->get_preview_storage()->is_queue_empty());
}

TEST_F(DocumentViewTest, PresetImageNoticesFollowTheLoading)
{
    // The notices' delays run on Qt's timers; the window is hidden, since nothing here is painted.
    form->show(Controls::SHOW_HIDE);
    DocumentView* view = make_view();
    view->prepare_rendering(0);
    RecordingNotifyManager& board = notices(*view);
    PVNLib::RenderingManager& manager = *render->document->get_rendering_manager();
    const auto process = [&](int done, int total) {
        PVNLib::PresetImagesLoadingProcessEventArgs arguments(&manager, L"/pictures/wood.png", L"", done, total);
        manager.m_preset_images_loading_process_event.raise(arguments);
    };
    // The failures come with the end of the loading: the error reports alone change nothing.
    const auto complete = [&](std::set<std::wstring> failed) {
        for (const std::wstring& file : {std::wstring(L"/pictures/reported.png")})
        {
            PVNLib::PresetImagesLoadingErrorEventArgs error(&manager, file, file);
            manager.m_preset_images_loading_error_event.raise(error);
        }
        PVNLib::PresetImagesLoadingCompleteEventArgs arguments(&manager, {}, failed);
        manager.m_preset_images_loading_complete_event.raise(arguments);
    };

    // Finished before the notice's delay: no notice at all.
    view->start_preset_images_loading();
    process(1, 8);
    EXPECT_FALSE(board.has_message(L"PresetImagesLoadingMessageID"));
    complete({});
    EXPECT_FALSE(board.has_message(L"PresetImagesLoadingMessageID"));

    // One error before the delay: the error notice at once, closable.
    view->start_preset_images_loading();
    complete({L"/pictures/missing.jpg"});
    ASSERT_NE(board.find(L"PresetImagesLoadingMessageID"), nullptr);
    EXPECT_NE(board.find(L"PresetImagesLoadingMessageID")->text.find(L"Error loading missing.jpg."),
              std::wstring::npos);
    EXPECT_TRUE(board.find(L"PresetImagesLoadingMessageID")->closable);

    // After the delay (not before it) the waiting notice shows the progress, rounded half to even. (The manager
    // has no images to load and reports the end at once: that report is held back here.)
    manager.m_preset_images_loading_complete_event.set_muted(true);
    ASSERT_GE(seconds_until_notice(*view, board, L"PresetImagesLoadingMessageID"), 0.9);
    manager.m_preset_images_loading_complete_event.set_muted(false);
    EXPECT_FALSE(board.find(L"PresetImagesLoadingMessageID")->closable);
    process(1, 8);
    EXPECT_NE(board.find(L"PresetImagesLoadingMessageID")->text.find(L" 12 % - wood.png"), std::wstring::npos);
    process(3, 8);
    EXPECT_NE(board.find(L"PresetImagesLoadingMessageID")->text.find(L" 38 % - wood.png"), std::wstring::npos);
    process(0, 0);
    complete({L"a.png", L"b.png"});
    EXPECT_NE(board.find(L"PresetImagesLoadingMessageID")->text.find(L"2 errors occured."), std::wstring::npos);

    // A notice closed meanwhile (a click, in the application) is not written to again; the errors at the end
    // come in a new one.
    manager.m_preset_images_loading_complete_event.set_muted(true);
    ASSERT_GE(seconds_until_notice(*view, board, L"PresetImagesLoadingMessageID"), 0.9);
    manager.m_preset_images_loading_complete_event.set_muted(false);
    board.messages.erase(L"PresetImagesLoadingMessageID");
    process(5, 8);
    EXPECT_EQ(board.find(L"PresetImagesLoadingMessageID"), nullptr);
    complete({L"/pictures/missing.jpg"});
    ASSERT_NE(board.find(L"PresetImagesLoadingMessageID"), nullptr);
    EXPECT_NE(board.find(L"PresetImagesLoadingMessageID")->text.find(L"Error loading missing.jpg."),
              std::wstring::npos);
}

TEST_F(DocumentViewTest, AReplacingViewKeepsTheOldOnesPlaceAndValues)
{
    DocumentView* first = make_view();
    first->set_bounds({5, 60, 600, 400});
    first->get_preview()->set_zoom(2);
    first->get_preview()->set_view_mode(Controls::FilterPreview::VIEW_SPLIT);
    first->filter_id = L"lib:9";
    first->list_position = 12.5;
    first->browser_value = 77;
    first->browser_flag = true;
    DocumentView* second = make_view(first);
    EXPECT_EQ(second->get_bounds(), first->get_bounds());
    EXPECT_EQ(second->get_preview()->get_zoom_factor(), 2);
    EXPECT_EQ(second->get_preview()->get_view_mode(), Controls::FilterPreview::VIEW_SPLIT);
    EXPECT_EQ(second->filter_id, L"lib:9");
    EXPECT_EQ(second->list_position, 12.5);
    EXPECT_EQ(second->browser_value, 77u);
    EXPECT_TRUE(second->browser_flag);

    // A zoom while nothing renders and nothing is fetched changes the zoom and tells the owner.
    EventCounter counter;
    second->on_zoom_changed.subscribe(Zelk::Events::make_invoke_adapter(&counter, &EventCounter::view));
    second->get_preview()->set_zoom(4);
    EXPECT_EQ(counter.views, 1);
    EXPECT_TRUE(second->get_fetching_manager()->is_idle());
}

// A tab's view goes before its document (a closed or replaced tab): the document's later changes reach no freed view.
TEST_F(DocumentViewTest, AReleasedViewNoLongerHearsItsDocument)
{
    DocumentView* view = make_view();
    ASSERT_TRUE(render->document->on_filter_changed.is_subscribed());
    ASSERT_TRUE(render->document->on_data_exchange_changed.is_subscribed());
    view->release();
    delete view;
    EXPECT_FALSE(render->document->on_filter_changed.is_subscribed());
    EXPECT_FALSE(render->document->on_data_exchange_changed.is_subscribed());
}

TEST_F(DocumentViewTest, AFilterGoneFromTheLibraryLeavesTheArtboardUnbound)
{
    PVN::XProject project(PVN::DocumentServices::get(), services.temp_folder() + L"/Project");
    PVN::Artboard* artboard = project.add_artboard(std::make_unique<PVN::Artboard>(&project, L"Sky"));
    DocumentView* view = make_view();
    view->prepare_rendering(0);
    render->filter.set_offline_id(L"lib:3");
    artboard->replace_filter_id(L"lib:3");
    render->document->set_artboard(artboard);
    render->document->set_filter(&render->filter);
    EXPECT_EQ(view->filter_id, L"lib:3");
    EXPECT_EQ(artboard->get_filter(), &render->filter);

    // Found again (the same filter): the binding stays and the image shows.
    view->apply_filter_lookup(&render->filter, nullptr);
    EXPECT_EQ(artboard->get_filter(), &render->filter);
    EXPECT_EQ(view->get_preview()->get_preview_mode(), Controls::FilterPreview::PREVIEW_IMAGE);

    // Gone: the rendering closes, the document and the artboard forget the filter, the message shows.
    view->apply_filter_lookup(nullptr, nullptr);
    EXPECT_EQ(render->document->get_filter(), nullptr);
    EXPECT_FALSE(render->document->is_render_ready());
    EXPECT_EQ(artboard->get_filter(), nullptr);
    EXPECT_EQ(artboard->get_filter_id(), L"");
    EXPECT_EQ(view->filter_id, L"");
    EXPECT_EQ(view->get_preview()->get_preview_mode(), Controls::FilterPreview::PREVIEW_BLANK);

    // A filter chosen afterwards (from the new library) shows its image again.
    render->document->set_artboard(nullptr);
    render->document->create_rendering_manager(PVN::DocumentServices::get());
    render->document->set_filter(&render->filter);
    EXPECT_EQ(view->filter_id, L"lib:3");
    EXPECT_EQ(view->get_preview()->get_preview_mode(), Controls::FilterPreview::PREVIEW_IMAGE);
    project.release();
}

} // namespace
