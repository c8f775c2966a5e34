// The rules of the library connection window that need no window: how a request's status becomes the result
// code of its operation, and the message a failure shows.
#pragma once

#include "PVNLib/Core/Version.h"

#include <cstdint>
#include <string>

namespace PVN
{

namespace ConnectServerResults
{

// connect: 1 connected, 2 failed, 3 the library is offline, 4 the service needs a newer program, 5 cancelled.
constexpr std::int32_t CONNECTED = 1;
constexpr std::int32_t CONNECT_FAILED = 2;
constexpr std::int32_t OFFLINE = 3;
constexpr std::int32_t NEEDS_NEWER_PROGRAM = 4;
constexpr std::int32_t CONNECT_CANCELLED = 5;
// authorize: 1 accepted, 2 failed or cancelled, 3 submission closed; submit: 1 submitted, 2 failed, 3 refused.
constexpr std::int32_t ACCEPTED = 1;
constexpr std::int32_t FAILED = 2;
constexpr std::int32_t NOT_ALLOWED = 3;

// The handshake's code. A version mismatch asks for a newer program only when the service's version is newer
// than the program's; an older service is simply not reachable for this program.
std::int32_t of_handshake(std::int32_t status, bool offline, bool version_mismatch, const PVNLib::Version& service,
                          const PVNLib::Version& program);
// Authorization and submission: the closed or refused flag first, then 1 for a completed request, else 2.
std::int32_t of_authorization(std::int32_t status, bool not_allowed);
std::int32_t of_submission(std::int32_t status, bool refused);

// The operations whose failures show a message.
enum class Operation
{
    usage_stats,
    library_update,
    filter_check,
    filter_download,
    search,
    authorization,
    submission,
};
// The message of a failed request (status 3 the operation's text with the result's reason, 4 the connection
// message); empty for none.
std::wstring failure_message(Operation operation, std::int32_t status, const std::wstring& reason);
// The message of a request whose body failed with an unexpected error, which comes without a reason: the
// operation's failed text with an empty reason. Authorization says it failed without sending the user to check a
// login and password that were never judged.
std::wstring unexpected_failure_message(Operation operation);

} // namespace ConnectServerResults

} // namespace PVN
