#include "Application/Browser/FilterImageIds.h"

#include "Zelk_Core/Exception.h"
#include "Zelk_Core/Strings.h"
#include "Zelk_IO/Utils.h"

#include <algorithm>
#include <cwctype>
#include <filesystem>

namespace PVN
{

FilterImageIds::FilterImageIds(PVNLib::DataExchangeStorageBase::ImageIDConverter& program_ids,
                               std::function<bool()> allows_paths)
    : m_program_ids(program_ids), m_allows_paths(std::move(allows_paths))
{
}

namespace
{

bool has_image_extension(const std::filesystem::path& file)
{
    std::wstring extension = Zelk::IO::from_native_path(file.extension().string());
    std::transform(extension.begin(), extension.end(), extension.begin(),
                   [](wchar_t character) { return static_cast<wchar_t>(std::towlower(character)); });
    static const wchar_t* const extensions[] = {L".bmp",  L".dib", L".jpg", L".jpeg", L".jpe", L".tif",
                                                L".tiff", L".tga", L".png", L".exr",  L".pfm"};
    return std::any_of(std::begin(extensions), std::end(extensions),
                       [&](const wchar_t* known) { return extension == known; });
}

} // namespace

bool FilterImageIds::is_image_file(const std::wstring& path)
{
    const std::filesystem::path file(Zelk::IO::to_native_path(path));
    if (path.empty() || !file.is_absolute() || !has_image_extension(file))
        return false;
    // The file itself, after links, must be a regular image file too.
    std::error_code error;
    const std::filesystem::path target = std::filesystem::canonical(file, error);
    return !error && has_image_extension(target) && std::filesystem::is_regular_file(target, error) && !error;
}

void FilterImageIds::allow_chosen_file(const std::wstring& path)
{
    const std::lock_guard<std::mutex> lock(m_chosen_mutex);
    m_chosen.insert(path);
}

std::wstring FilterImageIds::convert(const std::wstring& id)
{
    const std::wstring path = m_program_ids.convert(id);
    if (path != id)
        return path;
    bool chosen = false;
    {
        const std::lock_guard<std::mutex> lock(m_chosen_mutex);
        chosen = m_chosen.count(id) != 0;
    }
    if ((chosen || (m_allows_paths && m_allows_paths())) && is_image_file(id))
        return id;
    throw Zelk::RuntimeError(Zelk::Strings::format(L"The image '%ls' cannot be used by this filter.", id.c_str()));
}

} // namespace PVN
