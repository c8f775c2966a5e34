// Schemas, data item trees, typed parameters and the XML serializer.
//
// Every structured file of the system is held in memory as a tree of DataItem
// objects carrying DataParameter values, checked against a tree of Schema
// declarations. The XMLSerializer maps such trees to and from XML.
#pragma once

#include "Zelk_Core/Exception.h"
#include "Zelk_Core/Languages.h"
#include "Zelk_Core/Object.h"
#include "Zelk_Core/Threading.h"

#include <cstdint>
#include <iterator>
#include <list>
#include <map>
#include <memory>
#include <functional>
#include <string>
#include <string_view>
#include <vector>

namespace Zelk::IO
{
class Stream;
}

namespace PVNLib::Serialization
{

// Exceptions ------------------------------------------------------------------

using RuntimeError = Zelk::RuntimeError;
ZELK_DECLARE_EXCEPTION(SerializationError, RuntimeError);
ZELK_DECLARE_EXCEPTION(XMLError, SerializationError);
ZELK_DECLARE_EXCEPTION(XMLContentError, XMLError);
ZELK_DECLARE_EXCEPTION(XMLParseError, XMLError);
ZELK_DECLARE_EXCEPTION(XMLDataError, XMLError);
ZELK_DECLARE_EXCEPTION(SchemaError, SerializationError);
ZELK_DECLARE_EXCEPTION(SchemaItemAlreadyPresent, SchemaError);
ZELK_DECLARE_EXCEPTION(SchemaItemNotFound, SchemaError);
ZELK_DECLARE_EXCEPTION(SchemaParameterAlreadyPresent, SchemaError);
ZELK_DECLARE_EXCEPTION(SchemaParameterNotFound, SchemaError);
ZELK_DECLARE_EXCEPTION(DataError, SerializationError);
ZELK_DECLARE_EXCEPTION(DataParameterIncompatibleType, DataError);
ZELK_DECLARE_EXCEPTION(DataItemAlreadyPresent, DataError);
ZELK_DECLARE_EXCEPTION(DataItemNotFound, DataError);
ZELK_DECLARE_EXCEPTION(DataParameterAlreadyPresent, DataError);
ZELK_DECLARE_EXCEPTION(DataParameterNotFound, DataError);
ZELK_DECLARE_EXCEPTION(InvalidDataItemState, DataError);

// Constants -------------------------------------------------------------------

// Parameter types.
enum : std::uint32_t
{
    TYPE_BOOLEAN = 0,
    TYPE_INTEGER = 1,
    TYPE_UNSIGNED = 2,
    TYPE_LONG_INTEGER = 3,
    TYPE_LONG_UNSIGNED = 4,
    TYPE_REAL = 5,
    TYPE_ID = 6,
    TYPE_STRING = 7,
    TYPE_BLOB = 8,
};

// Parameter declaration modes.
enum : std::uint32_t
{
    PARAMETER_OPTIONAL = 0,
    PARAMETER_REQUIRED = 1,
};

// Item declaration modes.
enum : std::uint32_t
{
    ITEM_NORMAL = 0,
    ITEM_UNIQUE = 1,
    ITEM_REQUIRED_UNIQUE = 2,
};

// Item flag bit that makes the reader skip an element's attributes.
constexpr std::int32_t ITEM_FLAG_IGNORE_ATTRIBUTES = 8;

using Blob = std::vector<std::uint8_t>;

// True for a non-empty name of ASCII letters, digits and underscores.
bool is_valid_item_name(std::wstring_view name);
// True for a non-empty name without "-".
bool is_valid_parameter_name(const std::wstring& name);

// A pair of iterators; an absent container reads as an empty range.
template <class Iterator>
class Range
{
public:
    Range() : m_begin(), m_end() {}
    Range(Iterator begin, Iterator end) : m_begin(begin), m_end(end) {}
    Iterator begin() const { return m_begin; }
    Iterator end() const { return m_end; }
    bool empty() const { return m_begin == m_end; }
    // An absent container's range holds value-initialised iterators, which must not be stepped.
    std::size_t size() const { return m_begin == m_end ? 0 : static_cast<std::size_t>(std::distance(m_begin, m_end)); }

private:
    Iterator m_begin;
    Iterator m_end;
};

// Schema ----------------------------------------------------------------------

class SchemaParameter
{
public:
    SchemaParameter(std::uint32_t type, std::uint32_t mode);

