// Web page addresses by page type and language, the redirect wrapper and its escaping, and help topic
// addresses in both help sources.
#include "Application/Services/HelpManager.h"
#include "Application/Services/UrlManager.h"

#include "Zelk_Core/Exception.h"
#include "Zelk_Core/Languages.h"
#include "Zelk_Core/Strings.h"

#include <gtest/gtest.h>

namespace
{

class Language
{
public:
    explicit Language(const std::string& code) : m_previous(Zelk::Languages::get_current_language())
    {
        if (!Zelk::Languages::is_language_supported(code))
            Zelk::Languages::add_language(code);
        Zelk::Languages::set_current_language(code);
    }
    ~Language() { Zelk::Languages::set_current_language(m_previous); }

private:
    std::string m_previous;
};

TEST(UrlManager, AddressesPerTypeAndLanguage)
{
    if (!Zelk::Languages::is_language_supported("de"))
        Zelk::Languages::add_language("de");
    // The host with and without its trailing slash gives the same addresses.
    for (const wchar_t* host : {L"example.org", L"example.org/"})
    {
        PVN::UrlManager manager(host);
        EXPECT_EQ(manager.get_url(PVN::UrlManager::HOME_PAGE, false), L"https://example.org");
        EXPECT_EQ(manager.get_url(PVN::UrlManager::CONTACT, false), L"https://example.org/contact");
        EXPECT_EQ(manager.get_url(PVN::UrlManager::INSTALLER_DOWNLOAD, true),
                  L"example.org/download/software/Parvane %ls Setup.tar.gz");
        // A type without a page is the host.
        EXPECT_EQ(manager.get_url(1, false), L"https://example.org");
        {
            Language german("de");
            EXPECT_EQ(manager.get_url(PVN::UrlManager::HOME_PAGE, false), L"https://example.org/de");
            EXPECT_EQ(manager.get_url(PVN::UrlManager::CONTACT, false), L"https://example.org/de/contact");
            EXPECT_EQ(manager.get_url(PVN::UrlManager::FORUM, true), L"example.org/forum");
        }
        manager.release();
    }
}

TEST(UrlManager, RefusesUnknownTypesAndAnEmptyHost)
{
    EXPECT_THROW(PVN::UrlManager manager(L""), Zelk::ArgumentError);
    PVN::UrlManager manager(L"example.org");
    for (const std::int32_t type : {22, -1})
    {
        try
        {
            manager.get_url(type, false);
            ADD_FAILURE() << type;
        }
        catch (const Zelk::ArgumentError& error)
        {
            EXPECT_EQ(error.get_message(), Zelk::Strings::format(L"Invalid URL type %i.", type));
        }
    }
    manager.release();
}

// A page's placeholder takes its value in the page's path only; the host, which comes from a preference, is
// kept as it is, with whatever percent signs and placeholder spellings it holds.
TEST(UrlManager, PlaceholdersAreFilledInThePathNeverInTheHost)
{
    if (!Zelk::Languages::is_language_supported("de"))
        Zelk::Languages::add_language("de");
    PVN::UrlManager plain(L"example.org");
    PVN::UrlManager odd(L"ex%ls%%am%i%n.org/");
    struct Case
    {
        PVN::UrlManager* manager;
        std::int32_t type;
        bool bare;
        const wchar_t* value;
        const wchar_t* address;
    };
    const Case cases[] = {
        {&plain, PVN::UrlManager::INSTALLER_DOWNLOAD, false, L"2.001",
         L"https://example.org/download/software/Parvane 2.001 Setup.tar.gz"},
        {&odd, PVN::UrlManager::INSTALLER_DOWNLOAD, false, L"2.001",
         L"https://ex%ls%%am%i%n.org/download/software/Parvane 2.001 Setup.tar.gz"},
        {&odd, PVN::UrlManager::UPDATE_NOTES, true, L"10-008", L"ex%ls%%am%i%n.org/update-10-008.html"},
        {&odd, PVN::UrlManager::LIBRARY_FILTER, true, L"42", L"ex%ls%%am%i%n.org/filters/42.html"},
        // A page without a placeholder, and a type without a page (the host itself), are left as they are.
        {&odd, PVN::UrlManager::CONTACT, false, L"7", L"https://ex%ls%%am%i%n.org/contact"},
        {&odd, PVN::UrlManager::ONLINE_LIBRARY, true, L"7", L"ex%ls%%am%i%n.org"},
    };
    for (const Case& test : cases)
        EXPECT_EQ(test.manager->get_url(test.type, test.bare, test.value), test.address) << test.address;
    {
        Language german("de");
        EXPECT_EQ(odd.get_url(PVN::UrlManager::LIBRARY_FILTER, false, L"42"),
                  L"https://ex%ls%%am%i%n.org/de/filters/42.html");
    }
    plain.release();
    odd.release();
}

TEST(UrlManager, RedirectWrapperEscapesItsTargetOnce)
{
    PVN::UrlManager manager(L"example.org");
    EXPECT_EQ(manager.get_tracked_url(PVN::UrlManager::USAGE_STATS),
              L"https://example.org/bitrix/redirect.php?event1=MacParvane10&event2=&goto=https://"
              L"example.org/more/usagestats.html");
    struct Case
    {
        const wchar_t* text;
        const wchar_t* escaped;
    };
    const Case cases[] = {
        {L"a b&c", L"a%20b%26c"},
        {L"a%20b", L"a%20b"}, // already escaped: not twice
        {L"caf\u00e9", L"caf%C3%A9"},
        {L"x/y?z=1", L"x/y?z=1"},
    };
    for (const Case& test : cases)
        EXPECT_EQ(PVN::UrlManager::escape_parameter(test.text), test.escaped) << test.text;
    manager.release();
}

TEST(HelpManager, TopicAddressesInBothSources)
{
    PVN::HelpManager local(PVN::HelpManager::LOCAL_HELP, L"/opt/parvane", L"example.org/");
    PVN::HelpManager wiki(PVN::HelpManager::WIKI_HELP, L"/opt/parvane", L"example.org/");
    EXPECT_EQ(local.get_help_address(19, L"", L""), L"file:///opt/parvane/Help/Options/GammaOptions.html");
    EXPECT_EQ(local.get_help_address(22, L"Perlin Noise", L"Noise Effects"),
              L"file:///opt/parvane/Help/Components/NoiseEffects/Perlin Noise.html");
    EXPECT_EQ(local.get_help_address(9, L"Color", L"Gray"),
              L"file:///opt/parvane/Help/Components/Remappers/RemapperColorToGray.html");
    EXPECT_EQ(local.get_help_address(28, L"", L""), L"file:///opt/parvane/Help/Editor/OrderOfInputs.html");
    EXPECT_EQ(wiki.get_help_address(0, L"", L""), L"https://example.org/helpwiki/index.php/");
    // The maker's site, over TLS, as the application builds it from the URL manager's default host.
    PVN::HelpManager site(PVN::HelpManager::WIKI_HELP, L"/opt/parvane", PVN::UrlManager::DEFAULT_HOST);
    EXPECT_EQ(site.get_help_address(38, L"", L""), L"https://www.parvane.app/helpwiki/index.php/Anti_Aliasing_Menu");
    site.release();
    EXPECT_EQ(wiki.get_help_address(9, L"Color", L"Gray"),
              L"https://example.org/helpwiki/index.php/Remapper_Color_to_Gray");
    EXPECT_EQ(wiki.get_help_address(22, L"Perlin Noise", L"Noise Effects"),
              L"https://example.org/helpwiki/index.php/Perlin Noise");
    EXPECT_EQ(wiki.get_help_address(49, L"", L""),
              L"https://example.org/helpwiki/index.php/Import_Filters_Into_Project");
    for (const auto& [manager, topic] : {std::pair{&wiki, 28}, {&wiki, 43}, {&wiki, 50}, {&local, 50}, {&local, 31}})
    {
        try
        {
            manager->get_help_address(topic, L"", L"");
            ADD_FAILURE() << topic;
        }
        catch (const Zelk::ArgumentError& error)
        {
            EXPECT_EQ(error.get_message(), Zelk::Strings::format(L"Invalid Topic Id %i.", topic));
        }
    }
    local.release();
    wiki.release();
}

} // namespace
