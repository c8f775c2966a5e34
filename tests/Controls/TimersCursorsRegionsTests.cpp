#include "Controls/CursorWrapper.h"
#include "Controls/Region.h"
#include "Controls/TimerWrapper.h"
#include "Controls/WindowProgressIndicator.h"
#include "Zelk_Core/Exception.h"
#include "Zelk_UI_Qt/NSCursor_Wrapper.h"

#include <QCoreApplication>
#include <QElapsedTimer>
#include <QImage>
#include <QTemporaryDir>
#include <QThread>

#include <gtest/gtest.h>

#include <atomic>
#include <cmath>
#include <memory>
#include <thread>

using namespace Controls;

namespace
{

struct TickCounter
{
    int ticks = 0;
    TimerWrapper* sender = nullptr;
    std::unique_ptr<TimerWrapper>* own = nullptr;
    void on_tick(const TimerEventArgs& arguments)
    {
        ++ticks;
        sender = arguments.sender;
        if (own)
        { // releases and destroys its own timer
            (*own)->release();
            own->reset();
        }
    }
};

void pump_for(int milliseconds)
{
    QElapsedTimer clock;
    clock.start();
    while (clock.elapsed() < milliseconds)
        QCoreApplication::processEvents(QEventLoop::AllEvents, 5);
}

std::vector<Zelk::NativeRect> rects_of(const Region& region)
{
    return region.get_native_region()->get_rects();
}

} // namespace

TEST(TimerWrapperTest, TicksWithItsSenderAndMutingSkipsTicksWithoutStopping)
{
    TimerWrapper timer(NativeHandle(), 111, 10);
    Zelk::ReleaseGuard guard(timer);
    EXPECT_EQ(timer.get_identifier(), 111u);
    TickCounter counter;
    timer.timer_event.set_handler(Zelk::Events::make_invoke_adapter(&counter, &TickCounter::on_tick));
    timer.timer_event.set_suppressed(true);
    pump_for(60);
    EXPECT_EQ(counter.ticks, 0);
    EXPECT_TRUE(timer.is_installed());
    timer.timer_event.set_suppressed(false);
    pump_for(60);
    EXPECT_GE(counter.ticks, 2);
    EXPECT_EQ(counter.sender, &timer);
    guard.release();
    EXPECT_FALSE(timer.is_installed());
}

TEST(TimerWrapperTest, AHandlerMayDestroyItsOwnTimer)
{
    auto timer = std::make_unique<TimerWrapper>(NativeHandle(), 1, 5);
    TickCounter counter;
    counter.own = &timer;
    timer->timer_event.set_handler(Zelk::Events::make_invoke_adapter(&counter, &TickCounter::on_tick));
    pump_for(60);
    EXPECT_EQ(counter.ticks, 1);
    EXPECT_EQ(timer, nullptr);
}

TEST(TimerWrapperTest, ATimerMadeOnAWorkerThreadTicksOnTheMainLoop)
{
    std::unique_ptr<TimerWrapper> timer;
    struct ThreadOfTicks
    {
        std::atomic<int> ticks = 0;
        std::atomic<bool> on_main_thread = true;
        void on_tick(const TimerEventArgs&)
        {
            ++ticks;
            if (QThread::currentThread() != QCoreApplication::instance()->thread())
                on_main_thread = false;
        }
    } recorder;
    std::thread worker([&] {
        timer = std::make_unique<TimerWrapper>(NativeHandle(), 7, 5);
        timer->timer_event.set_handler(Zelk::Events::make_invoke_adapter(&recorder, &ThreadOfTicks::on_tick));
    });
    worker.join();
    ASSERT_NE(timer, nullptr);
    EXPECT_TRUE(timer->is_installed());
    // Generous guard against a timer that never ticks.
    QElapsedTimer guard;
    guard.start();
    while (recorder.ticks < 2 && guard.elapsed() < 10000)
        QCoreApplication::processEvents(QEventLoop::AllEvents, 5);
    EXPECT_GE(recorder.ticks, 2);
    EXPECT_TRUE(recorder.on_main_thread);
    timer->release();
    timer.reset();

    // Made and released on a worker thread: no tick reaches the released timer.
    std::thread other([&] {
        TimerWrapper quick(NativeHandle(), 8, 1);
        quick.timer_event.set_handler(Zelk::Events::make_invoke_adapter(&recorder, &ThreadOfTicks::on_tick));
        quick.release();
    });
    other.join();
    const int before = recorder.ticks;
    pump_for(30);
    EXPECT_EQ(recorder.ticks, before);
}

TEST(CursorWrapperTest, TakesTheDoubleDensityTwinAsASecondPictureOfTheSameSize)
{
    QTemporaryDir folder;
    QImage picture(8, 6, QImage::Format_RGB32);
    picture.fill(Qt::black);
    ASSERT_TRUE(picture.save(folder.filePath(QStringLiteral("hand.bmp"))));
    const std::wstring path = folder.filePath(QStringLiteral("hand")).toStdWString();
    {
        CursorWrapper cursor(path, 2, 3);
        Zelk::ReleaseGuard guard(cursor);
        ASSERT_NE(cursor.get_cursor(), nullptr);
        ASSERT_EQ(cursor.get_cursor()->get_picture_sizes().size(), 1u);
    }
    ASSERT_TRUE(picture.scaled(16, 12).save(folder.filePath(QStringLiteral("hand@2x.bmp"))));
    CursorWrapper cursor(path, 2, 3);
    Zelk::ReleaseGuard guard(cursor);
    ASSERT_EQ(cursor.get_cursor()->get_picture_sizes().size(), 2u);
    for (const Zelk::NativeSize& size : cursor.get_cursor()->get_picture_sizes())
        EXPECT_TRUE(size.width == 8 && size.height == 6) << size.width << " x " << size.height;
    EXPECT_TRUE(cursor.get_cursor()->get_hot_spot().x == 2 && cursor.get_cursor()->get_hot_spot().y == 3);
    EXPECT_FALSE(cursor.get_cursor()->is_standard());
    guard.release();
    EXPECT_EQ(cursor.get_cursor(), nullptr);

    const std::wstring missing = folder.filePath(QStringLiteral("missing")).toStdWString();
    EXPECT_THROW(CursorWrapper(missing, 0, 0), Zelk::Exception);
}

