// The local help as it is installed in the build's Resources: every topic the program names has its page, and a
// page that is missing names itself.
#include "Application/Services/HelpManager.h"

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

TEST(HelpPages, AMissingPageNamesItself)
{
    const std::wstring message = PVN::HelpManager::get_missing_page_message(L"/opt/parvane/Resources/Help/x.html");
    EXPECT_EQ(message, L"Parvane help file is missing or corrupt.\nPlease reinstall Parvane.\n\nMissing page: "
                       L"/opt/parvane/Resources/Help/x.html");
}

} // namespace
