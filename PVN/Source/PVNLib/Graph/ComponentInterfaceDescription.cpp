/*
 * Describes the inputs of a component class without creating them, checks changes to those
 * descriptions, and converts them to and from serialized items. A descriptor holds a type and flag
 * bits, and its queries combine the two, because a flag counts just for certain types. The
 * interface description keeps descriptors in order, together with at most one default connection
 * per kind. Reading goes from each child item to a type looked up in ConnectionPointRegistry, then
 * to a new descriptor, which fetches its type-specific part; storing takes the same path
 * backwards.
 */
#include "PVNLib/Graph/ComponentInterfaceDescription.h"

#include "PVNLib/Core/Serialization.h"
#include "PVNLib/Graph/ConnectionPointRegistry.h"

#include "Zelk_Core/Exception.h"
#include "Zelk_Core/Strings.h"

using Zelk::Strings::format;
using namespace PVNLib::Serialization;

namespace PVNLib
{

ConnectionPointDescriptor::ConnectionPointDescriptor(const std::wstring& name, const std::wstring& caption,
                                                     uint32_t type, uint32_t flags, uint32_t group_interface,
                                                     uint32_t editor_style)
    : m_name(name), m_caption(caption), m_type(type), m_flags(flags), m_group_interface(group_interface),
      m_editor_style(editor_style)
{
}

// A range can be set once, on an unsigned descriptor, and must not be empty: 0 to 10 is accepted,
// 5 to 5 throws. All checks come before the first assignment, so a refused call changes nothing.
void ConnectionPointDescriptor::set_unsigned_range(uint32_t minimum, uint32_t maximum)
{
    const int type = static_cast<int>(m_type);
    if (m_type != CONNECTION_POINT_UNSIGNED)
        throw Zelk::RuntimeError(format(
            L"Unable to set unsigned range for connection point descriptor '%ls' (type: %i).", m_name.c_str(), type));
    // Both bounds at 0 mean that no range is set. An accepted range cannot look like that, because
    // its maximum lies above its minimum and is therefore at least 1.
    if (m_unsigned_minimum != 0 || m_unsigned_maximum != 0)
        throw Zelk::RuntimeError(
            format(L"Unsigned range is already assigned for connection point descriptor '%ls' (type: %i).",
                   m_name.c_str(), type));
    if (minimum >= maximum)
        throw Zelk::RuntimeError(
            format(L"Attempt to set up invalid unsigned range for connection point descriptor '%ls' (type: %i).",
                   m_name.c_str(), type));
    m_unsigned_minimum = minimum;
    m_unsigned_maximum = maximum;
}

// Meant for a greyscale input that takes a plain value; with the samplable bit set the call
// throws. Code that sets both must therefore decide on the bit first, as fetch does.
void ConnectionPointDescriptor::set_double_range(double minimum, double maximum)
{
    const int type = static_cast<int>(m_type);
    if (m_type != CONNECTION_POINT_GRAYSCALE || (m_flags & CONNECTION_POINT_SAMPLABLE) != 0)
        throw Zelk::RuntimeError(
            format(L"Unable to set double range for connection point descriptor '%ls' (type: %i, flags: %i).",
                   m_name.c_str(), type, static_cast<int>(m_flags)));
    // As minimum must be below maximum, an accepted range has at least one bound other than 0.0,
    // so two zeros can stand for "not set".
    if (m_double_minimum != 0.0 || m_double_maximum != 0.0)
        throw Zelk::RuntimeError(
            format(L"Double range is already assigned for connection point descriptor '%ls' (type: %i).",
                   m_name.c_str(), type));
    if (minimum >= maximum)
        throw Zelk::RuntimeError(
            format(L"Attempt to set up invalid double range for connection point descriptor '%ls' (type: %i).",
                   m_name.c_str(), type));
    m_double_minimum = minimum;
    m_double_maximum = maximum;
}

// Asking for the state the descriptor already has is an error, not a no-op, so callers need to
// check is_required first.
void ConnectionPointDescriptor::set_required(bool required)
{
    if (m_type < CONNECTION_POINT_COLOR || m_type > CONNECTION_POINT_CURVE)
        throw Zelk::RuntimeError(
            format(L"Connection point of type %i could not be required.", static_cast<int>(m_type)));
    if (((m_flags & CONNECTION_POINT_REQUIRED) != 0) == required)
        throw Zelk::RuntimeError(format(L"Required flag is already set to %u for connection point description '%ls'.",
                                        static_cast<unsigned>(required), m_name.c_str()));
    // The check above has shown that the bit differs from the requested state, so flipping it
    // gives that state in both directions: 0x10 becomes 0x18 when required is switched on, and
    // 0x18 becomes 0x10 when it is switched off.
    m_flags ^= CONNECTION_POINT_REQUIRED;
}

void ConnectionPointDescriptor::set_hdr(bool hdr)
{
    if (m_type != CONNECTION_POINT_COLOR && m_type != CONNECTION_POINT_GRAYSCALE)
        throw Zelk::RuntimeError(
            format(L"Connection point of type %i could not support HDR.", static_cast<int>(m_type)));
    // As with the required flag, a request that would change nothing throws, which is what lets
    // the XOR below act as a set or a clear.
    if (((m_flags & CONNECTION_POINT_HDR) != 0) == hdr)
        throw Zelk::RuntimeError(format(L"HDR flag is already set to %u for connection point description '%ls'.",
                                        static_cast<unsigned>(hdr), m_name.c_str()));
    m_flags ^= CONNECTION_POINT_HDR;
}

// The type is tested along with the bit, so a required bit passed to the constructor for a bool,
// unsigned, angle or list input has no effect here.
bool ConnectionPointDescriptor::is_required() const
{
    return m_type >= CONNECTION_POINT_COLOR && m_type <= CONNECTION_POINT_CURVE &&
           (m_flags & CONNECTION_POINT_REQUIRED) != 0;
}

bool ConnectionPointDescriptor::is_externally_fed() const
{
    return m_type >= CONNECTION_POINT_COLOR && m_type <= CONNECTION_POINT_CURVE &&
           (m_flags & CONNECTION_POINT_EXTERNALLY_FED) != 0;
}

bool ConnectionPointDescriptor::is_hdr() const
{
    return (m_type == CONNECTION_POINT_COLOR || m_type == CONNECTION_POINT_GRAYSCALE) &&
           (m_flags & CONNECTION_POINT_HDR) != 0;
}

// Colour and curve inputs count as samplable whatever their flags say; greyscale depends on the
// samplable bit. A curve is what separates this query from is_map_input, which leaves it out.
bool ConnectionPointDescriptor::is_samplable() const
{
    if (m_type == CONNECTION_POINT_COLOR || m_type == CONNECTION_POINT_CURVE)
        return true;
    return m_type == CONNECTION_POINT_GRAYSCALE && (m_flags & CONNECTION_POINT_SAMPLABLE) != 0;
}

bool ConnectionPointDescriptor::is_map_input() const
{
    if (m_type == CONNECTION_POINT_COLOR)
        return true;
    return m_type == CONNECTION_POINT_GRAYSCALE && (m_flags & CONNECTION_POINT_SAMPLABLE) != 0;
}

bool ConnectionPointDescriptor::is_curve_input() const
{
    return m_type == CONNECTION_POINT_CURVE;
}

// The comparison covers bool, unsigned and angle, the types numbered 0 to 2. A greyscale input is
// either a value input or a map input, depending on its samplable bit, and never both.
bool ConnectionPointDescriptor::is_value_input() const
{
    if (m_type <= CONNECTION_POINT_ANGLE)
        return true;
    return m_type == CONNECTION_POINT_GRAYSCALE && (m_flags & CONNECTION_POINT_SAMPLABLE) == 0;
}

// Gives 1 for an input fed by a map, 3 for a curve and 2 for a value. Colour and curve are decided
// by type alone; for the rest the samplable bit decides, so greyscale with flags 0x10 gives 1 and
// with flags 0 gives 2.
uint32_t ConnectionPointDescriptor::get_input_kind() const
{
    if (m_type > CONNECTION_POINT_LIST)
        throw Zelk::ArgumentError(format(L"Unexpected type %i.", static_cast<int>(m_type)));
    if (m_type == CONNECTION_POINT_COLOR)
        return 1;
    if (m_type == CONNECTION_POINT_CURVE)
        return 3;
    return (m_flags & CONNECTION_POINT_SAMPLABLE) != 0 ? 1 : 2;
}

namespace
{

void fetch_required_and_hdr(const DataItem& item, uint32_t& flags)
{
    // Bits are added but not cleared: a parameter that is false or absent leaves a flag the caller
    // has already set, such as one taken from the item's own flag bits.
    if (item.has_parameter(L"required") && item.get_parameter(L"required").get_boolean())
        flags |= CONNECTION_POINT_REQUIRED;
    if (item.has_parameter(L"hdr") && item.get_parameter(L"hdr").get_boolean())
        flags |= CONNECTION_POINT_HDR;
}

} // namespace

// Completes a descriptor whose type is already known. Bool, angle and list inputs have nothing
// more to read. It is meant to run once per descriptor, as a second run would try to set an
// existing range again and throw.
void ConnectionPointDescriptor::fetch(const DataItem& item)
{
    switch (m_type)
    {
    case CONNECTION_POINT_UNSIGNED:
    {
        const DataItem& range = item.get_item(L"Range");
        set_unsigned_range(range.get_parameter(L"min").get_unsigned(), range.get_parameter(L"max").get_unsigned());
        break;
    }
    case CONNECTION_POINT_COLOR:
        fetch_required_and_hdr(item, m_flags);
        break;
    case CONNECTION_POINT_GRAYSCALE:
        fetch_required_and_hdr(item, m_flags);
        // An explicit parameter wins over the item's flag bits. When it is false the samplable bit
        // must still be clear, or set_double_range throws.
        if (item.has_parameter(L"samplable"))
        {
            if (item.get_parameter(L"samplable").get_boolean())
                m_flags |= CONNECTION_POINT_SAMPLABLE;
            else
                set_double_range(0.0, 1.0);
        }
        else if ((item.get_flags() & 0x4) != 0)
        {
            // Written under the older item name "Slider": a greyscale value in [0, 1].
            set_double_range(0.0, 1.0);
        }
        else
        {
            // With neither the parameter nor the older item name, a greyscale input is taken as
            // samplable.
            m_flags |= CONNECTION_POINT_SAMPLABLE;
        }
        break;
    case CONNECTION_POINT_CURVE:
        if (item.has_parameter(L"required") && item.get_parameter(L"required").get_boolean())
            m_flags |= CONNECTION_POINT_REQUIRED;
        break;
    default:
        break;
    }
}

// Writes the parameters that fetch reads back. For greyscale, samplable is written even when
// false, because fetch treats its absence as true; a stored false is read back as a value in the
// range 0 to 1.
void ConnectionPointDescriptor::store(DataItem& item) const
{
    switch (m_type)
    {
    case CONNECTION_POINT_UNSIGNED:
    {
        DataItem& range = item.add_unique_item(L"Range");
        range.add_parameter(TYPE_UNSIGNED, L"min").set_unsigned(m_unsigned_minimum);
        range.add_parameter(TYPE_UNSIGNED, L"max").set_unsigned(m_unsigned_maximum);
        break;
    }
    case CONNECTION_POINT_COLOR:
        item.add_parameter(TYPE_BOOLEAN, L"required").set_boolean((m_flags & CONNECTION_POINT_REQUIRED) != 0);
        item.add_parameter(TYPE_BOOLEAN, L"hdr").set_boolean((m_flags & CONNECTION_POINT_HDR) != 0);
        break;
    case CONNECTION_POINT_GRAYSCALE:
        item.add_parameter(TYPE_BOOLEAN, L"required").set_boolean((m_flags & CONNECTION_POINT_REQUIRED) != 0);
        item.add_parameter(TYPE_BOOLEAN, L"hdr").set_boolean((m_flags & CONNECTION_POINT_HDR) != 0);
        item.add_parameter(TYPE_BOOLEAN, L"samplable").set_boolean((m_flags & CONNECTION_POINT_SAMPLABLE) != 0);
        break;
    case CONNECTION_POINT_CURVE:
        item.add_parameter(TYPE_BOOLEAN, L"required").set_boolean((m_flags & CONNECTION_POINT_REQUIRED) != 0);
        break;
    default:
        break;
    }
}

ComponentInterfaceDescription::ComponentInterfaceDescription(const DataItem& item, uint32_t group_interface)
    : m_group_interface(group_interface)
{
    // The child's name selects the connection point type, and a name the registry does not know
    // ends the whole read with an exception.
    auto read_child = [&](const DataItem& child) {
        int32_t type = 0;
        if (ConnectionPointRegistry::find_type_by_name(child.get_name(), &type) == nullptr)
            throw Zelk::RuntimeError(format(L"Failed to fetch custom class interface description because of "
                                            L"connection point of type '%ls' could not be found.",
                                            child.get_name().c_str()));
        uint32_t flags = 0;
        // The item's flag bits are numbered differently from the connection point flags and need
        // translating: 0x1 becomes REQUIRED (0x8) and 0x2 becomes HDR (0x4), so an item with 0x3
        // starts with 0xC.
        if (child.get_flags() & 0x1)
            flags |= CONNECTION_POINT_REQUIRED;
        if (child.get_flags() & 0x2)
            flags |= CONNECTION_POINT_HDR;
        // The reference points into the vector and is used up by fetch before the next child is
        // added, which may move the elements.
        ConnectionPointDescriptor& descriptor =
            add_connection_point(child.get_parameter(L"name").get_id(), child.get_parameter(L"display_name").get_id(),
                                 static_cast<uint32_t>(type), flags, m_group_interface, 0);
        descriptor.fetch(child);
    };
    // Unique items are read before ordinary ones, which fixes the order of the descriptors when an
    // item has both.
    for (const auto& entry : item.get_unique_items())
        read_child(entry.second);
    for (const DataItem& child : item.get_items())
        read_child(child);
}

ConnectionPointDescriptor& ComponentInterfaceDescription::add_connection_point(const std::wstring& name,
                                                                               const std::wstring& caption,
                                                                               uint32_t type, uint32_t flags,
                                                                               uint32_t group_interface,
                                                                               uint32_t editor_style)
{
    m_descriptors.emplace_back(name, caption, type, flags, group_interface, editor_style);
    return m_descriptors.back();
}

void ComponentInterfaceDescription::add_descriptor(const ConnectionPointDescriptor& descriptor)
{
    m_descriptors.push_back(descriptor);
}

const ConnectionPointDescriptor& ComponentInterfaceDescription::get_descriptor(const std::wstring& name) const
{
    for (const ConnectionPointDescriptor& descriptor : m_descriptors)
        if (descriptor.get_name() == name)
            return descriptor;
    throw Zelk::ArgumentError(format(L"Unable to find a connection point with name '%ls'", name.c_str()));
}

// The named input must already be described, so defaults are set after the descriptors have been
// added. A second default of the same kind throws instead of replacing the first.
void ComponentInterfaceDescription::set_default_connection(const std::wstring& name, int32_t kind)
{
    bool present = false;
    for (const ConnectionPointDescriptor& descriptor : m_descriptors)
        present = present || descriptor.get_name() == name;
    if (!present)
        throw Zelk::StateError(format(L"Cannot set default connection flag for connection point '%ls',which is "
                                      L"absent in the component description",
                                      name.c_str()));
    auto it = m_default_connections.find(kind);
    if (it != m_default_connections.end())
        throw Zelk::StateError(format(L"Component interface already has default connection point ('%ls') of type %i.",
                                      it->second.c_str(), kind));
    m_default_connections.emplace(kind, name);
}

// An empty string means that no default was set for this kind, while asking for DEFAULT_NONE is an
// error.
std::wstring ComponentInterfaceDescription::get_default_connection(int32_t kind) const
{
    if (kind == DEFAULT_NONE)
        throw Zelk::ArgumentError(L"Unexpected default connection type DEFAULT_NONE.");
    auto it = m_default_connections.find(kind);
    return it != m_default_connections.end() ? it->second : std::wstring();
}

void ComponentInterfaceDescription::create_schema(Schema& component_item) const
{
    for (const ConnectionPointDescriptor& descriptor : m_descriptors)
        ConnectionPointRegistry::create_item_schema(
            component_item, descriptor.get_name(), static_cast<int32_t>(descriptor.get_type()), descriptor.get_flags());
}

void ComponentInterfaceDescription::create_defaults_schema(Schema& component_item) const
{
    for (const ConnectionPointDescriptor& descriptor : m_descriptors)
        ConnectionPointRegistry::create_defaults_item_schema(
            component_item, descriptor.get_name(), static_cast<int32_t>(descriptor.get_type()), descriptor.get_flags());
}

void ComponentInterfaceDescription::store(DataItem& item) const
{
    for (const ConnectionPointDescriptor& descriptor : m_descriptors)
    {
        // The registered name of the type becomes the name of the child item, which is how the
        // reading constructor recognises the type again. Children written before an unregistered
        // type is met stay in the item.
        const ConnectionPointRegistry::Registration* registration =
            ConnectionPointRegistry::find_type(static_cast<int32_t>(descriptor.get_type()));
        if (registration == nullptr)
            throw Zelk::ArgumentError(
                format(L"Connection point of type %i was not registered.", static_cast<int>(descriptor.get_type())));
        DataItem& child = item.add_item(registration->name);
        child.add_parameter(TYPE_ID, L"name").set_id(descriptor.get_name());
        child.add_parameter(TYPE_ID, L"display_name").set_id(descriptor.get_caption());
        descriptor.store(child);
    }
}

} // namespace PVNLib
