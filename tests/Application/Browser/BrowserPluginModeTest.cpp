// The main window in plug-in mode, offscreen: the picture comes from a host editor over the host exchange (the test
// host in a process of its own), the window offers Apply and Cancel, Cancel ends its run with 2 and Apply with 1,
// handing the chosen filter to the host.
#include "Application/Browser/BrowserWindowFixture.h"
#include "Application/Browser/BrowserMenuIds.h"
#include "Application/Services/FilterStorageVisual.h"
#include "Application/Documents/Model/Document.h"

#include "Application/DialogTestSupport.h"
#include "support/ControlEvents.h"
#include "Application/Documents/Views/DocumentView.h"
#include "Application/Documents/Views/DocumentsViewControl.h"
#include "Application/Documents/Views/NotifyManagerNotices.h"
#include "Application/Notify/NotifyManager.h"

#include "Controls/Menu.h"
#include "Controls/Widgets/PushButton.h"


#include "PVNCommon/Preferences/Options.h"

#include "PVNLib/DataExchange/DataExchange.h"
#include "PVNLib/Filters/FilterInfo.h"
#include "PVNLib/Filters/LibraryFilterInfo.h"
#include "PVNLib/Library/LibraryStructure.h"
#include "PVNLib/Library/FilterCategory.h"
#include "PVNLib/Library/FilterCategoryLib.h"
#include "PVNLib/Library/FilterStorage.h"
#include "PVNLib/Rendering/RenderingManager.h"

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
    // No filter's properties show yet: there is nothing to apply.
    EXPECT_FALSE(window->get_apply_button().is_enabled());

    later({[&] { window->get_close_button().perform_click(); }});
    EXPECT_EQ(window->run_modal(), 2);
    EXPECT_FALSE(application->has_result_filter());

    PVNLib::FilterCategory* category = nullptr;
    for (PVNLib::FilterCategory* group :
         window->get_visual().get_filter_storage().get_library_root()->get_subcategories())
        if (category == nullptr)
            category = group->find_subcategory_by_name(L"Gradients");
    ASSERT_NE(category, nullptr);
    ASSERT_TRUE(window->select_category_showing(category, nullptr));
    PVNLib::FilterInfo* filter = category->get_filters().front();
    // Apply is offered while a filter's properties show: the filter's row is selected.
    EXPECT_FALSE(window->get_apply_button().is_enabled());
    select_in_list(filter);
    ASSERT_EQ(window->get_active_document()->get_filter(), filter);
    EXPECT_TRUE(window->get_apply_button().is_enabled());
    later({[&] { window->get_apply_button().perform_click(); }});
    EXPECT_EQ(window->run_modal(), 1);
    ASSERT_TRUE(application->has_result_filter());
    EXPECT_EQ(application->get_result_filter().get_name(), filter->get_name());
}

// File > Quit asks the program to terminate: the window is asked to quit and ends its run at its next step, with
// Cancel (2) as the host's Cancel would; nothing is handed over.
TEST_F(BrowserPluginModeTest, QuitAsksTheWindowToQuitAndItsRunEndsWithCancel)
{
    bool modal_after_quit = false;
    later({[&] {
        window->get_form().get_main_menu().get_item(PVN::BrowserMenuIds::QUIT)->click();
        modal_after_quit = window->get_form().is_modal();
    }});
    EXPECT_EQ(window->run_modal(), 2);
    EXPECT_TRUE(modal_after_quit) << "the run ended inside the command, not at the quit request's step";
    EXPECT_FALSE(application->has_result_filter());
}

