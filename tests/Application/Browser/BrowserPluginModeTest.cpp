// The main window in plug-in mode, offscreen: the picture comes from a host editor over the host exchange (the test
// host in a process of its own), the window offers Apply and Cancel, Cancel ends its run with 2 and Apply with 1,
// handing the chosen filter to the host.
#include "Application/Browser/BrowserWindowFixture.h"
#include "Application/Services/FilterStorageVisual.h"
#include "Application/Documents/Model/Document.h"

#include "Application/DialogTestSupport.h"
#include "Application/Documents/Views/DocumentView.h"
#include "Application/Documents/Views/DocumentsViewControl.h"
#include "Application/Documents/Views/NotifyManagerNotices.h"
#include "Application/Notify/NotifyManager.h"

#include "Controls/Widgets/PushButton.h"


#include "PVNLib/DataExchange/DataExchange.h"
#include "PVNLib/Filters/FilterInfo.h"
#include "PVNLib/Library/FilterCategory.h"
#include "PVNLib/Library/FilterCategoryLib.h"
#include "PVNLib/Library/FilterStorage.h"

#include "Application/PastePictureSupport.h"

#include <QApplication>
#include <QClipboard>

namespace
{

using namespace ParvaneApplicationTest;

class BrowserPluginModeTest : public BrowserWindowTest
{
protected:
    // The picture of the host editor, as the application takes it when the plug-in starts it.
    void before_window() override { host = attach_test_host(*application, 64, 48); }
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

// The host's picture is replaced in place: a pasted image of another size is refused with the paste notice, and
// the picture, the window and the temporary file are as before.
TEST_F(BrowserPluginModeTest, APastedImageOfAnotherSizeIsRefusedWithTheNotice)
{
    ASSERT_TRUE(put_png_on_clipboard(23, 11));
    ScriptedAlerts alerts;
    try
    {
        window->paste_image();
    }
    catch (const Zelk::Exception& error)
    {
        FAIL() << Zelk::Strings::to_utf8(error.get_message());
    }
    EXPECT_FALSE(window->is_loading_image());
    EXPECT_TRUE(window->get_form().is_enabled());
    EXPECT_TRUE(alerts.messages().empty());
    std::int32_t width = 0;
    std::int32_t height = 0;
    window->get_active_document()->get_data_exchange()->get_image_size(width, height);
    EXPECT_EQ(std::make_pair(width, height), std::make_pair(64, 48));
    PVN::DocumentView* view = window->get_documents_view().find_view(window->get_active_document());
    auto* notices = view != nullptr ? dynamic_cast<PVN::NotifyManagerNotices*>(view->get_notify_manager()) : nullptr;
    ASSERT_NE(notices, nullptr);
    EXPECT_TRUE(notices->get_strip().has_message(L"PastingIncorrectImage"));
    QApplication::clipboard()->clear();
}

} // namespace
