// The online library's windows as the main window reaches them, against the TLS test service on this machine:
// the program update check and the update a filter file needs, each telling what the library offers.
#include "Application/OnlineLibrary/OnlineLibraryWindows.h"

#include "Application/OnlineLibraryFixture.h"

#include "Application/Services/FilterStorageVisual.h"
#include "Application/Services/LoadProblemMessages.h"
#include "Application/Services/ServicesHost.h"

#include "PVNLib/Core/Version.h"
#include "PVNLib/Online/DownloadStorage.h"

#include "Zelk_Core/Strings.h"

#include <gtest/gtest.h>

namespace
{

using namespace ParvaneApplicationTest;
using PVN::OnlineLibraryWindows;
using PVNLib::Version;

class OnlineLibraryWindowsTest : public OnlineLibraryFixture
{
protected:
    void answer_version(const Version& version)
    {
        service->answer<_ns1__GetServiceVersionEx, _ns1__GetServiceVersionExResponse>(
            "GetServiceVersionEx", [version](struct soap*, const auto&, auto& response) {
                response.GetServiceVersionExResult = true;
                response.major = version.get_major();
                response.minor = version.get_minor();
            });
    }
};

TEST(OnlineLibraryWindowsRules, TheLatestProgramReachesAVersionOfTheSameMajorOnlyFromItsMinor)
{
    const struct
    {
        Version latest, required;
        bool reaches;
    } cases[] = {
        {{10, 5}, {10, 5}, true},
        {{10, 4}, {10, 5}, false},
        {{11, 0}, {10, 9}, true},
        {{9, 99}, {10, 0}, false},
    };
    for (const auto& test : cases)
        EXPECT_EQ(PVN::LoadProblemMessages::is_update_available(test.required, test.latest), test.reaches)
            << Zelk::Strings::to_utf8(test.latest.to_string() + L" " + test.required.to_string());
}

TEST_F(OnlineLibraryWindowsTest, TheUpdateChecksTellWhatTheLibraryOffers)
{
    PVN::FilterStorageVisual& visual = open_library();
    const Version& program = PVNLib::get_application_version();
    answer_version(program);
    OnlineLibraryWindows windows(PVN::ServicesHost::get(), PVN::LocalApplication::get_instance());
    {
        ScriptedAlerts alerts;
        windows.check_program_updates(nullptr);
        EXPECT_EQ(alerts.messages(), std::vector<std::wstring>{OnlineLibraryWindows::no_updates_text(program)});
    }
    {
        // A filter file of a later program than the library offers: nothing is downloaded.
        ScriptedAlerts alerts;
        const Version required(program.get_major(), program.get_minor() + 1);
        windows.check_for_update(nullptr, required, L"/home/user/Glow.pvxml");
        EXPECT_EQ(alerts.messages(), std::vector<std::wstring>{PVN::LoadProblemMessages::missing_version_message(
                                         required, L"/home/user/Glow.pvxml", program)});
    }
    {
        // The connection fails and Cancel ends it: no further message.
        visual.get_download_storage().set_library_url(L"https://127.0.0.1:1");
        ScriptedAlerts alerts({L"Cancel"});
        windows.check_program_updates(nullptr);
        EXPECT_EQ(alerts.messages().size(), 1u);
    }
}

} // namespace
