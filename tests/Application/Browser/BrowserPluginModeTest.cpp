// The main window in plug-in mode, offscreen: the picture comes from a host editor over the host exchange (the test
// host in a process of its own), the window offers Apply and Cancel, Cancel ends its run with 2 and Apply with 1,
// handing the chosen filter to the host.
#include "Application/Browser/BrowserWindowFixture.h"
#include "Application/Browser/FilterStorageVisual.h"
#include "Application/Documents/Model/Document.h"

#include "Application/DialogTestSupport.h"

#include "Controls/Widgets/PushButton.h"

#include "PVNCommon/Preferences/Options.h"

#include "PVNLib/DataExchange/DataExchange.h"
#include "PVNLib/Filters/FilterInfo.h"
#include "PVNLib/Library/FilterCategory.h"
#include "PVNLib/Library/FilterCategoryLib.h"
#include "PVNLib/Library/FilterStorage.h"

#include "PVNLib/HostExchange/TestHostProcess.h"

namespace
{

using namespace ParvaneApplicationTest;

class BrowserPluginModeTest : public BrowserWindowTest
{
protected:
    // The picture of the host editor, as the application takes it when the plug-in starts it.
    void before_window() override
    {
        host = std::make_unique<PVNLibTest::HostProcess>(std::vector<std::string>{"--size", "64", "48"}, false);
        PVNCommon::Options& options = application->get_options();
        application->get_active_document()->set_data_exchange(std::make_unique<PVNLib::DataExchange>(
            L"42/42", host->location(), &application->get_cache_storage(), options.get_gamma_correction(),
            options.get_gamma()));
    }
    void TearDown() override
    {
        BrowserWindowTest::TearDown();
        host.reset();
    }

    std::unique_ptr<PVNLibTest::HostProcess> host;
};

TEST_F(BrowserPluginModeTest, CancelEndsTheRunWithTwoAndApplyWithOneHandingOverTheChosenFilter)
{
    ASSERT_FALSE(window->is_standalone());
    EXPECT_EQ(window->get_close_button().get_text(), L"Cancel");
    EXPECT_EQ(window->get_apply_button().get_text(), L"Apply");
    EXPECT_TRUE(window->get_apply_button().is_enabled());

    later({[&] { window->get_close_button().perform_click(); }});
    EXPECT_EQ(window->run_modal(), 2);
    EXPECT_FALSE(application->has_result_filter());

    PVNLib::FilterCategory* category = nullptr;
    for (PVNLib::FilterCategory* group : window->get_visual().get_filter_storage().get_library_root()->get_subcategories())
        if (category == nullptr)
            category = group->find_subcategory_by_name(L"Gradients");
    ASSERT_NE(category, nullptr);
    ASSERT_TRUE(window->select_category(category));
    PVNLib::FilterInfo* filter = category->get_filters().front();
    window->select_filter(filter);
    later({[&] { window->get_apply_button().perform_click(); }});
    EXPECT_EQ(window->run_modal(), 1);
    ASSERT_TRUE(application->has_result_filter());
    EXPECT_EQ(application->get_result_filter().get_name(), filter->get_name());
}

} // namespace
