/*
 * Computes colours and greys at sample points, either from a placed image, with a constant while
 * none is loaded, or from the cached sample of an input map. On the image side initialize has to
 * run first: it fetches the image cache and builds the matrix that sample_image applies to a point
 * before it filters pixels. Two base classes hold the shared work, and the colour and grey classes
 * derived from them finish the record with alpha, clamping or averaging. The value setters notify
 * a change only when the value differs, and the next initialize then rebuilds the prepared
 * constant.
 */
#include "PVNLib/Graph/MapControlSamplingSources.h"

#include "PVNLib/Core/Remapper.h"
#include "PVNLib/DataExchange/DataExchange.h"
#include "PVNLib/DataExchange/DataExchangeStorageBase.h"
#include "PVNLib/Graph/ClassInfo.h"
#include "PVNLib/Graph/ComponentInterfaceDescription.h"
#include "PVNLib/Graph/ComponentRegistrar.h"
#include "PVNLib/Graph/GraphView.h"
#include "PVNLib/Graph/Renderer.h"
#include "PVNLib/Imaging/ImageBitmapCache.h"

#include "Zelk_Core/Exception.h"
#include "Zelk_Core/Strings.h"

#include <algorithm>
#include <cmath>

using Zelk::Strings::format;

namespace PVNLib
{

namespace
{

ClassInfo make_service_class_info(const wchar_t* class_name)
{
    return ClassInfo(class_name, class_name, L"ServiceComponents", PLACEMENT_NOT_LISTED, false, CLASS_TYPE_MAP,
                     CLASS_DOMAIN_NORMAL, 0, 0, 0, false);
}

// Refuses a component that is not a service instance; the half-built component is released first.
void check_service_instance(Map& component, const ComponentCreateParams& params)
{
    if (params.is_service())
        return;
    // The description is taken while the component is still whole. Release is called by hand
    // because the check runs inside a constructor: when that throws, the destructor of the class
    // under construction never runs. Errors from release are swallowed so that the caller gets the
    // ArgumentError.
    const std::wstring reference = Zelk::describe_object(&component);
    try
    {
        component.release();
    }
    catch (...)
    {
    }
    throw Zelk::ArgumentError(format(L"Only service instance of component %ls can be created.", reference.c_str()));
}

void set_record_color(SampleRecord& record, const RGBAColor& color)
{
    record.red = color.r;
    record.green = color.g;
    record.blue = color.b;
    record.alpha = color.a;
}

// Alpha becomes 1 because callers have already multiplied it into the grey or pass a plain
// constant. The checksum is left alone.
void set_record_grey(SampleRecord& record, double grey)
{
    record.red = grey;
    record.green = grey;
    record.blue = grey;
    record.alpha = 1.0;
}

void clamp_record(SampleRecord& record)
{
    record.red = Remapper::clamp_unit(record.red);
    record.green = Remapper::clamp_unit(record.green);
    record.blue = Remapper::clamp_unit(record.blue);
    record.alpha = Remapper::clamp_unit(record.alpha);
}

// Smallest determinant of an invertible image-space transform.
constexpr double TRANSFORM_EPSILON = 2.220446049250313e-16;
// Untiled images are read in [-eps, 1 + eps) on both axes.
constexpr double EDGE_EPSILON = 2.220446049250313e-16;
// Pixel coordinates at least this far away cannot be read.
constexpr double PIXEL_LIMIT = 1e7;

// Compared with the result of get_tiling_mode. A mode other than these two is read as tiled
// without mirroring: sample_image skips the edge test and passes mirror = false.
enum TilingMode : int32_t
{
    TILING_NONE = 0,
    TILING_MIRROR = 2,
};

// Uniform cubic B-spline weights for a fraction t.
void bspline_weights(double t, double (&w)[4])
{
    // The weights belong to the pixels at offsets -1, 0, 1 and 2 from the floor pixel and sum to
    // 1, so a flat area keeps its colour. For t = 0 they are 1/6, 4/6, 1/6 and 0; for t = 0.5 they
    // are 1/48, 23/48, 23/48 and 1/48.
    const double t2 = t * t;
    const double t3 = t2 * t;
    const double u = 1.0 - t;
    w[0] = u * u * u / 6.0;
    w[1] = (3.0 * t3 - 6.0 * t2 + 4.0) / 6.0;
    w[2] = (-3.0 * t3 + 3.0 * t2 + 3.0 * t + 1.0) / 6.0;
    w[3] = t3 / 6.0;
}

} // namespace

// ---- Image sources ----

MapControlImageSource::MapControlImageSource(ComponentManager* manager, const ComponentCreateParams& params)
    : Map(manager, params, ComponentInterfaceDescription())
{
    check_service_instance(*this, params);
}

MapControlImageSource::~MapControlImageSource()
{
    // The derived classes call this in their own destructors too, so it runs more than once per
    // object and has to bear that. The most derived call comes first, while that class's members
    // still exist.
    prepare_destruction();
}

void MapControlImageSource::release()
{
    // The image cache is let go before the base class, and an exception from the first step is
    // held back until Map::release has run too.
    Zelk::DeferredException deferred;
    deferred.run([&] { m_image_cache.reset(); });
    deferred.run([&] { Map::release(); });
    deferred.raise_if_any();
}

void MapControlImageSource::forget_image()
{
    // With the exchange pointer null, the unchanged test in initialize cannot succeed, so the next
    // loaded image goes through the full set-up. Dropping the bound makes has_bound answer false
    // while no image is there.
    m_image_cache.reset();
    m_image_exchange = nullptr;
    m_image_revision = 0;
    reset_bound();
}

void MapControlImageSource::initialize(Renderer& renderer, const SampleFlowValues& flow_values)
{
    Map::initialize(renderer, flow_values);
    if (is_changed())
        m_derivative = needs_derivative();
    const MapControlImageSettings& settings = get_image_settings();
    if (!settings.is_image_loaded())
    {
        if (is_changed())
            forget_image();
        return;
    }

    DataExchange& exchange = *renderer.get_input_data_storage().get_data_exchange(settings.get_input_image());
    Zelk::SharedObjectRef<ImageBitmapCache> cache = exchange.get_working_image_cache();
    const int32_t revision = exchange.get_image_revision();
    // Same exchange, same cache and nothing marked changed: only the revision can still differ. An
    // equal one means the transform, gamma and bound of the last run still hold, so the work is
    // skipped.
    if (&exchange == m_image_exchange && cache == m_image_cache && !is_changed())
    {
        if (revision == m_image_revision)
            return;
        // The same cache holds a new image: prepare could not see it, so initialise again as changed.
        initialize_again_as_changed(renderer, flow_values, L"Unnoticed image data exchange change",
                                    "PVN/Source/PVNLib/MapControlSamplingSources");
        // The component was not marked changed at the top of this method, so the flag was not
        // refreshed there.
        m_derivative = needs_derivative();
    }

    int32_t image_width = 0;
    int32_t image_height = 0;
    exchange.get_working_image_size(image_width, image_height);
    const double iw = image_width;
    const double ih = image_height;
    const double output_width = get_output_width();
    const double output_height = get_output_height();
    const double k = get_sampling_scale();
    const double m = std::min(output_width, output_height);
    // k is pixels per sample unit and m the shorter output side in pixels, so s turns sample units
    // into viewport units. With a 2000 x 1000 output and k = 500, m is 1000 and s is 0.5.
    const double s = k / m;
    m_image_width = iw;
    m_image_height = ih;
    // Measured against the fraction of an image pixel and growing with the sampling scale: k =
    // 1000 gives 1e-7. It absorbs rounding in the transform, so that sample_image still recognises
    // points meant for a pixel centre.
    m_snap_tolerance = 1e-10 * k;
    m_image_exchange = &exchange;
    m_image_cache = cache;
    m_hdr_image = exchange.is_hdr_image();
    m_gamma = exchange.get_gamma();
    m_image_revision = revision;
    const ImagePlacement& placement = settings.get_placement();

    MapBound placed;
    // The placement works in viewport units, so image and output are both divided by the shorter
    // output side. An image of 500 x 250 on a 2000 x 1000 output becomes 0.5 x 0.25 inside 2 x 1.
    placed.width = iw / m;
    placed.height = ih / m;
    placed.first[0] = placement.get_horizontal_anchor();
    placed.first[1] = placement.get_vertical_anchor();
    placed.second[0] = placement.get_placement_mode();
    placed.second[1] = placement.get_tiling_mode();
    const PlacementMatrix viewport = compute_placement_transform(placed, output_width / m, output_height / m);

    // Sample units to viewport units (the shorter output side is 1), then the placement.
    PlacementMatrix t = viewport;
    // Points are row vectors, (x, y, 1) times the matrix, so only rows 0 and 1, which multiply x
    // and y, take the scale. Row 2 is the offset, already in image coordinates, and scaling it
    // would shift the image.
    for (int row = 0; row < 2; ++row)
        for (int column = 0; column < 3; ++column)
            t.m[row][column] *= s;
    const auto& a = t.m;
    const double c00 = a[1][1] * a[2][2] - a[1][2] * a[2][1];
    const double c01 = a[1][2] * a[2][0] - a[1][0] * a[2][2];
    const double c02 = a[1][0] * a[2][1] - a[1][1] * a[2][0];
    const double det = a[0][0] * c00 + a[0][1] * c01 + a[0][2] * c02;
    // A transform that cannot be inverted leaves the transform and the bound as they were.
    if (std::abs(det) <= TRANSFORM_EPSILON)
        throw Zelk::StateError(format(L"Unable to invert image-space tranform for the component '%ls'(%ls)",
                                      get_name().c_str(), get_class_info().get_class_name().c_str()));
    double inverse[3][3];
    inverse[0][0] = c00 / det;
    inverse[1][0] = c01 / det;
    inverse[2][0] = c02 / det;
    inverse[0][1] = (a[0][2] * a[2][1] - a[0][1] * a[2][2]) / det;
    inverse[1][1] = (a[0][0] * a[2][2] - a[0][2] * a[2][0]) / det;
    inverse[2][1] = (a[0][1] * a[2][0] - a[0][0] * a[2][1]) / det;
    inverse[0][2] = (a[0][1] * a[1][2] - a[0][2] * a[1][1]) / det;
    inverse[1][2] = (a[0][2] * a[1][0] - a[0][0] * a[1][2]) / det;
    inverse[2][2] = (a[0][0] * a[1][1] - a[0][1] * a[1][0]) / det;

    m_transform = t;

    // The bound: the sample points of image coordinates (0, 0) and (1, 1), the image size in sample units
    // and the placement.
    MapBound bound;
    bound.left = inverse[2][0];
    bound.top = inverse[2][1];
    bound.right = inverse[0][0] + inverse[1][0] + inverse[2][0];
    bound.bottom = inverse[0][1] + inverse[1][1] + inverse[2][1];
    bound.width = iw / k;
    bound.height = ih / k;
    bound.first[0] = placed.first[0];
    bound.first[1] = placed.first[1];
    bound.second[0] = placed.second[0];
    bound.second[1] = placed.second[1];
    set_bound(bound);
}

void MapControlImageSource::bind_sampling_context(SamplingContext& context)
{
    Map::bind_sampling_context(context);
    if (m_image_cache)
        m_image_cache->set_execution_context(&get_renderer().get_execution_context());
}

void MapControlImageSource::unbind_sampling_context(SamplingContext& context)
{
    Map::unbind_sampling_context(context);
    if (m_image_cache)
    {
        m_image_cache->reset_execution_context();
        m_image_cache->release_current_cell();
    }
}

void MapControlImageSource::read_pixel(double color[4], int32_t column, int32_t row, bool mirror) const
{
    m_image_cache->get_color(color, column, row, mirror);
}

bool MapControlImageSource::sample_image(SampleRecord& record) const
{
    const auto& t = m_transform.m;
    const double u = record.x * t[0][0] + record.y * t[1][0] + t[2][0];
    const double v = record.x * t[0][1] + record.y * t[1][1] + t[2][1];
    const int32_t tiling = get_image_settings().get_placement().get_tiling_mode();
    const bool mirror = tiling == TILING_MIRROR;
    // 1.0 + EDGE_EPSILON is the next double above 1, so u = 1.0 itself still counts as inside.
    // Written as a negated range, the test also catches NaN, and the result is transparent black.
    if (tiling == TILING_NONE &&
        !(u >= -EDGE_EPSILON && u < 1.0 + EDGE_EPSILON && v >= -EDGE_EPSILON && v < 1.0 + EDGE_EPSILON))
    {
        record.red = record.green = record.blue = record.alpha = 0.0;
        // The plain salt here and salt ^ 1 below keep the two failed outcomes apart in the
        // checksum; a successful read merges nothing.
        record.checksum = merge_sample_checksum(record.checksum, get_checksum_salt());
        return false;
    }

    // After the half-pixel shift, pixel centres lie at whole coordinates. For width 100, u = 0.005
    // gives px = 0, the centre of column 0, and u = 0 gives -0.5, halfway to column -1.
    const double px = u * m_image_width - 0.5;
    const double py = v * m_image_height - 0.5;
    // Must come before the casts below: converting a double outside the int32_t range is
    // undefined, and 1e7 leaves room for the neighbour offsets. NaN fails the test too. Such
    // points come out opaque magenta.
    if (!(std::abs(px) < PIXEL_LIMIT && std::abs(py) < PIXEL_LIMIT))
    {
        record.red = 1.0;
        record.green = 0.0;
        record.blue = 1.0;
        record.alpha = 1.0;
        record.checksum = merge_sample_checksum(record.checksum, get_checksum_salt() ^ 1u);
        return false;
    }

    const double fx_floor = std::floor(px);
    const double fy_floor = std::floor(py);
    const auto ix = static_cast<int32_t>(fx_floor);
    const auto iy = static_cast<int32_t>(fy_floor);
    const double fx = px - fx_floor;
    const double fy = py - fy_floor;
    const double tolerance = m_snap_tolerance;
    // A fraction near 1 counts as well, because rounding can put a point just under the next
    // centre: px = -1e-20 has floor -1 and fx = 1.0, and the read then takes column 0.
    const bool snap_x = fx <= tolerance || fx >= 1.0 - tolerance;
    const bool snap_y = fy <= tolerance || fy >= 1.0 - tolerance;
    double color[4];
    // Both axes must be on a centre. The pixel is then returned unfiltered from a single read, and
    // as this test comes first, that holds for the derivative case also.
    if (snap_x && snap_y)
    {
        read_pixel(color, fx <= tolerance ? ix : ix + 1, fy <= tolerance ? iy : iy + 1, mirror);
    }
    else if (m_derivative)
    {
        // Smooth reads where derivatives are taken downstream: cubic B-spline over 4 x 4 pixels.
        double wx[4];
        double wy[4];
        bspline_weights(fx, wx);
        bspline_weights(fy, wy);
        color[0] = color[1] = color[2] = color[3] = 0.0;
        for (int i = 0; i < 4; ++i)
            for (int j = 0; j < 4; ++j)
            {
                double pixel[4];
                // The block runs from ix - 1 to ix + 2 and can leave the image: at u = 0, where ix
                // is -1, it starts at column -2, and at u = 1 it ends two columns past the last
                // one. The coordinates go to the cache as they are.
                read_pixel(pixel, ix - 1 + j, iy - 1 + i, mirror);
                const double w = wx[j] * wy[i];
                for (int c = 0; c < 4; ++c)
                    color[c] += w * pixel[c];
            }
    }
    else
    {
        double p00[4];
        double p10[4];
        double p01[4];
        double p11[4];
        read_pixel(p00, ix, iy, mirror);
        read_pixel(p10, ix + 1, iy, mirror);
        read_pixel(p01, ix, iy + 1, mirror);
        read_pixel(p11, ix + 1, iy + 1, mirror);
        for (int c = 0; c < 4; ++c)
        {
            const double row0 = p00[c] + (p10[c] - p00[c]) * fx;
            const double row1 = p01[c] + (p11[c] - p01[c]) * fx;
            color[c] = row0 + (row1 - row0) * fy;
        }
    }
    record.red = color[0];
    record.green = color[1];
    record.blue = color[2];
    record.alpha = color[3];
    return true;
}

Perks MapControlImageSource::get_own_perks() const
{
    const MapControlImageSettings& settings = get_image_settings();
    Perks perks{};
    perks[PERK_INPUT_IMAGE_LOADED] = settings.is_image_loaded() ? 1 : 0;
    perks[PERK_IMAGE_DEPENDENT] = settings.is_external_images_enabled() ? 1 : 0;
    perks[PERK_BASE] = 1;
    return perks;
}

ColorMapControlImageSource::ColorMapControlImageSource(ComponentManager* manager, const ComponentCreateParams& params)
    : MapControlImageSource(manager, params)
{
    m_value.set_color(0.0, 0.0, 0.0, 0.0);
}

ColorMapControlImageSource::~ColorMapControlImageSource()
{
    prepare_destruction();
}

void ColorMapControlImageSource::set_value(const ColorMapControlValue& value)
{
    if (value == m_value)
        return;
    m_value = value;
    notify_changed(nullptr);
}

void ColorMapControlImageSource::initialize(Renderer& renderer, const SampleFlowValues& flow_values)
{
    MapControlImageSource::initialize(renderer, flow_values);
    // Asked after the base call, because the base marks the component changed when it finds a new
    // image revision under the same cache.
    if (!is_changed())
        return;
    m_prepared_color = prepare_color();
}

RGBAColor ColorMapControlImageSource::prepare_color() const
{
    RGBAColor color = m_value.get_color();
    if (!m_value.is_alpha_enabled())
        color.a = 1.0;
    if (!m_value.get_settings().is_hdr_enabled())
        color = {Remapper::clamp_unit(color.r), Remapper::clamp_unit(color.g), Remapper::clamp_unit(color.b),
                 Remapper::clamp_unit(color.a)};
    return color;
}

void ColorMapControlImageSource::compute_sample(SampleRecord& record, SamplingContext&, const MetadataStack*, uint64_t)
{
    if (!m_value.get_settings().is_image_loaded())
    {
        set_record_color(record, m_prepared_color);
        return;
    }
    // A point off the image keeps the colour the read gave it.
    if (!sample_image(record))
        return;
    // Reached only for points on the image, so the forced alpha does not turn the transparent
    // surroundings opaque.
    if (!m_value.is_alpha_enabled())
        record.alpha = 1.0;
    if (!m_value.get_settings().is_hdr_enabled())
        clamp_record(record);
}

const ClassInfo& ColorMapControlImageSource::get_class_info_static()
{
    static const ClassInfo info = make_service_class_info(L"ColorMapControlImageSource");
    return info;
}

void MapControlImageSource::create_component_schema(Serialization::Schema& item)
{
    throw Zelk::RuntimeError(L"Cannot create component schema for the non-serializable component.");
}

void MapControlSampleSource::create_component_schema(Serialization::Schema& item)
{
    throw Zelk::RuntimeError(L"Cannot create component schema for the non-serializable component.");
}

ComponentInterfaceDescription ColorMapControlImageSource::get_class_interface_description()
{
    return ComponentInterfaceDescription();
}

GrayscaleMapControlImageSource::GrayscaleMapControlImageSource(ComponentManager* manager,
                                                               const ComponentCreateParams& params)
    : MapControlImageSource(manager, params)
{
}

GrayscaleMapControlImageSource::~GrayscaleMapControlImageSource()
{
    prepare_destruction();
}

void GrayscaleMapControlImageSource::set_value(const GrayscaleMapControlValue& value)
{
    if (&value == &m_value || value == m_value)
        return;
    m_value = value;
    notify_changed(nullptr);
}

void GrayscaleMapControlImageSource::initialize(Renderer& renderer, const SampleFlowValues& flow_values)
{
    MapControlImageSource::initialize(renderer, flow_values);
    if (!is_changed())
        return;
    m_prepared_grey = prepare_grey();
}

double GrayscaleMapControlImageSource::prepare_grey() const
{
    const double grey = m_value.get_value();
    return m_value.get_settings().is_hdr_enabled() ? grey : Remapper::clamp_unit(grey);
}

void GrayscaleMapControlImageSource::compute_sample(SampleRecord& record, SamplingContext&, const MetadataStack*,
                                                    uint64_t)
{
    if (!m_value.get_settings().is_image_loaded())
    {
        set_record_grey(record, m_prepared_grey);
        return;
    }
    if (sample_image(record))
    {
        if (is_hdr_image())
        {
            // HDR pictures are read back through the exchange's gamma, the sign kept.
            const double gamma = get_image_gamma();
            // std::pow of a negative base with a fractional exponent is NaN, so the magnitude is
            // raised and the sign put back: with gamma 2, -0.5 becomes -0.25. Alpha is left out,
            // and the clamp comes afterwards, on the converted values.
            for (double* channel : {&record.red, &record.green, &record.blue})
                *channel = *channel > 0.0 ? std::pow(std::abs(*channel), gamma) : -std::pow(std::abs(*channel), gamma);
        }
        if (!m_value.get_settings().is_hdr_enabled())
            clamp_record(record);
    }
    // Off the image the read's colour averages too: 0 outside an untiled image, 2/3 where it cannot be read.
    set_record_grey(record, (record.red + record.green + record.blue) * record.alpha / 3.0);
}

const ClassInfo& GrayscaleMapControlImageSource::get_class_info_static()
{
    static const ClassInfo info = make_service_class_info(L"GrayscaleMapControlImageSource");
    return info;
}

ComponentInterfaceDescription GrayscaleMapControlImageSource::get_class_interface_description()
{
    return ComponentInterfaceDescription();
}

// ---- Sample sources ----

MapControlSampleSource::MapControlSampleSource(ComponentManager* manager, const ComponentCreateParams& params)
    : Map(manager, params, ComponentInterfaceDescription())
{
    check_service_instance(*this, params);
}

MapControlSampleSource::~MapControlSampleSource()
{
    prepare_destruction();
}

void MapControlSampleSource::set_hdr(bool hdr)
{
    if (hdr == m_hdr)
        return;
    m_hdr = hdr;
    notify_changed(nullptr);
}

bool MapControlSampleSource::set_input(Map* input)
{
    // Nothing is notified here: the result tells the caller whether the input or its content moved
    // on. The change counter is kept with the pointer, so the same map going from counter 7 to 8
    // also answers true. A null input counts as revision 0.
    const uint32_t revision = input != nullptr ? input->get_change_counter() : 0;
    const bool changed = input != m_input || revision != m_input_revision;
    m_input = input;
    m_input_revision = revision;
    return changed;
}

Map& MapControlSampleSource::get_input() const
{
    if (m_input == nullptr)
        throw Zelk::StateError(format(L"Map input component is not initialized for the component %ls (%ls)",
                                      get_name().c_str(), Zelk::describe_object(this).c_str()));
    return *m_input;
}

Perks MapControlSampleSource::collect_perks(PerksMemo& memo) const
{
    // This component's own non-zero perks win and the input fills only the zero ones: own 1, 0, 0
    // with input 2, 0, 3 gives 1, 0, 3.
    Perks perks = get_own_perks();
    if (m_input == nullptr)
        return perks;
    const Perks& input = m_input->get_perks(memo);
    for (size_t i = 0; i < PERKS_COUNT; ++i)
        if (perks[i] == 0)
            perks[i] = input[i];
    return perks;
}

void MapControlSampleSource::initialize(Renderer& renderer, const SampleFlowValues& flow_values)
{
    Map::initialize(renderer, flow_values);
    // Called for its exception: a missing input stops here, and sample_input later uses m_input
    // without a test.
    get_input();
}

void MapControlSampleSource::add_to_graph(GraphView& graph)
{
    Map::add_to_graph(graph);
    // The base was constructed with an empty interface description, so the link to the input is
    // reported here by hand. With no input this throws.
    graph.add_flow(&get_input(), nullptr, this);
}

void MapControlSampleSource::collect_samplable_components(std::vector<SamplableComponent*>& components)
{
    // A component already in the list is not entered again, however many paths lead to it. The
    // input is collected before this component takes its turn.
    if (std::find(components.begin(), components.end(), this) != components.end())
        return;
    if (m_input != nullptr)
        m_input->collect_samplable_components(components);
    Map::collect_samplable_components(components);
}

bool MapControlSampleSource::is_bitmap_based_upstream() const
{
    if (m_input != nullptr && m_input->is_bitmap_based_upstream())
        return true;
    return Map::is_bitmap_based_upstream();
}

bool MapControlSampleSource::can_generate_bounds(const MapBound& bound) const
{
    // This and the next three queries forward to the input, so the bound seen here is the input's;
    // the base's own bound answers only without an input.
    return m_input != nullptr ? m_input->can_generate_bounds(bound) : Map::can_generate_bounds(bound);
}

bool MapControlSampleSource::generate_bound() const
{
    return m_input != nullptr ? m_input->generate_bound() : Map::generate_bound();
}

bool MapControlSampleSource::has_bound() const
{
    return m_input != nullptr ? m_input->has_bound() : Map::has_bound();
}

const MapBound& MapControlSampleSource::get_bound() const
{
    return m_input != nullptr ? m_input->get_bound() : Map::get_bound();
}

void MapControlSampleSource::sample_input(SampleRecord& record, SamplingContext& context, const MetadataStack* states,
                                          uint64_t caller_key) const
{
    // Reads through the input's per-thread cache under the caller's own key. The record's x and y
    // choose the point, its colour is overwritten and the entry's checksum is merged in. HDR takes
    // the unclamped colour.
    if (m_hdr)
        m_input->sample_hdr_cached(record, context, states, caller_key);
    else
        m_input->sample_cached(record, context, states, caller_key);
}

ColorMapControlSampleSource::ColorMapControlSampleSource(ComponentManager* manager, const ComponentCreateParams& params)
    : MapControlSampleSource(manager, params)
{
}

ColorMapControlSampleSource::~ColorMapControlSampleSource()
{
    prepare_destruction();
}

void ColorMapControlSampleSource::set_alpha_enabled(bool enabled)
{
    if (enabled == m_alpha_enabled)
        return;
    m_alpha_enabled = enabled;
    notify_changed(nullptr);
}

void ColorMapControlSampleSource::compute_sample(SampleRecord& record, SamplingContext& context,
                                                 const MetadataStack* states, uint64_t caller_key)
{
    sample_input(record, context, states, caller_key);
    if (!m_alpha_enabled)
        record.alpha = 1.0;
}

const ClassInfo& ColorMapControlSampleSource::get_class_info_static()
{
    static const ClassInfo info = make_service_class_info(L"ColorMapControlSampleSource");
    return info;
}

ComponentInterfaceDescription ColorMapControlSampleSource::get_class_interface_description()
{
    return ComponentInterfaceDescription();
}

GrayscaleMapControlSampleSource::GrayscaleMapControlSampleSource(ComponentManager* manager,
                                                                 const ComponentCreateParams& params)
    : MapControlSampleSource(manager, params)
{
}

GrayscaleMapControlSampleSource::~GrayscaleMapControlSampleSource()
{
    prepare_destruction();
}

void GrayscaleMapControlSampleSource::compute_sample(SampleRecord& record, SamplingContext& context,
                                                     const MetadataStack* states, uint64_t caller_key)
{
    sample_input(record, context, states, caller_key);
    // Alpha weights the average: (1, 0.5, 0) with alpha 0.5 gives 1.5 * 0.5 / 3 = 0.25.
    set_record_grey(record, (record.red + record.green + record.blue) * record.alpha / 3.0);
}

const ClassInfo& GrayscaleMapControlSampleSource::get_class_info_static()
{
    static const ClassInfo info = make_service_class_info(L"GrayscaleMapControlSampleSource");
    return info;
}

ComponentInterfaceDescription GrayscaleMapControlSampleSource::get_class_interface_description()
{
    return ComponentInterfaceDescription();
}

namespace
{
// Exists for its initialiser, which registers the classes during static initialisation. The &&
// stops at the first registration that returns false, leaving the later classes unregistered.
const bool registered = ComponentRegistrar<ColorMapControlImageSource>::register_class() &&
                        ComponentRegistrar<GrayscaleMapControlImageSource>::register_class() &&
                        ComponentRegistrar<ColorMapControlSampleSource>::register_class() &&
                        ComponentRegistrar<GrayscaleMapControlSampleSource>::register_class();
}

} // namespace PVNLib
