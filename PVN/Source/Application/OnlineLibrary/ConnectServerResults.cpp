#include "Application/OnlineLibrary/ConnectServerResults.h"

#include "PVNLib/Online/DownloadEvents.h"
#include "PVNLib/Online/DownloadStorage.h"

#include "Zelk_Core/Strings.h"

namespace PVN::ConnectServerResults
{

using PVNLib::DownloadResult;

std::int32_t of_handshake(std::int32_t status, bool offline, bool version_mismatch, const PVNLib::Version& service,
                          const PVNLib::Version& program)
{
    switch (status)
    {
    case DownloadResult::STATUS_OK:
        return CONNECTED;
    case DownloadResult::STATUS_CANCELED:
        return CONNECT_CANCELLED;
    case DownloadResult::STATUS_ERROR:
        if (offline)
            return OFFLINE;
        if (version_mismatch)
            return program < service ? NEEDS_NEWER_PROGRAM : CONNECT_FAILED;
        return CONNECT_FAILED;
    default:
        return CONNECT_FAILED;
    }
}

std::int32_t of_authorization(std::int32_t status, bool not_allowed)
{
    if (not_allowed)
        return NOT_ALLOWED;
    return status == DownloadResult::STATUS_OK ? ACCEPTED : FAILED;
}

std::int32_t of_submission(std::int32_t status, bool refused)
{
    return of_authorization(status, refused);
}

std::wstring failure_message(Operation operation, std::int32_t status, const std::wstring& reason)
{
    if (status == DownloadResult::STATUS_TCP_ERROR)
        return PVNLib::DownloadStorage::get_connection_error_text();
    if (status != DownloadResult::STATUS_ERROR)
        return std::wstring();
    // The reason comes from the network: an argument of the text, never its format.
    switch (operation)
    {
    case Operation::usage_stats:
        return Zelk::Strings::format(L"Usage stats sending failed. Reason: '%ls'.", reason.c_str());
    case Operation::library_update:
    case Operation::filter_check:
        return L"Library server connection timed out.Please try again later.";
    case Operation::filter_download:
        return Zelk::Strings::format(L"Filter download failed. Reason: '%ls'.", reason.c_str());
    case Operation::search:
        return Zelk::Strings::format(L"Search failed. Reason: '%ls'.", reason.c_str());
    case Operation::authorization:
        if (!reason.empty())
            return Zelk::Strings::format(L"Authorization failed. Reason: '%ls'.", reason.c_str());
        return L"Authorization failed. Please check your login and password and try again.";
    case Operation::submission:
        return Zelk::Strings::format(L"Submission failed. Connection error. Reason: '%ls'. Please try again later.",
                                     reason.c_str());
    }
    return std::wstring();
}

std::wstring unexpected_failure_message(Operation operation)
{
    if (operation == Operation::authorization)
        return L"Authorization failed. Reason: ''.";
    return failure_message(operation, DownloadResult::STATUS_ERROR, std::wstring());
}

} // namespace PVN::ConnectServerResults
