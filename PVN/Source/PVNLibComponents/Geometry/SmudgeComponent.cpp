#include "PVNLibComponents/Geometry/SmudgeComponent.h"

#include "PVNLibComponents/Blurs/InputCacheBase.h"
#include "PVNLibComponents/Geometry/SmudgeCells.h"

#include "PVNLib/Core/Serialization.h"
#include "PVNLib/Core/Utils.h"
#include "PVNLib/Graph/ComponentPerks.h"
#include "PVNLib/Graph/ConnectionPoint.h"
#include "PVNLib/Graph/Renderer.h"

#include "Zelk_Core/Exception.h"
#include "Zelk_Core/Math.h"
#include "Zelk_Core/Strings.h"

#include <algorithm>
#include <cmath>
#include <exception>

namespace PVNLib
{

using Zelk::Strings::format;
using namespace Serialization;

namespace
{

const wchar_t* const ORTHOGONAL = L"Orthogonal";

// The four wind angles of the orthogonal mode.
const double ORTHOGONAL_ANGLES[4] = {0.0, 90.0, 180.0, 270.0};

void add_orthogonal_schema(Schema& item)
{
    Utils::create_bool_value_schema(item.add_item(ORTHOGONAL, ITEM_REQUIRED_UNIQUE));
}

// Releases and deletes a cache, keeping the first failure.
template <class Cache>
void destroy_cache(Cache*& cache, Zelk::DeferredException& deferred)
{
    Cache* doomed = cache;
    cache = nullptr;
    if (doomed == nullptr)
        return;
    deferred.run([doomed] { doomed->release(); });
    delete doomed;
}

} // namespace

template <bool ClampsColours>
SmudgeComponent<ClampsColours>::SmudgeComponent(ComponentManager* manager, const ComponentCreateParams& params,
                                                const wchar_t* class_name)
    : MapEngine(manager, params, describe()), m_class_name(class_name)
{
    try
    {
        m_source = ColorInput(input(L"Source"));
        m_trail = ValueInput(input(L"Trail"));
        m_max_trail = ValueInput(input(L"MaxTrail"));
        m_density = ValueInput(input(L"Density"));
        m_engine = std::make_unique<Engine>();
        input(L"Source").set_perks(POINT_PERK_FORWARDS_KEYS | POINT_PERK_OWN_KEY);
        input(L"Trail").set_perks(POINT_PERK_OWN_KEY);
        const Serialization::DataItem* defaults = params.get_defaults();
        m_trail.apply_default(defaults, 0.7);
        m_max_trail.apply_default(defaults, 0.3);
        m_density.apply_default(defaults, 0.14);
        input(L"Angle").apply_default_real_value(defaults, 210.0);
        ConnectionPoint& orthogonal_angle = input(L"OrthogonalAngle");
        for (const wchar_t* caption : {L"0°", L"90°", L"180°", L"270°"})
            orthogonal_angle.add_string(caption);
        orthogonal_angle.apply_default_unsigned_value(defaults, 3);
        input(L"Reverse").apply_default_bool_value(defaults, false);
        input(L"CacheSource").apply_default_bool_value(defaults, false);
        input(L"CacheRadius").apply_default_bool_value(defaults, false);
        input(L"Supersampling").apply_default_bool_value(defaults, false);
        bool orthogonal = true;
        if (defaults != nullptr && defaults->has_item(ORTHOGONAL))
        {
            const DataItem& item = defaults->get_item(ORTHOGONAL);
            if (item.has_parameter(L"value") && item.get_parameter(L"value").get_type() == TYPE_BOOLEAN)
                orthogonal = item.get_parameter(L"value").get_boolean();
        }
        set_orthogonal(orthogonal, true);
    }
    catch (...)
    {
        // The half-built component is released and disposed before an error leaves; a failure of the release
        // is the one reported, else the construction's own.
        std::exception_ptr release_error;
        try
        {
            release();
        }
        catch (...)
        {
            release_error = std::current_exception();
        }
        dispose();
        if (release_error)
            std::rethrow_exception(release_error);
        throw;
    }
}

template <bool ClampsColours>
SmudgeComponent<ClampsColours>::~SmudgeComponent()
{
    prepare_destruction();
    // Caches are left only by a component destroyed while the program terminates; release deletes them.
    delete m_result_cache;
    delete m_radius_cache;
    delete m_input_cache;
}

template <bool ClampsColours>
void SmudgeComponent<ClampsColours>::destroy_caches(Zelk::DeferredException& deferred)
{
    destroy_cache(m_input_cache, deferred);
    destroy_cache(m_radius_cache, deferred);
    destroy_cache(m_result_cache, deferred);
}

template <bool ClampsColours>
void SmudgeComponent<ClampsColours>::release()
{
    Zelk::DeferredException deferred;
    if (m_engine)
        m_engine->reset();
    destroy_caches(deferred);
    deferred.run([this] { MapEngine::release(); });
    deferred.raise_if_any();
}

template <bool ClampsColours>
void SmudgeComponent<ClampsColours>::dispose()
{
    m_engine.reset();
    MapEngine::dispose();
}

template <bool ClampsColours>
ComponentInterfaceDescription SmudgeComponent<ClampsColours>::describe()
{
    return describe_inputs(
        {
            {L"Source", L"Source", CONNECTION_POINT_COLOR,
             CONNECTION_POINT_TRANSPARENT_WARNING | CONNECTION_POINT_HDR | CONNECTION_POINT_REQUIRED},
            {L"Trail", L"Trail", CONNECTION_POINT_GRAYSCALE, CONNECTION_POINT_SAMPLABLE},
            {L"Angle", L"Angle", CONNECTION_POINT_ANGLE, 0},
            {L"OrthogonalAngle", L"Angle", CONNECTION_POINT_LIST, 0},
            {L"Density", L"Density", CONNECTION_POINT_GRAYSCALE, 0},
            {L"MaxTrail", L"Max Trail", CONNECTION_POINT_GRAYSCALE, 0},
            {L"Reverse", L"Reverse", CONNECTION_POINT_BOOL, 0},
            {L"Supersampling", L"Anti-Aliasing", CONNECTION_POINT_BOOL, 0},
            {L"CacheSource", L"Cache Source", CONNECTION_POINT_BOOL, 0},
            {L"CacheRadius", L"Cache Radius", CONNECTION_POINT_BOOL, 0},
        },
        L"Source");
}

template <bool ClampsColours>
void SmudgeComponent<ClampsColours>::create_component_schema(Schema& item)
{
    const ComponentInterfaceDescription description = describe();
    create_component_item_schema(item, description);
    add_orthogonal_schema(item);
    InputCacheBase::add_input_cache_settings_schema(item.get_item(L"Source"));
}

template <bool ClampsColours>
void SmudgeComponent<ClampsColours>::create_defaults_schema(Schema& item)
{
    describe().create_schema(item);
    add_orthogonal_schema(item);
    InputCacheBase::add_input_cache_settings_schema(item.get_item(L"Source"));
}

// ---- Orthogonal property ----

template <bool ClampsColours>
void SmudgeComponent<ClampsColours>::set_orthogonal(bool orthogonal, bool force)
{
    if (orthogonal == m_orthogonal && !force)
        return;
    m_orthogonal = orthogonal;
    input(L"Angle").set_visible(!orthogonal);
    input(L"CacheSource").set_visible(!orthogonal);
    input(L"CacheRadius").set_visible(!orthogonal);
    input(L"OrthogonalAngle").set_visible(orthogonal);
    notify_changed(nullptr);
}

template <bool ClampsColours>
void SmudgeComponent<ClampsColours>::get_properties(PropertiesList& properties, uint32_t interface_id) const
{
    MapEngine::get_properties(properties, interface_id);
    properties.push_back(
        get_property(ORTHOGONAL, get_property_interface_id(interface_id, PROPERTY_INTERFACE_ORDINARY)));
}

template <bool ClampsColours>
Property SmudgeComponent<ClampsColours>::get_property(const std::wstring& name, uint32_t interface_id) const
{
    if (name != ORTHOGONAL)
        return MapEngine::get_property(name, interface_id);
    Property property(const_cast<SmudgeComponent&>(*this), ORTHOGONAL, ORTHOGONAL, PROPERTY_BOOL, 1, interface_id,
                      false);
    property.set_bool(m_orthogonal);
    property.set_attributes(0x30);
    return property;
}

template <bool ClampsColours>
void SmudgeComponent<ClampsColours>::set_property(const Property& property)
{
    if (property.get_name() != ORTHOGONAL)
    {
        MapEngine::set_property(property);
        return;
    }
    set_orthogonal(property.get_bool(), false);
}

template <bool ClampsColours>
void SmudgeComponent<ClampsColours>::fetch(FetchItemHolder& holder)
{
    bool orthogonal = m_orthogonal;
    try
    {
        orthogonal = holder.get_item().get_item(ORTHOGONAL).get_parameter(L"value").get_boolean();
    }
    catch (...)
    {
        // The item is refused as a whole: no input is read from it, and the holder has had its answer.
        holder.mark_handled();
        throw;
    }
    // Inputs hidden by the mode are hidden before the inputs are read.
    set_orthogonal(orthogonal, false);
    MapEngine::fetch(holder);
}

template <bool ClampsColours>
void SmudgeComponent<ClampsColours>::store(StoreItemHolder& holder) const
{
    MapEngine::store(holder);
    holder.get_item().add_unique_item(ORTHOGONAL).add_parameter(TYPE_BOOLEAN, L"value").set_boolean(m_orthogonal);
}

template <bool ClampsColours>
void SmudgeComponent<ClampsColours>::store_defaults(DataItem& item) const
{
    MapEngine::store_defaults(item);
    item.add_unique_item(ORTHOGONAL).add_parameter(TYPE_BOOLEAN, L"value").set_boolean(m_orthogonal);
}

// ---- Answers about the output ----

template <bool ClampsColours>
Perks SmudgeComponent<ClampsColours>::get_own_perks() const
{
    Perks perks{};
    perks[PERK_SIZABLE] = 1;
    perks[PERK_BASE] = 1;
    if (!m_orthogonal)
        perks[PERK_NOT_SEAMLESS] = 1;
    return perks;
}

template <bool ClampsColours>
SamplableComponent* SmudgeComponent<ClampsColours>::get_source_component() const
{
    return SamplableComponent::get_input_source(*m_source.point);
}

template <bool ClampsColours>
bool SmudgeComponent<ClampsColours>::is_bitmap_based() const
{
    if (m_engine && !m_engine->is_bypassed())
        return true;
    const SamplableComponent* source = get_source_component();
    return source != nullptr && source->is_bitmap_based();
}

// ---- Pass ----

template <bool ClampsColours>
void SmudgeComponent<ClampsColours>::initialize(Renderer& renderer, const SampleFlowValues& flow_values)
{
    MapEngine::initialize(renderer, flow_values);
    if (!is_changed())
        return;
    try
    {
        m_source.update();
        m_trail.update();
        m_max_trail.update();
        m_density.update();
        double angle = 0.0;
        bool reverse = input(L"Reverse").get_bool_value();
        bool supersampled = input(L"Supersampling").get_bool_value();
        bool cache_source = true;
        bool cache_radius = true;
        if (m_orthogonal)
        {
            const uint32_t index = input(L"OrthogonalAngle").get_unsigned_value();
            if (index > 3)
                throw Zelk::StateError(format(L"Unexpected orthogonal angle index %u in %ls '%ls'.", index,
                                              m_class_name, get_name().c_str()));
            angle = ORTHOGONAL_ANGLES[index];
        }
        else
        {
            angle = input(L"Angle").get_real_value();
            cache_source = input(L"CacheSource").get_bool_value();
            cache_radius = input(L"CacheRadius").get_bool_value();
        }
        set_up_caches(reverse, cache_source, cache_radius, supersampled, m_trail.constant, m_max_trail.constant, angle,
                      m_density.constant);
    }
    catch (...)
    {
        // The next pass sets the component up again rather than sampling what is left.
        mark_changed();
        throw;
    }
}

template <bool ClampsColours>
void SmudgeComponent<ClampsColours>::set_up_caches(bool reverse, bool cache_source, bool cache_radius,
                                                   bool supersampled, double trail, double max_trail, double angle,
                                                   double density)
{
    const RenderingSettings& settings = get_last_settings();
    const int32_t width = get_output_width();
    const int32_t height = get_output_height();
    const int32_t region_width = get_seamless_region_width();
    const int32_t region_height = get_seamless_region_height();
    const double size = get_sampling_scale();

    InputCacheSettings input_settings =
        InputCacheBase::source_cache_settings(m_cache_settings, settings.antialiasing_off);
    InputCacheSettings result_settings = input_settings;
    result_settings.resolution = 1.0;
    const double resolution = input_settings.resolution;
    const double input_scale_x = std::max(std::round(resolution * region_width), 1.0) / region_width;
    const double input_scale_y = std::max(std::round(resolution * region_height), 1.0) / region_height;
    const double result_scale_x = std::max(region_width, 1) / static_cast<double>(region_width);
    const double result_scale_y = std::max(region_height, 1) / static_cast<double>(region_height);

    m_edge_tolerance = 1e-10 * size;
    const double radius_amplitude = max_trail * size;
    m_engine->reset();
    m_engine->set_settings(&m_trail, reverse, supersampled, trail, radius_amplitude, angle, density);
    if (m_engine->is_bypassed())
        return;

    const SmudgeCellSizes cells = choose_smudge_cell_sizes(width, height, trail, settings.seamless, needs_derivative());
    BitmapCache::Size wrap{};
    if (settings.seamless)
        wrap = {region_width, region_height};
    const BitmapCache::Size result_wrap =
        m_engine->get_orientation() == Engine::ORIENTATION_ROWS ? wrap : BitmapCache::Size{};
    const BitmapCache::Size input_wrap = supersampled ? BitmapCache::Size{2 * wrap.width, 2 * wrap.height} : wrap;
    Zelk::DeferredException deferred;
    destroy_caches(deferred);
    deferred.raise_if_any();
    const bool high_precision = needs_high_precision();

    try
    {
        CacheStorage* storage = get_renderer().get_cache_storage();
        void* engine = m_engine.get();
        Map* source_map = m_source.map;
        if (cache_source && !(source_map != nullptr && source_map->is_bitmap_based()))
            m_input_cache = new ColorBitmapCache(storage, &Engine::fill_input_cell, engine,
                                                 InputCacheBase::to_rendering_options(input_settings), input_scale_x,
                                                 input_scale_y, high_precision, cells.input, input_wrap, false,
                                                 ColorBitmapCache::SAMPLING_BILINEAR);
        m_engine->set_input(&m_source, m_input_cache);
        if (cache_radius && m_trail.map != nullptr && !m_trail.map->is_bitmap_based())
        {
            m_radius_cache =
                new MaskBitmapCache(storage, &Engine::fill_radius_cell, engine, 4, cells.input, input_wrap, false);
            m_engine->set_radius_cache(m_radius_cache);
        }
        m_result_cache =
            new ColorBitmapCache(storage, &Engine::fill_output_cell, engine,
                                 InputCacheBase::to_rendering_options(result_settings), result_scale_x, result_scale_y,
                                 high_precision, cells.result, result_wrap, false, ColorBitmapCache::SAMPLING_NEAREST);
        m_rotation_sine = size * m_engine->get_sine();
        m_rotation_cosine = size * m_engine->get_cosine();
    }
    catch (...)
    {
        m_engine->reset();
        Zelk::DeferredException ignored;
        destroy_caches(ignored);
        throw;
    }
}

template <bool ClampsColours>
void SmudgeComponent<ClampsColours>::compute_sample(SampleRecord& record, SamplingContext& context,
                                                    const MetadataStack* states, uint64_t caller_key)
{
    if (is_inside_loop())
        throw LoopsUnsupportedError(get_name());
    // Without a result cache (a set-up that failed, or none yet: the engine of a new Smudge2 is not bypassed) a
    // sample still reaches here from a second render call of the run whose first call failed; Source passes.
    if (m_engine->is_bypassed() || m_result_cache == nullptr)
    {
        m_source.sample(record, context, states, caller_key, true);
        return;
    }
    double x = record.x;
    double y = record.y;
    wrap_point(x, y);
    const double u = x * m_rotation_cosine + y * m_rotation_sine - 0.5;
    const double v = y * m_rotation_cosine - x * m_rotation_sine - 0.5;
    if (!is_sample_point_valid(u, v))
    {
        record.red = 1.0;
        record.green = 0.0;
        record.blue = 1.0;
        record.alpha = 1.0;
        merge_choice(record, 1);
        return;
    }
    const int32_t gx = Zelk::Math::floor_to_int(u);
    const int32_t gy = Zelk::Math::floor_to_int(v);
    const double fu = std::fabs(u - gx);
    const double fv = std::fabs(v - gy);
    const double o = m_edge_tolerance;
    ColorBitmapCache& cache = *m_result_cache;
    double result[4] = {0.0, 0.0, 0.0, 0.0};
    if ((fu <= o || fu >= 1.0 - o) && (fv <= o || fv >= 1.0 - o))
        cache.get_color(result, fu <= o ? gx : gx + 1, fv <= o ? gy : gy + 1, false);
    else if (needs_derivative())
    {
        double weights[8];
        Utils::compute_bspline_weights(fu, fv, weights);
        double p[4];
        for (int k = 0; k < 4; ++k)
            for (int j = 0; j < 4; ++j)
            {
                cache.get_color(p, gx - 1 + j, gy - 1 + k, false);
                const double w = weights[j] * weights[4 + k];
                for (int c = 0; c < 4; ++c)
                    result[c] += w * p[c];
            }
    }
    else
    {
        double p00[4], p10[4], p01[4], p11[4];
        cache.get_color(p00, gx, gy, false);
        cache.get_color(p10, gx + 1, gy, false);
        cache.get_color(p01, gx, gy + 1, false);
        cache.get_color(p11, gx + 1, gy + 1, false);
        for (int c = 0; c < 4; ++c)
        {
            const double top = p00[c] + (p10[c] - p00[c]) * fu;
            const double bottom = p01[c] + (p11[c] - p01[c]) * fu;
            result[c] = top + (bottom - top) * fv;
        }
    }
    record.red = result[0];
    record.green = result[1];
    record.blue = result[2];
    record.alpha = result[3];
}

template <bool ClampsColours>
void SmudgeComponent<ClampsColours>::bind_sampling_context(SamplingContext& context)
{
    MapEngine::bind_sampling_context(context);
    Zelk::Threading::ExecutionContext* execution = &get_renderer().get_execution_context();
    if (m_result_cache != nullptr)
        m_result_cache->set_execution_context(execution);
    if (m_radius_cache != nullptr)
        m_radius_cache->set_execution_context(execution);
    if (m_input_cache != nullptr)
        m_input_cache->set_execution_context(execution);
}

template <bool ClampsColours>
void SmudgeComponent<ClampsColours>::unbind_sampling_context(SamplingContext& context)
{
    MapEngine::unbind_sampling_context(context);
    BitmapCache* caches[3] = {m_result_cache, m_radius_cache, m_input_cache};
    for (BitmapCache* cache : caches)
        if (cache != nullptr)
        {
            cache->release_current_cell();
            cache->reset_execution_context();
        }
}

template class SmudgeComponent<true>;
template class SmudgeComponent<false>;

} // namespace PVNLib
