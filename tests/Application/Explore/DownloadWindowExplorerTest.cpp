// The command explorer in the download window ("Filter Library", the dialog with a command table of its own) over
// the test service's small library: random sequences of a user's actions from fixed seeds, as in the other
// windows' runs (PARVANE_EXPLORE_SEEDS and PARVANE_EXPLORE_STEPS run it longer, scripts/explore.sh).
#include "CommandExplorer.h"

#include "../OnlineLibrary/DownloadWindowFixture.h"

#include "Application/Services/ServicesHost.h"

#include "Zelk_Core/HandlerGuard.h"

#include <gtest/gtest.h>

#include <cstdint>
#include <cstdlib>
#include <string>

namespace ParvaneApplicationTest
{
namespace
{

class CommandExplorerDownloadTest : public DownloadWindowFixture, public ::testing::WithParamInterface<std::uint64_t>
{
protected:
    void SetUp() override
    {
        // Every file panel a step opens shows: the explorer types paths into it, then cancels it.
        show_every_file_panel();
        m_stops = Zelk::OS::set_handler_fault_stops(false);
        DownloadWindowFixture::SetUp();
    }
    void TearDown() override
    {
        DownloadWindowFixture::TearDown();
        Zelk::OS::set_handler_fault_stops(m_stops);
    }

private:
    bool m_stops = true;
};

TEST_P(CommandExplorerDownloadTest, UserActionsNeverEndTheProgram)
{
    serve_real_filters();
    ScriptedAlerts alerts;
    const std::uint64_t steps = explore_step_count();
    CommandExplorer explorer(GetParam(), application->get_environment());
    Form window(nullptr, PVN::ServicesHost::get(), PVN::LocalApplication::get_instance());
    Zelk::ReleaseGuard guard(window);
    run(window, {[&] {
            for (std::uint64_t index = 0; index < steps && window.get_form().is_modal(); ++index)
            {
                explorer.step(window.get_form());
                ParvaneTest::run_environment(application->get_environment(), 0.02, true);
            }
            if (!window.get_form().is_modal())
                explorer.note("the window's run ended");
            else
                window.get_form().set_modal_result(2);
        }});
    if (!explorer.findings().empty())
    {
        std::string text;
        for (const std::string& finding : explorer.findings())
            text += "  " + finding + "\n";
        ADD_FAILURE() << "DownloadWindow seed " << GetParam() << ":\n"
                      << text << "Steps (replay: PARVANE_EXPLORE_SEEDS=" << GetParam()
                      << ":1 PARVANE_EXPLORE_STEPS=" << steps
                      << " Application_tests --gtest_filter='*CommandExplorerDownload*'):\n"
                      << explorer.transcript();
    }
}

INSTANTIATE_TEST_SUITE_P(CommandExplorerDownload, CommandExplorerDownloadTest, ::testing::ValuesIn(explore_seeds()),
                         [](const ::testing::TestParamInfo<std::uint64_t>& info) {
                             return "DownloadWindow_" + std::to_string(info.param);
                         });

} // namespace
} // namespace ParvaneApplicationTest
