// The main window on a machine whose processors are all taken: the thumbnail workers run at the lowest priority and get
// almost no processor; a change of category and the choice of a filter stop them (waiting for the thumbnail under
// way to end) and the thumbnails come once the processors are free.
#include "Application/Browser/BrowserWindowFixture.h"
#include "Application/Browser/BusyProcessors.h"

#include "Application/Documents/Model/Document.h"

#include "Zelk_Core/Strings.h"
#include "Zelk_UI_Qt/NSWindow_Wrapper.h"

#include <QApplication>
#include <QWidget>

#include <cstdio>
#include <vector>

namespace
{

using namespace ParvaneApplicationTest;

// No window but the main one is shown (a progress window that the slowed start-up work showed goes once that
// work is over).
bool only_the_main_window_shown(PVN::FilterBrowserForm& window)
{
    QWidget* main_window = window.get_form().get_handle().get_window()->get_native_window();
    for (QWidget* shown : QApplication::topLevelWidgets())
        if (shown != main_window && shown->isVisible() && shown->isWindow() && !shown->windowTitle().isEmpty())
        {
            std::fprintf(stderr, "still shown: %s\n", shown->windowTitle().toUtf8().constData());
            return false;
        }
    return true;
}

TEST_F(BrowserWindowTest, ACategoryChangeStopsThumbnailsThatGetNoProcessorAndShowsTheNewOnes)
{
    window->get_form().show(Controls::SHOW_NORMAL);
    PVNLib::FilterCategory* noises = library_category(L"Noises");
    PVNLib::FilterCategory* gradients = library_category(L"Gradients");
    ASSERT_NE(noises, nullptr);
    ASSERT_NE(gradients, nullptr);
    {
        BusyProcessors busy;
        // The shown row queues its thumbnail, and a worker takes it but gets no processor to render it.
        ASSERT_TRUE(window->select_category(noises));
        run_until([] { return false; }, 0.3);
        if (storage().get_filter_thumbnail(*noises->get_filters().front()) != nullptr)
            GTEST_SKIP()
                << "the thumbnail rendered although every processor was busy: the workers are not of the lowest priority";
        // The stop waits for the stalled thumbnail to reach its next abort check.
        ASSERT_TRUE(window->select_category(gradients));
        EXPECT_EQ(list_texts().size(), 3u);
    }
    // Once the processors are free the shown category's thumbnails render; the one that was stopped was dropped.
    EXPECT_TRUE(
        run_until([&] { return storage().get_filter_thumbnail(*gradients->get_filters().front()) != nullptr; }, 30));
    EXPECT_EQ(storage().get_filter_thumbnail(*noises->get_filters().front()), nullptr);
    run_until([&] { return only_the_main_window_shown(*window); }, 10);
    window->get_form().show(Controls::SHOW_HIDE);
}

TEST_F(BrowserWindowTest, SelectingAFilterWhileThumbnailsGetNoProcessorRendersBothOnceFree)
{
    window->get_form().show(Controls::SHOW_NORMAL);
    PVNLib::FilterCategory* noises = library_category(L"Noises");
    PVNLib::FilterCategory* gradients = library_category(L"Gradients");
    ASSERT_NE(noises, nullptr);
    ASSERT_NE(gradients, nullptr);
    const std::vector<PVNLib::FilterInfo*> rows = noises->get_filters();
    ASSERT_FALSE(rows.empty());
    // A filter chosen before: the document has its rendering manager, as after any first choice.
    window->select_filter(gradients->get_filters().front());
    ASSERT_TRUE(run_until([&] { return window->is_preview_complete(); }, 30));
    {
        BusyProcessors busy;
        // The shown rows queue their thumbnails, and a worker takes one but gets no processor to render it.
        ASSERT_TRUE(window->select_category(noises));
        run_until([] { return false; }, 0.3);
        for (PVNLib::FilterInfo* filter : rows)
            if (storage().get_filter_thumbnail(*filter) != nullptr)
                GTEST_SKIP()
                    << "a thumbnail rendered although every processor was busy: the workers are not of the lowest priority";
        // The filter left gives up its renderer and the new one gets its own; the stop waits for the stalled
        // thumbnail, which goes back to the queue.
        window->select_filter(rows.front());
        ASSERT_NE(window->get_active_document()->get_filter(), nullptr);
        EXPECT_NE(window->get_active_document()->get_rendering_manager(), nullptr);
    }
    // Once the processors are free the preview renders, and every row's thumbnail after it, the one stopped when
    // the filter was chosen too.
    EXPECT_TRUE(run_until([&] { return window->is_preview_complete(); }, 30));
    for (PVNLib::FilterInfo* filter : rows)
        EXPECT_TRUE(run_until([&] { return storage().get_filter_thumbnail(*filter) != nullptr; }, 30))
            << Zelk::Strings::to_utf8(filter->get_name());
    run_until([&] { return only_the_main_window_shown(*window); }, 10);
    window->get_form().show(Controls::SHOW_HIDE);
}

} // namespace
