// The client calls of the library web service over a socket pair: the HTTP request each one sends
// (path, SOAPAction, body) and how the response or a failure is read.
#include "SoapTestContext.h"
#include "WireCapture.h"

#include <functional>

namespace LibraryServiceTest
{
namespace
{

struct Operation
{
    const char* name;
    std::function<int(struct soap*, const char* endpoint)> send;
};

#define OPERATION(Op)                                                                       \
    Operation                                                                               \
    {                                                                                       \
#Op, [](struct soap* soap, const char* endpoint) {                                        \
                  _ns1__##Op request;                                                                   \
                  request.soap_default(soap);                                                           \
                  return soap_send___ns1__##Op(soap, endpoint, nullptr, &request);                      \
              } \
    }

const std::vector<Operation>& operations()
{
    static const std::vector<Operation> all = {
        OPERATION(GetServiceVersionEx),
        OPERATION(GetServiceVersion),
        OPERATION(IsFilterLibraryOnline),
        OPERATION(IsSubmissionAllowed),
        OPERATION(GetCategoriesList),
        OPERATION(GetCategoriesListEx),
        OPERATION(GetUserFilters),
        OPERATION(SubmitFilter),
        OPERATION(SubmitFilterEx),
        OPERATION(GetFamiliesVersions),
        OPERATION(GetRatingInfo),
        OPERATION(GetFiltersShortInfo),
        OPERATION(GetFilterPreview),
        OPERATION(GetFilterXml),
        OPERATION(GetFilterSmallPreview),
        OPERATION(GetFilterPresetPreview),
        OPERATION(DownloadNotify),
        OPERATION(SearchNotify),
        OPERATION(VoteNotify),
    };
    return all;
}

std::string quoted(const std::string& text)
{
    return "\"" + text + "\"";
}

TEST(LibraryServiceCalls, EveryOperationPostsItsRequestToTheServicePathWithItsSoapAction)
{
    ASSERT_EQ(operations().size(), 19u);
    for (const Operation& operation : operations())
    {
        SCOPED_TRACE(operation.name);
        SoapContext soap;
        WireCapture wire(soap);
        ASSERT_EQ(operation.send(soap, nullptr), SOAP_OK);
        const std::string request = wire.request();
        EXPECT_EQ(wire.endpoint(), std::string(LibraryService::default_library_url()) + LibraryService::SERVICE_PATH);
        EXPECT_EQ(request.substr(0, request.find("\r\n")),
                  std::string("POST ") + LibraryService::SERVICE_PATH + " HTTP/1.1");
        EXPECT_EQ(http_header(request, "SOAPAction"), quoted(LibraryService::soap_action(operation.name)));
        EXPECT_EQ(LibraryService::soap_action(operation.name),
                  std::string(LibraryService::service_namespace()) + operation.name);
        const std::string body = http_body(request);
        EXPECT_NE(body.find(std::string("<SOAP-ENV:Body><ns1:") + operation.name), std::string::npos) << body;
        EXPECT_EQ(body.find("xsi:type"), std::string::npos) << body;
        EXPECT_EQ(body.find("encodingStyle"), std::string::npos) << body;
        EXPECT_EQ(http_header(request, "Content-Length"), std::to_string(body.size()));
    }
}

TEST(LibraryServiceCalls, EmptySubmitFilterExWritesItsValueMembersAndLeavesOutTheAbsentOnes)
{
    SoapContext soap;
    WireCapture wire(soap);
    _ns1__SubmitFilterEx submit;
    submit.soap_default(soap);
    ASSERT_EQ(soap_send___ns1__SubmitFilterEx(soap, nullptr, nullptr, &submit), SOAP_OK);
    const std::string request = wire.request();
    EXPECT_EQ(http_header(request, "SOAPAction"),
              quoted(std::string(LibraryService::service_namespace()) + "SubmitFilterEx"));
    EXPECT_EQ(request.substr(0, request.find("\r\n")), "POST /Service/FilterLibService.asmx HTTP/1.1");
    const std::string body = http_body(request);
    const std::string expected =
        "<SOAP-ENV:Body><ns1:SubmitFilterEx><ns1:login/><ns1:passwd/>"
        "<ns1:mainImageAdler32>0</ns1:mainImageAdler32><ns1:mainImageFileSize>0</ns1:mainImageFileSize>"
        "<ns1:maskImageAdler32>0</ns1:maskImageAdler32><ns1:maskImageFileSize>0</ns1:maskImageFileSize>"
        "<ns1:categoryId>0</ns1:categoryId><ns1:familyId>0</ns1:familyId></ns1:SubmitFilterEx></SOAP-ENV:Body>";
    EXPECT_NE(body.find(expected), std::string::npos) << body;
    EXPECT_EQ(body.find("xsi:type"), std::string::npos);
    EXPECT_EQ(body.find("xsi:nil"), std::string::npos);
}

TEST(LibraryServiceCalls, TheCallerEndpointAndActionReplaceTheDefaults)
{
    SoapContext soap;
    WireCapture wire(soap);
    const std::string status = std::string("https://127.0.0.1:8443") + LibraryService::STATUS_PATH;
    _ns1__IsFilterLibraryOnline online;
    online.soap_default(soap);
    ASSERT_EQ(soap_send___ns1__IsFilterLibraryOnline(soap, status.c_str(), nullptr, &online), SOAP_OK);
    std::string request = wire.request();
    EXPECT_EQ(wire.endpoint(), status);
    EXPECT_EQ(request.substr(0, request.find("\r\n")), "POST /status.asp HTTP/1.1");
    EXPECT_EQ(http_header(request, "Host"), "127.0.0.1:8443");

    ASSERT_EQ(soap_send___ns1__IsFilterLibraryOnline(soap, status.c_str(), "urn:other", &online), SOAP_OK);
    request = wire.request();
    EXPECT_EQ(http_header(request, "SOAPAction"), quoted("urn:other"));
}

// Sends a GetFilterXml request and reads the canned response into the response object.
int get_filter_xml(struct soap* soap, WireCapture& wire, const std::string& response,
                   _ns1__GetFilterXmlResponse& result)
{
    _ns1__GetFilterXml request;
    request.soap_default(soap);
    request.family = 100;
    request.version = 3;
    if (const int sent = soap_send___ns1__GetFilterXml(soap, nullptr, nullptr, &request))
        return sent;
    wire.request();
    wire.respond(response);
    return soap_recv___ns1__GetFilterXml(soap, &result);
}

TEST(LibraryServiceCalls, AResponseReadsWhateverTheOrderOfItsChildrenAndSkipsUnknownOnes)
{
    SoapContext soap;
    WireCapture wire(soap);
    _ns1__GetFilterXmlResponse result;
    ASSERT_EQ(get_filter_xml(soap, wire,
                             soap_response("<ns1:GetFilterXmlResponse><ns1:filterXml>PEZpbHRlci8+</ns1:filterXml>"
                                           "<ns1:extra><ns1:deep>1</ns1:deep>text</ns1:extra>"
                                           "<ns1:GetFilterXmlResult>true</ns1:GetFilterXmlResult>"
                                           "</ns1:GetFilterXmlResponse>"),
                             result),
              SOAP_OK);
    EXPECT_TRUE(result.GetFilterXmlResult);
    ASSERT_NE(result.filterXml, nullptr);
    EXPECT_EQ(std::string(reinterpret_cast<const char*>(result.filterXml->__ptr),
                          static_cast<std::size_t>(result.filterXml->__size)),
              "<Filter/>");
}

// Sends a GetFiltersShortInfo request and reads the canned response body into the response object.
int get_filters_short_info(struct soap* soap, WireCapture& wire, const std::string& body,
                           _ns1__GetFiltersShortInfoResponse& result)
{
    _ns1__GetFiltersShortInfo request;
    request.soap_default(soap);
    if (const int sent = soap_send___ns1__GetFiltersShortInfo(soap, nullptr, nullptr, &request))
        return sent;
    wire.request();
    wire.respond(soap_response(body));
    return soap_recv___ns1__GetFiltersShortInfo(soap, &result);
}

TEST(LibraryServiceCalls, ReferencesByHrefResolveToTheElementWithThatId)
{
    const auto names = [](const std::string& items) {
        return "<ns1:GetFiltersShortInfoResponse><ns1:GetFiltersShortInfoResult>true</ns1:GetFiltersShortInfoResult>"
               "<ns1:filters><ns1:FilterShortInfo><ns1:familyId>7</ns1:familyId><ns1:name>" +
               items + "</ns1:name></ns1:FilterShortInfo></ns1:filters></ns1:GetFiltersShortInfoResponse>";
    };
    const std::string glow = "<ns1:language>en</ns1:language><ns1:name>Glow</ns1:name>";
    // A reference to a later item (forward) and to an earlier one: each slot gets the item's object.
    for (const std::string& items :
         {"<ns1:LocalizedName href=\"#n1\"/><ns1:LocalizedName id=\"n1\">" + glow + "</ns1:LocalizedName>",
          "<ns1:LocalizedName id=\"n1\">" + glow + "</ns1:LocalizedName><ns1:LocalizedName href=\"#n1\"/>"})
    {
        SCOPED_TRACE(items);
        SoapContext soap;
        WireCapture wire(soap);
        _ns1__GetFiltersShortInfoResponse result;
        ASSERT_EQ(get_filters_short_info(soap, wire, names(items), result), SOAP_OK);
        ASSERT_NE(result.filters, nullptr);
        ASSERT_EQ(result.filters->FilterShortInfo.size(), 1u);
        const ns1__ArrayOfLocalizedName* list = result.filters->FilterShortInfo[0]->name;
        ASSERT_NE(list, nullptr);
        ASSERT_EQ(list->LocalizedName.size(), 2u);
        ASSERT_NE(list->LocalizedName[0], nullptr);
        EXPECT_EQ(list->LocalizedName[0], list->LocalizedName[1]);
        EXPECT_EQ(list->LocalizedName[0]->name, L"Glow");
    }

    // A reference that no element answers fails the read.
    SoapContext soap;
    WireCapture wire(soap);
    _ns1__GetFiltersShortInfoResponse result;
    EXPECT_EQ(get_filters_short_info(soap, wire, names("<ns1:LocalizedName href=\"#none\"/>"), result),
              SOAP_MISSING_ID);
}

TEST(LibraryServiceCalls, ASoap12ResponseIsReadAsWell)
{
    SoapContext soap;
    WireCapture wire(soap);
    const std::string envelope =
        std::string("<env:Envelope xmlns:env=\"http://www.w3.org/2003/05/soap-envelope\" xmlns:ns1=\"") +
        LibraryService::service_namespace() +
        "\"><env:Body><ns1:GetFilterXmlResponse><ns1:GetFilterXmlResult>true</ns1:GetFilterXmlResult>"
        "</ns1:GetFilterXmlResponse></env:Body></env:Envelope>";
    _ns1__GetFilterXmlResponse result;
    ASSERT_EQ(get_filter_xml(soap, wire,
                             "HTTP/1.1 200 OK\r\nContent-Type: application/soap+xml\r\nContent-Length: " +
                                 std::to_string(envelope.size()) + "\r\nConnection: close\r\n\r\n" + envelope,
                             result),
              SOAP_OK);
    EXPECT_TRUE(result.GetFilterXmlResult);
    EXPECT_EQ(soap.get()->version, 2);
}

TEST(LibraryServiceCalls, FailuresOfTheExchangeBecomeTheRuntimeErrorCodes)
{
    struct Case
    {
        const char* what;
        std::string response;
        int error;
    };
    const std::string fault = "<soap:Fault><faultcode>soap:Server</faultcode>"
                              "<faultstring>Library database offline</faultstring></soap:Fault>";
    // The fault codes below use a prefix of the server's own, which the runtime does not resolve when it
    // classifies the fault: the call fails as a fault of no particular side.
    const std::vector<Case> cases = {
        {"server fault", soap_response(fault, "500 Internal Server Error"), SOAP_FAULT},
        {"client fault",
         soap_response("<soap:Fault><faultcode>soap:Client</faultcode><faultstring>Bad</faultstring></soap:Fault>",
                       "500 Internal Server Error"),
         SOAP_FAULT},
        {"bare HTTP 500", "HTTP/1.1 500 Internal Server Error\r\nContent-Length: 0\r\nConnection: close\r\n\r\n", 500},
        // Neither the response element nor a fault: the runtime reports the reply's HTTP status.
        {"another element", soap_response("<ns1:GetFilterPreviewResponse/>"), 200},
        {"header entry that must be understood",
         "HTTP/1.1 200 OK\r\nContent-Type: text/xml\r\nConnection: close\r\n\r\n<soap:Envelope "
         "xmlns:soap=\"http://schemas.xmlsoap.org/soap/envelope/\" xmlns:ns1=\"" +
             std::string(LibraryService::service_namespace()) +
             "\"><soap:Header><ns1:Session soap:mustUnderstand=\"1\">7</ns1:Session></soap:Header><soap:Body>"
             "<ns1:GetFilterXmlResponse/></soap:Body></soap:Envelope>",
         SOAP_MUSTUNDERSTAND},
        {"boolean of another word",
         soap_response("<ns1:GetFilterXmlResponse><ns1:GetFilterXmlResult>yes</ns1:GetFilterXmlResult>"
                       "</ns1:GetFilterXmlResponse>"),
         SOAP_TYPE},
        {"closed in the middle",
         "HTTP/1.1 200 OK\r\nContent-Type: text/xml\r\nConnection: close\r\n\r\n<soap:Envelope "
         "xmlns:soap=\"http://schemas.xmlsoap.org/soap/envelope/\"><soap:Body><ns1:GetFilterXmlResponse",
         SOAP_EOF},
    };
    for (const Case& c : cases)
    {
        SCOPED_TRACE(c.what);
        SoapContext soap;
        WireCapture wire(soap);
        _ns1__GetFilterXmlResponse result;
        const int error = get_filter_xml(soap, wire, c.response, result);
        EXPECT_EQ(error, c.error);
        EXPECT_EQ(result.filterXml, nullptr);
    }

    SoapContext soap;
    WireCapture wire(soap);
    _ns1__GetFilterXmlResponse result;
    ASSERT_EQ(get_filter_xml(soap, wire, soap_response(fault, "500 Internal Server Error"), result), SOAP_FAULT);
    ASSERT_NE(soap_fault_string(soap), nullptr);
    EXPECT_STREQ(soap_fault_string(soap), "Library database offline");
    EXPECT_STREQ(*soap_faultcode(soap), "SOAP-ENV:Server");
}

TEST(LibraryServiceCalls, AResponseWithMoreThan100001ItemsInOneArrayFails)
{
    auto families_versions = [](std::size_t items, int& error) {
        std::string body = "<ns1:GetFamiliesVersionsResponse><ns1:GetFamiliesVersionsResult>true"
                           "</ns1:GetFamiliesVersionsResult><ns1:filters>";
        for (std::size_t i = 0; i < items; ++i)
            body += "<ns1:FamilyVersion><ns1:id>1</ns1:id></ns1:FamilyVersion>";
        body += "</ns1:filters></ns1:GetFamiliesVersionsResponse>";
        SoapContext soap;
        WireCapture wire(soap);
        _ns1__GetFamiliesVersions request;
        request.soap_default(soap);
        _ns1__GetFamiliesVersionsResponse response;
        error = soap_send___ns1__GetFamiliesVersions(soap, nullptr, nullptr, &request);
        if (error == SOAP_OK)
        {
            wire.request();
            wire.respond(soap_response(body));
            error = soap_recv___ns1__GetFamiliesVersions(soap, &response);
        }
        return response.filters ? response.filters->FamilyVersion.size() : 0;
    };
    int error = 0;
    EXPECT_EQ(families_versions(100001, error), 100001u);
    EXPECT_EQ(error, SOAP_OK);
    families_versions(100002, error);
    EXPECT_EQ(error, SOAP_OCCURS);
}

TEST(LibraryServiceCalls, AMessageLongerThanTheCapFailsAndTheDefaultCapIsAbout64MiB)
{
    {
        SoapContext soap;
        EXPECT_EQ(soap.get()->recv_maxlength, 64u * 1024 * 1024);
        EXPECT_LE(soap.get()->maxlength, 0); // string texts unbounded
        EXPECT_EQ(soap.get()->maxoccurs, 100000u);
    }
    SoapContext soap;
    WireCapture wire(soap);
    soap.get()->recv_maxlength = 4096;
    const std::string blob(8192, 'A');
    _ns1__GetFilterXmlResponse result;
    const int error =
        get_filter_xml(soap, wire,
                       soap_response("<ns1:GetFilterXmlResponse><ns1:GetFilterXmlResult>true</ns1:GetFilterXmlResult>"
                                     "<ns1:filterXml>" +
                                     blob + "</ns1:filterXml></ns1:GetFilterXmlResponse>"),
                       result);
    EXPECT_EQ(error, SOAP_EOF);
}

} // namespace
} // namespace LibraryServiceTest
