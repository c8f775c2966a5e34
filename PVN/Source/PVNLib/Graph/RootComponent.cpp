/*
 * Computes a filter's colour at a sample point, or the separate channels an export asks for, for
 * three filter types: 0 a plain colour, 1 a lit surface, 2 a physically based one. initialize()
 * has to run before sampling: it takes the source image and mask, refreshes the inputs, prepares
 * shading, normal cache and occlusion, and stores the channels layout. compute_sample() then gives
 * one channel per record and sample_multichannel() several per point; both end in compositing with
 * the source and clipping. Change flags raised by setters and input changes are consumed and
 * cleared in initialize_shading(). Sampling goes by m_type_in_force, the copy of m_filter_type
 * taken at initialisation.
 */
#include "PVNLib/Graph/RootComponent.h"

#include "PVNLib/Core/Serialization.h"
#include "PVNLib/Core/Utils.h"
#include "PVNLib/DataExchange/DataExchange.h"
#include "PVNLib/DataExchange/MainEnvironmentStorage.h"
#include "PVNLib/Graph/ColorBitmapCache.h"
#include "PVNLib/Graph/ComponentInterface.h"
#include "PVNLib/Graph/ComponentInterfaceDescription.h"
#include "PVNLib/Graph/ComponentManager.h"
#include "PVNLib/Graph/ComponentRegistrar.h"
#include "PVNLib/Graph/ConnectionPoints/ColorConnectionPoint.h"
#include "PVNLib/Graph/ConnectionPoints/GrayscaleConnectionPoint.h"
#include "PVNLib/Graph/ImageSizeComponents.h"
#include "PVNLib/Graph/PixelPositionComponents.h"
#include "PVNLib/Graph/Renderer.h"
#include "PVNLib/Imaging/ImageBitmapCache.h"
#include "PVNLib/Imaging/MaskBitmapCache.h"
#include "PVNLib/Imaging/RenderingBlock.h"

#include "Zelk_Core/CheckAtCaller.h"
#include "Zelk_Core/Exception.h"
#include "Zelk_Core/Math.h"
#include "Zelk_Core/Strings.h"

#include <algorithm>
#include <cmath>

using namespace PVNLib::Serialization;

