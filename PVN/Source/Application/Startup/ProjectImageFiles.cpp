/*
 * Looks an image up by its hash in the open project; for an unknown hash it returns false and
 * leaves path and name untouched.
 */
#include "Application/Startup/ProjectImageFiles.h"

#include "Application/Documents/Model/XProject.h"

namespace PVN
{

bool ProjectImageFiles::find_image(std::uint32_t hash, std::wstring& path, std::wstring& name) const
{
    if (!m_project.has_image(hash))
        return false;
    const ProjectImage& image = m_project.get_image_by_hash(hash);
    path = image.get_file_path();
    name = image.get_display_name();
    return true;
}

} // namespace PVN
