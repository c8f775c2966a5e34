// Static descriptions of a component class's inputs: connection point descriptors and the interface description.
#pragma once

#include <cstdint>
#include <map>
#include <string>
#include <vector>

namespace PVNLib
{

namespace Serialization
{
class DataItem;
class Schema;
}

// Connection point value types.
enum ConnectionPointType : uint32_t
{
    // The order of the values matters. Comparisons rely on bool to angle coming first, on colour,
    // greyscale and curve being adjacent, and on list being the highest; get_source_kind in
    // ComponentManager.cpp also uses 3, 5 and 6 as plain numbers.
    CONNECTION_POINT_BOOL = 0,
    CONNECTION_POINT_UNSIGNED = 1,
    CONNECTION_POINT_ANGLE = 2,
    CONNECTION_POINT_COLOR = 3,
    CONNECTION_POINT_GRAYSCALE = 4,
    CONNECTION_POINT_CURVE = 5,
    CONNECTION_POINT_LIST = 6,
};

// Connection point flag bits.
enum ConnectionPointFlags : uint32_t
{
    // Each value is a separate bit, so flags combine with OR: a required, samplable HDR greyscale
    // input has 0x4 | 0x8 | 0x10 = 0x1C.
    CONNECTION_POINT_TRANSPARENT_WARNING = 0x1,
    CONNECTION_POINT_SELF_SUPPLIED = 0x2,
    CONNECTION_POINT_HDR = 0x4,
    CONNECTION_POINT_REQUIRED = 0x8,
    CONNECTION_POINT_SAMPLABLE = 0x10,
    CONNECTION_POINT_EXTERNALLY_FED = 0x20,
};

// Kinds of default connection, named after the source's output.
enum DefaultConnectionKind : int32_t
{
    // Stands for the absence of a kind and is refused by get_default_connection.
    DEFAULT_NONE = 0,
    DEFAULT_MAP = 1,
    DEFAULT_CURVE = 2,
    DEFAULT_CONTROL = 3,
};

// One input as plain data: identity and type are fixed by the constructor, while flags and ranges
// can change later through checked setters.
class ConnectionPointDescriptor
{
public:
    ConnectionPointDescriptor(const std::wstring& name, const std::wstring& caption, uint32_t type, uint32_t flags,
                              uint32_t group_interface, uint32_t editor_style);

    const std::wstring& get_name() const { return m_name; }
    const std::wstring& get_caption() const { return m_caption; }
    uint32_t get_type() const { return m_type; }
    uint32_t get_flags() const { return m_flags; }
    uint32_t get_group_interface() const { return m_group_interface; }
    uint32_t get_editor_style() const { return m_editor_style; }
    uint32_t get_unsigned_minimum() const { return m_unsigned_minimum; }
    uint32_t get_unsigned_maximum() const { return m_unsigned_maximum; }
    double get_double_minimum() const { return m_double_minimum; }
    double get_double_maximum() const { return m_double_maximum; }

    void set_unsigned_range(uint32_t minimum, uint32_t maximum);
    void set_double_range(double minimum, double maximum);
    void set_required(bool required);
    void set_hdr(bool hdr);

    bool is_required() const;
    bool is_externally_fed() const;
    bool is_hdr() const;
    bool is_samplable() const;
    bool is_map_input() const;
    bool is_curve_input() const;
    bool is_value_input() const;
    uint32_t get_input_kind() const;

    // The type-specific part of a custom class description.
    void fetch(const Serialization::DataItem& item);
    // Writes the type-specific part alone; name and display name are added by
    // ComponentInterfaceDescription::store.
    void store(Serialization::DataItem& item) const;

    // Compares every field, including caption, editor style and both ranges, with doubles compared
    // exactly.
    bool operator==(const ConnectionPointDescriptor& other) const = default;

private:
    std::wstring m_name;
    std::wstring m_caption;
    uint32_t m_type;
    uint32_t m_flags;
    uint32_t m_group_interface;
    uint32_t m_editor_style;
    // 0 and 0 mean that no range has been set; the double bounds below follow the same convention.
    uint32_t m_unsigned_minimum = 0;
    uint32_t m_unsigned_maximum = 0;
    double m_double_minimum = 0.0;
    double m_double_maximum = 0.0;
};

// An ordered list of descriptors plus the defaults chosen among them. Adding a descriptor does not
// check for a repeated name; ComponentInterface rejects duplicates when it creates the points.
class ComponentInterfaceDescription
{
public:
    using Descriptors = std::vector<ConnectionPointDescriptor>;
    using DefaultConnections = std::map<int32_t, std::wstring>;

    ComponentInterfaceDescription() = default;
    // Reads a custom class interface item; every descriptor gets the given group-interface argument.
    ComponentInterfaceDescription(const Serialization::DataItem& item, uint32_t group_interface);

    // The returned reference is valid until the next descriptor is added, since growing the vector
    // may move its elements.
    ConnectionPointDescriptor& add_connection_point(const std::wstring& name, const std::wstring& caption,
                                                    uint32_t type, uint32_t flags, uint32_t group_interface = 0,
                                                    uint32_t editor_style = 0);
    void add_descriptor(const ConnectionPointDescriptor& descriptor);
    // Returns the first descriptor with this name and throws if there is none.
    const ConnectionPointDescriptor& get_descriptor(const std::wstring& name) const;
    const Descriptors& get_descriptors() const { return m_descriptors; }
    Descriptors::const_iterator begin() const { return m_descriptors.begin(); }
    Descriptors::const_iterator end() const { return m_descriptors.end(); }
    size_t size() const { return m_descriptors.size(); }

    void set_default_connection(const std::wstring& name, int32_t kind);
    std::wstring get_default_connection(int32_t kind) const;
    const DefaultConnections& get_default_connections() const { return m_default_connections; }
    uint32_t get_group_interface() const { return m_group_interface; }

    void create_schema(Serialization::Schema& component_item) const;
    void create_defaults_schema(Serialization::Schema& component_item) const;
    // Writes one normal child per input, named after its connection point type.
    void store(Serialization::DataItem& item) const;

    bool operator==(const ComponentInterfaceDescription& other) const = default;

private:
    Descriptors m_descriptors;
    // Maps a default connection kind to the name of the input that takes it, with one input per
    // kind.
    DefaultConnections m_default_connections;
    // Stays 0 unless the description was read from an item.
    uint32_t m_group_interface = 0;
};

} // namespace PVNLib
