#include "Application/Services/FileFailureText.h"

#include "Zelk_Core/Exception.h"
#include "Zelk_Core/Strings.h"
#include "Zelk_Core/WriteFailure.h"
#include "Zelk_Graphics/ImageFile.h"
#include "Zelk_IO/Stream.h"
#include "Zelk_IO/Utils.h"

#include <filesystem>
#include <system_error>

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

// What a picture that no reader took is, in words, in place of the format number the reading asked for: an
// empty file, a picture too large to hold (the budget's own sentence, the second line of the message), or data
// that are no picture this program reads. A reader that knew its data and gave its reason keeps that reason.
std::wstring unread_picture_reason(const std::wstring& path, const Zelk::Exception& error)
{
    if (dynamic_cast<const Zelk::Graphics::ImageMemoryBudgetExceeded*>(&error) != nullptr)
    {
        const std::wstring& message = error.get_message();
        const std::size_t line = message.rfind(L'\n');
        if (line != std::wstring::npos && line + 1 < message.size())
            return own_reason(Zelk::RuntimeError(message.substr(line + 1)), L"the picture is too large");
        return L"the picture is too large";
    }
    if (dynamic_cast<const Zelk::Graphics::UnknownBitmapStorageFormat*>(&error) == nullptr ||
        error.get_message().find(L" was expected)") == std::wstring::npos)
        return {};
    // A reader that knew its data gave its reason on the second line.
    const std::wstring& message = error.get_message();
    if (const std::size_t line = message.find(L'\n'); line != std::wstring::npos && line + 1 < message.size())
        return own_reason(Zelk::RuntimeError(message.substr(line + 1)), L"it is damaged");
    std::error_code failed;
    if (std::filesystem::file_size(std::filesystem::path(path), failed) == 0 && !failed)
        return L"the file is empty";
    return L"it is not a picture of a kind Parvane reads";
}

} // namespace

std::wstring describe_open_failure(const std::wstring& path, const Zelk::Exception& error)
{
    std::wstring reason;
    if (const int code = error_code_of(error); code != 0)
        reason = Zelk::describe_read_failure(code);
    else if (dynamic_cast<const Zelk::IO::FileNotFound*>(&error) != nullptr)
        reason = L"the file does not exist";
    else if (reason = unread_picture_reason(path, error); reason.empty())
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

} // namespace PVN
