// The library service client against the TLS test service on 127.0.0.1: every operation's request and
// answer, the failures with their fixed messages, preset previews in batches, connection failures, abort
// and the logs.
#include "PVNLib/Online/LibraryServiceClient.h"
#include "support/LoopbackSocket.h"

#include "PVNLib/Filters/FilterInfo.h"
#include "PVNLib/Library/LibraryStructure.h"
#include "PreviewPictures.h"
#include "ScopedLanguage.h"
#include "ScratchTemporaryFolder.h"
#include "../Filters/StorageTestFolder.h"
#include "support/LibraryService/TestLibraryService.h"
#include "support/SilentServer.h"
#include "support/UnansweringListener.h"

#include "Zelk_Graphics/ImageFile.h"
#include "Zelk_Core/Strings.h"
#include "Zelk_IO/MemoryStream.h"

#include <gtest/gtest.h>

#include <netinet/in.h>
#include <poll.h>
#include <sys/socket.h>
#include <sys/stat.h>
#include <unistd.h>

#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <functional>
#include <future>
#include <optional>
#include <sstream>
#include <thread>

using namespace PVNLib;
using LibraryServiceTest::bytes_of;
using LibraryServiceTest::CapturedRequest;
using LibraryServiceTest::ServiceBehaviour;
using LibraryServiceTest::TestCertificates;
using LibraryServiceTest::TestLibraryService;
using ParvaneTests::png_bytes;

namespace
{


// The message of the DownloadStorageError that the function throws, and its connection flag.
struct Failure
{
    // Stays empty when nothing was thrown, so a comparison with an empty string also says that the
    // call went through.
    std::wstring message;
    // False both for an error that is no connection error and for a call that did not throw. A
    // test that expects false has to check the thrown flag or the message as well.
    bool connection = false;
    bool thrown = false;
};

// Turns a thrown error into a value, so that a test can compare message and flag together and can
// run the call on another thread through std::async. Exceptions not derived from
// DownloadStorageError pass through; tests that expect those use EXPECT_THROW.
Failure failure_of(const std::function<void()>& function)
{
    try
    {
        function();
    }
    catch (const DownloadStorageError& error)
    {
        return {error.get_message(), error.is_connection_error(), true};
    }
    return {};
}

// A port on 127.0.0.1 on which nothing listens.
int closed_port()
{
    // listen_on_loopback writes the number of the port it has bound into this variable. Closing
    // the socket at once leaves a port number that was just valid but has no listener, so a
    // connection to it is refused.
    int port = 0;
    ::close(ParvaneTests::listen_on_loopback(1, port));
    return port;
}

// Gives each test its own service and client, while the certificates are made once and shared. The
// client is pointed at the service's URL and trusts the authority that issued the service's
// certificate. As the client is declared after the service it is destroyed first, while the
// service still exists.
class LibraryClientTls : public ::testing::Test
{
protected:
    // Runs once, before the first fixture object is built. The constructor dereferences the
    // pointer for the service and for the authority file, so the certificates must exist by then.
    static void SetUpTestSuite() { s_certificates = std::make_unique<TestCertificates>(); }
    static void TearDownTestSuite() { s_certificates.reset(); }

    // The number 77 is the voter id: it comes back as voterId in the body of the download
    // notification checked below.
    LibraryClientTls() : service(*s_certificates), client(77)
    {
        client.set_library_url(Zelk::Strings::from_utf8(service.url()));
        client.set_certificate_authorities(s_certificates->ca_file());
    }

    // The body of the only captured request.
    std::string only_body() const
    {
        const auto requests = service.requests();
        EXPECT_EQ(requests.size(), 1u);
        return requests.empty() ? std::string() : requests[0].body;
    }