    std::uint32_t get_type() const { return m_type; }
    std::uint32_t get_mode() const { return m_mode; }

private:
    std::uint32_t m_type;
    std::uint32_t m_mode;
};

class SharedSchemaContent;

class Schema
{
public:
    // Transparent comparisons: a lookup by a literal or a view makes no string.
    using ItemMap = std::map<std::wstring, Schema, std::less<>>;
    using ParameterMap = std::map<std::wstring, SchemaParameter, std::less<>>;
    // The order sequences name the entries by their keys in the maps, which node-based maps keep in place.
    using NameOrder = std::vector<std::reference_wrapper<const std::wstring>>;

    Schema(std::wstring name, std::uint32_t mode, std::int32_t item_flags = 0, bool class_definition = false);
    Schema(const Schema& other);
    Schema(Schema&& other) noexcept;
    Schema& operator=(const Schema& other);
    Schema& operator=(Schema&& other) noexcept;
    ~Schema();

    Schema& add_item(std::wstring name, std::uint32_t mode, std::int32_t item_flags = 0, bool class_definition = false);
    Schema& add_item(const Schema& item);
    Schema& add_item(Schema&& item);
    bool has_item(std::wstring_view name) const;
    const Schema& get_item(std::wstring_view name) const;
    Schema& get_item(std::wstring_view name);

    const SchemaParameter& add_parameter(std::wstring_view name, std::uint32_t type, std::uint32_t mode);
    bool has_parameter(std::wstring_view name) const;
    const SchemaParameter& get_parameter(std::wstring_view name) const;

    // Gives this item the parameters and sub-items of `content`, built when first read; the item's own name,
    // mode and flags stay. A later change of the item's content first copies the shared content into it.
    void share_content(std::shared_ptr<const SharedSchemaContent> content);

    void set_item_name(const std::wstring& item_name) { m_item_name = item_name; }
    const std::wstring& get_item_name() const { return m_item_name.empty() ? m_name : m_item_name; }

    const std::wstring& get_name() const { return m_name; }
    std::uint32_t get_mode() const { return m_mode; }
    std::int32_t get_item_flags() const { return m_item_flags; }
    bool is_class_definition() const { return m_class_definition; }

    const ItemMap& get_items() const { return content().m_items; }
    const ParameterMap& get_parameters() const { return content().m_parameters; }
    const NameOrder& get_unique_item_order() const { return content().m_unique_item_order; }
    const NameOrder& get_parameter_order() const { return content().m_parameter_order; }

private:
    Schema& insert_item(Schema&& item);
    // The schema whose maps hold this item's content: the item itself, or its shared content.
    const Schema& content() const { return m_shared ? shared_content() : *this; }
    const Schema& shared_content() const;
    // Before a change: the shared content becomes this item's own.
    void own_content();
    void copy_content(const Schema& from);

    std::wstring m_name;
    std::uint32_t m_mode;
    std::int32_t m_item_flags;
    bool m_class_definition;
    std::wstring m_item_name;
    ParameterMap m_parameters;
    ItemMap m_items;
    NameOrder m_unique_item_order;
    NameOrder m_parameter_order;
    std::shared_ptr<const SharedSchemaContent> m_shared;
};

// DataParameter ---------------------------------------------------------------

class DataParameter
{
public:
    DataParameter(std::uint32_t type, const std::wstring& name);
    DataParameter(const DataParameter& other);
    DataParameter(DataParameter&& other) noexcept;
    DataParameter& operator=(const DataParameter& other);
    DataParameter& operator=(DataParameter&& other) noexcept;
    ~DataParameter();

