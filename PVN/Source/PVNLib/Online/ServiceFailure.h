// What made a call of the library service fail, where the user is told more than the operation's failure.
#pragma once

#include <string>

namespace PVNLib
{

enum class ServiceFailure
{
    other,
    // The server's answer is not a message of the service: malformed, too deep, too large or cut short.
    unreadable_answer,
    // The server's certificate is issued for another name than the server's.
    certificate_mismatch,
    // The call did not end within its deadline.
    timed_out,
    // The server answered with an HTTP redirection: it sends the request on to another address.
    redirected,
    // The server answered with an HTTP error status or a SOAP fault.
    server_error,
};

// The text of a failure class: what the user is told went wrong; empty for other failures.
inline std::wstring describe_service_failure(ServiceFailure failure)
{
    switch (failure)
    {
    case ServiceFailure::unreadable_answer:
        return L"The server's answer could not be read.";
    case ServiceFailure::certificate_mismatch:
        return L"The server's certificate does not match its name.";
    case ServiceFailure::timed_out:
        return L"The connection to the server timed out.";
    case ServiceFailure::redirected:
        return L"The server sends the request on to another address.";
    case ServiceFailure::server_error:
        return L"The server answered the request with an error.";
    case ServiceFailure::other:
        break;
    }
    return std::wstring();
}

} // namespace PVNLib
