// The filter controls panel's thumbnails: the small previews of colour map, greyscale map and curve rows,
// rendered by the panel's own manager so that they never hold up the owner's preview.
#include "Application/Panels/FilterControls.h"

#include "Application/Documents/Rendering/ControlThumbnailsRenderingStorage.h"
#include "Application/Panels/FilterControlsParts.h"
#include "Application/Dialogs/ThumbnailBitmaps.h"
#include "Application/Panels/ThumbnailRendering.h"
#include "Application/Services/ApplicationResources.h"
#include "Application/Services/ServicesHost.h"
#include "PVNCommon/Preferences/Options.h"

#include "Controls/ThumbnailBlend.h"
#include "Controls/Widgets/ColorMapControl.h"
#include "Controls/Widgets/ControlInputPreview.h"
#include "Controls/Widgets/CurveControl.h"
#include "Controls/Widgets/GrayscaleMapControl.h"

#include "PVNLib/Filters/FilterInfo.h"
#include "PVNLib/Graph/Controls/ControlComponent.h"
#include "PVNLib/Graph/RenderTarget.h"
#include "PVNLib/Graph/Renderer.h"
#include "PVNLib/Imaging/RenderingBlock.h"
#include "PVNLib/Rendering/RenderingManager.h"

#include "Zelk_Core/Events.h"
#include "Zelk_Core/Exception.h"
#include "Zelk_Core/Log.h"
#include "Zelk_Core/Strings.h"

#include <cmath>