namespace PVNLib
{

using Zelk::Strings::format;

namespace
{

// The source name that the root component's consistency checks give in their messages.
constexpr const char* root_check_source = "PVN/Source/PVNLib/RootComponent";

// A stored mode beyond the known ones weights every pixel 0: the source shows through unchanged.
bool is_known_blending(ResultBlendingMode mode)
{
    // The enum has a fixed underlying type, so a number outside 0..3 is a value it can legally
    // hold. The test relies on own_rule and weighted_over being the lowest and highest modes; a
    // mode added beyond them has to widen it.
    return mode >= ResultBlendingMode::own_rule && mode <= ResultBlendingMode::weighted_over;
}

// Converts between the degrees kept in stored settings and the radians of the trigonometric
// functions.
constexpr double PI = 3.141592653589793;
constexpr uint32_t FILTER_TYPE_ATTRIBUTES = 0x26;
constexpr uint32_t ADVANCED_ATTRIBUTES = 0x20;

// Indexed by the filter type, in the same order as INPUTS_OF_TYPE and the type names.
// get_property() checks the range before it indexes.
const wchar_t* const FILTER_TYPE_COMMENTS[3] = {
    L"- Produces 2D textures and effects\n- No Lighting Tab in Filter Controls\n- Most Render Channels are disabled",
    L"- This filter type is obsolete\n- (supported for compatibility)\n- Use PBR Surface instead",
    L"- Produces realistic surfaces\n- Uses physically based rendering\n- Can export textures for Unity and UE4",
};

// The inputs shown for each filter type, indexed by the type. set_filter_type() hides whatever is
// visible and then shows this row, so an input missing here stays hidden in that type. Each name
// has to exist in get_class_interface_description(), because the point looked up by it is used
// directly.
const std::vector<const wchar_t*> INPUTS_OF_TYPE[3] = {
    {L"Source"},
    {L"SurfaceColor", L"Height", L"Reflectivity", L"ReflectionBlur", L"Metallic"},
    {L"PBRAlbedo", L"PBRMetallic", L"PBRRoughness", L"PBRHeight", L"PBREmission", L"PBRSurfaceHeight"},
};

// Classes of the image-size slaves, in the order of the slave counts.
const wchar_t* const IMAGE_SIZE_CLASSES[4] = {L"ImageWidth", L"ImageHeight", L"PixelX", L"PixelY"};

// Declares the shape that write_real(), write_unsigned() and write_bool() produce and value_of()
// reads: a named child item with one required parameter called "value". The mode applies to the
// child item, so an optional item still needs its value once it is present.
void add_value(Schema& parent, const wchar_t* name, uint32_t mode, uint32_t type)
{
    parent.add_item(name, mode).add_parameter(L"value", type, PARAMETER_REQUIRED);
}

// Unlike add_value(), the three numbers sit directly on the item, under the given names.
// write_triple() writes colours and axes in this form.
void add_triple(Schema& parent, const wchar_t* name, uint32_t mode, const wchar_t* a, const wchar_t* b,
                const wchar_t* c)
{
    Schema& item = parent.add_item(name, mode);
    item.add_parameter(a, TYPE_REAL, PARAMETER_REQUIRED);
    item.add_parameter(b, TYPE_REAL, PARAMETER_REQUIRED);
    item.add_parameter(c, TYPE_REAL, PARAMETER_REQUIRED);
}

// The block is unique but not marked as required, whereas each value inside it is. Names and types
// have to stay in step with read_occlusion_settings() and write_occlusion_settings().
void add_occlusion_settings(Schema& parent, const wchar_t* name)
{
    Schema& item = parent.add_item(name, ITEM_UNIQUE);
    add_value(item, L"RayDirections", ITEM_REQUIRED_UNIQUE, TYPE_UNSIGNED);
    add_value(item, L"TraceDistance", ITEM_REQUIRED_UNIQUE, TYPE_REAL);
    add_value(item, L"RayJittering", ITEM_REQUIRED_UNIQUE, TYPE_BOOLEAN);
    add_value(item, L"RayBounce", ITEM_REQUIRED_UNIQUE, TYPE_BOOLEAN);
    add_value(item, L"AvoidStreaks", ITEM_REQUIRED_UNIQUE, TYPE_BOOLEAN);
    add_value(item, L"DirectSamples", ITEM_REQUIRED_UNIQUE, TYPE_UNSIGNED);
    add_value(item, L"ROQuality", ITEM_REQUIRED_UNIQUE, TYPE_UNSIGNED);
}

// Expects the child to be there: callers test has_item() first for the values that the schema
// leaves optional, such as Advanced or PBRElevation.
const DataParameter& value_of(const DataItem& item, const wchar_t* name)
{
    return item.get_item(name).get_parameter(L"value");
}

double real_of(const DataItem& item, const wchar_t* name)
{
    return value_of(item, name).get_real();
}

uint32_t unsigned_of(const DataItem& item, const wchar_t* name)
{
    return value_of(item, name).get_unsigned();
}

bool bool_of(const DataItem& item, const wchar_t* name)
{
    return value_of(item, name).get_boolean();
}

// The parameter type written here and in the two writers below has to be the one that add_value()
// declared for the same name, since the readers fetch each value by that type.
void write_real(DataItem& item, const wchar_t* name, double value)
{
    item.add_unique_item(name).add_parameter(TYPE_REAL, L"value").set_real(value);
}

void write_unsigned(DataItem& item, const wchar_t* name, uint32_t value)
{
    item.add_unique_item(name).add_parameter(TYPE_UNSIGNED, L"value").set_unsigned(value);
}

void write_bool(DataItem& item, const wchar_t* name, bool value)
{
    item.add_unique_item(name).add_parameter(TYPE_BOOLEAN, L"value").set_boolean(value);
}

void write_triple(DataItem& item, const wchar_t* a, const wchar_t* b, const wchar_t* c, double x, double y, double z)
{
    item.add_parameter(TYPE_REAL, a).set_real(x);
    item.add_parameter(TYPE_REAL, b).set_real(y);
    item.add_parameter(TYPE_REAL, c).set_real(z);
}

void read_color(const DataItem& item, LightingColor& color)
{
    color.red = item.get_parameter(L"red").get_real();
    color.green = item.get_parameter(L"green").get_real();
    color.blue = item.get_parameter(L"blue").get_real();
}

void write_color(DataItem& parent, const wchar_t* name, const LightingColor& color)
{
    write_triple(parent.add_unique_item(name), L"red", L"green", L"blue", color.red, color.green, color.blue);
}

void write_occlusion_settings(DataItem& parent, const wchar_t* name, const OcclusionSettings& settings)
{
    DataItem& item = parent.add_unique_item(name);
    write_unsigned(item, L"RayDirections", settings.m_ray_directions);
    write_real(item, L"TraceDistance", settings.m_trace_distance);
    write_bool(item, L"RayJittering", settings.m_ray_jittering);
    write_bool(item, L"RayBounce", settings.m_ray_bounce);
    write_bool(item, L"AvoidStreaks", settings.m_avoid_streaks);
    write_unsigned(item, L"DirectSamples", settings.m_direct_samples);
    write_unsigned(item, L"ROQuality", settings.m_ro_quality);
}

RGBAColor make_color(double r, double g, double b, double a)
{
    RGBAColor color;
    color.r = r;
    color.g = g;
    color.b = b;
    color.a = a;
    return color;
}

// Alpha is set to 1, so a grey channel counts as opaque and compositing leaves it alone unless the
// selection weight differs from 1.
void set_grey(double color[4], double value)
{
    color[0] = color[1] = color[2] = value;
    color[3] = 1.0;
}

// Leaves the record's checksum as it is, unlike the slot version below; callers merge into
// record.checksum themselves.
void copy_to(SampleRecord& record, const double color[4])
{
    record.red = color[0];
    record.green = color[1];
    record.blue = color[2];
    record.alpha = color[3];
}

void copy_to(ExportRenderingMultidata::Slot& slot, const double color[4], uint32_t checksum)
{
    slot.red = color[0];
    slot.green = color[1];
    slot.blue = color[2];
    slot.alpha = color[3];
    slot.checksum = checksum;
}

void copy_grey_to(ExportRenderingMultidata::Slot& slot, double value, uint32_t checksum)
{
    double color[4];
    set_grey(color, value);
    copy_to(slot, color, checksum);
}

// The further results are raw 64-bit words, so the doubles are stored bit for bit: word 0 holds
// the exponent and words 1 to 3 the normal. A reader has to cast the bits back, as a numeric
// conversion would give a different value.
void set_surface(SampleRecord& record, double exponent, const double normal[3])
{
    record.further_results[0] = std::bit_cast<uint64_t>(exponent);
    record.further_results[1] = std::bit_cast<uint64_t>(normal[0]);
    record.further_results[2] = std::bit_cast<uint64_t>(normal[1]);
    record.further_results[3] = std::bit_cast<uint64_t>(normal[2]);
}

// The normal encoded as a colour: x and z to 0..1, y flipped.
void encode_normal(const double n[3], double color[4])
{
    // The flat normal (0, 0, 1) becomes (0.5, 0.5, 1). A normal with y = 1 gives green 0, and one
    // with y = -1 gives green 1.
    color[0] = (n[0] + 1.0) / 2.0;
    color[1] = 1.0 - (n[1] + 1.0) / 2.0;
    color[2] = (n[2] + 1.0) / 2.0;
    color[3] = 1.0;
}

void copy_normal_to(ExportRenderingMultidata::Slot& slot, const double n[3], uint32_t checksum)
{
    double color[4];
    encode_normal(n, color);
    copy_to(slot, color, checksum);
}

// Component of a colour by selector: 1 red, 2 green, 3 blue, 13 alpha, anything else 0.
double select_component(const double color[4], int32_t selector)
{
    switch (selector)
    {
    case 1:
        return color[0];
    case 2:
        return color[1];
    case 3:
        return color[2];
    case 13:
        return color[3];
    default:
        return 0.0;
    }
}

double slot_component(const ExportRenderingMultidata::Slot& slot, int32_t selector)
{
    const double color[4] = {slot.red, slot.green, slot.blue, slot.alpha};
    return select_component(color, selector);
}

// Brings a pixel coordinate into 0..n - 1, mirrored or wrapped.
int32_t fold_coordinate(int32_t c, int32_t n, bool mirror)
{
    // An image without pixels maps each coordinate to 0 and keeps the divisions below from
    // dividing by zero.
    if (n <= 0)
        return 0;
    if (mirror)
    {
        // Reflects at the left edge with the edge pixel repeated: -1 becomes 0 and -2 becomes 1.
        // Adding 1 before the negation keeps the int minimum in range as well; it becomes the int
        // maximum.
        if (c < 0)
            c = -(c + 1);
        if (c >= n)
        {
            // Even repeats run forwards and odd ones backwards. With n = 4, c = 5 gives q = 1 and
            // r = 1, so the result is 4 - 1 - 1 = 2; c = 9 gives q = 2 and r = 1, so the result is
            // 1.
            const int32_t q = c / n;
            const int32_t r = c % n;
            c = (q % 2 == 0) ? r : n - 1 - r;
        }
        return c;
    }
    // A C++ remainder takes the sign of the dividend, so the negative side is shifted by one
    // before and after it. With n = 4, -1 takes the short path to 3, -4 gives 4 + (-3) - 1 = 0 and
    // -5 gives 4 + 0 - 1 = 3. A plain remainder would give 0 and -1 for the last two.
    if (c < 0)
        c = (-c < n) ? n + c : n + ((c + 1) % n) - 1;
    else if (c >= n)
        c %= n;
    return c;
}

} // namespace

// ---- Construction ----

RootComponent::RootComponent(ComponentManager* manager, const ComponentCreateParams& params)
    : Map(manager, params, get_class_interface_description())
{
    // The destructor does not run for an object whose constructor throws, so what has been set up
    // by then is released here. An exception from release() itself is swallowed, so that the
    // caller sees the one that stopped the construction.
    try
    {
        ComponentInterface& points = get_interface();
        // Checks the type of the point before binding the input to it. A dynamic_cast of a null
        // pointer gives null, so a name that finds no point takes the error branch too.
        auto color = [&](const wchar_t* name, ColorInput& input) {
            ConnectionPoint* point = points.get_connection_point(name);
            if (dynamic_cast<ColorConnectionPoint*>(point) == nullptr)
                Zelk::raise_type_cast_error(point, "PVNLib::ColorConnectionPoint");
            input = ColorInput(*point);
        };
        auto value = [&](const wchar_t* name, ValueInput& input) {
            ConnectionPoint* point = points.get_connection_point(name);
            if (dynamic_cast<GrayscaleConnectionPoint*>(point) == nullptr)
                Zelk::raise_type_cast_error(point, "PVNLib::GrayscaleConnectionPoint");
            input = ValueInput(*point);
        };
        color(L"Source", m_source);
        color(L"SurfaceColor", m_surface_color);
        value(L"Height", m_height);
        value(L"Reflectivity", m_reflectivity);
        value(L"ReflectionBlur", m_reflection_blur);
        value(L"Metallic", m_metallic);
        color(L"PBRAlbedo", m_pbr_albedo);
        value(L"PBRHeight", m_pbr_height);
        value(L"PBRRoughness", m_pbr_roughness);
        value(L"PBRMetallic", m_pbr_metallic);
        color(L"PBREmission", m_pbr_emission);
        // Kept as a bare point instead of a ValueInput: it is not sampled per point, but read once
        // per pass by update_surface_inputs() as a height scale.
        m_pbr_surface_height_point =
            dynamic_cast<GrayscaleConnectionPoint*>(points.get_connection_point(L"PBRSurfaceHeight"));
        if (m_pbr_surface_height_point == nullptr)
            Zelk::raise_type_cast_error(points.get_connection_point(L"PBRSurfaceHeight"),
                                        "PVNLib::GrayscaleConnectionPoint");

        const Serialization::DataItem* defaults = params.get_defaults();
        m_source.point->set_perks(POINT_PERK_FORWARDS_KEYS);
        m_surface_color.point->apply_default_color_value(defaults, make_color(1.0, 0.0, 1.0, 1.0));
        m_surface_color.point->set_perks(POINT_PERK_FORWARDS_KEYS);
        // This input and PBRHeight are the ones that normals are taken from, through
        // sample_normal() in compute_normal(). They alone are set to high precision with a
        // derivative here.
        m_height.point->set_perks(POINT_PERK_OWN_KEY);
        m_height.point->set_high_precision(true);
        m_height.point->set_derivative(true);
        m_height.point->set_notifies_source_initialization(true);
        m_reflectivity.point->apply_default_real_value(defaults, 0.0);
        m_reflectivity.point->set_perks(POINT_PERK_FORWARDS_KEYS);
        m_reflection_blur.point->apply_default_real_value(defaults, 0.0);
        m_reflection_blur.point->set_perks(POINT_PERK_OWN_KEY);
        // The two heights and the reflection blur carry this flag; they are the inputs whose maps
        // initialize_occlusion() hands on to the occlusion.
        m_reflection_blur.point->set_notifies_source_initialization(true);
        m_metallic.point->apply_default_real_value(defaults, 0.0);
        m_metallic.point->set_perks(POINT_PERK_FORWARDS_KEYS);
        m_pbr_albedo.point->apply_default_color_value(defaults, make_color(1.0, 0.0, 1.0, 1.0));
        m_pbr_albedo.point->set_perks(POINT_PERK_FORWARDS_KEYS);
        m_pbr_height.point->set_perks(POINT_PERK_OWN_KEY);
        m_pbr_height.point->set_high_precision(true);
        m_pbr_height.point->set_derivative(true);
        m_pbr_height.point->set_notifies_source_initialization(true);
        m_pbr_roughness.point->apply_default_real_value(defaults, 0.0);
        m_pbr_roughness.point->set_perks(POINT_PERK_FORWARDS_KEYS);
        m_pbr_metallic.point->apply_default_real_value(defaults, 0.0);
        m_pbr_metallic.point->set_perks(POINT_PERK_FORWARDS_KEYS);
        m_pbr_emission.point->apply_default_color_value(defaults, make_color(0.0, 0.0, 0.0, 1.0));
        m_pbr_emission.point->set_perks(POINT_PERK_FORWARDS_KEYS);
        m_pbr_surface_height_point->set_real_value(0.2);
        m_pbr_surface_height_point->apply_default_real_value(defaults, 0.2);
        m_pbr_surface_height_point->set_perks(DEFAULT_POINT_PERKS);

        // The names of the export channel types serve as the labels of the FilterType list. Their
        // order makes the list index equal to the filter type, which get_property() and
        // set_property() rely on.
        m_filter_type_names = {ExportRenderingInfo::get_channels_type_name(0),
                               ExportRenderingInfo::get_channels_type_name(1),
                               ExportRenderingInfo::get_channels_type_name(2)};
        // Shows the inputs of type 0 and hides the others. It does so only if m_filter_type starts
        // at another value, because an unchanged type returns at once.
        set_filter_type(0);
        // Comes last, when the inputs are bound. release() drops the object again, so its users
        // test the pointer before they call it.
        m_occlusion = std::make_unique<OcclusionImplementation>(*this);
    }
    catch (...)
    {
        try
        {
            release();
        }
        catch (...)
        {
        }
        throw;
    }
}

RootComponent::~RootComponent()
{
    prepare_destruction();
}

// The occlusion goes before the normal cache because initialize_occlusion() gives it a plain
// pointer to that cache. The constructor's failure path comes here as well, when m_occlusion may
// not have been created yet, hence the test.
void RootComponent::release()
{
    if (m_occlusion)
        m_occlusion->release_caches();
    m_occlusion.reset();
    m_normal_cache.reset();
    m_normal_cache_in_use = false;
    release_handles();
    m_image_cache.reset();
    m_mask_cache.reset();
    Map::release();
}

void RootComponent::dispose()
{
    Map::dispose();
}

// m_shading holds plain pointers obtained from these handles, so both sides are cleared together;
// resetting a handle alone would leave the shading pointing at a bitmap this component no longer
// holds. The empty handle makes prepare_environment() fetch its bitmap again later.
void RootComponent::release_handles()
{
    m_environment_handle.reset();
    m_environment_name.clear();
    for (auto& handle : m_light_handles)
        handle.reset();
    m_shading.environment = nullptr;
    for (auto*& map : m_shading.light_maps)
        map = nullptr;
}

const ClassInfo& RootComponent::get_class_info_static()
{
    // Built once, on the first call, and kept until the program ends, so the returned reference
    // stays valid.
    static const ClassInfo info(L"Result", L"Result", L"ServiceComponents", PLACEMENT_NOT_LISTED, true, CLASS_TYPE_MAP,
                                CLASS_DOMAIN_NORMAL, 3, 0, 1, false);
    return info;
}

// Declares the inputs of the three filter types together; set_filter_type() decides which of them
// are visible. The names are the lookup keys of the constructor, INPUTS_OF_TYPE and
// on_input_changed(), and create_component_schema() derives the stored form from the same
// description, so renaming an input affects stored filters too.
ComponentInterfaceDescription RootComponent::get_class_interface_description()
{
    ComponentInterfaceDescription description;
    description.add_connection_point(L"Source", L"Source", CONNECTION_POINT_COLOR, 12);
    description.add_connection_point(L"SurfaceColor", L"Surface Color", CONNECTION_POINT_COLOR, 4);
    description.add_connection_point(L"Height", L"Height", CONNECTION_POINT_GRAYSCALE, 24);
    description.add_connection_point(L"Reflectivity", L"Reflectivity", CONNECTION_POINT_GRAYSCALE, 16);
    description.add_connection_point(L"ReflectionBlur", L"Reflection Blur", CONNECTION_POINT_GRAYSCALE, 16);
    description.add_connection_point(L"Metallic", L"Metallic", CONNECTION_POINT_GRAYSCALE, 16);
    description.add_connection_point(L"PBRAlbedo", L"Base Color", CONNECTION_POINT_COLOR, 0);
    description.add_connection_point(L"PBRHeight", L"Height", CONNECTION_POINT_GRAYSCALE, 24);
    description.add_connection_point(L"PBRRoughness", L"Roughness", CONNECTION_POINT_GRAYSCALE, 16);
    description.add_connection_point(L"PBRMetallic", L"Metallic", CONNECTION_POINT_GRAYSCALE, 16);
    description.add_connection_point(L"PBREmission", L"Emission", CONNECTION_POINT_COLOR, 4);
    description.add_connection_point(L"PBRSurfaceHeight", L"Surface Height", CONNECTION_POINT_GRAYSCALE, 0);
    return description;
}

Perks RootComponent::get_own_perks() const
{
    Perks perks{};
    // Goes by the type that is set, not the one in force, so the perk changes with
    // set_filter_type() and does not wait for the next initialisation.
    perks[PERK_SIZABLE] = m_filter_type != 0 ? 1 : 0;
    perks[PERK_BASE] = 1;
    perks[PERK_NORMAL_CACHE] = 1;
    perks[PERK_CLIP] = 1;
    return perks;
}

bool RootComponent::can_be_master_for(const RenderableComponent* slave) const
{
    if (slave == nullptr)
        return false;
    // Compares class names from the same table that on_slaves_changed() counts by, so a slave
    // accepted here is also counted there.
    const std::wstring& name = slave->get_class_info().get_class_name();
    return std::any_of(std::begin(IMAGE_SIZE_CLASSES), std::end(IMAGE_SIZE_CLASSES),
                       [&](const wchar_t* class_name) { return name == class_name; });
}

// Counts afresh on each call, so a removed slave needs no handling of its own. The counts follow
// IMAGE_SIZE_CLASSES: 0 width, 1 height, 2 Pixel X, 3 Pixel Y. get_property() reads them to decide
// whether an Add action is still enabled.
void RootComponent::on_slaves_changed()
{
    for (uint32_t& count : m_slave_counts)
        count = 0;
    for (const RenderableComponent* slave : get_slaves())
        for (int i = 0; i < 4; ++i)
            if (slave->get_class_info().get_class_name() == IMAGE_SIZE_CLASSES[i])
                ++m_slave_counts[i];
}

bool RootComponent::is_image_size_component(const RenderableComponent* component)
{
    // Tests the C++ type, where can_be_master_for() compares class names. A null component gives
    // false, since each cast of it is null.
    return dynamic_cast<const PixelX*>(component) != nullptr || dynamic_cast<const PixelY*>(component) != nullptr ||
           dynamic_cast<const ImageWidth*>(component) != nullptr ||
           dynamic_cast<const ImageHeight*>(component) != nullptr;
}

// ---- Filter type, advanced mode, lighting ----

void RootComponent::raise_unexpected_type(int32_t type) const
{
    // The cast matches %u, so a negative type shows as a large number: -1 is printed as
    // 4294967295.
    throw Zelk::StateError(
        format(L"Unexpected filter type %u in root component '%ls'.", static_cast<unsigned>(type), get_name().c_str()));
}

void RootComponent::set_filter_type(int32_t type)
{
    // Setting the same type again has to stop here: the hiding below disconnects the inputs, so it
    // would cost the user the connections for no change at all.
    if (type == m_filter_type)
        return;
    // An invalid type is refused before anything changes: hiding the inputs would drop their connections.
    if (type < 0 || type > 2)
        raise_unexpected_type(type);
    const int32_t previous = m_filter_type;
    m_filter_type = type;
    // Hiding disconnects every input first: the value of a connected point cannot be read, and the constants
    // carried over are those the inputs hold themselves.
    for (ConnectionPoint* point : get_interface())
        if (point->is_visible())
            point->set_visible(false);
    // Carries the constants over between the two surface types: colour to albedo, metallic to
    // metallic, reflection blur to roughness, and the lighting's height to the surface height. The
    // way back from 2 to 1 leaves the lighting's height alone. A change from or to type 0 carries
    // nothing.
    if (previous == 1 && type == 2)
    {
        m_pbr_albedo.point->set_color_value(m_surface_color.point->get_color_value());
        m_pbr_metallic.point->set_real_value(m_metallic.point->get_real_value());
        m_pbr_roughness.point->set_real_value(m_reflection_blur.point->get_real_value());
        m_pbr_surface_height_point->set_real_value(m_lighting.m_height_scale);
    }
    else if (previous == 2 && type == 1)
    {
        m_surface_color.point->set_color_value(m_pbr_albedo.point->get_color_value());
        m_metallic.point->set_real_value(m_pbr_metallic.point->get_real_value());
        m_reflection_blur.point->set_real_value(m_pbr_roughness.point->get_real_value());
    }
    for (const wchar_t* name : INPUTS_OF_TYPE[type])
        get_interface().get_connection_point(name)->set_visible(true);
    notify_changed(nullptr);
}

// In this component the mode decides whether get_properties() lists the four Add actions; it does
// not enter the sampling here.
void RootComponent::set_advanced(bool advanced)
{
    if (advanced == m_advanced)
        return;
    m_advanced = advanced;
    notify_changed(nullptr);
}

void RootComponent::set_lighting_settings(const LightingSettings& settings)
{
    if (settings == m_lighting)
        return;
    // Validation comes before the assignment, so refused settings leave the previous ones in
    // force.
    settings.validate();
    m_lighting = settings;
    // Type 0 is not lit, so new lighting is stored without a change notice while that type is in
    // force. It takes effect when an initialisation for a surface type copies it into the shading
    // state.
    if (m_type_in_force == 1 || m_type_in_force == 2)
        notify_changed(nullptr);
}

// ---- Properties ----

Property RootComponent::make_property(const std::wstring& name, const std::wstring& display_name, uint32_t type,
                                      uint32_t kind, uint32_t interface_id, bool read_only) const
{
    // Property takes a component it may change, whereas the functions that build properties are
    // const; the cast bridges the two.
    return Property(const_cast<RootComponent&>(*this), name, display_name, type, kind, interface_id, read_only);
}

void RootComponent::get_properties(PropertiesList& properties, uint32_t interface_id) const
{
    Map::get_properties(properties, interface_id);
    // A request for another property interface gets the properties of the base class alone.
    if (!has_property_interface(interface_id, PROPERTY_INTERFACE_ORDINARY))
        return;
    const uint32_t id = get_property_interface_id(interface_id, PROPERTY_INTERFACE_ORDINARY);
    properties.push_back(get_property(L"FilterType", id));
    properties.push_back(get_property(L"FilterTypeComment", id));
    properties.push_back(get_property(L"Advanced", id));
    // Only the list depends on advanced mode. get_property() answers for these four names at any
    // time.
    if (m_advanced)
        for (const wchar_t* name : {L"AddPixelX", L"AddPixelY", L"AddWidth", L"AddHeight"})
            properties.push_back(get_property(name, id));
}

Property RootComponent::get_property(const std::wstring& name, uint32_t interface_id) const
{
    if (name == L"FilterType")
    {
        Property property = make_property(name, L"Filter Type", PROPERTY_STRING_LIST, 1, interface_id, false);
        std::vector<ListItem> items;
        for (const std::wstring& text : m_filter_type_names)
            items.emplace_back(text, text);
        property.set_list_items(items);
        property.set_list_index(static_cast<uint32_t>(m_filter_type));
        property.set_attributes(FILTER_TYPE_ATTRIBUTES);
        return property;
    }
    if (name == L"FilterTypeComment")
    {
        Property property = make_property(name, L"Filter Comment", PROPERTY_COMMENT, 1, interface_id, true);
        // A type outside 0..2 gives an empty comment instead of reading past the table.
        property.set_string(m_filter_type >= 0 && m_filter_type <= 2 ? FILTER_TYPE_COMMENTS[m_filter_type] : L"");
        return property;
    }
    if (name == L"Advanced")
    {
        Property property = make_property(name, L"Advanced Mode", PROPERTY_BOOL, 5, interface_id, false);
        property.set_bool(m_advanced);
        property.set_attributes(ADVANCED_ATTRIBUTES);
        return property;
    }
    // One Add action: the property's name and label, the text it shows, the class name handed over
    // as target, and the place of that class in m_slave_counts.
    struct Action
    {
        const wchar_t* name;
        const wchar_t* display_name;
        const wchar_t* text;
        const wchar_t* target;
        int count_index;
    };
    // The order here is not the order of the counts: Pixel X and Pixel Y come first but are
    // counted at 2 and 3. Each count_index therefore has to be kept in step with
    // IMAGE_SIZE_CLASSES by hand.
    static const Action actions[] = {
        {L"AddPixelX", L"Add Pixel X", L"Pixel X", L"PixelX", 2},
        {L"AddPixelY", L"Add Pixel Y", L"Pixel Y", L"PixelY", 3},
        {L"AddWidth", L"Add Image Width", L"Image Width", L"ImageWidth", 0},
        {L"AddHeight", L"Add Image Height", L"Image Height", L"ImageHeight", 1},
    };
    for (const Action& action : actions)
        if (name == action.name)
        {
            Property property =
                make_property(name, action.display_name, PROPERTY_ADD_COMPONENT_ACTION, 5, interface_id, true);
            property.set_string(action.text);
            property.set_action_mode(1);
            property.set_action_target(action.target, get_name());
            // Enabled while no such slave exists; a count of 1 already disables the action.
            property.set_enabled(m_slave_counts[action.count_index] == 0);
            return property;
        }
    return Map::get_property(name, interface_id);
}

void RootComponent::set_property(const Property& property)
{
    // The list index is the filter type itself. An index above 2, or one that turns negative in
    // the cast, is refused by set_filter_type() with a StateError before anything changes. Names
    // not handled here go on to the base class.
    if (property.get_name() == L"FilterType")
        set_filter_type(static_cast<int32_t>(property.get_list_index()));
    else if (property.get_name() == L"Advanced")
        set_advanced(property.get_bool());
    else
        Map::set_property(property);
}

void RootComponent::on_input_changed(ConnectionPoint* point)
{
    if (point == nullptr)
        return;
    const std::wstring& name = point->get_name();
    // Only raises flags; the work is done by the next initialize_shading(). Normals come from the
    // height, so a height change has to rebuild the normal cache (m_settings_changed) as well as
    // the occlusion and its bounces. Blur and roughness do not enter the normals and touch the
    // occlusion alone.
    if (name == L"Height" || name == L"PBRHeight")
    {
        m_settings_changed = true;
        m_bounce_changed = true;
        m_occlusion_rebuild = true;
    }
    else if (name == L"ReflectionBlur" || name == L"PBRRoughness")
        m_occlusion_rebuild = true;
}

// ---- Persistence ----

void RootComponent::fetch(FetchItemHolder& holder)
{
    const DataItem& item = holder.get_item();
    try
    {
        // The type is set before the base class reads its part. Changing the type hides the inputs
        // and so disconnects them; done afterwards, it would drop the connections present by then.
        set_filter_type(static_cast<int32_t>(value_of(item, L"FilterType").get_unsigned()));
        if (item.has_item(L"Advanced"))
            set_advanced(bool_of(item, L"Advanced"));
    }
    catch (...)
    {
        // The base class still reads its part when the type or the mode is refused; the error is
        // passed on after that.
        Map::fetch(holder);
        throw;
    }
    Map::fetch(holder);
    // Read into a record of its own, so an error halfway through leaves m_lighting as it was.
    // Without a Lighting item the current settings stay in force.
    LightingSettings settings;
    if (read_lighting_settings(item, settings))
        set_lighting_settings(settings);
}

void RootComponent::store(StoreItemHolder& holder) const
{
    // The base part is written first. write_lighting_settings() throws for flag combinations that
    // have no stored form, so a store can fail after part of the item has been written.
    Map::store(holder);
    DataItem& item = holder.get_item();
    write_unsigned(item, L"FilterType", static_cast<uint32_t>(m_filter_type));
    write_bool(item, L"Advanced", m_advanced);
    write_lighting_settings(item, m_lighting);
}

bool RootComponent::read_lighting_settings(const DataItem& parent, LightingSettings& settings)
{
    // False means that nothing was stored and settings is untouched. Otherwise the values present
    // are filled in and the lights are appended, so the caller should pass a fresh record. An
    // error on the way leaves it partly filled.
    if (!parent.has_item(L"Lighting"))
        return false;
    const DataItem& item = parent.get_item(L"Lighting");
    settings.m_height_scale = real_of(item, L"Height");
    // Both values may be absent. Elevation 0 makes update_height_scale() take the height from the
    // PBRSurfaceHeight input.
    settings.m_pbr_elevation = item.has_item(L"PBRElevation") ? unsigned_of(item, L"PBRElevation") : 0;
    settings.m_custom_height_scale = item.has_item(L"PBRCustomHeight") ? real_of(item, L"PBRCustomHeight") : 0.2;

    const DataItem& environment = item.get_item(L"Environment");
    settings.m_environment.m_name = value_of(environment, L"Source").get_id();
    settings.m_environment.m_brightness = real_of(environment, L"Brightness");
    settings.m_environment.m_saturation = real_of(environment, L"Saturation");
    const double angle = Utils::normalize_hue(real_of(environment, L"Rotation"));
    // Without a stored axis the environment turns about y.
    double axis[3] = {0.0, 1.0, 0.0};
    if (environment.has_item(L"RotationAxis"))
    {
        const DataItem& vector = environment.get_item(L"RotationAxis");
        axis[0] = vector.get_parameter(L"x").get_real();
        axis[1] = vector.get_parameter(L"y").get_real();
        axis[2] = vector.get_parameter(L"z").get_real();
        // A zero vector is left as it is, to avoid dividing by zero. write_lighting_settings()
        // writes one when there is no rotation; the sine below is then 0 as well, and the
        // quaternion comes out as (0, 0, 0, 1).
        const double length = std::sqrt(axis[0] * axis[0] + axis[1] * axis[1] + axis[2] * axis[2]);
        if (length != 0.0)
            for (double& c : axis)
                c /= length;
    }
    // A quaternion takes half the rotation angle; dividing by 360 instead of 180 halves it and
    // converts the degrees in one step. 90 degrees about y gives the sine and cosine of 45
    // degrees, so (0, 0.7071, 0, 0.7071).
    const double s = std::sin(angle * PI / 360.0);
    settings.m_environment.m_rotation = Quaternion{axis[0] * s, axis[1] * s, axis[2] * s, std::cos(angle * PI / 360.0)};

    // Without this block the ambient light, occlusion and adjustments keep the defaults of the
    // record passed in.
    if (item.has_item(L"Ambience"))
    {
        const DataItem& ambience = item.get_item(L"Ambience");
        read_color(ambience.get_item(L"AmbientLight"), settings.m_ambient_light);
        // One number stands for two flags: 0 is no occlusion, 1 is ambient only, 2 is ambient and
        // reflective. Reflective without ambient has no number, which is why
        // write_lighting_settings() refuses that pair.
        const uint32_t shadowing = unsigned_of(ambience, L"Shadowing");
        if (shadowing > 2)
            throw Zelk::StateError(format(L"Unknown shadowing mode %u.", shadowing));
        settings.m_ambient_occlusion = shadowing >= 1;
        settings.m_reflective_occlusion = shadowing == 2;
        read_occlusion_settings(ambience.get_item(L"CurrentOcclusionSettings"), settings.m_current_occlusion);
        read_occlusion_settings(ambience.get_item(L"CustomOcclusionSettings"), settings.m_custom_occlusion);
        const DataItem& artistic = ambience.get_item(L"ArtisticSettings");
        settings.m_adjustments.m_black_point = real_of(artistic, L"BlackPoint");
        settings.m_adjustments.m_midtones = real_of(artistic, L"Midtones");
        settings.m_adjustments.m_white_point = real_of(artistic, L"WhitePoint");
    }
    // The lights are stored with add_item(), while the values above are unique items fetched by
    // name. An item with a name other than Light makes read_area_light() throw.
    for (const DataItem& light : item.get_items())
        read_area_light(light, settings.m_lights);
    return true;
}

void RootComponent::read_occlusion_settings(const DataItem& item, OcclusionSettings& settings)
{
    settings.m_ray_directions = unsigned_of(item, L"RayDirections");
    settings.m_trace_distance = real_of(item, L"TraceDistance");
    settings.m_ray_jittering = bool_of(item, L"RayJittering");
    settings.m_ray_bounce = bool_of(item, L"RayBounce");
    settings.m_avoid_streaks = bool_of(item, L"AvoidStreaks");
    settings.m_direct_samples = unsigned_of(item, L"DirectSamples");
    settings.m_ro_quality = unsigned_of(item, L"ROQuality");
}

void RootComponent::read_area_light(const DataItem& item, std::vector<AreaLight>& lights)
{
    if (item.get_name() != L"Light")
        throw Zelk::ArgumentError(format(L"Unexpected item name '%ls'.", item.get_name().c_str()));
    AreaLight light;
    read_color(item.get_item(L"Color"), light.m_color);
    light.m_angular_width_index = unsigned_of(item, L"AngularWidthIndex");
    // The index later selects one of the five light maps in prepare_light_maps(), so 4 is the
    // highest one accepted.
    if (light.m_angular_width_index > 4)
        throw Zelk::StateError(format(L"Unknown light type %u.", light.m_angular_width_index));
    // 0 affects diffuse and specular, 1 diffuse only, 2 specular only. A light that affects
    // neither cannot be expressed.
    const uint32_t mode = unsigned_of(item, L"AffectDiffuseSpecular");
    if (mode > 2)
        throw Zelk::StateError(format(L"Unknown light diffuse specular influence mode %u.", mode));
    light.m_affects_diffuse = mode != 2;
    light.m_affects_specular = mode != 1;
    const double latitude = Utils::normalize_hue(real_of(item, L"Latitude")) * PI / 180.0;
    const double longitude = Utils::normalize_hue(real_of(item, L"Longitude")) * PI / 180.0;
    // The latitude turns the direction in the xy plane and the longitude raises it towards z.
    // Latitude 0 and longitude 0 give (-1, 0, 0); longitude 90 gives (0, 0, 1). The result has
    // length 1 by construction, so it is not normalised.
    light.m_direction[0] = -std::cos(latitude) * std::cos(longitude);
    light.m_direction[1] = -std::sin(latitude) * std::cos(longitude);
    light.m_direction[2] = std::sin(longitude);
    // Added only after the whole item has been read, so a faulty one leaves no half-filled light
    // behind.
    lights.push_back(light);
}

void RootComponent::write_lighting_settings(DataItem& parent, const LightingSettings& settings)
{
    DataItem& item = parent.add_unique_item(L"Lighting");
    write_real(item, L"Height", settings.m_height_scale);
    write_unsigned(item, L"PBRElevation", settings.m_pbr_elevation);
    write_real(item, L"PBRCustomHeight", settings.m_custom_height_scale);

    DataItem& environment = item.add_unique_item(L"Environment");
    environment.add_unique_item(L"Source").add_parameter(TYPE_ID, L"value").set_id(settings.m_environment.m_name);
    write_real(environment, L"Brightness", settings.m_environment.m_brightness);
    write_real(environment, L"Saturation", settings.m_environment.m_saturation);
    const Quaternion& q = settings.m_environment.m_rotation;
    // A w rounded just past 1 would write NaN for the angle (and for the direction's longitude below): the file
    // gets the limit instead.
    const double w = std::clamp(q.w, -1.0, 1.0);
    // Reverses the half-angle step of reading: w = 0.7071 gives 2 x 45 = 90 degrees.
    write_real(environment, L"Rotation", 2.0 * std::acos(w) * 180.0 / PI);
    // For a unit quaternion this is the length of its x, y, z part, so dividing by it gives a unit
    // axis. At w = 1 or -1 there is no axis to recover, and three zeros are written in place of a
    // division by zero; reading accepts them.
    const double axis_length = std::sqrt(1.0 - w * w);
    DataItem& axis = environment.add_unique_item(L"RotationAxis");
    if (axis_length == 0.0)
        write_triple(axis, L"x", L"y", L"z", 0.0, 0.0, 0.0);
    else
        write_triple(axis, L"x", L"y", L"z", q.x / axis_length, q.y / axis_length, q.z / axis_length);

    DataItem& ambience = item.add_unique_item(L"Ambience");
    write_color(ambience, L"AmbientLight", settings.m_ambient_light);
    // Written as 2, this pair would come back with ambient occlusion switched on, so it is refused
    // instead of changed silently.
    if (settings.m_reflective_occlusion && !settings.m_ambient_occlusion)
        throw Zelk::StateError(L"Storing settings: Incorrect combination of ambient (=false) and reflective (=true) "
                               L"occlusion paramenters");
    write_unsigned(ambience, L"Shadowing",
                   settings.m_reflective_occlusion ? 2u : (settings.m_ambient_occlusion ? 1u : 0u));
    write_occlusion_settings(ambience, L"CurrentOcclusionSettings", settings.m_current_occlusion);
    write_occlusion_settings(ambience, L"CustomOcclusionSettings", settings.m_custom_occlusion);
    DataItem& artistic = ambience.add_unique_item(L"ArtisticSettings");
    write_real(artistic, L"BlackPoint", settings.m_adjustments.m_black_point);
    write_real(artistic, L"Midtones", settings.m_adjustments.m_midtones);
    write_real(artistic, L"WhitePoint", settings.m_adjustments.m_white_point);

    for (const AreaLight& light : settings.m_lights)
    {
        // Neither flag set would fall through to 2 below and come back as a specular light.
        if (!light.m_affects_diffuse && !light.m_affects_specular)
            throw Zelk::StateError(L"Light doesn't affect diffuse and specular channels");
        DataItem& entry = item.add_item(L"Light");
        write_color(entry, L"Color", light.m_color);
        const double* d = light.m_direction;
        // Undoes the two minus signs of read_area_light(). atan2 gives -180..180 degrees, and the
        // negative half is moved up by a full turn.
        double latitude = std::atan2(-d[1], -d[0]);
        if (latitude < 0.0)
            latitude += 2.0 * PI;
        write_real(entry, L"Latitude", latitude * 180.0 / PI);
        // asin covers only -90..90, so an entry read with a longitude beyond that is written with
        // other angles for the same direction: latitude 0 with longitude 180 becomes latitude 180
        // with longitude 0.
        write_real(entry, L"Longitude", std::asin(std::clamp(d[2], -1.0, 1.0)) * 180.0 / PI);
        write_unsigned(entry, L"AngularWidthIndex", light.m_angular_width_index);
        // The reverse of the mode in read_area_light(). The case of neither flag has been refused
        // above, so 2 can only mean specular alone.
        write_unsigned(entry, L"AffectDiffuseSpecular",
                       light.m_affects_diffuse && light.m_affects_specular ? 0u : (light.m_affects_diffuse ? 1u : 2u));
    }
}

void RootComponent::create_component_schema(Schema& item)
{
    FilterComponent::create_component_schema(item);
    get_class_interface_description().create_schema(item);
    // FilterType is required because fetch() reads it without asking whether it is there. Advanced
    // may be absent, and fetch() then leaves the mode as it is.
    add_value(item, L"FilterType", ITEM_REQUIRED_UNIQUE, TYPE_UNSIGNED);
    add_value(item, L"Advanced", ITEM_UNIQUE, TYPE_BOOLEAN);
    add_value(item, L"PBROpacityMode", ITEM_UNIQUE, TYPE_UNSIGNED);
    add_value(item, L"PBRAlphaCutout", ITEM_UNIQUE, TYPE_REAL);
    create_lighting_schema(item);
}

void RootComponent::create_defaults_schema(Schema& item)
{
    FilterComponent::create_defaults_schema(item);
}

void RootComponent::create_lighting_schema(Schema& parent)
{
    // Describes the tree that write_lighting_settings() writes and read_lighting_settings() reads;
    // a change of name, type or nesting has to be made in all three. PBRElevation,
    // PBRCustomHeight, RotationAxis and Ambience may be missing, and reading then falls back to
    // defaults.
    Schema& lighting = parent.add_item(L"Lighting", ITEM_UNIQUE);
    add_value(lighting, L"Height", ITEM_REQUIRED_UNIQUE, TYPE_REAL);
    add_value(lighting, L"PBRElevation", ITEM_UNIQUE, TYPE_UNSIGNED);
    add_value(lighting, L"PBRCustomHeight", ITEM_UNIQUE, TYPE_REAL);

    Schema& environment = lighting.add_item(L"Environment", ITEM_REQUIRED_UNIQUE);
    add_value(environment, L"Source", ITEM_REQUIRED_UNIQUE, TYPE_ID);
    add_value(environment, L"Brightness", ITEM_REQUIRED_UNIQUE, TYPE_REAL);
    add_value(environment, L"Saturation", ITEM_REQUIRED_UNIQUE, TYPE_REAL);
    add_value(environment, L"Rotation", ITEM_REQUIRED_UNIQUE, TYPE_REAL);
    add_triple(environment, L"RotationAxis", ITEM_UNIQUE, L"x", L"y", L"z");

    Schema& ambience = lighting.add_item(L"Ambience", ITEM_UNIQUE);
    add_triple(ambience, L"AmbientLight", ITEM_REQUIRED_UNIQUE, L"red", L"green", L"blue");
    add_value(ambience, L"Shadowing", ITEM_REQUIRED_UNIQUE, TYPE_UNSIGNED);
    add_occlusion_settings(ambience, L"CurrentOcclusionSettings");
    add_occlusion_settings(ambience, L"CustomOcclusionSettings");
    Schema& artistic = ambience.add_item(L"ArtisticSettings", ITEM_UNIQUE);
    add_value(artistic, L"BlackPoint", ITEM_REQUIRED_UNIQUE, TYPE_REAL);
    add_value(artistic, L"Midtones", ITEM_REQUIRED_UNIQUE, TYPE_REAL);
    add_value(artistic, L"WhitePoint", ITEM_REQUIRED_UNIQUE, TYPE_REAL);

    // Not a unique item, in contrast to those above: one Light item is written for each light.
    Schema& light = lighting.add_item(L"Light", ITEM_NORMAL);
    add_triple(light, L"Color", ITEM_REQUIRED_UNIQUE, L"red", L"green", L"blue");
    add_value(light, L"Latitude", ITEM_REQUIRED_UNIQUE, TYPE_REAL);
    add_value(light, L"Longitude", ITEM_REQUIRED_UNIQUE, TYPE_REAL);
    add_value(light, L"AngularWidthIndex", ITEM_REQUIRED_UNIQUE, TYPE_UNSIGNED);
    add_value(light, L"AffectDiffuseSpecular", ITEM_REQUIRED_UNIQUE, TYPE_UNSIGNED);
}

// ---- Pass preparation ----

void RootComponent::prepare(Renderer& renderer)
{
    // Other export channels mark the component as changed before the base class prepares, so that
    // take_source_image() does not end the initialisation early and the layout is rebuilt from
    // them.
    if (renderer.get_channels() != m_export_channels)
    {
        m_export_channels = renderer.get_channels();
        notify_changed(nullptr);
    }
    Map::prepare(renderer);
}

void RootComponent::initialize(Renderer& renderer, const SampleFlowValues& flow_values)
{
    Map::initialize(renderer, flow_values);
    const RenderingSettings& settings = renderer.get_effective_settings();
    m_blend_with_source = settings.result_blending;
    m_mask_mode = settings.result_blending_override;
    m_seamless = settings.seamless;
    ComponentManager& manager = *get_component_manager();
    const bool selection = manager.has_connected_selection();
    // True when the root itself brings source pixels into the result. With its own rule that is
    // the case only if the filter has no connected selection.
    const bool compositing = m_blend_with_source && (m_mask_mode == ResultBlendingMode::weighted_mix ||
                                                     m_mask_mode == ResultBlendingMode::weighted_over ||
                                                     (m_mask_mode == ResultBlendingMode::own_rule && !selection));
    // The blending mode and the seamless flag above are refreshed in each pass. False means that
    // the state built below is still good from an earlier pass, so the rest is skipped.
    if (!take_source_image(renderer, flow_values, settings, compositing))
        return;

    // An image component anywhere in the graph counts as a filter that reads the source. Under the
    // root's own rule, composite_with() then mixes such a result with the source by weight, while
    // other results are laid over it by their coverage.
    m_uses_image_input = manager.find_component_of_class(L"Image") != nullptr ||
                         manager.find_component_of_class(L"Image2") != nullptr ||
                         manager.find_component_of_class(L"Image3") != nullptr;
    m_selection_connected = selection;
    m_clip_colors = settings.clip_hdr_for_result;
    // A sample coordinate times the sampling scale is an output pixel; the ratio of image to
    // output size turns that into a source pixel. An image 4000 wide rendered 1000 wide at scale 1
    // gives a factor of 4, so x = 10 reads source column 40.
    m_pixel_factor_x = m_image_width * get_sampling_scale() / settings.output_width;
    m_pixel_factor_y = m_image_height * get_sampling_scale() / settings.output_height;

    // Built here but put in place last, so an error while the shading is prepared leaves the
    // previous layout in m_layout.
    ExportRenderingInfo::ChannelsLayout layout =
        ExportRenderingInfo::build_channels_layout(settings.channels, m_export_channels);
    update_surface_inputs();
    // Type 0 needs no lighting, normals or occlusion; update_surface_inputs() has released its
    // bitmap handles instead.
    if (m_type_in_force != 0)
        initialize_shading(renderer, settings);
    take_channels_layout(std::move(layout));
}

// Decides whether the pass has to be initialised: false tells initialize() to stop, true to go on
// with the image size and gamma taken here.
bool RootComponent::take_source_image(Renderer& renderer, const SampleFlowValues& flow_values,
                                      const RenderingSettings& settings, bool compositing)
{
    // A renderer without a data exchange renders without a source image.
    DataExchange* exchange = renderer.has_data_exchange() ? &renderer.get_data_exchange() : nullptr;
    if (exchange == nullptr)
    {
        m_image_cache.reset();
        m_mask_cache.reset();
        // The output stands in for the image, so at a sampling scale of 1 the pixel factors become
        // 1. With m_image_cache empty, compositing is skipped.
        m_image_width = settings.output_width;
        m_image_height = settings.output_height;
        m_shading.gamma = 1.0;
        return true;
    }
    m_image_rect = exchange->get_image_rect();
    Zelk::SharedObjectRef<ImageBitmapCache> image = exchange->get_working_image_cache();
    Zelk::SharedObjectRef<MaskBitmapCache> mask;
    if (exchange->has_mask())
        mask = exchange->get_working_mask_cache();
    const int32_t revision = exchange->get_image_revision();
    bool hold = false;
    // The branches run from the plainest change to the least visible. Another image object is
    // taken at once. The same image with another mask, or in a changed component, is taken again.
    // The same objects at the same revision end the pass, and a new revision of them forces a new
    // initialisation, since comparing the references alone would not show it.
    if (image != m_image_cache)
        hold = true;
    else if (!compositing && mask == m_mask_cache)
    {
        // Compositing does nothing while m_image_cache is empty, so both references can go. A
        // changed component still has to be initialised, but without holding the caches.
        m_image_cache.reset();
        m_mask_cache.reset();
        if (!is_changed())
            return false;
    }
    else if (mask != m_mask_cache || is_changed())
        hold = true;
    else if (static_cast<bool>(mask) == static_cast<bool>(m_mask_cache) && revision == m_image_revision)
        return false;
    else
    {
        // A new revision of the same source image: initialise again as changed.
        initialize_again_as_changed(renderer, flow_values, L"unnoticed source data exchange change", root_check_source);
        hold = true;
    }
    // The revision is stored together with the caches it belongs to, so that the next pass
    // compares like with like.
    if (hold)
    {
        m_image_cache = image;
        m_mask_cache = mask;
        m_image_revision = revision;
    }
    exchange->get_working_image_size(m_image_width, m_image_height);
    m_shading.gamma = exchange->get_gamma();
    return true;
}

void RootComponent::update_surface_inputs()
{
    // Fixes the type for the sampling that follows. A later set_filter_type() changes
    // m_filter_type at once, but the sampling functions keep to this copy until the next
    // initialisation.
    m_type_in_force = m_filter_type;
    switch (m_type_in_force)
    {
    case 2:
        m_pbr_albedo.update();
        m_pbr_roughness.update();
        m_pbr_metallic.update();
        m_pbr_emission.update();
        // Only chosen here. initialize_shading() updates the height in use, in one place for both
        // surface types.
        m_height_in_use = &m_pbr_height;
        m_surface_height = m_pbr_surface_height_point->get_real_value();
        break;
    case 1:
        m_reflectivity.update();
        m_reflection_blur.update();
        m_metallic.update();
        m_height_in_use = &m_height;
        m_color_in_use = &m_surface_color;
        m_surface_color.update();
        break;
    case 0:
        m_color_in_use = &m_source;
        m_source.update();
        // An unlit filter does not need the environment and light bitmaps, so they are not held on
        // to.
        release_handles();
        break;
    default:
        raise_unexpected_type(m_type_in_force);
    }
}

// The order matters: the height scale, the lighting copy and the settings comparison may raise
// change flags, the normal cache and the occlusion read them, and they are cleared only at the
// end. If a step throws, the flags stay raised and the work is not lost.
void RootComponent::initialize_shading(Renderer& renderer, const RenderingSettings& settings)
{
    m_height_in_use->update();
    // The blur map is one of the inputs of the occlusion. While it is connected, the occlusion is
    // rebuilt at each initialisation, whether or not the point itself has reported a change.
    if (m_type_in_force == 1 && m_reflection_blur.point->is_connected())
        m_occlusion_rebuild = true;
    update_height_scale();
    prepare_environment(renderer);
    copy_lighting_to_shading();
    prepare_light_maps(renderer);
    // Compares the whole record, so a difference in a field that normals do not use, such as the
    // export channels, triggers the rebuild as well.
    if (!(settings == m_applied_settings))
    {
        m_applied_settings = settings;
        m_settings_changed = true;
        m_bounce_changed = true;
        m_occlusion_rebuild = true;
    }
    // Has to come before the occlusion, which is given a pointer to this cache.
    prepare_normal_cache(renderer, settings);
    if (m_occlusion)
        initialize_occlusion(renderer, settings);
    m_occlusion_rebuild = false;
    m_settings_changed = false;
    m_bounce_changed = false;
}

void RootComponent::update_height_scale()
{
    // Type 1 takes the lighting's height. Type 2 goes by the elevation mode: 0 takes the
    // PBRSurfaceHeight input and 1 the custom height; with another mode the scale of the previous
    // pass stays.
    double scale = m_height_scale;
    if (m_type_in_force == 1)
        scale = m_lighting.m_height_scale;
    else if (m_lighting.m_pbr_elevation == 0)
        scale = m_surface_height;
    else if (m_lighting.m_pbr_elevation == 1)
        scale = m_lighting.m_custom_height_scale;
    // The scale goes into each normal and into the occlusion, so a new value makes both caches out
    // of date.
    if (scale != m_height_scale)
    {
        m_occlusion_rebuild = true;
        m_settings_changed = true;
    }
    m_height_scale = scale;
}

void RootComponent::prepare_environment(Renderer& renderer)
{
    auto* storage = dynamic_cast<MainEnvironmentStorage*>(renderer.get_environment_storage());
    EnvironmentStorage* base_storage = renderer.get_environment_storage();
    // Records that this step has run, which is what require_environment() checks before shading.
    // It is set even if the renderer turns out to have no environment storage.
    m_environment_prepared = true;
    if (base_storage == nullptr)
        return;
    std::wstring name = m_lighting.m_environment.m_name;
    // An empty name, or one that the storage does not know, falls back to the default environment.
    // The name compared and kept below is the one found here, not the one in the settings.
    if (name.empty() || !base_storage->has_environment(name))
        name = storage != nullptr ? storage->get_default_environment_id() : base_storage->get_default_environment_id();
    // The bitmap is fetched only for a new name or after the handle was dropped. The old handle is
    // let go first, so this component does not hold two bitmaps at once. The name is stored after
    // the fetch; if that throws, the handle is empty and the next pass tries again.
    if (name != m_environment_name || !m_environment_handle)
    {
        m_environment_handle.reset();
        m_environment_handle = base_storage->get_bitmap(name, &renderer.get_execution_context());
        m_environment_name = name;
    }
    // A plain pointer into the handle, valid only while the handle is held; release_handles()
    // clears both.
    m_shading.environment = m_environment_handle.get();
    m_shading.min_exponent = m_environment_handle->get_min_exponent();
}

void RootComponent::copy_lighting_to_shading()
{
    const EnvironmentSettings& environment = m_lighting.m_environment;
    m_shading.brightness = environment.m_brightness;
    m_shading.saturation = environment.m_saturation;
    m_shading.saturation_not_1 = environment.m_saturation != 1.0;
    m_shading.rotation[0] = environment.m_rotation.x;
    m_shading.rotation[1] = environment.m_rotation.y;
    m_shading.rotation[2] = environment.m_rotation.z;
    m_shading.rotation[3] = environment.m_rotation.w;
    m_shading.ambient = m_lighting.m_ambient_light;
    m_shading.ambient_occlusion = m_lighting.m_ambient_occlusion;
    // Reflective occlusion belongs to type 1. The functions for type 2 never ask for it, whatever
    // the stored flag says.
    m_shading.reflective_occlusion = m_type_in_force == 1 && m_lighting.m_reflective_occlusion;

    const OcclusionSettings& occlusion = m_lighting.m_current_occlusion;
    // m_applied_occlusion still holds the settings of the previous pass here and is overwritten
    // only after the comparison. A switch of the ray bounce gets a flag of its own, which
    // initialize_occlusion() passes on separately.
    if (occlusion != m_applied_occlusion)
    {
        m_occlusion_rebuild = true;
        if (occlusion.m_ray_bounce != m_applied_occlusion.m_ray_bounce)
            m_bounce_changed = true;
    }
    m_applied_occlusion = occlusion;

    const OcclusionAdjustments& adjustments = m_lighting.m_adjustments;
    // Keeps the limits just off the ends: a black point of 0 gives 1e-12, and a white point of 1
    // gives 0.999999999999. An unoccluded 1.0 then lies above white, and adjust_occlusion()
    // returns exactly 1 for it.
    m_black = 1e-12 + adjustments.m_black_point * 0.999999999999;
    m_white = adjustments.m_white_point * 0.999999999999;
    // Midtones of 0.5 give 0.1 to the power 0, which is 1, a straight line between black and
    // white. 0 gives an exponent of 10 and darkens; 1 gives 0.1 and brightens.
    m_adjustment_exponent = std::pow(0.1, 2.0 * adjustments.m_midtones - 1.0);
}

void RootComponent::prepare_light_maps(Renderer& renderer)
{
    EnvironmentStorage* base_storage = renderer.get_environment_storage();
    // The shading points to this copy, not to the list in m_lighting, so new lighting settings do
    // not alter the lights of a pass that is already prepared.
    m_lights = m_lighting.m_lights;
    m_shading.lights = &m_lights;
    for (const AreaLight& light : m_lights)
    {
        const uint32_t index = light.m_angular_width_index;
        const std::wstring light_name = get_area_light_name(index) + FACTORY_AREA_LIGHT_SUFFIX;
        // A missing light map ends the initialisation with an error; unlike the environment, a
        // light has no default to fall back to.
        if (base_storage == nullptr || !base_storage->has_environment(light_name))
            throw Zelk::RuntimeError(light_name + L" error: the light doesn't exist in environment storage");
        // Lights of the same width share one bitmap, and a bitmap fetched in an earlier pass is
        // used again.
        if (index < 5 && !m_light_handles[index])
            m_light_handles[index] = base_storage->get_bitmap(light_name, &renderer.get_execution_context());
        if (index < 5)
            m_shading.light_maps[index] = m_light_handles[index].get();
    }
}

// The number of output pixels has to stay strictly below the limit: with 1 megapixel, an output of
// 999 x 1000 is cached and one of 1000 x 1000 is not.
void RootComponent::prepare_normal_cache(Renderer& renderer, const RenderingSettings& settings)
{
    // Normals per output pixel, kept while the output stays small enough and rebuilt after a settings change.
    m_normal_cache_in_use = settings.use_cache_preservation && renderer.get_cache_storage() != nullptr &&
                            settings.cache_preservation_megapixels * 1000000.0 >
                                static_cast<double>(settings.output_width) * settings.output_height;
    // Without a settings change, the cache has to be there already from an earlier pass; the check
    // in the other branch raises an error if it is not.
    if (m_normal_cache_in_use && m_settings_changed)
    {
        // The old normals are let go before the new cache is created. The new one calls
        // fill_normal_cell() with this component as its data, so it must not outlive the
        // component; release() sees to that.
        m_normal_cache.reset();
        const BitmapCache::Size size{settings.output_width, settings.output_height};
        // Only a seamless render passes a region for the cache to wrap in; otherwise the size
        // stays at its default.
        const BitmapCache::Size wrap =
            settings.seamless ? BitmapCache::Size{get_seamless_region_width(), get_seamless_region_height()}
                              : BitmapCache::Size{};
        m_normal_cache = Zelk::SharedObjectRef<ColorBitmapCache>(new ColorBitmapCache(
            renderer.get_cache_storage(), &RootComponent::fill_normal_cell, this,
            RenderDraftOptions::from_settings(settings), 1.0, 1.0, true, BitmapCache::calculate_cell_size(size), wrap,
            false, ColorBitmapCache::SAMPLING_NEAREST));
    }
    else if (m_normal_cache_in_use && !m_normal_cache)
        Zelk::Helpers::raise_check_failed_at("m_normal_cache.get() != 0",
                                             L"Invalid skipping of normal cache initialization", "initialize",
                                             root_check_source);
}

void RootComponent::initialize_occlusion(Renderer& renderer, const RenderingSettings& settings)
{
    OcclusionImplementation::Inputs inputs;
    inputs.height_map = m_height_in_use->map;
    inputs.height_constant = m_height_in_use->constant;
    inputs.has_reflection_blur = m_type_in_force == 1;
    // For type 2 the blur is marked as absent and its map left null, matching the reflective
    // occlusion that type 2 does not have.
    inputs.reflection_blur_map = m_type_in_force == 1 ? m_reflection_blur.map : nullptr;
    inputs.reflection_blur_constant = m_reflection_blur.constant;
    inputs.height_scale = m_height_scale;
    inputs.pixel_scale = get_sampling_scale();
    // The occlusion works on the output size, not on the size of the source image that compositing
    // uses.
    inputs.image_width = settings.output_width;
    inputs.image_height = settings.output_height;
    inputs.seamless = settings.seamless;
    inputs.region_width = get_seamless_region_width();
    inputs.region_height = get_seamless_region_height();
    inputs.cache_storage = renderer.get_cache_storage();
    // The factors are kept per output pixel while the normals are.
    inputs.use_output_cache = m_normal_cache_in_use;
    // A plain pointer: the occlusion does not own the cache. When prepare_normal_cache() replaces
    // the cache, this call follows in the same pass and hands over the new one.
    inputs.normal_cache = m_normal_cache_in_use ? m_normal_cache.get() : nullptr;
    inputs.renderer = &renderer;
    // Called at each initialisation of a surface type, even with both flags false, so new input
    // maps and the renderer still reach the occlusion.
    m_occlusion->initialize(m_applied_occlusion, inputs, m_bounce_changed, m_occlusion_rebuild);
}

void RootComponent::take_channels_layout(ExportRenderingInfo::ChannelsLayout layout)
{
    // Besides storing the layout, this derives from its first entry what sample_export() needs for
    // a single channel: which kernel channel to compute, and for each component whether it is used
    // and whether it is inverted.
    m_layout = std::make_unique<ExportRenderingInfo::ChannelsLayout>(std::move(layout));
    // Each set bit is one kernel channel. A mask of binary 1010 has two, so they have to be
    // sampled together; with one bit, a single compute_sample() is enough.
    m_several_kernel_channels = std::popcount(m_layout->kernel_channels) > 1;
    m_export_channel = NO_KERNEL_CHANNEL;
    // An empty layout has no first entry to read. sample_export() refuses to run with one, so the
    // flags left from before are not used.
    if (m_layout->entries.empty())
        return;
    const ExportRenderingInfo::ChannelComposition& first = m_layout->entries.front();
    for (int k = 0; k < 4; ++k)
    {
        const ExportRenderingInfo::ComponentSource& source = first.sources[k];
        m_export_used[k] = source.kernel_channel >= 0 && source.kernel_channel < NO_KERNEL_CHANNEL;
        m_export_invert[k] = source.invert;
        // The last component that uses a channel decides. That suffices because sample_export()
        // reads this member only when the layout has no more than one kernel channel, which its
        // used components then share.
        if (m_export_used[k])
            m_export_channel = source.kernel_channel;
    }
}

void RootComponent::bind_sampling_context(SamplingContext& context)
{
    Map::bind_sampling_context(context);
    // The caches are lent the renderer's execution context for the time of sampling. Each may be
    // missing: the image caches without a source, the normal cache with a large output, the
    // occlusion after release(). unbind_sampling_context() has to take the context back.
    Zelk::Threading::ExecutionContext* execution = &get_renderer().get_execution_context();
    if (m_mask_cache)
        m_mask_cache->set_execution_context(execution);
    if (m_image_cache)
        m_image_cache->set_execution_context(execution);
    if (m_normal_cache)
        m_normal_cache->set_execution_context(execution);
    if (m_occlusion)
        m_occlusion->set_execution_context(execution);
}

void RootComponent::unbind_sampling_context(SamplingContext& context)
{
    Map::unbind_sampling_context(context);
    // The image, mask and normal caches give up their current cell along with the context, so that
    // nothing from this round of sampling stays held between passes.
    if (m_mask_cache)
    {
        m_mask_cache->reset_execution_context();
        m_mask_cache->release_current_cell();
    }
    if (m_image_cache)
    {
        m_image_cache->reset_execution_context();
        m_image_cache->release_current_cell();
    }
    if (m_normal_cache)
    {
        m_normal_cache->release_current_cell();
        m_normal_cache->reset_execution_context();
    }
    if (m_occlusion)
        m_occlusion->reset_execution_context();
}

// Gives the share of the computed result at a source pixel: 1 is the result alone and 0 the source
// alone. The coordinates may lie outside the image; they are folded back first, so the tests below
// see a pixel inside it.
double RootComponent::get_selection_weight(int32_t x, int32_t y, bool mirror) const
{
    x = fold_coordinate(x, m_image_width, mirror);
    y = fold_coordinate(y, m_image_height, mirror);
    if (!m_blend_with_source || m_mask_mode == ResultBlendingMode::unweighted)
        return 1.0;
    if (!is_known_blending(m_mask_mode))
        return 0.0;
    // A filter that reads the selection itself has already applied it; weighting by the mask here
    // would apply it twice.
    if (m_mask_mode == ResultBlendingMode::own_rule && m_selection_connected)
        return 1.0;
    // Outside the image rectangle the source shows through. The right and bottom edges do not
    // belong to the rectangle.
    if (x < m_image_rect.left || y < m_image_rect.top || x >= m_image_rect.right || y >= m_image_rect.bottom)
        return 0.0;
    // Without a mask the whole rectangle counts as selected.
    return m_mask_cache ? m_mask_cache->get_value(x, y) : 1.0;
}

// ---- Sampling ----

void RootComponent::sample_mapped_color(const ColorInput& input, bool hdr, SampleRecord& record,
                                        SamplingContext& context, const MetadataStack* states, uint64_t key,
                                        double color[4], uint32_t& checksum) const
{
    // Works on a record of its own, so the caller's channel word, colour and further results stay
    // untouched. Position and time are copied in, and the checksum runs through: sampling starts
    // from the caller's value and the outcome is handed back.
    SampleRecord sample;
    sample.x = record.x;
    sample.y = record.y;
    sample.t = record.t;
    sample.checksum = checksum;
    input.sample(sample, context, states, key, hdr);
    color[0] = sample.red;
    color[1] = sample.green;
    color[2] = sample.blue;
    color[3] = sample.alpha;
    checksum = sample.checksum;
}

double RootComponent::sample_value(const ValueInput& input, SampleRecord& record, SamplingContext& context,
                                   const MetadataStack* states, uint64_t key, uint32_t& checksum) const
{
    // The same scheme as sample_mapped_color() for a grey input. The caller's record changes only
    // if checksum refers to record.checksum, as it does in the single-channel functions.
    SampleRecord sample;
    sample.x = record.x;
    sample.y = record.y;
    sample.t = record.t;
    sample.checksum = checksum;
    const double value = input.sample(sample, context, states, key, false);
    checksum = sample.checksum;
    return value;
}

void RootComponent::compute_normal(double normal[3], SampleRecord& record, SamplingContext& context, uint64_t key,
                                   uint32_t& checksum) const
{
    // Without a height map the surface is flat: the normal stays (0, 0, 1) and the checksum
    // unchanged.
    normal[0] = 0.0;
    normal[1] = 0.0;
    normal[2] = 1.0;
    if (m_height_in_use == nullptr || m_height_in_use->map == nullptr)
        return;
    if (m_normal_cache_in_use)
    {
        // The cache holds one normal per output pixel, taken at its centre, so it can answer only
        // for such points. At scale 1, x = 12.5 is a centre and reads column 12, whereas x = 12.25
        // goes on to the height map.
        const double s = get_sampling_scale();
        const double px = record.x * s;
        const double py = record.y * s;
        // The tolerance allows for the rounding left by dividing a pixel centre by the scale and
        // multiplying it back.
        auto centred = [](double v) { return std::abs(std::abs(v - std::trunc(v)) - 0.5) <= 1e-8; };
        if (centred(px) && centred(py))
        {
            double cached[4];
            m_normal_cache->get_color(cached, static_cast<int32_t>(std::trunc(px)),
                                      static_cast<int32_t>(std::trunc(py)), false);
            std::copy(cached, cached + 3, normal);
            // fill_normal_cell() keeps the checksum of the height sample in the fourth channel. A
            // double holds each 32-bit number exactly, so it survives the round trip.
            checksum = merge_sample_checksum(checksum, static_cast<uint32_t>(cached[3]));
            return;
        }
    }
    SampleRecord sample;
    sample.x = record.x;
    sample.y = record.y;
    sample.checksum = checksum;
    Map::Normal n;
    m_height_in_use->map->sample_normal(n, sample, context, key, m_height_scale);
    checksum = sample.checksum;
    std::copy(n.begin(), n.end(), normal);
}

bool RootComponent::fill_normal_cell(RenderingBlock& block, void* data)
{
    // The data pointer is the component that prepare_normal_cache() gave to the cache. Each pixel
    // gets the normal in channels 0 to 2 and the checksum in channel 3, the form in which
    // compute_normal() reads them back.
    auto& root = *static_cast<RootComponent*>(data);
    const RenderingBlock::Rectangle& rectangle = block.get_rectangle();
    if (block.is_complete())
        throw Zelk::StateError(format(L"Unexpected root component request for complete block (%i;%i %i;%i) (root "
                                      L"component %p).",
                                      rectangle.x0, rectangle.y0, rectangle.x1, rectangle.y1, data));
    Renderer& renderer = root.get_renderer();
    Zelk::Threading::ExecutionContext& execution = renderer.get_execution_context();
    SamplingContext& context = renderer.get_sampling_context();
    const RenderingSettings& settings = renderer.get_effective_settings();
    const BitmapCache::Size cell = BitmapCache::calculate_cell_size({settings.output_width, settings.output_height});
    // The abort test runs once per this many pixels, the longer side of a cell, instead of for
    // each pixel.
    const int64_t check_interval = std::max(cell.width, cell.height);
    const double s = root.get_sampling_scale();
    RenderingBlock::HighPrecisionBitmap& bitmap = block.get_high_precision_bitmap();
    int64_t done = 0;
    execution.check_aborted();
    for (int32_t y = 0; y < bitmap.get_height(); ++y)
    {
        auto* row = bitmap.get_row(y);
        for (int32_t x = 0; x < bitmap.get_width(); ++x)
        {
            SampleRecord record;
            record.leading_word = KERNEL_DIFFUSE;
            // Adding 0.5 aims at the pixel centre and dividing by s reverses the scaling in
            // compute_normal(). For x0 = 100, x = 3 and s = 2 the point is 103.5 / 2 = 51.75, and
            // compute_normal() turns 51.75 x 2 = 103.5 back into column 103.
            record.x = (rectangle.x0 + x + 0.5) / s;
            record.y = (rectangle.y0 + y + 0.5) / s;
            Map::Normal normal;
            root.m_height_in_use->map->sample_normal(normal, record, context, 0, root.m_height_scale);
            for (int c = 0; c < 3; ++c)
                row[x].channels[c] = normal[c];
            row[x].channels[3] = static_cast<double>(record.checksum);
            if (++done % check_interval == 0)
                execution.check_aborted();
        }
    }
    // Marked only after the last pixel, so a block left early by an exception is not taken for a
    // finished one.
    block.set_complete(true);
    return true;
}

void RootComponent::get_normal(Map::Normal& normal, SampleRecord& record, SamplingContext& context, uint64_t caller_key)
{
    double n[3];
    // The record's own checksum is passed by reference, so it takes up the contribution of the
    // height samples.
    compute_normal(n, record, context, caller_key, record.checksum);
    normal = {n[0], n[1], n[2]};
}

uint32_t RootComponent::compute_occlusion(SampleRecord& record, SamplingContext& context, const double normal[3],
                                          bool ambient, bool reflective, double& ambient_value,
                                          double& reflective_value) const
{
    // A factor that is not asked for, or cannot be computed, stays at 1, which means unoccluded.
    ambient_value = 1.0;
    reflective_value = 1.0;
    if (!m_occlusion || (!ambient && !reflective))
        return 0;
    // A new record, so the checksum returned covers the occlusion alone. Callers merge it
    // themselves, and can leave it out where the occlusion does not enter their result.
    SampleRecord point;
    point.x = record.x;
    point.y = record.y;
    m_occlusion->get_occlusion(point, context, normal, ambient ? &ambient_value : nullptr,
                               reflective ? &reflective_value : nullptr);
    return point.checksum;
}

void RootComponent::require_environment() const
{
    // Guards the order of calls: the flag is set by prepare_environment(), so shading before a
    // surface type has been initialised ends here and not with unprepared shading data.
    if (!m_environment_prepared)
        throw Zelk::LogicError(L"The shaded channel was sampled without its environment.");
}

double RootComponent::adjust_occlusion(double o) const
{
    // Maps a raw factor onto the range from black to white. With black 0.2, white 0.8 and exponent
    // 1, a factor of 0.35 becomes 0.25.
    if (o > m_white)
        return 1.0;
    // Equal limits would divide by zero, and a factor below black would give pow() a negative
    // base. If black lies above white, the two tests leave a hard step at white: 1 above it, 0 at
    // or below it.
    if (m_white == m_black || o < m_black)
        return 0.0;
    return std::pow((o - m_black) / (m_white - m_black), m_adjustment_exponent);
}

void RootComponent::compute_sample(SampleRecord& record, SamplingContext& context, const MetadataStack* states,
                                   uint64_t caller_key)
{
    double color[4];
    // Surface types read the channel wanted from record.leading_word; type 0 has a single colour
    // and does not look at it.
    switch (m_type_in_force)
    {
    case 0:
        // A constant input is copied straight into the record without sampling. Compositing and
        // clipping below still apply to it.
        if (copy_constant_color(*m_color_in_use, record))
            break;
        sample_color(*m_color_in_use, true, record, context, states, caller_key, color, record.checksum);
        copy_to(record, color);
        break;
    case 1:
        compute_legacy_channel(record, context, states, caller_key);
        break;
    case 2:
        compute_pbr_channel(record, context, states, caller_key);
        break;
    default:
        raise_unexpected_type(m_type_in_force);
    }
    // The channel functions leave an uncomposited colour in the record. Compositing and clipping
    // happen here for all three types, so those functions must not do it themselves.
    double result[4] = {record.red, record.green, record.blue, record.alpha};
    composite(result, record.checksum, record.x, record.y);
    clip(result, record.checksum);
    copy_to(record, result);
}

void RootComponent::compute_legacy_channel(SampleRecord& record, SamplingContext& context, const MetadataStack* states,
                                           uint64_t key)
{
    const double up[3] = {0.0, 0.0, 1.0};
    // Sets a flat normal and exponent 0 first, so channels that compute neither still leave
    // defined further results. Channels with a normal overwrite them.
    set_surface(record, 0.0, up);
    double color[4];
    uint32_t& checksum = record.checksum;
    // Compares the whole word, so it has to name exactly one channel. A combination of bits ends
    // in the LogicError below; several channels at once are the task of
    // sample_legacy_multichannel().
    switch (record.leading_word)
    {
    case KERNEL_FINAL:
    {
        LegacySurface surface;
        sample_color(m_surface_color, true, record, context, states, key, surface.color, checksum);
        compute_normal(surface.normal, record, context, key, checksum);
        surface.reflectivity = sample_value(m_reflectivity, record, context, states, key, checksum);
        surface.reflection_blur = sample_value(m_reflection_blur, record, context, states, key, checksum);
        surface.metallic = sample_value(m_metallic, record, context, states, key, checksum);
        double ambient = 1.0, reflective = 1.0;
        checksum = merge_sample_checksum(checksum,
                                         compute_occlusion(record, context, surface.normal, m_shading.ambient_occlusion,
                                                           m_shading.reflective_occlusion, ambient, reflective));
        // With occlusion switched off the raw factor is 1.0. That lies above m_white for a white
        // point of up to 1, so the surface gets 1 and is not darkened by the adjustment.
        surface.ambient_occlusion = adjust_occlusion(ambient);
        surface.reflective_occlusion = adjust_occlusion(reflective);
        require_environment();
        const double exponent = shade_legacy(m_shading, surface, color);
        set_surface(record, exponent, surface.normal);
        break;
    }
    case KERNEL_DIFFUSE:
        sample_color(m_surface_color, true, record, context, states, key, color, checksum);
        break;
    case KERNEL_BUMP:
        set_grey(color, sample_value(m_height, record, context, states, key, checksum));
        break;
    case KERNEL_NORMAL:
    case KERNEL_AMBIENT_OCCLUSION:
    case KERNEL_REFLECTIVE_OCCLUSION:
    {
        double n[3];
        compute_normal(n, record, context, key, checksum);
        if (record.leading_word == KERNEL_NORMAL)
            encode_normal(n, color);
        else
        {
            // The requested factor is computed even if the lighting has it switched off. The other
            // one goes along only if the shading uses it.
            const bool ambient_channel = record.leading_word == KERNEL_AMBIENT_OCCLUSION;
            double ambient = 1.0, reflective = 1.0;
            checksum = merge_sample_checksum(
                checksum, compute_occlusion(record, context, n, ambient_channel || m_shading.ambient_occlusion,
                                            !ambient_channel || m_shading.reflective_occlusion, ambient, reflective));
            set_grey(color, adjust_occlusion(ambient_channel ? ambient : reflective));
        }
        set_surface(record, 10000.0, n);
        break;
    }
    case KERNEL_SPECULAR_STRENGTH:
        set_grey(color, sample_value(m_reflectivity, record, context, states, key, checksum));
        break;
    case KERNEL_SPECULAR_EXPONENT:
        // The channel is the reverse of the input: a blur of 0.25 gives 0.75.
        // get_constant_kernel_value() has to apply the same reversal for an unconnected input.
        set_grey(color, 1.0 - sample_value(m_reflection_blur, record, context, states, key, checksum));
        break;
    case KERNEL_METALLIC:
        set_grey(color, sample_value(m_metallic, record, context, states, key, checksum));
        break;
    default:
        throw Zelk::LogicError(L"Error processing single channel.");
    }
    copy_to(record, color);
}

void RootComponent::compute_pbr_final(SampleRecord& record, SamplingContext& context, const MetadataStack* states,
                                      uint64_t key)
{
    double color[4];
    uint32_t& checksum = record.checksum;
    PbrSurface surface;
    // Each input starts a checksum of its own at 0 instead of running on from the last. They are
    // merged at the end in a fixed order, the same as in sample_pbr_multichannel(); changing it in
    // one place would make the two paths disagree.
    uint32_t normal_checksum = 0, albedo_checksum = 0, metallic_checksum = 0, roughness_checksum = 0,
             emission_checksum = 0;
    // The albedo is sampled without HDR, while the emission below is sampled with it.
    sample_color(m_pbr_albedo, false, record, context, states, key, surface.albedo, albedo_checksum);
    compute_normal(surface.normal, record, context, key, normal_checksum);
    surface.roughness = sample_value(m_pbr_roughness, record, context, states, key, roughness_checksum);
    surface.metallic = sample_value(m_pbr_metallic, record, context, states, key, metallic_checksum);
    sample_color(m_pbr_emission, true, record, context, states, key, surface.emission, emission_checksum);
    double ambient = 1.0, unused = 1.0;
    const uint32_t occlusion_checksum =
        compute_occlusion(record, context, surface.normal, m_shading.ambient_occlusion, false, ambient, unused);
    surface.ambient_occlusion = adjust_occlusion(ambient);
    bool specular = false;
    require_environment();
    const double exponent = shade_pbr(m_shading, surface, color, specular);
    for (uint32_t part : {normal_checksum, occlusion_checksum, albedo_checksum, metallic_checksum, roughness_checksum,
                          emission_checksum})
        checksum = merge_sample_checksum(checksum, part);
    // Merges a mark for the specular result of the shading, which the checksums of the inputs do
    // not show.
    if (specular)
        checksum = merge_sample_checksum(checksum, 1);
    set_surface(record, exponent, surface.normal);
    copy_to(record, color);
}

void RootComponent::compute_pbr_channel(SampleRecord& record, SamplingContext& context, const MetadataStack* states,
                                        uint64_t key)
{
    const double up[3] = {0.0, 0.0, 1.0};
    // The default exponent is 10000 here, where compute_legacy_channel() starts from 0.
    set_surface(record, 10000.0, up);
    double color[4];
    uint32_t& checksum = record.checksum;
    switch (record.leading_word)
    {
    case KERNEL_FINAL:
        // compute_pbr_final() fills the record itself. A break would go on to the copy at the end
        // and overwrite it with the unset colour; the constant albedo below returns for the same
        // reason.
        compute_pbr_final(record, context, states, key);
        return;
    case KERNEL_PBR_ALBEDO:
        if (copy_constant_color(m_pbr_albedo, record))
            return;
        sample_color(m_pbr_albedo, false, record, context, states, key, color, checksum);
        break;
    case KERNEL_PBR_HEIGHT:
        set_grey(color, sample_value(m_pbr_height, record, context, states, key, checksum));
        break;
    case KERNEL_PBR_NORMAL:
    case KERNEL_PBR_OCCLUSION:
    {
        double n[3];
        compute_normal(n, record, context, key, checksum);
        if (record.leading_word == KERNEL_PBR_NORMAL)
            encode_normal(n, color);
        else
        {
            // The occlusion channel is computed whatever the lighting says; the final image asks
            // for it only if ambient occlusion is switched on.
            double ambient = 1.0, unused = 1.0;
            checksum =
                merge_sample_checksum(checksum, compute_occlusion(record, context, n, true, false, ambient, unused));
            set_grey(color, adjust_occlusion(ambient));
        }
        set_surface(record, 10000.0, n);
        break;
    }
    case KERNEL_PBR_ROUGHNESS:
        set_grey(color, sample_value(m_pbr_roughness, record, context, states, key, checksum));
        break;
    case KERNEL_PBR_METALLIC:
        set_grey(color, sample_value(m_pbr_metallic, record, context, states, key, checksum));
        break;
    case KERNEL_PBR_EMISSION:
        sample_color(m_pbr_emission, true, record, context, states, key, color, checksum);
        break;
    default:
        throw Zelk::LogicError(L"Error processing single channel.");
    }
    copy_to(record, color);
}

void RootComponent::sample_multichannel(ExportRenderingMultidata& data, SamplingContext& context,
                                        const MetadataStack* states, uint64_t caller_key)
{
    switch (m_type_in_force)
    {
    case 0:
        // Type 0 has the one colour channel that compute_sample() gives, so there is nothing to
        // spread over slots.
        throw Zelk::RuntimeError(L"Simple filter doesn't support multi-channel data.");
    case 1:
        sample_legacy_multichannel(data, context, states, caller_key);
        break;
    case 2:
        sample_pbr_multichannel(data, context, states, caller_key);
        break;
    case -1:
        throw Zelk::ArgumentError(L"Channels type is not initialized.");
    default:
        break;
    }
}

void RootComponent::sample_legacy_multichannel(ExportRenderingMultidata& data, SamplingContext& context,
                                               const MetadataStack* states, uint64_t key)
{
    if (m_type_in_force != 1)
        throw Zelk::StateError(format(L"Cannot get map sample for simple root component '%ls'.", get_name().c_str()));
    // Samples each input at most once for the point, however many wanted channels share it, and
    // then fills one slot per wanted channel. Bit n of the mask belongs to slot n, which
    // finish_multichannel() relies on.
    const uint64_t mask = data.mask;
    auto wants = [mask](uint64_t bits) { return (mask & bits) != 0; };
    SampleRecord record;
    record.x = data.x;
    record.y = data.y;

    LegacySurface surface;
    uint32_t color_checksum = 0, normal_checksum = 0, reflectivity_checksum = 0, blur_checksum = 0,
             metallic_checksum = 0;
    // The occlusion channels need the normal too, because compute_occlusion() is given it.
    const bool normal_needed =
        wants(KERNEL_FINAL | KERNEL_NORMAL | KERNEL_AMBIENT_OCCLUSION | KERNEL_REFLECTIVE_OCCLUSION);
    if (wants(KERNEL_FINAL | KERNEL_DIFFUSE))
        sample_color(m_surface_color, true, record, context, states, key, surface.color, color_checksum);
    double height = 0.0;
    uint32_t height_checksum = 0;
    if (wants(KERNEL_BUMP))
        height = sample_value(m_height, record, context, states, key, height_checksum);
    if (normal_needed)
    {
        compute_normal(surface.normal, record, context, key, normal_checksum);
        data.normal_x = surface.normal[0];
        data.normal_y = surface.normal[1];
        data.normal_z = surface.normal[2];
    }
    if (wants(KERNEL_FINAL | KERNEL_SPECULAR_STRENGTH))
        surface.reflectivity = sample_value(m_reflectivity, record, context, states, key, reflectivity_checksum);
    if (wants(KERNEL_FINAL | KERNEL_SPECULAR_EXPONENT))
        surface.reflection_blur = sample_value(m_reflection_blur, record, context, states, key, blur_checksum);
    if (wants(KERNEL_FINAL | KERNEL_METALLIC))
        surface.metallic = sample_value(m_metallic, record, context, states, key, metallic_checksum);
    double raw_ambient = 1.0, raw_reflective = 1.0;
    // A factor is computed if its own channel is wanted, or if the final image is wanted and the
    // lighting has it switched on. One call covers both factors, so their slots share one
    // checksum.
    const uint32_t occlusion_checksum =
        compute_occlusion(record, context, surface.normal,
                          wants(KERNEL_AMBIENT_OCCLUSION) || (wants(KERNEL_FINAL) && m_shading.ambient_occlusion),
                          wants(KERNEL_REFLECTIVE_OCCLUSION) || (wants(KERNEL_FINAL) && m_shading.reflective_occlusion),
                          raw_ambient, raw_reflective);
    const double ambient = adjust_occlusion(raw_ambient);
    const double reflective = adjust_occlusion(raw_reflective);
    surface.ambient_occlusion = ambient;
    surface.reflective_occlusion = reflective;

    double color[4];
    if (wants(KERNEL_FINAL))
    {
        require_environment();
        shade_legacy(m_shading, surface, color);
        uint32_t checksum = 0;
        for (uint32_t part : {color_checksum, normal_checksum, reflectivity_checksum, blur_checksum, metallic_checksum})
            checksum = merge_sample_checksum(checksum, part);
        // With both kinds switched off, the occlusion may still have been computed for its own
        // channel; its checksum then stays out of the final image.
        if (m_shading.ambient_occlusion || m_shading.reflective_occlusion)
            checksum = merge_sample_checksum(checksum, occlusion_checksum);
        copy_to(data.slots[0], color, checksum);
    }
    if (wants(KERNEL_DIFFUSE))
        copy_to(data.slots[1], surface.color, color_checksum);
    if (wants(KERNEL_BUMP))
        copy_grey_to(data.slots[2], height, height_checksum);
    if (wants(KERNEL_NORMAL))
        copy_normal_to(data.slots[3], surface.normal, normal_checksum);
    if (wants(KERNEL_SPECULAR_STRENGTH))
        copy_grey_to(data.slots[4], surface.reflectivity, reflectivity_checksum);
    if (wants(KERNEL_SPECULAR_EXPONENT))
        copy_grey_to(data.slots[5], 1.0 - surface.reflection_blur, blur_checksum);
    if (wants(KERNEL_METALLIC))
        copy_grey_to(data.slots[6], surface.metallic, metallic_checksum);
    if (wants(KERNEL_AMBIENT_OCCLUSION))
        copy_grey_to(data.slots[7], ambient, occlusion_checksum);
    if (wants(KERNEL_REFLECTIVE_OCCLUSION))
        copy_grey_to(data.slots[8], reflective, occlusion_checksum);
    // There is one exponent for the point, not one per slot. The blur decides it if the final
    // image or the exponent channel is wanted, since only then is the blur sampled.
    if (wants(KERNEL_FINAL | KERNEL_SPECULAR_EXPONENT))
        data.exponent = get_blur_exponent(surface.reflection_blur);
    else if (wants(KERNEL_NORMAL | KERNEL_AMBIENT_OCCLUSION | KERNEL_REFLECTIVE_OCCLUSION))
        data.exponent = 10000.0;
    else
        data.exponent = 0.0;

    // Slot 8 is the last one of this filter type; slots 9 to 15 belong to type 2.
    finish_multichannel(data, 8);
}

// Composites and clips each wanted slot up to the last channel, in channel order. The selection weight is
// taken once for the point, and the source pixel read once, when the weight is not 1 or a wanted slot is not
// opaque.
void RootComponent::finish_multichannel(ExportRenderingMultidata& data, int last_channel) const
{
    const auto wanted = [&data](int channel) { return (data.mask & (uint64_t(1) << channel)) != 0; };
    double weight = 1.0;
    double source[4] = {0.0, 0.0, 0.0, 0.0};
    bool read_source = false;
    if (m_image_cache)
    {
        // As for one channel: beyond the int range the floor gives the int minimum, not an undefined value.
        const int32_t px = Zelk::Math::floor_to_int(data.x * m_pixel_factor_x);
        const int32_t py = Zelk::Math::floor_to_int(data.y * m_pixel_factor_y);
        const bool mirror = !m_seamless;
        weight = get_selection_weight(px, py, mirror);
        read_source = weight != 1.0;
        // At full weight the source matters only behind a slot that is not opaque. The search ends
        // at the first such slot, and if there is none the source pixel is not read at all.
        for (int channel = 0; !read_source && channel <= last_channel; ++channel)
            read_source = wanted(channel) && data.slots[channel].alpha != 1.0;
        if (read_source)
            m_image_cache->get_color(source, px, py, mirror);
    }
    for (int channel = 0; channel <= last_channel; ++channel)
        if (wanted(channel))
        {
            ExportRenderingMultidata::Slot& slot = data.slots[channel];
            double value[4] = {slot.red, slot.green, slot.blue, slot.alpha};
            // An opaque slot at full weight stays as it is even when the source was read for
            // another slot, the same rule as in composite().
            if (read_source && (weight != 1.0 || value[3] != 1.0))
                composite_with(value, source, weight);
            // Clipping comes after compositing, so it also covers values out of range that came in
            // from the source.
            clip(value, slot.checksum);
            copy_to(slot, value, slot.checksum);
        }
}

void RootComponent::sample_pbr_multichannel(ExportRenderingMultidata& data, SamplingContext& context,
                                            const MetadataStack* states, uint64_t key)
{
    // Works like sample_legacy_multichannel(), for slot 0 and slots 9 to 15.
    if (m_type_in_force != 2)
        throw Zelk::StateError(format(L"Cannot get map sample for PBR root component '%ls'.", get_name().c_str()));
    const uint64_t mask = data.mask;
    auto wants = [mask](uint64_t bits) { return (mask & bits) != 0; };
    SampleRecord record;
    record.x = data.x;
    record.y = data.y;

    PbrSurface surface;
    uint32_t albedo_checksum = 0, height_checksum = 0, normal_checksum = 0, roughness_checksum = 0,
             metallic_checksum = 0, emission_checksum = 0;
    if (wants(KERNEL_FINAL | KERNEL_PBR_ALBEDO))
        sample_color(m_pbr_albedo, false, record, context, states, key, surface.albedo, albedo_checksum);
    double height = 0.0;
    if (wants(KERNEL_PBR_HEIGHT))
        height = sample_value(m_pbr_height, record, context, states, key, height_checksum);
    if (wants(KERNEL_FINAL | KERNEL_PBR_NORMAL | KERNEL_PBR_OCCLUSION))
    {
        compute_normal(surface.normal, record, context, key, normal_checksum);
        data.normal_x = surface.normal[0];
        data.normal_y = surface.normal[1];
        data.normal_z = surface.normal[2];
    }
    if (wants(KERNEL_FINAL | KERNEL_PBR_ROUGHNESS))
        surface.roughness = sample_value(m_pbr_roughness, record, context, states, key, roughness_checksum);
    if (wants(KERNEL_FINAL | KERNEL_PBR_METALLIC))
        surface.metallic = sample_value(m_pbr_metallic, record, context, states, key, metallic_checksum);
    if (wants(KERNEL_FINAL | KERNEL_PBR_EMISSION))
        sample_color(m_pbr_emission, true, record, context, states, key, surface.emission, emission_checksum);
    double raw_ambient = 1.0, unused = 1.0;
    const uint32_t occlusion_checksum =
        compute_occlusion(record, context, surface.normal,
                          wants(KERNEL_PBR_OCCLUSION) || (wants(KERNEL_FINAL) && m_shading.ambient_occlusion), false,
                          raw_ambient, unused);
    surface.ambient_occlusion = adjust_occlusion(raw_ambient);

    double color[4];
    double final_exponent = 0.0;
    if (wants(KERNEL_FINAL))
    {
        bool specular = false;
        require_environment();
        final_exponent = shade_pbr(m_shading, surface, color, specular);
        // Merges in the order of compute_pbr_final(): normal, occlusion, albedo, metallic,
        // roughness, emission, then the specular mark.
        uint32_t checksum = merge_sample_checksum(0, normal_checksum);
        if (m_shading.ambient_occlusion)
            checksum = merge_sample_checksum(checksum, occlusion_checksum);
        for (uint32_t part : {albedo_checksum, metallic_checksum, roughness_checksum, emission_checksum})
            checksum = merge_sample_checksum(checksum, part);
        if (specular)
            checksum = merge_sample_checksum(checksum, 1);
        copy_to(data.slots[0], color, checksum);
    }
    if (wants(KERNEL_PBR_ALBEDO))
        copy_to(data.slots[9], surface.albedo, albedo_checksum);
    if (wants(KERNEL_PBR_HEIGHT))
        copy_grey_to(data.slots[10], height, height_checksum);
    if (wants(KERNEL_PBR_NORMAL))
        copy_normal_to(data.slots[11], surface.normal, normal_checksum);
    if (wants(KERNEL_PBR_ROUGHNESS))
        copy_grey_to(data.slots[12], surface.roughness, roughness_checksum);
    if (wants(KERNEL_PBR_METALLIC))
        copy_grey_to(data.slots[13], surface.metallic, metallic_checksum);
    if (wants(KERNEL_PBR_EMISSION))
        copy_to(data.slots[14], surface.emission, emission_checksum);
    if (wants(KERNEL_PBR_OCCLUSION))
        copy_grey_to(data.slots[15], surface.ambient_occlusion, occlusion_checksum);
    // Only the final image yields an exponent from the shading. A request for roughness alone
    // reports 0, whereas the exponent channel of type 1 derives one from the blur.
    if (wants(KERNEL_FINAL))
        data.exponent = final_exponent;
    else if (wants(KERNEL_PBR_NORMAL | KERNEL_PBR_OCCLUSION))
        data.exponent = 10000.0;
    else
        data.exponent = 0.0;

    finish_multichannel(data, 15);
}

void RootComponent::composite_with(double color[4], const double source[4], double weight) const
{
    // Copies the source whole, alpha included, so unselected pixels come out exactly as they were
    // instead of passing through arithmetic that could round them.
    if (weight == 0.0)
    {
        std::copy(source, source + 4, color);
        return;
    }
    // Nothing to mix: blending is off, or the result is opaque and fully selected.
    if (!m_blend_with_source || (weight == 1.0 && color[3] == 1.0))
        return;
    // The root's own rule resolves to one of the two explicit modes: a filter that reads the
    // source is mixed with it, another is laid over it. If neither applies, as when the filter has
    // applied its selection itself, the colour stays as computed.
    const bool own_rule = m_mask_mode == ResultBlendingMode::own_rule && !m_selection_connected;
    const bool plain = m_mask_mode == ResultBlendingMode::weighted_mix || (own_rule && m_uses_image_input);
    const bool over = m_mask_mode == ResultBlendingMode::weighted_over || (own_rule && !m_uses_image_input);
    if (plain)
    {
        // Alpha is mixed like the colours. A source of 0.2, a result of 0.8 and a weight of 0.25
        // give 0.2 + 0.6 x 0.25 = 0.35.
        for (int c = 0; c < 4; ++c)
            color[c] = source[c] + (color[c] - source[c]) * weight;
    }
    else if (over)
    {
        // The result's effective coverage. Over an opaque source, a weight of 0.5 and an alpha of
        // 0.5 give e = 0.25: alpha stays 1 and the colour is a quarter result and three quarters
        // source.
        const double e = weight * color[3];
        const double alpha = std::clamp((1.0 - source[3]) * e + source[3], 0.0, 1.0);
        // The colours are not premultiplied, so the sum is divided by the combined alpha. Where
        // both are fully transparent that would divide by zero, and the source colour is kept.
        if (alpha != 0.0)
            for (int c = 0; c < 3; ++c)
                color[c] = ((color[c] - source[c] * source[3]) * e + source[c] * source[3]) / alpha;
        else
            for (int c = 0; c < 3; ++c)
                color[c] = source[c];
        color[3] = alpha;
    }
}

void RootComponent::composite(double color[4], uint32_t& checksum, double x, double y) const
{
    if (!m_image_cache)
        return;
    // The floor's conversion gives the int minimum beyond the int range, as the processor's does.
    const int32_t px = Zelk::Math::floor_to_int(x * m_pixel_factor_x);
    const int32_t py = Zelk::Math::floor_to_int(y * m_pixel_factor_y);
    // Beyond the image edge a seamless render wraps around, while others mirror. The weight and
    // the source pixel have to use the same choice, or they would come from different places.
    const bool mirror = !m_seamless;
    const double weight = get_selection_weight(px, py, mirror);
    // Saves reading the source for an opaque, fully selected pixel, which composite_with() would
    // leave unchanged anyway.
    if (weight == 1.0 && color[3] == 1.0)
        return;
    double source[4];
    m_image_cache->get_color(source, px, py, mirror);
    composite_with(color, source, weight);
}

void RootComponent::clip(double color[4], uint32_t& checksum) const
{
    if (!m_clip_colors)
        return;
    const uint32_t salt = get_checksum_salt();
    // Alpha is left out: only red, green and blue are clipped.
    for (uint32_t c = 0; c < 3; ++c)
        clip_channel(color[c], c, salt, checksum);
}

void RootComponent::clip_channel(double& value, uint32_t channel, uint32_t salt, uint32_t& checksum) const
{
    // Each channel has two codes: red 1 and 2, green 3 and 4, blue 5 and 6, the odd one for values
    // below 0 and the even one for values above 1. A clipped value thus leaves a trace in the
    // checksum by channel and direction, while one in range leaves none.
    const uint32_t k = 2 * channel + 1;
    if (value < 0.0)
        checksum = merge_sample_checksum(checksum, salt ^ k);
    else if (value > 1.0)
        checksum = merge_sample_checksum(checksum, salt ^ (k + 1));
    value = std::clamp(value, 0.0, 1.0);
}

// ---- Export channels ----

void RootComponent::fill_export(const ExportRenderingInfo::ChannelComposition& layout,
                                const ExportRenderingMultidata& data, ExportRenderingMultidata::Slot& slot) const
{
    double values[4];
    uint32_t checksum = 0;
    for (uint32_t k = 0; k < 4; ++k)
    {
        const ExportRenderingInfo::ComponentSource& source = layout.sources[k];
        double value = 0.0;
        // A component without a kernel channel counts as 0, and so as 1 if it is inverted. That is
        // how a layout can ask for a constant alpha of 1.
        if (source.kernel_channel >= 0 && source.kernel_channel < NO_KERNEL_CHANNEL)
        {
            const ExportRenderingMultidata::Slot& kernel = data.slots[source.kernel_channel];
            value = slot_component(kernel, source.component);
            // The number of the target component is merged along with the checksum, so the same
            // kernel channel feeding red or alpha gives different results. A checksum of 0 adds
            // nothing.
            if (kernel.checksum != 0)
            {
                checksum = merge_sample_checksum(checksum, kernel.checksum);
                checksum = merge_sample_checksum(checksum, k + 1);
            }
        }
        values[k] = source.invert ? 1.0 - value : value;
    }
    copy_to(slot, values, checksum);
}

// The first export entry of several kernel channels: all of them sampled together, then composed.
void RootComponent::sample_export_several(SampleRecord& record, SamplingContext& context, const MetadataStack* states,
                                          uint64_t caller_key)
{
    // sample_export() has checked that there is an entry. The slots come back composited and
    // clipped by finish_multichannel(), so the composition, inversion included, works on finished
    // values.
    const ExportRenderingInfo::ChannelComposition& layout = m_layout->entries.front();
    ExportRenderingMultidata data;
    data.mask = m_layout->kernel_channels;
    data.x = record.x;
    data.y = record.y;
    sample_multichannel(data, context, states, caller_key);
    ExportRenderingMultidata::Slot slot;
    fill_export(layout, data, slot);
    const double color[4] = {slot.red, slot.green, slot.blue, slot.alpha};
    copy_to(record, color);
    record.checksum = slot.checksum;
    const double normal[3] = {data.normal_x, data.normal_y, data.normal_z};
    set_surface(record, data.exponent, normal);
}

void RootComponent::sample_export(SampleRecord& record, SamplingContext& context, const MetadataStack* states,
                                  uint64_t caller_key)
{
    if (!m_layout || m_layout->entries.empty())
        throw Zelk::StateError(format(L"No export channel to render in root component '%ls'.", get_name().c_str()));
    if (m_several_kernel_channels)
    {
        sample_export_several(record, context, states, caller_key);
        return;
    }
    // A record of its own: the channel to compute is set in it without touching the caller's
    // channel word, and the checksum starts at 0.
    SampleRecord sample;
    sample.x = record.x;
    sample.y = record.y;
    sample.t = record.t;
    sample.checksum = 0;
    if (m_export_channel != NO_KERNEL_CHANNEL)
    {
        // Kernel channels are single bits in this word: channel 3 becomes 8.
        sample.leading_word = uint64_t(1) << m_export_channel;
        // The qualified name calls this class's own version, even where a derived class has
        // another one.
        RootComponent::compute_sample(sample, context, states, caller_key);
    }
    else
        sample.red = sample.green = sample.blue = sample.alpha = 0.0;
    // Unused components are 0, inverted ones 1 - value.
    const auto value = [&](int k, double v) {
        // Unused components are zeroed before the inversion, in the same order as in
        // fill_export(), so both paths agree: unused and inverted gives 1.
        const double used = m_export_used[k] ? v : 0.0;
        return m_export_invert[k] ? 1.0 - used : used;
    };
    record.red = value(0, sample.red);
    record.green = value(1, sample.green);
    record.blue = value(2, sample.blue);
    record.alpha = value(3, sample.alpha);
    record.checksum = sample.checksum;
    std::copy(std::begin(sample.further_results), std::end(sample.further_results), std::begin(record.further_results));
}

void RootComponent::sample_export_multidata(ExportRenderingMultidata& output, SamplingContext& context,
                                            const MetadataStack* states, uint64_t caller_key)
{
    if (!m_layout)
        throw Zelk::StateError(format(L"No export channel to render in root component '%ls'.", get_name().c_str()));
    // The kernel channels are sampled once into scratch data, and each export entry is then
    // composed from them. Only the position is taken from output; its slots, normal and exponent
    // are filled in.
    ExportRenderingMultidata data;
    data.mask = m_layout->kernel_channels;
    data.x = output.x;
    data.y = output.y;
    sample_multichannel(data, context, states, caller_key);
    // An entry whose number has no slot in the output is passed over, which keeps the index within
    // the array.
    for (const ExportRenderingInfo::ChannelComposition& layout : m_layout->entries)
        if (layout.export_channel >= 0 && layout.export_channel < ExportRenderingMultidata::SLOT_COUNT)
            fill_export(layout, data, output.slots[layout.export_channel]);
    output.normal_x = data.normal_x;
    output.normal_y = data.normal_y;
    output.normal_z = data.normal_z;
    output.exponent = data.exponent;
}

// ---- Constant channels ----

namespace
{

// Being noreturn, it can end a case of the switches below without a return value after it.
[[noreturn]] void raise_invalid_kernel_channel(int32_t channel, int32_t type, const wchar_t* action)
{
    throw Zelk::ArgumentError(format(L"Invalid kernel channel '%ls' is requested for '%ls' filter type while %ls.",
                                     KernelRenderingInfo::get_channel_name(channel).c_str(),
                                     ExportRenderingInfo::get_channels_type_name(type).c_str(), action));
}

} // namespace

bool RootComponent::is_constant_kernel_channel(int32_t channel) const
{
    // Goes by m_filter_type and the connections, not by the state of a pass. Channels that are
    // computed, such as the final image, height, normal and occlusion, count as varying even if
    // their inputs are unconnected. A channel that does not belong to the type is an error, not
    // false.
    static const wchar_t* const action = L"checking for constant channel";
    switch (m_filter_type)
    {
    case -1:
        throw Zelk::ArgumentError(L"Channels type is not initialized.");
    case 0:
        if (channel != 0)
            raise_invalid_kernel_channel(channel, 0, action);
        return !m_source.point->is_connected();
    case 1:
        switch (channel)
        {
        case 1:
            return !m_surface_color.point->is_connected();
        case 4:
            return !m_reflectivity.point->is_connected();
        case 5:
            return !m_reflection_blur.point->is_connected();
        case 6:
            return !m_metallic.point->is_connected();
        case 0:
        case 2:
        case 3:
        case 7:
        case 8:
            return false;
        default:
            raise_invalid_kernel_channel(channel, 1, action);
        }
    case 2:
        switch (channel)
        {
        case 9:
            return !m_pbr_albedo.point->is_connected();
        case 12:
            return !m_pbr_roughness.point->is_connected();
        case 13:
            return !m_pbr_metallic.point->is_connected();
        case 14:
            return !m_pbr_emission.point->is_connected();
        case 16:
            return true;
        case 0:
        case 10:
        case 11:
        case 15:
            return false;
        default:
            raise_invalid_kernel_channel(channel, 2, action);
        }
    default:
        return false;
    }
}

bool RootComponent::is_constant_export_channel(int32_t export_channel,
                                               const ExportRenderingInfo::ChannelsLayout& layout) const
{
    // The channel is constant only if each of its components is. A channel missing from the layout
    // gives false and no error, unlike in get_constant_export_color().
    for (const ExportRenderingInfo::ChannelComposition& entry : layout.entries)
        if (entry.export_channel == export_channel)
        {
            for (const ExportRenderingInfo::ComponentSource& source : entry.sources)
                if (!is_constant_kernel_channel(source.kernel_channel))
                    return false;
            return true;
        }
    return false;
}

bool RootComponent::is_constant_export_channel(int32_t export_channel) const
{
    // Uses the layout of the last initialisation, and answers false while there is none.
    return m_layout && is_constant_export_channel(export_channel, *m_layout);
}

void RootComponent::get_constant_kernel_value(int32_t channel, double color[4]) const
{
    static const wchar_t* const action = L"getting constant value";
    auto constant_color = [&](const ConnectionPoint* point) {
        const RGBAColor value = point->get_color_value();
        color[0] = value.r;
        color[1] = value.g;
        color[2] = value.b;
        color[3] = value.a;
    };
    // Meant for channels that is_constant_kernel_channel() reports as constant. A varying channel
    // of the same type is no error here but gives four zeros, alpha included.
    std::fill(color, color + 4, 0.0);
    switch (m_filter_type)
    {
    case 0:
        if (channel != 0)
            raise_invalid_kernel_channel(channel, 0, action);
        // Reads the value held by the point itself, as the other cases do; this stands for the
        // channel only while the input is unconnected.
        constant_color(m_source.point);
        return;
    case 1:
        if (channel < 0 || channel > 8)
            raise_invalid_kernel_channel(channel, 1, action);
        if (channel == 1)
            constant_color(m_surface_color.point);
        else if (channel == 4)
            set_grey(color, m_reflectivity.point->get_real_value());
        else if (channel == 5)
            set_grey(color, 1.0 - m_reflection_blur.point->get_real_value());
        else if (channel == 6)
            set_grey(color, m_metallic.point->get_real_value());
        return;
    case 2:
        switch (channel)
        {
        case 9:
            constant_color(m_pbr_albedo.point);
            return;
        case 12:
            set_grey(color, m_pbr_roughness.point->get_real_value());
            return;
        case 13:
            set_grey(color, m_pbr_metallic.point->get_real_value());
            return;
        case 14:
            constant_color(m_pbr_emission.point);
            return;
        case 0:
        case 10:
        case 11:
        case 15:
        case 16:
            return;
        default:
            raise_invalid_kernel_channel(channel, 2, action);
        }
    default:
        return;
    }
}

void RootComponent::get_constant_export_color(int32_t export_channel, double color[4]) const
{
    // Ask is_constant_export_channel() first: for a varying channel the components would be taken
    // from zeros. An export channel that the layout does not hold is an error here.
    const ExportRenderingInfo::ChannelComposition* found = nullptr;
    if (m_layout)
        for (const ExportRenderingInfo::ChannelComposition& entry : m_layout->entries)
            if (entry.export_channel == export_channel)
            {
                found = &entry;
                break;
            }
    if (found == nullptr)
        throw Zelk::ArgumentError(format(L"Cannot get the constant color value for requested channel '%ls'.",
                                         ExportRenderingInfo::get_channel_name(export_channel).c_str()));
    for (int k = 0; k < 4; ++k)
    {
        const ExportRenderingInfo::ComponentSource& source = found->sources[k];
        double kernel[4];
        get_constant_kernel_value(source.kernel_channel, kernel);
        // Follows the rules of fill_export(), with the selector picking the component, a missing
        // channel counting as 0 and the inversion last, but on constants, without compositing or
        // clipping.
        const double value =
            source.kernel_channel == NO_KERNEL_CHANNEL ? 0.0 : select_component(kernel, source.component);
        color[k] = source.invert ? 1.0 - value : value;
    }
}

namespace
{
// The root registers the image-size slave classes with it, in this order.
const bool root_registered =
    ComponentRegistrar<RootComponent>::register_class() && ComponentRegistrar<ImageWidth>::register_class() &&
    ComponentRegistrar<ImageHeight>::register_class() && ComponentRegistrar<PixelX>::register_class() &&
    ComponentRegistrar<PixelY>::register_class();
} // namespace

} // namespace PVNLib
