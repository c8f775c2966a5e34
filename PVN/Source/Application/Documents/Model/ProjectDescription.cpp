/*
 * Turns the XML description of a project into artboard and image records, the display order, the
 * selected artboard and the tab index. A schema, built once and shared, tells the serializer which
 * items to expect; reading then walks the parsed tree, hands each artboard and image to its own
 * reader, and checks ranges and duplicate ids on top. The results are gathered in local variables
 * and moved into the object at the very end, so a description that is refused leaves the previous
 * content in place.
 */
#include "Application/Documents/Model/ProjectDescription.h"

#include "PVNLib/Core/Serialization.h"
#include "PVNLib/Core/Utils.h"

#include "Zelk_Core/Exception.h"
#include "Zelk_Core/Strings.h"
#include "Zelk_Graphics/Bitmap.h"
#include "Zelk_IO/Stream.h"

#include <algorithm>
#include <iterator>
#include <memory>
#include <set>

namespace PVN
{

using namespace PVNLib::Serialization;

namespace
{

// The zoom factors a stored preview may have; 0, -1 and values between the steps, such as 3, are
// refused.
constexpr std::int32_t ZOOM_FACTORS[] = {-16, -8, -4, -2, 1, 2, 4, 8, 16, 32};

// The names and nesting here are the file format. The readers below look items up by the same
// strings, so a name changed here must change there too.
std::unique_ptr<Schema> build_schema()
{
    auto root = std::make_unique<Schema>(L"Project", ITEM_REQUIRED_UNIQUE);
    Schema& version = root->add_item(L"Version", ITEM_REQUIRED_UNIQUE);
    PVNLib::Utils::create_unsigned_value_schema(version.add_item(L"Major", ITEM_REQUIRED_UNIQUE));
    PVNLib::Utils::create_unsigned_value_schema(version.add_item(L"Minor", ITEM_REQUIRED_UNIQUE));
    Schema& settings = root->add_item(L"ProjectSettings", ITEM_UNIQUE);
    PVNLib::Utils::create_unsigned_value_schema(settings.add_item(L"SelectedArtboardID", ITEM_UNIQUE));
    PVNLib::Utils::create_unsigned_value_schema(settings.add_item(L"FilterSettingsTabIndex", ITEM_UNIQUE));
    // The order is a list of ids kept apart from the artboards, so it can name ids that no
    // artboard has; read filters them out.
    Schema& order = settings.add_item(L"ArtboardsUIOrder", ITEM_UNIQUE);
    PVNLib::Utils::create_unsigned_value_schema(order.add_item(L"ID", ITEM_NORMAL));
    ProjectDescription::create_artboard_schema(root->add_item(L"Artboards", ITEM_UNIQUE));
    ProjectDescription::create_image_schema(root->add_item(L"Images", ITEM_UNIQUE));
    return root;
}

std::uint32_t read_unsigned(const DataItem& parent, const wchar_t* name)
{
    return parent.get_item(name).get_parameter(L"value").get_unsigned();
}

// Accepts 1 up to max_dimension. The bound is tested while the value is still unsigned, so
// read_artboard can cast the result to a signed type without it turning negative. The argument
// `what` only fills the message, as in "Invalid image Width 0."
std::uint32_t read_side(const DataItem& parent, const wchar_t* what, const wchar_t* name)
{
    const std::uint32_t value = read_unsigned(parent, name);
    if (value == 0 || value > static_cast<std::uint32_t>(Zelk::Graphics::BitmapBase::max_dimension))
        throw Zelk::ArgumentError(Zelk::Strings::format(L"Invalid %ls %ls %u.", what, name, value));
    return value;
}

} // namespace

const Schema& ProjectDescription::get_schema()
{
    // Built on the first call and kept until the program ends; the language lets only one thread
    // run the initialisation of a local static while others wait.
    static const std::unique_ptr<Schema> schema = build_schema();
    return *schema;
}

void ProjectDescription::create_artboard_schema(Schema& artboards)
{
    Schema& artboard = artboards.add_item(L"Artboard", ITEM_NORMAL);
    PVNLib::Utils::create_unsigned_value_schema(artboard.add_item(L"ID", ITEM_REQUIRED_UNIQUE));
    PVNLib::Utils::create_id_value_schema(artboard.add_item(L"Name", ITEM_REQUIRED_UNIQUE));
    PVNLib::Utils::create_id_value_schema(artboard.add_item(L"FilterID", ITEM_UNIQUE));
    // The source itself is required but its children are optional, since an artboard may rest on
    // an image or on a colour; read_artboard chooses between them.
    Schema& source = artboard.add_item(L"Source", ITEM_REQUIRED_UNIQUE);
    PVNLib::Utils::create_unsigned_value_schema(source.add_item(L"ImageID", ITEM_UNIQUE));
    PVNLib::Utils::create_unsigned_value_schema(source.add_item(L"Width", ITEM_UNIQUE));
    PVNLib::Utils::create_unsigned_value_schema(source.add_item(L"Height", ITEM_UNIQUE));
    PVNLib::Utils::create_color_schema(source.add_item(L"Color", ITEM_UNIQUE));
    Schema& ui_settings = artboard.add_item(L"ArtboardUISettings", ITEM_UNIQUE);
    PVNLib::Utils::create_integer_value_schema(ui_settings.add_item(L"PreviewZoomFactor", ITEM_UNIQUE));
    // read_artboard fetches these settings without asking has_item first, so making one of them
    // optional also needs a test and a default there.
    Schema& settings = artboard.add_item(L"ArtboardSettings", ITEM_REQUIRED_UNIQUE);
    PVNLib::Utils::create_bool_value_schema(settings.add_item(L"UseOutputDithering", ITEM_REQUIRED_UNIQUE));
    PVNLib::Utils::create_bool_value_schema(settings.add_item(L"EnforceConsistentGamma", ITEM_REQUIRED_UNIQUE));
    PVNLib::Utils::create_real_value_schema(settings.add_item(L"Gamma", ITEM_REQUIRED_UNIQUE));
    Schema& filters_data = artboard.add_item(L"FiltersData", ITEM_UNIQUE);
    // ArtboardFilterState lays out the state of a filter, but read_artboard reaches into it for
    // SessionInfo and its FilterID, so renaming either one affects both classes.
    ArtboardFilterState::create_schema(filters_data.add_item(L"FilterData", ITEM_NORMAL));
}

void ProjectDescription::create_image_schema(Schema& images)
{
    Schema& image = images.add_item(L"Image", ITEM_NORMAL);
    PVNLib::Utils::create_unsigned_value_schema(image.add_item(L"ImageID", ITEM_REQUIRED_UNIQUE));
    PVNLib::Utils::create_id_value_schema(image.add_item(L"DisplayName", ITEM_REQUIRED_UNIQUE));
    PVNLib::Utils::create_id_value_schema(image.add_item(L"FileExt", ITEM_REQUIRED_UNIQUE));
    PVNLib::Utils::create_unsigned_value_schema(image.add_item(L"Width", ITEM_REQUIRED_UNIQUE));
    PVNLib::Utils::create_unsigned_value_schema(image.add_item(L"Height", ITEM_REQUIRED_UNIQUE));
    // The file size uses the long unsigned form, unlike the other numbers of an image, and
    // read_image must fetch it with the matching get_long_unsigned.
    PVNLib::Utils::create_long_unsigned_value_schema(image.add_item(L"FileSize", ITEM_REQUIRED_UNIQUE));
}

bool ProjectDescription::is_valid_zoom_factor(std::int32_t zoom)
{
    return std::find(std::begin(ZOOM_FACTORS), std::end(ZOOM_FACTORS), zoom) != std::end(ZOOM_FACTORS);
}

bool ProjectDescription::is_valid_extension(const std::wstring& extension)
{
    if (extension.empty() || extension.size() > MAX_EXTENSION_LENGTH)
        return false;
    // Only ASCII letters and digits pass: within the length limit "png" and "JPG" are accepted,
    // while ".png", "tar.gz" and "a/b" are refused. An accepted extension can therefore add
    // neither a folder nor another dot to a file name.
    for (const wchar_t c : extension)
        if (!((c >= L'a' && c <= L'z') || (c >= L'A' && c <= L'Z') || (c >= L'0' && c <= L'9')))
            return false;
    return true;
}

ProjectDescription::ArtboardRecord ProjectDescription::read_artboard(const DataItem& item)
{
    ArtboardRecord record;
    record.id = read_unsigned(item, L"ID");
    record.name = item.get_item(L"Name").get_parameter(L"value").get_id();
    if (item.has_item(L"FilterID"))
    {
        // The flag keeps a filter id that is absent apart from one that is stored as an empty
        // text.
        record.has_filter_id = true;
        record.filter_id = item.get_item(L"FilterID").get_parameter(L"value").get_id();
    }
    const DataItem& source = item.get_item(L"Source");
    if (source.has_item(L"Width"))
        record.width = static_cast<std::int32_t>(read_side(source, L"artboard", L"Width"));
    if (source.has_item(L"Height"))
        record.height = static_cast<std::int32_t>(read_side(source, L"artboard", L"Height"));
    // The image takes precedence: when a source names both an image and a colour, the colour is
    // not read and has_color is not set here. With neither, the record keeps its default source.
    if (source.has_item(L"ImageID"))
    {
        record.source = SOURCE_IMAGE;
        record.image_id = read_unsigned(source, L"ImageID");
    }
    else if (source.has_item(L"Color"))
    {
        record.has_color = true;
        PVNLib::Utils::read_color(source.get_item(L"Color"), record.color[0], record.color[1], record.color[2],
                                  record.color[3]);
    }
    if (item.has_item(L"ArtboardUISettings") && item.get_item(L"ArtboardUISettings").has_item(L"PreviewZoomFactor"))
    {
        const std::int32_t zoom =
            item.get_item(L"ArtboardUISettings").get_item(L"PreviewZoomFactor").get_parameter(L"value").get_integer();
        if (!is_valid_zoom_factor(zoom))
            throw Zelk::ArgumentError(Zelk::Strings::format(L"Invalid preview zoom factor %i.", zoom));
        record.has_zoom = true;
        record.zoom = zoom;
    }
    const DataItem& settings = item.get_item(L"ArtboardSettings");
    record.settings.UseOutputDithering = settings.get_item(L"UseOutputDithering").get_parameter(L"value").get_boolean();
    record.settings.EnforceConsistentGamma =
        settings.get_item(L"EnforceConsistentGamma").get_parameter(L"value").get_boolean();
    record.settings.Gamma = settings.get_item(L"Gamma").get_parameter(L"value").get_real();
    if (item.has_item(L"FiltersData"))
        for (const DataItem& filter_data : item.get_item(L"FiltersData").get_items())
        {
            const DataItem& session = filter_data.get_item(L"SessionInfo");
            const std::wstring key = session.get_item(L"FilterID").get_parameter(L"value").get_id();
            // The first state stored for a filter wins. A repeat is skipped before it is loaded
            // and is no error, unlike a repeated artboard or image id, which refuses the whole
            // description.
            if (record.filters_data.count(key) != 0)
                continue;
            ArtboardFilterState state;
            state.load(session);
            record.filters_data.emplace(key, std::move(state));
        }
    return record;
}

ProjectDescription::ImageRecord ProjectDescription::read_image(const DataItem& item)
{
    ImageRecord record;
    record.image_id = read_unsigned(item, L"ImageID");
    record.display_name = item.get_item(L"DisplayName").get_parameter(L"value").get_id();
    record.file_ext = item.get_item(L"FileExt").get_parameter(L"value").get_id();
    if (!is_valid_extension(record.file_ext))
        throw Zelk::ArgumentError(
            Zelk::Strings::format(L"Invalid image file extension '%ls'.", record.file_ext.c_str()));
    record.width = read_side(item, L"image", L"Width");
    record.height = read_side(item, L"image", L"Height");
    record.file_size = item.get_item(L"FileSize").get_parameter(L"value").get_long_unsigned();
    return record;
}

// The tab_index passed in is the fallback, kept when the description stores none.
void ProjectDescription::read(Zelk::IO::Stream& stream, std::uint32_t tab_index)
{
    // Tested before parsing, so that no tree is built in memory for an oversized stream.
    if (stream.get_size() > MAX_SIZE)
        throw Zelk::RuntimeError(L"The project description is too large.");
    XMLSerializer serializer(get_schema());
    const std::unique_ptr<DataItem> root = serializer.read(stream, false);

    std::vector<ArtboardRecord> artboards;
    std::vector<ImageRecord> images;
    std::vector<std::uint32_t> order;
    std::uint32_t selected = NO_ARTBOARD;
    // Points into the tree that root owns, so root must outlive it. The list is used only after
    // the artboards are read, because their ids are needed to filter it.
    const DataItem* ui_order = nullptr;
    if (root->has_item(L"ProjectSettings"))
    {
        const DataItem& settings = root->get_item(L"ProjectSettings");
        if (settings.has_item(L"ArtboardsUIOrder"))
            ui_order = &settings.get_item(L"ArtboardsUIOrder");
        selected = read_unsigned(settings, L"SelectedArtboardID");
        if (settings.has_item(L"FilterSettingsTabIndex"))
            tab_index = read_unsigned(settings, L"FilterSettingsTabIndex");
    }
    const auto& artboard_items = root->get_item(L"Artboards").get_items();
    // The count is tested before the first record is read, so an excessive list costs no further
    // work.
    if (artboard_items.size() > MAX_ARTBOARDS)
        throw Zelk::ArgumentError(Zelk::Strings::format(L"The project holds %zu artboards, more than %u.",
                                                        artboard_items.size(), MAX_ARTBOARDS));
    std::set<std::uint32_t> ids;
    for (const DataItem& item : artboard_items)
    {
        artboards.push_back(read_artboard(item));
        // The set serves twice: here a failed insert reveals a repeated id, and below the finished
        // set tells which ids of the order exist.
        if (!ids.insert(artboards.back().id).second)
            throw Zelk::ArgumentError(Zelk::Strings::format(L"Duplicate artboard id %u.", artboards.back().id));
    }
    // The order names each artboard once: ids of no artboard and repeats are dropped.
    if (ui_order != nullptr)
    {
        std::set<std::uint32_t> ordered;
        for (const DataItem& id : ui_order->get_items())
        {
            const std::uint32_t value = id.get_parameter(L"value").get_unsigned();
            // With artboards 1, 2 and 3 and a stored order of 3, 9, 1, 3, the 9 is unknown and the
            // second 3 is a repeat, which leaves 3, 1.
            if (ids.count(value) != 0 && ordered.insert(value).second)
                order.push_back(value);
        }
    }
    // The selection has to be part of the filtered order. With the order 3, 1 a stored selection
    // of 2 is replaced by the last id, 1; with an empty order nothing is selected, whatever id was
    // stored.
    if (order.empty())
        selected = NO_ARTBOARD;
    else if (std::find(order.begin(), order.end(), selected) == order.end())
        selected = order.back();
    std::set<std::uint32_t> image_ids;
    for (const DataItem& item : root->get_item(L"Images").get_items())
    {
        images.push_back(read_image(item));
        // Artboards refer to their image by this id, so two images sharing one would make the
        // reference ambiguous.
        if (!image_ids.insert(images.back().image_id).second)
            throw Zelk::ArgumentError(Zelk::Strings::format(L"Duplicate image id %u.", images.back().image_id));
    }
    // The object changes only from here on. A new check belongs above this point, or a refusal
    // would leave old and new content mixed.
    m_artboards = std::move(artboards);
    m_images = std::move(images);
    m_ui_order = std::move(order);
    m_selected = selected;
    m_tab_index = tab_index;
}

} // namespace PVN