    static std::unique_ptr<TestCertificates> s_certificates;
    TestLibraryService service;
    LibraryServiceClient client;
};

// Null until SetUpTestSuite fills it and null again after TearDownTestSuite, so the certificates
// do not live on until static destruction.
std::unique_ptr<TestCertificates> LibraryClientTls::s_certificates;

// No answer is replaced in this test, so the expected values are those that the test service gives
// by itself. The calls run one after the other on one client, and each request check looks at the
// last captured request, so it must directly follow the call it belongs to.
TEST_F(LibraryClientTls, EveryOperationSendsItsRequestAndConvertsTheAnswer)
{
    Zelk::LocalizedString messages;
    EXPECT_TRUE(client.is_filter_library_online(messages));
    // The online check ends at the status page, whereas the version call below goes to the service
    // page.
    EXPECT_EQ(service.requests().back().path, "/status.asp");

    EXPECT_EQ(client.get_service_version(), Version(2, 1));
    const CapturedRequest version = service.requests().back();
    EXPECT_EQ(version.path, "/Service/FilterLibService.asmx");
    EXPECT_NE(version.body.find("<ns1:client_major>" + std::to_string(get_application_version().get_major())),
              std::string::npos);

    std::wstring title = L"x", message = L"y";
    EXPECT_TRUE(client.is_submission_allowed(title, message));
    // The content revision 40 is the same in both calls, so the different results come from the
    // categories revision: 13 is the service's, 12 is an older one.
    EXPECT_TRUE(client.is_categories_revision_equal(13, 40));
    EXPECT_FALSE(client.is_categories_revision_equal(12, 40));

    std::vector<UserFilterInfo> filters;
    // Starts as false, so that the true expected below can only have been set by the call.
    bool user_known = false;
    client.get_user_filters_list(L"anna", L"secret", filters, user_known);
    EXPECT_TRUE(user_known);
    ASSERT_EQ(filters.size(), 1u);
    EXPECT_EQ(filters[0].family_id, 205);
    EXPECT_EQ(filters[0].version, 7);
    EXPECT_EQ(filters[0].filter_type, FilterType(FilterType::TEXTURE));
    EXPECT_EQ(filters[0].client_major, 2);
    EXPECT_TRUE(filters[0].update_present);

    // The pair {1, 1} is not in the service's answer and is gone afterwards: the call replaces the
    // contents of the map and does not merge into them.
    LibraryServiceClient::FilterVersions versions{{1, 1}};
    client.get_families_versions_list(versions);
    EXPECT_EQ(versions, (LibraryServiceClient::FilterVersions{{100, 3}, {101, 1}, {205, 7}}));

    // The filter file comes as a stream of its own, readable after further calls.
    auto stream = client.get_filter_xml(100, 3);
    client.download_server_notify({100, 205});
    EXPECT_NE(service.requests().back().body.find("<ns1:voterId>77</ns1:voterId><ns1:families><ns1:int>100</ns1:int>"
                                                  "<ns1:int>205</ns1:int></ns1:families>"),
              std::string::npos);
    // The size has to be right before the buffer is made from it, hence ASSERT: the string is
    // allocated with the stream's size and then filled in place by one read.
    ASSERT_EQ(stream->get_size(), service.families().at(100).filter_xml.size());
    std::string text(static_cast<std::size_t>(stream->get_size()), '\0');
    stream->read(text.size(), text.data());
    EXPECT_EQ(text, service.families().at(100).filter_xml);

    // The words are given as tile, blur and arrive as blur, tile: they are sent in sorted order,
    // whatever order the caller wrote them in.
    client.search_server_notify({L"tile", L"blur"});
    EXPECT_NE(service.requests().back().body.find("<ns1:search><ns1:string>blur</ns1:string><ns1:string>tile"),
              std::string::npos);
    client.vote({101}, 2);
    EXPECT_NE(service.requests().back().body.find("<ns1:rankType>2</ns1:rankType>"), std::string::npos);
}

// The three downloads build on one store: the categories place family 100 in category 5, the
// ratings then add to that family, and the short information adds filter version 3 to it. Changing
// the ids in one answer means changing them in the others.
TEST_F(LibraryClientTls, TheLibraryStructureIsRebuiltFromCategoriesRatingsAndShortInformation)
{
    // Held in an optional so that it can be ended by reset in the middle of the test.
    // std::in_place builds the object inside the optional, so it need be neither copied nor moved.
    std::optional<ParvaneTests::ScopedLanguage> german(std::in_place, "de");
    ParvaneTests::StorageTestFolder folder;
    LibraryStructure store(folder.file(L"LibraryStructure.xml"), folder.file(L"Library.xml"));
    // The client sends the revision of the store as its own; the handler below expects to receive
    // this 12.
    store.set_categories_list_revision(12);

    using Response = _ns1__GetCategoriesListExResponse;
    // Captured by reference in the handler, so changing it later switches the next answer from
    // broken to good without registering a new handler.
    bool broken = true;
    service.answer<_ns1__GetCategoriesListEx, Response>(
        "GetCategoriesListEx", [&](struct soap* soap, const auto& request, Response& response) {
            EXPECT_EQ(request.clientRevision, 12);
            response.GetCategoriesListExResult = true;
            response.serverRevision = 13;
            response.serverContentRevision = 41;
            // The objects from the soap_new functions belong to the soap context, which frees them
            // with its other data. The handlers therefore never delete what they put into a
            // response.
            response.groups = soap_new_ns1__ArrayOfGroupInfo(soap);
            // Sends two entries with the same id 3, one for each language. The client has to join
            // them into one group with two names, which the checks of "de" and "en" below show.
            for (const wchar_t* language : {L"en", L"de"})
            {
                auto* group = soap_new_ns1__GroupInfo(soap);
                group->id = 3;
                group->language = language;
                // The std::wstring makes this a comparison of the text; two plain pointers would
                // be compared by address.
                group->name = language == std::wstring(L"en") ? L"Effects" : L"Effekte";
                group->order = 1;
                response.groups->GroupInfo.push_back(group);
            }
            response.categories = soap_new_ns1__ArrayOfCategoryInfo(soap);
            auto* category = soap_new_ns1__CategoryInfo(soap);
            // Id 0 makes just the category invalid, while the group and the family in the same
            // answer are good. The whole answer has to be refused all the same.
            category->id = broken ? 0 : 5;
            category->group = 3;
            category->language = L"en";
            category->name = L"Glows";
            response.categories->CategoryInfo.push_back(category);
            response.families = soap_new_ns1__ArrayOfFamilyInfo(soap);
            auto* family = soap_new_ns1__FamilyInfo(soap);
            family->id = 100;
            family->category = 5;
            response.families->FamilyInfo.push_back(family);
        });
    // A broken item leaves the store as it was.
    EXPECT_EQ(failure_of([&] { client.get_categories_list(store); }).message,
              L"Server report broken data. get_categories_list() failed.");
    // The revision must not move on after a refused answer. The next call then sends 12 again, as
    // the handler expects, and gets the full list once more; with 13 stored the client would pass
    // for up to date.
    EXPECT_EQ(store.get_categories_list_revision(), 12);
    broken = false;
    EXPECT_TRUE(client.get_categories_list(store));
    EXPECT_EQ(store.get_categories_list_revision(), 13);
    EXPECT_EQ(store.get_content_revision(), 41);
    // Ends the test here if the group is missing, since the next lines dereference the pointer.
    ASSERT_NE(store.find_group(3), nullptr);
    EXPECT_EQ(store.find_group(3)->m_name.get_exact_value("de"), L"Effekte");
    EXPECT_EQ(store.find_group(3)->m_name.get_exact_value("en"), L"Effects");
    EXPECT_EQ(store.get_family_category(100), 5);

    // The client's revision: only the content revision changes.
    service.answer<_ns1__GetCategoriesListEx, Response>("GetCategoriesListEx",
                                                        [](struct soap*, const auto&, Response& response) {
                                                            // The result flag is true as in the first answer,
                                                            // yet get_categories_list returns false here. Its
                                                            // return value depends on the revision: 13 equals
                                                            // the store's 13, so there is no new list, and the
                                                            // absent arrays are not taken for broken data.
                                                            response.GetCategoriesListExResult = true;
                                                            response.serverRevision = 13;
                                                            response.serverContentRevision = 42;
                                                        });
    EXPECT_FALSE(client.get_categories_list(store));
    EXPECT_EQ(store.get_content_revision(), 42);
    // The answer held no categories, so finding category 5 shows that the store was not emptied.
    EXPECT_NE(store.find_category(5), nullptr);
    german.reset();

    service.answer<_ns1__GetRatingInfo, _ns1__GetRatingInfoResponse>(
        "GetRatingInfo", [](struct soap* soap, const auto&, auto& response) {
            response.GetRatingInfoResult = true;
            response.ratings = soap_new_ns1__ArrayOfRatingInfo(soap);
            auto* rating = soap_new_ns1__RatingInfo(soap);
            rating->familyId = 100;
            rating->rank = 3;
            rating->downloadCount = 9;
            rating->editorPick = true;
            response.ratings->RatingInfo.push_back(rating);
        });
    client.get_rating_info(store);
    EXPECT_EQ(store.get_family(100).m_rank, 3u);
    EXPECT_EQ(store.get_family(100).m_download_count, 9u);
    EXPECT_TRUE(store.get_family(100).m_editor_pick);

    service.answer<_ns1__GetFiltersShortInfo, _ns1__GetFiltersShortInfoResponse>(
        "GetFiltersShortInfo", [](struct soap* soap, const auto& request, auto& response) {
            response.GetFiltersShortInfoResult = true;
            response.filters = soap_new_ns1__ArrayOfFilterShortInfo(soap);
            // Answers exactly the pairs asked for, by echoing id and version. The call below asks
            // for 100 in version 3 and 101 in version 1, so two entries come back.
            for (const ns1__FamilyVersion* asked : request.request->FamilyVersion)
            {
                auto* info = soap_new_ns1__FilterShortInfo(soap);
                info->familyId = asked->id;
                info->version = asked->version;
                info->clientVersion = 2;
                info->categoryId = 5;
                info->authorStamp = L"anna";
                // The second filter comes without names and is skipped.
                if (asked->id == 100)
                {
                    info->name = soap_new_ns1__ArrayOfLocalizedName(soap);
                    auto* name = soap_new_ns1__LocalizedName(soap);
                    name->language = L"en";
                    name->name = L"Glow";
                    info->name->LocalizedName.push_back(name);
                }
                response.filters->FilterShortInfo.push_back(info);
            }
        });
    client.get_filters_short_info({{100, 3}, {101, 1}}, store);
    ASSERT_TRUE(store.has_filter(100, 3));
    EXPECT_EQ(store.get_filter(100, 3).m_name.get_value("en"), L"Glow");
    EXPECT_EQ(store.get_filter(100, 3).m_author_stamp, L"anna");
    // A filter without names is left out and the rest of the answer is still used. This differs
    // from a category id of 0, which fails the whole call, as a later test shows.
    EXPECT_FALSE(store.has_filter(101, 1));
}

TEST_F(LibraryClientTls, PreviewsAreDecodedAndPresetPreviewsComeInBatchesOfThirty)
{
    // A real PNG of 3 by 2 pixels, so the decoded size can be checked. The handlers capture it by
    // reference and so may run only while this test is in progress.
    const std::string picture = png_bytes(3, 2);
    service.answer<_ns1__GetFilterPreview, _ns1__GetFilterPreviewResponse>(
        "GetFilterPreview", [&](struct soap* soap, const auto&, auto& response) {
            response.GetFilterPreviewResult = true;
            response.preview = bytes_of(soap, picture);
        });
    const auto preview = client.get_filter_preview(100, 3);
    ASSERT_NE(preview, nullptr);
    EXPECT_EQ(preview->get_width(), 3);
    EXPECT_EQ(preview->get_height(), 2);

    // A small preview without bytes is none; one that is not PNG or JPEG is refused.
    service.answer<_ns1__GetFilterSmallPreview, _ns1__GetFilterSmallPreviewResponse>(
        "GetFilterSmallPreview", [&](struct soap* soap, const auto& request, auto& response) {
            response.GetFilterSmallPreviewResult = true;
            // One handler gives both cases, told apart by the family: 100 gets no bytes, 101 gets
            // bytes that are not a picture.
            response.preview = bytes_of(soap, request.family == 100 ? std::string() : "BM not a png");
        });
    EXPECT_EQ(client.get_filter_small_preview(100, 3), nullptr);
    // The decoder's own exception reaches the caller. It is not turned into a
    // DownloadStorageError, so failure_of would not catch it.
    EXPECT_THROW(client.get_filter_small_preview(101, 1), Zelk::Graphics::UnknownBitmapStorageFormat);

    std::vector<std::pair<int, int>> batches;
    service.answer<_ns1__GetFilterPresetPreview, _ns1__GetFilterPresetPreviewResponse>(
        "GetFilterPresetPreview", [&](struct soap* soap, const auto& request, auto& response) {
            // Records the range of each request in the order of arrival. Both ends are zero-based
            // and inclusive, as the loop below runs up to and including the end: 0 to 29 stands
            // for 30 previews.
            batches.emplace_back(request.start, request.end);
            response.GetFilterPresetPreviewResult = true;
            response.previews = soap_new_ns1__ArrayOfPresetImage(soap);
            for (int i = request.start; i <= request.end; ++i)
            {
                auto* image = soap_new_ns1__PresetImage(soap);
                image->Data = bytes_of(soap, picture);
                response.previews->PresetImage.push_back(image);
            }
        });
    // A number of presets and the ranges that the client must ask for to fetch them.
    struct Case
    {
        int count;
        std::vector<std::pair<int, int>> batches;
    };
    // The counts lie around the batch size of 30. With 31 the second range is the single preset 30
    // to 30, with exactly 30 no empty second request may follow, and with 0 there is no request at
    // all.
    for (const Case& c : std::vector<Case>{{31, {{0, 29}, {30, 30}}}, {30, {{0, 29}}}, {1, {{0, 0}}}, {0, {}}})
    {
        SCOPED_TRACE(c.count);
        // The handler only appends, so the ranges of the previous case have to go first.
        batches.clear();
        std::vector<std::unique_ptr<LibraryServiceClient::Bitmap>> previews;
        client.get_filter_preset_previews(100, 3, c.count, previews);
        EXPECT_EQ(batches, c.batches);
        EXPECT_EQ(previews.size(), static_cast<std::size_t>(c.count));
    }
    std::vector<std::unique_ptr<LibraryServiceClient::Bitmap>> previews;
    // One null element is enough: the output vector must be empty on entry, and the call is
    // refused with an ArgumentError instead of appending to it or clearing it.
    previews.push_back(nullptr);
    EXPECT_THROW(client.get_filter_preset_previews(100, 3, 2, previews), Zelk::ArgumentError);

    // A broken element in the second batch, after a good one, ends the operation with the first batch's
    // previews alone; so does a picture that cannot be decoded.
    for (const std::string& last : {std::string(), std::string("BM not a png")})
    {
        service.answer<_ns1__GetFilterPresetPreview, _ns1__GetFilterPresetPreviewResponse>(
            "GetFilterPresetPreview", [&](struct soap* soap, const auto& request, auto& response) {
                response.GetFilterPresetPreviewResult = true;
                response.previews = soap_new_ns1__ArrayOfPresetImage(soap);
                for (int i = request.start; i <= request.end; ++i)
                {
                    auto* image = soap_new_ns1__PresetImage(soap);
                    // With 32 presets the batches are 0 to 29 and 30 to 31. Preset 30 is good and
                    // preset 31, the last one, is bad: it has no data at all or has bytes that are
                    // no picture.
                    if (i < 31)
                        image->Data = bytes_of(soap, picture);
                    else if (!last.empty())
                        image->Data = bytes_of(soap, last);
                    response.previews->PresetImage.push_back(image);
                }
            });
        SCOPED_TRACE(last);
        std::vector<std::unique_ptr<LibraryServiceClient::Bitmap>> partial;
        // The two kinds of bad element fail differently. Missing data is broken data of the
        // service and gives the operation's message with its arguments, while undecodable bytes
        // give the decoder's exception.
        if (last.empty())
            EXPECT_EQ(failure_of([&] { client.get_filter_preset_previews(100, 3, 32, partial); }).message,
                      L"Server report broken data element. get_filter_preset_previews(100, 3) failed.");
        else
            EXPECT_THROW(client.get_filter_preset_previews(100, 3, 32, partial),
                         Zelk::Graphics::UnknownBitmapStorageFormat);
        // 30 and not 31: preset 30 was decoded but is dropped with its batch, because a batch
        // reaches the caller's vector only when it is good as a whole.
        EXPECT_EQ(partial.size(), 30u);
    }

    // A picture beyond the pixel cap is refused before it is decoded.
    const std::string huge = png_bytes(4097, 4096);
    EXPECT_THROW(LibraryServiceClient::decode_preview_bitmap(reinterpret_cast<const unsigned char*>(huge.data()),
                                                             static_cast<std::int64_t>(huge.size())),
                 Zelk::ArgumentError);
}

// Each part replaces one operation's answer by an unusable one and compares the exact text. The
// texts separate a failure that the service reports, such as "get_user_filters_list() failed.",
// from an answer that contradicts itself, which has "Server report" in front.
TEST_F(LibraryClientTls, AnswersThatCannotBeUsedThrowTheFixedMessages)
{
    // The inner lambda copies the result because the service keeps the handler and runs it after
    // this helper has returned. A capture by reference would then refer to a parameter that no
    // longer exists.
    const auto user_filters = [&](ns1__UserFiltersResult result) {
        service.answer<_ns1__GetUserFilters, _ns1__GetUserFiltersResponse>(
            "GetUserFilters",
            [result](struct soap*, const auto&, auto& response) { response.GetUserFiltersResult = result; });
    };
    std::vector<UserFilterInfo> filters;
    // Starts as true, so that false has to come from the answer for an unknown user.
    bool user_known = true;
    user_filters(ns1__UserFiltersResult__UnknownUser);
    client.get_user_filters_list(L"anna", L"pw", filters, user_known);
    EXPECT_FALSE(user_known);
    EXPECT_TRUE(filters.empty());
    user_filters(ns1__UserFiltersResult__Error);
    EXPECT_EQ(failure_of([&] { client.get_user_filters_list(L"anna", L"pw", filters, user_known); }).message,
              L"get_user_filters_list() failed.");
    // Success is reported but the handler never sets the list, so the answer counts as broken
    // data. The same answer without a list is fine for UnknownUser above, where no filters are to
    // be expected.
    user_filters(ns1__UserFiltersResult__Ok);
    EXPECT_EQ(failure_of([&] { client.get_user_filters_list(L"anna", L"pw", filters, user_known); }).message,
              L"Server report broken data. get_user_filters_list() failed.");

    // Builds the answer from its three parts: the state, whether the array of messages exists at
    // all, and how many messages it holds. The handler copies them since it runs after the helper
    // has returned.
    const auto online = [&](bool result, bool with_array, int messages) {
        service.answer<_ns1__IsFilterLibraryOnline, _ns1__IsFilterLibraryOnlineResponse>(
            "IsFilterLibraryOnline", [=](struct soap* soap, const auto&, auto& response) {
                response.IsFilterLibraryOnlineResult = result;
                if (!with_array)
                    return;
                response.StatusMessage = soap_new_ns1__ArrayOfLanguageStringPair(soap);
                for (int i = 0; i < messages; ++i)
                {
                    auto* pair = soap_new_ns1__LanguageStringPair(soap);
                    pair->Language = L"en";
                    pair->Message = L"Maintenance";
                    response.StatusMessage->LanguageStringPair.push_back(pair);
                }
            });
    };
    Zelk::LocalizedString messages;
    // An offline service has to say why. An empty array is "no data" and a missing array is
    // "broken data"; one message makes it a normal answer that returns false. An online service
    // needs no message, so the empty array is accepted there.
    online(false, true, 0);
    EXPECT_EQ(failure_of([&] { client.is_filter_library_online(messages); }).message,
              L"Server report no data. is_filter_library_online() failed.");
    online(false, false, 0);
    EXPECT_EQ(failure_of([&] { client.is_filter_library_online(messages); }).message,
              L"Server report broken data. is_filter_library_online() failed.");
    online(true, true, 0);
    EXPECT_TRUE(client.is_filter_library_online(messages));
    online(false, true, 1);
    EXPECT_FALSE(client.is_filter_library_online(messages));
    EXPECT_EQ(messages.get_value("en"), L"Maintenance");

    // Sets the result flag and the bytes independently. Success without bytes is broken data, and
    // a reported failure stays a failure even though the bytes of a filter are present.
    const auto filter_xml = [&](bool result, bool with_bytes) {
        service.answer<_ns1__GetFilterXml, _ns1__GetFilterXmlResponse>(
            "GetFilterXml", [=](struct soap* soap, const auto&, auto& response) {
                response.GetFilterXmlResult = result;
                if (with_bytes)
                    response.filterXml = bytes_of(soap, "<Filter/>");
            });
    };
    filter_xml(true, false);
    EXPECT_EQ(failure_of([&] { client.get_filter_xml(100, 3); }).message,
              L"Server report broken data. get_filter_xml(100, 3) failed.");
    filter_xml(false, true);
    EXPECT_EQ(failure_of([&] { client.get_filter_xml(100, 3); }).message, L"get_filter_xml(100, 3) failed.");

    // Ids of zero or less are broken data.
    service.answer<_ns1__GetFamiliesVersions, _ns1__GetFamiliesVersionsResponse>(
        "GetFamiliesVersions", [](struct soap* soap, const auto&, auto& response) {
            response.GetFamiliesVersionsResult = true;
            response.filters = soap_new_ns1__ArrayOfFamilyVersion(soap);
            auto* item = soap_new_ns1__FamilyVersion(soap);
            // Only the id is wrong here, the version 1 is valid, so the refusal is due to the id.
            item->id = 0;
            item->version = 1;
            response.filters->FamilyVersion.push_back(item);
        });
    LibraryServiceClient::FilterVersions versions;
    EXPECT_EQ(failure_of([&] { client.get_families_versions_list(versions); }).message,
              L"Server report broken data. get_families_versions_list() failed.");
    service.answer<_ns1__GetFiltersShortInfo, _ns1__GetFiltersShortInfoResponse>(
        "GetFiltersShortInfo", [](struct soap* soap, const auto&, auto& response) {
            response.GetFiltersShortInfoResult = true;
            response.filters = soap_new_ns1__ArrayOfFilterShortInfo(soap);
            auto* info = soap_new_ns1__FilterShortInfo(soap);
            info->familyId = 100;
            info->version = 3;
            // Family and version are those asked for, and the category 0 alone makes the answer
            // broken. The check concerns the ids, as names are missing here too, and missing names
            // alone would merely skip the filter.
            info->categoryId = 0;
            response.filters->FilterShortInfo.push_back(info);
        });
    LibraryStructure store(L"", L"");
    EXPECT_EQ(failure_of([&] {
                  client.get_filters_short_info({{100, 3}}, store);
              }).message,
              L"Server report broken data. get_filters_short_info() failed.");
}

// A server that answers is never taken for one that cannot be reached: a fault of the service, an HTTP error
// status and redirections without end each fail the call with the operation's message, without the connection
// flag.
TEST_F(LibraryClientTls, AServerThatAnswersWithAnErrorOrARedirectionIsNoConnectionFailure)
{
    for (const ServiceBehaviour behaviour :
         {ServiceBehaviour::Fault, ServiceBehaviour::BareHttp500, ServiceBehaviour::Redirect})
    {
        service.set_behaviour(behaviour);
        const Failure failure = failure_of([&] { client.get_service_version(); });
        // Checked separately because a call that went through also has a false connection flag, so
        // the flag alone would prove nothing.
        EXPECT_TRUE(failure.thrown) << static_cast<int>(behaviour);
        EXPECT_EQ(failure.message, L"get_service_version() failed.") << static_cast<int>(behaviour);
        EXPECT_FALSE(failure.connection) << static_cast<int>(behaviour);
    }
}

// An answer that is no message of the service, and one that never ends on a connection kept open, fail the call
// with the operation's message; the trickling answer is given up while the server still sends.
TEST_F(LibraryClientTls, AnswersThatCannotBeReadOrNeverEndFailTheCall)
{
    // The trickling answer has no end of its own, so this limit of 1.5 seconds is what ends that
    // call. It stays in force for the later calls of this client.
    client.set_call_time_limit(std::chrono::milliseconds(1500));
    const struct
    {
        ServiceBehaviour behaviour;
    } rows[] = {{ServiceBehaviour::Garbage},
                {ServiceBehaviour::TooDeep},
                {ServiceBehaviour::TooLarge},
                {ServiceBehaviour::CloseMidResponse},
                {ServiceBehaviour::Trickle}};
    for (const auto& row : rows)
    {
        service.set_behaviour(row.behaviour);
        const Failure failure = failure_of([&] { client.get_service_version(); });
        // Read directly after the call, before any check takes time, because it asks for the state
        // of the server at the moment the client gave up.
        const bool still_sending = service.trickling();
        EXPECT_TRUE(failure.thrown) << static_cast<int>(row.behaviour);
        EXPECT_EQ(failure.message, L"get_service_version() failed.") << static_cast<int>(row.behaviour);
        EXPECT_FALSE(failure.connection) << static_cast<int>(row.behaviour);
        // The flag has a meaning for this row alone: true shows that the client ended the call and
        // did not wait for the server to finish.
        if (row.behaviour == ServiceBehaviour::Trickle)
        {
            EXPECT_TRUE(still_sending);
        }
    }
    // The next call is served again.
    service.set_behaviour(ServiceBehaviour::Answer);
    // Uses the same client, so none of the five failures may leave it in a state that spoils a
    // later call.
    EXPECT_FALSE(failure_of([&] { client.get_service_version(); }).thrown);
}

// A connection whose answer could not be read is not used again: the next call does not send on it (the server
// has closed it) or read the rest of the broken answer as its own.
TEST_F(LibraryClientTls, TheCallAfterAnUnreadableAnswerOnAKeptConnectionIsServed)
{
    service.set_behaviour(ServiceBehaviour::TooDeepKeptAlive);
    EXPECT_TRUE(failure_of([&] { client.get_service_version(); }).thrown);
    service.set_behaviour(ServiceBehaviour::Answer);
    // Made with the same client as the failed call; a new client would have no earlier connection
    // and would prove nothing.
    const Failure next = failure_of([&] { client.get_service_version(); });
    EXPECT_FALSE(next.thrown) << Zelk::Strings::to_utf8(next.message);
}

// Separates outcomes that the caller handles through the two flags, namely Ok, UnknownUser and
// LimitReached, from those that are thrown. Reaching the limit still means that the user is known.
TEST_F(LibraryClientTls, SubmissionResultsGiveTheUserAndLimitFlags)
{
    auto filter = std::make_unique<FilterInfo>();
    Version file_version;
    ASSERT_EQ(filter->load(std::wstring(PARVANE_TEST_DATA_DIR L"/PVNLib/filters/minimal_filter.pvxml"), file_version),
              FILTER_READ_OK);
    const std::uint8_t image[] = {1, 2, 3};
    // Each image is a pair of begin and end pointers into the array above, which must therefore
    // outlive the calls. The second pair has equal pointers and stands for an empty image.
    const SubmitParams::RenderedImages images = {{image, image + 3}, {image, image}};

    // An empty failure text means that the call must not throw. For the rows that throw, the two
    // flags are not compared.
    struct Case
    {
        ns1__Result result;
        bool user_known;
        bool limit_reached;
        std::wstring failure;
    };
    for (const Case& c : std::vector<Case>{{ns1__Result__Ok, true, false, L""},
                                           {ns1__Result__UnknownUser, false, false, L""},
                                           {ns1__Result__LimitReached, true, true, L""},
                                           {ns1__Result__Error, false, false, L"submit_filter() failed."},
                                           {ns1__Result__LogicalProtocolFailure, false, false,
                                            L"Logical protocol error occurred. submit_filter() failed."}})
    {
        SCOPED_TRACE(static_cast<int>(c.result));
        service.answer<_ns1__SubmitFilterEx, _ns1__SubmitFilterExResponse>(
            "SubmitFilterEx", [&](struct soap*, const auto& request, auto& response) {
                EXPECT_EQ(request.passwd, L"pw");
                // ASSERT leaves the handler at once, before the lines below dereference the array.
                // It can be used here because the handler returns nothing.
                ASSERT_NE(request.filterRenderedImages, nullptr);
                ASSERT_EQ(request.filterRenderedImages->base64Binary.size(), 2u);
                EXPECT_EQ(request.filterRenderedImages->base64Binary[0].__size, 3);
                EXPECT_EQ(request.filterRenderedImages->base64Binary[1].__size, 1); // an empty image: one zero byte
                // The size is above 2147483647, the largest signed 32-bit value. Squeezed through
                // such a type on the way, 3000000000 would arrive as -1294967296.
                EXPECT_EQ(request.mainImageFileSize, 3000000000ll);
                response.SubmitFilterExResult = c.result;
            });
        bool user_known = false, limit_reached = false;
        const Failure failure = failure_of([&] {
            client.submit_filter(L"anna", L"pw", *filter, 5, 0, images, 11, 3000000000u, 12, 13, {}, user_known,
                                 limit_reached);
        });
        EXPECT_EQ(failure.message, c.failure);
        if (!failure.thrown)
        {
            EXPECT_EQ(user_known, c.user_known);
            EXPECT_EQ(limit_reached, c.limit_reached);
        }
    }
}

TEST_F(LibraryClientTls, UnreachableServiceAbortAndSettings)
{
    // One call of every operation.
    const auto operations = [](LibraryServiceClient& c) {
        // The functions hold a reference to the client passed in, which must outlive the list. The
        // same list is built twice, for the unreachable client and for the one of the fixture.
        return std::vector<std::function<void()>>{
            [&c] {
                Zelk::LocalizedString m;
                c.is_filter_library_online(m);
            },
            [&c] { c.get_service_version(); },
            [&c] {
                std::wstring t, m;
                c.is_submission_allowed(t, m);
            },
            [&c] { c.is_categories_revision_equal(1, 1); },
            [&c] {
                std::vector<UserFilterInfo> f;
                bool k;
                c.get_user_filters_list(L"a", L"b", f, k);
            },
            [&c] {
                LibraryServiceClient::FilterVersions v;
                c.get_families_versions_list(v);
            },
            [&c] { c.get_filter_preview(1, 1); },
            [&c] { c.get_filter_xml(1, 1); },
            [&c] { c.get_filter_small_preview(1, 1); },
            [&c] {
                std::vector<std::unique_ptr<LibraryServiceClient::Bitmap>> p;
                // Asks for one preset because a count of 0 sends no request and so could not fail.
                c.get_filter_preset_previews(1, 1, 1, p);
            },
            [&c] { c.download_server_notify({1}); },
            [&c] { c.search_server_notify({L"a"}); },
            [&c] { c.vote({1}, 1); },
        };
    };

    // Nothing listens: a connection error.
    LibraryServiceClient unreachable(1);
    // Even with a wrong or missing certificate this could not get as far as the TLS handshake: the
    // refused TCP connection is what fails these calls.
    unreachable.set_library_url(L"https://127.0.0.1:" + std::to_wstring(closed_port()));
    EXPECT_EQ(failure_of([&] { unreachable.get_service_version(); }).message, L"get_service_version() failed.");
    for (const auto& operation : operations(unreachable))
        EXPECT_TRUE(failure_of(operation).connection);

    // Raised abort: every call fails at once, without a connection.
    client.set_aborted(true);
    for (const auto& operation : operations(client))
    {
        const Failure aborted = failure_of(operation);
        // An abort raised before the call gives this general text, while one that strikes during a
        // call gives the operation's message, as the vote below shows.
        EXPECT_EQ(aborted.message, L"Operation aborted.");
        EXPECT_FALSE(aborted.connection);
    }
    // No request alone would still allow a connection that broke off early. The count of failed
    // handshakes rules out one that got as far as TLS.
    EXPECT_TRUE(service.requests().empty());
    EXPECT_EQ(service.failed_handshakes(), 0);
    // The abort stays raised until it is lowered here; it is not used up by the calls it has
    // stopped. The vote that follows shows that the client works again.
    client.set_aborted(false);
    client.vote({1}, 1);
    EXPECT_EQ(service.requests().size(), 1u);

    // An abort breaks off a call that waits for an answer.
    service.set_behaviour(ServiceBehaviour::Stall);
    // Runs on a second thread because the call blocks until the abort. The lambda uses the client
    // by reference, so the result is fetched before the test goes on to change the client's
    // settings.
    auto running = std::async(std::launch::async, [&] { return failure_of([&] { client.vote({2}, 1); }); });
    // The first captured request is the vote from before, so two mean that the stalled vote has
    // arrived. An abort raised earlier could hit the call before it sends and would then give the
    // other message.
    while (service.requests().size() < 2)
        std::this_thread::sleep_for(std::chrono::milliseconds(5));
    const auto start = std::chrono::steady_clock::now();
    client.set_aborted(true);
    const Failure broken = running.get();
    EXPECT_LT(std::chrono::steady_clock::now() - start, std::chrono::seconds(20));
    EXPECT_EQ(broken.message, L"vote() failed.");
    client.set_aborted(false);

    // Settings: the endpoints follow the URL as given; bad values are refused and change nothing.
    client.set_library_url(L"https://example.invalid/");
    EXPECT_EQ(client.get_service_url(), "https://example.invalid//Service/FilterLibService.asmx");
    EXPECT_EQ(client.get_status_url(), "https://example.invalid//status.asp");
    EXPECT_THROW(client.set_library_url(L""), Zelk::ArgumentError);
    EXPECT_EQ(client.get_status_url(), "https://example.invalid//status.asp");
    // The two values just outside the range of valid ports. The calls at the end take 1 and 65535,
    // the outermost valid ones, and would fail the test by throwing.
    for (std::uint32_t port : {0u, 65536u})
        EXPECT_THROW(client.set_proxy(L"proxy", port), Zelk::ArgumentError);
    EXPECT_THROW(client.set_proxy(L"", 80), Zelk::ArgumentError);
    client.set_proxy(L"proxy", 1);
    client.set_proxy(L"proxy", 65535);
}

TEST_F(LibraryClientTls, AnAbortBreaksOffACallWhoseServerNeverAnswersTheTlsHandshakeAtOnce)
{
    using Clock = std::chrono::steady_clock;
    // The server accepts the connection and reads the client's greeting, but never answers it: the call waits
    // inside the runtime's connect, before the connection is handed over.
    ParvaneTests::SilentServer silent;
    client.set_library_url(Zelk::Strings::from_utf8(silent.https_url()));
    auto running = std::async(std::launch::async, [&] { return failure_of([&] { client.get_service_version(); }); });
    // Waits until bytes of the greeting have reached the server, so that the abort falls into the
    // handshake. The limit of 5 seconds keeps the test from hanging if they never come; the check
    // after the loop then reports it.
    for (const auto limit = Clock::now() + std::chrono::seconds(5); silent.received(0) == 0 && Clock::now() < limit;)
        std::this_thread::sleep_for(std::chrono::milliseconds(1));
    EXPECT_GT(silent.received(0), 0u) << "the client's greeting did not arrive";
    const auto start = Clock::now();
    client.set_aborted(true);
    const Failure broken = running.get();
    // Taken before the wait for the close below, so that this wait does not count towards the
    // duration of the call.
    const auto ended = Clock::now();
    EXPECT_LT(ended - start, std::chrono::seconds(5));
    EXPECT_EQ(broken.message, L"get_service_version() failed.");
    // The server sees the connection closed as soon as the call has ended.
    Clock::time_point closed;
    for (const auto limit = ended + std::chrono::seconds(10); !silent.closed_at(0, closed) && Clock::now() < limit;)
        std::this_thread::sleep_for(std::chrono::milliseconds(1));
    EXPECT_TRUE(silent.closed_at(0, closed)) << "the connection was left open";
    client.set_aborted(false);
    // A single connection shows that the client did not try again after the abort.
    EXPECT_EQ(silent.connections(), 1u);
}

TEST_F(LibraryClientTls, AnAbortBreaksOffAConnectionAttemptThatTheHostNeverAnswersAtOnce)
{
    using Clock = std::chrono::steady_clock;
    // Here even the TCP connection is not completed, one stage earlier than in the test before.
    // is_attempted tells whether an attempt is pending, so it has to be true before the abort and
    // false after the call.
    ParvaneTests::UnansweringListener listener;
    client.set_library_url(L"https://127.0.0.1:" + std::to_wstring(listener.port()));
    auto running = std::async(std::launch::async, [&] { return failure_of([&] { client.get_service_version(); }); });
    for (const auto limit = Clock::now() + std::chrono::seconds(5); !listener.is_attempted() && Clock::now() < limit;)
        std::this_thread::sleep_for(std::chrono::milliseconds(1));
    EXPECT_TRUE(listener.is_attempted()) << "the connection attempt was answered or not made";
    const auto start = Clock::now();
    client.set_aborted(true);
    const Failure broken = running.get();
    EXPECT_LT(Clock::now() - start, std::chrono::seconds(5));
    EXPECT_EQ(broken.message, L"get_service_version() failed.");
    // No connection ever came about, so the abort in this stage carries the connection flag.
    EXPECT_TRUE(broken.connection);
    EXPECT_FALSE(listener.is_attempted()) << "the connection attempt was left running";
    client.set_aborted(false);
}

// A connection that runs out of time, while the host does not answer the attempt or the server does not answer
// the secure greeting, is a connection failure.
TEST_F(LibraryClientTls, AConnectionThatRunsOutOfTimeIsAConnectionFailure)
{
    // Here the time limit ends the calls and no abort is raised, so they can run on the test's own
    // thread.
    client.set_call_time_limit(std::chrono::milliseconds(300));
    for (const bool greeting : {false, true})
    {
        SCOPED_TRACE(greeting ? "secure greeting unanswered" : "connection attempt unanswered");
        ParvaneTests::UnansweringListener listener;
        ParvaneTests::SilentServer silent;
        // Both servers exist in each round and the URL picks one: first the listener that leaves
        // the attempt open, then the server that accepts but stays silent in the handshake.
        client.set_library_url(greeting ? Zelk::Strings::from_utf8(silent.https_url())
                                        : L"https://127.0.0.1:" + std::to_wstring(listener.port()));
        const Failure failure = failure_of([&] { client.get_service_version(); });
        EXPECT_EQ(failure.message, L"get_service_version() failed.");
        EXPECT_TRUE(failure.connection);
    }
}

TEST_F(LibraryClientTls, TheClientsOwnConnectUsesOnlyACertificateIssuedForTheHostByATrustedAuthority)
{
    using LibraryServiceTest::ServerCertificate;
    // Every refusal fails with the operation's message.
    const struct
    {
        ServerCertificate certificate;
        bool used;
    } cases[] = {{ServerCertificate::Good, true},
                 {ServerCertificate::Expired, false},
                 {ServerCertificate::OtherHost, false},
                 {ServerCertificate::UnknownIssuer, false},
                 {ServerCertificate::PartialWildcard, false}};
    for (const auto& c : cases)
    {
        TestLibraryService server(*s_certificates, c.certificate);
        // The port follows the last colon of the URL; the first one belongs to "https:".
        const std::string port = server.url().substr(server.url().rfind(':') + 1);
        // The service is addressed by name and by IP address, so the good certificate has to cover
        // both and a refused one must fail for both.
        for (const std::string host : {"localhost", "127.0.0.1"})
        {
            // A new client for each host has no connection left from the previous one, so the
            // certificate is checked anew each time.
            LibraryServiceClient fresh(5);
            fresh.set_certificate_authorities(s_certificates->ca_file());
            fresh.set_library_url(Zelk::Strings::from_utf8("https://" + host + ":" + port));
            const Failure failure = failure_of([&] { fresh.get_service_version(); });
            EXPECT_EQ(failure.thrown, !c.used) << host << " " << static_cast<int>(c.certificate);
            if (failure.thrown)
            {
                EXPECT_EQ(failure.message, L"get_service_version() failed.");
            }
        }
        // One request for each of the two hosts with the good certificate. With the others the
        // count is 0: the client checks the certificate before it sends any of its request.
        EXPECT_EQ(server.requests().size(), c.used ? 2u : 0u) << static_cast<int>(c.certificate);
    }
}

TEST_F(LibraryClientTls, AProxySetWhenTheContextIsCreatedCarriesTheFirstConnection)
{
    // A proxy that takes one connection and records what the client sends first.
    sockaddr_in address{};
    const int listener = ParvaneTests::listen_on_loopback(1, address);
    std::string received;
    std::thread proxy([&] {
        const int connection = ::accept(listener, nullptr, nullptr);
        char buffer[1024];
        // A request header ends with an empty line, and it may arrive in several pieces, so
        // reading goes on until the collected text contains that line or the client closes.
        while (connection >= 0 && received.find("\r\n\r\n") == std::string::npos)
        {
            const ssize_t got = ::read(connection, buffer, sizeof buffer);
            if (got <= 0)
                break;
            received.append(buffer, static_cast<std::size_t>(got));
        }
        if (connection >= 0)
            ::close(connection);
    });

    // The application's connection options come through the callback, before the first call connects.
    struct Options
    {
        LibraryServiceClient* client;
        std::uint32_t port;
    } options{&client, ntohs(address.sin_port)};
    client.set_soap_created_callback(
        [](void* argument) {
            auto* self = static_cast<Options*>(argument);
            self->client->set_proxy(L"127.0.0.1", self->port);
        },
        &options);
    // The proxy closes the connection without an answer, so the call has to fail; what matters is
    // what the proxy received.
    EXPECT_TRUE(failure_of([&] { client.get_service_version(); }).thrown);
    // The thread writes the received text without a lock, so it may be read only after the join.
    proxy.join();
    ::close(listener);
    // rfind with position 0 tests whether the text starts with the given string. The proxy is
    // asked for the host name as it stands in the URL, not for an address that the client has
    // looked up.
    EXPECT_EQ(received.rfind("CONNECT localhost:" + service.url().substr(service.url().rfind(':') + 1), 0), 0u)
        << received;
    // The client must not go round the proxy and reach the service directly when the proxy fails.
    EXPECT_TRUE(service.requests().empty());
}

TEST_F(LibraryClientTls, ATunnelThroughTheProxyCarriesACallAndAnAbortEndsAProxyThatNeverAnswers)
{
    using Clock = std::chrono::steady_clock;
    // A proxy for one connection: it opens the tunnel asked for to 127.0.0.1 and carries the bytes both ways
    // until a side closes.
    sockaddr_in address{};
    const int listener = ParvaneTests::listen_on_loopback(1, address);
    std::string asked;
    std::thread proxy([&] {
        const int client_side = ::accept(listener, nullptr, nullptr);
        char byte;
        // Reads single bytes so as to stop exactly behind the empty line. Anything read beyond it
        // would belong to the tunnel and be lost to the service.
        while (asked.find("\r\n\r\n") == std::string::npos && ::read(client_side, &byte, 1) == 1)
            asked += byte;
        sockaddr_in target = address;
        target.sin_port = htons(static_cast<std::uint16_t>(std::stoi(asked.substr(asked.find(':') + 1))));
        const int server_side = ::socket(AF_INET, SOCK_STREAM, 0);
        if (::connect(server_side, reinterpret_cast<sockaddr*>(&target), sizeof target) == 0)
        {
            const std::string established = "HTTP/1.1 200 Connection established\r\n\r\n";
            ::write(client_side, established.data(), established.size());
            pollfd sides[2] = {{client_side, POLLIN, 0}, {server_side, POLLIN, 0}};
            // Ends when a side closes or when no byte has moved for 10 seconds, so the thread
            // cannot wait forever and the join below returns.
            for (bool open = true; open && ::poll(sides, 2, 10000) > 0;)
                for (int from = 0; from < 2 && open; ++from)
                    if (sides[from].revents != 0)
                    {
                        char buffer[16384];
                        const ssize_t got = ::read(sides[from].fd, buffer, sizeof buffer);
                        // The data go to the other side, whose index is 1 - from. The tunnel stays
                        // open only if something was read and all of it was written; a read of 0
                        // means that the side has closed.
                        open = got > 0 && ::write(sides[1 - from].fd, buffer, static_cast<std::size_t>(got)) == got;
                    }
        }
        ::close(server_side);
        ::close(client_side);
    });
    {
        // Lives in a block of its own so that it is destroyed before the join. A connection it
        // still holds is then closed, which ends the loop of the proxy.
        LibraryServiceClient tunnelled(3);
        tunnelled.set_certificate_authorities(s_certificates->ca_file());
        tunnelled.set_library_url(Zelk::Strings::from_utf8(service.url()));
        tunnelled.set_proxy(L"127.0.0.1", ntohs(address.sin_port));
        EXPECT_FALSE(failure_of([&] { tunnelled.get_service_version(); }).thrown);
    }
    proxy.join();
    ::close(listener);
    EXPECT_EQ(asked.rfind("CONNECT localhost:", 0), 0u) << asked;
    EXPECT_EQ(service.requests().size(), 1u);

    // A proxy that takes the connection and never answers the request for the tunnel.
    ParvaneTests::SilentServer silent;
    const std::string port = silent.https_url().substr(silent.https_url().rfind(':') + 1);
    // The silent server plays the proxy here, so only the port of its URL is used.
    client.set_proxy(L"127.0.0.1", static_cast<std::uint32_t>(std::stoi(port)));
    auto running = std::async(std::launch::async, [&] { return failure_of([&] { client.get_service_version(); }); });
    for (const auto limit = Clock::now() + std::chrono::seconds(5); silent.received(0) == 0 && Clock::now() < limit;)
        std::this_thread::sleep_for(std::chrono::milliseconds(1));
    EXPECT_GT(silent.received(0), 0u) << "the request for the tunnel did not arrive";
    const auto start = Clock::now();
    client.set_aborted(true);
    const Failure broken = running.get();
    EXPECT_LT(Clock::now() - start, std::chrono::seconds(5));
    // Waiting for the tunnel still counts as connecting, so the abort gives a connection failure,
    // although the proxy itself had accepted the connection.
    EXPECT_TRUE(broken.connection);
    client.set_aborted(false);
}

TEST_F(LibraryClientTls, TheSoapLogIsAPrivateFileWithTheFaultAndWithoutThePassword)
{
    ParvaneTests::ScratchTemporaryFolder folder;
    // A link in the log's place is not followed.
    std::ofstream(folder.path() / "target") << "keep";
    std::filesystem::create_symlink(folder.path() / "target", folder.path() / "pv_soap.log");
    EXPECT_EQ(open_library_log(L"pv_soap.log"), nullptr);
    EXPECT_EQ(ParvaneTests::file_text(folder.path() / "target"), "keep");
    // Removes the link and not its target, so that the client can create a log of its own under
    // that name.
    std::filesystem::remove(folder.path() / "pv_soap.log");

    client.open_soap_log();
    service.set_behaviour(ServiceBehaviour::Fault);
    std::vector<UserFilterInfo> filters;
    bool user_known = false;
    // The password is a text that cannot turn up in the log by chance. The call fails with a
    // fault, so it is one that the log reports on.
    EXPECT_TRUE(failure_of([&] { client.get_user_filters_list(L"anna", L"pw-4711", filters, user_known); }).thrown);
    EXPECT_TRUE(failure_of([&] { client.get_service_version(); }).thrown);
    struct stat status
    {
    };
    ASSERT_EQ(::stat((folder.path() / "pv_soap.log").c_str(), &status), 0);
    // The mask leaves the permission bits without the file type: 0600 lets the owner read and
    // write and gives group and others nothing.
    EXPECT_EQ(status.st_mode & 0777, 0600u);
    // The log is written as the faults come; the client keeps it open.
    const std::string log = ParvaneTests::file_text(folder.path() / "pv_soap.log");
    // This is the text of the service's fault. Finding it shows that the log was really written,
    // without which the missing password below would mean nothing.
    EXPECT_NE(log.find("Library database offline"), std::string::npos) << log;
    EXPECT_EQ(log.find("pw-4711"), std::string::npos) << log;
}

} // namespace
