// The main window offscreen over the application object and the small example library in a temporary home; the
// test prepares what the application needs before the window is made (open_window) and may run the
// application's events until a condition holds.
#pragma once

#include "Application/Browser/FilterBrowserForm.h"

#include "Application/ApplicationTestSupport.h"

#include "support/ControlEvents.h"
#include "support/FixtureLibrary.h"

#include <gtest/gtest.h>

#include <chrono>
#include <functional>
#include <memory>

namespace ParvaneApplicationTest
{

class BrowserFixture : public ::testing::Test
{
protected:
    void SetUp() override
    {
        try
        {
            ParvaneTest::write_fixture_library(wide(home.data_folder()), PARVANE_EXAMPLES_DIR);
            application = std::make_unique<PVN::LocalApplication>(PVN::LocalApplication::Interface::none);
            before_window();
            window = std::make_unique<PVN::FilterBrowserForm>(nullptr);
        }
        catch (const Zelk::Exception& error)
        {
            FAIL() << Zelk::Strings::to_utf8(error.get_message());
        }
    }
    void TearDown() override
    {
        if (window && window->get_release_count() == 0)
            window->release();
        window.reset();
        if (application && application->get_release_count() == 0)
            application->release();
        application.reset();
    }
    // What the application gets before the window is made.
    virtual void before_window() {}

    // Runs the application's environment until the condition holds or the time is up.
    bool run_until(const std::function<bool()>& condition, double seconds = 60)
    {
        const auto deadline = std::chrono::steady_clock::now() + std::chrono::duration<double>(seconds);
        while (!condition())
        {
            if (std::chrono::steady_clock::now() > deadline)
                return false;
            ParvaneTest::run_environment(application->get_environment(), 0.05, false);
        }
        return true;
    }

    TemporaryHome home;
    std::unique_ptr<PVN::LocalApplication> application;
    std::unique_ptr<PVN::FilterBrowserForm> window;
};

} // namespace ParvaneApplicationTest
