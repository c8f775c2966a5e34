// The upload agreement the user accepts before a filter is uploaded to the online library: what the user
// grants for the uploaded filter. It lives in the resource file "UploadAgreement.txt" so that it can be
// replaced: plain text whose paragraphs are separated by blank lines, *stars* around bold text, and {site},
// {contact} and {privacy} where the web site, the contact page and the privacy policy are linked. Everything
// else is shown as it stands, never as mark-up.
#pragma once

#include <string>

namespace PVN
{

class ServicesHost;

struct AgreementLinks
{
    // Each: the address opened and the address shown.
    std::wstring site;
    std::wstring site_text;
    std::wstring contact;
    std::wstring contact_text;
    std::wstring privacy;
    std::wstring privacy_text;
};

// The agreement file's path in the resource folder.
std::wstring get_upload_agreement_path(ServicesHost& services);
// RuntimeError "The upload agreement could not be read from '%ls'." when the file is missing or unreadable.
std::wstring read_upload_agreement(const std::wstring& path);
// The agreement's text as the mark-up of the page.
std::wstring compose_upload_agreement(const std::wstring& text, const AgreementLinks& links);

} // namespace PVN
