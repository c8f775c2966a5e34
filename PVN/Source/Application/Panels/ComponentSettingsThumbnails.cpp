// The component settings panel's previews of colour map, greyscale map and curve rows, rendered by the panel's
// own manager over the filter copy the form loads into it.
#include "Application/Panels/ComponentSettings.h"

#include "Application/Documents/Rendering/ControlThumbnailsRenderingStorage.h"
#include "Application/Panels/PropertyEditorRow.h"
#include "Application/Dialogs/ThumbnailBitmaps.h"
#include "Application/Panels/ThumbnailRendering.h"

#include "Controls/ThumbnailBlend.h"
#include "Controls/Widgets/ColorMapControl.h"
#include "Controls/Widgets/ControlInputPreview.h"
#include "Controls/Widgets/CurveControl.h"
#include "Controls/Widgets/GrayscaleMapControl.h"

#include "PVNLib/Graph/ComponentManager.h"
#include "PVNLib/Graph/Controls/ControlComponent.h"
#include "PVNLib/Graph/RenderTarget.h"
#include "PVNLib/Graph/Renderer.h"
#include "PVNLib/Imaging/RenderingBlock.h"
#include "PVNLib/Rendering/RenderingManager.h"

#include "Zelk_Core/Events.h"
#include "Zelk_Core/Exception.h"
#include "Zelk_Core/Log.h"

namespace PVN
{

void ComponentSettings::create_thumbnail_renderer()
{
    // Without the application (a panel shown on its own) there is nothing to render with.
    if (m_services == nullptr || m_resources == nullptr)
        return;
    PVNLib::DataExchangeStorage* storage = thumbnail_image_storage(*m_resources);
    if (storage == nullptr)
        return;
    m_thumbnail_manager = make_thumbnail_manager(*m_services, *m_resources, *storage);
    m_thumbnail_manager->m_render_complete_event.subscribe(
        Zelk::Events::make_invoke_adapter(this, &ComponentSettings::on_thumbnail_rendered));
    m_thumbnail_manager->m_render_exception_event.subscribe(
        Zelk::Events::make_invoke_adapter(this, &ComponentSettings::on_thumbnail_render_exception));
    m_thumbnail_storage = attach_thumbnail_storage(*m_thumbnail_manager);
}

void ComponentSettings::release_thumbnail_renderer()
{
    Zelk::DeferredException deferred;
    deferred.run([&] { stop_thumbnails(); });
    deferred.run([&] { PVN::release_thumbnail_renderer(m_thumbnail_manager, m_thumbnail_storage); });
    deferred.raise_if_any();
}

void ComponentSettings::stop_thumbnails()
{
    stop_thumbnail_rendering(m_thumbnail_manager.get(), m_thumbnail_storage.get());
}

bool ComponentSettings::resume_thumbnails()
{
    if (!m_thumbnail_manager || !m_thumbnail_storage || m_thumbnail_storage->is_queue_empty())
        return true;
    m_thumbnail_manager->update_rendering();
    return false;
}

void ComponentSettings::request_thumbnails()
{
    if (m_filter_item == nullptr)
        throw Zelk::StateError(L"Missing filter item in the component settings panel.");
    stop_thumbnails();
    for (const auto& row : m_rows)
        request_row_thumbnail(*row);
    resume_thumbnails();
}

PVNLib::FilterItem* ComponentSettings::find_thumbnail_component() const
{
    if (!m_thumbnail_manager || !m_thumbnail_manager->has_filter() || m_filter_item == nullptr)
        return nullptr;
    return m_thumbnail_manager->get_component_manager().find_component(m_filter_item->get_name());
}

void ComponentSettings::request_row_thumbnail(PropertyEditorRow& row)
{
    const std::uint32_t type = row.m_property.get_type();
    if (type != PVNLib::PROPERTY_COLOR_MAP && type != PVNLib::PROPERTY_GRAYSCALE_MAP && type != PVNLib::PROPERTY_CURVE)
        return;
    // The form has not loaded the filter into the thumbnail manager (or the item is not in it): no preview.
    PVNLib::FilterItem* item = find_thumbnail_component();
    if (item == nullptr)
        return;
    if (dynamic_cast<PVNLib::NonRenderableComponent*>(item) != nullptr)
        throw Zelk::LogicError(L"Non-renderable component cannot request a thumbnail.");
    PVNLib::RenderableComponent* component = nullptr;
    if (type == PVNLib::PROPERTY_CURVE)
        component = Zelk::checked_cast<PVNLib::RenderableComponent>(item);
    else
    {
        auto* control = Zelk::checked_cast<PVNLib::ControlComponent>(item);
        if (!control->get_property(L"ImageLoaded", PVNLib::PROPERTY_INTERFACE_ALL).get_bool())
            return;
        component = control;
    }
    row.m_thumbnail_request = ++m_last_thumbnail_request;
    row.m_thumbnail_stamp = thumbnail_stamp(*component);
    m_thumbnail_storage->add_control(component, row.m_thumbnail_request);
}

void ComponentSettings::on_thumbnail_rendered(const PVNLib::RenderCompleteEventArgs& args)
{
    if (args.result != PVNLib::RenderResult::done || !m_thumbnail_storage || args.item.tag == 0 ||
        args.item.source == nullptr)
        return;
    for (const auto& row : m_rows)
    {
        if (row->m_thumbnail_request != args.item.tag)
            continue;
        // The item's component is touched only while it is still the shown item's in the manager's filter.
        PVNLib::FilterItem* component = find_thumbnail_component();
        if (component == nullptr || dynamic_cast<PVNLib::RenderableComponent*>(component) != args.item.source)
            return;
        // The component changed after the request: the refresh that follows asks again.
        if (thumbnail_stamp(*args.item.source) != row->m_thumbnail_stamp)
            return;
        const PVNLib::RenderTarget target = m_thumbnail_storage->get_render_target(args.item);
        const FloatBitmap& bitmap = target.get_block(1).get_low_precision_bitmap();
        switch (row->m_property.get_type())
        {
        case PVNLib::PROPERTY_COLOR_MAP:
        {
            auto* control = Zelk::checked_cast<Controls::ColorMapControl>(row->m_editor);
            ByteBitmap blended(bitmap.get_width(), bitmap.get_height());
            blended.set_display_scale(bitmap.get_display_scale());
            blend_on_checkerboard(blended, bitmap, {0, 0, bitmap.get_width(), bitmap.get_height()}, {0, 0}, {0, 0}, 6,
                                  6, true);
            set_preview_bitmap(control->get_preview(), blended);
            break;
        }
        case PVNLib::PROPERTY_GRAYSCALE_MAP:
            set_preview_float_bitmap(Zelk::checked_cast<Controls::GrayscaleMapControl>(row->m_editor)->get_preview(),
                                     bitmap);
            break;
        case PVNLib::PROPERTY_CURVE:
            if (Controls::ControlInputPreview* preview =
                    Zelk::checked_cast<Controls::CurveControl>(row->m_editor)->get_preview())
                set_preview_float_bitmap(*preview, bitmap);
            break;
        default:
            break;
        }
        return;
    }
}

void ComponentSettings::on_thumbnail_render_exception(const PVNLib::RenderExceptionEventArgs& args)
{
    report_thumbnail_exception(args);
}

} // namespace PVN
