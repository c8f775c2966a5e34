// The download window over the TLS test service with a small library: two groups, a category in each and three
// families with their names, ratings and previews; a real filter file served on demand; runs of the window whose
// steps act once its lists are filled.
#pragma once

#include "Application/OnlineLibrary/DownloadFiltersForm.h"
#include "Application/OnlineLibraryFixture.h"

#include "Controls/Form.h"
#include "Controls/Lists/ListBox.h"
#include "Controls/Lists/ListView.h"

#include "PVNLib/Core/Version.h"
#include "PVNLib/Library/FilterStorage.h"
#include "PVNLib/Library/LibraryStructure.h"
#include "PVNLib/Online/DownloadStorage.h"
#include "PVNLib/Online/PreviewPictures.h"

#include <QTimer>

#include <gtest/gtest.h>

#include <fstream>
#include <functional>
#include <map>
#include <memory>
#include <sstream>
#include <string>
#include <vector>

namespace ParvaneApplicationTest
{

class DownloadWindowFixture : public OnlineLibraryFixture
{
protected:
    using Form = PVN::DownloadFiltersForm;

    void SetUp() override
    {
        OnlineLibraryFixture::SetUp();
        visual = &open_library();
        storage = &visual->get_download_storage();
        PVNLib::LibraryStructure& store = storage->get_store();
        store.put_group({Zelk::LocalizedString(L"Effects"), 1, PVNLib::FilterType(PVNLib::FilterType::EFFECT), 1});
        store.put_group({Zelk::LocalizedString(L"Textures"), 2, PVNLib::FilterType(PVNLib::FilterType::TEXTURE), 2});
        store.put_category({Zelk::LocalizedString(L"Glows"), 5, 1});
        store.put_category({Zelk::LocalizedString(L"Bricks"), 9, 2});
        const int major = PVNLib::get_application_version().get_major();
        store.set_filter_info(9100, 3, major, Zelk::LocalizedString(L"Glow"), L"A. Author", 5);
        store.set_filter_info(9101, 1, major, Zelk::LocalizedString(L"Soft blur"), L"B. Author", 5);
        store.set_filter_info(9205, 7, major, Zelk::LocalizedString(L"Bricks"), L"C. Author", 9);
        // The service's list of categories is the one the store holds already.
        store.set_categories_list_revision(13);
        const int minor = PVNLib::get_application_version().get_minor();
        service->answer<_ns1__GetServiceVersionEx, _ns1__GetServiceVersionExResponse>(
            "GetServiceVersionEx", [major, minor](struct soap*, const auto&, auto& response) {
                response.GetServiceVersionExResult = true;
                response.major = major;
                response.minor = minor;
            });
        // Families of their own, so that none is one of the program's own library filters.
        service->answer<_ns1__GetFamiliesVersions, _ns1__GetFamiliesVersionsResponse>(
            "GetFamiliesVersions", [](struct soap* soap, const auto&, auto& response) {
                response.GetFamiliesVersionsResult = true;
                response.filters = soap_new_ns1__ArrayOfFamilyVersion(soap);
                for (const auto& [family, version] : {std::pair{9100, 3}, {9101, 1}, {9205, 7}})
                {
                    auto* item = soap_new_ns1__FamilyVersion(soap);
                    item->id = family;
                    item->version = version;
                    response.filters->FamilyVersion.push_back(item);
                }
            });
        const std::string preview = ParvaneTests::png_bytes(128, 128);
        service->answer<_ns1__GetFilterPreview, _ns1__GetFilterPreviewResponse>(
            "GetFilterPreview", [preview](struct soap* soap, const auto&, auto& response) {
                response.GetFilterPreviewResult = true;
                response.preview = LibraryServiceTest::bytes_of(soap, preview);
            });
        service->answer<_ns1__GetRatingInfo, _ns1__GetRatingInfoResponse>(
            "GetRatingInfo", [](struct soap* soap, const auto&, auto& response) {
                response.GetRatingInfoResult = true;
                response.ratings = soap_new_ns1__ArrayOfRatingInfo(soap);
            });
        service->answer<_ns1__GetFiltersShortInfo, _ns1__GetFiltersShortInfoResponse>(
            "GetFiltersShortInfo", [](struct soap* soap, const auto&, auto& response) {
                response.GetFiltersShortInfoResult = true;
                response.filters = soap_new_ns1__ArrayOfFilterShortInfo(soap);
            });
    }

public:
    // The bytes of a file.
    static std::string read_text(const std::string& path)
    {
        std::ifstream file(path, std::ios::binary);
        std::stringstream text;
        text << file.rdbuf();
        return text.str();
    }

protected:

