#include "Application/Services/FileFailureText.h"

#include "Zelk_Core/Exception.h"
#include "Zelk_Core/Strings.h"
#include "Zelk_Core/WriteFailure.h"
#include "Zelk_IO/Stream.h"
#include "Zelk_IO/Utils.h"

namespace PVN
{

namespace
{

// The reason of a failure that is no failed system call: the exception's own sentence, without its final
// period, or the general words when it has none.
std::wstring own_reason(const Zelk::Exception& error, const wchar_t* general)
{
    std::wstring reason = error.get_message();
    while (!reason.empty() && (reason.back() == L'.' || reason.back() == L' ' || reason.back() == L'\n'))
        reason.pop_back();
    return reason.empty() ? std::wstring(general) : reason;
}

int error_code_of(const Zelk::Exception& error)
{
    const auto* call = dynamic_cast<const Zelk::Helpers::CallErrorBase*>(&error);
    return call != nullptr ? call->get_error_code() : 0;
}

std::wstring sentence(const wchar_t* mask, const std::wstring& path, const std::wstring& reason)
{
    const std::wstring name = Zelk::IO::get_file_name(path);
    return Zelk::Strings::format(mask, (name.empty() ? path : name).c_str(), reason.c_str());
}

} // namespace

std::wstring describe_open_failure(const std::wstring& path, const Zelk::Exception& error)
{
    std::wstring reason;
    if (const int code = error_code_of(error); code != 0)
        reason = Zelk::describe_read_failure(code);
    else if (dynamic_cast<const Zelk::IO::FileNotFound*>(&error) != nullptr)
        reason = L"the file does not exist";
    else
        reason = own_reason(error, L"it is damaged or of a kind Parvane does not read");
    return sentence(L"'%ls' could not be opened: %ls.", path, reason);
}

std::wstring describe_save_failure(const std::wstring& path, const Zelk::Exception& error)
{
    std::wstring reason;
    if (const int code = error_code_of(error); code != 0)
        reason = Zelk::describe_write_failure(code);
    else if (dynamic_cast<const Zelk::IO::NotRegularFile*>(&error) != nullptr)
        reason = L"it is not a regular file";
    else
        reason = own_reason(error, L"the file could not be written");
    return sentence(L"'%ls' could not be saved: %ls.", path, reason);
}

std::wstring describe_restore_failure(const std::wstring& path, const Zelk::Exception& error)
{
    std::wstring reason;
    if (const int code = error_code_of(error); code != 0)
        reason = Zelk::is_write_refusal(error) ? Zelk::describe_write_failure(code) : Zelk::describe_read_failure(code);
    else
        reason = own_reason(error, L"it is damaged or not a Parvane backup");
    return sentence(L"'%ls' could not be restored: %ls.", path, reason);
}

} // namespace PVN
