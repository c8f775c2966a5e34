/*
 * Keeps one process-wide table of connection point types, keyed by type number, and uses it both
 * to build points and to declare how their items look in files. A registration bundles a factory
 * with schema functions, so a type's construction and its file layout are found through the same
 * entry. Every lookup first makes sure that the built-in types are registered. Creation then calls
 * the factory and sets the type's defaults on the new point, while the schema operations add the
 * point's item and let the registered function fill it in. The point's flags matter on both paths:
 * they decide which default is set and which parameters an item may hold.
 */
#include "PVNLib/Graph/ConnectionPointRegistry.h"

#include "PVNLib/Core/Serialization.h"
#include "PVNLib/Graph/ComponentInterfaceDescription.h"
#include "PVNLib/Graph/ConnectionPoint.h"
#include "PVNLib/Graph/ConnectionPoints/AngleConnectionPoint.h"
#include "PVNLib/Graph/ConnectionPoints/BoolConnectionPoint.h"
#include "PVNLib/Graph/ConnectionPoints/ColorConnectionPoint.h"
#include "PVNLib/Graph/ConnectionPoints/CurveConnectionPoint.h"
#include "PVNLib/Graph/ConnectionPoints/GrayscaleConnectionPoint.h"
#include "PVNLib/Graph/ConnectionPoints/ListConnectionPoint.h"
#include "PVNLib/Graph/ConnectionPoints/UnsignedConnectionPoint.h"
#include "PVNLib/Graph/FilterFileSchema.h"

#include "Zelk_Core/Exception.h"
#include "Zelk_Core/Strings.h"
#include "Zelk_Core/Threading.h"

#include <array>
#include <memory>

using Zelk::Strings::format;
using namespace PVNLib::Serialization;