    // The service's filter file is a real filter, so that a download installs it: the family's own file from
    // `files`, else the minimal filter of the test data.
    void serve_real_filters(std::map<std::int32_t, std::string> files = {})
    {
        const std::string filter = read_text(PARVANE_TEST_DATA_DIR "/PVNLib/filters/minimal_filter.pvxml");
        ASSERT_FALSE(filter.empty());
        service->answer<_ns1__GetFilterXml, _ns1__GetFilterXmlResponse>(
            "GetFilterXml", [filter, files](struct soap* soap, const auto& request, auto& response) {
                const auto own = files.find(request.family);
                response.GetFilterXmlResult = true;
                response.filterXml = LibraryServiceTest::bytes_of(soap, own != files.end() ? own->second : filter);
            });
        const std::string thumbnail = ParvaneTests::png_bytes(48, 48);
        service->answer<_ns1__GetFilterSmallPreview, _ns1__GetFilterSmallPreviewResponse>(
            "GetFilterSmallPreview", [thumbnail](struct soap* soap, const auto&, auto& response) {
                response.GetFilterSmallPreviewResult = true;
                response.preview = LibraryServiceTest::bytes_of(soap, thumbnail);
            });
        service->answer<_ns1__GetFilterPresetPreview, _ns1__GetFilterPresetPreviewResponse>(
            "GetFilterPresetPreview", [](struct soap* soap, const auto&, auto& response) {
                response.GetFilterPresetPreviewResult = true;
                response.previews = soap_new_ns1__ArrayOfPresetImage(soap);
            });
    }

    // Runs the window; each step runs once the window itself (not a connection window over it) is the running
    // form and its lists are filled.
    bool run(Form& window, std::vector<std::function<void()>> steps)
    {
        std::vector<std::function<bool()>> checked;
        for (std::function<void()>& step : steps)
            checked.push_back([step = std::move(step)] {
                step();
                return true;
            });
        return run_until(window, std::move(checked));
    }

    // The same with steps that answer false while what they wait for has not happened yet: such a step runs again
    // at the next poll.
    bool run_until(Form& window, std::vector<std::function<bool()>> steps)
    {
        close_running_window_after(600000);
        auto remaining = std::make_shared<std::vector<std::function<bool()>>>(std::move(steps));
        auto* environment = &application->get_environment();
        QTimer poll;
        poll.setInterval(10);
        QObject::connect(&poll, &QTimer::timeout, [&window, environment, remaining] {
            if (remaining->empty() || Controls::Form::get_running_form(*environment) != &window.get_form() ||
                window.get_category_list().get_item_count() == 0)
                return;
            const std::function<bool()> step = remaining->front();
            if (step())
                remaining->erase(remaining->begin());
        });
        poll.start();
        const bool result = window.run();
        poll.stop();
        watchdog.reset();
        EXPECT_TRUE(remaining->empty()) << remaining->size() << " steps did not run";
        return result;
    }

    std::vector<std::wstring> titles(Form& window)
    {
        std::vector<std::wstring> texts;
        const Controls::ListView& list = window.get_filter_list();
        for (int row = 0; row < list.model().get_item_count(); ++row)
            texts.push_back(list.model().get_item(row).text);
        return texts;
    }

    // The alerts besides the structure update's notice about the program's own library filters, which the
    // test library does not offer.
    static std::vector<std::wstring> unexpected(const ScriptedAlerts& alerts)
    {
        std::vector<std::wstring> messages;
        for (const std::wstring& message : alerts.messages())
            if (message.find(L"have been moved to My Filters") == std::wstring::npos)
                messages.push_back(message);
        return messages;
    }

    PVNLib::LibraryFilterInfo* installed(std::int32_t family)
    {
        return visual->get_filter_storage().get_library_filter(family);
    }

    PVN::FilterStorageVisual* visual = nullptr;
    PVNLib::DownloadStorage* storage = nullptr;
};

} // namespace ParvaneApplicationTest
