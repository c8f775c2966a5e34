// What project.xml describes, read and checked without the window toolkit: the project's settings, each
// artboard's stored values and each image's record. The project makes its artboards and images from them; a
// description that does not read whole is refused before any of them is made.
#pragma once

#include "Application/Documents/Model/ArtboardFilterState.h"
#include "Application/Documents/Model/ArtboardSettings.h"

#include <cstdint>
#include <map>
#include <string>
#include <vector>

namespace Zelk::IO
{
class Stream;
}

namespace PVNLib::Serialization
{
class DataItem;
class Schema;
} // namespace PVNLib::Serialization

namespace PVN
{

class ProjectDescription
{
public:
    static constexpr std::uint32_t NO_ARTBOARD = 0xFFFFFFFFu;
    // The most artboards a project file may hold; a larger one is refused as damaged.
    static constexpr std::uint32_t MAX_ARTBOARDS = 1000;
    // The largest project.xml read.
    static constexpr std::uint64_t MAX_SIZE = 64ull << 20;
    // The longest image file extension (letters and digits only: it becomes part of a stored file's path).
    static constexpr std::size_t MAX_EXTENSION_LENGTH = 8;
    enum Source : std::int32_t
    {
        SOURCE_IMAGE = 0,
        SOURCE_COLOR = 1,
    };

    struct ArtboardRecord
    {
        std::uint32_t id = 0;
        std::wstring name;
        bool has_filter_id = false;
        std::wstring filter_id;
        // 0 where the file gives no side.
        std::int32_t width = 0;
        std::int32_t height = 0;
        std::int32_t source = SOURCE_COLOR;
        std::uint32_t image_id = 0;
        bool has_color = false;
        double color[4] = {1.0, 1.0, 1.0, 1.0};
        bool has_zoom = false;
        std::int32_t zoom = 1;
        ArtboardSettings settings;
        // The last settings used with each filter, by filter id; a second entry of a key is ignored.
        std::map<std::wstring, ArtboardFilterState> filters_data;
    };

    struct ImageRecord
    {
        std::uint32_t image_id = 0;
        std::wstring display_name;
        std::wstring file_ext;
        std::uint32_t width = 0;
        std::uint32_t height = 0;
        std::uint64_t file_size = 0;
    };

    static const PVNLib::Serialization::Schema& get_schema();
    // Declares "Artboard" (a list) in the "Artboards" item and "Image" (a list) in the "Images" item.
    static void create_artboard_schema(PVNLib::Serialization::Schema& artboards);
    static void create_image_schema(PVNLib::Serialization::Schema& images);
    static bool is_valid_zoom_factor(std::int32_t zoom);
    static bool is_valid_extension(const std::wstring& extension);

    // One "Artboard" item: ArgumentError for a side of 0 or beyond the engine's bitmap limit and for a zoom
    // factor the preview does not have.
    static ArtboardRecord read_artboard(const PVNLib::Serialization::DataItem& item);
    // One "Image" item: ArgumentError for an extension that is not letters and digits and for a bad side.
    static ImageRecord read_image(const PVNLib::Serialization::DataItem& item);

    // Reads the whole description from the stream (at most MAX_SIZE bytes); the tab index stays as given
    // where the file has none. Throws a Zelk::Exception for a damaged file: a schema error, more than
    // MAX_ARTBOARDS artboards, a duplicate artboard or image id, a bad artboard or image.
    void read(Zelk::IO::Stream& stream, std::uint32_t tab_index);

    const std::vector<ArtboardRecord>& get_artboards() const { return m_artboards; }
    const std::vector<ImageRecord>& get_images() const { return m_images; }
    // Each artboard at most once, only ids of artboards of the file.
    const std::vector<std::uint32_t>& get_artboards_ui_order() const { return m_ui_order; }
    // One of the ordered artboards, or NO_ARTBOARD when none is ordered.
    std::uint32_t get_selected_artboard_id() const { return m_selected; }
    std::uint32_t get_filter_settings_tab_index() const { return m_tab_index; }

private:
    std::vector<ArtboardRecord> m_artboards;
    std::vector<ImageRecord> m_images;
    std::vector<std::uint32_t> m_ui_order;
    std::uint32_t m_selected = NO_ARTBOARD;
    std::uint32_t m_tab_index = 0;
};

} // namespace PVN