    std::uint32_t get_type() const { return m_type; }
    const std::wstring& get_name() const { return m_name; }

    bool get_boolean() const;
    void set_boolean(bool value);
    std::int32_t get_integer() const;
    void set_integer(std::int32_t value);
    std::uint32_t get_unsigned() const;
    void set_unsigned(std::uint32_t value);
    std::int64_t get_long_integer() const;
    void set_long_integer(std::int64_t value);
    std::uint64_t get_long_unsigned() const;
    void set_long_unsigned(std::uint64_t value);
    double get_real() const;
    void set_real(double value);
    const std::wstring& get_id() const;
    void set_id(const std::wstring& value);
    void set_id(const wchar_t* value);
    const Zelk::LocalizedString& get_string() const;
    void set_string(const Zelk::LocalizedString& value);
    const Blob& get_blob() const;
    void set_blob(const Blob& value);

    // The value as text for messages ("integer, value 5").
    std::wstring describe_value() const;

    bool operator==(const DataParameter& other) const;
    bool operator!=(const DataParameter& other) const { return !(*this == other); }

private:
    void check_type(std::uint32_t expected) const;
    void copy_value(const DataParameter& other);

    std::uint32_t m_type;
    std::wstring m_name;
    union
    {
        bool boolean;
        std::int32_t integer;
        std::uint32_t unsigned_value;
        std::int64_t long_integer;
        std::uint64_t long_unsigned;
        double real;
    } m_value;
    std::unique_ptr<std::wstring> m_id;
    std::unique_ptr<Zelk::LocalizedString> m_string;
    std::unique_ptr<Blob> m_blob;
};

// DataItem --------------------------------------------------------------------

class DataItem
{
public:
    using ItemList = std::list<DataItem>;
    using UniqueItemMap = std::map<std::wstring, DataItem>;
    using ParameterMap = std::map<std::wstring, DataParameter>;

    explicit DataItem(const std::wstring& name, std::int32_t flags = 0);
    DataItem(const DataItem& other);
    DataItem(DataItem&& other) noexcept;
    DataItem& operator=(const DataItem& other);
    DataItem& operator=(DataItem&& other) noexcept;
    ~DataItem();

    const std::wstring& get_name() const { return m_name; }
    std::int32_t get_flags() const { return m_flags; }

    // Normal children.
    DataItem& add_item(const std::wstring& name, std::int32_t flags = 0);
    DataItem& add_item(const DataItem& item);
    DataItem& add_item(DataItem&& item);
    void remove_item(const DataItem& item);
    void remove_items(const std::wstring& name);

    // Unique children.
    DataItem& add_unique_item(const std::wstring& name, std::int32_t flags = 0);
    DataItem& add_unique_item(const DataItem& item);
    DataItem& add_unique_item(DataItem&& item);
    bool has_item(const std::wstring& name) const;
    const DataItem& get_item(const std::wstring& name) const;
    DataItem& get_item(const std::wstring& name);
    void remove_unique_item(const std::wstring& name);

    // Parameters.
    bool has_parameter(const std::wstring& name) const;
    const DataParameter& get_parameter(const std::wstring& name) const;
    DataParameter& get_parameter(const std::wstring& name);
    DataParameter& add_parameter(std::uint32_t type, const std::wstring& name);
    DataParameter& add_parameter(const DataParameter& parameter);
    DataParameter& add_parameter(DataParameter&& parameter);
    void remove_parameter(const std::wstring& name);

    // Search of the children (normal ones first) by an equal parameter.
    bool has_item_with_parameter(const DataParameter& parameter) const;
    const DataItem& get_item_with_parameter(const DataParameter& parameter) const;
    DataItem& get_item_with_parameter(const DataParameter& parameter);

