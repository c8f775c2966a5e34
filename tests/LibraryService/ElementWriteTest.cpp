// Writing, typing and lifecycle of the library web service classes: value texts, absent and nil
// references, type identifiers, allocation, instantiation in a context and dispatch by element.
#include "SoapTestContext.h"

#include <new>

namespace LibraryServiceTest
{
// While set, the non-throwing allocations of this thread fail: the creation operations meet a short memory.
thread_local bool g_fail_nothrow_new = false;
} // namespace LibraryServiceTest

void* operator new(std::size_t size, const std::nothrow_t&) noexcept
{
    if (LibraryServiceTest::g_fail_nothrow_new)
        return nullptr;
    try
    {
        return ::operator new(size);
    }
    catch (...)
    {
        return nullptr;
    }
}

void* operator new[](std::size_t size, const std::nothrow_t&) noexcept
{
    if (LibraryServiceTest::g_fail_nothrow_new)
        return nullptr;
    try
    {
        return ::operator new[](size);
    }
    catch (...)
    {
        return nullptr;
    }
}

namespace LibraryServiceTest
{
namespace
{

TEST(LibraryServiceWrite, ValuesAreWrittenAsTextEscapedAndAbsentReferencesAreLeftOut)
{
    SoapContext soap;
    _ns1__GetUserFilters user;
    user.soap_default(soap);
    user.login = L"a<b&c>d\"e\u00fc" + std::wstring(1, static_cast<wchar_t>(0x1D11E));
    EXPECT_EQ(write_element(soap, user),
              "<ns1:GetUserFilters><ns1:login>a&lt;b&amp;c&gt;d\"e\xC3\xBC\xF0\x9D\x84\x9E</ns1:login><ns1:passwd/>"
              "</ns1:GetUserFilters>");

    _ns1__SubmitFilterResponse result;
    result.soap_default(soap);
    result.SubmitFilterResult = static_cast<ns1__Result>(7);
    EXPECT_EQ(
        write_element(soap, result),
        "<ns1:SubmitFilterResponse><ns1:SubmitFilterResult>7</ns1:SubmitFilterResult></ns1:SubmitFilterResponse>");

    _ns1__GetFilterXmlResponse xml;
    xml.soap_default(soap);
    EXPECT_EQ(write_element(soap, xml),
              "<ns1:GetFilterXmlResponse><ns1:GetFilterXmlResult>false</ns1:GetFilterXmlResult>"
              "</ns1:GetFilterXmlResponse>");

    ns1__FilterShortInfo info;
    info.soap_default(soap);
    ns1__ArrayOfLocalizedName names;
    names.soap_default(soap);
    info.name = &names;
    EXPECT_NE(write_element(soap, info).find("<ns1:name></ns1:name>"), std::string::npos);

    // The same item twice is written twice in full, without ids or references.
    ns1__FamilyVersion version;
    version.soap_default(soap);
    version.id = 4;
    ns1__ArrayOfFamilyVersion versions;
    versions.soap_default(soap);
    versions.FamilyVersion = {&version, &version};
    const std::string item = "<ns1:FamilyVersion><ns1:id>4</ns1:id><ns1:version>0</ns1:version></ns1:FamilyVersion>";
    EXPECT_EQ(write_element(soap, versions),
              "<ns1:ArrayOfFamilyVersion>" + item + item + "</ns1:ArrayOfFamilyVersion>");
}

TEST(LibraryServiceWrite, InNilModeAnAbsentReferenceIsWrittenAsNil)
{
    SoapContext soap(SOAP_XML_NIL);
    _ns1__GetFilterXmlResponse xml;
    xml.soap_default(soap);
    EXPECT_NE(write_element(soap, xml).find("<ns1:filterXml xsi:nil=\"true\"/>"), std::string::npos);
}

TEST(LibraryServiceTypes, TypeIdentifiersFollowTheOrderOfTheDeclarations)
{
    struct Case
    {
        int identifier;
        int expected;
    };
    const Case cases[] = {
        {SOAP_TYPE_int, 1},
        {SOAP_TYPE_byte, 3},
        {SOAP_TYPE_string, 4},
        {SOAP_TYPE__QName, 6},
        {SOAP_TYPE_xsd__base64Binary, 8},
        {SOAP_TYPE_unsignedInt, 9},
        {SOAP_TYPE_unsignedByte, 10},
        {SOAP_TYPE_PointerTounsignedByte, 11},
        {SOAP_TYPE_ns1__ArrayOfLanguageStringPair, 12},
        {SOAP_TYPE_ns1__LanguageStringPair, 13},
        {SOAP_TYPE_ns1__ArrayOfBase64Binary, 24},
        {SOAP_TYPE_ns1__FilterShortInfo, 30},
        {SOAP_TYPE_ns1__ArrayOfString, 36},
        {SOAP_TYPE__ns1__GetServiceVersionEx, 37},
        {SOAP_TYPE__ns1__GetFilterXml, 63},
        {SOAP_TYPE__ns1__VoteNotifyResponse, 74},
        {SOAP_TYPE_ns1__FilterType, 75},
        {SOAP_TYPE_ns1__UserFiltersResult, 76},
        {SOAP_TYPE_ns1__Result, 77},
        {SOAP_TYPE_PointerTons1__LanguageStringPair, 78},
        {SOAP_TYPE_std__vectorTemplateOfPointerTons1__LanguageStringPair, 79},
        {SOAP_TYPE_std__wstring, 81},
        {SOAP_TYPE_bool, 92},
        {SOAP_TYPE_std__vectorTemplateOfxsd__base64Binary, 93},
        {SOAP_TYPE_PointerTons1__ArrayOfLocalizedName, 100},
        {SOAP_TYPE_PointerToxsd__base64Binary, 105},
        {SOAP_TYPE_std__vectorTemplateOfint, 106},
        {SOAP_TYPE_std__vectorTemplateOfstd__wstring, 107},
        {SOAP_TYPE_PointerTons1__ArrayOfLanguageStringPair, 108},
        {SOAP_TYPE_LONG64, 114},
        {SOAP_TYPE_PointerTons1__ArrayOfString, 121},
        {SOAP_TYPE_PointerTo_ns1__GetServiceVersionEx, 122},
        {SOAP_TYPE___ns1__GetServiceVersionEx, 125},
        {SOAP_TYPE_PointerTo_ns1__VoteNotify, 194},
        {SOAP_TYPE___ns1__VoteNotify, 197},
        {SOAP_TYPE_SOAP_ENV__Header, 198},
        {SOAP_TYPE_SOAP_ENV__Code, 199},
        {SOAP_TYPE_SOAP_ENV__Detail, 201},
        {SOAP_TYPE_SOAP_ENV__Reason, 204},
        {SOAP_TYPE_SOAP_ENV__Fault, 205},
    };
    for (const Case& c : cases)
        EXPECT_EQ(c.identifier, c.expected);
}

TEST(LibraryServiceTypes, ClassesReportTheirTypeIdentifiersAndAllocateDefaults)
{
    EXPECT_EQ(_ns1__GetFilterXmlResponse().soap_type(), SOAP_TYPE__ns1__GetFilterXmlResponse);
    EXPECT_EQ(_ns1__VoteNotify().soap_type(), SOAP_TYPE__ns1__VoteNotify);
    EXPECT_EQ(ns1__FilterShortInfo().soap_type(), SOAP_TYPE_ns1__FilterShortInfo);
    EXPECT_EQ(xsd__base64Binary().soap_type(), SOAP_TYPE_xsd__base64Binary);

    _ns1__SubmitFilterEx* submit = _ns1__SubmitFilterEx().soap_alloc();
    ASSERT_NE(submit, nullptr);
    EXPECT_TRUE(submit->login.empty());
    EXPECT_EQ(submit->mainImageAdler32, 0u);
    EXPECT_EQ(submit->maskImageFileSize, 0);
    EXPECT_EQ(submit->filterBinXml, nullptr);
    EXPECT_EQ(submit->filterRenderedImages, nullptr);
    EXPECT_EQ(submit->soap, nullptr);
    // Deleting an object leaves what its references point to alone.
    auto* images = new ns1__ArrayOfBase64Binary;
    submit->filterRenderedImages = images;
    delete submit;
    EXPECT_TRUE(images->base64Binary.empty());
    delete images;
}

TEST(LibraryServiceTypes, ObjectsMadeInAContextBelongToIt)
{
    SoapContext soap;
    auto* made = static_cast<_ns1__GetFilterXml*>(
        soap_instantiate(soap, SOAP_TYPE__ns1__GetFilterXml, nullptr, nullptr, nullptr));
    ASSERT_NE(made, nullptr);
    EXPECT_EQ(made->soap, soap.get());
    EXPECT_EQ(made->family, 0);
    ASSERT_NE(soap.get()->clist, nullptr);
    EXPECT_EQ(soap.get()->clist->ptr, made);
    EXPECT_EQ(soap.get()->clist->type, SOAP_TYPE__ns1__GetFilterXml);
    EXPECT_EQ(soap_instantiate(soap, SOAP_TYPE_int, nullptr, nullptr, nullptr), nullptr);
    EXPECT_EQ(soap.get()->error, SOAP_OK);

    std::size_t size = 0;
    auto* three = soap_instantiate_ns1__FamilyVersion(soap, 3, nullptr, nullptr, &size);
    ASSERT_NE(three, nullptr);
    EXPECT_EQ(three[2].soap, soap.get());
    EXPECT_EQ(size, 3 * sizeof(ns1__FamilyVersion));
    EXPECT_EQ(soap.get()->clist->ptr, three);
    EXPECT_EQ(soap.get()->clist->size, 3);
    // Released with the context's objects (the sanitizer runs watch for leaks).

    // An object made without a link is its maker's: the context's list does not grow.
    auto* unlinked = soap_new_ns1__FamilyVersion(soap, SOAP_NO_LINK_TO_DELETE);
    ASSERT_NE(unlinked, nullptr);
    EXPECT_EQ(soap.get()->clist->ptr, three);
    delete unlinked;

    // Deletion by identifier: an entry without an object is done, an unknown identifier is refused.
    soap_clist empty{};
    empty.type = SOAP_TYPE__ns1__GetFilterXml;
    EXPECT_EQ(soap_fdelete(soap, &empty), SOAP_OK);
    int value = 0;
    soap_clist unknown{};
    unknown.ptr = &value;
    unknown.type = SOAP_TYPE_int;
    unknown.size = -1;
    EXPECT_EQ(soap_fdelete(soap, &unknown), SOAP_ERR);
}

TEST(LibraryServiceTypes, ACreationThatFindsNoMemoryAnswersNullWithOrWithoutAContext)
{
    SoapContext soap;
    g_fail_nothrow_new = true;
    ns1__FamilyVersion* one_alone = soap_instantiate_ns1__FamilyVersion(nullptr, -1, nullptr, nullptr, nullptr);
    ns1__FamilyVersion* array_alone = soap_instantiate_ns1__FamilyVersion(nullptr, 3, nullptr, nullptr, nullptr);
    ns1__FamilyVersion* linked = soap_instantiate_ns1__FamilyVersion(soap, -1, nullptr, nullptr, nullptr);
    g_fail_nothrow_new = false;
    EXPECT_EQ(one_alone, nullptr);
    EXPECT_EQ(array_alone, nullptr);
    EXPECT_EQ(linked, nullptr);
    EXPECT_EQ(soap.get()->error, SOAP_EOM);
    // The entry made for the failed object stays without one, and deleting it does nothing.
    ASSERT_NE(soap.get()->clist, nullptr);
    EXPECT_EQ(soap.get()->clist->ptr, nullptr);
    EXPECT_EQ(soap.get()->clist->type, SOAP_TYPE_ns1__FamilyVersion);
}

TEST(LibraryServiceTypes, TheElementDispatchReadsByNameOrTypeAttribute)
{
    struct Case
    {
        std::string xml;
        int type;
    };
    for (const Case& c :
         std::vector<Case>{{"<ns1:FilterShortInfo><ns1:familyId>1</ns1:familyId></ns1:FilterShortInfo>",
                            SOAP_TYPE_ns1__FilterShortInfo},
                           {"<ns1:other xsi:type=\"ns1:FilterShortInfo\"><ns1:familyId>1</ns1:familyId></ns1:other>",
                            SOAP_TYPE_ns1__FilterShortInfo},
                           {"<ns1:other xsi:type=\"xsd:string\">text</ns1:other>", SOAP_TYPE_std__wstring},
                           {"<ns1:GetFilterXmlResponse/>", SOAP_TYPE__ns1__GetFilterXmlResponse},
                           {"<ns1:unknown/>", 0}})
    {
        SCOPED_TRACE(c.xml);
        SoapContext soap;
        std::istringstream in(with_namespaces(c.xml));
        soap.get()->is = &in;
        ASSERT_EQ(soap_begin_recv(soap), SOAP_OK);
        int type = 0;
        void* object = soap_getelement(soap, nullptr, &type);
        if (c.type == 0)
        {
            EXPECT_EQ(object, nullptr);
            EXPECT_EQ(soap.get()->error, SOAP_TAG_MISMATCH);
        }
        else
        {
            EXPECT_NE(object, nullptr);
            EXPECT_EQ(type, c.type);
        }
    }
}

} // namespace
} // namespace LibraryServiceTest
