// One artboard of a project: a source image of the project or a blank canvas of one colour, with its own filter
// binding, the last settings used with each filter (FiltersData), its image settings, its thumbnail and the
// image storage its documents read from. The browser shows each artboard in a tab of its own.
#pragma once

#include "Application/Documents/Model/ArtboardFilterState.h"
#include "Application/Documents/Model/ArtboardSettings.h"
#include "Application/Documents/Model/ProjectDescription.h"

#include "Controls/BitmapWrapper.h"

#include "Zelk_Core/Object.h"

#include <cstdint>
#include <map>
#include <memory>
#include <string>

namespace Controls
{
class FilterPreview;
}

namespace PVNLib
{
class DataExchangeStorage;
class FilterInfo;
namespace Serialization
{
class DataItem;
class Schema;
}
}

namespace PVN
{

class Document;
class XProject;

class Artboard : public Zelk::Object
{
public:
    enum Source : std::int32_t
    {
        SOURCE_IMAGE = 0,
        SOURCE_COLOR = 1,
    };

    // The zoom factors a preview accepts.
    static bool is_valid_zoom_factor(std::int32_t zoom);

    using FiltersData = std::map<std::wstring, ArtboardFilterState>;

    // A new artboard named "Artboard %02u" with the first free number; a colour source and ImageID 0 until
    // the caller sets its source.
    explicit Artboard(XProject* project);
    // A new artboard with the name made unique (" (%u)" appended).
    Artboard(XProject* project, const std::wstring& name);
    // An artboard of project.xml with its stored id. ArgumentError for a size of 0 or beyond the engine's
    // bitmap limit and for a zoom factor the preview does not have.
    Artboard(XProject* project, const PVNLib::Serialization::DataItem& item);
    // An artboard of a read project description, with its stored id.
    Artboard(XProject* project, const ProjectDescription::ArtboardRecord& record);
    // A copy in the same project: new id, unique name, the other's thumbnail file copied.
    Artboard(const Artboard& other);
    ~Artboard() override;

    void release() override;
    void dispose() override {}

    // Declares "Artboard" (a list) in the "Artboards" item.
    static void create_schema(PVNLib::Serialization::Schema& artboards);
    // Adds an "Artboard" item to the "Artboards" item and writes the thumbnail file.
    void write(PVNLib::Serialization::DataItem& artboards) const;
    // Reads every "FiltersData/FilterData" of an "Artboard" item; a second entry of a key is ignored.
    void read_filter_data(const PVNLib::Serialization::DataItem& item);

    XProject* get_project() const { return m_project; }
    std::uint32_t get_id() const { return m_id; }
    const std::wstring& get_name() const { return m_name; }
    void set_name(const std::wstring& name);
    std::int32_t get_width() const { return m_width; }
    std::int32_t get_height() const { return m_height; }
    void set_size(std::int32_t width, std::int32_t height);
    const double* get_color() const { return m_color; }
    void set_color(const double color[4]);
    std::int32_t get_source() const { return m_source; }
    std::uint32_t get_image_id() const { return m_image_id; }
    void set_image(std::uint32_t image_id);
    const ArtboardSettings& get_settings() const { return m_settings; }
    void set_settings(const ArtboardSettings& settings);
    const ArtboardUISettings& get_ui_settings() const { return m_ui_settings; }
    void set_ui_settings(std::int32_t preview_zoom_factor);

    PVNLib::FilterInfo* get_filter() const { return m_filter; }
    const std::wstring& get_filter_id() const { return m_filter_id; }
    void set_filter(PVNLib::FilterInfo* filter);
    void clear_filter();
    // Stores another offline id for the bound filter (the library renamed it); nothing else changes.
    void replace_filter_id(const std::wstring& filter_id) { m_filter_id = filter_id; }

    bool get_thumbnail_hold() const { return m_thumbnail_hold; }
    void set_thumbnail_hold(bool hold) { m_thumbnail_hold = hold; }
    Document* get_document() const { return m_document; }
    void set_document(Document* document);
    void clear_document();

    FiltersData& get_filters_data() { return m_filters_data; }
    const FiltersData& get_filters_data() const { return m_filters_data; }
    // The image storage its documents read from, made on first use: each storage runs a loading thread of its
    // own, so a project's artboards hold none until their documents need them.
    PVNLib::DataExchangeStorage* get_data_exchange_storage() const;

    const std::wstring& get_thumbnail_path() const { return m_thumbnail_path; }
    Controls::BitmapWrapper& get_thumbnail() { return m_thumbnail; }
    const Controls::BitmapWrapper& get_thumbnail() const { return m_thumbnail; }
    Controls::BitmapWrapper& get_working_bitmap() { return m_working_bitmap; }
    bool are_placeholders_dirty() const { return m_placeholders_dirty; }

    // Locates the thumbnail file (Thumbnails/Artboards/<id>.png) and reads it, else draws the placeholders.
    void load_thumbnail();
    // Redraws the placeholder thumbnail and working bitmap when they are marked dirty.
    void update_placeholders();
    // Takes the preview's rendered image as the thumbnail (unless held or too small).
    void update_thumbnail(Controls::FilterPreview& preview);
    // Writes the thumbnail bitmap as PNG to the thumbnail path.
    void save_thumbnail() const;

private:
    void allocate_id();
    void make_name_unique();
    void create_data_exchange_storage() const;
    void redraw_placeholders();
    void mark_modified();

    XProject* m_project;
    std::uint32_t m_id = 0;
    std::wstring m_name;
    std::wstring m_thumbnail_path;
    std::int32_t m_width = 600;
    std::int32_t m_height = 600;
    double m_color[4] = {1.0, 1.0, 1.0, 1.0};
    PVNLib::FilterInfo* m_filter = nullptr;
    std::wstring m_filter_id;
    bool m_thumbnail_hold = false;
    std::uint32_t m_image_id = 0;
    std::int32_t m_source = SOURCE_COLOR;
    ArtboardSettings m_settings;
    ArtboardUISettings m_ui_settings;
    bool m_placeholders_dirty = true;
    Document* m_document = nullptr;
    Controls::BitmapWrapper m_thumbnail;
    Controls::BitmapWrapper m_working_bitmap;
    FiltersData m_filters_data;
    mutable std::unique_ptr<PVNLib::DataExchangeStorage> m_data_exchange_storage;
};

} // namespace PVN
