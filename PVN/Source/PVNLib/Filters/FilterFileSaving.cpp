// Naming filter files after their filters and writing them without ever leaving a half-written file
// under the final name.
#include "PVNLib/Core/Serialization.h"
#include "PVNLib/Filters/FilterInfo.h"

#include "Zelk_Core/Exception.h"
#include "Zelk_Core/Log.h"
#include "Zelk_Core/Strings.h"
#include "Zelk_IO/File.h"
#include "Zelk_IO/MemoryStream.h"
#include "Zelk_IO/ReplacementFile.h"
#include "Zelk_IO/Utils.h"

namespace PVNLib
{

namespace
{

bool is_forbidden_in_file_name(wchar_t character)
{
    switch (character)
    {
    case L'*':
    case L'?':
    case L'/':
    case L'\\':
    case L':':
    case L'"':
    case L'<':
    case L'>':
    case L'|':
        return true;
    default:
        return character < 32 || character == 127;
    }
}

} // namespace

std::wstring make_filter_file_path(const std::wstring& name, const std::wstring& folder)
{
    // An empty name would make the folder itself the stem and put the file beside the folder.
    if (name.empty())
        throw Zelk::ArgumentError(L"Empty filter file name.");
    std::wstring cleaned = name;
    for (wchar_t& character : cleaned)
        if (is_forbidden_in_file_name(character))
            character = L'_';
    // A leading dot hides the file: the folder's listing (a glob, whose "*" matches no leading dot) would not find
    // the filter again at the next start.
    for (std::size_t index = 0; index < cleaned.size() && cleaned[index] == L'.'; ++index)
        cleaned[index] = L'_';
    return Zelk::IO::make_unique_path(Zelk::IO::combine_path(folder, cleaned), L".pvxml");
}

void save_filter_file(FilterInfo& filter, const std::wstring& path)
{
    std::wstring folder;
    std::wstring file_name;
    Zelk::IO::split_path(path, folder, file_name);
    if (!folder.empty())
        Zelk::IO::create_directories(folder);

    Zelk::IO::MemoryStream stream;
    Zelk::ReleaseGuard guard(stream);
    filter.write(stream, false);
    {
        // The user's own file: a replaced filter keeps its permissions, a new one gets the user's default.
        Zelk::IO::ReplacementFile file(path, {Zelk::IO::ReplacementPermissions::kept_or_user_mask});
        Zelk::IO::StreamCloser closer(file);
        file.write(stream.get_size(), stream.get_data());
        file.commit();
        closer.close();
    }
    guard.release();

    filter.bind_to_file(path);
}

bool set_aside_unreadable_file(const std::wstring& path)
{
    try
    {
        const std::wstring kept = Zelk::IO::keep_unreadable_file(path, L".bad");
        Zelk::Kernel::log_message(
            Zelk::Strings::format(L"Unreadable file %ls kept as %ls.\n", path.c_str(), kept.c_str()));
        return true;
    }
    catch (const Zelk::Exception& error)
    {
        Zelk::Kernel::report_exception(error);
        return false;
    }
}

void read_bookkeeping_file(const std::wstring& path, const Serialization::Schema& schema, const wchar_t* error_text,
                           const wchar_t* unknown_error_text,
                           const std::function<void(const Serialization::DataItem&)>& use)
{
    if (!Zelk::IO::file_exists(path))
        return;
    try
    {
        std::unique_ptr<Serialization::DataItem> root;
        {
            Zelk::IO::File stream(path, Zelk::IO::File::mode_read);
            Zelk::IO::StreamCloser closer(stream);
            Serialization::XMLSerializer serializer(schema);
            root = serializer.read(stream, false);
            closer.close();
        }
        use(*root);
    }
    catch (const Zelk::Exception& error)
    {
        Zelk::Kernel::log_message(Zelk::Strings::format(error_text, path.c_str()));
        Zelk::Kernel::report_exception(error);
        set_aside_unreadable_file(path);
    }
    catch (...)
    {
        Zelk::Kernel::log_message(Zelk::Strings::format(unknown_error_text, path.c_str()));
        set_aside_unreadable_file(path);
    }
}

std::unique_ptr<FilterInfo> clone_filter_info(const FilterInfo& filter)
{
    auto copy = std::make_unique<FilterInfo>(filter);
    copy->m_not_bound = true;
    return copy;
}

} // namespace PVNLib
