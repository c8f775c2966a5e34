// The editor's image operations over the application's environment: a save runs through the saving's five
// handlers and a load (of a source picture or a selection) through the loading's five, each set registered only
// while its operation runs; the other kinds keep the shared handlers.
#include "Application/Browser/OperationHandlerSet.h"
#include "Application/Editor/EditorImageState.h"

#include "Application/DialogTestSupport.h"

#include "Controls/Form.h"

#include "support/ControlEvents.h"

#include <gtest/gtest.h>

#include <chrono>

namespace
{

using namespace ParvaneApplicationTest;
using Operation = PVN::FileProcessingOperation;

class EditorImageStateTest : public ApplicationFixture
{
};

TEST_F(EditorImageStateTest, SavingAndLoadingEndThroughTheirOwnHandlersAndRemoveThem)
{
    Controls::Form window(&application->get_environment());
    Zelk::OS::Environment& environment = application->get_environment();
    {
        PVN::EditorImageState state(environment);
        const PVN::OperationHandlerSet* saving = state.handlers_of(Operation::Kind::save_image);
        const PVN::OperationHandlerSet* loading = state.handlers_of(Operation::Kind::open_image);
        ASSERT_NE(saving, nullptr);
        ASSERT_NE(loading, nullptr);
        EXPECT_NE(saving, loading);
        EXPECT_EQ(state.handlers_of(Operation::Kind::open_selection), loading);
        EXPECT_EQ(state.handlers_of(Operation::Kind::copy_image), nullptr);
        struct Case
        {
            Operation::Kind kind;
            bool fails;
            Operation::Outcome outcome;
        };
        for (const Case& test : {Case{Operation::Kind::save_image, false, Operation::Outcome::completed},
                                 Case{Operation::Kind::save_image, true, Operation::Outcome::failed},
                                 Case{Operation::Kind::open_image, false, Operation::Outcome::completed},
                                 Case{Operation::Kind::open_selection, true, Operation::Outcome::failed},
                                 Case{Operation::Kind::copy_image, false, Operation::Outcome::completed}})
        {
            SCOPED_TRACE(Operation::thread_name(test.kind) + (test.fails ? " failing" : ""));
            const PVN::OperationHandlerSet* own = state.handlers_of(test.kind);
            Operation::Outcome outcome = Operation::Outcome::none;
            std::wstring failure;
            state.start(
                window, test.kind,
                [&](const Operation::Progress& progress) {
                    progress(0, 2, 0, 1);
                    if (test.fails)
                        throw Zelk::RuntimeError(L"The disk is full.");
                    progress(1, 2, 0, 1);
                },
                [&](Operation::Outcome result, const Zelk::Exception* error) {
                    outcome = result;
                    failure = error != nullptr ? error->get_message() : L"";
                });
            EXPECT_EQ(saving->is_subscribed(environment), own == saving);
            EXPECT_EQ(loading->is_subscribed(environment), own == loading);
            // A guard against a hang only: the operation ends through the events the loop dispatches.
            const auto deadline = std::chrono::steady_clock::now() + std::chrono::seconds(90);
            while (state.is_running() && std::chrono::steady_clock::now() < deadline)
                ParvaneTest::run_environment(environment, 0.05, true);
            EXPECT_EQ(outcome, test.outcome);
            EXPECT_EQ(failure, test.fails ? L"The disk is full." : L"");
            EXPECT_FALSE(saving->is_subscribed(environment));
            EXPECT_FALSE(loading->is_subscribed(environment));
            EXPECT_TRUE(window.is_enabled());
        }
        state.release();
    }
    window.release();
}

} // namespace
