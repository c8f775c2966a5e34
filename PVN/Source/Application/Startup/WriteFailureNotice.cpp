#include "Application/Startup/WriteFailureNotice.h"

#include "Zelk_Core/Exception.h"
#include "Zelk_Core/Log.h"
#include "Zelk_Core/Strings.h"
#include "Zelk_Core/WriteFailure.h"
#include "Zelk_IO/Utils.h"

#include <cerrno>
#include <cstdlib>
#include <fcntl.h>
#include <unistd.h>

namespace PVN
{

using Zelk::Strings::format;

std::wstring WriteFailureNotice::make_message(const std::wstring& folder, const std::wstring& reason)
{
    return format(L"Parvane cannot save its settings and filters in %ls: %ls. Nothing already saved there was "
                  L"lost; what you change now is kept until Parvane ends.",
                  folder.c_str(), reason.c_str());
}

bool WriteFailureNotice::can_write_in(const std::wstring& folder, std::wstring& reason)
{
    std::string pattern = Zelk::IO::to_native_path(Zelk::IO::combine_path(folder, L".write-check-XXXXXX"));
    const int descriptor = ::mkostemp(pattern.data(), O_CLOEXEC);
    if (descriptor < 0)
    {
        reason = Zelk::describe_write_failure(errno);
        return false;
    }
    ::close(descriptor);
    ::unlink(pattern.c_str());
    return true;
}

void WriteFailureNotice::report_file(const std::wstring& file, const Zelk::Exception& error)
{
    std::wstring folder;
    std::wstring name;
    Zelk::IO::split_path(file, folder, name);
    while (folder.size() > 1 && folder.back() == L'/')
        folder.pop_back();
    report(folder, error);
}

void WriteFailureNotice::report(const std::wstring& folder, const Zelk::Exception& error)
{
    Zelk::Kernel::log_message(format(L"Not saved in %ls: %ls\n", folder.c_str(), error.get_message().c_str()));
    if (!m_shown)
        tell(make_message(folder, Zelk::describe_write_failure(error)));
}

void WriteFailureNotice::tell(const std::wstring& text)
{
    Zelk::Kernel::log_message(text + L"\n");
    if (m_shown)
        return;
    m_shown = true;
    if (m_presenter)
        m_presenter(text);
}

} // namespace PVN
