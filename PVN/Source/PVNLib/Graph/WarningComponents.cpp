/*
 * Paints a warning sign analytically, sample by sample, from a disc and two rounded rectangles.
 * Initialization derives the centre from the output or seamless region size, and the geometry step
 * turns it into radii, rectangles and a bound. Sampling reads this state without changing it, so
 * the geometry must be in place first; until then just the background is painted. The two concrete
 * classes share all of this and differ in the background they pass in and in their class info.
 * Both are registered when the static objects at the end are initialized.
 */
#include "PVNLib/Graph/WarningComponents.h"

#include "PVNLib/Graph/ClassInfo.h"
#include "PVNLib/Graph/ComponentInterfaceDescription.h"
#include "PVNLib/Graph/ComponentRegistrar.h"

#include "Zelk_Core/Exception.h"
#include "Zelk_Core/Strings.h"

#include <algorithm>
#include <cmath>

namespace PVNLib
{

namespace
{

constexpr double EPSILON = 2.220446049250313e-16;
constexpr double HALF_PI = 1.5707963267948966;
const double SIGN_COLOR[4] = {1.0, 0.0, 0.0, 1.0};
const double OPAQUE_BACKGROUND[4] = {1.0, 1.0, 1.0, 1.0};
// Red with zero alpha: blending towards the sign colour then changes alpha alone, so the rim of
// the disc keeps its pure red.
const double TRANSPARENT_BACKGROUND[4] = {1.0, 0.0, 0.0, 0.0};

void set_color(SampleRecord& record, const double color[4])
{
    record.red = color[0];
    record.green = color[1];
    record.blue = color[2];
    record.alpha = color[3];
}

// from + (to - from) * t per channel.
void set_mixed(SampleRecord& record, const double from[4], const double to[4], double t)
{
    record.red = from[0] + (to[0] - from[0]) * t;
    record.green = from[1] + (to[1] - from[1]) * t;
    record.blue = from[2] + (to[2] - from[2]) * t;
    record.alpha = from[3] + (to[3] - from[3]) * t;
}

} // namespace

void RoundedRectangle::round_corners()
{
    // The four sides must be set before this call. A rectangle of 20 by 10 gets a radius of 5 and
    // a soft edge of 1.
    radius = 0.5 * std::min(right - left, bottom - top);
    soft_edge = 0.2 * radius;
}

double RoundedRectangle::get_coverage(double x, double y) const
{
    if (x < left - EPSILON || y < top - EPSILON || x >= right + EPSILON || y >= bottom + EPSILON)
        return 0.0;
    // Depth is the distance inward from the outline. For a 20 by 10 rectangle at the origin with
    // radius 5 and soft edge 1, the point (10, 0.5) is near no corner, has depth 0.5 and coverage
    // 0.5. The point (1, 1) lies about 5.66 from the corner centre (5, 5), so its depth is
    // negative and its coverage 0.
    double depth;
    const bool near_left = x <= left + radius + EPSILON;
    const bool near_right = x >= right - radius - EPSILON;
    const bool near_top = y <= top + radius + EPSILON;
    const bool near_bottom = y >= bottom - radius - EPSILON;
    // Corner squares in the order top left, top right, bottom left, bottom right.
    if (radius > 0.0 && (near_left || near_right) && (near_top || near_bottom))
    {
        // With a radius of half the smaller side, a point can be near two opposite sides only on
        // the middle line, where both centres coincide, so preferring left and top changes
        // nothing.
        const double cx = near_left ? left + radius : right - radius;
        const double cy = near_top ? top + radius : bottom - radius;
        depth = radius - std::hypot(x - cx, y - cy);
    }
    else
        depth = std::min({std::abs(x - left), std::abs(right - x), std::abs(y - top), std::abs(bottom - y)});
    if (depth < 0.0)
        return 0.0;
    if (depth > soft_edge)
        return 1.0;
    // Without a soft edge a point exactly on the outline counts as covered, and the division by
    // zero is avoided.
    return soft_edge == 0.0 ? 1.0 : depth / soft_edge;
}

WarningComponentBase::WarningComponentBase(ComponentManager* manager, const ComponentCreateParams& params)
    : Map(manager, params, ComponentInterfaceDescription())
{
    if (!params.is_service())
    {
        // The description is taken while the object is still intact, because the release comes
        // before the message is built.
        const std::wstring reference = Zelk::describe_object(this);
        try
        {
            // The destructor of this class does not run when its constructor throws, so the
            // release is done by hand. Exceptions from it are swallowed so that the caller gets
            // the ArgumentError below.
            release();
        }
        catch (...)
        {
        }
        throw Zelk::ArgumentError(
            Zelk::Strings::format(L"Only service instance for component %ls can be created.", reference.c_str()));
    }
}

WarningComponentBase::~WarningComponentBase()
{
    // The concrete destructors make this call too, so it runs twice per object: first while the
    // leaf's overrides are in effect, then at this level.
    prepare_destruction();
}

void WarningComponentBase::release()
{
    // Dropping the rectangles also resets the drawing state: sample_sign paints the plain
    // background without them, and the next initialize sees no bar and lays the sign out again.
    m_bar.reset();
    m_dot.reset();
    Map::release();
}

Perks WarningComponentBase::get_own_perks() const
{
    Perks perks{};
    // The layout follows the output or seamless region size, so the result depends on the image.
    perks[PERK_IMAGE_DEPENDENT] = 1;
    perks[PERK_BASE] = 1;
    return perks;
}

void WarningComponentBase::initialize(Renderer& renderer, const SampleFlowValues& flow_values)
{
    Map::initialize(renderer, flow_values);
    // The layout is kept while nothing has changed. The bar stands for both rectangles because
    // set_geometry assigns it after the dot.
    if (!is_changed() && m_bar)
        return;
    if (get_last_settings().seamless)
        set_geometry(0.5 * get_seamless_region_x(), 0.5 * get_seamless_region_y());
    else
        set_geometry(get_output_width() * 0.5 / get_sampling_scale(), get_output_height() * 0.5 / get_sampling_scale());
}

void WarningComponentBase::set_geometry(double center_x, double center_y)
{
    m_center[0] = center_x;
    m_center[1] = center_y;
    // The smaller half extent sets the size, so the disc stays round and fits in oblong images. If
    // it is 0, both radii are 0 and each sample gets the background.
    const double m = std::min(center_x, center_y);
    m_outer_radius = 0.8 * m;
    m_outer_radius2 = m_outer_radius * m_outer_radius;
    m_inner_radius = 0.95 * m_outer_radius;
    m_inner_radius2 = m_inner_radius * m_inner_radius;
    // The inner diameter is 10 u and is divided from top to bottom into gap 2/3 u, bar 6 u, gap
    // 2/3 u, dot 2 u, gap 2/3 u. For the centre (100, 50) the inner radius is 38 and u is 7.6; the
    // bar spans y 17.07 to 62.67 and the dot 67.73 to 82.93.
    const double u = 0.2 * m_inner_radius;

    auto dot = std::make_unique<RoundedRectangle>();
    dot->left = center_x - u;
    dot->right = center_x + u;
    dot->top = center_y + m_inner_radius - (8.0 / 3.0) * u;
    dot->bottom = dot->top + 2.0 * u;
    // The dot is a square of side 2 u, so its corner radius of u makes it a circle. The same
    // radius gives the bar half-round ends.
    dot->round_corners();
    auto bar = std::make_unique<RoundedRectangle>();
    bar->left = center_x - u;
    bar->right = center_x + u;
    bar->top = center_y - m_inner_radius + (2.0 / 3.0) * u;
    bar->bottom = bar->top + 1.2 * m_inner_radius;
    bar->round_corners();
    m_dot = std::move(dot);
    m_bar = std::move(bar);

    // The bound is the square with half side m around the centre, which leaves a margin around the
    // disc of radius 0.8 m.
    MapBound bound;
    bound.left = center_x - m;
    bound.top = center_y - m;
    bound.right = center_x + m;
    bound.bottom = center_y + m;
    bound.width = 2.0 * m;
    bound.height = 2.0 * m;
    bound.second[0] = 1;
    set_bound(bound);
}

void WarningComponentBase::sample_sign(SampleRecord& record, const double background[4]) const
{
    const double dx = record.x - m_center[0];
    const double dy = record.y - m_center[1];
    const double d2 = dx * dx + dy * dy;
    // 0 stands for pure background, 1 for solid red and 2 for a blend of both.
    uint32_t choice = 0;
    if (d2 >= m_outer_radius2 || !m_dot || !m_bar)
        set_color(record, background);
    else if (d2 > m_inner_radius2)
    {
        // Runs from 0 at the outer radius to 1 at the inner one, eased by a sine. Halfway through
        // the rim t is about 0.71. The branch is entered only when the radii differ, so the
        // divisor is not zero.
        const double t = std::sin((m_outer_radius - std::sqrt(d2)) / (m_outer_radius - m_inner_radius) * HALF_PI);
        set_mixed(record, background, SIGN_COLOR, t);
        choice = 2;
    }
    else
    {
        double coverage = m_dot->get_coverage(record.x, record.y);
        // Dot and bar are separated by a gap, so at most one of them covers a point. Comparing
        // with exactly 0.0 and 1.0 works because get_coverage returns these as literals.
        if (coverage == 0.0)
            coverage = m_bar->get_coverage(record.x, record.y);
        // Full coverage is the cut-out mark: the background shows through, and the choice stays 0
        // as outside the disc.
        if (coverage == 1.0)
            set_color(record, background);
        else if (coverage > 0.0)
        {
            set_mixed(record, SIGN_COLOR, background, std::sin(coverage * HALF_PI));
            choice = 2;
        }
        else
        {
            set_color(record, SIGN_COLOR);
            choice = 1;
        }
    }
    // Mixing the choice into the checksum tells solid, blended and background samples apart even
    // where their colours are close. Background samples keep the checksum they came with.
    if (choice != 0)
        record.checksum = merge_sample_checksum(record.checksum, get_checksum_salt() ^ choice);
}

WarningComponent::WarningComponent(ComponentManager* manager, const ComponentCreateParams& params)
    : WarningComponentBase(manager, params)
{
}

WarningComponent::~WarningComponent()
{
    prepare_destruction();
}

void WarningComponent::compute_sample(SampleRecord& record, SamplingContext& context, const MetadataStack* states,
                                      uint64_t caller_key)
{
    sample_sign(record, OPAQUE_BACKGROUND);
}

const ClassInfo& WarningComponent::get_class_info_static()
{
    // A function-local static is built on first use, so the info is available even to code that
    // runs during static initialization.
    static const ClassInfo info(L"Warning", L"Warning", L"ServiceComponents", PLACEMENT_NOT_LISTED, false,
                                CLASS_TYPE_MAP, CLASS_DOMAIN_NORMAL, 0, 0, 0, false);
    return info;
}

ComponentInterfaceDescription WarningComponent::get_class_interface_description()
{
    return ComponentInterfaceDescription();
}

void WarningComponent::create_component_schema(Serialization::Schema& item)
{
    throw Zelk::RuntimeError(L"Cannot create component schema for non-serializable component.");
}

void WarningComponent::create_preset_schema(Serialization::Schema& item)
{
    throw Zelk::RuntimeError(L"Preset schema is not supported.");
}

void WarningComponent::create_defaults_schema(Serialization::Schema& item)
{
    // Unlike the two schema functions above, this one forwards to the base class and does not
    // throw itself.
    FilterComponent::create_defaults_schema(item);
}

WarningComponentTransparent::WarningComponentTransparent(ComponentManager* manager, const ComponentCreateParams& params)
    : WarningComponentBase(manager, params)
{
}

WarningComponentTransparent::~WarningComponentTransparent()
{
    prepare_destruction();
}

void WarningComponentTransparent::compute_sample(SampleRecord& record, SamplingContext& context,
                                                 const MetadataStack* states, uint64_t caller_key)
{
    sample_sign(record, TRANSPARENT_BACKGROUND);
}

const ClassInfo& WarningComponentTransparent::get_class_info_static()
{
    static const ClassInfo info(L"TransparentWarning", L"TransparentWarning", L"ServiceComponents",
                                PLACEMENT_NOT_LISTED, false, CLASS_TYPE_MAP, CLASS_DOMAIN_NORMAL, 0, 0, 0, false);
    return info;
}

ComponentInterfaceDescription WarningComponentTransparent::get_class_interface_description()
{
    return ComponentInterfaceDescription();
}

void WarningComponentTransparent::create_component_schema(Serialization::Schema& item)
{
    throw Zelk::RuntimeError(L"Cannot create component schema for non-serializable component.");
}

void WarningComponentTransparent::create_preset_schema(Serialization::Schema& item)
{
    throw Zelk::RuntimeError(L"Preset schema is not supported.");
}

void WarningComponentTransparent::create_defaults_schema(Serialization::Schema& item)
{
    FilterComponent::create_defaults_schema(item);
}

namespace
{
// Registration is a side effect of initializing these constants, so the classes become known
// without an explicit call, provided this object file is linked in.
const bool warning_registered = ComponentRegistrar<WarningComponent>::register_class();
const bool transparent_warning_registered = ComponentRegistrar<WarningComponentTransparent>::register_class();
} // namespace

} // namespace PVNLib
