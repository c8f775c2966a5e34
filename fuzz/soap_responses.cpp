// Fuzz target: the library web service's responses. The first byte picks one of the 19 operations,
// the rest is what the server sends (an HTTP response or a bare SOAP envelope); it is read by the
// operation's generated receiver under the client's message caps, and a response that was read is
// written back. Every failure must be an error code in the context.
#include <cstddef>
#include <cstdint>
#include <sstream>
#include <string>

#include "LibraryService/LibraryService.h"

namespace
{

template <class Response>
void write_back(struct soap* soap, const Response& response)
{
    std::ostringstream out;
    soap->os = &out;
    soap_begin_send(soap);
    response.soap_serialize(soap);
    response.soap_put(soap, nullptr, nullptr);
    soap_end_send(soap);
    soap->os = nullptr;
}

#define RECEIVE(Op)                                            \
    {                                                          \
        _ns1__##Op##Response response;                         \
        if (soap_recv___ns1__##Op(soap, &response) == SOAP_OK) \
            write_back(soap, response);                        \
        break;                                                 \
    }

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size)
{
    if (size < 1)
        return 0;
    struct soap* soap = soap_new1(SOAP_IO_DEFAULT);
    LibraryService::apply_message_limits(soap);
    std::istringstream in(std::string(reinterpret_cast<const char*>(data) + 1, size - 1));
    soap->is = &in;
    switch (data[0] % 19)
    {
    case 0:
        RECEIVE(GetServiceVersionEx)
    case 1:
        RECEIVE(GetServiceVersion)
    case 2:
        RECEIVE(IsFilterLibraryOnline)
    case 3:
        RECEIVE(IsSubmissionAllowed)
    case 4:
        RECEIVE(GetCategoriesList)
    case 5:
        RECEIVE(GetCategoriesListEx)
    case 6:
        RECEIVE(GetUserFilters)
    case 7:
        RECEIVE(SubmitFilter)
    case 8:
        RECEIVE(SubmitFilterEx)
    case 9:
        RECEIVE(GetFamiliesVersions)
    case 10:
        RECEIVE(GetRatingInfo)
    case 11:
        RECEIVE(GetFiltersShortInfo)
    case 12:
        RECEIVE(GetFilterPreview)
    case 13:
        RECEIVE(GetFilterXml)
    case 14:
        RECEIVE(GetFilterSmallPreview)
    case 15:
        RECEIVE(GetFilterPresetPreview)
    case 16:
        RECEIVE(DownloadNotify)
    case 17:
        RECEIVE(SearchNotify)
    default:
        RECEIVE(VoteNotify)
    }
    soap->is = nullptr;
    soap_destroy(soap);
    soap_end(soap);
    soap_free(soap);
    return 0;
}