    Range<ItemList::const_iterator> get_items() const;
    Range<ItemList::iterator> get_items();
    Range<UniqueItemMap::const_iterator> get_unique_items() const;
    Range<UniqueItemMap::iterator> get_unique_items();
    Range<ParameterMap::const_iterator> get_parameters() const;
    Range<ParameterMap::iterator> get_parameters();

    bool operator==(const DataItem& other) const;
    bool operator!=(const DataItem& other) const { return !(*this == other); }

private:
    void check_normal_insertion(const std::wstring& name) const;
    void check_unique_insertion(const std::wstring& name) const;
    // DataItemAlreadyPresent for a unique item of the name.
    [[noreturn]] void throw_unique_present(const std::wstring& name) const;
    // DataItemAlreadyPresent when a normal item has the name.
    void check_no_normal_item(const std::wstring& name) const;
    DataItem& append_item(DataItem&& item);
    DataItem& insert_unique_item(DataItem&& item);
    const DataItem* find_item_with_parameter(const DataParameter& parameter) const;

    std::wstring m_name;
    std::int32_t m_flags;
    std::unique_ptr<ItemList> m_items;
    std::unique_ptr<UniqueItemMap> m_unique_items;
    std::unique_ptr<ParameterMap> m_parameters;
};

// Visits the unique children of an item in name order, then its normal children in insertion order.
template <class Visitor>
void for_each_child(const DataItem& item, Visitor&& visit)
{
    for (const auto& entry : item.get_unique_items())
        visit(entry.second);
    for (const DataItem& child : item.get_items())
        visit(child);
}

// Serializers -----------------------------------------------------------------

class Serializer : public virtual Zelk::Features::NonCopyable
{
public:
    virtual ~Serializer();
    virtual std::unique_ptr<DataItem> read(Zelk::IO::Stream& stream, bool ignore_unknown) = 0;
    virtual void write(Zelk::IO::Stream& stream, const DataItem& root) = 0;
};

// Reads and writes XML documents against a schema. The schema passed at
// construction is borrowed; a read that meets a class definition replaces it
// by an owned, extended copy.
class XMLSerializer : public Serializer
{
public:
    explicit XMLSerializer(const Schema& schema);
    ~XMLSerializer() override;

    std::unique_ptr<DataItem> read(Zelk::IO::Stream& stream, bool ignore_unknown) override;
    void write(Zelk::IO::Stream& stream, const DataItem& root) override;

    bool owns_schema() const;
    std::unique_ptr<Schema> release_schema();

    struct ParserState;

    // Writes the document to a file as one step (see Zelk::IO::replace_file_contents): a failed write leaves
    // the file as it was.
    void write_file(const std::wstring& path, const DataItem& root);

private:
    const Schema& get_schema() const;

    // Copy-on-write holder of the root schema: the borrowed schema, or the
    // owned copy that m_owned_schema holds; null after release_schema.
    const Schema* m_schema;
    std::unique_ptr<Schema> m_owned_schema;
    Zelk::Threading::Mutex m_mutex;
    std::unique_ptr<ParserState> m_parser;
};

// Called by the reader when an item whose schema is a class definition ends: adds to the reader's own copy of
// the root schema what the defined class declares, so that the class's items later in the same document are
// accepted. The filter model installs it; without one a class definition adds nothing.
using ClassDefinitionReader = void (*)(Schema& root_schema, const DataItem& definition);
void set_class_definition_reader(ClassDefinitionReader reader);

}

namespace PVNLib
{

// Input flag bits of custom-class inputs; the reader turns an item's flags into these parameters.
constexpr std::int32_t INPUT_FLAG_REQUIRED = 1;
constexpr std::int32_t INPUT_FLAG_HDR = 2;

// Adds "required" = true for bit 1 and "hdr" = true for bit 2 to a data item.
void set_input_flags(std::int32_t flags, Serialization::DataItem& item);

}
