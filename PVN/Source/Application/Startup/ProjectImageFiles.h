// The open project's imported images as the image-id converter asks for them: the file and the name of the image
// whose number (its ImageID) an id gives.
#pragma once

#include "Application/Startup/ImageIdConverter.h"

namespace PVN
{

class XProject;

class ProjectImageFiles : public ProjectImages
{
public:
    // The project is not owned and outlives this object.
    explicit ProjectImageFiles(const XProject& project) : m_project(project) {}

    bool find_image(std::uint32_t hash, std::wstring& path, std::wstring& name) const override;

private:
    const XProject& m_project;
};

} // namespace PVN
