#include "Application/Panels/ThumbnailRendering.h"

#include "Application/Documents/Model/Artboard.h"
#include "Application/Documents/Model/Document.h"
#include "Application/Documents/Model/DocumentServices.h"
#include "Application/Documents/Rendering/ControlThumbnailsRenderingStorage.h"
#include "Application/Services/ApplicationResources.h"
#include "Application/Services/ServicesHost.h"

#include "PVNCommon/Preferences/Options.h"
#include "PVNLib/DataExchange/DataExchange.h"
#include "PVNLib/DataExchange/MainEnvironmentStorage.h"
#include "PVNLib/Graph/CurvePresets.h"
#include "PVNLib/Graph/Renderer.h"
#include "PVNLib/Graph/SamplableComponent.h"
#include "PVNLib/Rendering/RenderingManager.h"
#include "Zelk_Core/Exception.h"
#include "Zelk_Core/Log.h"

#include <algorithm>
#include <iterator>

namespace PVN
{

namespace
{

constexpr float CURVE_FILL[4] = {183.0f / 255.0f, 201.0f / 255.0f, 239.0f / 255.0f, 1.0f};
constexpr float CURVE_BACKGROUND[4] = {1.0f, 1.0f, 1.0f, 1.0f};
constexpr std::uint32_t CURVE_SAMPLES = 10;

} // namespace

PVNLib::DataExchangeStorage* thumbnail_image_storage(ApplicationResources& application)
{
    const Document* document = application.get_active_document();
    if (document != nullptr && document->get_artboard() != nullptr)
        return document->get_artboard()->get_data_exchange_storage();
    // The storage the documents render from: a window may install services over its own storage.
    if (DocumentServices::is_installed())
        return DocumentServices::get().get_data_exchange_storage();
    return application.get_data_exchange_storage();
}

std::unique_ptr<PVNLib::RenderingManager> new_thumbnail_manager(ServicesHost& services, ApplicationResources& resources,
                                                                PVNLib::DataExchangeStorageBase& storage)
{
    return std::make_unique<PVNLib::RenderingManager>(
        &services.get_environment(), &resources.get_cache_storage(), &resources.get_environment_storage(),
        &resources.get_data_exchange(), &storage, &resources.get_curve_presets().get_presets(), 1, true, true);
}

void apply_thumbnail_curve_settings(PVNLib::RenderingManager& manager)
{
    PVNLib::CurveRenderingSettings curve;
    curve.output_width = CONTROL_THUMBNAIL_SIZE;
    curve.output_height = CONTROL_THUMBNAIL_SIZE;
    curve.samples = CURVE_SAMPLES;
    std::copy(std::begin(CURVE_FILL), std::end(CURVE_FILL), curve.first_color);
    std::copy(std::begin(CURVE_BACKGROUND), std::end(CURVE_BACKGROUND), curve.second_color);
    manager.set_curve_settings(curve);
}

std::unique_ptr<PVNLib::RenderingManager> make_thumbnail_manager(ServicesHost& services,
                                                                 ApplicationResources& resources,
                                                                 PVNLib::DataExchangeStorageBase& storage)
{
    auto manager = new_thumbnail_manager(services, resources, storage);
    apply_thumbnail_settings(*manager, services.get_options());
    apply_thumbnail_curve_settings(*manager);
    return manager;
}

void apply_thumbnail_settings(PVNLib::RenderingManager& manager, const PVNCommon::Options& options)
{
    PVNLib::RenderingSettings settings = manager.get_settings(false);
    settings.output_width = CONTROL_THUMBNAIL_SIZE;
    settings.output_height = CONTROL_THUMBNAIL_SIZE;
    settings.size = CONTROL_THUMBNAIL_SIZE;
    settings.optimize_blurs = true;
    settings.supersample_explicit_inputs = false;
    settings.result_blending = false;
    settings.unsafe_scripts_enabled = options.get_enable_unsafe_script_execution();
    settings.lua_instructions_limit = options.get_lua_instructions_limit();
    settings.use_cache_preservation = false;
    settings.cache_preservation_megapixels = 0.0;
    manager.set_settings(settings);
}

std::int32_t thumbnail_stamp(const PVNLib::FilterComponent& component)
{
    const auto* renderable = dynamic_cast<const PVNLib::RenderableComponent*>(&component);
    if (renderable == nullptr || !renderable->has_samplable_source())
        return 0;
    const auto* source = dynamic_cast<const PVNLib::SamplableComponent*>(renderable->get_samplable_source());
    return source != nullptr ? static_cast<std::int32_t>(source->get_change_counter()) : 0;
}

std::unique_ptr<ControlThumbnailsRenderingStorage> attach_thumbnail_storage(PVNLib::RenderingManager& manager)
{
    auto storage = std::make_unique<ControlThumbnailsRenderingStorage>(CONTROL_THUMBNAIL_SIZE, CONTROL_THUMBNAIL_SIZE);
    manager.set_rendering_storage(storage.get());
    return storage;
}

void stop_thumbnail_rendering(PVNLib::RenderingManager* manager, ControlThumbnailsRenderingStorage* storage)
{
    if (manager == nullptr)
        return;
    if (manager->has_rendering_storage())
        manager->stop_rendering();
    if (storage != nullptr)
        storage->clear();
}

void report_thumbnail_exception(const PVNLib::RenderExceptionEventArgs& args)
{
    if (dynamic_cast<const PVNLib::RenderWorkflowException*>(&args.exception) != nullptr)
        return;
    Zelk::Kernel::handle_caught_exception(args.exception);
}

void release_thumbnail_manager(std::unique_ptr<PVNLib::RenderingManager>& manager)
{
    if (!manager)
        return;
    std::unique_ptr<PVNLib::RenderingManager> released = std::move(manager);
    Zelk::DeferredException deferred;
    deferred.run([&] {
        if (released->has_rendering_storage())
            released->reset_rendering_storage();
        released->m_render_complete_event.subscribe(nullptr);
        released->m_render_exception_event.subscribe(nullptr);
    });
    deferred.run([&] { released->release(); });
    deferred.raise_if_any();
}

void release_thumbnail_storage(std::unique_ptr<ControlThumbnailsRenderingStorage>& storage)
{
    if (!storage)
        return;
    std::unique_ptr<ControlThumbnailsRenderingStorage> released = std::move(storage);
    released->release();
}

void release_thumbnail_renderer(std::unique_ptr<PVNLib::RenderingManager>& manager,
                                std::unique_ptr<ControlThumbnailsRenderingStorage>& storage)
{
    Zelk::DeferredException deferred;
    deferred.run([&] { release_thumbnail_manager(manager); });
    deferred.run([&] { release_thumbnail_storage(storage); });
    deferred.raise_if_any();
}

} // namespace PVN
