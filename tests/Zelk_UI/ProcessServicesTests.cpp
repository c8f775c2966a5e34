#include "Zelk_UI/ProcessServices.h"

#include <gtest/gtest.h>

#include <cerrno>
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
        {u"1.5", 1.5}, {u"-2.25", -2.25}, {u"", 0.0}, {u"abc", 0.0}, {u"3.5kg", 3.5}, {u"+4", 4.0}, {u"1e3", 1000.0},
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
