// The addresses of the web site's pages that the program opens, one per page type and user-interface
// language, and the site's click-counting redirect script that wraps them. The host is the preference
// LibraryLocation, or the built-in host; it is kept with a trailing '/'.
#pragma once

#include "Zelk_Core/Languages.h"
#include "Zelk_Core/Object.h"

#include <cstdint>
#include <map>
#include <string>

namespace PVN
{

class UrlManager : public Zelk::Object, public Zelk::Features::NonCopyable
{
public:
    // The site's host when the preference names none.
    static constexpr const wchar_t* DEFAULT_HOST = L"www.parvane.app";

    // Page types.
    enum : std::int32_t
    {
        HOME_PAGE = 0,
        SUBMISSION_GUIDELINES = 3,
        ACCOUNT_SIGN_UP = 4,
        ACCOUNT_MANAGEMENT = 5,
        FORGOTTEN_PASSWORD = 6,
        USAGE_STATS = 10,
        USAGE_RANK = 11,
        INSTALLER_DOWNLOAD = 12,
        LIBRARY_FILTER = 13,
        FORUM = 14,
        CONTACT = 15,
        PRIVACY_POLICY = 16,
        UPDATE_NOTES = 17,
        // The online library; a "%i" in its address takes the library category number.
        ONLINE_LIBRARY = 18,
        PROGRAM_DOWNLOAD = 19,
        LAST_TYPE = 21,
    };

    // ArgumentError "Initial URL is empty." for an empty host.
    explicit UrlManager(const std::wstring& host);
    ~UrlManager() override;
    void release() override;
    void dispose() override;

    // The page's address in the current language ("https://" in front unless bare, a trailing '/' cut);
    // the host itself for a type without a page; ArgumentError "Invalid URL type %i." above 21 or below 0.
    std::wstring get_url(std::int32_t type, bool bare) const;
    // The same address with the value in place of the page's placeholder ("%ls" or "%i" of its path). The host
    // comes from a preference: it is taken as it is, never read as a format, whatever characters it holds.
    std::wstring get_url(std::int32_t type, bool bare, const std::wstring& value) const;
    // The redirect script's address that counts a click and leads to the bare address.
    std::wstring get_redirect_url(const std::wstring& bare_address) const;
    std::wstring get_tracked_url(std::int32_t type) const;
    // The text as one query parameter: escapes decoded, then what may not stand in a URL escaped as UTF-8,
    // then every '&' as "%26".
    static std::wstring escape_parameter(const std::wstring& text);

    const std::wstring& get_host() const { return m_host; }

private:
    void initialize_urls();

    std::map<std::int32_t, Zelk::LocalizedString> m_pages;
    std::wstring m_host;
};

} // namespace PVN
