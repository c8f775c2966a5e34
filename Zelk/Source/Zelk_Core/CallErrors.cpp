#include "Zelk_Core/CallErrors.h"

#include "Zelk_Core/Strings.h"

namespace Zelk
{

namespace
{

struct StatusText
{
    std::int32_t status;
    const char* name;
    const char* comment;
};

constexpr StatusText status_texts[] = {
    {-36, "ioErr", "Input/output error"},
    {-37, "bdNamErr", "Bad file name"},
    {-39, "eofErr", "End of file reached"},
    {-43, "fnfErr", "File not found"},
    {-48, "dupFNErr", "A file of that name already exists"},
    {-49, "opWrErr", "File already open for writing"},
    {-50, "paramErr", "Invalid parameter"},
    {-54, "permErr", "Permission denied"},
    {-61, "wrPermErr", "Write permission denied"},
    {-108, "memFullErr", "Not enough memory"},
    {-120, "dirNFErr", "Folder not found"},
    {-128, "userCanceledErr", "Canceled by the user"},
    {-1700, "errAECoercionFail", "Data could not be converted to the requested type"},
    {-1701, "errAEDescNotFound", "Descriptor not found"},
    {-1708, "errAEEventNotHandled", "Event not handled"},
    {-1712, "errAETimeout", "Event timed out"},
    {-1728, "errAENoSuchObject", "No such object"},
    {-4960, "coreFoundationUnknownErr", "Unknown string or data service error"},
    {-9874, "eventNotHandledErr", "Event not handled"},
    {-25291, "errSecNotAvailable", "Security services not available"},
    {-25300, "errSecItemNotFound", "Item not found"},
};

const StatusText* find_status(std::int32_t status)
{
    for (const StatusText& text : status_texts)
        if (text.status == status)
            return &text;
    return nullptr;
}

std::wstring carbon_message(const std::wstring& call, std::int32_t status)
{
    std::wstring message = call + L" failed";
    if (status != 0)
        message += Strings::format(L" with os status %hs(%i): %hs", Platform::get_os_status_name(status),
                                   static_cast<int>(status), Platform::get_os_status_comment(status));
    return message + L".";
}

std::wstring apple_message(const std::wstring& call, std::int16_t status)
{
    std::wstring message = call + L" failed";
    if (status != 0)
        message += Strings::format(L" with os status %i", static_cast<int>(status));
    return message + L".";
}

} // namespace

CarbonCallError::CarbonCallError(const std::wstring& call, std::int32_t status)
    : Exception(carbon_message(call, status)), m_call(call), m_status(status)
{
}

AppleCallError::AppleCallError(const std::wstring& call, std::int16_t status)
    : Exception(apple_message(call, status)), m_call(call), m_status(status)
{
}

const char* Platform::get_os_status_name(std::int32_t status)
{
    const StatusText* text = find_status(status);
    return text != nullptr ? text->name : "<unknown>";
}

const char* Platform::get_os_status_comment(std::int32_t status)
{
    const StatusText* text = find_status(status);
    return text != nullptr ? text->comment : "Unknown status";
}

} // namespace Zelk
