#include "PVNLibComponents/Blurs/BlurBase.h"

#include "PVNLib/CacheStorage.h"
#include "PVNLib/Renderer.h"
#include "PVNLib/Utils.h"

#include "Zelk_Core/Exception.h"
#include "Zelk_Core/Math.h"
#include "Zelk_Core/Strings.h"

#include <algorithm>
#include <cmath>

namespace PVNLib
{

using Zelk::Strings::format;

namespace
{

const wchar_t* const SETTINGS_PROPERTY = L"SourceInputCacheSettings";
const wchar_t* const SETTINGS_ITEM = L"InputCacheSettings";
constexpr double EPSILON = 2.220446049250313e-16; // 2^-52

double clamp_unit(double value)
{
    return value > 1.0 ? 1.0 : (value > 0.0 ? value : 0.0);
}

// The cell side of one axis for a radius in pixels: its ceiling, limited to 32..512 before any conversion.
int32_t radius_cell_side(double radius)
{
    const double side = std::ceil(radius);
    return side >= 512.0 ? 512 : (side >= 32.0 ? static_cast<int32_t>(side) : 32);
}

int32_t clamp_side(int32_t side)
{
    return std::clamp(side, 32, 512);
}

// Makes one of the two sides a divisor of the other.
void match_sides(int32_t& a, int32_t& b)
{
    if (a < b)
    {
        const int32_t k = b / a;
        a = b / k;
        b = a * k;
    }
    else if (a > b)
    {
        const int32_t k = (a + b - 1) / b;
        a = a / k;
        b = a;
    }
    a = clamp_side(a);
    b = clamp_side(b);
}

} // namespace

// ---- Input cache settings ----

bool BlurBase::are_equal(const InputCacheSettings& a, const InputCacheSettings& b)
{
    return a.edges_only == b.edges_only && a.antialiasing == b.antialiasing &&
           std::fabs(a.resolution - b.resolution) < EPSILON && std::fabs(a.jittering - b.jittering) < EPSILON;
}

void BlurBase::check_input_cache_settings(const InputCacheSettings& settings)
{
    if (settings.antialiasing > MAX_ANTIALIASING)
        throw Zelk::ArgumentError(format(L"Invalid input cache settings: antialiasing %u is out of range [0, %u].",
                                         settings.antialiasing, MAX_ANTIALIASING));
    if (!(settings.jittering >= 0.0 && settings.jittering <= 1.0))
        throw Zelk::ArgumentError(
            format(L"Invalid input cache settings: jittering %g is out of range [0, 1].", settings.jittering));
    if (!(settings.resolution > 0.0 && settings.resolution <= MAX_RESOLUTION))
        throw Zelk::ArgumentError(format(L"Invalid input cache settings: resolution %g is out of range (0, %g].",
                                         settings.resolution, MAX_RESOLUTION));
}

InputCacheSettings BlurBase::read_input_cache_settings(const Serialization::DataItem& item)
{
    if (!item.has_item(SETTINGS_ITEM))
        return default_input_cache_settings();
    const Serialization::DataItem& child = item.get_item(SETTINGS_ITEM);
    InputCacheSettings settings;
    settings.antialiasing = child.get_parameter(L"antialiasing").get_unsigned();
    settings.edges_only = child.get_parameter(L"edges_only").get_boolean();
    settings.jittering = child.get_parameter(L"jittering").get_real();
    settings.resolution = child.get_parameter(L"resolution").get_real();
    check_input_cache_settings(settings);
    return settings;
}

void BlurBase::write_input_cache_settings(Serialization::DataItem& item, const InputCacheSettings& settings)
{
    if (are_equal(settings, default_input_cache_settings()))
        return;
    Serialization::DataItem& child = item.add_unique_item(SETTINGS_ITEM);
    child.add_parameter(Serialization::TYPE_UNSIGNED, L"antialiasing").set_unsigned(settings.antialiasing);
    child.add_parameter(Serialization::TYPE_BOOLEAN, L"edges_only").set_boolean(settings.edges_only);
    child.add_parameter(Serialization::TYPE_REAL, L"jittering").set_real(settings.jittering);
    child.add_parameter(Serialization::TYPE_REAL, L"resolution").set_real(settings.resolution);
}

void BlurBase::add_input_cache_settings_schema(Serialization::Schema& item)
{
    Serialization::Schema& child = item.add_item(SETTINGS_ITEM, Serialization::ITEM_UNIQUE);
    child.add_parameter(L"antialiasing", Serialization::TYPE_UNSIGNED, Serialization::PARAMETER_REQUIRED);
    child.add_parameter(L"edges_only", Serialization::TYPE_BOOLEAN, Serialization::PARAMETER_REQUIRED);
    child.add_parameter(L"jittering", Serialization::TYPE_REAL, Serialization::PARAMETER_REQUIRED);
    child.add_parameter(L"resolution", Serialization::TYPE_REAL, Serialization::PARAMETER_REQUIRED);
}

RenderDraftOptions BlurBase::to_rendering_options(const InputCacheSettings& settings)
{
    return RenderDraftOptions{!settings.edges_only, static_cast<int32_t>(settings.antialiasing), settings.jittering};
}

// ---- Life ----

BlurBase::BlurBase(ComponentManager* manager, const ComponentCreateParams& params,
                   const ComponentInterfaceDescription& description, int generation)
    : FrameCore<Map>(manager, params, description), m_generation(generation)
{
    construct([&] {
        m_source = ColorInput(input(L"Source"));
        m_first.configure(0, 1.0, 1.0, 0, 0, 0.0, 0.0, 0.0);
        m_second.configure(0, 1.0, 1.0, 0, 0, 0.0, 0.0, 0.0);
        if (const Serialization::DataItem* defaults = params.get_defaults())
            if (defaults->has_item(L"Source"))
                m_settings = read_input_cache_settings(defaults->get_item(L"Source"));
    });
}

BlurBase::~BlurBase()
{
    prepare_destruction();
}

void BlurBase::release_caches(Zelk::DeferredException& deferred)
{
    m_first.clear_input();
    m_second.clear_input();
    deferred.run([this] { m_source_cache.reset(); });
    deferred.run([this] { m_intermediate_cache.reset(); });
    deferred.run([this] { m_result_cache.reset(); });
}

void BlurBase::release()
{
    Zelk::DeferredException deferred;
    release_caches(deferred);
    deferred.run([this] { FrameCore<Map>::release(); });
    deferred.raise_if_any();
}

// ---- Properties and storage ----

void BlurBase::get_properties(PropertiesList& properties, uint32_t interface_id) const
{
    properties.push_back(get_property(SETTINGS_PROPERTY, get_property_interface_id(interface_id, 1)));
    FrameCore<Map>::get_properties(properties, interface_id);
}

Property BlurBase::get_property(const std::wstring& name, uint32_t interface_id) const
{
    if (name != SETTINGS_PROPERTY)
        return FrameCore<Map>::get_property(name, interface_id);
    Property property(SETTINGS_PROPERTY, SETTINGS_ITEM, PROPERTY_OBJECT, 1, 7, false);
    property.set_interface(interface_id);
    property.set_object(InputCacheSettingsProrperty(L"Source", m_settings));
    return property;
}

void BlurBase::set_property(const Property& property)
{
    if (property.get_name() != SETTINGS_PROPERTY)
    {
        FrameCore<Map>::set_property(property);
        return;
    }
    const auto* object = dynamic_cast<const InputCacheSettingsProrperty*>(&property.get_object());
    if (object == nullptr)
        Zelk::raise_type_cast_error(&property.get_object(), "PVNLib::InputCacheSettingsProrperty");
    if (object->get_input_name() != L"Source")
        throw Zelk::ArgumentError(format(L"Unexpected input cache settings of %ls.", object->get_input_name().c_str()));
    if (&object->get_settings() == &m_settings || are_equal(object->get_settings(), m_settings))
        return;
    check_input_cache_settings(object->get_settings());
    m_settings = object->get_settings();
    mark_changed();
    notify_changed(nullptr);
}

void BlurBase::fetch(FetchItemHolder& holder)
{
    FrameCore<Map>::fetch(holder);
    m_settings = read_input_cache_settings(holder.get_item().get_item(L"Source"));
    mark_changed();
    notify_changed(nullptr);
}

void BlurBase::store(StoreItemHolder& holder) const
{
    FrameCore<Map>::store(holder);
    write_input_cache_settings(holder.get_item().get_item(L"Source"), m_settings);
}

void BlurBase::store_defaults(Serialization::DataItem& item) const
{
    FrameCore<Map>::store_defaults(item);
    if (item.has_item(L"Source"))
        write_input_cache_settings(item.get_item(L"Source"), m_settings);
}

void BlurBase::adjust_property(Property& property)
{
    if (property.get_name() == L"Source")
        property.set_linked_name(SETTINGS_PROPERTY);
}

Perks BlurBase::get_own_perks() const
{
    Perks perks = FrameCore<Map>::get_own_perks();
    perks[PERK_SIZABLE] = 1;
    perks[PERK_BLUR_RADIUS] = 1;
    perks[PERK_SUPERSAMPLE_INPUTS] = 1;
    return perks;
}

bool BlurBase::is_bitmap_based() const
{
    if (!m_first.is_pass_through() || !m_second.is_pass_through())
        return true;
    return m_source.map != nullptr && m_source.map->is_bitmap_based();
}

bool BlurBase::needs_no_antialiasing() const
{
    return m_source.map != nullptr && m_source.map->needs_no_antialiasing();
}

void BlurBase::bind_sampling_context(SamplingContext& context)
{
    FrameCore<Map>::bind_sampling_context(context);
    Zelk::Threading::ExecutionContext* execution = &get_renderer().get_execution_context();
    for (auto* cache : {m_result_cache.get(), m_intermediate_cache.get(), m_source_cache.get()})
        if (cache != nullptr)
            cache->set_execution_context(execution);
}

void BlurBase::unbind_sampling_context(SamplingContext& context)
{
    FrameCore<Map>::unbind_sampling_context(context);
    for (auto* cache : {m_result_cache.get(), m_intermediate_cache.get(), m_source_cache.get()})
        if (cache != nullptr)
        {
            cache->release_current_cell();
            cache->reset_execution_context();
        }
}

void BlurBase::refuse_loops() const
{
    if (is_inside_loop())
        throw LoopsUnsupportedError(get_name());
}

// ---- Set-up ----

void BlurBase::compute_cell_sizes(int32_t d, const double (&radius)[2], BitmapCache::Size& a,
                                  BitmapCache::Size& b) const
{
    const int32_t w0 = get_output_width();
    const int32_t h0 = get_output_height();
    if (get_last_settings().seamless)
    {
        a = b = BitmapCache::calculate_cell_size({w0, h0});
        return;
    }
    // The sizes only decide how the work is cut into cells; the blurred values are the same for any.
    b = BitmapCache::calculate_cell_size({w0 + 2 * d, h0 + 2 * d});
    a = {radius_cell_side(radius[0]), radius_cell_side(radius[1])};
    match_sides(a.width, b.width);
    match_sides(a.height, b.height);
}

void BlurBase::setup_blur(bool gaussian, double radius_x, double radius_y, double angle)
{
    const double s = get_sampling_scale();
    const int32_t ws = get_seamless_region_width();
    const int32_t hs = get_seamless_region_height();
    const InputCacheSettings& source_settings = m_settings;
    const RenderDraftOptions source_options = to_rendering_options(source_settings);
    const RenderDraftOptions pass_options = source_options;
    const double source_scale_x = std::max(std::round(source_settings.resolution * ws), 1.0) / ws;
    const double source_scale_y = std::max(std::round(source_settings.resolution * hs), 1.0) / hs;
    const double pass_scale_x = 1.0;
    const double pass_scale_y = 1.0;
    m_tolerance = 1e-10 * s;
    const double limit = get_last_settings().optimize_blurs ? 40.0 : 0.0;
    const double rx = radius_x * s;
    const double ry = radius_y * s;
    const uint32_t passes = gaussian ? 3 : 1;

    m_first.configure(passes, pass_scale_x, pass_scale_y, 0, 0, rx, angle, limit);
    m_first.clear_input();
    const int32_t second_offset = m_generation >= 3 ? 0 : 1;
    m_second.configure(passes, pass_scale_x, pass_scale_y, -second_offset, second_offset, ry, 90.0, limit);
    m_second.clear_input();

    m_source.update();
    if (m_first.is_pass_through() && m_second.is_pass_through())
        return;
    if ((angle == 0.0 && m_first.get_orientation() != BlurImplementation::ALONG_X) ||
        m_second.get_orientation() != BlurImplementation::ALONG_Y)
        throw Zelk::LogicError(
            format(L"Unexpected blur implementation orientations for blur-based component '%ls'(%ls).",
                   get_name().c_str(), Zelk::describe_object(this).c_str()));

    const int32_t d = m_generation >= 3 ? 0 : (source_settings.antialiasing != 1 ? 1 : 0);
    m_sample_offset[0] = -d;
    m_sample_offset[1] = d;

    BitmapCache::Size cell_a, cell_b;
    const double radii[2] = {rx, ry};
    compute_cell_sizes(d, radii, cell_a, cell_b);

    const bool seamless = get_last_settings().seamless;
    const BitmapCache::Size p0 = seamless ? BitmapCache::Size{ws, hs} : BitmapCache::Size{};

    Zelk::DeferredException deferred;
    release_caches(deferred);
    deferred.raise_if_any();

    try
    {
        Map* map = m_source.map;
        const bool high = needs_high_precision();
        const bool read_directly = map != nullptr && map->is_bitmap_based();
        if (map != nullptr && !read_directly)
            m_source_cache = Zelk::SharedObjectRef<ColorBitmapCache>(new ColorBitmapCache(
                *map, m_source.point, source_options, source_scale_x, source_scale_y,
                get_last_settings().supersample_explicit_inputs, high, cell_a, p0, false,
                ColorBitmapCache::SAMPLING_BILINEAR));
        CacheStorage* storage = get_renderer().get_cache_storage();
        auto pass_cache = [&](BlurImplementation& pass, const BitmapCache::Size& wrap) {
            return Zelk::SharedObjectRef<ColorBitmapCache>(
                new ColorBitmapCache(storage, &BlurImplementation::fill_callback, &pass, pass_options, pass_scale_x,
                                     pass_scale_y, high, cell_b, wrap, false, ColorBitmapCache::SAMPLING_NEAREST));
        };
        auto bind_source = [&](BlurImplementation& pass) {
            if (read_directly)
                pass.set_input_map(map, m_source.point);
            else
                pass.set_input_cache(m_source_cache.get());
        };
        const BitmapCache::Size p1 = m_first.get_orientation() == BlurImplementation::ALONG_X ? p0 : BitmapCache::Size{};
        const BitmapCache::Size p2{p1.height, p1.width};
        if (m_first.is_pass_through())
        {
            // Only the second pass blurs: its work moves to the first pass, turned by a quarter.
            m_first.configure(passes, pass_scale_x, pass_scale_y, 0, 0, ry, angle + 90.0, limit);
            m_second.configure(passes, pass_scale_x, pass_scale_y, 0, 0, 0.0, 0.0, limit);
            bind_source(m_first);
            m_result_cache = pass_cache(m_first, p2);
        }
        else
        {
            bind_source(m_first);
            if (m_second.is_pass_through())
                m_result_cache = pass_cache(m_first, p1);
            else
            {
                m_intermediate_cache = pass_cache(m_first, p1);
                m_second.set_input_cache(m_intermediate_cache.get());
                m_result_cache = pass_cache(m_second, p2);
            }
        }
    }
    catch (...)
    {
        Zelk::DeferredException ignored;
        release_caches(ignored);
        throw;
    }

    const double sine = m_first.get_sine();
    const double cosine = m_first.get_cosine();
    if (m_first.is_pass_through() || m_second.is_pass_through())
    {
        m_transform_a = sine * s;
        m_transform_b = cosine * s;
    }
    else
    {
        m_transform_a = cosine * s;
        m_transform_b = -sine * s;
    }
}

// ---- Sampling ----

void BlurBase::read_pixel(double (&color)[4], int32_t x, int32_t y) const
{
    m_result_cache->get_color(color, x, y, false);
}

bool BlurBase::sample_blurred(SampleRecord& record, SamplingContext& context, uint64_t key)
{
    if ((m_first.is_pass_through() && m_second.is_pass_through()) || !m_result_cache)
    {
        m_source.sample(record, context, nullptr, key, m_generation >= 2);
        return true;
    }
    double wx = record.x, wy = record.y;
    wrap_point(wx, wy);
    const double u = m_transform_b * wx + m_transform_a * wy - 0.5;
    const double v = m_transform_b * wy - m_transform_a * wx - 0.5;
    if (!is_sample_point_valid(u, v))
    {
        record.red = 1.0;
        record.green = 0.0;
        record.blue = 1.0;
        record.alpha = 1.0;
        merge_choice(record, 1);
        return false;
    }
    const int32_t ix = Zelk::Math::floor_to_int(u);
    const int32_t iy = Zelk::Math::floor_to_int(v);
    const double fx = std::fabs(u - ix);
    const double fy = std::fabs(v - iy);
    const int32_t bx = ix - m_sample_offset[0];
    const int32_t by = iy - m_sample_offset[1];
    const double t = m_tolerance;
    double result[4];
    const bool centre_x = fx <= t || fx >= 1.0 - t;
    const bool centre_y = fy <= t || fy >= 1.0 - t;
    bool clamp_alpha_only = false;
    if (centre_x && centre_y)
    {
        read_pixel(result, bx + (fx >= 1.0 - t ? 1 : 0), by + (fy >= 1.0 - t ? 1 : 0));
    }
    else if (needs_derivative())
    {
        double weights[8];
        Utils::compute_bspline_weights(fx, fy, weights);
        double sum[4] = {0.0, 0.0, 0.0, 0.0};
        for (int r = 0; r < 4; ++r)
            for (int k = 0; k < 4; ++k)
            {
                double p[4];
                read_pixel(p, bx - 1 + k, by - 1 + r);
                for (int c = 0; c < 4; ++c)
                    sum[c] += p[c] * weights[k] * weights[4 + r];
            }
        for (int c = 0; c < 4; ++c)
            result[c] = sum[c];
        clamp_alpha_only = true;
    }
    else
    {
        double c00[4], c01[4], c11[4], c10[4];
        read_pixel(c00, bx, by);
        read_pixel(c01, bx, by + 1);
        read_pixel(c11, bx + 1, by + 1);
        read_pixel(c10, bx + 1, by);
        for (int c = 0; c < 4; ++c)
        {
            const double top = c00[c] + (c10[c] - c00[c]) * fx;
            const double bottom = c01[c] + (c11[c] - c01[c]) * fx;
            result[c] = top + (bottom - top) * fy;
        }
    }
    if (m_generation == 1)
        for (double& channel : result)
            channel = clamp_unit(channel);
    else if (clamp_alpha_only)
        result[3] = clamp_unit(result[3]);
    record.red = result[0];
    record.green = result[1];
    record.blue = result[2];
    record.alpha = result[3];
    return true;
}

} // namespace PVNLib
