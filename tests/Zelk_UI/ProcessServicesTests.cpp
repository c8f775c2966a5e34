#include "Zelk_UI/ProcessServices.h"

#include <gtest/gtest.h>

#include <cerrno>
#include <cstdlib>
#include <chrono>
#include <clocale>
#include <fcntl.h>
#include <fstream>
#include <sys/wait.h>
#include <thread>
#include <unistd.h>

TEST(ProcessServicesTest, NumbersReadWithThePointWhereTheLocaleHasOne)
{
    ASSERT_EQ(Zelk::get_decimal_separator(), u".");
    struct Case
    {
        const char16_t* text;
        double value;
    };
    const Case cases[] = {
        {u"1.5", 1.5}, {u"-2.25", -2.25}, {u"", 0.0},     {u"abc", 0.0},        {u"3.5kg", 3.5},
        {u"+4", 4.0},  {u"1e3", 1000.0},  {u" 2.5", 2.5}, {u"\t\n-1.5x", -1.5}, {u"   ", 0.0},
    };
    for (const Case& c : cases)
        EXPECT_EQ(Zelk::parse_number(c.text), c.value)
            << std::string(c.text, c.text + std::char_traits<char16_t>::length(c.text));
}

TEST(ProcessServicesTest, ASecondInstanceInheritsNoDescriptorAndIsReaped)
{
    char log_template[] = "/tmp/parvane_launch_XXXXXX";
    const int kept = ::mkstemp(log_template); // an open descriptor without close-on-exec
    ASSERT_GE(kept, 0);
    const std::string out = std::string(log_template) + ".out";
    const std::string fd = "/proc/$$/fd/" + std::to_string(kept);
    const std::string script = "if [ -e " + fd + " ]; then echo open; else echo closed; fi > " + out;
    const pid_t child = Zelk::launch_detached_process("/bin/sh", {"-c", script});
    ASSERT_GT(child, 0);

    // The waiter reaps the child: waitpid then finds no such child.
    bool reaped = false;
    for (int i = 0; i < 500 && !reaped; ++i)
    {
        errno = 0;
        reaped = ::waitpid(child, nullptr, WNOHANG) < 0 && errno == ECHILD;
        if (!reaped)
            std::this_thread::sleep_for(std::chrono::milliseconds(10));
    }
    EXPECT_TRUE(reaped);

    std::ifstream answer(out);
    std::string state;
    answer >> state;
    EXPECT_EQ(state, "closed");
    ::close(kept);
    ::unlink(log_template);
    ::unlink(out.c_str());
}

// A user whose locale writes decimal commas: the separator is the comma, and one-comma-five reads 1.5 while the
// plain reading still takes a point. The locale is built into a folder of the test's own and named by the
// environment of a fresh run of this test, where the separator has not been read yet.
TEST(ProcessServicesDeathTest, NumbersInALocaleWithADecimalComma)
{
    char folder_template[] = "/tmp/parvane_locale_XXXXXX";
    ASSERT_NE(::mkdtemp(folder_template), nullptr);
    const std::string folder = folder_template;
    const std::string build = "localedef -i de_DE -f UTF-8 " + folder + "/de_DE.UTF-8 >/dev/null 2>&1";
    if (std::system(build.c_str()) != 0)
    {
        std::system(("rm -rf " + folder).c_str());
        GTEST_SKIP() << "localedef cannot build de_DE.UTF-8 here";
    }
    GTEST_FLAG_SET(death_test_style, "threadsafe");
    EXPECT_EXIT(
        {
            ::setenv("LOCPATH", folder.c_str(), 1);
            ::setenv("LC_ALL", "de_DE.UTF-8", 1);
            const bool comma = Zelk::get_decimal_separator() == u",";
            const bool read = Zelk::parse_number(u"1,5") == 1.5 && Zelk::parse_number(u"2.5") == 2.5 &&
                              Zelk::parse_number(u"") == 0.0;
            // Ended at once: the C library keeps the locale path it took from LOCPATH for the rest of the process,
            // which the leak checker of a sanitizer build would report at a normal exit.
            ::_exit(comma && read ? 0 : 1);
        },
        ::testing::ExitedWithCode(0), "");
    std::system(("rm -rf " + folder).c_str());
}
