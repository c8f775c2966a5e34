#include "Application/Documents/Rendering/CurvePresetsRenderer.h"

#include "Application/Documents/Rendering/CurvePresetsThumbnailsRenderingStorage.h"

#include "PVNLib/Graph/ComponentManager.h"
#include "PVNLib/Graph/CurvePresets.h"
#include "PVNLib/Imaging/RenderingBlock.h"
#include "PVNLib/Rendering/RenderingManager.h"

#include "Zelk_Core/Events.h"
#include "Zelk_Core/Exception.h"
#include "Zelk_Core/Log.h"
#include "Zelk_Core/Math.h"
#include "Zelk_Core/Strings.h"

#include <vector>

namespace PVN
{

namespace
{

// Colours of the curve picture: the area under the curve and the background.
constexpr float CURVE_FILL[4] = {183.0f / 255.0f, 201.0f / 255.0f, 239.0f / 255.0f, 1.0f};
constexpr float CURVE_BACKGROUND[4] = {1.0f, 1.0f, 1.0f, 1.0f};
constexpr std::uint32_t CURVE_SAMPLES = 10;

// The rendered block as the cache keeps it: 8 bits per colour channel, alpha dropped.
Zelk::Graphics::BitmapRGB_U8 to_thumbnail(const PVNLib::RenderingBlock::LowPrecisionBitmap& source)
{
    Zelk::Graphics::BitmapRGB_U8 bitmap(source.get_width(), source.get_height());
    for (int y = 0; y < source.get_height(); ++y)
    {
        const float* in = reinterpret_cast<const float*>(source.get_row_data(y));
        std::uint8_t* out = bitmap.get_row_data(y);
        for (int x = 0; x < source.get_width(); ++x)
            for (int channel = 0; channel < 3; ++channel)
                out[3 * x + channel] = CurvePresetsRenderer::to_thumbnail_sample(in[4 * x + channel]);
    }
    return bitmap;
}

} // namespace

std::uint8_t CurvePresetsRenderer::to_thumbnail_sample(float value)
{
    // The thumbnail is only shown: values outside 0..1 are clamped, not wrapped, and NaN is black.
    if (!(value > 0.0f))
        return 0;
    if (value >= 1.0f)
        return 255;
    return static_cast<std::uint8_t>(Zelk::Math::round_to_int(value * 255.0f));
}

CurvePresetsRenderer::CurvePresetsRenderer(PVNLib::CacheStorage* cache_storage, Zelk::OS::Environment* environment,
                                           PVNLib::EnvironmentStorage* environment_storage,
                                           PVNLib::CurvePresetsCache& cache, double gamma)
    : m_cache(cache), m_data_exchange(cache_storage, true, gamma)
{
    try
    {
        m_manager = std::make_unique<PVNLib::RenderingManager>(environment, cache_storage, environment_storage,
                                                               &m_data_exchange, nullptr, &cache.get_presets(), 1,
                                                               false, false);
        m_manager->set_enabled(true);

        // The thumbnail options the other thumbnail renderers use, at the thumbnail size.
        PVNLib::RenderingSettings settings = m_manager->get_settings(false);
        settings.output_width = THUMBNAIL_SIZE;
        settings.output_height = THUMBNAIL_SIZE;
        settings.optimize_blurs = true;
        settings.supersample_explicit_inputs = false;
        settings.jitter_amount = 0.0;
        m_manager->set_settings(settings);

        PVNLib::CurveRenderingSettings curve;
        curve.output_width = THUMBNAIL_SIZE;
        curve.output_height = THUMBNAIL_SIZE;
        curve.samples = CURVE_SAMPLES;
        std::copy(std::begin(CURVE_FILL), std::end(CURVE_FILL), curve.first_color);
        std::copy(std::begin(CURVE_BACKGROUND), std::end(CURVE_BACKGROUND), curve.second_color);
        m_manager->set_curve_settings(curve);

        m_storage = std::make_unique<CurvePresetsThumbnailsRenderingStorage>(THUMBNAIL_SIZE, THUMBNAIL_SIZE);
        m_manager->set_rendering_storage(m_storage.get());
        // The blank filter's component manager carries the curve presets.
        m_manager->create_blank_filter();
        m_storage->set_component_manager(&m_manager->get_component_manager());

        m_manager->m_render_complete_event.subscribe(
            Zelk::Events::make_invoke_adapter(this, &CurvePresetsRenderer::on_render_complete));
        m_manager->m_render_exception_event.subscribe(
            Zelk::Events::make_invoke_adapter(this, &CurvePresetsRenderer::on_render_exception));
    }
    catch (...)
    {
        try
        {
            release();
        }
        catch (...)
        {
            // The construction's own failure is the one the caller sees.
        }
        throw;
    }
}

CurvePresetsRenderer::~CurvePresetsRenderer()
{
    prepare_destruction();
    if (m_manager && m_storage && m_manager->has_rendering_storage())
        m_manager->reset_rendering_storage();
    m_manager.reset();
    m_storage.reset();
}

void CurvePresetsRenderer::detach_component_manager()
{
    if (m_storage)
        m_storage->set_component_manager(nullptr);
}

void CurvePresetsRenderer::release()
{
    Zelk::DeferredException deferred;
    deferred.run([&] {
        if (m_manager && m_manager->has_rendering_storage())
            m_manager->stop_rendering();
    });
    deferred.run([&] { detach_component_manager(); });
    deferred.run([&] {
        if (m_manager)
        {
            if (m_manager->has_rendering_storage())
                m_manager->reset_rendering_storage();
            m_manager->m_render_complete_event.subscribe(nullptr);
            m_manager->m_render_exception_event.subscribe(nullptr);
            std::unique_ptr<PVNLib::RenderingManager> manager = std::move(m_manager);
            manager->release();
        }
    });
    deferred.run([&] {
        if (m_storage)
        {
            std::unique_ptr<CurvePresetsThumbnailsRenderingStorage> storage = std::move(m_storage);
            storage->release();
        }
    });
    deferred.run([&] { m_data_exchange.release(); });
    deferred.run([&] { detach_component_manager(); });
    m_views.clear();
    deferred.run([&] { Zelk::Object::release(); });
    deferred.raise_if_any();
}

void CurvePresetsRenderer::dispose()
{
    try
    {
        detach_component_manager();
    }
    catch (const Zelk::Exception&)
    {
        // Disposal goes on; the manager frees its components itself.
    }
    m_views.clear();
    Zelk::Object::dispose();
}

void CurvePresetsRenderer::request_thumbnail(const std::wstring& key)
{
    if (m_cache.has_bitmap(key) || !m_storage || !m_manager)
        return;
    m_storage->add_preset(key);
    if (!m_storage->is_queue_empty())
        m_manager->update_rendering();
}

void CurvePresetsRenderer::attach_control(View* view)
{
    if (!m_views.insert(view).second)
        throw Zelk::StateError(Zelk::Strings::format(L"Control %ls is already attached to curve presets renderer.",
                                                     view->describe_view().c_str()));
}

void CurvePresetsRenderer::detach_control(View* view)
{
    m_views.erase(view);
}

void CurvePresetsRenderer::on_render_complete(const PVNLib::RenderCompleteEventArgs& arguments)
{
    if (arguments.result != PVNLib::RenderResult::done || !m_storage)
        return;
    const std::wstring key = m_storage->get_preset_name(arguments.item.tag);
    if (!m_cache.has_bitmap(key))
    {
        const PVNLib::RenderingBlock* block = m_storage->get_block();
        if (block == nullptr)
            return;
        m_cache.add_bitmap(key, to_thumbnail(block->get_low_precision_bitmap()));
    }
    // A view may detach itself while it hears about the thumbnail.
    const std::vector<View*> views(m_views.begin(), m_views.end());
    for (View* view : views)
        if (m_views.count(view) != 0)
            view->on_thumbnail_ready(key);
}

void CurvePresetsRenderer::on_render_exception(const PVNLib::RenderExceptionEventArgs& arguments)
{
    Zelk::Kernel::handle_caught_exception(arguments.exception);
}

} // namespace PVN