namespace PVN
{

using namespace FilterControlsParts;
using Zelk::Strings::format;

namespace
{

[[noreturn]] void raise_no_thumbnail(const PVNLib::ControlComponent& component)
{
    throw Zelk::LogicError(format(L"Control '%ls'(%ls) has no thumbnail.", component.get_display_name().c_str(),
                                  Zelk::describe_object(&component).c_str()));
}

} // namespace

// Rows ------------------------------------------------------------------------------------------------------------

bool FilterControls::Row::has_thumbnail() const
{
    switch (m_component->get_control_type())
    {
    case PVNLib::CONTROL_COLOR_MAP:
    case PVNLib::CONTROL_GRAYSCALE_MAP:
        return m_component->get_property(L"ImageLoaded", PVNLib::PROPERTY_INTERFACE_ALL).get_bool();
    case PVNLib::CONTROL_CURVE:
        return true;
    default:
        return false;
    }
}

bool FilterControls::Row::is_thumbnail_current(bool force)
{
    if (!has_thumbnail())
        raise_no_thumbnail(*m_component);
    const std::int32_t stamp = thumbnail_stamp(*m_component);
    const bool current = m_thumbnail_set && !force && stamp == m_thumbnail_stamp;
    m_thumbnail_stamp = stamp;
    return current;
}

void FilterControls::Row::clear_thumbnail()
{
    if (!has_thumbnail())
        raise_no_thumbnail(*m_component);
    if (m_component->get_control_type() == PVNLib::CONTROL_CURVE)
        Zelk::checked_cast<Controls::CurveControl>(m_control)->clear_preview();
    else
        Zelk::checked_cast<Controls::MappableControl>(m_control)->clear_preview();
}

void FilterControls::Row::set_thumbnail(const Zelk::Graphics::BitmapRGBA_F32& bitmap)
{
    if (!has_thumbnail())
        raise_no_thumbnail(*m_component);
    switch (m_component->get_control_type())
    {
    case PVNLib::CONTROL_CURVE:
    {
        Controls::ControlInputPreview* preview = Zelk::checked_cast<Controls::CurveControl>(m_control)->get_preview();
        if (preview != nullptr)
            set_preview_float_bitmap(*preview, bitmap);
        break;
    }
    case PVNLib::CONTROL_GRAYSCALE_MAP:
        set_preview_float_bitmap(Zelk::checked_cast<Controls::GrayscaleMapControl>(m_control)->get_preview(), bitmap);
        break;
    case PVNLib::CONTROL_COLOR_MAP:
    {
        auto* control = Zelk::checked_cast<Controls::ColorMapControl>(m_control);
        ByteBitmap blended(bitmap.get_width(), bitmap.get_height());
        blended.set_display_scale(bitmap.get_display_scale());
        const double cell = std::trunc(6.0 * bitmap.get_display_scale());
        blend_on_checkerboard(blended, bitmap, {0, 0, bitmap.get_width(), bitmap.get_height()}, {0, 0}, {0, 0}, cell,
                              cell, true);
        set_preview_bitmap(control->get_preview(), blended);
        break;
    }
    default:
        break;
    }
    m_thumbnail_set = true;
}

// The panel -------------------------------------------------------------------------------------------------------

void FilterControls::release_thumbnail_renderer()
{
    Zelk::DeferredException deferred;
    deferred.run([&] { stop_thumbnails(); });
    deferred.run([&] { PVN::release_thumbnail_renderer(m_thumbnail_manager, m_thumbnail_storage); });
    deferred.raise_if_any();
}

void FilterControls::load_filter(PVNLib::FilterInfo& info, PVNLib::DataExchangeStorageBase& storage)
{
    // A new manager and storage for every filter, so that nothing of the previous filter's thumbnails outlives it.
    stop_thumbnails();
    release_thumbnail_manager(m_thumbnail_manager);
    m_thumbnail_manager = new_thumbnail_manager(m_services, m_resources, storage);
    m_thumbnail_manager->m_render_complete_event.subscribe(
        Zelk::Events::make_invoke_adapter(this, &FilterControls::on_thumbnail_rendered));
    m_thumbnail_manager->m_render_exception_event.subscribe(
        Zelk::Events::make_invoke_adapter(this, &FilterControls::on_thumbnail_exception));
    release_thumbnail_storage(m_thumbnail_storage);
    m_thumbnail_storage =
        std::make_unique<ControlThumbnailsRenderingStorage>(CONTROL_THUMBNAIL_SIZE, CONTROL_THUMBNAIL_SIZE);
    apply_thumbnail_settings(*m_thumbnail_manager, m_services.get_options());
    apply_thumbnail_curve_settings(*m_thumbnail_manager);
    m_thumbnail_manager->set_rendering_storage(m_thumbnail_storage.get());
    m_thumbnail_manager->reload_filter(&info);
}

void FilterControls::stop_thumbnails()
{
    stop_thumbnail_rendering(m_thumbnail_manager.get(), m_thumbnail_storage.get());
}

void FilterControls::resume_thumbnails()
{
    if (!m_thumbnails_held && m_thumbnail_manager && m_thumbnail_storage && !m_thumbnail_storage->is_queue_empty())
        m_thumbnail_manager->update_rendering();
}

void FilterControls::hold_thumbnails(bool held)
{
    m_thumbnails_held = held;
    if (!held)
        resume_thumbnails();
}

void FilterControls::request_thumbnails(bool force)
{
    check_loaded();
    for (const auto& row : m_rows)
    {
        if (!row->has_thumbnail() || row->is_thumbnail_current(force))
            continue;
        if (force)
            row->clear_thumbnail();
        const std::uint32_t type = row->m_component->get_control_type();
        if (type != PVNLib::CONTROL_COLOR_MAP && type != PVNLib::CONTROL_GRAYSCALE_MAP && type != PVNLib::CONTROL_CURVE)
            throw Zelk::RuntimeError(format(L"Control with type %d cannot have a thumbnail", int(type)));
        // The row is found again by its component when the item completes.
        m_thumbnail_storage->add_control(row->m_component, 0);
    }
    resume_thumbnails();
}

void FilterControls::on_thumbnail_rendered(const PVNLib::RenderCompleteEventArgs& args)
{
    if (args.result != PVNLib::RenderResult::done)
        return;
    Row& row = find_row_by_component(Zelk::checked_cast<PVNLib::ControlComponent>(args.item.source));
    const PVNLib::RenderTarget target = m_thumbnail_storage->get_render_target(args.item);
    row.set_thumbnail(target.get_block(1).get_low_precision_bitmap());
}

void FilterControls::on_thumbnail_exception(const PVNLib::RenderExceptionEventArgs& args)
{
    report_thumbnail_exception(args);
}

} // namespace PVN
