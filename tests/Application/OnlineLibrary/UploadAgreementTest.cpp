// The upload agreement as the page shows it: read from its replaceable resource file, its small notation
// turned into mark-up, and every other character shown as it stands.
#include "Application/OnlineLibrary/UploadAgreement.h"

#include "Zelk_Core/Exception.h"
#include "Zelk_Core/Strings.h"

#include <gtest/gtest.h>

namespace
{

PVN::AgreementLinks links()
{
    PVN::AgreementLinks result;
    result.site = L"https://site/?t=1";
    result.site_text = L"site";
    result.contact = L"https://contact";
    result.contact_text = L"contact";
    result.privacy = L"https://privacy";
    result.privacy_text = L"privacy";
    return result;
}

TEST(UploadAgreementTest, TheNotationBecomesMarkupAndAllElseStaysText)
{
    const struct
    {
        const wchar_t* text;
        const wchar_t* markup;
    } rows[] = {
        {L"*Bold* plain", L"[\rb]\rBold[\r/b]\r plain"},
        {L"one\ntwo\n\n\nthree", L"one two[\rbr]\r[\rbr]\rthree"},
        {L"see {privacy}.", L"see [\rlink=https://privacy]\rprivacy[\r/link]\r."},
        {L"{site} and {contact}",
         L"[\rlink=https://site/?t=1]\rsite[\r/link]\r and [\rlink=https://contact]\rcontact[\r/link]\r"},
        // Tags written into the file, unknown names and format directives are not mark-up.
        {L"[\rb]\r 100%s {other}", L"[b] 100%s {other}"},
        {L"*left open", L"[\rb]\rleft open[\r/b]\r"},
        {L"\r\n  \n", L""},
    };
    for (const auto& row : rows)
        EXPECT_EQ(PVN::compose_upload_agreement(row.text, links()), row.markup) << Zelk::Strings::to_utf8(row.text);
}

TEST(UploadAgreementTest, TheShippedFileLinksEveryAddressAndAMissingOneSaysWhere)
{
    const std::wstring path = Zelk::Strings::from_utf8(PARVANE_PROGRAM_DIR) + L"/Resources/UploadAgreement.txt";
    const std::wstring markup = PVN::compose_upload_agreement(PVN::read_upload_agreement(path), links());
    for (const wchar_t* link :
         {L"[\rlink=https://site/?t=1]\r", L"[\rlink=https://contact]\r", L"[\rlink=https://privacy]\r"})
        EXPECT_NE(markup.find(link), std::wstring::npos) << Zelk::Strings::to_utf8(link);
    EXPECT_EQ(markup.find(L'{'), std::wstring::npos);

    const std::wstring missing = path + L".missing";
    try
    {
        PVN::read_upload_agreement(missing);
        ADD_FAILURE() << "a missing agreement was read";
    }
    catch (const Zelk::RuntimeError& error)
    {
        EXPECT_EQ(error.get_message(), L"The upload agreement could not be read from '" + missing + L"'.");
    }
}

} // namespace
