// A notification strip over a form on the offscreen platform, its timers stepped by hand: positions in the
// column, one collapse at a time with the others rising in step, messages held back and closes waiting for
// the running collapse.
#include "Application/Notify/NotifyLayout.h"
#include "Application/Notify/NotifyManager.h"
#include "Application/Notify/NotifyMessageControl.h"

#include "Application/DialogTestSupport.h"

#include "Controls/BitmapWrapper.h"
#include "Controls/Form.h"
#include "Controls/SystemColors.h"
#include "Zelk_UI_Qt/NSView_Wrapper.h"

#include "support/ControlEvents.h"

#include <QWidget>

#include <gtest/gtest.h>

#include <array>
#include <chrono>
#include <cmath>

namespace
{

using namespace ParvaneApplicationTest;
using PVN::NotifyLayout;
using PVN::NotifyMessageControl;

TEST(NotifyLayout, RiseOfTheEightStepsAndTheShrinkingHeight)
{
    EXPECT_NEAR(NotifyLayout::get_rise(1), 12.876, 0.001);
    EXPECT_DOUBLE_EQ(NotifyLayout::get_rise(8), 66);
    double previous = 0;
    for (int step = 1; step <= 8; ++step)
    {
        EXPECT_GT(NotifyLayout::get_rise(step), previous);
        previous = NotifyLayout::get_rise(step);
    }
    // The message itself stops shrinking after the fourth step.
    EXPECT_GT(NotifyLayout::get_height(4), 0);
    EXPECT_LE(NotifyLayout::get_height(5), 0);
}

class NotifyManagerTest : public ApplicationFixture
{
protected:
    void SetUp() override
    {
        ApplicationFixture::SetUp();
        form = std::make_unique<Controls::Form>(&application->get_environment());
        form->set_client_rect({0, 0, 600, 500});
        form->show(Controls::SHOW_NORMAL);
        strip =
            std::make_unique<PVN::NotifyManager>(application->get_environment(), form.get(), Zelk::NativePoint{12, 40});
    }
    void TearDown() override
    {
        strip->release();
        strip.reset();
        // A top-level form is hidden by its owner before it is released.
        form->show(Controls::SHOW_HIDE);
        form->release();
        form.reset();
        ApplicationFixture::TearDown();
    }
    void dispatch() { dispatch_posted_events(application->get_environment()); }
    // The collapse of the message to its end: eight steps and the final tick.
    void collapse(NotifyMessageControl* message)
    {
        for (int tick = 0; tick <= NotifyLayout::ANIMATION_STEPS; ++tick)
        {
            message->animate();
            dispatch();
        }
    }
    std::vector<double> tops() const
    {
        std::vector<double> values;
        for (const NotifyMessageControl* message : strip->get_shown())
            values.push_back(message->get_position().y);
        return values;
    }

