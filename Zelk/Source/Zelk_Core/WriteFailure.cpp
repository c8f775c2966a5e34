#include "Zelk_Core/WriteFailure.h"

#include "Zelk_Core/Exception.h"
#include "Zelk_Core/Strings.h"

#include <cerrno>
#include <cstring>

namespace Zelk
{

std::wstring describe_write_failure(int error_code)
{
    switch (error_code)
    {
    case ENOSPC:
    case EDQUOT:
    case EFBIG:
    case E2BIG: // a file write that stored fewer bytes than it was given
        return L"the disk is full";
    case EROFS:
        return L"the disk is read-only";
    case EACCES:
    case EPERM:
        return L"permission is denied";
    case ENOENT:
    case ENOTDIR:
        return L"the folder does not exist";
    default:
        break;
    }
    char buffer[256] = {};
    // The GNU form answers a pointer, which may or may not be the buffer.
    const char* text = ::strerror_r(error_code, buffer, sizeof buffer);
    return Strings::from_multibyte(text != nullptr ? std::string(text) : std::string("unknown error"));
}

std::wstring describe_read_failure(int error_code)
{
    switch (error_code)
    {
    case ENOENT:
    case ENOTDIR:
        return L"the file does not exist";
    case EISDIR:
        return L"it is a folder";
    default:
        return describe_write_failure(error_code);
    }
}

std::wstring describe_write_failure(const Exception& error)
{
    if (const auto* call = dynamic_cast<const Helpers::CallErrorBase*>(&error);
        call != nullptr && call->get_error_code() != 0)
        return describe_write_failure(call->get_error_code());
    return error.get_message();
}

bool is_write_refusal(const Exception& error)
{
    const auto* call = dynamic_cast<const Helpers::CallErrorBase*>(&error);
    if (call == nullptr)
        return false;
    switch (call->get_error_code())
    {
    case ENOSPC:
    case EDQUOT:
    case EFBIG:
    case E2BIG:
    case EROFS:
    case EACCES:
    case EPERM:
        return true;
    default:
        return false;
    }
}

} // namespace Zelk
