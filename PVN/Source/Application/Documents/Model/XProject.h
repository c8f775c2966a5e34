// A project: artboards (each an image or a blank canvas with its own filter binding and settings) and the
// images imported into it, unpacked in a work folder while open and stored as one ".pvproj" zip archive.
#pragma once

#include "Application/Documents/Model/Artboard.h"
#include "Application/Documents/Model/ProjectImage.h"

#include "PVNLib/Core/Serialization.h"

#include "Zelk_Core/Object.h"

#include <cstdint>
#include <map>
#include <memory>
#include <string>
#include <vector>

namespace PVNCommon
{
class PNGOptionsType;
}

namespace PVNLib
{
class FilterInfo;
}

namespace PVN
{

class DocumentServices;

class XProject : public Zelk::Object
{
public:
    static constexpr std::uint32_t NO_ARTBOARD = ProjectDescription::NO_ARTBOARD;
    // The most artboards a project file may hold; a larger one is refused as damaged.
    static constexpr std::uint32_t MAX_ARTBOARDS = ProjectDescription::MAX_ARTBOARDS;

    using Artboards = std::vector<std::unique_ptr<Artboard>>;
    using Images = std::vector<std::unique_ptr<ProjectImage>>;
    // Image name without extension → names of the artboards whose stored filter settings use the image.
    using ImageUsers = std::map<std::wstring, std::vector<std::wstring>>;

    // The work folder "Project" inside the application's temporary folder, emptied (without following a
    // symbolic link) and given its subfolders.
    explicit XProject(DocumentServices& services);
    // A project over a given work folder (emptied the same way).
    XProject(DocumentServices& services, const std::wstring& work_folder);
    ~XProject() override;

    void release() override;
    void dispose() override {}

    // What the project, its artboards and their documents need of the application.
    DocumentServices& services() const { return m_services; }

    // ---- Changes ----
    bool is_modified() const { return m_modified; }
    void set_modified(bool modified) { m_modified = modified; }
    // Marks the project modified unless an update bracket is open.
    void mark_modified();
    void begin_update() { ++m_update_counter; }
    void end_update();
    bool is_updating() const { return m_update_counter > 0; }

    // ---- Artboards ----
    const Artboards& get_artboards() const { return m_artboards; }
    bool has_artboard(std::uint32_t id) const;
    bool has_artboard_named(const std::wstring& name) const;
    // ArgumentError "Artboard with id %u not found in project.".
    Artboard& get_artboard(std::uint32_t id) const;
    Artboard* add_artboard(std::unique_ptr<Artboard> artboard);
    // StateError when no artboard has the name.
    void remove_artboard(const std::wstring& name);
    Artboard* duplicate_artboard(const std::wstring& name);
    // Puts back artboard p[0], p[1], …; ArgumentError unless p names every position once.
    void reorder_artboards(const std::vector<std::uint32_t>& permutation);
    const std::vector<std::uint32_t>& get_artboards_ui_order() const { return m_artboards_ui_order; }
    void set_artboards_ui_order(const std::vector<std::uint32_t>& order);
    std::uint32_t get_selected_artboard_id() const { return m_selected_artboard_id; }
    void set_selected_artboard_id(std::uint32_t id);
    std::uint32_t get_filter_settings_tab_index() const { return m_filter_settings_tab_index; }
    void set_filter_settings_tab_index(std::uint32_t index) { m_filter_settings_tab_index = index; }
    std::uint32_t get_next_artboard_id() const { return m_next_artboard_id; }
    void set_next_artboard_id(std::uint32_t id) { m_next_artboard_id = id; }

    // ---- Images ----
    const Images& get_images() const { return m_images; }
    std::size_t get_image_count() const { return m_images.size(); }
    std::uint64_t get_images_file_size() const;
    bool has_image(std::uint32_t id) const;
    // ArgumentError "Image with hash %u not found.".
    ProjectImage& get_image_by_hash(std::uint32_t id) const;
    // ArgumentError "Index our bounds in Project images storage." at or past the end.
    ProjectImage& get_image_at(std::size_t index) const;
    ProjectImage* add_image(std::uint32_t image_id, const std::wstring& file_name, std::uint32_t width,
                            std::uint32_t height, std::uint64_t file_size);
    // StateError "Image with id %u not found in Project"; does not mark the project modified.
    void remove_image(std::uint32_t id);
    void reorder_images(const std::vector<std::uint32_t>& permutation);
    std::size_t get_artboards_using_image(std::uint32_t id, std::vector<std::wstring>& names) const;
    void get_image_file_names(std::vector<std::wstring>& names) const;
    // Appends to each key's list (an image name without its extension) the names of the artboards whose stored
    // settings of a filter the library knows read that image; keys not in the map are ignored.
    void collect_image_users(ImageUsers& users) const;

    // ---- Filters kept on artboards ----
    void forget_filter(const std::wstring& filter_id, bool keep_binding);
    void rename_filter_id(const std::wstring& old_id, const std::wstring& new_id);
    void add_filter_session(const PVNLib::FilterInfo& filter, const ArtboardFilterState& session);

    // ---- The work folder and the project file ----
    const std::wstring& get_work_folder() const { return m_work_folder; }
    const std::wstring& get_file_path() const { return m_file_path; }
    std::wstring get_images_folder() const;
    std::wstring get_thumbnails_folder() const;
    std::wstring get_filters_folder() const;
    std::wstring get_image_thumbnails_folder() const;
    std::wstring get_artboard_thumbnails_folder() const;
    PVNCommon::PNGOptionsType& get_thumbnail_format() const { return *m_thumbnail_format; }

    // Opens a project file into this project; false after a message (the caller discards the project).
    bool load(const std::wstring& path);
    // The version check and the extraction of `load`.
    bool unpack(const std::wstring& path);
    // Writes project.xml and the version, packs the work folder and replaces the project file; failures are
    // shown. The project counts as saved only when the new file is in place; true then.
    bool save();
    // Takes the path as the project's file path and saves there; an empty path does nothing.
    bool save_as(const std::wstring& path);
    // Packs the work folder into the destination through a temporary archive; false after a message.
    bool pack(const std::wstring& destination);
    void clear_work_folder();

    // The project.xml schema (root "Project").
    static const PVNLib::Serialization::Schema& get_schema();

private:
    void create_folders();
    enum ReadResult
    {
        READ_DONE,
        READ_FAILED,
        // A message has been shown already.
        READ_REFUSED,
    };
    // The reason of a failure goes to `reason`.
    int read_project_data(std::wstring& reason);
    std::unique_ptr<PVNLib::Serialization::DataItem> build_project_data() const;
    void show_error(const std::wstring& message) const;
    template <class T>
    static void reorder(std::vector<std::unique_ptr<T>>& list, const std::vector<std::uint32_t>& permutation);

    DocumentServices& m_services;
    std::wstring m_work_folder;
    std::wstring m_file_path;
    Images m_images;
    Artboards m_artboards;
    std::uint32_t m_selected_artboard_id = NO_ARTBOARD;
    std::vector<std::uint32_t> m_artboards_ui_order;
    bool m_modified = true;
    std::uint32_t m_next_artboard_id = 0;
    std::uint32_t m_filter_settings_tab_index = 1;
    std::unique_ptr<PVNCommon::PNGOptionsType> m_thumbnail_format;
    std::int32_t m_update_counter = 0;
};

} // namespace PVN
