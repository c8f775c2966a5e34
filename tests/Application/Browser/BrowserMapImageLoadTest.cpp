#include "Application/Browser/BrowserMapImageLoad.h"

#include "Application/ApplicationTestSupport.h"

#include "PVNLib/DataExchange/DataExchangeStorage.h"
#include "PVNLib/Imaging/FileProcessingCanceledEvent.h"
#include "PVNLib/Imaging/FileProcessingEvents.h"

#include "Zelk_Core/Environment.h"
#include "Application/ReportedFailuresFixture.h"
#include "Zelk_Core/HandlerGuard.h"

#include <gtest/gtest.h>

#include <vector>

namespace
{

using namespace ParvaneApplicationTest;

class BrowserMapImageLoadTest : public ReportedFailuresFixture
{
protected:
    bool cancel_event()
    {
        PVNLib::FileProcessingCanceledEvent event;
        return application->get_environment().send_event(event);
    }
};

// A cancellation ends the running load without a finish (no "Error loading" for a load the user stopped); the
// storage's late answer to it is dropped, and a cancellation of someone else's work while no load runs changes
// nothing.
TEST_F(BrowserMapImageLoadTest, ACancellationEndsTheRunningLoadWithoutAFinish)
{
    std::vector<bool> finished;
    int canceled = 0;
    {
        PVN::BrowserMapImageLoad load(application->get_environment());
        const auto start = [&] {
            load.start(
                *application->get_data_exchange_storage(), L"missing-map.png", false,
                [&](bool loaded) { finished.push_back(loaded); }, {}, [&] { ++canceled; });
        };
        start();
        ASSERT_TRUE(load.is_running());
        cancel_event();
        EXPECT_EQ(canceled, 1);
        EXPECT_FALSE(load.is_running());
        PVNLib::FileProcessingCompleteEvent late(&load, 1, 0, true, {});
        application->get_environment().send_event(late);
        EXPECT_TRUE(finished.empty());
        EXPECT_TRUE(reported().empty());

        cancel_event();
        EXPECT_EQ(canceled, 1);

        // The next load runs to its answer as usual.
        start();
        PVNLib::FileProcessingCompleteEvent answer(&load, 3, 0, true, {});
        application->get_environment().send_event(answer);
        EXPECT_EQ(finished, std::vector<bool>{true});
        EXPECT_EQ(canceled, 1);
    }
    dispatch_posted_events(application->get_environment());
    EXPECT_TRUE(finished.size() == 1 && canceled == 1);
    EXPECT_TRUE(reported().empty());
}

} // namespace
