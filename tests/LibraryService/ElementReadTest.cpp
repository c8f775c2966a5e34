// Reading the library web service's elements: member order, repeats, unknown children, defaults,
// strict mode, simple value texts, nil elements, arrays and their limit.
#include "SoapTestContext.h"

namespace LibraryServiceTest
{
namespace
{

// Reads one element of class T in a fresh context; the error is the context's after the read.
template <class T>
struct Read
{
    explicit Read(const std::string& fragment, const char* tag, soap_mode mode = SOAP_IO_DEFAULT) : soap(mode)
    {
        result = read_element(soap.get(), object, fragment, tag);
        error = soap.get()->error;
    }
    SoapContext soap;
    T object;
    T* result = nullptr;
    int error = 0;
};

std::string wide_to_utf8(const std::wstring& text)
{
    std::string out;
    for (wchar_t wc : text)
    {
        const auto c = static_cast<std::uint32_t>(wc);
        if (c < 0x80)
            out += static_cast<char>(c);
        else if (c < 0x800)
            out += {static_cast<char>(0xC0 | (c >> 6)), static_cast<char>(0x80 | (c & 0x3F))};
        else if (c < 0x10000)
            out += {static_cast<char>(0xE0 | (c >> 12)), static_cast<char>(0x80 | ((c >> 6) & 0x3F)),
                    static_cast<char>(0x80 | (c & 0x3F))};
        else
            out += {static_cast<char>(0xF0 | (c >> 18)), static_cast<char>(0x80 | ((c >> 12) & 0x3F)),
                    static_cast<char>(0x80 | ((c >> 6) & 0x3F)), static_cast<char>(0x80 | (c & 0x3F))};
    }
    return out;
}

const char* const FILTER_SHORT_INFO_REVERSED =
    "<ns1:FilterShortInfo><ns1:name><ns1:LocalizedName><ns1:name>Glow</ns1:name></ns1:LocalizedName></ns1:name>"
    "<ns1:categoryId>5</ns1:categoryId><ns1:authorStamp>anna</ns1:authorStamp>"
    "<ns1:clientVersion>2</ns1:clientVersion><ns1:version>3</ns1:version><ns1:familyId>100</ns1:familyId>"
    "</ns1:FilterShortInfo>";

TEST(LibraryServiceRead, StructureMembersComeInAnyOrderAndTheFirstOfARepeatCounts)
{
    Read<ns1__FilterShortInfo> info(FILTER_SHORT_INFO_REVERSED, "ns1:FilterShortInfo");
    ASSERT_NE(info.result, nullptr);
    EXPECT_EQ(info.object.familyId, 100);
    EXPECT_EQ(info.object.version, 3);
    EXPECT_EQ(info.object.clientVersion, 2);
    EXPECT_EQ(info.object.authorStamp, L"anna");
    EXPECT_EQ(info.object.categoryId, 5);
    ASSERT_NE(info.object.name, nullptr);
    ASSERT_EQ(info.object.name->LocalizedName.size(), 1u);
    EXPECT_EQ(info.object.name->LocalizedName[0]->name, L"Glow");

    const std::string repeated = "<ns1:FamilyVersion><ns1:id>1</ns1:id><ns1:id>2</ns1:id>"
                                 "<ns1:version>3</ns1:version></ns1:FamilyVersion>";
    Read<ns1__FamilyVersion> lenient(repeated, "ns1:FamilyVersion");
    ASSERT_NE(lenient.result, nullptr);
    EXPECT_EQ(lenient.object.id, 1);
    EXPECT_EQ(lenient.object.version, 3);
    Read<ns1__FamilyVersion> strict(repeated, "ns1:FamilyVersion", SOAP_XML_STRICT);
    EXPECT_EQ(strict.result, nullptr);
    EXPECT_EQ(strict.error, SOAP_TAG_MISMATCH);

    Read<_ns1__GetCategoriesListExResponse> response(
        "<ns1:GetCategoriesListExResponse><ns1:serverContentRevision>9</ns1:serverContentRevision>"
        "<ns1:categories/><ns1:GetCategoriesListExResult>true</ns1:GetCategoriesListExResult>"
        "</ns1:GetCategoriesListExResponse>",
        "ns1:GetCategoriesListExResponse");
    ASSERT_NE(response.result, nullptr);
    EXPECT_EQ(response.object.serverContentRevision, 9);
    EXPECT_TRUE(response.object.GetCategoriesListExResult);
    ASSERT_NE(response.object.categories, nullptr);
    EXPECT_TRUE(response.object.categories->CategoryInfo.empty());
    EXPECT_EQ(response.object.groups, nullptr);
}

TEST(LibraryServiceRead, MissingMembersKeepTheirDefaultsAndFailOnlyInStrictMode)
{
    const std::string rating = "<ns1:RatingInfo><ns1:familyId>1</ns1:familyId><ns1:rank>2</ns1:rank>"
                               "<ns1:downloadCount>3</ns1:downloadCount><ns1:awardStatus>1</ns1:awardStatus>"
                               "<ns1:authorFiltersCount>4</ns1:authorFiltersCount>"
                               "<ns1:authorPrizewinner>true</ns1:authorPrizewinner></ns1:RatingInfo>";
    Read<ns1__RatingInfo> lenient(rating, "ns1:RatingInfo");
    ASSERT_NE(lenient.result, nullptr);
    EXPECT_FALSE(lenient.object.editorPick);
    EXPECT_TRUE(lenient.object.awardStatus);
    EXPECT_EQ(Read<ns1__RatingInfo>(rating, "ns1:RatingInfo", SOAP_XML_STRICT).error, SOAP_OCCURS);

    // Optional members may be missing in strict mode too.
    Read<ns1__FilterShortInfo> bare("<ns1:FilterShortInfo><ns1:familyId>1</ns1:familyId><ns1:version>2</ns1:version>"
                                    "<ns1:clientVersion>3</ns1:clientVersion><ns1:categoryId>4</ns1:categoryId>"
                                    "</ns1:FilterShortInfo>",
                                    "ns1:FilterShortInfo", SOAP_XML_STRICT);
    ASSERT_NE(bare.result, nullptr);
    EXPECT_EQ(bare.object.name, nullptr);
    EXPECT_TRUE(bare.object.authorStamp.empty());

    const std::string vote = "<ns1:VoteNotify><ns1:voterId>5</ns1:voterId></ns1:VoteNotify>";
    Read<_ns1__VoteNotify> lenient_vote(vote, "ns1:VoteNotify");
    ASSERT_NE(lenient_vote.result, nullptr);
    EXPECT_EQ(lenient_vote.object.rankType, 0);
    EXPECT_EQ(lenient_vote.object.families, nullptr);
    EXPECT_EQ(Read<_ns1__VoteNotify>(vote, "ns1:VoteNotify", SOAP_XML_STRICT).error, SOAP_OCCURS);

    // Results that are missing read as the value 0 of their enumeration.
    Read<_ns1__SubmitFilterExResponse> submit("<ns1:SubmitFilterExResponse/>", "ns1:SubmitFilterExResponse");
    ASSERT_NE(submit.result, nullptr);
    EXPECT_EQ(submit.object.SubmitFilterExResult, ns1__Result__Error);
    Read<_ns1__GetUserFiltersResponse> user("<ns1:GetUserFiltersResponse/>", "ns1:GetUserFiltersResponse");
    ASSERT_NE(user.result, nullptr);
    EXPECT_EQ(user.object.GetUserFiltersResult, ns1__UserFiltersResult__Ok);

    Read<_ns1__GetFilterXmlResponse> only_result(
        "<ns1:GetFilterXmlResponse><ns1:GetFilterXmlResult>true</ns1:GetFilterXmlResult></ns1:GetFilterXmlResponse>",
        "ns1:GetFilterXmlResponse");
    ASSERT_NE(only_result.result, nullptr);
    EXPECT_EQ(only_result.object.filterXml, nullptr);
}

TEST(LibraryServiceRead, UnknownChildrenAreSkippedExceptInStrictModeOrInTheEnvelopeNamespace)
{
    const std::string with_children = "<ns1:GetServiceVersion><ns1:x>1</ns1:x><y xmlns=\"urn:other\"><z/>t</y>"
                                      "</ns1:GetServiceVersion>";
    EXPECT_NE(Read<_ns1__GetServiceVersion>(with_children, "ns1:GetServiceVersion").result, nullptr);
    EXPECT_EQ(Read<_ns1__GetServiceVersion>(with_children, "ns1:GetServiceVersion", SOAP_XML_STRICT).error,
              SOAP_TAG_MISMATCH);

    Read<ns1__FamilyVersion> underscore("<ns1:FamilyVersion><ns1:id>4</ns1:id><ns1:Id>5</ns1:Id></ns1:FamilyVersion>",
                                        "ns1:FamilyVersion");
    ASSERT_NE(underscore.result, nullptr);
    EXPECT_EQ(underscore.object.id, 4);
    Read<_ns1__GetServiceVersionEx> hyphen("<ns1:GetServiceVersionEx><ns1:clientmajor>4</ns1:clientmajor>"
                                           "<ns1:client_minor>5</ns1:client_minor></ns1:GetServiceVersionEx>",
                                           "ns1:GetServiceVersionEx");
    ASSERT_NE(hyphen.result, nullptr);
    EXPECT_EQ(hyphen.object.client_major, 0);
    EXPECT_EQ(hyphen.object.client_minor, 5);

    EXPECT_EQ(
        Read<ns1__FamilyVersion>("<ns1:FamilyVersion><SOAP-ENV:Body/></ns1:FamilyVersion>", "ns1:FamilyVersion").error,
        SOAP_TAG_MISMATCH);
    // "mustUnderstand" belongs to header entries; on a body child it is an attribute like any other.
    EXPECT_NE(Read<ns1__FamilyVersion>("<ns1:FamilyVersion><ns1:x SOAP-ENV:mustUnderstand=\"1\"/><ns1:id>3</ns1:id>"
                                       "</ns1:FamilyVersion>",
                                       "ns1:FamilyVersion")
                  .result,
              nullptr);
}

TEST(LibraryServiceRead, SimpleValueTextsReadOrFailWithTheirErrorCodes)
{
    struct Case
    {
        std::string text;
        int error;
        int value;
    };
    auto filter_type = [](const std::string& text) {
        return Read<ns1__UserFilterInfo>("<ns1:UserFilterInfo><ns1:filterType>" + text +
                                             "</ns1:filterType></ns1:UserFilterInfo>",
                                         "ns1:UserFilterInfo");
    };
    for (const Case& c : std::vector<Case>{{"Texture", SOAP_OK, 1},
                                           {" Effect ", SOAP_OK, 0},
                                           {"1", SOAP_OK, 1},
                                           {"2", SOAP_TYPE, 0},
                                           {"texture", SOAP_TYPE, 0},
                                           {"", SOAP_EMPTY, 0}})
    {
        SCOPED_TRACE(c.text);
        auto read = filter_type(c.text);
        EXPECT_EQ(read.error, c.error);
        if (c.error == SOAP_OK)
        {
            EXPECT_EQ(read.object.filterType, c.value);
        }
    }

    auto result = [](const std::string& text) {
        return Read<_ns1__SubmitFilterResponse>("<ns1:SubmitFilterResponse><ns1:SubmitFilterResult>" + text +
                                                    "</ns1:SubmitFilterResult></ns1:SubmitFilterResponse>",
                                                "ns1:SubmitFilterResponse");
    };
    auto user_result = [](const std::string& text) {
        return Read<_ns1__GetUserFiltersResponse>("<ns1:GetUserFiltersResponse><ns1:GetUserFiltersResult>" + text +
                                                      "</ns1:GetUserFiltersResult></ns1:GetUserFiltersResponse>",
                                                  "ns1:GetUserFiltersResponse");
    };
    EXPECT_EQ(result("Ok").object.SubmitFilterResult, 1);
    EXPECT_EQ(user_result("Ok").object.GetUserFiltersResult, 0);
    EXPECT_EQ(result("Error").object.SubmitFilterResult, 0);
    EXPECT_EQ(user_result("Error").object.GetUserFiltersResult, 2);
    EXPECT_EQ(user_result("UnknownUser").object.GetUserFiltersResult, 1);
    EXPECT_EQ(result("3").object.SubmitFilterResult, ns1__Result__LimitReached);
    EXPECT_EQ(result("ok").error, SOAP_TYPE);
    EXPECT_EQ(user_result("3").error, SOAP_TYPE);
    EXPECT_EQ(user_result("LimitReached").error, SOAP_TYPE);

    auto boolean = [](const std::string& element) {
        return Read<_ns1__VoteNotifyResponse>("<ns1:VoteNotifyResponse>" + element + "</ns1:VoteNotifyResponse>",
                                              "ns1:VoteNotifyResponse");
    };
    EXPECT_TRUE(boolean("<ns1:VoteNotifyResult>true</ns1:VoteNotifyResult>").object.VoteNotifyResult);
    EXPECT_TRUE(boolean("<ns1:VoteNotifyResult>1</ns1:VoteNotifyResult>").object.VoteNotifyResult);
    EXPECT_FALSE(boolean("<ns1:VoteNotifyResult>0</ns1:VoteNotifyResult>").object.VoteNotifyResult);
    EXPECT_EQ(boolean("<ns1:VoteNotifyResult>2</ns1:VoteNotifyResult>").error, SOAP_TYPE);
    EXPECT_EQ(boolean("<ns1:VoteNotifyResult>yes</ns1:VoteNotifyResult>").error, SOAP_TYPE);
    EXPECT_TRUE(
        boolean("<ns1:VoteNotifyResult xsi:type=\"xsd:boolean\">true</ns1:VoteNotifyResult>").object.VoteNotifyResult);
    EXPECT_EQ(boolean("<ns1:VoteNotifyResult xsi:type=\"xsd:int\">1</ns1:VoteNotifyResult>").error, SOAP_TYPE);

    auto version = [](const std::string& element) {
        return Read<ns1__FamilyVersion>("<ns1:FamilyVersion>" + element + "</ns1:FamilyVersion>", "ns1:FamilyVersion");
    };
    EXPECT_EQ(version("<ns1:version> 42 </ns1:version>").object.version, 42);
    EXPECT_EQ(version("<ns1:version>42a</ns1:version>").error, SOAP_TYPE);
    EXPECT_EQ(version("<ns1:version>4294967296</ns1:version>").error, SOAP_TYPE);
    EXPECT_EQ(version("<ns1:version xsi:nil=\"true\"/>").error, SOAP_EMPTY);
    EXPECT_EQ(Read<ns1__FamilyVersion>("<ns1:FamilyVersion><ns1:version xsi:nil=\"true\"/></ns1:FamilyVersion>",
                                       "ns1:FamilyVersion", SOAP_XML_STRICT)
                  .error,
              SOAP_NULL);
}

TEST(LibraryServiceRead, NilAndEmptyElementsOfStringsPointersAndBlobs)
{
    Read<ns1__FilterShortInfo> nil_string("<ns1:FilterShortInfo><ns1:authorStamp xsi:nil=\"true\"/>"
                                          "<ns1:name xsi:nil=\"true\"/></ns1:FilterShortInfo>",
                                          "ns1:FilterShortInfo");
    ASSERT_NE(nil_string.result, nullptr);
    EXPECT_TRUE(nil_string.object.authorStamp.empty());
    EXPECT_EQ(nil_string.object.name, nullptr);

    Read<_ns1__GetFamiliesVersionsResponse> empty_array("<ns1:GetFamiliesVersionsResponse><ns1:filters/>"
                                                        "</ns1:GetFamiliesVersionsResponse>",
                                                        "ns1:GetFamiliesVersionsResponse");
    ASSERT_NE(empty_array.object.filters, nullptr);
    EXPECT_TRUE(empty_array.object.filters->FamilyVersion.empty());

    Read<ns1__PresetImage> empty_blob("<ns1:PresetImage><ns1:Data/></ns1:PresetImage>", "ns1:PresetImage");
    ASSERT_NE(empty_blob.object.Data, nullptr);
    EXPECT_EQ(empty_blob.object.Data->__ptr, nullptr);
    EXPECT_EQ(empty_blob.object.Data->__size, 0);
    Read<ns1__PresetImage> blob("<ns1:PresetImage><ns1:Data>AQID</ns1:Data></ns1:PresetImage>", "ns1:PresetImage");
    ASSERT_NE(blob.object.Data, nullptr);
    ASSERT_EQ(blob.object.Data->__size, 3);
    EXPECT_EQ(blob.object.Data->__ptr[2], 3);

    Read<ns1__ArrayOfPresetImage> nil_item("<ns1:ArrayOfPresetImage><ns1:PresetImage xsi:nil=\"true\"/>"
                                           "<ns1:PresetImage/></ns1:ArrayOfPresetImage>",
                                           "ns1:ArrayOfPresetImage");
    ASSERT_EQ(nil_item.object.PresetImage.size(), 2u);
    EXPECT_EQ(nil_item.object.PresetImage[0], nullptr);
    ASSERT_NE(nil_item.object.PresetImage[1], nullptr);
    EXPECT_EQ(write_element(nil_item.soap.get(), nil_item.object),
              "<ns1:ArrayOfPresetImage><ns1:PresetImage></ns1:PresetImage></ns1:ArrayOfPresetImage>");
}

TEST(LibraryServiceRead, ArrayItemsInterleavedWithOtherElementsLandInDocumentOrder)
{
    Read<ns1__ArrayOfFamilyVersion> versions(
        "<ns1:ArrayOfFamilyVersion><ns1:FamilyVersion><ns1:id>1</ns1:id></ns1:FamilyVersion><ns1:other>x</ns1:other>"
        "<ns1:FamilyVersion><ns1:id>2</ns1:id></ns1:FamilyVersion></ns1:ArrayOfFamilyVersion>",
        "ns1:ArrayOfFamilyVersion");
    ASSERT_EQ(versions.object.FamilyVersion.size(), 2u);
    EXPECT_EQ(versions.object.FamilyVersion[0]->id, 1);
    EXPECT_EQ(versions.object.FamilyVersion[1]->id, 2);

    Read<ns1__ArrayOfString> strings("<ns1:ArrayOfString><ns1:string>a\xF0\x9D\x84\x9E</ns1:string><ns1:x/>"
                                     "<ns1:string>b</ns1:string></ns1:ArrayOfString>",
                                     "ns1:ArrayOfString");
    ASSERT_EQ(strings.object.string.size(), 2u);
    EXPECT_EQ(strings.object.string[0], std::wstring(L"a") + static_cast<wchar_t>(0x1D11E));
    EXPECT_EQ(wide_to_utf8(strings.object.string[1]), "b");

    Read<ns1__ArrayOfInt> ints("<ns1:ArrayOfInt><ns1:int>5</ns1:int><ns1:int>-3</ns1:int><ns1:int>7</ns1:int>"
                               "</ns1:ArrayOfInt>",
                               "ns1:ArrayOfInt");
    EXPECT_EQ(ints.object.int_, (std::vector<int>{5, -3, 7}));
}

TEST(LibraryServiceRead, ACopyIntoPlaceStoresAnItemOfTheVectorsClassAndIgnoresOthers)
{
    SoapContext soap;
    std::vector<ns1__LocalizedName*> names(2, nullptr);
    ns1__LocalizedName name;
    ns1__LocalizedName* source = &name;
    soap_finsert(soap, SOAP_TYPE_ns1__LocalizedName, SOAP_TYPE_std__vectorTemplateOfPointerTons1__LocalizedName, &names,
                 1, &source, nullptr);
    EXPECT_EQ(names[1], &name);
    EXPECT_EQ(names[0], nullptr);
    ns1__FamilyVersion other;
    ns1__FamilyVersion* other_source = &other;
    soap_finsert(soap, SOAP_TYPE_ns1__FamilyVersion, SOAP_TYPE_std__vectorTemplateOfPointerTons1__LocalizedName, &names,
                 0, &other_source, nullptr);
    EXPECT_EQ(names[0], nullptr);
}

std::string many_ints(std::size_t count)
{
    std::string xml = "<ns1:ArrayOfInt>";
    xml.reserve(count * 20);
    for (std::size_t i = 0; i < count; ++i)
        xml += "<ns1:int>1</ns1:int>";
    return xml + "</ns1:ArrayOfInt>";
}

TEST(LibraryServiceRead, AnArrayTakes100001ItemsAndFailsOnThe100002nd)
{
    Read<ns1__ArrayOfInt> most(many_ints(100001), "ns1:ArrayOfInt");
    ASSERT_NE(most.result, nullptr);
    EXPECT_EQ(most.object.int_.size(), 100001u);
    Read<ns1__ArrayOfInt> too_many(many_ints(100002), "ns1:ArrayOfInt");
    EXPECT_EQ(too_many.result, nullptr);
    EXPECT_EQ(too_many.error, SOAP_OCCURS);
}

TEST(LibraryServiceRead, AStringOfAnyLengthIsReadWhole)
{
    // Well beyond a mebibyte of text, characters beyond U+FFFF among it.
    std::string text;
    std::wstring expected;
    for (int i = 0; i < (1 << 20); ++i)
    {
        text += i % 1000 == 0 ? "\xF0\x9F\x98\x80" : "a";
        expected += i % 1000 == 0 ? L'\U0001F600' : L'a';
    }
    Read<ns1__LocalizedName> whole("<ns1:LocalizedName><ns1:name>" + text + "</ns1:name></ns1:LocalizedName>",
                                   "ns1:LocalizedName");
    ASSERT_NE(whole.result, nullptr) << whole.error;
    EXPECT_EQ(whole.object.name, expected);
}

} // namespace
} // namespace LibraryServiceTest
