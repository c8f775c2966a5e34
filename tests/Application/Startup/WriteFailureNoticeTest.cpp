// What the user is told when the disk of the user's data refuses writes, the program's start on such a disk,
// and the build named in the log.
#include "Application/Startup/BuildInfo.h"
#include "Application/Startup/WriteFailureNotice.h"

#include "Zelk_Core/Exception.h"
#include "Zelk_Core/Strings.h"

#include "support/ScratchMount.h"

#include <gtest/gtest.h>

#include <cerrno>
#include <regex>
#include <string>
#include <vector>

namespace
{

TEST(WriteFailureNotice, TellsOnceInWordsNamingTheFolder)
{
    std::vector<std::wstring> shown;
    PVN::WriteFailureNotice notice([&](const std::wstring& text) { shown.push_back(text); });
    notice.report_file(L"/home/ana/.local/share/Parvane 10/Preferences.xml",
                       Zelk::SystemCallError(L"::write(file)", ENOSPC));
    notice.report_file(L"/home/ana/.local/share/Parvane 10/Options.xml", Zelk::SystemCallError(L"::write(file)", EROFS));
    notice.report(L"/home/ana/.local/share/Parvane 10", Zelk::SystemCallError(L"::rename(file)", ENOSPC));
    ASSERT_EQ(shown.size(), 1u);
    EXPECT_EQ(shown[0], L"Parvane cannot save its settings and filters in /home/ana/.local/share/Parvane 10: the disk "
                        L"is full. Nothing already saved there was lost; what you change now is kept until Parvane "
                        L"ends.");

    // Another part that told the user first leaves nothing more to tell.
    std::vector<std::wstring> later;
    PVN::WriteFailureNotice told([&](const std::wstring& text) { later.push_back(text); });
    told.mark_told();
    told.report(L"/data", Zelk::SystemCallError(L"::write(file)", ENOSPC));
    EXPECT_TRUE(later.empty());
}

TEST(WriteFailureNotice, TheWriteProbeTellsAReadOnlyOrFullDisk)
{
    ParvaneTest::ScratchMount mount(64 * 1024);
    if (!mount.mounted())
        GTEST_SKIP() << mount.reason();
    const std::wstring folder = Zelk::Strings::widen(mount.path().string());
    std::wstring reason;
    EXPECT_TRUE(PVN::WriteFailureNotice::can_write_in(folder, reason));
    ASSERT_TRUE(mount.make_read_only());
    EXPECT_FALSE(PVN::WriteFailureNotice::can_write_in(folder, reason));
    EXPECT_EQ(reason, L"the disk is read-only");
    EXPECT_FALSE(PVN::WriteFailureNotice::can_write_in(folder + L"/missing", reason));
}

TEST(BuildInfo, TheLogsFirstWordsNameThisBuild)
{
    const PVN::BuildInfo::VersionInfo& info = PVN::BuildInfo::get_version_info();
    EXPECT_TRUE(std::regex_match(info.build_date, std::regex("20[0-9]{2}-[01][0-9]-[0-3][0-9]"))) << info.build_date;
    EXPECT_TRUE(std::regex_match(info.build_description,
                                 std::regex("Parvane universal 10\\.008 \\(built 20[0-9-]{8}( from [0-9a-f]+)?\\)")))
        << info.build_description;
}

} // namespace