// Ctrl+O acts as the window's key, not as its menu item, which the host's picture leaves disabled: it runs the
// open-project dialog, here cancelled, after which no project is open.
TEST_F(BrowserPluginModeTest, CtrlOOpensTheProjectDialogWhileItsMenuItemIsDisabled)
{
    ASSERT_FALSE(window->get_form().get_main_menu().get_item(PVN::BrowserMenuIds::OPEN_PROJECT)->is_enabled());
    std::vector<bool> asked;
    window->set_project_path_chooser([&](bool save, const std::wstring&) {
        asked.push_back(save);
        return std::wstring();
    });
    ParvaneTest::send_key(window->get_form(), u'o', Zelk::PMF_CONTROL);
    EXPECT_EQ(asked, std::vector<bool>{false});
    EXPECT_FALSE(application->has_project());
}

// A filter the host handed over at the start is shown at the first show, from the record kept for it.
TEST_F(BrowserPluginModeTest, TheFilterTheHostHandedOverIsShownAtTheFirstShow)
{
    PVNLib::FilterCategory* category = library_category(L"Gradients");
    ASSERT_NE(category, nullptr);
    PVNLib::FilterInfo* filter = category->get_filters().back();
    application->set_result_filter(*filter);
    window->get_form().show(Controls::SHOW_NORMAL);
    ASSERT_TRUE(run_until([&] { return window->takes_outside_requests(); }));
    ASSERT_NE(window->get_active_document(), nullptr);
    EXPECT_EQ(window->get_active_document()->get_filter(), filter);
    EXPECT_EQ(window->get_current_item(), filter);
    const PVN::ArtboardFilterState* record = window->get_sessions().find(filter->get_offline_id());
    ASSERT_NE(record, nullptr);
    EXPECT_EQ(record->get_channels_mask(), 1u);
    window->get_form().show(Controls::SHOW_HIDE);
}

// The host renders with the settings the user gave the filter in the window, not with its first preset as stored;
// the filter is recorded as used.
TEST_F(BrowserPluginModeTest, ApplyHandsOverTheSettingsTheFilterHasInTheWindow)
{
    PVNLib::FilterCategory* category = nullptr;
    for (PVNLib::FilterCategory* group :
         window->get_visual().get_filter_storage().get_library_root()->get_subcategories())
        if (category == nullptr)
            category = group->find_subcategory_by_name(L"Gradients");
    ASSERT_NE(category, nullptr);
    PVNLib::FilterInfo* filter = category->get_filters().front();
    ASSERT_TRUE(window->select_category(category));
    select_in_list(filter);
    ASSERT_EQ(window->get_active_document()->get_filter(), filter);
    ASSERT_TRUE(window->get_active_document()->is_render_ready());
    PVNLib::RenderingManager& manager = *window->get_active_document()->get_rendering_manager();
    PVNLib::RenderingSettings settings = manager.get_settings(false);
    const std::uint32_t stored = filter->get_preset(0).get_settings().m_variation;
    settings.variation = static_cast<std::int32_t>(stored + 7);
    manager.set_settings(settings);
    later({[&] { window->get_apply_button().perform_click(); }});
    EXPECT_EQ(window->run_modal(), 1);
    ASSERT_TRUE(application->has_result_filter());
    EXPECT_EQ(application->get_result_filter().get_preset(0).get_settings().m_variation, stored + 7);
    // The library's own filter keeps its preset.
    EXPECT_EQ(filter->get_preset(0).get_settings().m_variation, stored);
    PVNLib::FilterCategory* today = window->get_visual().get_filter_storage().get_recent_root()->get_subcategory(0);
    EXPECT_TRUE(today->contains(filter, false));
}