    std::unique_ptr<Controls::Form> form;
    std::unique_ptr<PVN::NotifyManager> strip;
};

TEST_F(NotifyManagerTest, MessagesStackAndTheOthersRiseWhenOneCollapses)
{
    NotifyMessageControl* first = strip->add_message(L"Loading images...", L"loading", -1);
    NotifyMessageControl* second = strip->add_message(L"Second", L"second", -1);
    strip->add_message(L"Third", L"third", 10000);
    EXPECT_EQ(tops(), (std::vector<double>{40, 106, 172}));
    EXPECT_TRUE(first->is_visible());

    strip->close_first_message();
    EXPECT_TRUE(strip->is_suspended());
    EXPECT_TRUE(second->is_busy());
    EXPECT_FALSE(strip->has_message(L"loading"));
    EXPECT_FALSE(strip->has_message(L"second"));
    first->animate();
    dispatch();
    EXPECT_NEAR(second->get_position().y, 106 - NotifyLayout::get_rise(1), 1e-9);
    for (int tick = 1; tick <= NotifyLayout::ANIMATION_STEPS; ++tick)
    {
        first->animate();
        dispatch();
    }
    EXPECT_EQ(tops(), (std::vector<double>{40, 106}));
    EXPECT_FALSE(strip->is_suspended());
    EXPECT_TRUE(strip->has_message(L"second"));
    EXPECT_EQ(strip->count_messages(L"loading"), 0u);
}

TEST_F(NotifyManagerTest, MessagesAddedDuringACollapseWaitAndPendingClosesFollow)
{
    NotifyMessageControl* first = strip->add_message(L"First", L"a", -1);
    NotifyMessageControl* second = strip->add_message(L"Second", L"b", 10000);
    first->close();
    NotifyMessageControl* late = strip->add_message(L"Late", L"c", -1);
    EXPECT_FALSE(late->is_visible());
    EXPECT_TRUE(strip->has_message(L"c"));
    // The second's timeout elapses while it is moved: its close waits for the running collapse.
    second->on_timeout();
    EXPECT_TRUE(second->is_close_pending());
    EXPECT_FALSE(second->is_closing());
    collapse(first);
    // The second collapses at once; the late message waits for that collapse too.
    EXPECT_TRUE(second->is_closing());
    EXPECT_EQ(strip->get_queued().size(), 1u);
    collapse(second);
    ASSERT_EQ(strip->get_shown().size(), 1u);
    EXPECT_EQ(strip->get_shown().front(), late);
    EXPECT_TRUE(late->is_visible());
    EXPECT_EQ(tops(), (std::vector<double>{40}));
}

TEST_F(NotifyManagerTest, ClosesOfAClosingMessageAndUnknownIdsChangeNothing)
{
    NotifyMessageControl* only = strip->add_message(L"Only", L"a", -1);
    strip->remove_message(L"nothing");
    EXPECT_EQ(strip->get_shown().size(), 1u);
    only->close();
    only->close();
    EXPECT_TRUE(only->is_close_pending());
    EXPECT_EQ(only->get_animation_step(), 0);
    strip->set_origin({12, 40});
    collapse(only);
    EXPECT_TRUE(strip->get_shown().empty());
}

// The timers themselves, on the real event loop: the timeout closes the message, the animation timer collapses
// it, and the message below rises into its place.
TEST_F(NotifyManagerTest, ATimedMessageGoesByItsOwnTimersAndTheNextOneRises)
{
    strip->add_message(L"Soon gone", L"timed", 30);
    NotifyMessageControl* stays = strip->add_message(L"Stays", L"stays", -1);
    // A guard against a hang only: the timeout is 30 ms, the collapse nine ticks of 5 ms.
    const auto guard = std::chrono::steady_clock::now() + std::chrono::seconds(30);
    while (strip->get_shown().size() != 1 && std::chrono::steady_clock::now() < guard)
        ParvaneTest::run_environment(application->get_environment(), 0.02, true);
    ASSERT_EQ(strip->get_shown().size(), 1u);
    EXPECT_EQ(strip->get_shown().front(), stays);
    EXPECT_FALSE(strip->is_suspended());
    EXPECT_EQ(tops(), (std::vector<double>{40}));
}

TEST_F(NotifyManagerTest, ANewOriginMovesTheShownMessages)
{
    strip->add_message(L"One", L"a", -1);
    strip->add_message(L"Two", L"b", -1);
    strip->set_origin({12, 100});
    EXPECT_EQ(tops(), (std::vector<double>{100, 166}));
}

TEST_F(NotifyManagerTest, ANewBackingScaleLaysTheMessageOutAgainAtItsPlaceAndFullHeight)
{
    NotifyMessageControl* message = strip->add_message(L"Short", L"short", -1);
    const double short_width = message->get_bounds().width();
    // Half collapsed, with a longer text than it was fitted to.
    message->animate();
    message->animate();
    ASSERT_LT(message->get_bounds().height(), NotifyLayout::MESSAGE_HEIGHT);
    message->set_text(L"A much longer line of notification text");

    message->on_scale_changed(1, 1);
    const Controls::ControlRect bounds = message->get_bounds();
    EXPECT_EQ(bounds.left, 12);
    EXPECT_EQ(bounds.top, 40);
    EXPECT_EQ(bounds.height(), NotifyLayout::MESSAGE_HEIGHT);
    EXPECT_EQ(bounds.width(), message->get_text_area().width() + NotifyLayout::TEXT_MARGINS);
    EXPECT_GT(bounds.width(), short_width);
}

// The application's crosses are made again only when the message's background differs from the one they were
// drawn on. A coloured background (not grey) shows the bytes are compared in the order they are stored: red,
// green, blue. A mark in the second pixel tells whether the crosses were made again.
TEST_F(NotifyManagerTest, ACrossIsMadeAgainOnlyWhenTheBackgroundChangesFromItsOwn)
{
    NotifyMessageControl* message = strip->add_message(L"Colours", L"colours", -1);
    const std::uint32_t selection = 4;
    const Controls::RGBColor coloured = Controls::Utils::get_system_color(selection);
    ASSERT_TRUE(coloured.red != coloured.blue || coloured.green != coloured.blue) << "a grey selection colour";
    Controls::BitmapWrapper& cross = application->get_cross_bitmap(form->get_scale_factor() >= 2 ? 2 : 1);
    ASSERT_TRUE(cross.is_initialized());
    std::uint8_t* pixels = cross.get_bitmap().get_row_data(0);
    const std::array<std::uint8_t, 3> mark = {1, 2, 3};
    pixels[0] = coloured.red;
    pixels[1] = coloured.green;
    pixels[2] = coloured.blue;
    std::copy(mark.begin(), mark.end(), pixels + 4);
    const auto paint = [&] {
        qobject_cast<QWidget*>(message->get_handle().get_view()->get_native_view())->grab();
        pixels = cross.get_bitmap().get_row_data(0);
        return std::array<std::uint8_t, 3>{pixels[4], pixels[5], pixels[6]} == mark;
    };
    message->set_color(static_cast<std::int32_t>(selection));
    EXPECT_TRUE(paint()) << "the crosses match the background and are kept";
    message->refresh();
    EXPECT_TRUE(paint()) << "a refresh with the same colour keeps them";
    message->set_color(2001);
    EXPECT_FALSE(paint()) << "a new colour makes them again";
}

} // namespace
