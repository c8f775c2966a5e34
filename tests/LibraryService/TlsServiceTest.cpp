// The bindings against the TLS test service on 127.0.0.1: a client that trusts the test CA alone,
// the strict host check, refused certificates, and faults and broken answers of the service.
#include "SoapTestContext.h"
#include "support/LibraryService/TestLibraryService.h"

#include <memory>

namespace LibraryServiceTest
{
namespace
{

class LibraryServiceTls : public ::testing::Test
{
protected:
    static void SetUpTestSuite() { s_certificates = std::make_unique<TestCertificates>(); }
    static void TearDownTestSuite() { s_certificates.reset(); }

    static const TestCertificates& certificates() { return *s_certificates; }

    // A client context that trusts the test CA only.
    static void set_up_client(struct soap* soap, const char* ca_file)
    {
        ASSERT_EQ(LibraryService::set_up_tls_client(soap, ca_file), SOAP_OK);
        soap->connect_timeout = 10;
        soap->recv_timeout = 10;
        soap->send_timeout = 10;
    }

    static int get_filter_xml(struct soap* soap, const std::string& url, _ns1__GetFilterXmlResponse& response)
    {
        _ns1__GetFilterXml request;
        request.soap_default(soap);
        request.family = 100;
        request.version = 3;
        const std::string endpoint = url + LibraryService::SERVICE_PATH;
        return soap_call___ns1__GetFilterXml(soap, endpoint.c_str(), nullptr, &request, &response);
    }

private:
    static std::unique_ptr<TestCertificates> s_certificates;
};

std::unique_ptr<TestCertificates> LibraryServiceTls::s_certificates;

TEST_F(LibraryServiceTls, AFilterFileComesBackOverTlsAndTheRequestIsCaptured)
{
    TestLibraryService service(certificates());
    for (const char* host : {"localhost", "127.0.0.1"})
    {
        SCOPED_TRACE(host);
        SoapContext soap;
        set_up_client(soap, certificates().ca_file().c_str());
        _ns1__GetFilterXmlResponse response;
        ASSERT_EQ(get_filter_xml(soap, service.url(host), response), SOAP_OK);
        EXPECT_TRUE(response.GetFilterXmlResult);
        ASSERT_NE(response.filterXml, nullptr);
        EXPECT_EQ(std::string(reinterpret_cast<const char*>(response.filterXml->__ptr),
                              static_cast<std::size_t>(response.filterXml->__size)),
                  service.families().at(100).filter_xml);
    }
    const auto requests = service.requests();
    ASSERT_EQ(requests.size(), 2u);
    EXPECT_EQ(requests[0].path, LibraryService::SERVICE_PATH);
    EXPECT_EQ(requests[0].action, LibraryService::soap_action("GetFilterXml"));
    EXPECT_NE(requests[0].body.find("<ns1:GetFilterXml><ns1:family>100</ns1:family><ns1:version>3</ns1:version>"
                                    "</ns1:GetFilterXml>"),
              std::string::npos)
        << requests[0].body;
}

TEST_F(LibraryServiceTls, TheOnlineCheckGoesToTheStatusPage)
{
    TestLibraryService service(certificates());
    SoapContext soap;
    set_up_client(soap, certificates().ca_file().c_str());
    _ns1__IsFilterLibraryOnline request;
    request.soap_default(soap);
    _ns1__IsFilterLibraryOnlineResponse response;
    const std::string endpoint = service.url() + LibraryService::STATUS_PATH;
    ASSERT_EQ(soap_call___ns1__IsFilterLibraryOnline(soap, endpoint.c_str(), nullptr, &request, &response), SOAP_OK);
    EXPECT_TRUE(response.IsFilterLibraryOnlineResult);
    const auto requests = service.requests();
    ASSERT_EQ(requests.size(), 1u);
    EXPECT_EQ(requests[0].path, "/status.asp");
    EXPECT_EQ(requests[0].action, LibraryService::soap_action("IsFilterLibraryOnline"));
}

TEST_F(LibraryServiceTls, CertificatesThatAreExpiredForAnotherHostFromAnUnknownIssuerOrWithPartialWildcardsAreRefused)
{
    for (ServerCertificate kind : {ServerCertificate::Expired, ServerCertificate::OtherHost,
                                   ServerCertificate::UnknownIssuer, ServerCertificate::PartialWildcard})
    {
        SCOPED_TRACE(static_cast<int>(kind));
        TestLibraryService service(certificates(), kind);
        SoapContext soap;
        set_up_client(soap, certificates().ca_file().c_str());
        _ns1__GetFilterXmlResponse response;
        EXPECT_EQ(get_filter_xml(soap, service.url(), response), SOAP_SSL_ERROR);
        EXPECT_TRUE(service.requests().empty());
    }

    TestLibraryService service(certificates());
    _ns1__GetFilterXmlResponse response;
    // With the system's CAs alone the test CA is unknown.
    SoapContext system_only;
    set_up_client(system_only, nullptr);
    EXPECT_EQ(get_filter_xml(system_only, service.url(), response), SOAP_SSL_ERROR);
    EXPECT_TRUE(service.requests().empty());
}

TEST_F(LibraryServiceTls, FaultsAndBrokenAnswersOfTheServiceFailTheCall)
{
    struct Case
    {
        ServiceBehaviour behaviour;
        int error;
    };
    TestLibraryService service(certificates());
    for (const Case& c : std::vector<Case>{{ServiceBehaviour::Fault, SOAP_SVR_FAULT},
                                           {ServiceBehaviour::BareHttp500, 500},
                                           {ServiceBehaviour::CloseMidResponse, SOAP_EOF},
                                           {ServiceBehaviour::Stall, SOAP_EOF}})
    {
        SCOPED_TRACE(static_cast<int>(c.behaviour));
        service.set_behaviour(c.behaviour);
        SoapContext soap;
        set_up_client(soap, certificates().ca_file().c_str());
        soap.get()->recv_timeout = 1;
        _ns1__GetFilterXmlResponse response;
        EXPECT_EQ(get_filter_xml(soap, service.url(), response), c.error);
        EXPECT_EQ(response.filterXml, nullptr);
        if (c.behaviour == ServiceBehaviour::Fault)
        {
            ASSERT_NE(soap_fault_string(soap), nullptr);
            EXPECT_STREQ(soap_fault_string(soap), "Library database offline");
        }
    }
    EXPECT_EQ(service.requests().size(), 4u);
}

TEST_F(LibraryServiceTls, AServerThatClosesWhileARequestIsSentFailsTheCallNotTheProcess)
{
    TestLibraryService service(certificates());
    service.set_behaviour(ServiceBehaviour::CloseAtOnce);
    SoapContext soap;
    set_up_client(soap, certificates().ca_file().c_str());
    std::vector<unsigned char> bytes(8 * 1024 * 1024, 0x5A);
    xsd__base64Binary filter;
    filter.__ptr = bytes.data();
    filter.__size = static_cast<int>(bytes.size());
    _ns1__SubmitFilterEx request;
    request.soap_default(soap);
    request.login = L"anna";
    request.filterBinXml = &filter;
    _ns1__SubmitFilterExResponse response;
    const std::string endpoint = service.url() + LibraryService::SERVICE_PATH;
    EXPECT_NE(soap_call___ns1__SubmitFilterEx(soap, endpoint.c_str(), nullptr, &request, &response), SOAP_OK);
    EXPECT_TRUE(service.requests().empty());
}

} // namespace
} // namespace LibraryServiceTest
