#include "Application/Startup/ImageIdConverter.h"

#include "PVNCommon/StandardImages.h"

#include "Zelk_Core/Exception.h"
#include "Zelk_Core/Strings.h"
#include "Zelk_IO/Utils.h"

#include <cwctype>

namespace PVN
{

PVNImageIDConverter::PVNImageIDConverter(const std::wstring& folder) : m_folder(folder)
{
    for (const auto& [id, info] : get_standard_images())
        m_standard_images[id] = {info.file_name, info.display_name};
}

bool PVNImageIDConverter::find_project_image(const std::wstring& id, std::wstring& path, std::wstring& name) const
{
    if (m_project == nullptr)
        return false;
    try
    {
        // The longest leading run of digits; none reads as 0. A run beyond 32 bits matches no image.
        std::uint64_t hash = 0;
        for (const wchar_t character : id)
        {
            if (!std::iswdigit(character))
                break;
            hash = hash * 10 + static_cast<std::uint64_t>(character - L'0');
            if (hash > 0xFFFFFFFFu)
                return false;
        }
        return m_project->find_image(static_cast<std::uint32_t>(hash), path, name);
    }
    catch (...)
    {
        // A project that cannot answer holds no image of that number.
        return false;
    }
}

std::wstring PVNImageIDConverter::convert(const std::wstring& id)
{
    const auto found = m_standard_images.find(id);
    if (found != m_standard_images.end())
        return Zelk::IO::combine_path(m_folder, found->second.first);
    std::wstring path;
    std::wstring name;
    if (find_project_image(id, path, name))
        return path;
    return id;
}

std::wstring PVNImageIDConverter::get_standard_image_path(const std::wstring& id) const
{
    const auto found = m_standard_images.find(id);
    if (found == m_standard_images.end())
        throw Zelk::ArgumentError(Zelk::Strings::format(L"Standard image with id %ls does not exist", id.c_str()));
    return Zelk::IO::combine_path(m_folder, found->second.first);
}

std::wstring PVNImageIDConverter::get_image_display_name(const std::wstring& id) const
{
    if (id.empty())
        throw Zelk::ArgumentError(L"Image id cannot be empty");
    const auto found = m_standard_images.find(id);
    if (found != m_standard_images.end())
        return Zelk::Strings::format(L"'%ls'", found->second.second.c_str());
    std::wstring path;
    std::wstring name;
    if (find_project_image(id, path, name))
        return name;
    std::wstring folder;
    std::wstring file;
    Zelk::IO::split_path(id, folder, file);
    return file;
}

} // namespace PVN
