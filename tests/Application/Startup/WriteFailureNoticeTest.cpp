// What the user is told when the disk of the user's data refuses writes, the program's start on such a disk,
// and the build named in the log.
#include "Application/Services/BuildInfo.h"
#include "Application/Startup/WriteFailureNotice.h"

#include "Zelk_Core/Exception.h"
#include "Zelk_Core/Strings.h"

#include "support/ScratchMount.h"

#include <gtest/gtest.h>

#include <cctype>
#include <cerrno>
#include <string>
#include <vector>

namespace
{

TEST(WriteFailureNotice, TellsOnceInWordsNamingTheFolder)
{
    // Declared before the notice, whose callback holds it by reference, so the list outlives the
    // callback.
    std::vector<std::wstring> shown;
    PVN::WriteFailureNotice notice([&](const std::wstring& text) { shown.push_back(text); });
    // report_file is given a file's path, yet the text expected below names only its folder,
    // without "/Preferences.xml".
    notice.report_file(L"/home/ana/.local/share/Parvane 10/Preferences.xml",
                       Zelk::SystemCallError(L"::write(file)", ENOSPC));
    // This failure has another file and another cause (EROFS, not ENOSPC), and the next comes
    // through report with the folder itself. Neither adds a message, so the single text keeps the
    // first cause, "the disk is full".
    notice.report_file(L"/home/ana/.local/share/Parvane 10/Options.xml",
                       Zelk::SystemCallError(L"::write(file)", EROFS));
    notice.report(L"/home/ana/.local/share/Parvane 10", Zelk::SystemCallError(L"::rename(file)", ENOSPC));
    ASSERT_EQ(shown.size(), 1u);
    EXPECT_EQ(shown[0], L"Parvane cannot save its settings and filters in /home/ana/.local/share/Parvane 10: the disk "
                        L"is full. Nothing already saved there was lost; what you change now is kept until Parvane "
                        L"ends.");

    // Another part that told the user first leaves nothing more to tell.
    std::vector<std::wstring> later;
    PVN::WriteFailureNotice told([&](const std::wstring& text) { later.push_back(text); });
    // With the mark set before any report, the callback is not called even for the first failure.
    told.mark_told();
    told.report(L"/data", Zelk::SystemCallError(L"::write(file)", ENOSPC));
    EXPECT_TRUE(later.empty());
}

TEST(WriteFailureNotice, TheWriteProbeTellsAReadOnlyOrFullDisk)
{
    ParvaneTest::ScratchMount mount(64 * 1024);
    // Where the scratch mount cannot be set up, the test is skipped with the mount's reason
    // instead of failing.
    if (!mount.mounted())
        GTEST_SKIP() << mount.reason();
    const std::wstring folder = Zelk::Strings::widen(mount.path().string());
    std::wstring reason;
    EXPECT_TRUE(PVN::WriteFailureNotice::can_write_in(folder, reason));
    // An assertion that stops the test, since the checks below mean nothing while the mount still
    // takes writes.
    ASSERT_TRUE(mount.make_read_only());
    EXPECT_FALSE(PVN::WriteFailureNotice::can_write_in(folder, reason));
    EXPECT_EQ(reason, L"the disk is read-only");
    // A folder that does not exist also counts as not writable; only the result is checked here,
    // not the reason's wording.
    EXPECT_FALSE(PVN::WriteFailureNotice::can_write_in(folder + L"/missing", reason));
}

// True when `text` has the shape of `pattern`: '9' stands for a digit, 'x' for a hexadecimal digit, and
// every other character for itself.
bool has_shape(const std::string& text, const std::string& pattern)
{
    // Equal lengths keep pattern[i] within range in the loop; two empty strings match.
    if (text.size() != pattern.size())
        return false;
    for (std::size_t i = 0; i < text.size(); ++i)
    {
        // std::isdigit and std::isxdigit are undefined for negative values, which a plain char
        // above 127 can have.
        const unsigned char c = static_cast<unsigned char>(text[i]);
        if (pattern[i] == '9' ? !std::isdigit(c) : pattern[i] == 'x' ? !std::isxdigit(c) : c != pattern[i])
            return false;
    }
    return true;
}

TEST(BuildInfo, TheRecordHoldsTheReleasesNumbersDateAndDescription)
{
    const PVN::BuildInfo::VersionInfo& info = PVN::BuildInfo::get_version_info();
    EXPECT_EQ(info.major, 10);
    EXPECT_EQ(info.minor, 8);
    EXPECT_EQ(info.build, 61588);
    EXPECT_EQ(info.revision, 20162);
    // The minor number is padded to three digits in the texts: 8 gives "10.008".
    EXPECT_EQ(info.version_text, "10.008");
    EXPECT_EQ(info.full_version_text, "10.008.61588.20162");
    EXPECT_EQ(info.build_date, "December 27, 2021");
    EXPECT_EQ(info.build_time, "10:01");
    EXPECT_EQ(info.build_description, "Parvane universal 10.008.61588.20162 Release-10.7, December 27, 2021 10:01");
    EXPECT_EQ(info.application_name, "Parvane universal");
    // The pattern takes its length from the commit itself, so "3fa9" is held against "xxxx": any
    // length passes, but a character that is not a hexadecimal digit fails.
    EXPECT_TRUE(info.build_commit.empty() || has_shape(info.build_commit, std::string(info.build_commit.size(), 'x')))
        << info.build_commit;
}

} // namespace
