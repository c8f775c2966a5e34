#include "Application/Services/UrlManager.h"

#include "Application/Services/BuildInfo.h"

#include "Controls/SystemServices.h"

#include "Zelk_Core/Exception.h"
#include "Zelk_Core/Strings.h"

#include <algorithm>
#include <cwchar>
#include <exception>

namespace PVN
{

namespace
{

const std::wstring SCHEME = L"https://";

struct Page
{
    std::int32_t type;
    const wchar_t* path;
    // Every registered language has its own page under "<host><code>/"; otherwise only the default one.
    bool localized;
};

// The installer and the download page are those of the Linux program.
const Page PAGES[] = {
    {UrlManager::HOME_PAGE, L"", true},
    {UrlManager::SUBMISSION_GUIDELINES, L"more/guidelines.html", true},
    {UrlManager::ACCOUNT_SIGN_UP, L"more/registration/", true},
    {UrlManager::ACCOUNT_MANAGEMENT, L"more/profile/", true},
    {UrlManager::FORGOTTEN_PASSWORD, L"more/login/?forgot_password=yes", true},
    {UrlManager::USAGE_STATS, L"more/usagestats.html", true},
    {UrlManager::USAGE_RANK, L"more/rank.html", true},
    {UrlManager::INSTALLER_DOWNLOAD, L"download/software/Parvane %ls Setup.tar.gz", false},
    {UrlManager::LIBRARY_FILTER, L"filters/%i.html", true},
    {UrlManager::FORUM, L"forum/", false},
    {UrlManager::CONTACT, L"contact/", true},
    {UrlManager::PRIVACY_POLICY, L"privacy.html", true},
    {UrlManager::UPDATE_NOTES, L"update-%ls.html", true},
    {UrlManager::PROGRAM_DOWNLOAD, L"download/?linux", true},
};

} // namespace

UrlManager::UrlManager(const std::wstring& host) : m_host(host)
{
    try
    {
        if (m_host.empty())
            throw Zelk::ArgumentError(L"Initial URL is empty.");
        if (m_host.back() != L'/')
            m_host += L'/';
        initialize_urls();
    }
    catch (...)
    {
        // The half-built manager is released and disposed; a framework failure of the release is the one told.
        std::exception_ptr failure = std::current_exception();
        try
        {
            release();
        }
        catch (const Zelk::Exception&)
        {
            failure = std::current_exception();
        }
        catch (...)
        {
        }
        dispose();
        std::rethrow_exception(failure);
    }
}

UrlManager::~UrlManager()
{
    prepare_destruction();
}

void UrlManager::release()
{
    m_pages.clear();
    Zelk::Object::release();
}

void UrlManager::dispose()
{
    m_pages.clear();
}

void UrlManager::initialize_urls()
{
    const std::vector<std::string> languages = Zelk::Languages::get_languages();
    const std::string default_language = Zelk::Languages::get_default_language();
    m_pages.clear();
    for (const Page& page : PAGES)
    {
        Zelk::LocalizedString addresses;
        addresses.set_value(m_host + page.path, default_language);
        if (page.localized)
            for (const std::string& code : languages)
            {
                if (code == default_language)
                    continue;
                const std::wstring language = Zelk::Strings::widen(code);
                addresses.set_value(page.type == HOME_PAGE ? m_host + language : m_host + language + L"/" + page.path,
                                    code);
            }
        m_pages[page.type] = addresses;
    }
}

std::wstring UrlManager::get_url(std::int32_t type, bool bare) const
{
    if (static_cast<std::uint32_t>(type) > static_cast<std::uint32_t>(LAST_TYPE))
        throw Zelk::ArgumentError(Zelk::Strings::format(L"Invalid URL type %i.", type));
    const auto found = m_pages.find(type);
    std::wstring address =
        found == m_pages.end() ? m_host : found->second.get_value(Zelk::Languages::get_current_language());
    if (!bare)
        address = SCHEME + address;
    if (!address.empty() && address.back() == L'/')
        address.pop_back();
    return address;
}

std::wstring UrlManager::get_url(std::int32_t type, bool bare, const std::wstring& value) const
{
    std::wstring address = get_url(type, bare);
    // The page's path follows the scheme and the host; only there is a placeholder looked for.
    const std::size_t path = std::min(address.size(), (bare ? 0 : SCHEME.size()) + m_host.size());
    for (std::size_t place = address.find(L'%', path); place != std::wstring::npos;
         place = address.find(L'%', place + 1))
        for (const wchar_t* placeholder : {L"%ls", L"%i"})
            if (address.compare(place, std::wcslen(placeholder), placeholder) == 0)
                return address.replace(place, std::wcslen(placeholder), value);
    return address;
}

std::wstring UrlManager::get_redirect_url(const std::wstring& bare_address) const
{
    return SCHEME + m_host +
           Zelk::Strings::format(L"bitrix/redirect.php?event1=MacParvane%d&event2=%ls&goto=https://%ls",
                                 static_cast<int>(BuildInfo::get_version_info().major), L"",
                                 escape_parameter(bare_address).c_str());
}

std::wstring UrlManager::get_tracked_url(std::int32_t type) const
{
    return get_redirect_url(get_url(type, true));
}

std::wstring UrlManager::escape_parameter(const std::wstring& text)
{
    const std::wstring escaped = Zelk::Strings::from_utf8(Controls::Utils::escape_url_text(text));
    std::wstring result;
    result.reserve(escaped.size());
    for (const wchar_t character : escaped)
    {
        if (character == L'&')
            result += L"%26";
        else
            result += character;
    }
    return result;
}

} // namespace PVN
