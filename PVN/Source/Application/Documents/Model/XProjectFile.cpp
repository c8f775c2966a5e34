// Loading and saving a project: the ".pvproj" archive, project.xml and the version entry.
#include "Application/Documents/Model/XProject.h"

#include "Application/Documents/Model/DocumentServices.h"
#include "Application/Documents/Model/OwnedObjects.h"
#include "Application/Documents/Model/ProjectDescription.h"
#include "Application/Documents/Model/ProjectArchive.h"
#include "Application/Documents/Model/SafeFileReplace.h"
#include "Application/Documents/Model/WorkFolder.h"
#include "Application/Services/MessageBoxes.h"

#include "PVNLib/Core/Serialization.h"
#include "PVNLib/Core/Utils.h"
#include "PVNLib/Core/Zipper.h"

#include "Zelk_Core/ByteOrder.h"
#include "Zelk_Core/Log.h"
#include "Zelk_Core/Strings.h"
#include "Zelk_Core/WriteFailure.h"
#include "Zelk_IO/File.h"
#include "Zelk_IO/ReplacementFile.h"
#include "Zelk_IO/Utils.h"

#include <algorithm>
#include <set>

namespace PVN
{

using namespace PVNLib::Serialization;

namespace
{

// The version entry is 4 bytes; a longer one is read (up to this) to be refused with the version question.
constexpr std::uint64_t MAX_VERSION_ENTRY_SIZE = 64;

DataParameter& add_value(DataItem& parent, const wchar_t* name, std::uint32_t type, bool list = false)
{
    DataItem& item = list ? parent.add_item(name) : parent.add_unique_item(name);
    return item.add_parameter(type, L"value");
}

// (major, minor) of a 4-byte version entry, little-endian.
void decode_version(const std::uint8_t* bytes, std::uint16_t& major, std::uint16_t& minor)
{
    major = static_cast<std::uint16_t>(bytes[0] | (bytes[1] << 8));
    minor = static_cast<std::uint16_t>(bytes[2] | (bytes[3] << 8));
}

} // namespace

const Schema& XProject::get_schema()
{
    return ProjectDescription::get_schema();
}

void XProject::show_error(const std::wstring& message) const
{
    m_services.show_message_box(message, MESSAGE_BUTTONS_OK, MESSAGE_ICON_FAILURE, MESSAGE_DEFAULT_FIRST);
}

bool XProject::load(const std::wstring& path)
{
    m_file_path = path;
    m_modified = false;
    try
    {
        clear_work_folder();
    }
    catch (const Zelk::Exception& error)
    {
        show_error(Zelk::Strings::format(L"Error: Could not delete temporary project files from %ls - %ls",
                                         m_work_folder.c_str(), error.get_message().c_str()));
        return false;
    }
    catch (...)
    {
        show_error(L"Error: Could not delete temporary project files. Please make sure that the temporary folder "
                   L"setting in Tools > Options is specified correctly.");
        return false;
    }
    if (!unpack(path))
        return false;
    std::wstring reason;
    const int read = read_project_data(reason);
    if (read == READ_FAILED)
    {
        Zelk::Kernel::log_message(
            Zelk::Strings::format(L"The project data of %ls cannot be read: %ls\n", path.c_str(), reason.c_str()));
        show_error(L"Error: Could not read project data from unpacked temporary files.");
    }
    return read == READ_DONE;
}

int XProject::read_project_data(std::wstring& reason)
{
    DocumentServices& services = m_services;
    // What is read stays in the project also when a later step fails: the caller releases a project that did
    // not load.
    const auto failed = [&](std::wstring why) {
        reason = std::move(why);
        return READ_FAILED;
    };
    try
    {
        // The version the archive was checked with, read back from the unpacked files.
        std::uint8_t bytes[4] = {};
        {
            Zelk::IO::File file(Zelk::IO::combine_path(m_work_folder, L"version"), Zelk::IO::File::mode_read);
            Zelk::IO::StreamCloser closer(file);
            if (file.get_size() != 4)
                throw Zelk::RuntimeError(L"Invalid project version file.");
            file.read(4, bytes);
            closer.close();
        }
        std::uint16_t major = 0;
        std::uint16_t minor = 0;
        decode_version(bytes, major, minor);
        if (services.get_major_version() < major)
        {
            show_error(L"Loading project failed. Major version mismatch.");
            return READ_REFUSED;
        }
        if (services.get_major_version() == major && services.get_minor_version() < minor)
        {
            show_error(L"Loading project failed. Minor version mismatch.");
            return READ_REFUSED;
        }

        const std::wstring xml_path = Zelk::IO::combine_path(m_work_folder, L"project.xml");
        Zelk::IO::File file(xml_path, Zelk::IO::File::mode_read);
        Zelk::IO::StreamCloser closer(file);
        // The whole description reads, and its values are checked, before an artboard or image is made of it.
        ProjectDescription description;
        description.read(file, m_filter_settings_tab_index);
        closer.close();
        const std::vector<std::uint32_t>& order = description.get_artboards_ui_order();
        m_artboards_ui_order.insert(m_artboards_ui_order.end(), order.begin(), order.end());
        m_selected_artboard_id = description.get_selected_artboard_id();
        m_filter_settings_tab_index = description.get_filter_settings_tab_index();
        for (const ProjectDescription::ArtboardRecord& record : description.get_artboards())
            m_artboards.push_back(std::make_unique<Artboard>(this, record));
        for (const ProjectDescription::ImageRecord& record : description.get_images())
        {
            auto image = std::make_unique<ProjectImage>(this);
            try
            {
                image->read(record);
            }
            catch (...)
            {
                try
                {
                    release_object(image);
                }
                catch (...)
                {
                }
                throw;
            }
            m_images.push_back(std::move(image));
        }
        create_folders();
        return READ_DONE;
    }
    catch (const Zelk::Exception& error)
    {
        // The message names the project's entries as the archive does, not the work folder they were unpacked into.
        std::wstring why = error.get_message();
        const std::wstring unpacked = m_work_folder + L"/";
        for (std::size_t at = why.find(unpacked); at != std::wstring::npos; at = why.find(unpacked))
            why.erase(at, unpacked.size());
        return failed(std::move(why));
    }
    catch (...)
    {
        return failed(L"the project's files are damaged.");
    }
}

bool XProject::unpack(const std::wstring& path)
{
    DocumentServices& services = m_services;
    try
    {
        ProjectArchive archive(path);
        const std::vector<std::uint8_t> version = archive.read_entry("version", MAX_VERSION_ENTRY_SIZE);
        bool acceptable = version.size() == 4;
        if (acceptable)
        {
            std::uint16_t major = 0;
            std::uint16_t minor = 0;
            decode_version(version.data(), major, minor);
            const std::uint16_t own_major = services.get_major_version();
            acceptable = major < own_major || (major == own_major && minor <= services.get_minor_version());
        }
        if (!acceptable)
        {
            archive.close();
            const std::wstring name = Zelk::IO::get_file_name(path);
            const std::uint32_t answer = services.show_message_box(
                Zelk::Strings::format(
                    L"The project '%ls' cannot be opened - you need a newer version of Parvane. Go to the download page?",
                    name.c_str()),
                MESSAGE_BUTTONS_YES_NO, MESSAGE_ICON_QUESTION, MESSAGE_DEFAULT_FIRST);
            if (answer == MESSAGE_RESULT_YES)
                services.open_download_page();
            return false;
        }
        archive.extract_all(m_work_folder, ProjectArchive::Limits());
        archive.close();
        return true;
    }
    catch (const Zelk::Exception& error)
    {
        try
        {
            clear_work_folder();
        }
        catch (...)
        {
        }
        show_error(Zelk::Strings::format(L"Error: Could not unpack project files to %ls - %ls", m_work_folder.c_str(),
                                         error.get_message().c_str()));
        return false;
    }
    catch (...)
    {
        show_error(L"Error: Could not unpack project files to the temporary folder. Please make sure that the "
                   L"temporary folder specified in Tools > Options is accessible and has enough free space.");
        return false;
    }
}

std::unique_ptr<DataItem> XProject::build_project_data() const
{
    DocumentServices& services = m_services;
    auto root = std::make_unique<DataItem>(L"Project");
    DataItem& version = root->add_unique_item(L"Version");
    add_value(version, L"Major", TYPE_UNSIGNED).set_unsigned(services.get_major_version());
    add_value(version, L"Minor", TYPE_UNSIGNED).set_unsigned(services.get_minor_version());
    DataItem& settings = root->add_unique_item(L"ProjectSettings");
    add_value(settings, L"SelectedArtboardID", TYPE_UNSIGNED).set_unsigned(m_selected_artboard_id);
    add_value(settings, L"FilterSettingsTabIndex", TYPE_UNSIGNED).set_unsigned(m_filter_settings_tab_index);
    if (!m_artboards_ui_order.empty())
    {
        DataItem& order = settings.add_unique_item(L"ArtboardsUIOrder");
        for (const std::uint32_t id : m_artboards_ui_order)
            add_value(order, L"ID", TYPE_UNSIGNED, true).set_unsigned(id);
    }
    DataItem& artboards = root->add_unique_item(L"Artboards");
    for (const auto& artboard : m_artboards)
        artboard->write(artboards);
    DataItem& images = root->add_unique_item(L"Images");
    for (const auto& image : m_images)
        image->write(images);
    return root;
}

bool XProject::save()
{
    DocumentServices& services = m_services;
    try
    {
        if (m_file_path.empty())
            throw Zelk::StateError(L"Project file name is not defined.");
        const std::unique_ptr<DataItem> root = build_project_data();
        XMLSerializer serializer(get_schema());
        serializer.write_file(Zelk::IO::combine_path(m_work_folder, L"project.xml"), *root);
        const std::uint16_t major = services.get_major_version();
        const std::uint16_t minor = services.get_minor_version();
        const std::uint8_t version[4] = {static_cast<std::uint8_t>(major & 0xFF), static_cast<std::uint8_t>(major >> 8),
                                         static_cast<std::uint8_t>(minor & 0xFF),
                                         static_cast<std::uint8_t>(minor >> 8)};
        Zelk::IO::replace_file_contents(Zelk::IO::combine_path(m_work_folder, L"version"), version, sizeof(version));
    }
    catch (...)
    {
        show_error(L"Error: Could not save project data to temporary files.");
        return false;
    }
    // Saved only once the new file has replaced the old one.
    if (!pack(m_file_path))
        return false;
    m_modified = false;
    return true;
}

bool XProject::save_as(const std::wstring& path)
{
    if (path.empty())
        return false;
    m_file_path = path;
    return save();
}

bool XProject::pack(const std::wstring& destination)
{
    // Beside the work folder, in the program's private temporary folder: the archive lies outside what it packs.
    const std::wstring archive_folder = Zelk::IO::get_absolute_path(Zelk::IO::combine_path(m_work_folder, L".."));
    const std::wstring archive = Zelk::IO::combine_path(archive_folder, L"tmp.pvpoj");
    try
    {
        PVNLib::Utils::Zipper zipper(archive);
        zipper.zip_folder(m_work_folder);
        zipper.close();
    }
    catch (const Zelk::Exception& error)
    {
        show_error(
            Zelk::Strings::format(L"Error: Could not pack the contents of %ls into the temporary project file - %ls",
                                  m_work_folder.c_str(), error.get_message().c_str()));
        return false;
    }
    catch (...)
    {
        show_error(L"Error: Could not pack project files into the temporary project file. Please make sure that the "
                   L"temporary folder specified in Tools > Options is accessible and has enough free space.");
        return false;
    }
    bool replaced = false;
    std::wstring reason = L"the file could not be written";
    try
    {
        SafeFileReplace::copy_over(archive, destination);
        replaced = true;
    }
    catch (const Zelk::IO::NotRegularFile&)
    {
        reason = L"it is not a regular file";
    }
    catch (const Zelk::Exception& error)
    {
        reason = Zelk::describe_write_failure(error);
        if (!reason.empty() && reason.back() == L'.')
            reason.pop_back();
    }
    catch (...)
    {
    }
    if (!replaced)
    {
        // The temporary archive stays where it is.
        Zelk::Kernel::log_message(Zelk::Strings::format(L"The project file %ls cannot be written: %ls.\n",
                                                        destination.c_str(), reason.c_str()));
        show_error(Zelk::Strings::format(L"Error: Could not copy the temporary project file to %ls",
                                         Zelk::IO::get_file_name(destination).c_str()));
        return false;
    }
    Zelk::IO::delete_file(archive, true);
    return true;
}

} // namespace PVN