TEST(CursorWrapperTest, SystemCursorsByIndex)
{
    EXPECT_EQ(Utils::get_system_cursor(0)->get_shape(), Zelk::CURSOR_ARROW);
    EXPECT_EQ(Utils::get_system_cursor(1)->get_shape(), Zelk::CURSOR_POINTING_HAND);
    EXPECT_EQ(Utils::get_system_cursor(3)->get_shape(), Zelk::CURSOR_RESIZE_LEFT_RIGHT);
    EXPECT_EQ(Utils::get_system_cursor(4)->get_shape(), Zelk::CURSOR_RESIZE_UP_DOWN);
    EXPECT_EQ(Utils::get_system_cursor(5)->get_shape(), Zelk::CURSOR_RESIZE_UP_DOWN);
    EXPECT_EQ(Utils::get_system_cursor(6)->get_shape(), Zelk::CURSOR_RESIZE_LEFT_RIGHT);
    for (int index : {2, -1, 7})
        EXPECT_EQ(Utils::get_system_cursor(index), nullptr);
    Utils::apply_cursor(*Utils::get_system_cursor(1));
    EXPECT_TRUE(Utils::get_current_cursor().same_as(*Utils::get_system_cursor(1)));
    Utils::apply_cursor(*Utils::get_system_cursor(0));
}

TEST(ControlRegionTest, ExcludeCutsStripsAndReportsWhatIsLeft)
{
    Region region(0, 0, 100, 100);
    EXPECT_TRUE(region.exclude(Region(0, 0, 100, 40)));
    ASSERT_EQ(rects_of(region).size(), 1u);
    EXPECT_EQ(rects_of(region)[0], (Zelk::NativeRect{0, 40, 100, 60}));
    EXPECT_FALSE(region.exclude(Region(0, 0, 100, 100)));
    EXPECT_TRUE(region.is_empty());

    Region middle(0, 0, 100, 100);
    EXPECT_TRUE(middle.exclude(Region(40, 40, 60, 60)));
    const auto parts = rects_of(middle);
    ASSERT_EQ(parts.size(), 4u);
    EXPECT_EQ(parts[2], (Zelk::NativeRect{0, 0, 40, 100})); // side strips span the full height
    EXPECT_EQ(parts[3], (Zelk::NativeRect{60, 0, 40, 100}));
}

TEST(ControlRegionTest, IntersectUniteAndBounds)
{
    Region region(10, 10, 20, 20);
    EXPECT_TRUE(region.intersect(Region(0, 0, 50, 50)));
    EXPECT_EQ(rects_of(region).size(), 1u);
    Region empty;
    EXPECT_FALSE(empty.intersect(Region(0, 0, 50, 50)));
    const Zelk::Graphics::Rect none = empty.get_bounds();
    EXPECT_TRUE(std::isinf(none.left.get_value()) && none.left > 0 && std::isinf(none.bottom.get_value()));

    empty.unite(Region(5, 5, 10, 10));
    // An empty region has no outline of its own; once united it has the added rectangle's, so that clipping to
    // it keeps that rectangle instead of clipping everything away.
    EXPECT_EQ(empty.get_native_region()->get_outline().get_bounding_box(), (Zelk::NativeRect{5, 5, 5, 5}));
    region.unite(empty);
    const Zelk::Graphics::Rect bounds = region.get_bounds();
    EXPECT_EQ(bounds.left, 5.0);
    EXPECT_EQ(bounds.bottom, 20.0);
    EXPECT_FALSE(region.intersect(Region(30, 30, 40, 40)));

    Region rounded(0, 0, 10, 4, 20, 20);
    EXPECT_EQ(rounded.get_native_region()->get_path()->get_figures()[0].radius_y, 2.0);
}

TEST(ControlRegionTest, CopiesOfAnUpdateRegionOutliveIt)
{
    auto update = std::make_unique<Zelk::CGPath_Wrapper>(0, 0, 30, 20);
    Region painted(*update, false);
    EXPECT_FALSE(painted.owns_native_region());
    EXPECT_EQ(painted.get_native_region(), update.get());
    Region kept(painted);
    Region assigned;
    assigned = painted;
    update.reset(); // the paint handler returns
    EXPECT_TRUE(kept.owns_native_region());
    EXPECT_TRUE(assigned.owns_native_region());
    EXPECT_EQ(kept.get_bounds().right, 30.0);
    EXPECT_EQ(assigned.get_bounds().bottom, 20.0);
}

TEST(WindowProgressIndicatorTest, OneInstanceWhoseOperationsDoNothing)
{
    auto& indicator = Utils::WindowProgressIndicator::get_instance();
    EXPECT_EQ(&indicator, &Utils::WindowProgressIndicator::get_instance());
    indicator.set_progress(NativeHandle(), 50);
    indicator.set_state(NativeHandle(), 1);
}
