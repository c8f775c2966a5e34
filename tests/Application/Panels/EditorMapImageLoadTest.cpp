#include "Application/Panels/EditorMapImageLoad.h"

#include "Application/ApplicationTestSupport.h"

#include "PVNLib/DataExchange/DataExchangeStorage.h"
#include "PVNLib/Imaging/FileProcessingEvents.h"

#include "Zelk_Core/Environment.h"
#include "Zelk_Core/Exception.h"
#include "Application/ReportedFailuresFixture.h"
#include "Zelk_Core/HandlerGuard.h"

#include <gtest/gtest.h>

#include <vector>

namespace
{

using namespace ParvaneApplicationTest;

class EditorMapImageLoadTest : public ReportedFailuresFixture
{
protected:
    // The storage's answer to the load's request of the serial (the loads are numbered from 1).
    bool answer(PVN::EditorMapImageLoad& load, std::int32_t serial)
    {
        PVNLib::FileProcessingCompleteEvent event(&load, serial, 0, true, {});
        return application->get_environment().send_event(event);
    }
};

TEST_F(EditorMapImageLoadTest, AnAnswerNoLoadWaitsForFailsAndAGivenUpLoadsAnswerIsDropped)
{
    std::vector<bool> finished;
    {
        PVN::EditorMapImageLoad load(application->get_environment());
        load.start(*application->get_data_exchange_storage(), L"missing-map.png", false,
                   [&](bool loaded) { finished.push_back(loaded); });
        answer(load, 1);
        ASSERT_EQ(finished, std::vector<bool>{true});
        EXPECT_FALSE(load.is_running());

        // The same answer again finds no load waiting for it.
        EXPECT_TRUE(reported().empty());
        answer(load, 1);
        ASSERT_EQ(reported().size(), 1U);
        EXPECT_EQ(reported()[0].class_name, L"<Zelk::StateError>");
        EXPECT_EQ(reported()[0].message, L"No control for image loading is defined");
        EXPECT_EQ(finished.size(), 1U);

        // A load given up is not finished by its late answer, nor is that answer an error.
        load.start(*application->get_data_exchange_storage(), L"missing-map.png", false,
                   [&](bool loaded) { finished.push_back(loaded); });
        load.cancel();
        answer(load, 2);
        EXPECT_EQ(finished.size(), 1U);
        EXPECT_EQ(reported().size(), 1U);
    }
    // The storage's own answers, if any, find no handler once the load is gone.
    dispatch_posted_events(application->get_environment());
    EXPECT_EQ(finished.size(), 1U);
    EXPECT_EQ(reported().size(), 1U);
}

} // namespace
