// The upload agreement the user accepts before a filter is uploaded to the online library: what the user
// grants for the uploaded filter. One fixed mark-up text of the program, filled with the addresses of the web
// site, the contact page and the privacy policy.
#pragma once

#include <string>

namespace PVN
{

struct AgreementLinks
{
    // Each: the address opened (the tracked one) and the address shown (without the scheme).
    std::wstring site;
    std::wstring site_text;
    std::wstring contact;
    std::wstring contact_text;
    std::wstring privacy;
    std::wstring privacy_text;
};

// The agreement's mark-up: a format text of eight wide-string arguments, four links each as (address opened,
// address shown): the web site, the contact page, the privacy policy and the contact page again.
const wchar_t* get_upload_agreement_format();
// The agreement filled with the links; the addresses stand in the mark-up literally.
std::wstring compose_upload_agreement(const AgreementLinks& links);

} // namespace PVN
