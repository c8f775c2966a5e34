// The upload agreement as the page shows it: one fixed mark-up text of the program, filled with the addresses
// of the web site, the contact page, the privacy policy and the contact page again.
#include "Application/OnlineLibrary/UploadAgreement.h"

#include "Controls/Widgets/ScriptMarkup.h"

#include "Zelk_Core/Strings.h"

#include <gtest/gtest.h>

#include <utility>
#include <vector>

namespace
{

constexpr std::int32_t BOLD = 1;
constexpr std::int32_t UNDERLINE = 8;

TEST(UploadAgreementTest, TheAgreementLinksItsFourAddressesInOrderAndShowsThemLiterally)
{
    PVN::AgreementLinks links;
    // A format directive and a tag in an address stay text.
    links.site = L"https://site/?t=1%s";
    links.site_text = L"site";
    links.contact = L"https://contact";
    links.contact_text = L"contact";
    links.privacy = L"https://privacy";
    links.privacy_text = L"pri[\rb]\rvacy";
    const std::wstring markup = PVN::compose_upload_agreement(links);

    std::vector<Controls::ScriptItem> items;
    std::wstring first_link;
    ASSERT_NO_THROW(Controls::ScriptMarkup::parse(markup, L"DejaVu Sans", items, first_link));
    std::vector<std::pair<std::wstring, std::wstring>> found;
    bool bold = false;
    bool underlined = false;
    for (const Controls::ScriptItem& item : items)
    {
        if (item.m_is_link)
            found.emplace_back(item.m_link, item.m_text);
        else if (!item.m_is_break)
        {
            bold = bold || (item.m_font_info.style & BOLD) != 0;
            underlined = underlined || (item.m_font_info.style & UNDERLINE) != 0;
        }
    }
    const std::vector<std::pair<std::wstring, std::wstring>> expected = {{L"https://site/?t=1%s", L"site"},
                                                                         {L"https://contact", L"contact"},
                                                                         {L"https://privacy", L"pri[b]vacy"},
                                                                         {L"https://contact", L"contact"}};
    EXPECT_EQ(found, expected);
    EXPECT_EQ(first_link, L"https://site/?t=1%s");
    EXPECT_TRUE(bold);
    EXPECT_TRUE(underlined);
    // The six numbered sections, each a bold heading.
    for (const wchar_t* heading :
         {L"[\rb]\r1. ", L"[\rb]\r2. ", L"[\rb]\r3. ", L"[\rb]\r4. ", L"[\rb]\r5. ", L"[\rb]\r6. "})
        EXPECT_NE(markup.find(heading), std::wstring::npos) << Zelk::Strings::to_utf8(heading);
}

} // namespace
