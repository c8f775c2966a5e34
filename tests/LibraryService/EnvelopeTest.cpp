// The envelope records of the library web service bindings: fault accessors, fault reading in any
// order with literal details, SOAP 1.2 code chains and the header.
#include "SoapTestContext.h"

namespace LibraryServiceTest
{
namespace
{

SOAP_ENV__Fault* read_fault(struct soap* soap, std::istringstream& in)
{
    soap->is = &in;
    if (soap_begin_recv(soap) != SOAP_OK)
        return nullptr;
    return soap_getfault(soap) == SOAP_OK ? soap->fault : nullptr;
}

TEST(LibraryServiceEnvelope, ASoap11FaultReadsInAnyOrderAndKeepsAnUnknownDetailAsLiteralXml)
{
    SoapContext soap;
    std::istringstream in(with_namespaces(
        "<SOAP-ENV:Fault><faultstring>Offline</faultstring><faultstring>Second</faultstring>"
        "<faultcode>SOAP-ENV:Server</faultcode><detail><why xmlns=\"urn:x\">db</why></detail></SOAP-ENV:Fault>"));
    SOAP_ENV__Fault* fault = read_fault(soap, in);
    ASSERT_NE(fault, nullptr);
    EXPECT_STREQ(fault->faultstring, "Offline");
    EXPECT_STREQ(fault->faultcode, "SOAP-ENV:Server");
    ASSERT_NE(fault->detail, nullptr);
    EXPECT_EQ(fault->detail->fault, nullptr);
    ASSERT_NE(soap_fault_detail(soap), nullptr);
    EXPECT_NE(std::string(soap_fault_detail(soap)).find("db"), std::string::npos);
}

TEST(LibraryServiceEnvelope, AccessorsMakeTheFaultRecordsOnDemand)
{
    SoapContext soap;
    EXPECT_EQ(soap.get()->fault, nullptr);
    const char** code = soap_faultcode(soap);
    ASSERT_NE(code, nullptr);
    EXPECT_EQ(*code, nullptr);
    ASSERT_NE(soap.get()->fault, nullptr);
    EXPECT_EQ(soap_fault_detail(soap), nullptr);
    EXPECT_NE(soap.get()->fault->detail, nullptr);

    SoapContext soap12;
    soap_set_version(soap12, 2);
    soap_fault(soap12);
    SOAP_ENV__Fault* fault = soap12.get()->fault;
    ASSERT_NE(fault, nullptr);
    ASSERT_NE(fault->SOAP_ENV__Code, nullptr);
    ASSERT_NE(fault->SOAP_ENV__Reason, nullptr);
    EXPECT_EQ(soap_faultcode(soap12), &fault->SOAP_ENV__Code->SOAP_ENV__Value);
    EXPECT_EQ(soap_faultstring(soap12), &fault->SOAP_ENV__Reason->SOAP_ENV__Text);
    // Reading the subcode makes the missing subcode record, once.
    EXPECT_EQ(soap_fault_subcode(soap12), nullptr);
    SOAP_ENV__Code* subcode = fault->SOAP_ENV__Code->SOAP_ENV__Subcode;
    ASSERT_NE(subcode, nullptr);
    EXPECT_EQ(subcode->SOAP_ENV__Value, nullptr);
    EXPECT_EQ(subcode->SOAP_ENV__Subcode, nullptr);
    EXPECT_EQ(soap_fault_subcode(soap12), nullptr);
    EXPECT_EQ(fault->SOAP_ENV__Code->SOAP_ENV__Subcode, subcode);

    // On a SOAP 1.1 context without a fault, reading the subcode makes the fault and gives its code.
    SoapContext fresh;
    EXPECT_EQ(soap_fault_subcode(fresh), nullptr);
    ASSERT_NE(fresh.get()->fault, nullptr);
    fresh.get()->fault->faultcode = soap_strdup(fresh, "SOAP-ENV:Client");
    EXPECT_STREQ(soap_fault_subcode(fresh), "SOAP-ENV:Client");
}

TEST(LibraryServiceEnvelope, ASoap12CodeChainAndReasonAreWrittenAndReadBack)
{
    SoapContext soap;
    soap_set_version(soap, 2);
    soap_fault(soap);
    SOAP_ENV__Fault* fault = soap.get()->fault;
    fault->SOAP_ENV__Code->SOAP_ENV__Value = soap_strdup(soap, "SOAP-ENV:Receiver");
    fault->SOAP_ENV__Code->SOAP_ENV__Subcode = soap_new_SOAP_ENV__Code(soap);
    fault->SOAP_ENV__Code->SOAP_ENV__Subcode->SOAP_ENV__Value = soap_strdup(soap, "ns1:Storage");
    fault->SOAP_ENV__Code->SOAP_ENV__Subcode->SOAP_ENV__Subcode = soap_new_SOAP_ENV__Code(soap);
    fault->SOAP_ENV__Code->SOAP_ENV__Subcode->SOAP_ENV__Subcode->SOAP_ENV__Value = soap_strdup(soap, "ns1:Disk");
    fault->SOAP_ENV__Reason->SOAP_ENV__Text = soap_strdup(soap, "Disk full");

    std::ostringstream out;
    soap.get()->os = &out;
    soap_begin_send(soap);
    soap_serializefault(soap);
    ASSERT_EQ(soap_putfault(soap), SOAP_OK);
    soap_end_send(soap);
    soap.get()->os = nullptr;
    const std::string text = without_declarations(out.str());
    EXPECT_NE(text.find("<SOAP-ENV:Reason><SOAP-ENV:Text xml:lang=\"en\">Disk full</SOAP-ENV:Text>"), std::string::npos)
        << text;

    SoapContext reader;
    std::istringstream in(with_namespaces(text));
    SOAP_ENV__Fault* read = read_fault(reader, in);
    ASSERT_NE(read, nullptr);
    ASSERT_NE(read->SOAP_ENV__Code, nullptr);
    ASSERT_NE(read->SOAP_ENV__Code->SOAP_ENV__Subcode, nullptr);
    ASSERT_NE(read->SOAP_ENV__Code->SOAP_ENV__Subcode->SOAP_ENV__Subcode, nullptr);
    EXPECT_STREQ(read->SOAP_ENV__Code->SOAP_ENV__Subcode->SOAP_ENV__Subcode->SOAP_ENV__Value, "ns1:Disk");
    ASSERT_NE(read->SOAP_ENV__Reason, nullptr);
    EXPECT_STREQ(read->SOAP_ENV__Reason->SOAP_ENV__Text, "Disk full");
}

TEST(LibraryServiceEnvelope, TheHeaderIsWrittenOnlyWhenTheContextHasOne)
{
    auto put_header = [](struct soap* soap) {
        std::ostringstream out;
        soap->os = &out;
        soap_begin_send(soap);
        EXPECT_EQ(soap_putheader(soap), SOAP_OK);
        soap_end_send(soap);
        soap->os = nullptr;
        return without_declarations(out.str());
    };
    SoapContext soap;
    EXPECT_EQ(put_header(soap), "");
    soap_header(soap);
    ASSERT_NE(soap.get()->header, nullptr);
    EXPECT_EQ(put_header(soap), "<SOAP-ENV:Header></SOAP-ENV:Header>");
}

} // namespace
} // namespace LibraryServiceTest
