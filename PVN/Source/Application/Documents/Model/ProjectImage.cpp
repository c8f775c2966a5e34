/*
 * Holds one imported picture of a project and converts it to and from an "Image" item. Its values
 * come either from a finished import or from a parsed description record, and both ways end in the
 * thumbnail step, which needs the id to be set first. Parsing and checking are left to
 * ProjectDescription, so the same rules apply wherever a record is read. File paths are built from
 * the project's folders and the image id, not from the display name.
 */
#include "Application/Documents/Model/ProjectImage.h"

#include "Application/Documents/Model/ProjectThumbnails.h"
#include "Application/Documents/Model/XProject.h"

#include "PVNLib/Core/Serialization.h"
#include "PVNLib/Core/Utils.h"

#include "Zelk_Core/Strings.h"
#include "Zelk_Graphics/Bitmap.h"
#include "Zelk_IO/Utils.h"

namespace PVN
{

using namespace PVNLib::Serialization;


ProjectImage::ProjectImage(XProject* project, std::uint32_t image_id, const std::wstring& file_name,
                           std::uint32_t width, std::uint32_t height, std::uint64_t file_size)
    : m_project(project), m_display_name(file_name), m_width(width), m_height(height), m_image_id(image_id),
      m_file_size(file_size)
{
    // The base is not used: the display name keeps the whole file name, extension included.
    std::wstring base;
    Zelk::IO::split_extension(file_name, base, m_file_ext);
    load_thumbnail();
}

ProjectImage::ProjectImage(XProject* project) : m_project(project)
{
}

ProjectImage::~ProjectImage()
{
    prepare_destruction();
}

// The base class is released even when releasing the thumbnail throws; the error is raised only
// after both steps.
void ProjectImage::release()
{
    Zelk::DeferredException deferred;
    deferred.run([&] { m_thumbnail.release(); });
    Zelk::Object::release();
    deferred.raise_if_any();
}

void ProjectImage::create_schema(Schema& images)
{
    ProjectDescription::create_image_schema(images);
}

bool ProjectImage::is_valid_extension(const std::wstring& extension)
{
    return ProjectDescription::is_valid_extension(extension);
}

void ProjectImage::read(const DataItem& item)
{
    // The item is parsed into a temporary record first, so a throw leaves every field as it was.
    read(ProjectDescription::read_image(item));
}

void ProjectImage::read(const ProjectDescription::ImageRecord& record)
{
    m_image_id = record.image_id;
    m_display_name = record.display_name;
    m_file_ext = record.file_ext;
    m_width = record.width;
    m_height = record.height;
    m_file_size = record.file_size;
    load_thumbnail();
}

void ProjectImage::write(DataItem& images) const
{
    DataItem& image = images.add_item(L"Image");
    image.add_unique_item(L"ImageID").add_parameter(TYPE_UNSIGNED, L"value").set_unsigned(m_image_id);
    image.add_unique_item(L"DisplayName").add_parameter(TYPE_ID, L"value").set_id(m_display_name);
    image.add_unique_item(L"FileExt").add_parameter(TYPE_ID, L"value").set_id(m_file_ext);
    image.add_unique_item(L"Width").add_parameter(TYPE_UNSIGNED, L"value").set_unsigned(m_width);
    image.add_unique_item(L"Height").add_parameter(TYPE_UNSIGNED, L"value").set_unsigned(m_height);
    image.add_unique_item(L"FileSize").add_parameter(TYPE_LONG_UNSIGNED, L"value").set_long_unsigned(m_file_size);
}

void ProjectImage::set_display_name(const std::wstring& name)
{
    // An unchanged name must not mark the project modified.
    if (name == m_display_name)
        return;
    m_display_name = name;
    m_project->mark_modified();
}

std::wstring ProjectImage::get_file_path() const
{
    // For example, id 7 with extension "jpg" gives "7.jpg", and renaming the image leaves its file
    // where it is.
    return Zelk::IO::combine_path(m_project->get_images_folder(),
                                  Zelk::Strings::format(L"%u.%ls", m_image_id, m_file_ext.c_str()));
}

void ProjectImage::load_thumbnail()
{
    // The path is kept even if no file can be loaded from it and the placeholder is shown.
    m_thumbnail_path =
        Zelk::IO::combine_path(m_project->get_image_thumbnails_folder(), Zelk::Strings::format(L"%u.png", m_image_id));
    if (!ProjectThumbnails::load_file(m_thumbnail, m_thumbnail_path))
        ProjectThumbnails::make_placeholder(m_thumbnail, ProjectThumbnails::IMAGE_PLACEHOLDER_SIDE,
                                            ProjectThumbnails::IMAGE_PLACEHOLDER_SIDE);
}

} // namespace PVN
