#include "Application/Documents/Model/Artboard.h"

#include "Application/Documents/Model/DocumentServices.h"
#include "Application/Documents/Model/OwnedObjects.h"
#include "Application/Documents/Model/ProjectThumbnails.h"
#include "Application/Documents/Model/XProject.h"

#include "Controls/Preview/FilterPreview.h"

#include "PVNLib/Core/Serialization.h"
#include "PVNLib/Core/Utils.h"
#include "PVNLib/DataExchange/DataExchangeStorage.h"
#include "PVNLib/Filters/FilterInfo.h"
#include "PVNLib/Library/FilterStorageBase.h"

#include "PVNCommon/FileFormatOptions.h"

#include "Zelk_Core/Log.h"
#include "Zelk_Core/Strings.h"
#include "Zelk_Graphics/Bitmap.h"
#include "Zelk_IO/MemoryStream.h"
#include "Zelk_IO/Utils.h"

#include <algorithm>
#include <cmath>

namespace PVN
{

using namespace PVNLib::Serialization;

namespace
{

void add_value(DataItem& parent, const wchar_t* name, std::uint32_t type, const auto& set)
{
    set(parent.add_unique_item(name).add_parameter(type, L"value"));
}

} // namespace

bool Artboard::is_valid_zoom_factor(std::int32_t zoom)
{
    return ProjectDescription::is_valid_zoom_factor(zoom);
}

Artboard::Artboard(XProject* project) : m_project(project)
{
    allocate_id();
    for (std::uint32_t number = 1;; ++number)
    {
        const std::wstring candidate = Zelk::Strings::format(L"Artboard %02u", number);
        if (!m_project->has_artboard_named(candidate))
        {
            m_name = candidate;
            break;
        }
    }
    load_thumbnail();
}

Artboard::Artboard(XProject* project, const std::wstring& name) : m_project(project), m_name(name)
{
    allocate_id();
    make_name_unique();
    load_thumbnail();
}

Artboard::Artboard(XProject* project, const DataItem& item) : Artboard(project, ProjectDescription::read_artboard(item))
{
}

Artboard::Artboard(XProject* project, const ProjectDescription::ArtboardRecord& record) : m_project(project)
{
    m_id = record.id;
    m_name = record.name;
    if (record.has_filter_id)
    {
        m_filter_id = record.filter_id;
        // A filter that is not in the library leaves the artboard unbound but keeps its id.
        if (!m_filter_id.empty())
            if (PVNLib::FilterStorageBase* storage = m_project->services().get_filter_storage())
                m_filter = storage->find_filter(m_filter_id);
    }
    if (record.width != 0)
        m_width = record.width;
    if (record.height != 0)
        m_height = record.height;
    m_source = record.source;
    m_image_id = record.image_id;
    if (record.has_color)
        std::copy(std::begin(record.color), std::end(record.color), std::begin(m_color));
    if (record.has_zoom)
        m_ui_settings.PreviewZoomFactor = record.zoom;
    m_settings = record.settings;
    m_filters_data = record.filters_data;
    load_thumbnail();
}

Artboard::Artboard(const Artboard& other)
    : Zelk::Object(other), m_project(other.m_project), m_name(other.m_name), m_width(other.m_width),
      m_height(other.m_height), m_filter(other.m_filter), m_filter_id(other.m_filter_id),
      m_thumbnail_hold(other.m_thumbnail_hold), m_image_id(other.m_image_id), m_source(other.m_source),
      m_settings(other.m_settings), m_ui_settings(other.m_ui_settings), m_placeholders_dirty(true),
      m_filters_data(other.m_filters_data)
{
    std::copy(std::begin(other.m_color), std::end(other.m_color), m_color);
    if (other.m_thumbnail.is_initialized())
        m_thumbnail.assign(other.m_thumbnail.get_bitmap());
    allocate_id();
    make_name_unique();
    const std::wstring folder = m_project->get_artboard_thumbnails_folder();
    Zelk::IO::create_directories(folder);
    m_thumbnail_path = Zelk::IO::combine_path(folder, Zelk::Strings::format(L"%u.png", m_id));
    // Without the other's file the copy starts from a placeholder.
    if (Zelk::IO::file_exists(other.m_thumbnail_path))
    {
        try
        {
            Zelk::IO::copy_file(other.m_thumbnail_path, m_thumbnail_path);
        }
        catch (const Zelk::Exception&)
        {
        }
    }
    load_thumbnail();
}

Artboard::~Artboard()
{
    prepare_destruction();
}

void Artboard::release()
{
    Zelk::DeferredException deferred;
    deferred.run([&] { m_thumbnail.release(); });
    deferred.run([&] { m_working_bitmap.release(); });
    m_filters_data.clear();
    deferred.run([&] { release_object(m_data_exchange_storage); });
    Zelk::Object::release();
    deferred.raise_if_any();
}

void Artboard::allocate_id()
{
    std::uint32_t candidate = m_project->get_next_artboard_id();
    for (bool taken = true; taken;)
    {
        taken = false;
        for (const auto& artboard : m_project->get_artboards())
            if (artboard->get_id() == candidate)
            {
                ++candidate;
                taken = true;
                break;
            }
    }
    m_id = candidate;
    m_project->set_next_artboard_id(candidate + 1);
}

void Artboard::make_name_unique()
{
    if (!m_project->has_artboard_named(m_name))
        return;
    const std::wstring base = m_name;
    for (std::uint32_t number = 1;; ++number)
    {
        const std::wstring candidate = base + Zelk::Strings::format(L" (%u)", number);
        if (!m_project->has_artboard_named(candidate))
        {
            m_name = candidate;
            return;
        }
    }
}

PVNLib::DataExchangeStorage* Artboard::get_data_exchange_storage() const
{
    if (!m_data_exchange_storage)
        create_data_exchange_storage();
    return m_data_exchange_storage.get();
}

void Artboard::create_data_exchange_storage() const
{
    DocumentServices& services = m_project->services();
    m_data_exchange_storage = std::make_unique<PVNLib::DataExchangeStorage>(
        &services.get_environment(), services.get_cache_storage(), services.get_image_id_converter(),
        m_settings.EnforceConsistentGamma, m_settings.Gamma);
    // A failed image load is logged and shown; the artboard stays usable.
    m_data_exchange_storage->on_loading_exception =
        [](const PVNLib::DataExchangeStorage::LoadingExceptionEventArgs& args) {
            if (args.exception != nullptr)
                Zelk::Kernel::handle_caught_exception(*args.exception);
        };
}

void Artboard::mark_modified()
{
    m_project->mark_modified();
}

void Artboard::create_schema(Schema& artboards)
{
    ProjectDescription::create_artboard_schema(artboards);
}

void Artboard::write(DataItem& artboards) const
{
    DataItem& artboard = artboards.add_item(L"Artboard");
    add_value(artboard, L"ID", TYPE_UNSIGNED, [&](DataParameter& value) { value.set_unsigned(m_id); });
    add_value(artboard, L"Name", TYPE_ID, [&](DataParameter& value) { value.set_id(m_name); });
    add_value(artboard, L"FilterID", TYPE_ID, [&](DataParameter& value) { value.set_id(m_filter_id); });
    DataItem& source = artboard.add_unique_item(L"Source");
    if (m_source == SOURCE_IMAGE)
        add_value(source, L"ImageID", TYPE_UNSIGNED, [&](DataParameter& value) { value.set_unsigned(m_image_id); });
    add_value(source, L"Width", TYPE_UNSIGNED,
              [&](DataParameter& value) { value.set_unsigned(static_cast<std::uint32_t>(m_width)); });
    add_value(source, L"Height", TYPE_UNSIGNED,
              [&](DataParameter& value) { value.set_unsigned(static_cast<std::uint32_t>(m_height)); });
    if (m_source == SOURCE_COLOR)
        PVNLib::Utils::write_color(source.add_unique_item(L"Color"), m_color[0], m_color[1], m_color[2], m_color[3]);
    add_value(artboard.add_unique_item(L"ArtboardUISettings"), L"PreviewZoomFactor", TYPE_INTEGER,
              [&](DataParameter& value) { value.set_integer(m_ui_settings.PreviewZoomFactor); });
    DataItem& settings = artboard.add_unique_item(L"ArtboardSettings");
    add_value(settings, L"UseOutputDithering", TYPE_BOOLEAN,
              [&](DataParameter& value) { value.set_boolean(m_settings.UseOutputDithering); });
    add_value(settings, L"EnforceConsistentGamma", TYPE_BOOLEAN,
              [&](DataParameter& value) { value.set_boolean(m_settings.EnforceConsistentGamma); });
    add_value(settings, L"Gamma", TYPE_REAL, [&](DataParameter& value) { value.set_real(m_settings.Gamma); });
    DataItem& filters_data = artboard.add_unique_item(L"FiltersData");
    for (const auto& [filter_id, state] : m_filters_data)
        state.save(filters_data.add_item(L"FilterData"), filter_id);
    save_thumbnail();
}

void Artboard::read_filter_data(const DataItem& item)
{
    if (!item.has_item(L"FiltersData"))
        return;
    for (const DataItem& filter_data : item.get_item(L"FiltersData").get_items())
    {
        const DataItem& session = filter_data.get_item(L"SessionInfo");
        const std::wstring key = session.get_item(L"FilterID").get_parameter(L"value").get_id();
        if (m_filters_data.count(key) != 0)
            continue;
        ArtboardFilterState state;
        state.load(session);
        m_filters_data.emplace(key, std::move(state));
    }
}

void Artboard::set_name(const std::wstring& name)
{
    if (name == m_name)
        return;
    m_name = name;
    mark_modified();
}

void Artboard::set_size(std::int32_t width, std::int32_t height)
{
    if (width == m_width && height == m_height)
        return;
    m_width = width;
    m_height = height;
    // An image source takes its size from the image: no change the user made.
    if (m_source == SOURCE_COLOR)
    {
        m_placeholders_dirty = true;
        update_placeholders();
        mark_modified();
    }
}

void Artboard::set_color(const double color[4])
{
    if (m_source != SOURCE_COLOR)
    {
        m_source = SOURCE_COLOR;
        m_placeholders_dirty = true;
        mark_modified();
    }
    if (!std::equal(color, color + 4, m_color))
    {
        std::copy(color, color + 4, m_color);
        m_placeholders_dirty = true;
        mark_modified();
    }
}

void Artboard::set_image(std::uint32_t image_id)
{
    if (m_source != SOURCE_IMAGE)
    {
        m_source = SOURCE_IMAGE;
        m_placeholders_dirty = true;
        mark_modified();
    }
    if (image_id != m_image_id)
    {
        m_image_id = image_id;
        m_placeholders_dirty = true;
        mark_modified();
    }
    if (m_placeholders_dirty)
        update_placeholders();
}

void Artboard::set_settings(const ArtboardSettings& settings)
{
    if (settings == m_settings)
        return;
    m_settings = settings;
    // A storage already made hands the new gamma to the images it holds and loads, as the application's does
    // when the options change.
    if (m_data_exchange_storage)
    {
        m_data_exchange_storage->set_gamma_correction(m_settings.EnforceConsistentGamma);
        m_data_exchange_storage->set_gamma(m_settings.Gamma);
    }
    mark_modified();
}

void Artboard::set_ui_settings(std::int32_t preview_zoom_factor)
{
    if (preview_zoom_factor == m_ui_settings.PreviewZoomFactor)
        return;
    m_ui_settings.PreviewZoomFactor = preview_zoom_factor;
    mark_modified();
}

void Artboard::redraw_placeholders()
{
    m_placeholders_dirty = true;
    update_placeholders();
}

void Artboard::set_filter(PVNLib::FilterInfo* filter)
{
    if (filter == m_filter)
        return;
    m_filter = filter;
    const std::wstring id = filter != nullptr ? filter->get_offline_id() : std::wstring();
    if (id != m_filter_id)
    {
        m_filter_id = id;
        redraw_placeholders();
    }
    mark_modified();
}

void Artboard::clear_filter()
{
    if (m_filter == nullptr && m_filter_id.empty())
        return;
    m_filter = nullptr;
    m_filter_id.clear();
    redraw_placeholders();
    mark_modified();
}

void Artboard::set_document(Document* document)
{
    if (document == m_document)
        return;
    m_document = document;
    mark_modified();
}

void Artboard::clear_document()
{
    set_document(nullptr);
}

void Artboard::load_thumbnail()
{
    const std::wstring folder = m_project->get_artboard_thumbnails_folder();
    Zelk::IO::create_directories(folder);
    m_thumbnail_path = Zelk::IO::combine_path(folder, Zelk::Strings::format(L"%u.png", m_id));
    if (ProjectThumbnails::load_file(m_thumbnail, m_thumbnail_path))
    {
        std::int32_t width = m_width;
        std::int32_t height = m_height;
        if (std::min(width, height) < 16)
            return;
        ProjectThumbnails::halve_working_size(width, height);
        ProjectThumbnails::make_placeholder(m_working_bitmap, width, height);
        return;
    }
    update_placeholders();
}

void Artboard::update_placeholders()
{
    if (!m_placeholders_dirty)
        return;
    std::int32_t width = m_width;
    std::int32_t height = m_height;
    ProjectThumbnails::halve_working_size(width, height);
    ProjectThumbnails::make_placeholder(m_working_bitmap, width, height);
    if (std::min(m_width, m_height) < 16)
        ProjectThumbnails::fill_placeholder(m_thumbnail);
    else
    {
        std::int32_t thumbnail_width = 0;
        std::int32_t thumbnail_height = 0;
        ProjectThumbnails::get_thumbnail_size(m_width, m_height, thumbnail_width, thumbnail_height);
        ProjectThumbnails::make_placeholder(m_thumbnail, thumbnail_width, thumbnail_height);
    }
    m_placeholders_dirty = false;
}

void Artboard::update_thumbnail(Controls::FilterPreview& preview)
{
    if (!preview.is_thumbnail_ready())
        return;
    if (!m_thumbnail.is_initialized())
        update_placeholders();
    if (std::min(m_width, m_height) < 16 || m_thumbnail_hold || !m_thumbnail.is_initialized() ||
        !m_working_bitmap.is_initialized())
        return;
    preview.draw_thumbnail(m_working_bitmap);
    const auto points = [](Controls::BitmapWrapper& bitmap) {
        const Controls::BitmapWrapper::PixelBitmap& pixels = bitmap.get_bitmap();
        const double scale = std::max(pixels.get_display_scale(), 1);
        return Zelk::Graphics::Rect{0.0, 0.0, pixels.get_width() / scale, pixels.get_height() / scale};
    };
    m_working_bitmap.stretch_draw(m_thumbnail.get_context(), points(m_thumbnail), points(m_working_bitmap));
}

void Artboard::save_thumbnail() const
{
    if (!m_thumbnail.is_initialized())
        return;
    // Copied first: the writer takes a non-constant bitmap.
    Controls::BitmapWrapper::PixelBitmap pixels(m_thumbnail.get_bitmap());
    Zelk::IO::MemoryStream stream;
    Zelk::IO::StreamCloser closer(stream);
    m_project->get_thumbnail_format().save_bitmap(pixels, stream, nullptr, false);
    Zelk::IO::replace_file_contents(m_thumbnail_path, stream.get_data(), stream.get_size());
    closer.close();
}

} // namespace PVN
