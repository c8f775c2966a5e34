#include "support/QtTestApplication.h"

#include "Zelk_UI_Qt/QtApplicationSetup.h"

#include <QApplication>

#include <gtest/gtest.h>

#include <cstdlib>
#include <memory>
#include <string>

namespace ZelkQtTests
{

namespace
{

std::unique_ptr<QApplication> instance;

class QtEnvironment : public ::testing::Environment
{
public:
    void SetUp() override
    {
        // Headless whatever the session has: the tests drive Qt with synthetic events. An offscreen platform
        // with options (a screen of another size) is kept.
        // The runs on a real X server (PARVANE_TESTS_ON_X set, under xvfb-run) keep X, for what only it has
        // (other programs' windows).
        const char* platform = std::getenv("QT_QPA_PLATFORM");
        const char* on_x = std::getenv("PARVANE_TESTS_ON_X");
        if (on_x != nullptr && *on_x != 0)
            setenv("QT_QPA_PLATFORM", "xcb", 1);
        else if (platform == nullptr || std::string(platform).rfind("offscreen", 0) != 0)
            setenv("QT_QPA_PLATFORM", "offscreen", 1);
        static int argc = 1;
        static char name[] = "parvane_qt_tests";
        static char* argv[] = {name, nullptr};
        instance = std::make_unique<QApplication>(argc, argv);
        Zelk::QtPlatform::apply_application_look(*instance);
    }
    void TearDown() override { instance.reset(); }
};

const auto* registered = ::testing::AddGlobalTestEnvironment(new QtEnvironment);

} // namespace

QApplication& application()
{
    return *instance;
}

} // namespace ZelkQtTests
