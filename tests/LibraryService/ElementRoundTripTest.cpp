// Every request and response element of the library web service, read from its golden XML and
// written back: names, order, occurrence and values survive unchanged.
#include "SoapTestContext.h"

#include <functional>

namespace LibraryServiceTest
{
namespace
{

struct GoldenElement
{
    const char* name;
    std::string xml;
    std::function<std::string(struct soap*, const std::string&, const char*)> round_trip;
};

template <class T>
std::string round_trip(struct soap* soap, const std::string& xml, const char* tag)
{
    T object;
    if (!read_element(soap, object, xml, tag))
        return "read failed with error " + std::to_string(soap->error);
    return write_element(soap, object);
}

std::string wrap(const std::string& element, const std::string& children)
{
    if (children.empty())
        return "<ns1:" + element + "/>";
    return "<ns1:" + element + ">" + children + "</ns1:" + element + ">";
}

std::string leaf(const std::string& name, const std::string& text)
{
    return wrap(name, text);
}

// A top-level element without content is written with an end tag of its own.
std::string root(const std::string& element, const std::string& children)
{
    return "<ns1:" + element + ">" + children + "</ns1:" + element + ">";
}

#define GOLDEN(Op, children)                                \
    GoldenElement                                           \
    {                                                       \
#Op, root(#Op, children), &round_trip < _ns1__##Op> \
    }

const std::string CATEGORY_TREE =
    wrap("categories", wrap("CategoryInfo", leaf("id", "5") + leaf("group", "2") + leaf("language", "en") +
                                                leaf("name", "Blurs &amp; Glows"))) +
    wrap("groups", wrap("GroupInfo", leaf("id", "2") + leaf("language", "en") + leaf("name", "Effects") +
                                         leaf("filterType", "Texture") + leaf("order", "3"))) +
    wrap("families", wrap("FamilyInfo", leaf("id", "100") + leaf("category", "5")) +
                         wrap("FamilyInfo", leaf("id", "101") + leaf("category", "-1")));

const std::vector<GoldenElement>& golden_elements()
{
    static const std::vector<GoldenElement> elements = {
        GOLDEN(GetServiceVersionEx, leaf("client_major", "3") + leaf("client_minor", "14")),
        GOLDEN(GetServiceVersionExResponse,
               leaf("GetServiceVersionExResult", "true") + leaf("major", "2") + leaf("minor", "-7")),
        GOLDEN(GetServiceVersion, ""),
        GOLDEN(GetServiceVersionResponse,
               leaf("GetServiceVersionResult", "true") + leaf("major", "1") + leaf("minor", "2")),
        GOLDEN(IsFilterLibraryOnline, ""),
        GOLDEN(IsFilterLibraryOnlineResponse,
               leaf("IsFilterLibraryOnlineResult", "true") +
                   wrap("StatusMessage",
                        wrap("LanguageStringPair", leaf("Language", "en") + leaf("Message", "Down for maintenance")) +
                            wrap("LanguageStringPair", leaf("Language", "de") + leaf("Message", "Wartung")))),
        GOLDEN(IsSubmissionAllowed, ""),
        GOLDEN(IsSubmissionAllowedResponse,
               leaf("IsSubmissionAllowedResult", "true") + leaf("submissionAllowed", "true") +
                   wrap("StatusMessage",
                        wrap("SubmissionClosedMessage",
                             leaf("Language", "en") + leaf("Title", "Closed") + leaf("Message", "Back on Monday")))),
        GOLDEN(GetCategoriesList, leaf("clientRevision", "12")),
        GOLDEN(GetCategoriesListResponse,
               leaf("GetCategoriesListResult", "true") + CATEGORY_TREE + leaf("serverRevision", "13")),
        GOLDEN(GetCategoriesListEx, leaf("clientRevision", "12") + leaf("clientContentRevision", "40")),
        GOLDEN(GetCategoriesListExResponse, leaf("GetCategoriesListExResult", "true") + CATEGORY_TREE +
                                                leaf("serverRevision", "13") + leaf("serverContentRevision", "41")),
        GOLDEN(GetUserFilters, leaf("login", "anna") + leaf("passwd", "p&amp;ss&lt;word&gt;")),
        GOLDEN(GetUserFiltersResponse,
               leaf("GetUserFiltersResult", "UnknownUser") +
                   wrap("filters",
                        wrap("UserFilterInfo", leaf("familyId", "100") + leaf("version", "3") +
                                                   leaf("filterType", "Texture") + leaf("clientMajorVersion", "2") +
                                                   leaf("clientMinorVersion", "5") + leaf("updatePresent", "true")))),
        GOLDEN(SubmitFilter, leaf("login", "anna") + leaf("passwd", "secret") + leaf("filterBinXml", "AQID") +
                                 leaf("categoryId", "5") + leaf("familyId", "100")),
        GOLDEN(SubmitFilterResponse, leaf("SubmitFilterResult", "LimitReached")),
        GOLDEN(SubmitFilterEx,
               leaf("login", "anna") + leaf("passwd", "secret") + leaf("mainImageAdler32", "4294967295") +
                   leaf("mainImageFileSize", "9007199254740993") + leaf("maskImageAdler32", "17") +
                   leaf("maskImageFileSize", "-1") + leaf("filterBinXml", "PEZpbHRlci8+") + leaf("categoryId", "5") +
                   leaf("familyId", "100") +
                   wrap("filterRenderedImages", leaf("base64Binary", "AQID") + leaf("base64Binary", "AQIDBA=="))),
        GOLDEN(SubmitFilterExResponse, leaf("SubmitFilterExResult", "Ok")),
        GOLDEN(GetFamiliesVersions, ""),
        GOLDEN(GetFamiliesVersionsResponse,
               leaf("GetFamiliesVersionsResult", "true") +
                   wrap("filters", wrap("FamilyVersion", leaf("id", "100") + leaf("version", "3")) +
                                       wrap("FamilyVersion", leaf("id", "101") + leaf("version", "1")))),
        GOLDEN(GetRatingInfo, ""),
        GOLDEN(GetRatingInfoResponse,
               leaf("GetRatingInfoResult", "true") +
                   wrap("ratings", wrap("RatingInfo", leaf("familyId", "100") + leaf("rank", "4000000000") +
                                                          leaf("downloadCount", "12") + leaf("awardStatus", "true") +
                                                          leaf("editorPick", "true") + leaf("authorFiltersCount", "7") +
                                                          leaf("authorPrizewinner", "true")))),
        GOLDEN(GetFiltersShortInfo, wrap("request", wrap("FamilyVersion", leaf("id", "100") + leaf("version", "3")))),
        GOLDEN(GetFiltersShortInfoResponse,
               leaf("GetFiltersShortInfoResult", "true") +
                   wrap("filters",
                        wrap("FilterShortInfo",
                             leaf("familyId", "100") + leaf("version", "3") + leaf("clientVersion", "2") +
                                 leaf("authorStamp", "anna 2026") + leaf("categoryId", "5") +
                                 wrap("name",
                                      wrap("LocalizedName", leaf("language", "en") + leaf("name", "Glow")) +
                                          wrap("LocalizedName", leaf("language", "de") + leaf("name", "Leuchten")))))),
        GOLDEN(GetFilterPreview, leaf("family", "100") + leaf("version", "3")),
        GOLDEN(GetFilterPreviewResponse, leaf("GetFilterPreviewResult", "true") + leaf("preview", "AQIDBA==")),
        GOLDEN(GetFilterXml, leaf("family", "100") + leaf("version", "3")),
        GOLDEN(GetFilterXmlResponse, leaf("GetFilterXmlResult", "true") + leaf("filterXml", "PEZpbHRlci8+")),
        GOLDEN(GetFilterSmallPreview, leaf("family", "100") + leaf("version", "3")),
        GOLDEN(GetFilterSmallPreviewResponse, leaf("GetFilterSmallPreviewResult", "true") + leaf("preview", "AQID")),
        GOLDEN(GetFilterPresetPreview,
               leaf("family", "100") + leaf("version", "3") + leaf("start", "0") + leaf("end", "8")),
        GOLDEN(GetFilterPresetPreviewResponse, leaf("GetFilterPresetPreviewResult", "true") +
                                                   wrap("previews", wrap("PresetImage", leaf("Data", "AQID")) +
                                                                        wrap("PresetImage", leaf("Data", "AQIDBA==")))),
        GOLDEN(DownloadNotify, leaf("voterId", "9007199254740993") +
                                   wrap("families", leaf("int", "100") + leaf("int", "-3") + leaf("int", "7"))),
        GOLDEN(DownloadNotifyResponse, leaf("DownloadNotifyResult", "true")),
        GOLDEN(SearchNotify, wrap("search", leaf("string", "glow") + leaf("string", "Gr\xC3\xBC\xC3\x9F"
                                                                                    "e \xF0\x9D\x84\x9E"))),
        GOLDEN(SearchNotifyResponse, leaf("SearchNotifyResult", "true")),
        GOLDEN(VoteNotify, leaf("voterId", "42") + wrap("families", leaf("int", "100")) + leaf("rankType", "4")),
        GOLDEN(VoteNotifyResponse, leaf("VoteNotifyResult", "true")),
    };
    return elements;
}

TEST(LibraryServiceElements, EveryElementRoundTripsThroughItsGoldenXml)
{
    ASSERT_EQ(golden_elements().size(), 38u);
    for (const GoldenElement& element : golden_elements())
    {
        SCOPED_TRACE(element.name);
        SoapContext soap;
        const std::string tag = std::string("ns1:") + element.name;
        // The golden texts use the prefix "ns1"; the reader maps any prefix through the namespace table.
        EXPECT_EQ(element.round_trip(soap, element.xml, tag.c_str()), element.xml);
    }
}

TEST(LibraryServiceElements, AnyPrefixOrDefaultNamespaceNamesTheServiceNamespace)
{
    SoapContext soap;
    const std::string ns = LibraryService::service_namespace();
    for (const std::string& xml :
         {"<x:VoteNotify xmlns:x=\"" + ns + "\"><x:voterId>7</x:voterId><x:rankType>2</x:rankType></x:VoteNotify>",
          "<VoteNotify xmlns=\"" + ns + "\"><voterId>7</voterId><rankType>2</rankType></VoteNotify>"})
    {
        std::istringstream in(xml);
        soap.get()->is = &in;
        _ns1__VoteNotify vote;
        vote.soap_default(soap);
        ASSERT_EQ(soap_begin_recv(soap), SOAP_OK);
        ASSERT_NE(vote.soap_get(soap, "ns1:VoteNotify", nullptr), nullptr) << xml;
        EXPECT_EQ(vote.voterId, 7);
        EXPECT_EQ(vote.rankType, 2);
    }
}

} // namespace
} // namespace LibraryServiceTest
