// Image ids of filters turned into files: the ids of the built-in preview pictures (files of the application
// folder), the numbers (hashes) of the open project's images, and plain paths.
#pragma once

#include "PVNLib/DataExchange/DataExchangeStorageBase.h"

#include <cstdint>
#include <map>
#include <string>
#include <utility>

namespace PVN
{

// The open project's images as the converter asks for them; the project implements it.
class ProjectImages
{
public:
    virtual ~ProjectImages() = default;
    // The file and the name of the project's image of the hash; false when the project has none.
    virtual bool find_image(std::uint32_t hash, std::wstring& path, std::wstring& name) const = 0;
};

class PVNImageIDConverter : public PVNLib::DataExchangeStorageBase::ImageIDConverter
{
public:
    explicit PVNImageIDConverter(const std::wstring& folder);

    // The open project, or null; not owned.
    void set_project_images(const ProjectImages* project) { m_project = project; }

    // A standard id: its file in the folder; a number of the project's images: that image's file; else the id.
    std::wstring convert(const std::wstring& id) override;
    // ArgumentError "Standard image with id %ls does not exist" for another id.
    std::wstring get_standard_image_path(const std::wstring& id) const;
    // "'<name>'" for a standard id, the image's name for a project's number, else the path's last component;
    // ArgumentError "Image id cannot be empty" for an empty id.
    std::wstring get_image_display_name(const std::wstring& id) const;

private:
    // The project's image of the number the id begins with.
    bool find_project_image(const std::wstring& id, std::wstring& path, std::wstring& name) const;

    std::wstring m_folder;
    // Id -> (file name, display name).
    std::map<std::wstring, std::pair<std::wstring, std::wstring>> m_standard_images;
    const ProjectImages* m_project = nullptr;
};

} // namespace PVN
