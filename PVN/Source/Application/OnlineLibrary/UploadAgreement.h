// The upload agreement the user accepts before a filter is uploaded to the online library: what the user
// grants for the uploaded filter. It is a mark-up format text kept on its own so that it can be replaced; its
// eight arguments are pairs of link address and shown address: the web site, the contact page, the privacy
// policy and the contact page again.
#pragma once

#include <string>

namespace PVN
{

const std::wstring& get_upload_agreement();

} // namespace PVN
