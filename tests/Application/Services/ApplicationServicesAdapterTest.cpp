// The application's answers to the desktop's requests: a "parvane://" link reaches the application's handlers
// before the call returns; any other link is left to the control library; documents opened later do not bring the
// start link back.
#include "Application/Services/ApplicationServicesAdapter.h"

#include "PVNCommon/ExternalRequests.h"

#include "Zelk_Core/Kernel.h"

#include <gtest/gtest.h>

#include <stdlib.h>

#include <cstdint>
#include <filesystem>
#include <fstream>
#include <string>
#include <vector>

namespace
{

struct Listener
{
    std::vector<int32_t> ids;
    std::vector<std::wstring> projects;

    bool on_command(Zelk::OS::Environment&, const PVNCommon::ExternalCommandEvent& event)
    {
        ids.insert(ids.end(), event.family_ids.begin(), event.family_ids.end());
        return true;
    }
    bool on_project(Zelk::OS::Environment&, const PVNCommon::ExternalProjectLoadEvent& event)
    {
        projects.push_back(event.path);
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

// The link among the start arguments was dispatched once, at the start: a document that the desktop opens in the
// running program later brings only itself, never that link again.
TEST(ApplicationServicesAdapter, ADocumentOpenedLaterDoesNotDispatchTheStartLinkAgain)
{
    namespace fs = std::filesystem;
    std::string pattern = (fs::temp_directory_path() / "pvn-open-documents-XXXXXX").string();
    ASSERT_NE(::mkdtemp(pattern.data()), nullptr);
    const fs::path project = fs::path(pattern) / "later.pvproj";
    std::ofstream(project) << "project";

    ASSERT_FALSE(Zelk::Kernel::is_running());
    const char* arguments[] = {"parvane", "parvane://open-42"};
    Zelk::Kernel::StartParameters parameters;
    parameters.argument_count = 2;
    parameters.narrow_arguments = arguments;
    parameters.quiet = true;
    ASSERT_TRUE(Zelk::Kernel::initialize(parameters));

    Zelk::OS::Environment environment;
    Listener listener;
    environment.add_handler(
        Zelk::OS::MethodEventHandler<PVNCommon::ExternalCommandEvent, Listener>(&Listener::on_command, &listener));
    environment.add_handler(
        Zelk::OS::MethodEventHandler<PVNCommon::ExternalProjectLoadEvent, Listener>(&Listener::on_project, &listener));
    // The start dispatch takes the link from the process's arguments.
    EXPECT_TRUE(PVNCommon::ExternalRequestsManager::dispatch_arguments(environment, {}));
    EXPECT_EQ(listener.ids, std::vector<int32_t>{42});
    PVN::ApplicationServicesAdapter adapter;
    adapter.open_documents(environment, {project.wstring()});
    EXPECT_EQ(listener.ids, std::vector<int32_t>{42});
    EXPECT_EQ(listener.projects, std::vector<std::wstring>{project.wstring()});

    EXPECT_TRUE(Zelk::Kernel::finalize());
    fs::remove_all(pattern);
}

} // namespace
