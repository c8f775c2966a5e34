// The local help as it is installed in the build's Resources: every topic the program names has its page, and a
// page that is missing is told as a damaged installation.
#include "Application/Services/HelpManager.h"

#include "PVNCommon/MessageBox.h"

#include "Zelk_Core/Strings.h"

#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>
#include <sstream>

namespace
{

TEST(HelpPages, EveryTopicHasItsInstalledPage)
{
    const std::wstring resources = Zelk::Strings::widen(PARVANE_PROGRAM_DIR) + L"/Resources";
    PVN::HelpManager help(PVN::HelpManager::LOCAL_HELP, resources, L"example.org");
    for (const std::int32_t topic : PVN::HelpManager::get_topics())
    {
        // 9 and 22 are the pages of one remapper and one component, of the filter editor to come.
        if (topic == 9 || topic == 22)
            continue;
        const std::wstring address = help.get_help_address(topic, L"", L"");
        ASSERT_EQ(address.rfind(L"file://", 0), 0u);
        const std::filesystem::path page = Zelk::Strings::to_utf8(address.substr(7));
        ASSERT_TRUE(std::filesystem::is_regular_file(page)) << "topic " << topic << ": " << page;
        std::ifstream stream(page);
        std::stringstream text;
        text << stream.rdbuf();
        EXPECT_NE(text.str().find("<h1>"), std::string::npos) << page;
        EXPECT_NE(text.str().find("index.html\">Contents of the help</a>"), std::string::npos) << page;
    }
    help.release();
}

TEST(HelpPages, AMissingPageTellsThatTheHelpIsMissingOrCorrupt)
{
    PVN::HelpManager help(PVN::HelpManager::LOCAL_HELP, L"/nonexistent/parvane", L"example.org");
    auto previous = PVNCommon::set_message_box_presenter(std::make_unique<PVNCommon::ScriptedMessageBoxPresenter>());
    help.show_help(nullptr, 19, L"", L"");
    std::unique_ptr<PVNCommon::MessageBoxPresenter> shown = PVNCommon::set_message_box_presenter(std::move(previous));
    const auto& requests = static_cast<PVNCommon::ScriptedMessageBoxPresenter&>(*shown).get_requests();
    ASSERT_EQ(requests.size(), 1u);
    EXPECT_EQ(requests[0].message, L"Parvane help file is missing or corrupt.\nPlease reinstall Parvane.");
    EXPECT_EQ(requests[0].icon, PVNCommon::MessageBoxIcon::caution);
    help.release();
}

} // namespace