// Apply hands over and records as used the selected filter only. A library filter chosen counts one use of its
// family; with a folder row selected (the tab still showing the filter it had) the run ends with 1 all the same, but
// nothing is handed over, the host keeps its own filter, and the family counts no use.
TEST_F(BrowserPluginModeTest, ApplyHandsOverAndRecordsOnlyTheSelectedFilter)
{
    PVNLib::FilterCategory* category = library_category(L"Gradients");
    ASSERT_NE(category, nullptr);
    auto* filter = dynamic_cast<PVNLib::LibraryFilterInfo*>(category->get_filters().front());
    ASSERT_NE(filter, nullptr);
    PVNLib::LibraryStructure& structure = storage().get_library_structure();
    ASSERT_TRUE(structure.has_family(filter->get_library_id()));
    // The count read by one more use of its own.
    const auto uses = [&] { return structure.increment_usage_count(filter->get_library_id()).m_usage_count; };
    ASSERT_TRUE(window->select_category(category));
    select_in_list(filter);
    ASSERT_EQ(window->get_active_document()->get_filter(), filter);
    std::uint32_t before = uses();
    later({[&] { window->get_apply_button().perform_click(); }});
    EXPECT_EQ(window->run_modal(), 1);
    ASSERT_TRUE(application->has_result_filter());
    EXPECT_EQ(application->get_result_filter_offline_id(), filter->get_offline_id());
    EXPECT_EQ(uses(), before + 2);

    // The host's own filter, then a folder row of the library root; the tab keeps its filter.
    PVNLib::FilterInfo* own = category->get_filters().back();
    ASSERT_NE(own, filter);
    application->set_result_filter(*own);
    ASSERT_TRUE(window->select_category(storage().get_library_root()));
    window->get_filter_list().set_selected_index(0);
    ASSERT_NE(dynamic_cast<PVNLib::FilterCategory*>(window->get_current_item()), nullptr);
    ASSERT_EQ(window->get_active_document()->get_filter(), filter);
    ASSERT_TRUE(window->get_active_document()->is_render_ready());
    before = uses();
    // The button as it stands when the selection state has not caught up.
    window->get_apply_button().set_enabled(true);
    later({[&] { window->get_apply_button().perform_click(); }});
    EXPECT_EQ(window->run_modal(), 1);
    ASSERT_TRUE(application->has_result_filter());
    EXPECT_EQ(application->get_result_filter_offline_id(), own->get_offline_id());
    EXPECT_EQ(uses(), before + 1);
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

// A host picture of another gamma than the program corrects with (1.0 against 2.2) is told at the start with the
// gamma notice; the ordinary host tells no gamma and gets none.
class BrowserPluginGammaTest : public BrowserWindowTest
{
protected:
    void before_window() override
    {
        host = std::make_unique<PVNLibTest::HostProcess>(
            std::vector<std::string>{"--size", "64", "48", "--gamma", "1.0"}, false);
        PVNCommon::Options& options = application->get_options();
        application->get_active_document()->set_data_exchange(
            std::make_unique<PVNLib::DataExchange>(L"42/42", host->location(), &application->get_cache_storage(),
                                                   options.get_gamma_correction(), options.get_gamma()));
    }
    void TearDown() override
    {
        BrowserWindowTest::TearDown();
        host.reset();
    }
    bool has_gamma_notice()
    {
        PVN::DocumentView* view = window->get_documents_view().find_view(window->get_active_document());
        auto* notices =
            view != nullptr ? dynamic_cast<PVN::NotifyManagerNotices*>(view->get_notify_manager()) : nullptr;
        return notices != nullptr && notices->get_strip().has_message(L"GammaCorrectionMessageID");
    }

    std::unique_ptr<PVNLibTest::HostProcess> host;
};

TEST_F(BrowserPluginGammaTest, AHostPictureOfAnotherGammaShowsTheGammaNoticeAtTheStart)
{
    ASSERT_FALSE(window->is_standalone());
    EXPECT_TRUE(has_gamma_notice());
}

TEST_F(BrowserPluginModeTest, AHostThatTellsNoGammaGetsNoGammaNotice)
{
    PVN::DocumentView* view = window->get_documents_view().find_view(window->get_active_document());
    auto* notices = view != nullptr ? dynamic_cast<PVN::NotifyManagerNotices*>(view->get_notify_manager()) : nullptr;
    ASSERT_NE(notices, nullptr);
    EXPECT_FALSE(notices->get_strip().has_message(L"GammaCorrectionMessageID"));
}

} // namespace
