// pvn-testhost on arguments it cannot use: a usage line and exit status 2, never an abort, before the library is
// loaded.
#include "support/ProgramRun.h"

#include <gtest/gtest.h>

#include <filesystem>
#include <string>
#include <unistd.h>
#include <vector>

namespace
{

namespace fs = std::filesystem;

} // namespace

TEST(TestHostArguments, UnusableArgumentsAreAUsageError)
{
    const fs::path folder = fs::temp_directory_path() / ("pvn-testhost-arguments-" + std::to_string(::getpid()));
    fs::create_directories(folder / "a-folder");
    struct Case
    {
        const char* what;
        std::vector<std::string> options;
    };
    const Case cases[] = {
        {"negative size", {"--size", "-5", "10"}},
        {"zero size", {"--size", "0", "0"}},
        {"huge size", {"--size", "100000", "100000"}},
        {"size that is no number", {"--size", "ten", "10"}},
        {"missing value", {"--size", "10"}},
        {"parameters folder", {"--parameters", (folder / "a-folder").string()}},
        {"missing parameters", {"--parameters", (folder / "missing.bin").string()}},
        {"negative tiles", {"--tiles", "-1", "4"}},
    };
    for (const Case& c : cases)
    {
        SCOPED_TRACE(c.what);
        std::vector<std::string> arguments = {PARVANE_PLUGIN_LIBRARY, "--out", folder.string(), "--runs", "about"};
        arguments.insert(arguments.end(), c.options.begin(), c.options.end());
        const ParvaneTest::ProgramRun run = ParvaneTest::run_program(PARVANE_TESTHOST, arguments, {});
        EXPECT_EQ(run.status, 2) << run.output;
        EXPECT_FALSE(fs::exists(folder / "report"));
    }
    fs::remove_all(folder);
}