namespace PVNLib
{

namespace
{

// The mutex has to be recursive, because the thread that fills the table locks it again from
// inside each register_type call.
struct RegistryState
{
    Zelk::Threading::RecursiveMutex mutex;
    ConnectionPointRegistry::Registrations registrations;
    bool filled = false;
};

// Created empty by the file's static initializer; filled on first use only, never during static initialization.
RegistryState g_state;

RegistryState& get_state()
{
    return g_state;
}

} // namespace

// Fills the registry once under its mutex; afterwards the map no longer changes, so the operations that follow
// read it without the lock.
void ConnectionPointRegistry::ensure_filled()
{
    RegistryState& state = get_state();
    Zelk::Threading::RecursiveMutex::Guard guard(state.mutex);
    if (state.filled)
        return;
    // Set before the registrations run, since register_type calls ensure_filled again. The nested
    // call gets through the recursive mutex, finds the flag set and returns. If the flag were set
    // afterwards, the two functions would call each other without end.
    state.filled = true;
    register_builtin_connection_point_types();
}

// Brings in the built-in types first, so a caller that passes a number from 0 to 6 meets the
// built-in entry and gets a StateError. Only the number has to be new; the name is not compared
// with those already registered.
void ConnectionPointRegistry::register_type(int32_t type, const std::wstring& name, Factory factory,
                                            ItemSchemaFunction item_schema, ItemSchemaFunction defaults_schema,
                                            CustomClassSchemaFunction custom_class_schema, bool custom_class)
{
    ensure_filled();
    RegistryState& state = get_state();
    if (state.registrations.count(type) != 0)
        throw Zelk::StateError(format(L"Connection point for type %i already registered.", type));
    state.registrations.emplace(
        type, Registration{name, factory, item_schema, defaults_schema, custom_class_schema, custom_class});
}

// Returns null for an unknown number and leaves the error to the caller, which can word it for its
// own purpose. The pointer leads into the table itself, so callers must not delete it.
const ConnectionPointRegistry::Registration* ConnectionPointRegistry::find_type(int32_t type)
{
    ensure_filled();
    RegistryState& state = get_state();
    auto it = state.registrations.find(type);
    return it != state.registrations.end() ? &it->second : nullptr;
}

// Scans the table for an exact, case-sensitive match, as the entries are keyed by number and not
// by name. Pass null for `type` if the number is not wanted; without a match the result is null
// and `*type` keeps its old content.
const ConnectionPointRegistry::Registration* ConnectionPointRegistry::find_type_by_name(const std::wstring& name,
                                                                                        int32_t* type)
{
    ensure_filled();
    RegistryState& state = get_state();
    for (const auto& entry : state.registrations)
    {
        if (entry.second.name == name)
        {
            if (type != nullptr)
                *type = entry.first;
            return &entry.second;
        }
    }
    return nullptr;
}

const ConnectionPointRegistry::Registrations& ConnectionPointRegistry::get_registrations()
{
    ensure_filled();
    return get_state().registrations;
}

namespace
{

// The defaults of a new point by its type, through the point's own setters.
void apply_type_defaults(ConnectionPoint& point, const ConnectionPointDescriptor& descriptor)
{
    // Curve and list points have no case below, so they keep whatever their constructors gave
    // them.
    const uint32_t flags = descriptor.get_flags();
    switch (descriptor.get_type())
    {
    case CONNECTION_POINT_BOOL:
        point.set_bool_value(true);
        break;
    case CONNECTION_POINT_UNSIGNED:
        // Both bounds at zero mean that the descriptor states no range, and the point then keeps
        // its own range and value. Otherwise the minimum becomes the value: 2 to 10 starts at 2,
        // and 0 to 5 still counts as a range and starts at 0.
        if (descriptor.get_unsigned_minimum() != 0 || descriptor.get_unsigned_maximum() != 0)
        {
            point.set_unsigned_range(descriptor.get_unsigned_minimum(), descriptor.get_unsigned_maximum());
            point.set_unsigned_value(descriptor.get_unsigned_minimum());
        }
        break;
    case CONNECTION_POINT_ANGLE:
        point.set_real_value(45.0);
        break;
    case CONNECTION_POINT_COLOR:
        // A required point takes its colour from a source and has no value to set. The others
        // start at about 0.78 red, full green, 0.63 blue and full alpha.
        if ((flags & CONNECTION_POINT_REQUIRED) == 0)
            point.set_color_value({200.0 / 255.0, 1.0, 160.0 / 255.0, 1.0});
        break;
    case CONNECTION_POINT_GRAYSCALE:
        if ((flags & (CONNECTION_POINT_REQUIRED | CONNECTION_POINT_EXTERNALLY_FED)) != 0)
            break;
        // The order of the tests matters: HDR wins over samplable, and the descriptor's range is
        // looked at only if neither flag is set. With a range of 0.2 to 0.8, an HDR or samplable
        // point still starts at 0.3, while a plain one takes the range and starts at 0.2. A plain
        // point without a range is left as constructed.
        if ((flags & CONNECTION_POINT_HDR) != 0)
            point.set_big_value(0.3);
        else if ((flags & CONNECTION_POINT_SAMPLABLE) != 0)
            point.set_real_value(0.3);
        else if (descriptor.get_double_minimum() != 0.0 || descriptor.get_double_maximum() != 0.0)
        {
            point.set_real_range(descriptor.get_double_minimum(), descriptor.get_double_maximum());
            point.set_real_value(descriptor.get_double_minimum());
        }
        break;
    default:
        break;
    }
}

} // namespace

// Looks the type up, lets its factory build the point, then sets the editor style and the
// defaults. A type registered without a factory is refused just like an unknown one. If the
// factory itself throws, there is no point to clean up yet, which is why that call stands outside
// the try block.
ConnectionPoint* ConnectionPointRegistry::create_connection_point(ComponentManager* manager,
                                                                  const ConnectionPointDescriptor& descriptor,
                                                                  RenderableComponent* owner)
{
    const int32_t type = static_cast<int32_t>(descriptor.get_type());
    const Registration* registration = find_type(type);
    if (registration == nullptr || registration->factory == nullptr)
        throw Zelk::ArgumentError(
            format(L"Cannot create connection point of type %i (the connection point type was not registered).", type));
    ConnectionPoint* point =
        registration->factory(manager, descriptor.get_name(), descriptor.get_caption(), descriptor.get_type(),
                              descriptor.get_flags(), descriptor.get_group_interface(), owner);
    try
    {
        point->set_editor_style(descriptor.get_editor_style());
        apply_type_defaults(*point, descriptor);
    }
    catch (...)
    {
        // Takes over the point so that it is deleted when the rethrow leaves this block, after
        // release has run. An exception from release is swallowed, so that the caller sees the
        // failure that started the cleanup.
        std::unique_ptr<ConnectionPoint> owned(point);
        try
        {
            point->release();
        }
        catch (...)
        {
        }
        throw;
    }
    return point;
}

namespace
{

// The source is optional because a point may stand unconnected and carry only its own value.
Schema& add_point_item(Schema& component_item, const std::wstring& point_name)
{
    Schema& point_item = component_item.add_item(point_name, ITEM_UNIQUE);
    point_item.add_parameter(L"source", TYPE_ID, PARAMETER_OPTIONAL);
    return point_item;
}

} // namespace

// The lookup comes before the item is added, so an unknown type throws and leaves the component's
// schema as it was. A type without an item schema function still gets its item, with "source" as
// the only parameter.
void ConnectionPointRegistry::create_item_schema(Schema& component_item, const std::wstring& point_name, int32_t type,
                                                 uint32_t flags)
{
    const Registration* registration = find_type(type);
    if (registration == nullptr)
        throw Zelk::ArgumentError(format(L"Connection point of type %i was not registered.", type));
    Schema& point_item = add_point_item(component_item, point_name);
    if (registration->item_schema != nullptr)
        registration->item_schema(point_item, flags);
}

void ConnectionPointRegistry::create_defaults_item_schema(Schema& component_item, const std::wstring& point_name,
                                                          int32_t type, uint32_t flags)
{
    const Registration* registration = find_type(type);
    if (registration == nullptr)
        throw Zelk::ArgumentError(format(L"Connection point of type %i was not registered.", type));
    // Added directly and not through add_point_item, because component defaults hold values only
    // and have no "source".
    Schema& point_item = component_item.add_item(point_name, ITEM_UNIQUE);
    if (registration->defaults_schema != nullptr)
        registration->defaults_schema(point_item, flags);
}

void ConnectionPointRegistry::create_custom_class_schemas(Schema& custom_class_item)
{
    // An entry needs both the flag and the function. The flag is what keeps list points out: their
    // function is set, but it throws, and that would abort the schema for all the other types too.
    for (const auto& entry : get_registrations())
        if (entry.second.custom_class && entry.second.custom_class_schema != nullptr)
            entry.second.custom_class_schema(custom_class_item);
}

// ---- Built-in connection point types ----

namespace
{

// Gives every point class the same plain function signature, so that its address can be stored as
// a Factory. The class must have a constructor that takes these seven arguments in this order.
template <class T>
ConnectionPoint* create_point(ComponentManager* manager, const std::wstring& name, const std::wstring& caption,
                              uint32_t type, uint32_t flags, uint32_t group_interface, RenderableComponent* owner)
{
    return new T(manager, name, caption, type, flags, group_interface, owner);
}

// The parameter names that every connection point's items repeat, made once: the schemas of all classes add
// them hundreds of thousands of times.
const std::wstring& value_name()
{
    static const std::wstring name = L"value";
    return name;
}

const std::array<std::wstring, 4>& channel_names()
{
    static const std::array<std::wstring, 4> names = {L"red", L"green", L"blue", L"alpha"};
    return names;
}

// All four channels are required, so an item that holds a colour cannot leave out alpha.
void add_color_parameters(Schema& item)
{
    for (const std::wstring& channel : channel_names())
        item.add_parameter(channel, TYPE_REAL, PARAMETER_REQUIRED);
}

// The value is required inside the child, so a setting that is present in a file cannot be empty.
void add_value_item(Schema& item, const wchar_t* name, uint32_t type)
{
    item.add_item(name, ITEM_UNIQUE).add_parameter(value_name(), type, PARAMETER_REQUIRED);
}

void add_color_item(Schema& item, const wchar_t* name)
{
    add_color_parameters(item.add_item(name, ITEM_UNIQUE));
}

// The point's own value is a parameter of the item, while the settings of its remapper are
// children. ConnectionPoint::store writes both into the same item, and the other declare functions
// follow the same split.
void declare_bool(Schema& item, uint32_t)
{
    item.add_parameter(value_name(), TYPE_BOOLEAN, PARAMETER_OPTIONAL);
    add_value_item(item, L"Threshold", TYPE_REAL);
    add_value_item(item, L"Invert", TYPE_BOOLEAN);
}

void declare_unsigned(Schema& item, uint32_t)
{
    item.add_parameter(value_name(), TYPE_UNSIGNED, PARAMETER_OPTIONAL);
    for (const wchar_t* name : {L"Minimum", L"Maximum", L"Step", L"Offset"})
        add_value_item(item, name, TYPE_UNSIGNED);
    add_value_item(item, L"Flip", TYPE_BOOLEAN);
    add_value_item(item, L"Checked", TYPE_UNSIGNED);
    add_value_item(item, L"Unchecked", TYPE_UNSIGNED);
    // Real although the point is unsigned: these two describe the range of the connected control,
    // whose value may be a fraction.
    add_value_item(item, L"SourceMinimum", TYPE_REAL);
    add_value_item(item, L"SourceMaximum", TYPE_REAL);
}

void declare_angle(Schema& item, uint32_t)
{
    item.add_parameter(value_name(), TYPE_REAL, PARAMETER_OPTIONAL);
    for (const wchar_t* name : {L"Minimum", L"Maximum", L"Offset", L"Checked", L"Unchecked", L"Multiplier"})
        add_value_item(item, name, TYPE_REAL);
}

void declare_color(Schema& item, uint32_t flags)
{
    // 0x8 is the bit that is_required tests. A required colour declares nothing here, so its item
    // is left with the "source" that add_point_item gave it.
    if ((flags & 0x8) != 0)
        return;
    add_color_parameters(item);
    for (const wchar_t* name : {L"Minimum", L"Maximum", L"BaseColor"})
        add_color_item(item, name);
    add_value_item(item, L"Offset", TYPE_REAL);
    for (const wchar_t* name : {L"Checked", L"Unchecked", L"ColorAt0", L"ColorAt1"})
        add_color_item(item, name);
    add_value_item(item, L"SourceMinimum", TYPE_REAL);
    add_value_item(item, L"SourceMaximum", TYPE_REAL);
    add_color_item(item, L"TargetMinimum");
    add_color_item(item, L"TargetMaximum");
}

void declare_grayscale(Schema& item, uint32_t flags)
{
    // Either bit is enough to leave the item without a value and settings.
    if ((flags & (0x8 | 0x20)) != 0)
        return;
    item.add_parameter(value_name(), TYPE_REAL, PARAMETER_OPTIONAL);
    for (const wchar_t* name : {L"Minimum", L"Maximum", L"Checked", L"Unchecked"})
        add_value_item(item, name, TYPE_REAL);
    // Two of the settings depend on the HDR bit. Flags of 0x4 declare Offset and Multiplier, flags
    // of 0 declare SourceMinimum and SourceMaximum, and 0x24 never gets this far because of the
    // test above.
    const bool hdr = (flags & 0x4) != 0;
    add_value_item(item, hdr ? L"Offset" : L"SourceMinimum", TYPE_REAL);
    add_value_item(item, hdr ? L"Multiplier" : L"SourceMaximum", TYPE_REAL);
}

void declare_curve(Schema& item, uint32_t flags)
{
    if ((flags & 0x8) != 0)
        return;
    item.add_parameter(value_name(), TYPE_UNSIGNED, PARAMETER_OPTIONAL);
    add_value_item(item, L"Checked", TYPE_UNSIGNED);
    add_value_item(item, L"Unchecked", TYPE_UNSIGNED);
    add_value_item(item, L"SourceMinimum", TYPE_REAL);
    add_value_item(item, L"SourceMaximum", TYPE_REAL);
}

void declare_list(Schema& item, uint32_t flags)
{
    // Clears the required bit so that declare_curve does not return early: a list declares its
    // value and settings even when it is required. Flags of 0xA, for example, are passed on as
    // 0x2.
    declare_curve(item, flags & ~0x8u);
}

void declare_bool_defaults(Schema& item, uint32_t)
{
    item.add_parameter(value_name(), TYPE_BOOLEAN, PARAMETER_OPTIONAL);
}

void declare_unsigned_defaults(Schema& item, uint32_t)
{
    item.add_parameter(value_name(), TYPE_UNSIGNED, PARAMETER_OPTIONAL);
}

void declare_real_defaults(Schema& item, uint32_t)
{
    item.add_parameter(value_name(), TYPE_REAL, PARAMETER_OPTIONAL);
}

void declare_color_defaults(Schema& item, uint32_t flags)
{
    if ((flags & 0x8) == 0)
        add_color_parameters(item);
}

void declare_grayscale_defaults(Schema& item, uint32_t flags)
{
    if ((flags & 0x8) != 0 && (flags & 0x20) == 0)
        item.add_parameter(value_name(), TYPE_REAL, PARAMETER_OPTIONAL);
}

void declare_curve_defaults(Schema& item, uint32_t flags)
{
    if ((flags & 0x8) == 0)
        item.add_parameter(value_name(), TYPE_UNSIGNED, PARAMETER_OPTIONAL);
}

// Variants of one type need different schema names, but share one plain item name. "HDRColor" with
// code 2 is given the item name "Color"; code 0 skips this step, as its name is already the plain
// one.
Schema& add_custom_item(Schema& item, const wchar_t* name, int32_t code, const wchar_t* plain_name)
{
    Schema& child = item.add_item(name, ITEM_NORMAL, code);
    if (code != 0)
        child.set_item_name(plain_name);
    child.add_parameter(L"name", TYPE_ID, PARAMETER_REQUIRED);
    child.add_parameter(L"display_name", TYPE_ID, PARAMETER_REQUIRED);
    return child;
}

void declare_custom_bool(Schema& item)
{
    add_custom_item(item, L"Checkbox", 0, L"Checkbox");
}

void declare_custom_unsigned(Schema& item)
{
    // The range is a required child with both bounds required, so a custom class cannot declare an
    // integer slider without its limits.
    Schema& range = add_custom_item(item, L"IntSlider", 0, L"IntSlider").add_item(L"Range", ITEM_REQUIRED_UNIQUE);
    range.add_parameter(L"min", TYPE_UNSIGNED, PARAMETER_REQUIRED);
    range.add_parameter(L"max", TYPE_UNSIGNED, PARAMETER_REQUIRED);
}

void declare_custom_angle(Schema& item)
{
    add_custom_item(item, L"Angle", 0, L"Angle");
}

void declare_custom_color(Schema& item)
{
    // The codes work as bits that match the names: 1 for required, 2 for HDR and 3 for both. A new
    // variant has to keep to this, since the code is also what declare_input_flags receives.
    const std::pair<const wchar_t*, int32_t> names[] = {
        {L"Color", 0}, {L"RequiredColor", 1}, {L"HDRColor", 2}, {L"RequiredHDRColor", 3}};
    for (const auto& [name, code] : names)
        declare_input_flags(code, add_custom_item(item, name, code, L"Color"));
}

void declare_custom_grayscale(Schema& item)
{
    const std::pair<const wchar_t*, int32_t> names[] = {{L"Grayscale", 0},
                                                        {L"RequiredGrayscale", 1},
                                                        {L"HDRGrayscale", 2},
                                                        {L"RequiredHDRGrayscale", 3},
                                                        {L"Slider", 4}};
    for (const auto& [name, code] : names)
    {
        // All five variants end up with the item name "Grayscale", and each may also state whether
        // it is samplable.
        Schema& child = add_custom_item(item, name, code, L"Grayscale");
        child.add_parameter(L"samplable", TYPE_BOOLEAN, PARAMETER_OPTIONAL);
        // "Slider" (4) carries neither flag.
        declare_input_flags(code, child);
    }
}

void declare_custom_curve(Schema& item)
{
    // The first pair spells out its type because the element type of the list is deduced from it;
    // the second can then be written in plain braces.
    for (const auto& [name, code] : {std::pair<const wchar_t*, int32_t>{L"Curve", 0}, {L"RequiredCurve", 1}})
        declare_required_flag(code, add_custom_item(item, name, code, L"Curve"));
}

void declare_custom_list(Schema&)
{
    throw Zelk::StateError(L"List connection points are not available for custom classes.");
}

} // namespace

// The numbers must agree with the types that descriptors carry, because create_connection_point
// looks up the descriptor's type unchanged. The names are what find_type_by_name matches. Runs
// from ensure_filled with the mutex held.
void register_builtin_connection_point_types()
{
    using Registry = ConnectionPointRegistry;
    Registry::register_type(0, L"Checkbox", &create_point<BoolConnectionPoint>, &declare_bool, &declare_bool_defaults,
                            &declare_custom_bool, true);
    Registry::register_type(1, L"IntSlider", &create_point<UnsignedConnectionPoint>, &declare_unsigned,
                            &declare_unsigned_defaults, &declare_custom_unsigned, true);
    Registry::register_type(2, L"Angle", &create_point<AngleConnectionPoint>, &declare_angle, &declare_real_defaults,
                            &declare_custom_angle, true);
    Registry::register_type(3, L"Color", &create_point<ColorConnectionPoint>, &declare_color, &declare_color_defaults,
                            &declare_custom_color, true);
    Registry::register_type(4, L"Grayscale", &create_point<GrayscaleConnectionPoint>, &declare_grayscale,
                            &declare_grayscale_defaults, &declare_custom_grayscale, true);
    Registry::register_type(5, L"Curve", &create_point<CurveConnectionPoint>, &declare_curve, &declare_curve_defaults,
                            &declare_custom_curve, true);
    // The only entry with the custom class flag off. It borrows the unsigned defaults, whose value
    // is declared whatever the flags are, in line with declare_list.
    Registry::register_type(6, L"List", &create_point<ListConnectionPoint>, &declare_list, &declare_unsigned_defaults,
                            &declare_custom_list, false);
}

} // namespace PVNLib
