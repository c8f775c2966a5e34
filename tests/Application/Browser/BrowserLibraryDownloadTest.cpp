// Library filters that an outside request names and the local library lacks: the main window downloads them from
// the online library (the TLS test service on this machine), shows the last one, and its search finds them at
// once; a family that needs a newer program asks once, and a failed connection opens nothing of the batch.
#include "Application/OnlineLibrary/DownloadWindowFixture.h"

#include "Application/Browser/FilterBrowserForm.h"
#include "Application/Documents/Model/Document.h"
#include "Application/OnlineLibrary/OnlineLibraryWindows.h"

#include "Controls/Lists/ListBox.h"

#include "PVNCommon/ExternalRequests.h"

#include "PVNLib/Filters/LibraryFilterInfo.h"
#include "PVNLib/Library/FilterCategory.h"

#include "support/ControlEvents.h"

#include <chrono>

namespace
{

using namespace ParvaneApplicationTest;

class BrowserLibraryDownloadTest : public DownloadWindowFixture
{
protected:
    void SetUp() override
    {
        DownloadWindowFixture::SetUp();
        window = std::make_unique<PVN::FilterBrowserForm>(nullptr);
        window->set_online_library(&windows);
        window->get_form().show(Controls::SHOW_NORMAL);
        ASSERT_TRUE(run_until([&] { return window->takes_outside_requests(); }));
    }
    void TearDown() override
    {
        if (window)
        {
            window->get_form().show(Controls::SHOW_HIDE);
            if (window->get_release_count() == 0)
                window->release();
        }
        window.reset();
        DownloadWindowFixture::TearDown();
    }

    bool run_until(const std::function<bool()>& condition, double seconds = 30)
    {
        const auto deadline = std::chrono::steady_clock::now() + std::chrono::duration<double>(seconds);
        while (!condition())
        {
            if (std::chrono::steady_clock::now() > deadline)
                return false;
            ParvaneTest::run_environment(application->get_environment(), 0.05, true);
        }
        return true;
    }
    // The families asked for from outside, taken by the window.
    void request(const std::vector<std::int32_t>& families)
    {
        application->get_external_requests_manager().add_family_ids(families);
        close_running_window_after(30000);
        window->process_pending_requests();
        watchdog.reset();
        EXPECT_TRUE(application->get_external_requests_manager().get_family_ids().empty());
    }
    PVNLib::FilterInfo* current_filter() { return dynamic_cast<PVNLib::FilterInfo*>(window->get_current_item()); }

    PVN::OnlineLibraryWindows windows;
    std::unique_ptr<PVN::FilterBrowserForm> window;
};

TEST_F(BrowserLibraryDownloadTest, AMissingLibraryFilterIsDownloadedShownAndFoundBySearch)
{
    std::string file = read_text(PARVANE_TEST_DATA_DIR "/PVNLib/filters/minimal_filter.pvxml");
    const std::size_t name = file.find("name-en=\"Minimal\"");
    ASSERT_NE(name, std::string::npos);
    file.replace(name, 17, "name-en=\"Quasarglow\"");
    serve_real_filters({{9101, file}});
    ScriptedAlerts alerts;
    ASSERT_EQ(installed(9101), nullptr);

    request({9101});
    EXPECT_TRUE(unexpected(alerts).empty()) << Zelk::Strings::to_utf8(unexpected(alerts).front());
    PVNLib::LibraryFilterInfo* downloaded = installed(9101);
    ASSERT_NE(downloaded, nullptr);
    EXPECT_EQ(downloaded->get_name(), L"Quasarglow");
    EXPECT_EQ(installed(9100), nullptr) << "not asked for";
    EXPECT_EQ(current_filter(), downloaded);
    ASSERT_NE(window->get_active_document(), nullptr);
    EXPECT_EQ(window->get_active_document()->get_filter(), downloaded);

    // The search index took the new filter without being built again.
    window->start_filter_search(L"quasarglow", 1);
    ASSERT_TRUE(run_until([&] {
        PVNLib::FilterCategory* category = window->get_current_category();
        return category != nullptr && category->get_type() == PVNLib::CATEGORY_SEARCH_RESULT;
    }));
    ASSERT_EQ(window->get_filter_list().get_item_count(), 1);
    EXPECT_EQ(window->get_filter_list().model().get_item(0).text, L"Quasarglow");
}

TEST_F(BrowserLibraryDownloadTest, AFamilyNeedingANewerProgramAsksOnceAndAFailedConnectionOpensNothing)
{
    // The library lists the family for a newer program only: the question, answered No, and nothing downloaded.
    storage->get_store().set_filter_info(9205, 7, PVNLib::get_application_version().get_major() + 1,
                                         Zelk::LocalizedString(L"Bricks"), L"C. Author", 9);
    serve_real_filters();
    PVNLib::FilterCategoryItem* before = window->get_current_item();
    {
        ScriptedAlerts alerts({L"\r", L"No"});
        request({9205, 424242});
        EXPECT_EQ(unexpected(alerts), std::vector<std::wstring>{
                                          L"You need a newer version of Parvane to open this filter. Go to the download page?"});
    }
    EXPECT_EQ(installed(9205), nullptr);
    EXPECT_EQ(window->get_current_item(), before);

    // The service does not answer the handshake: the connection window offers Retry, and Cancel ends the batch
    // with nothing downloaded or selected.
    service->answer<_ns1__GetServiceVersionEx, _ns1__GetServiceVersionExResponse>(
        "GetServiceVersionEx",
        [](struct soap*, const auto&, auto& response) { response.GetServiceVersionExResult = false; });
    {
        ScriptedAlerts alerts({L"Cancel"});
        request({9101});
        EXPECT_FALSE(alerts.messages().empty());
    }
    EXPECT_EQ(installed(9101), nullptr);
    EXPECT_EQ(window->get_current_item(), before);
}

} // namespace
