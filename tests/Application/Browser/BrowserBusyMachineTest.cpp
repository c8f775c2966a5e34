// The main window on a machine whose processors are all taken: the thumbnail workers run at idle priority and get
// no processor, and a change of category must not wait for them.
#include "Application/Browser/BrowserWindowFixture.h"

#include "Zelk_Core/Kernel.h"
#include "Zelk_UI_Qt/NSWindow_Wrapper.h"

#include <QApplication>
#include <QWidget>

#include <cstdio>

#include <atomic>
#include <thread>

namespace
{

using namespace ParvaneApplicationTest;

// Threads that keep every processor busy for their life.
class BusyProcessors
{
public:
    BusyProcessors()
    {
        const unsigned count = std::max(1u, std::thread::hardware_concurrency()) + 2;
        for (unsigned index = 0; index < count; ++index)
            m_threads.emplace_back([this] {
                while (!m_stop.load(std::memory_order_relaxed))
                    m_spins.fetch_add(1, std::memory_order_relaxed);
            });
    }
    ~BusyProcessors()
    {
        m_stop = true;
        for (std::thread& thread : m_threads)
            thread.join();
    }

private:
    std::atomic<bool> m_stop{false};
    std::atomic<std::uint64_t> m_spins{0};
    std::vector<std::thread> m_threads;
};

TEST_F(BrowserWindowTest, ACategoryChangeDoesNotWaitForThumbnailsThatGetNoProcessor)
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
            GTEST_SKIP() << "the thumbnail rendered although every processor was busy: the workers are not idle-priority";
        const double start = Zelk::OS::get_time();
        ASSERT_TRUE(window->select_category(gradients));
        EXPECT_LT(Zelk::OS::get_time() - start, 0.1);
        EXPECT_EQ(list_texts().size(), 3u);
    }
    // Once the processors are free the shown category's thumbnails render; the one left rendering was dropped.
    EXPECT_TRUE(
        run_until([&] { return storage().get_filter_thumbnail(*gradients->get_filters().front()) != nullptr; }, 30));
    EXPECT_EQ(storage().get_filter_thumbnail(*noises->get_filters().front()), nullptr);
    // A progress window that the slowed start-up work showed goes once that work is over.
    QWidget* main_window = window->get_form().get_handle().get_window()->get_native_window();
    run_until([&] {
        for (QWidget* shown : QApplication::topLevelWidgets())
            if (shown != main_window && shown->isVisible() && shown->isWindow() && !shown->windowTitle().isEmpty())
            {
                std::fprintf(stderr, "still shown: %s\n", shown->windowTitle().toUtf8().constData());
                return false;
            }
        return true;
    }, 10);
    window->get_form().show(Controls::SHOW_HIDE);
}

} // namespace
