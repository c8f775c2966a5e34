// The application's answers to the desktop's requests: a "parvane://" link reaches the application's handlers
// before the call returns; any other link is left to the control library.
#include "Application/Services/ApplicationServicesAdapter.h"

#include "PVNCommon/ExternalRequests.h"

#include <gtest/gtest.h>

#include <cstdint>
#include <vector>

namespace
{

struct Listener
{
    std::vector<int32_t> ids;

    bool on_command(Zelk::OS::Environment&, PVNCommon::ExternalCommandEvent& event)
    {
        ids.insert(ids.end(), event.family_ids.begin(), event.family_ids.end());
        return true;
    }
};

TEST(ApplicationServicesAdapter, ALinkIsHandledBeforeTheCallReturns)
{
    Zelk::OS::Environment environment;
    Listener listener;
    environment.add_handler(
        Zelk::OS::MethodEventHandler<PVNCommon::ExternalCommandEvent, Listener>(&Listener::on_command, &listener));
    PVN::ApplicationServicesAdapter adapter;
    // The environment's queue is never processed here: only a sent event reaches the handler.
    EXPECT_TRUE(adapter.open_url(environment, L"parvane://open-12"));
    EXPECT_EQ(listener.ids, std::vector<int32_t>{12});
    EXPECT_FALSE(adapter.open_url(environment, L"https://example.invalid/open-13"));
    EXPECT_EQ(listener.ids, std::vector<int32_t>{12});
}

} // namespace
