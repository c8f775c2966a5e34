#include "LibraryService/LibraryService.h"

// The namespace table that the gSOAP runtime looks up by name; defined once, here.
#include "FilterLibService.nsmap"

namespace LibraryService
{

const char* service_namespace()
{
    return PARVANE_LIBRARY_NAMESPACE;
}

const char* default_library_url()
{
    return PARVANE_LIBRARY_URL;
}

std::string soap_action(const char* operation)
{
    return std::string(PARVANE_LIBRARY_NAMESPACE) + operation;
}

void apply_message_limits(struct soap* soap)
{
    soap->recv_maxlength = MAX_MESSAGE_BYTES;
    soap->maxlength = MAX_STRING_LENGTH;
    soap->maxoccurs = MAX_ARRAY_ITEMS;
}

} // namespace LibraryService
