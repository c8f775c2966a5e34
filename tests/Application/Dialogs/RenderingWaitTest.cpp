// The wait for renders in "Rendering...": it ends once the renders have ended, however they end (complete,
// stopped, failed), or by Cancel; a failure from before the wait ends it without a window.
#include "Application/Dialogs/RenderingWait.h"

#include "Application/Dialogs/FileProcessingForm.h"

#include "Application/DialogTestSupport.h"

#include "Controls/Widgets/PushButton.h"

#include <gtest/gtest.h>

namespace
{

using namespace ParvaneApplicationTest;
using Outcome = PVN::RenderingWait::Outcome;
using State = PVN::RenderingWait::State;

class RenderingWaitTest : public ApplicationFixture
{
};

TEST_F(RenderingWaitTest, EndsWithTheRendersHoweverTheyEnd)
{
    PVN::FileProcessingForm form(nullptr);
    Zelk::ReleaseGuard guard(form);
    struct Case
    {
        const char* name;
        // What happens to the renders while the window runs, given the state the probe reads and the wait.
        std::function<void(State&, PVN::RenderingWait&)> during;
        Outcome outcome;
    };
    const Case cases[] = {
        {"complete",
         [](State& state, PVN::RenderingWait& wait) {
             state = {1, true, false};
             wait.update();
         },
         Outcome::ended},
        // A stopped render has nothing left to render: it ended, with the holes the owner then finds.
        {"stopped",
         [](State& state, PVN::RenderingWait& wait) {
             state = {0.25, true, false};
             wait.update();
         },
         Outcome::ended},
        {"failed, told by the owner", [](State&, PVN::RenderingWait& wait) { wait.fail(); }, Outcome::failed},
        {"failed, in the state",
         [](State& state, PVN::RenderingWait& wait) {
             state = {0.5, false, true};
             wait.update();
         },
         Outcome::failed},
        {"cancelled", [&](State&, PVN::RenderingWait&) { click_native(form.get_cancel_button()); }, Outcome::cancelled},
    };
    for (const Case& test : cases)
    {
        PVN::RenderingWait wait;
        State state{0.1, false, false};
        bool shown = false;
        std::int32_t position = -1;
        later({[&] {
                   shown = form.get_form().is_visible() && wait.is_waiting();
                   // A block that finishes moves the bar and ends nothing.
                   state.fraction = 0.4;
                   wait.update();
                   position = form.get_position();
               },
               [&] { test.during(state, wait); }});
        EXPECT_EQ(wait.run(form, [&] { return state; }), test.outcome) << test.name;
        EXPECT_TRUE(shown) << test.name;
        EXPECT_EQ(position, 400) << test.name;
        EXPECT_FALSE(wait.is_waiting()) << test.name;
        // Once the run is over the renders' events reach no window.
        wait.update();
        wait.fail();
    }
    guard.release();
}

TEST_F(RenderingWaitTest, RendersThatEndedBeforeTheWaitShowNoWindow)
{
    PVN::FileProcessingForm form(nullptr);
    Zelk::ReleaseGuard guard(form);
    const std::pair<State, Outcome> cases[] = {
        {{1, true, false}, Outcome::ended},
        {{0.3, false, true}, Outcome::failed},
        {{0.3, true, true}, Outcome::failed},
    };
    for (const auto& [state, outcome] : cases)
    {
        PVN::RenderingWait wait;
        bool shown = false;
        later({[&] {
            shown = form.get_form().is_visible();
            if (shown)
                form.cancel();
        }});
        EXPECT_EQ(wait.run(form, [&] { return state; }), outcome);
        EXPECT_FALSE(shown);
        // The step left for a run that did not happen ends nothing later.
        QCoreApplication::processEvents();
    }
    guard.release();
}

} // namespace
