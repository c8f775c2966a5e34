// An image imported into a project: its display name, the extension of its stored file
// (<work folder>/Images/<ImageID>.<FileExt>), its size and its thumbnail. The ImageID is the Adler-32 checksum
// of the file's bytes, by which filters refer to the image.
#pragma once

#include "Application/Documents/Model/ProjectDescription.h"

#include "Controls/BitmapWrapper.h"

#include "Zelk_Core/Object.h"

#include <cstdint>
#include <string>

namespace PVNLib::Serialization
{
class DataItem;
class Schema;
}

namespace PVN
{

class XProject;

class ProjectImage : public Zelk::Object
{
public:
    // Longest FileExt accepted from a project file.
    static constexpr std::size_t MAX_EXTENSION_LENGTH = ProjectDescription::MAX_EXTENSION_LENGTH;

    // An imported image: DisplayName = the file name, FileExt = its extension; the thumbnail is located.
    ProjectImage(XProject* project, std::uint32_t image_id, const std::wstring& file_name, std::uint32_t width,
                 std::uint32_t height, std::uint64_t file_size);
    // An image of project.xml, read with `read`.
    explicit ProjectImage(XProject* project);
    ~ProjectImage() override;

    void release() override;
    void dispose() override {}

    // Declares "Image" (a list) in the "Images" item.
    static void create_schema(PVNLib::Serialization::Schema& images);
    // Reads ImageID, DisplayName, FileExt, Width, Height and FileSize of an "Image" item and locates the
    // thumbnail. ArgumentError for an extension that is not 1 to 8 letters or digits, or a size of 0 or
    // beyond the engine's bitmap limit; nothing changes then.
    void read(const PVNLib::Serialization::DataItem& item);
    // Takes the record of a read project description.
    void read(const ProjectDescription::ImageRecord& record);
    // Adds an "Image" item to the "Images" item.
    void write(PVNLib::Serialization::DataItem& images) const;

    // Whether an extension is 1 to 8 ASCII letters or digits (it becomes part of a file name).
    static bool is_valid_extension(const std::wstring& extension);

    XProject* get_project() const { return m_project; }
    const std::wstring& get_display_name() const { return m_display_name; }
    // Marks the project modified when the name changes.
    void set_display_name(const std::wstring& name);
    const std::wstring& get_file_ext() const { return m_file_ext; }
    std::uint32_t get_width() const { return m_width; }
    std::uint32_t get_height() const { return m_height; }
    std::uint32_t get_image_id() const { return m_image_id; }
    std::uint64_t get_file_size() const { return m_file_size; }
    const std::wstring& get_thumbnail_path() const { return m_thumbnail_path; }
    Controls::BitmapWrapper& get_thumbnail() { return m_thumbnail; }

    // <work folder>/Images/<ImageID>.<FileExt>
    std::wstring get_file_path() const;
    // <work folder>/Thumbnails/Images/<ImageID>.png, read when present, else a 128 × 128 placeholder.
    void load_thumbnail();

private:
    XProject* m_project;
    std::wstring m_display_name;
    std::wstring m_file_ext;
    std::wstring m_thumbnail_path;
    Controls::BitmapWrapper m_thumbnail;
    std::uint32_t m_width = 0;
    std::uint32_t m_height = 0;
    std::uint32_t m_image_id = 0;
    std::uint64_t m_file_size = 0;
};

} // namespace PVN
