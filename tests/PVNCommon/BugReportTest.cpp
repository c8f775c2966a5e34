// The bug report: processor names, the escaped report text with the end of the log, the page, the report
// file and the alert that offers it.
#include "PVNCommon/BugReport.h"
#include "PVNCommon/MessageBox.h"

#include "support/TextFiles.h"

#include <gtest/gtest.h>

#include <stdlib.h>
#include <sys/stat.h>
#include <unistd.h>

#include <filesystem>
#include <fstream>
#include <iterator>
#include <string>

namespace
{

using ParvaneTest::read_text;
using ParvaneTest::TempFolder;

namespace fs = std::filesystem;
using namespace PVNCommon;
using namespace PVNCommon::BugReport;
using Zelk::Platform::ProcessorFacts;

TEST(BugReport, ProcessorNames)
{
    struct Case
    {
        const char* vendor;
        const char* brand;
        uint32_t family, model, stepping, extended_family, extended_model;
        const char* name;
    };
    const Case cases[] = {
        {"GenuineIntel", "  Intel(R) Xeon(R) CPU  ", 6, 85, 7, 0, 5, "Intel(R) Xeon(R) CPU"},
        {"GenuineIntel", "   ", 6, 0, 3, 0, 0, "Intel unknown type, family 6, model 0, stepping 3"},
        {"GenuineIntel", "", 6, 8, 1, 0, 0, "Intel Pentium III Coppermine"},
        {"GenuineIntel", "", 15, 2, 1, 0, 0, "Intel Pentium 4"},
        {"GenuineIntel", "", 15, 2, 1, 1, 0, "Intel Itanium 2"},
        {"GenuineIntel", "", 7, 9, 1, 0, 0, "Intel Itanium"},
        {"AuthenticAMD", "", 5, 12, 0, 0, 0, "AMD Kx model 12"},
        {"AuthenticAMD", "", 6, 5, 0, 0, 0, "AMD Duron/Athlon model 5"},
        {"AuthenticAMD", "", 6, 10, 0, 0, 0, "AMD Athlon Barton"},
        {"AuthenticAMD", "", 15, 1, 0, 0, 5, "AMD Athlon 64 FX/Opteron"},
        {"AuthenticAMD", "", 16, 1, 2, 0, 0, "AMD unknown type, family 16, model 1, stepping 2"},
        {"AuthenticAMD", "AMD EPYC 7B13", 25, 1, 1, 10, 0, "AMD EPYC 7B13"},
        {"CyrixInstead", "", 0, 0, 0, 0, 0, "Cyrix"},
        {"CentaurHauls", "", 0, 0, 0, 0, 0, "Centaur"},
        {"HygonGenuine", "x", 0, 0, 0, 0, 0, "HygonGenuine"},
    };
    for (const Case& c : cases)
    {
        ProcessorFacts facts;
        facts.vendor = c.vendor;
        facts.brand = c.brand;
        facts.family = c.family;
        facts.model = c.model;
        facts.stepping = c.stepping;
        facts.extended_family = c.extended_family;
        facts.extended_model = c.extended_model;
        EXPECT_EQ(ProcessorInfo(facts).get_name(), c.name) << c.vendor << " " << c.family << "/" << c.model;
    }
    // The machine's own processor has some name.
    EXPECT_FALSE(ProcessorInfo().get_vendor().empty() && ProcessorInfo().get_name().empty());
}

TEST(BugReport, ReportTextShowsTheEndOfTheLogEscaped)
{
    EXPECT_EQ(replace_all("a&&b", "&", "&amp;"), "a&amp;&amp;b");
    // "&" first, so an "&lt;" of the log is escaped once more; quotes stay as they are.
    EXPECT_EQ(escape_html("&lt; <b> \"q\""), "&amp;lt; &lt;b&gt; \"q\"");

    ProcessorFacts facts;
    facts.vendor = "CyrixInstead";
    const std::string text = build_report_text(ProcessorInfo(facts), "opened /home/ada/a.pvxml <x> & \"y\"\n");
    EXPECT_EQ(text.rfind("Operating system: ", 0), 0u) << text;
    EXPECT_NE(text.find("Processor info: Cyrix, ~0 MHz\r\n\r\n"), std::string::npos) << text;
    // The log as stored, escaped; its folders are not rewritten.
    EXPECT_NE(text.find("\r\n\r\nopened /home/ada/a.pvxml &lt;x&gt; &amp; \"y\"\n"), std::string::npos) << text;

    // A 12 MiB log gives its last 10 MiB.
    TempFolder folder;
    const fs::path log = folder.path() / "log";
    {
        std::ofstream file(log, std::ios::binary);
        file << std::string(2u << 20, 'a') << std::string(MAX_LOG_BYTES - 3, 'b') << "end";
    }
    const std::string tail = read_log_tail(log.wstring());
    ASSERT_EQ(tail.size(), MAX_LOG_BYTES);
    EXPECT_EQ(tail.front(), 'b');
    EXPECT_EQ(tail.substr(tail.size() - 3), "end");
    EXPECT_EQ(read_log_tail((folder.path() / "missing").wstring()), "");

    // The title in its 8-bit form: a character without one becomes "?".
    const std::string page = build_report_page(L"Parvane \u03a9", "report &amp; text");
    EXPECT_NE(page.find("<title>Parvane ? Bug Report</title>"), std::string::npos) << page;
    EXPECT_NE(page.find("<h1>Parvane ? Bug Report</h1>"), std::string::npos);
    EXPECT_NE(page.find("name=\"pv_family\" value=\"Parvane ?\""), std::string::npos);
    EXPECT_NE(page.find("readonly>report &amp; text</textarea>"), std::string::npos);
    EXPECT_NE(page.find("/bugreport.html\""), std::string::npos);
    EXPECT_NE(page.find("value=\"Submit Report\""), std::string::npos);
}

TEST(BugReport, TheReportFileIsNewAndPrivate)
{
    TempFolder folder;
    // Whatever lies at the report's path, a link included, is replaced, never followed.
    const fs::path target = folder.path() / "target";
    std::ofstream(target) << "keep";
    fs::create_symlink(target, folder.path() / "ParvaneTests Bug Report.html");
    const std::wstring path = write_bug_report(L"Parvane", folder.path().wstring());
    EXPECT_EQ(path, (folder.path() / "ParvaneTests Bug Report.html").wstring());
    EXPECT_EQ(read_text(target), "keep");
    EXPECT_FALSE(fs::is_symlink(path));
    struct stat info
    {
    };
    ASSERT_EQ(::stat(fs::path(path).c_str(), &info), 0);
    EXPECT_EQ(info.st_mode & 0777, 0600u);
    EXPECT_NE(read_text(path).find("Parvane Bug Report</h1>"), std::string::npos);
}

TEST(BugReport, TheAlertOffersTheReport)
{
    TempFolder folder;
    ::setenv("XDG_RUNTIME_DIR", folder.path().c_str(), 1);
    const std::string path = ::getenv("PATH") != nullptr ? ::getenv("PATH") : "";
    auto scripted =
        std::make_unique<ScriptedMessageBoxPresenter>(std::vector<std::wstring>{L"Close", L"\r", L"Ok", L"\r"});
    ScriptedMessageBoxPresenter* presenter = scripted.get();
    auto previous = set_message_box_presenter(std::move(scripted));

    // Close: nothing is written.
    show_internal_error_alert(std::wstring(800, L'x'), L"Parvane");
    ASSERT_EQ(presenter->get_requests().size(), 1u);
    EXPECT_EQ(presenter->get_requests()[0].message.size(), 500u);
    EXPECT_EQ(presenter->get_requests()[0].buttons[0].title, L"Generate Bug Report...");
    EXPECT_FALSE(fs::exists(folder.path() / "parvane" / "ParvaneTests Bug Report.html"));

    // Generate, without a browser to open it: the report is written and the user told.
    ::setenv("PATH", folder.path().c_str(), 1);
    show_internal_error_alert(L"Something failed.", L"Parvane");
    ::setenv("PATH", path.c_str(), 1);
    EXPECT_TRUE(fs::exists(folder.path() / "parvane" / "ParvaneTests Bug Report.html"));
    ASSERT_EQ(presenter->get_requests().size(), 3u);
    EXPECT_EQ(presenter->get_requests()[2].message, L"Could not open a web browser.");
    EXPECT_EQ(presenter->get_requests()[2].icon, MessageBoxIcon::information);

    // With a browser: it gets the report's address with the spaces of the file name escaped.
    const fs::path bin = folder.path() / "bin";
    fs::create_directories(bin);
    const fs::path opened = folder.path() / "opened";
    std::ofstream(bin / "xdg-open") << "#!/bin/sh\nprintf '%s' \"$1\" > '" << opened.string() << "'\n";
    fs::permissions(bin / "xdg-open", fs::perms::owner_all);
    ::setenv("PATH", bin.c_str(), 1);
    show_internal_error_alert(L"Something failed.", L"Parvane");
    ::setenv("PATH", path.c_str(), 1);
    EXPECT_EQ(presenter->get_requests().size(), 4u); // no message: the browser started
    EXPECT_EQ(read_text(opened),
              "file://" + (folder.path() / "parvane").string() + "/ParvaneTests%20Bug%20Report.html");
    set_message_box_presenter(std::move(previous));
    ::unsetenv("XDG_RUNTIME_DIR");
}

} // namespace
