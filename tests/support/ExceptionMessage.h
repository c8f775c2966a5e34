// The message of the framework exception a call raises, for tests that check messages exactly.
#pragma once

#include "Zelk_Core/Exception.h"

#include <string>

namespace ParvaneTest
{

// The message of the Zelk::Exception (or of the given kind of it) the function throws, or
// "<no exception>".
template <class Error = Zelk::Exception, class Function>
std::wstring message_of(Function&& function)
{
    try
    {
        function();
    }
    catch (const Error& error)
    {
        return error.get_message();
    }
    return L"<no exception>";
}

} // namespace ParvaneTest
