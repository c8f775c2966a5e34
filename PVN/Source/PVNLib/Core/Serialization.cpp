// Schemas, data item trees, typed parameters and the XML serializer.
#include "PVNLib/Core/Serialization.h"

#include "PVNLib/Core/SharedSchemaContent.h"

#include "Zelk_Core/Strings.h"
#include "Zelk_IO/MemoryStream.h"
#include "Zelk_IO/Stream.h"
#include "Zelk_IO/Utils.h"

#include <expat.h>

#include <algorithm>
#include <atomic>
#include <clocale>
#include <cmath>
#include <cwchar>
#include <exception>
#include <functional>
#include <limits>
#include <string>
#include <string_view>
#include <tuple>
#include <utility>

namespace PVNLib::Serialization
{

using Zelk::Strings::format;

// Names -----------------------------------------------------------------------

bool is_valid_item_name(std::wstring_view name)
{
    // Needed on its own, because the loop below would accept an empty name without looking at
    // anything.
    if (name.empty())
        return false;
    for (wchar_t c : name)
    {
        // The ranges are spelled out instead of asking the C library, so the answer does not
        // depend on the locale and letters outside ASCII are refused. A digit may come first. The
        // hyphen is left out because it separates a language code in attribute names.
        const bool valid =
            (c >= L'0' && c <= L'9') || (c >= L'A' && c <= L'Z') || (c >= L'a' && c <= L'z') || c == L'_';
        if (!valid)
            return false;
    }
    return true;
}

bool is_valid_parameter_name(const std::wstring& name)
{
    // A looser rule than the one for items: only an empty name or a hyphen is refused here, while
    // Schema::add_parameter applies the strict item rule. A hyphen in the name would be read back
    // as the start of a language suffix.
    return !name.empty() && name.find(L'-') == std::wstring::npos;
}

namespace
{

const std::wstring& empty_id()
{
    // A function-local static gives one object that lives until the program ends, so getters can
    // return a reference to it when a parameter has no storage of its own.
    static const std::wstring value;
    return value;
}

const Zelk::LocalizedString& empty_string()
{
    static const Zelk::LocalizedString value;
    return value;
}

const Blob& empty_blob()
{
    static const Blob value;
    return value;
}

// Makes room for one more name before the map changes, so that the append after it cannot throw and a refused
// insertion leaves the schema as it was; the room grows geometrically (a reserve of size + 1 would copy every name
// at each insertion).
void reserve_for_one_more(Schema::NameOrder& names)
{
    // Grows only when full: capacity 0 becomes 8, then 16, then 32, so most insertions reserve
    // nothing.
    if (names.size() == names.capacity())
        names.reserve(std::max<std::size_t>(8, names.capacity() * 2));
}

// Warm the shared empty values at static initialisation.
[[maybe_unused]] const bool g_empty_values_created = (empty_id(), empty_string(), empty_blob(), true);

} // namespace

// SchemaParameter ---------------------------------------------------------------

SchemaParameter::SchemaParameter(std::uint32_t type, std::uint32_t mode) : m_type(type), m_mode(mode)
{
    // The type is unsigned, so one comparison covers the whole range: a negative number cast to it
    // becomes huge and is refused as well. The mode check works the same way.
    if (type > TYPE_BLOB)
        throw Zelk::ArgumentError(format(L"Invalid parameter type %i.", static_cast<int>(type)));
    if (mode > PARAMETER_REQUIRED)
        throw Zelk::ArgumentError(format(L"Invalid parameter mode %i.", static_cast<int>(mode)));
}

// Schema ------------------------------------------------------------------------

Schema::Schema(std::wstring name, std::uint32_t mode, std::int32_t item_flags, bool class_definition)
    : m_name(std::move(name)), m_mode(mode), m_item_flags(item_flags), m_class_definition(class_definition)
{
    // Checks the member and not the argument, since the argument was already moved from in the
    // initialiser list.
    if (!is_valid_item_name(m_name))
        throw Zelk::ArgumentError(format(L"Invalid schema item name '%ls'.", m_name.c_str()));
    if (mode > ITEM_REQUIRED_UNIQUE)
        throw Zelk::ArgumentError(
            format(L"Invalid schema mode %i for schema '%ls'.", static_cast<int>(mode), m_name.c_str()));
}

// A copy's order sequences name the keys of its own maps; a shared content stays shared.
Schema::Schema(const Schema& other)
    : m_name(other.m_name), m_mode(other.m_mode), m_item_flags(other.m_item_flags),
      m_class_definition(other.m_class_definition), m_item_name(other.m_item_name), m_shared(other.m_shared)
{
    // Copies only what the other schema holds itself. If its content is shared, its own maps are
    // empty and the copy reaches the same content through m_shared.
    copy_content(other);
}

// Rebuilds this schema's maps and order lists from another one. The maps come first because each
// order entry must name a key inside this schema's own map; taking the entries from the source
// would tie this schema to the source's lifetime. Each find succeeds, as the order lists name only
// keys that were just copied.
void Schema::copy_content(const Schema& from)
{
    m_parameters = from.m_parameters;
    m_items = from.m_items;
    m_unique_item_order.clear();
    m_unique_item_order.reserve(from.m_unique_item_order.size());
    for (const std::wstring& name : from.m_unique_item_order)
        m_unique_item_order.push_back(m_items.find(name)->first);
    m_parameter_order.clear();
    m_parameter_order.reserve(from.m_parameter_order.size());
    for (const std::wstring& name : from.m_parameter_order)
        m_parameter_order.push_back(m_parameters.find(name)->first);
}

void Schema::share_content(std::shared_ptr<const SharedSchemaContent> content)
{
    // Own content and shared content exclude each other: readers use one or the other, so own
    // items would be hidden behind the shared ones. A second sharing is refused for the same
    // reason.
    if (!m_items.empty() || !m_parameters.empty() || m_shared)
        throw SchemaError(format(L"Schema '%ls' already has content.", m_name.c_str()));
    m_shared = std::move(content);
}

// Callers must make sure that m_shared is set, as it is dereferenced without a check.
const Schema& Schema::shared_content() const
{
    return m_shared->get(*this);
}

// The copy-on-write step. Methods that change the schema call it first, so that a change lands in
// this schema and not in content other schemas also read. With nothing shared it returns at once,
// which makes repeated calls cheap.
void Schema::own_content()
{
    if (!m_shared)
        return;
    // The copy must finish before m_shared is reset, because the schema copied from may be kept
    // alive by that very pointer.
    copy_content(shared_content());
    m_shared.reset();
}

// The member-wise move is enough here, unlike the copy: moving a std::map hands over its nodes, so
// the keys named by the order lists stay at the same addresses.
Schema::Schema(Schema&& other) noexcept = default;

Schema& Schema::operator=(const Schema& other)
{
    // Builds a full temporary first and then moves it in. If copying throws, this schema keeps its
    // old content, and the source may even be one of this schema's own children.
    if (this != &other)
        *this = Schema(other);
    return *this;
}

Schema& Schema::operator=(Schema&& other) noexcept = default;
Schema::~Schema() = default;

// The common end of all add_item overloads. It takes its own copy of shared content, refuses a
// duplicate name, stores the item and, for a unique item, records its place in the order. Nothing
// is moved out of the argument before the duplicate check, so a refused item stays usable for the
// caller.
Schema& Schema::insert_item(Schema&& item)
{
    own_content();
    // One search finds both whether the name is taken and where it goes.
    const auto position = m_items.lower_bound(item.m_name);
    if (position != m_items.end() && position->first == item.m_name)
        throw SchemaItemAlreadyPresent(
            format(L"Schema item '%ls' already present in schema '%ls'.", item.m_name.c_str(), m_name.c_str()));
    // Normal items may repeat and are written in the order of the data, so they need no place in
    // the schema's order. The optional and required unique ones do, because the writer walks that
    // order.
    const bool unique = item.m_mode != ITEM_NORMAL;
    if (unique)
        reserve_for_one_more(m_unique_item_order);
    // The key is copied from the item's name before the item is moved into place.
    const auto stored = m_items.emplace_hint(position, std::piecewise_construct, std::forward_as_tuple(item.m_name),
                                             std::forward_as_tuple(std::move(item)));
    if (unique)
        m_unique_item_order.push_back(stored->first);
    return stored->second;
}

Schema& Schema::add_item(std::wstring name, std::uint32_t mode, std::int32_t item_flags, bool class_definition)
{
    // The temporary's constructor checks the name and mode, so bad arguments are refused before
    // this schema is touched.
    return insert_item(Schema(std::move(name), mode, item_flags, class_definition));
}

Schema& Schema::add_item(const Schema& item)
{
    return insert_item(Schema(item));
}

Schema& Schema::add_item(Schema&& item)
{
    return insert_item(std::move(item));
}

bool Schema::has_item(std::wstring_view name) const
{
    // Reads go through content() and never through own_content(), so asking a question does not
    // cost a private copy of shared content.
    const ItemMap& items = content().m_items;
    return items.find(name) != items.end();
}

const Schema& Schema::get_item(std::wstring_view name) const
{
    const ItemMap& items = content().m_items;
    const auto found = items.find(name);
    if (found == items.end())
        throw SchemaItemNotFound(
            format(L"Schema item '%ls' not found in schema '%ls'.", std::wstring(name).c_str(), m_name.c_str()));
    return found->second;
}

Schema& Schema::get_item(std::wstring_view name)
{
    // Handing out a changeable reference counts as a change: without this call the cast below
    // would let the caller alter content shared with other schemas. Use a const schema for a mere
    // lookup, or the sharing is lost.
    own_content();
    return const_cast<Schema&>(static_cast<const Schema&>(*this).get_item(name));
}

// Declares an attribute. Type, mode, name and duplicates are checked before the map changes. The
// room in the order list is reserved before the insertion, so that a failed allocation cannot
// leave a parameter in the map that the order does not name.
const SchemaParameter& Schema::add_parameter(std::wstring_view name, std::uint32_t type, std::uint32_t mode)
{
    own_content();
    SchemaParameter parameter(type, mode);
    if (!is_valid_item_name(name))
        throw Zelk::ArgumentError(format(L"Invalid schema parameter name '%ls' in schema '%ls'.",
                                         std::wstring(name).c_str(), m_name.c_str()));
    const auto position = m_parameters.lower_bound(name);
    if (position != m_parameters.end() && position->first == name)
        throw SchemaParameterAlreadyPresent(format(L"Schema parameter '%ls' already present in schema '%ls'.",
                                                   std::wstring(name).c_str(), m_name.c_str()));
    reserve_for_one_more(m_parameter_order);
    const auto stored = m_parameters.emplace_hint(position, name, parameter);
    m_parameter_order.push_back(stored->first);
    return stored->second;
}

bool Schema::has_parameter(std::wstring_view name) const
{
    const ParameterMap& parameters = content().m_parameters;
    return parameters.find(name) != parameters.end();
}

const SchemaParameter& Schema::get_parameter(std::wstring_view name) const
{
    const ParameterMap& parameters = content().m_parameters;
    auto found = parameters.find(name);
    if (found == parameters.end())
        throw SchemaParameterNotFound(
            format(L"Schema parameter '%ls' not found in schema '%ls'.", std::wstring(name).c_str(), m_name.c_str()));
    return found->second;
}

// DataParameter -----------------------------------------------------------------

DataParameter::DataParameter(std::uint32_t type, const std::wstring& name) : m_type(type), m_name(name)
{
    if (type > TYPE_BLOB)
        throw Zelk::ArgumentError(
            format(L"Invalid parameter type %i (parameter '%ls').", static_cast<int>(type), name.c_str()));
    if (!is_valid_parameter_name(name))
        throw Zelk::ArgumentError(format(L"Invalid parameter name '%ls'.", name.c_str()));
    m_value.long_unsigned = 0;
}

// Type and name are copied here and the value by copy_value, which duplicates the heap values so
// that the two parameters never share one.
DataParameter::DataParameter(const DataParameter& other) : m_type(other.m_type), m_name(other.m_name)
{
    copy_value(other);
}

// The scalar is copied and the three heap values change owner. The source keeps its type but has
// no id, string or blob left, so its getters then return the shared empty values.
DataParameter::DataParameter(DataParameter&& other) noexcept
    : m_type(other.m_type), m_name(std::move(other.m_name)), m_value(other.m_value), m_id(std::move(other.m_id)),
      m_string(std::move(other.m_string)), m_blob(std::move(other.m_blob))
{
}

DataParameter& DataParameter::operator=(const DataParameter& other)
{
    if (this != &other)
    {
        // Copy first, then move: an allocation that fails leaves this parameter as it was.
        DataParameter copy(other);
        *this = std::move(copy);
    }
    return *this;
}

DataParameter& DataParameter::operator=(DataParameter&& other) noexcept
{
    m_type = other.m_type;
    m_name = std::move(other.m_name);
    m_value = other.m_value;
    m_id = std::move(other.m_id);
    m_string = std::move(other.m_string);
    m_blob = std::move(other.m_blob);
    return *this;
}

DataParameter::~DataParameter() = default;

// A null pointer stays null in the copy. It stands for an empty value, so no allocation is made
// for it.
void DataParameter::copy_value(const DataParameter& other)
{
    m_value = other.m_value;
    m_id = other.m_id ? std::make_unique<std::wstring>(*other.m_id) : nullptr;
    m_string = other.m_string ? std::make_unique<Zelk::LocalizedString>(*other.m_string) : nullptr;
    m_blob = other.m_blob ? std::make_unique<Blob>(*other.m_blob) : nullptr;
}

// Guards the typed getters and setters. There is no conversion between types, not even a widening
// one: get_long_integer on an integer parameter throws.
void DataParameter::check_type(std::uint32_t expected) const
{
    if (m_type != expected)
        throw DataParameterIncompatibleType(format(L"Incompatible parameter type %i (expected %i) (parameter '%ls').",
                                                   static_cast<int>(m_type), static_cast<int>(expected),
                                                   m_name.c_str()));
}

bool DataParameter::get_boolean() const
{
    check_type(TYPE_BOOLEAN);
    return m_value.boolean;
}

void DataParameter::set_boolean(bool value)
{
    check_type(TYPE_BOOLEAN);
    m_value.boolean = value;
}

std::int32_t DataParameter::get_integer() const
{
    check_type(TYPE_INTEGER);
    return m_value.integer;
}

void DataParameter::set_integer(std::int32_t value)
{
    check_type(TYPE_INTEGER);
    m_value.integer = value;
}

std::uint32_t DataParameter::get_unsigned() const
{
    check_type(TYPE_UNSIGNED);
    return m_value.unsigned_value;
}

void DataParameter::set_unsigned(std::uint32_t value)
{
    check_type(TYPE_UNSIGNED);
    m_value.unsigned_value = value;
}

std::int64_t DataParameter::get_long_integer() const
{
    check_type(TYPE_LONG_INTEGER);
    return m_value.long_integer;
}

void DataParameter::set_long_integer(std::int64_t value)
{
    check_type(TYPE_LONG_INTEGER);
    m_value.long_integer = value;
}

std::uint64_t DataParameter::get_long_unsigned() const
{
    check_type(TYPE_LONG_UNSIGNED);
    return m_value.long_unsigned;
}

void DataParameter::set_long_unsigned(std::uint64_t value)
{
    check_type(TYPE_LONG_UNSIGNED);
    m_value.long_unsigned = value;
}

double DataParameter::get_real() const
{
    check_type(TYPE_REAL);
    return m_value.real;
}

void DataParameter::set_real(double value)
{
    check_type(TYPE_REAL);
    m_value.real = value;
}

const std::wstring& DataParameter::get_id() const
{
    check_type(TYPE_ID);
    // No storage means an empty id, so a parameter that was never set can be read. The reference
    // is to shared or member storage; copy it before changing the parameter.
    return m_id ? *m_id : empty_id();
}

// An empty id is kept as a null pointer and not as an allocated empty text. An existing allocation
// is reused, so references returned earlier for a non-empty id then show the new text.
void DataParameter::set_id(const std::wstring& value)
{
    check_type(TYPE_ID);
    if (value.empty())
        m_id.reset();
    else if (m_id)
        *m_id = value;
    else
        m_id = std::make_unique<std::wstring>(value);
}

void DataParameter::set_id(const wchar_t* value)
{
    // A null pointer is taken as an empty id; building a std::wstring from null directly would be
    // undefined.
    set_id(std::wstring(value ? value : L""));
}

const Zelk::LocalizedString& DataParameter::get_string() const
{
    check_type(TYPE_STRING);
    return m_string ? *m_string : empty_string();
}

void DataParameter::set_string(const Zelk::LocalizedString& value)
{
    check_type(TYPE_STRING);
    // Unlike set_id and set_blob, this keeps storage even for a string without values.
    if (m_string)
        *m_string = value;
    else
        m_string = std::make_unique<Zelk::LocalizedString>(value);
}

const Blob& DataParameter::get_blob() const
{
    check_type(TYPE_BLOB);
    return m_blob ? *m_blob : empty_blob();
}

void DataParameter::set_blob(const Blob& value)
{
    check_type(TYPE_BLOB);
    if (value.empty())
        m_blob.reset();
    else if (m_blob)
        *m_blob = value;
    else
        m_blob = std::make_unique<Blob>(value);
}

// Makes the short text used when a search by parameter fails. It is meant for messages, not for
// storage: %g keeps six significant digits, so 1234567.0 shows as 1.23457e+06, and a blob shows no
// content at all.
std::wstring DataParameter::describe_value() const
{
    switch (m_type)
    {
    case TYPE_BOOLEAN:
        return format(L"boolean, value %i", m_value.boolean ? 1 : 0);
    case TYPE_INTEGER:
        return format(L"integer, value %i", m_value.integer);
    case TYPE_UNSIGNED:
        return format(L"unsigned, value %u", m_value.unsigned_value);
    case TYPE_LONG_INTEGER:
        return format(L"long integer, value %lli", static_cast<long long>(m_value.long_integer));
    case TYPE_LONG_UNSIGNED:
        return format(L"long unsigned, value %llu", static_cast<unsigned long long>(m_value.long_unsigned));
    case TYPE_REAL:
        return format(L"real, value %g", m_value.real);
    case TYPE_ID:
        return format(L"id, value '%ls'", get_id().c_str());
    case TYPE_STRING:
        return format(L"string, value '%ls'", get_string().get_value().c_str());
    // Only the blob type is left here, since the constructor refuses numbers above it.
    default:
        return L"blob";
    }
}

// Name and type must match before values are compared, so the getters below cannot throw on a type
// mismatch.
bool DataParameter::operator==(const DataParameter& other) const
{
    if (m_name != other.m_name || m_type != other.m_type)
        return false;
    switch (m_type)
    {
    case TYPE_BOOLEAN:
        return m_value.boolean == other.m_value.boolean;
    case TYPE_INTEGER:
        return m_value.integer == other.m_value.integer;
    case TYPE_UNSIGNED:
        return m_value.unsigned_value == other.m_value.unsigned_value;
    case TYPE_LONG_INTEGER:
        return m_value.long_integer == other.m_value.long_integer;
    case TYPE_LONG_UNSIGNED:
        return m_value.long_unsigned == other.m_value.long_unsigned;
    case TYPE_REAL:
        // Compared as numbers: 0.0 equals -0.0, and NaN equals nothing. An item with a NaN
        // parameter therefore compares unequal even to its own copy.
        return m_value.real == other.m_value.real;
    case TYPE_ID:
        // Compared through the getters, so that missing storage counts as an empty value.
        return get_id() == other.get_id();
    case TYPE_STRING:
        return get_string() == other.get_string();
    default:
        return get_blob() == other.get_blob();
    }
}

// DataItem ----------------------------------------------------------------------

DataItem::DataItem(const std::wstring& name, std::int32_t flags) : m_name(name), m_flags(flags)
{
    if (!is_valid_item_name(name))
        throw Zelk::ArgumentError(format(L"Invalid item name '%ls'.", name.c_str()));
}

DataItem::DataItem(const DataItem& other) : m_name(other.m_name), m_flags(other.m_flags)
{
    // Containers exist only where there is something to hold, so an item without children costs no
    // allocation for them. Copying a list copies each child through this same constructor, hence
    // the whole subtree.
    if (other.m_items)
        m_items = std::make_unique<ItemList>(*other.m_items);
    if (other.m_unique_items)
        m_unique_items = std::make_unique<UniqueItemMap>(*other.m_unique_items);
    if (other.m_parameters)
        m_parameters = std::make_unique<ParameterMap>(*other.m_parameters);
}

DataItem::DataItem(DataItem&& other) noexcept
    : m_name(std::move(other.m_name)), m_flags(other.m_flags), m_items(std::move(other.m_items)),
      m_unique_items(std::move(other.m_unique_items)), m_parameters(std::move(other.m_parameters))
{
}

DataItem& DataItem::operator=(const DataItem& other)
{
    if (this != &other)
    {
        // The copy is complete before anything of this item is dropped, so the source may be one
        // of its descendants, and a failed copy changes nothing.
        DataItem copy(other);
        *this = std::move(copy);
    }
    return *this;
}

DataItem& DataItem::operator=(DataItem&& other) noexcept
{
    if (this != &other)
    {
        m_name = std::move(other.m_name);
        m_flags = other.m_flags;
        m_items = std::move(other.m_items);
        m_unique_items = std::move(other.m_unique_items);
        m_parameters = std::move(other.m_parameters);
    }
    return *this;
}

DataItem::~DataItem() = default;

// Within one item a name is either unique or repeatable, never both. Several normal items may
// share a name; only a unique one of that name stands in the way.
void DataItem::check_normal_insertion(const std::wstring& name) const
{
    if (m_unique_items && m_unique_items->count(name) != 0)
        throw DataItemAlreadyPresent(
            format(L"Non-unique item '%ls' already present as unique in item '%ls'.", name.c_str(), m_name.c_str()));
}

// The other half of that rule: a unique name may be neither in the unique map nor among the normal
// items.
void DataItem::check_unique_insertion(const std::wstring& name) const
{
    if (m_unique_items && m_unique_items->count(name) != 0)
        throw_unique_present(name);
    check_no_normal_item(name);
}

void DataItem::throw_unique_present(const std::wstring& name) const
{
    throw DataItemAlreadyPresent(
        format(L"Unique item '%ls' already present in item '%ls'.", name.c_str(), m_name.c_str()));
}

void DataItem::check_no_normal_item(const std::wstring& name) const
{
    if (m_items)
    {
        // Walks all normal children, so adding a unique item takes longer the more of them there
        // are.
        for (const DataItem& item : *m_items)
        {
            if (item.m_name == name)
                throw DataItemAlreadyPresent(format(L"Unique item '%ls' already present as non-unique in item '%ls'.",
                                                    name.c_str(), m_name.c_str()));
        }
    }
}

// The check comes before the move, so a refused item is left intact for the caller. The list is
// created on first use; a null list means no normal children.
DataItem& DataItem::append_item(DataItem&& item)
{
    check_normal_insertion(item.m_name);
    if (!m_items)
        m_items = std::make_unique<ItemList>();
    m_items->push_back(std::move(item));
    return m_items->back();
}

DataItem& DataItem::insert_unique_item(DataItem&& item)
{
    check_unique_insertion(item.m_name);
    if (!m_unique_items)
        m_unique_items = std::make_unique<UniqueItemMap>();
    // The key is made from the name before the item moves into the entry.
    return m_unique_items->try_emplace(item.m_name, std::move(item)).first->second;
}

DataItem& DataItem::add_item(const std::wstring& name, std::int32_t flags)
{
    // The temporary's constructor refuses a bad name before this item changes.
    return append_item(DataItem(name, flags));
}

DataItem& DataItem::add_item(const DataItem& item)
{
    // Done here too, although append_item repeats it, so that a large subtree is not copied just
    // to be refused.
    check_normal_insertion(item.m_name);
    return append_item(DataItem(item));
}

DataItem& DataItem::add_item(DataItem&& item)
{
    return append_item(std::move(item));
}

// Finds the child by address and not by name or value, because several children may be equal. Pass
// a reference obtained from this item: an equal copy is reported as not found. After the call that
// reference is dead.
void DataItem::remove_item(const DataItem& item)
{
    if (m_items)
    {
        for (auto it = m_items->begin(); it != m_items->end(); ++it)
        {
            if (&*it == &item)
            {
                m_items->erase(it);
                // An emptied list is dropped, which returns the item to the state of having had no
                // normal children.
                if (m_items->empty())
                    m_items.reset();
                return;
            }
        }
    }
    throw DataItemNotFound(format(L"Item '%ls'(%p) not found in item '%ls'.", item.m_name.c_str(),
                                  static_cast<const void*>(&item), m_name.c_str()));
}

// Removes all normal children of that name. Finding none is no error, in contrast to remove_item,
// and unique items are not touched.
void DataItem::remove_items(const std::wstring& name)
{
    if (!m_items)
        return;
    m_items->remove_if([&name](const DataItem& item) { return item.m_name == name; });
    if (m_items->empty())
        m_items.reset();
}

DataItem& DataItem::add_unique_item(const std::wstring& name, std::int32_t flags)
{
    return insert_unique_item(DataItem(name, flags));
}

DataItem& DataItem::add_unique_item(const DataItem& item)
{
    check_unique_insertion(item.m_name); // before the copy
    return insert_unique_item(DataItem(item));
}

DataItem& DataItem::add_unique_item(DataItem&& item)
{
    return insert_unique_item(std::move(item));
}

// Looks at unique children only. Normal ones of the same name are not seen here or by
// get_item(name); reach them through get_items().
bool DataItem::has_item(const std::wstring& name) const
{
    return m_unique_items && m_unique_items->count(name) != 0;
}

const DataItem& DataItem::get_item(const std::wstring& name) const
{
    if (m_unique_items)
    {
        auto found = m_unique_items->find(name);
        if (found != m_unique_items->end())
            return found->second;
    }
    throw DataItemNotFound(format(L"Item '%ls' not found in item '%ls'.", name.c_str(), m_name.c_str()));
}

DataItem& DataItem::get_item(const std::wstring& name)
{
    // The cast is sound because this overload runs only on an item that is not const; the search
    // and its error stay in one place.
    return const_cast<DataItem&>(static_cast<const DataItem&>(*this).get_item(name));
}

// Throws when the name is absent, so check has_item first if that is a normal case.
void DataItem::remove_unique_item(const std::wstring& name)
{
    if (m_unique_items)
    {
        auto found = m_unique_items->find(name);
        if (found != m_unique_items->end())
        {
            m_unique_items->erase(found);
            return;
        }
    }
    throw DataItemNotFound(format(L"Item '%ls' not found in item '%ls'.", name.c_str(), m_name.c_str()));
}

bool DataItem::has_parameter(const std::wstring& name) const
{
    return m_parameters && m_parameters->count(name) != 0;
}

const DataParameter& DataItem::get_parameter(const std::wstring& name) const
{
    if (m_parameters)
    {
        auto found = m_parameters->find(name);
        if (found != m_parameters->end())
            return found->second;
    }
    throw DataParameterNotFound(format(L"Parameter '%ls' not found in item '%ls'.", name.c_str(), m_name.c_str()));
}

DataParameter& DataItem::get_parameter(const std::wstring& name)
{
    return const_cast<DataParameter&>(static_cast<const DataItem&>(*this).get_parameter(name));
}

DataParameter& DataItem::add_parameter(std::uint32_t type, const std::wstring& name)
{
    return add_parameter(DataParameter(type, name));
}

DataParameter& DataItem::add_parameter(const DataParameter& parameter)
{
    return add_parameter(DataParameter(parameter));
}

DataParameter& DataItem::add_parameter(DataParameter&& parameter)
{
    if (!m_parameters)
        m_parameters = std::make_unique<ParameterMap>();
    // The key is made from the name before the parameter moves into the entry; a name present leaves the
    // parameter where it is.
    const auto [entry, added] = m_parameters->try_emplace(parameter.get_name(), std::move(parameter));
    if (!added)
        throw DataParameterAlreadyPresent(
            format(L"Parameter '%ls' already present in item '%ls'.", parameter.get_name().c_str(), m_name.c_str()));
    return entry->second;
}

void DataItem::remove_parameter(const std::wstring& name)
{
    if (m_parameters)
    {
        auto found = m_parameters->find(name);
        if (found != m_parameters->end())
        {
            m_parameters->erase(found);
            return;
        }
    }
    throw DataParameterNotFound(format(L"Parameter '%ls' not found in item '%ls'.", name.c_str(), m_name.c_str()));
}

// Returns the first direct child that has a parameter equal in name, type and value; grandchildren
// are not searched. Normal children come first, in their stored order, then the unique ones.
// Because of the type check, an integer 5 does not match an unsigned 5. Null means no match.
const DataItem* DataItem::find_item_with_parameter(const DataParameter& parameter) const
{
    auto matches = [&parameter](const DataItem& item) {
        if (!item.m_parameters)
            return false;
        auto found = item.m_parameters->find(parameter.get_name());
        return found != item.m_parameters->end() && found->second == parameter;
    };
    if (m_items)
    {
        for (const DataItem& item : *m_items)
        {
            if (matches(item))
                return &item;
        }
    }
    if (m_unique_items)
    {
        for (const auto& entry : *m_unique_items)
        {
            if (matches(entry.second))
                return &entry.second;
        }
    }
    return nullptr;
}

bool DataItem::has_item_with_parameter(const DataParameter& parameter) const
{
    return find_item_with_parameter(parameter) != nullptr;
}

// The throwing form of the search. The message carries the wanted value, since several children
// may have a parameter of that name.
const DataItem& DataItem::get_item_with_parameter(const DataParameter& parameter) const
{
    if (const DataItem* item = find_item_with_parameter(parameter))
        return *item;
    throw DataItemNotFound(format(L"Item containing parameter '%ls' (%ls) not found in item '%ls'.",
                                  parameter.get_name().c_str(), parameter.describe_value().c_str(), m_name.c_str()));
}

DataItem& DataItem::get_item_with_parameter(const DataParameter& parameter)
{
    return const_cast<DataItem&>(static_cast<const DataItem&>(*this).get_item_with_parameter(parameter));
}

Range<DataItem::ItemList::const_iterator> DataItem::get_items() const
{
    // A default range stands for no children, so callers can loop over the result without caring
    // whether the container was ever created. This holds for the other range getters too.
    if (!m_items)
        return {};
    return {m_items->cbegin(), m_items->cend()};
}

Range<DataItem::ItemList::iterator> DataItem::get_items()
{
    if (!m_items)
        return {};
    return {m_items->begin(), m_items->end()};
}

Range<DataItem::UniqueItemMap::const_iterator> DataItem::get_unique_items() const
{
    if (!m_unique_items)
        return {};
    return {m_unique_items->cbegin(), m_unique_items->cend()};
}

Range<DataItem::UniqueItemMap::iterator> DataItem::get_unique_items()
{
    if (!m_unique_items)
        return {};
    return {m_unique_items->begin(), m_unique_items->end()};
}

Range<DataItem::ParameterMap::const_iterator> DataItem::get_parameters() const
{
    if (!m_parameters)
        return {};
    return {m_parameters->cbegin(), m_parameters->cend()};
}

Range<DataItem::ParameterMap::iterator> DataItem::get_parameters()
{
    if (!m_parameters)
        return {};
    return {m_parameters->begin(), m_parameters->end()};
}

// Compares whole subtrees, as the comparison of children comes back here. Normal children must
// match in order: A, B differs from B, A. Working on ranges makes a missing container equal to an
// empty one.
bool DataItem::operator==(const DataItem& other) const
{
    if (m_name != other.m_name || m_flags != other.m_flags)
        return false;

    const auto items = get_items();
    const auto other_items = other.get_items();
    // With the sizes known to be equal, the loop needs to test only one of the two iterators. The
    // pairs below depend on this in the same way.
    if (items.size() != other_items.size())
        return false;
    for (auto a = items.begin(), b = other_items.begin(); a != items.end(); ++a, ++b)
    {
        if (*a != *b)
            return false;
    }

    const auto unique_items = get_unique_items();
    const auto other_unique_items = other.get_unique_items();
    if (unique_items.size() != other_unique_items.size())
        return false;
    for (auto a = unique_items.begin(), b = other_unique_items.begin(); a != unique_items.end(); ++a, ++b)
    {
        if (a->first != b->first || a->second != b->second)
            return false;
    }

    const auto parameters = get_parameters();
    const auto other_parameters = other.get_parameters();
    if (parameters.size() != other_parameters.size())
        return false;
    for (auto a = parameters.begin(), b = other_parameters.begin(); a != parameters.end(); ++a, ++b)
    {
        if (a->first != b->first || a->second != b->second)
            return false;
    }
    return true;
}

// XML serializer --------------------------------------------------------------------

Serializer::~Serializer() = default;

namespace
{

const char BASE64_ALPHABET[] = "ABCDEFGHIJKLMNOPQRSTUVWXYZabcdefghijklmnopqrstuvwxyz0123456789+/";

// Appends standard base64 to the text without clearing it. Three bytes form one 24-bit number that
// is cut into four 6-bit indices: 0x4D 0x61 0x6E gives 19, 22, 5 and 46, so "TWFu".
void append_base64(std::string& out, const Blob& data)
{
    const std::size_t size = data.size();
    std::size_t i = 0;
    for (; i + 3 <= size; i += 3)
    {
        const std::uint32_t v = (std::uint32_t(data[i]) << 16) | (std::uint32_t(data[i + 1]) << 8) | data[i + 2];
        out += BASE64_ALPHABET[(v >> 18) & 63];
        out += BASE64_ALPHABET[(v >> 12) & 63];
        out += BASE64_ALPHABET[(v >> 6) & 63];
        out += BASE64_ALPHABET[v & 63];
    }
    // One byte is left: its 8 bits fill two characters, with four zero bits added, and two padding
    // signs complete the four. 0x4D gives indices 19 and 16, so "TQ==".
    if (size - i == 1)
    {
        const std::uint32_t v = std::uint32_t(data[i]) << 16;
        out += BASE64_ALPHABET[(v >> 18) & 63];
        out += BASE64_ALPHABET[(v >> 12) & 63];
        out += "==";
    }
    else if (size - i == 2)
    {
        // Two bytes give 16 bits, which need three characters with two zero bits added. 0x4D 0x61
        // gives 19, 22 and 4, so "TWE=".
        const std::uint32_t v = (std::uint32_t(data[i]) << 16) | (std::uint32_t(data[i + 1]) << 8);
        out += BASE64_ALPHABET[(v >> 18) & 63];
        out += BASE64_ALPHABET[(v >> 12) & 63];
        out += BASE64_ALPHABET[(v >> 6) & 63];
        out += '=';
    }
}

int base64_value(wchar_t c)
{
    if (c >= L'A' && c <= L'Z')
        return c - L'A';
    if (c >= L'a' && c <= L'z')
        return c - L'a' + 26;
    if (c >= L'0' && c <= L'9')
        return c - L'0' + 52;
    if (c == L'+')
        return 62;
    if (c == L'/')
        return 63;
    // Also the answer for the padding sign and for white space, which lets the decoder pass over
    // both.
    return -1;
}

// Decodes the alphabet characters of the text, skipping everything else.
Blob decode_base64(const std::wstring& text)
{
    Blob result;
    // An upper bound: four characters make at most three bytes, and the extra 3 covers an
    // incomplete last group.
    result.reserve(text.size() / 4 * 3 + 3);
    std::uint32_t group = 0;
    int count = 0;
    for (wchar_t c : text)
    {
        const int value = base64_value(c);
        if (value < 0)
            continue;
        // The newest six bits enter at the low end, so after four characters the first byte lies
        // in bits 16 to 23.
        group = (group << 6) | std::uint32_t(value);
        if (++count == 4)
        {
            result.push_back(std::uint8_t(group >> 16));
            result.push_back(std::uint8_t(group >> 8));
            result.push_back(std::uint8_t(group));
            group = 0;
            count = 0;
        }
    }
    // A last group of two characters carries 12 bits: one byte and four filler bits, which the
    // shift drops. "TQ" makes 19 * 64 + 16 = 0x4D0, and shifting by 4 gives 0x4D. A single
    // left-over character holds only six bits, too few for a byte, and yields nothing.
    if (count == 2)
    {
        result.push_back(std::uint8_t(group >> 4));
    }
    else if (count == 3)
    {
        // Three characters carry 18 bits, that is two bytes and two filler bits, hence the shifts
        // by 10 and 2.
        result.push_back(std::uint8_t(group >> 10));
        result.push_back(std::uint8_t(group >> 2));
    }
    return result;
}

void append_escaped(std::string& out, const std::wstring& text)
{
    // Going byte by byte is fine in UTF-8: the bytes of a multi-byte character are all 0x80 or
    // above, so none can be mistaken for one of the five markup characters.
    for (char c : Zelk::Strings::to_utf8(text))
    {
        switch (c)
        {
        case '&':
            out += "&amp;";
            break;
        case '<':
            out += "&lt;";
            break;
        case '>':
            out += "&gt;";
            break;
        case '"':
            out += "&quot;";
            break;
        case '\'':
            out += "&apos;";
            break;
        default:
            out += c;
        }
    }
}

std::string format_real_value(double value)
{
    const double magnitude = std::fabs(value);
    if (magnitude >= 1e10 || (value != 0 && magnitude < 0.001))
        return Zelk::Strings::format_real(value, 19, true, ".");
    std::string text = Zelk::Strings::format_real(value, 19, false, ".");
    // Zeros may be trimmed only behind a decimal point; without this test "100" would shrink to
    // "1". With it, "2.500" becomes "2.5", and "2.000" becomes "2." and then loses the point as
    // well.
    if (text.find('.') != std::string::npos)
    {
        const std::size_t last = text.find_last_not_of('0');
        text.erase(last + 1);
        if (!text.empty() && text.back() == '.')
            text.pop_back();
    }
    return text;
}

// Parses a decimal integer by the reader's rules: digits with at most one sign
// character anywhere (signed types only), magnitude at most `limit`.
bool parse_integer(const std::wstring& text, bool is_signed, std::uint64_t limit, bool& negative,
                   std::uint64_t& magnitude)
{
    if (text.empty())
        return false;
    negative = false;
    magnitude = 0;
    bool has_sign = false;
    bool has_digit = false;
    for (wchar_t c : text)
    {
        if (c >= L'0' && c <= L'9')
        {
            const std::uint64_t digit = std::uint64_t(c - L'0');
            // Tests for overflow before multiplying, since the product itself could wrap. With
            // limit 2147483647 and magnitude 214748364, a further digit 7 passes, as (limit - 7) /
            // 10 is 214748364, while 8 gives 214748363 and is refused.
            if (magnitude > (limit - digit) / 10)
                return false;
            magnitude = magnitude * 10 + digit;
            has_digit = true;
        }
        else if (is_signed && !has_sign && (c == L'+' || c == L'-'))
        {
            has_sign = true;
            negative = c == L'-';
        }
        else
        {
            return false;
        }
    }
    // A text made of a sign alone ends up here without a digit and is refused.
    return has_digit;
}

// Installed once, at start-up, by the filter model.
std::atomic<ClassDefinitionReader> class_definition_reader{nullptr};

} // namespace

void set_class_definition_reader(ClassDefinitionReader reader)
{
    // Release order pairs with the acquire load in end_element: a thread that sees the reader also
    // sees what was written before it was installed.
    class_definition_reader.store(reader, std::memory_order_release);
}

// What one serializer's parser needs, kept between reads so that the Expat parser can be reused.
// The stack mirrors the open elements, from the root at the bottom to the innermost at the top,
// and pairs each with its schema and the data item being filled.
struct XMLSerializer::ParserState
{
    struct Entry
    {
        const Schema* schema; // null for a skipped element
        // Points into the tree owned by root; the stack owns nothing.
        DataItem* item;
    };

    XML_Parser parser = nullptr;
    XMLSerializer* owner = nullptr;
    bool ignore_unknown = false;
    std::wstring description;
    std::unique_ptr<DataItem> root;
    std::vector<Entry> stack;
    std::exception_ptr error;
    ~ParserState()
    {
        // The parser is null when its creation failed, as the state object is made first.
        if (parser)
            XML_ParserFree(parser);
    }

    std::wstring get_location() const
    {
        return format(L"%ls, line %u, column %u", description.c_str(),
                      static_cast<unsigned>(XML_GetCurrentLineNumber(parser)),
                      static_cast<unsigned>(XML_GetCurrentColumnNumber(parser)));
    }

    // Drops the tree together with the pointers into it and forgets the last error. The parser
    // itself is kept.
    void clear()
    {
        stack.clear();
        root.reset();
        error = nullptr;
    }

    // The wide form of an element or attribute name.
    static std::wstring decode_name(const XML_Char* raw) { return Zelk::Strings::from_utf8(raw); }

    // Handlers must not let exceptions pass through the parser: the first one is
    // kept, the parser stopped, and the exception raised again after the parse.
    template <class Body>
    static void guarded(void* user_data, Body&& body)
    {
        ParserState& state = *static_cast<ParserState*>(user_data);
        // Expat may still deliver some callbacks after it was told to stop; they must not work on
        // a half-built state or replace the first error.
        if (state.error)
            return;
        try
        {
            body(state);
        }
        catch (Zelk::Exception& error)
        {
            // Schema and data errors learn where in the document they happened.
            if (dynamic_cast<SchemaError*>(&error) || dynamic_cast<DataError*>(&error))
                error.append_message(format(L" Location: %ls.", state.get_location().c_str()));
            // Taken after the message was extended, so the exception raised later carries the
            // location. XML_FALSE makes the stop final instead of a pause.
            state.error = std::current_exception();
            XML_StopParser(state.parser, XML_FALSE);
        }
        catch (...)
        {
            state.error = std::current_exception();
            XML_StopParser(state.parser, XML_FALSE);
        }
    }

    static void XMLCALL on_start_element(void* user_data, const XML_Char* name, const XML_Char** attributes)
    {
        guarded(user_data, [&](ParserState& state) { state.start_element(name, attributes); });
    }

    static void XMLCALL on_end_element(void* user_data, const XML_Char*)
    {
        guarded(user_data, [&](ParserState& state) { state.end_element(); });
    }

    // Documents may not carry a document type declaration: that is where entity
    // declarations and external subsets would come from.
    static void XMLCALL on_start_doctype(void* user_data, const XML_Char* name, const XML_Char*, const XML_Char*, int)
    {
        // Throwing inside guarded turns the refusal into an ordinary stored error, which read()
        // raises once the parser has returned.
        guarded(user_data, [&](ParserState& state) {
            throw XMLParseError(format(L"Parse failed: %ls (%ls).",
                                       format(L"document type declaration '%ls' not allowed",
                                              Zelk::Strings::from_utf8(name ? name : "").c_str())
                                           .c_str(),
                                       state.get_location().c_str()));
        });
    }

    void start_element(const XML_Char* raw_name, const XML_Char** attributes);
    void end_element();
    void read_attribute(const Schema& schema, DataItem& item, const std::wstring& element,
                        const std::wstring& attribute, std::string_view raw_value);
    void parse_value(DataParameter& parameter, const std::wstring& value);
};

// Opens an element: finds its schema by name under the parent's, creates its data item in the
// tree, fills in the attributes and pushes both on the stack. An exception leaves through guarded
// and ends the parse.
void XMLSerializer::ParserState::start_element(const XML_Char* raw_name, const XML_Char** attributes)
{
    const std::wstring name = decode_name(raw_name);
    const Schema* schema = nullptr;
    DataItem* item = nullptr;

    // An empty stack means that this is the document's root element, which must carry the name of
    // the root schema.
    if (stack.empty())
    {
        const Schema& root_schema = owner->get_schema();
        if (name != root_schema.get_name())
            throw XMLContentError(format(L"Unexpected root tag '%ls', expected '%ls' (%ls).", name.c_str(),
                                         root_schema.get_name().c_str(), get_location().c_str()));
        root = std::make_unique<DataItem>(root_schema.get_name(), 0);
        schema = &root_schema;
        item = root.get();
    }
    else
    {
        // A reference into the vector, valid only until the next push_back; it is not used after
        // one.
        const Entry& parent = stack.back();
        if (ignore_unknown && (!parent.schema || !parent.schema->has_item(name)))
        {
            // Marks an element to skip. Its children find a parent without a schema and are marked
            // too, so the whole subtree is passed over. Each still needs an entry, because its end
            // tag pops one.
            stack.push_back({nullptr, nullptr});
            return;
        }
        // The parent has a schema here: entries without one arise only with ignore_unknown, and
        // the test above has caught them. Without that option an unknown element throws here.
        schema = &parent.schema->get_item(name);
        // The mode decides where the child goes. A unique element that occurs a second time is
        // refused by add_unique_item.
        if (schema->get_mode() == ITEM_NORMAL)
            item = &parent.item->add_item(schema->get_item_name(), schema->get_item_flags());
        else
            item = &parent.item->add_unique_item(schema->get_item_name(), schema->get_item_flags());
        if (item->get_flags() != 0)
            set_input_flags(item->get_flags(), *item);
    }

    // For a schema with this flag the attributes are neither read nor checked, so even a missing
    // required one goes unnoticed.
    if ((schema->get_item_flags() & ITEM_FLAG_IGNORE_ATTRIBUTES) == 0)
    {
        // Expat passes names and values alternately in one array that ends with a null name, hence
        // the step of two.
        for (const XML_Char** attribute = attributes; attribute[0]; attribute += 2)
            read_attribute(*schema, *item, name, decode_name(attribute[0]), attribute[1]);
        // Called only for the exception: get_parameter throws when a required attribute was not
        // given. This has to wait until all attributes are read, as they may come in any order.
        for (const std::wstring& parameter : schema->get_parameter_order())
        {
            if (schema->get_parameter(parameter).get_mode() == PARAMETER_REQUIRED)
                item->get_parameter(parameter);
        }
    }
    stack.push_back({schema, item});
}

// Turns one attribute into a parameter of the declared type. A suffix such as "-en" gives the
// language of a localised text, so several attributes can feed a single parameter.
void XMLSerializer::ParserState::read_attribute(const Schema& schema, DataItem& item, const std::wstring& element,
                                                const std::wstring& attribute, std::string_view raw_value)
{
    std::string language;
    std::wstring unlocalized;
    const std::size_t hyphen = attribute.find(L'-');
    if (hyphen != std::wstring::npos)
    {
        // The first hyphen must stand exactly three places from the end, leaving two characters
        // for the language. "title-en" has 8 characters and its hyphen at 5, which fits;
        // "title-eng" has 9 and would need it at 6. The size test comes first because the
        // subtraction would wrap for shorter names.
        if (attribute.size() < 3 || hyphen != attribute.size() - 3)
            throw XMLContentError(format(L"Invalid attribute name '%ls', item '%ls' (%ls).", attribute.c_str(),
                                         element.c_str(), get_location().c_str()));
        language = Zelk::Strings::narrow(attribute.substr(hyphen + 1));
        unlocalized = attribute.substr(0, hyphen);
    }
    // Refers to whichever text holds the bare name, which spares a copy for an attribute without a
    // language.
    const std::wstring& name = hyphen == std::wstring::npos ? attribute : unlocalized;

    if (ignore_unknown && !schema.has_parameter(name))
        return;
    const SchemaParameter& declaration = schema.get_parameter(name);
    const bool localized = hyphen != std::wstring::npos;
    if (localized)
    {
        if (declaration.get_type() != TYPE_STRING)
            throw XMLContentError(format(L"Language specified for non-localizable parameter '%ls', item '%ls' (%ls).",
                                         name.c_str(), element.c_str(), get_location().c_str()));
        if (!Zelk::Languages::is_language_supported(language))
            throw XMLContentError(
                format(L"Invalid language '%hs' specified for localizable parameter '%ls', item '%ls' (%ls).",
                       language.c_str(), name.c_str(), element.c_str(), get_location().c_str()));
    }

    if (declaration.get_type() == TYPE_STRING && !localized)
    {
        // The writer leaves out the language only for a string without any value, so the parameter
        // is added as it starts, with nothing set.
        item.add_parameter(TYPE_STRING, name);
        return;
    }
    const std::wstring value = Zelk::Strings::from_utf8(std::string(raw_value));
    if (declaration.get_type() == TYPE_STRING)
    {
        // Collects the languages one at a time: after "title-en" the parameter holds one text, and
        // "title-pl" then takes that string, adds its own text and puts it back.
        Zelk::LocalizedString text;
        if (item.has_parameter(name))
            text = item.get_parameter(name).get_string();
        if (text.has_value(language))
            throw XMLContentError(format(L"Extra localized data for parameter '%ls', language '%hs' (%ls).",
                                         name.c_str(), language.c_str(), get_location().c_str()));
        text.set_value(value, language);
        DataParameter parameter(TYPE_STRING, name);
        parameter.set_string(text);
        // add_parameter refuses a name that is present, so the earlier parameter has to go before
        // the extended one is added.
        if (item.has_parameter(name))
            item.remove_parameter(name);
        item.add_parameter(std::move(parameter));
        return;
    }

    DataParameter parameter(declaration.get_type(), name);
    parse_value(parameter, value);
    item.add_parameter(std::move(parameter));
}

// Converts the text by the parameter's type and stores it through the matching setter. Strings
// never get here, as read_attribute deals with them itself.
void XMLSerializer::ParserState::parse_value(DataParameter& parameter, const std::wstring& value)
{
    // Always throws, so the code after a call to it never runs with a half-parsed value. Each
    // message needs three %ls places, for value, parameter and location, in that order.
    auto fail = [&](const wchar_t* message) {
        throw XMLDataError(format(message, value.c_str(), parameter.get_name().c_str(), get_location().c_str()));
    };
    bool negative = false;
    std::uint64_t magnitude = 0;

    switch (parameter.get_type())
    {
    case TYPE_BOOLEAN:
        // Only these two lower-case words are accepted; "1" or "True" is an error.
        if (value == L"true")
            parameter.set_boolean(true);
        else if (value == L"false")
            parameter.set_boolean(false);
        else
            fail(L"Invalid boolean value '%ls' for parameter '%ls' (%ls).");
        break;
    case TYPE_INTEGER:
        if (!parse_integer(value, true, 0x7FFFFFFFu, negative, magnitude))
            fail(L"Invalid integer value '%ls' for parameter '%ls' (%ls).");
        // The magnitude is at most 0x7FFFFFFF, so it fits the signed type and its negation cannot
        // overflow. It is converted first so that the minus works on a signed number.
        parameter.set_integer(negative ? -static_cast<std::int32_t>(magnitude) : static_cast<std::int32_t>(magnitude));
        break;
    case TYPE_UNSIGNED:
        // With is_signed false a sign is refused altogether, even a plus.
        if (!parse_integer(value, false, 0xFFFFFFFFu, negative, magnitude))
            fail(L"Invalid unsigned value '%ls' for parameter '%ls' (%ls).");
        parameter.set_unsigned(static_cast<std::uint32_t>(magnitude));
        break;
    case TYPE_LONG_INTEGER:
        if (!parse_integer(value, true, 0x7FFFFFFFFFFFFFFFull, negative, magnitude))
            fail(L"Invalid long integer value '%ls' for parameter '%ls' (%ls).");
        parameter.set_long_integer(negative ? -static_cast<std::int64_t>(magnitude)
                                            : static_cast<std::int64_t>(magnitude));
        break;
    case TYPE_LONG_UNSIGNED:
        if (!parse_integer(value, false, 0xFFFFFFFFFFFFFFFFull, negative, magnitude))
            fail(L"Invalid long unsigned value '%ls' for parameter '%ls' (%ls).");
        parameter.set_long_unsigned(magnitude);
        break;
    case TYPE_REAL:
    {
        // The first "." stands for the C library's decimal point; the text is copied only where that differs.
        std::wstring text;
        // wcstod expects the decimal point of the current C locale. Where that is a comma, "2.5"
        // has to be handed over as "2,5", or the conversion would stop at the point and give 2.
        const std::size_t point = value.find(L'.');
        if (point != std::wstring::npos)
        {
            const char* decimal_point = std::localeconv()->decimal_point;
            if (decimal_point && decimal_point[0] && decimal_point[0] != '.')
            {
                text = value;
                text[point] = Zelk::Strings::widen(std::string(1, decimal_point[0]))[0];
            }
        }
        const double real = std::wcstod(text.empty() ? value.c_str() : text.c_str(), nullptr);
        // Only positive infinity ("inf", or a text that overflows) is refused; -inf and NaN are taken.
        if (real == std::numeric_limits<double>::infinity())
            fail(L"Invalid real value '%ls' for parameter '%ls' (%ls).");
        parameter.set_real(real);
        break;
    }
    case TYPE_ID:
        parameter.set_id(value);
        break;
    case TYPE_BLOB:
        parameter.set_blob(decode_base64(value));
        break;
    default:
        break;
    }
}

// Closes an element: checks that its required children came, lets a class definition extend the
// schema, and removes the entry pushed by start_element.
void XMLSerializer::ParserState::end_element()
{
    const Entry entry = stack.back();
    if (!entry.schema)
    {
        stack.pop_back();
        return;
    }

    // Children are complete only at the end tag, so a missing one can be noticed no earlier.
    // get_item is called for its exception; optional ones may be absent.
    for (const std::wstring& name : entry.schema->get_unique_item_order())
    {
        if (entry.schema->get_item(name).get_mode() == ITEM_REQUIRED_UNIQUE)
            entry.item->get_item(name);
    }

    if (entry.schema->is_class_definition())
    {
        // The class defined here is added to a private copy of the schema, so
        // that its components, which follow later in the document, are accepted.
        if (!owner->m_owned_schema)
        {
            // Made once, at the first class definition; later definitions extend the same copy.
            // The caller's schema is never changed.
            auto copy = std::make_unique<Schema>(*owner->m_schema);
            const Schema* current = copy.get();
            // The open elements still point into the caller's schema, which will not learn the new
            // class. The loop walks down the copy by the same names and moves each entry to its
            // counterpart, beginning with the root, which is the copy itself.
            for (std::size_t i = 0; i < stack.size(); ++i)
            {
                // Entries above a skipped element are skipped too and have no schema to replace.
                if (!stack[i].schema)
                    break;
                if (i > 0)
                    current = &current->get_item(stack[i].schema->get_name());
                stack[i].schema = current;
            }
            owner->m_owned_schema = std::move(copy);
            owner->m_schema = owner->m_owned_schema.get();
        }
        if (const ClassDefinitionReader reader = class_definition_reader.load(std::memory_order_acquire))
            reader(*owner->m_owned_schema, *entry.item);
    }
    stack.pop_back();
}

// Keeps only a pointer, so the schema must outlive the serializer's use of it. A root has to be
// required and unique because a document has exactly one root element.
XMLSerializer::XMLSerializer(const Schema& schema) : m_schema(&schema)
{
    if (schema.get_mode() != ITEM_REQUIRED_UNIQUE)
        throw XMLContentError(format(L"Non-required/unique root schema '%ls'.", schema.get_name().c_str()));
}

XMLSerializer::~XMLSerializer() = default;

const Schema& XMLSerializer::get_schema() const
{
    // The pointer is null once release_schema has been called; after that neither reading nor
    // writing is possible with this serializer.
    if (!m_schema)
        throw Zelk::RuntimeError(L"Missing schema in XML Serializer.");
    return *m_schema;
}

bool XMLSerializer::owns_schema() const
{
    // Called for its check alone, so that asking after a release throws instead of answering
    // false.
    get_schema();
    return static_cast<bool>(m_owned_schema);
}

// Hands the extended schema to the caller, for instance to write the same document again with its
// classes. It works only if a read met a class definition, as otherwise nothing is owned; see
// owns_schema(). The serializer cannot be used afterwards.
std::unique_ptr<Schema> XMLSerializer::release_schema()
{
    get_schema();
    if (!m_owned_schema)
        throw Zelk::RuntimeError(L"Cannot release non-owned value from copy on write container.");
    m_schema = nullptr;
    // The explicit move is needed, as a member is not moved implicitly on return.
    return std::move(m_owned_schema);
}

// Parses from the stream's current position to its end and returns the finished tree, or throws
// and returns nothing of a partial one. Handler errors take precedence over the parser's own.
std::unique_ptr<DataItem> XMLSerializer::read(Zelk::IO::Stream& stream, bool ignore_unknown)
{
    // Reads share one parser and one state, so they must run one after another.
    Zelk::Threading::Mutex::Guard guard(m_mutex);
    get_schema();

    if (!m_parser)
    {
        auto state = std::make_unique<ParserState>();
        // Stored in m_parser only once the parser exists, so a failed creation can be tried again
        // by the next read.
        state->parser = XML_ParserCreate(nullptr);
        if (!state->parser)
            throw XMLError(L"Failed to create XML parser.");
        state->owner = this;
        m_parser = std::move(state);
    }
    ParserState& state = *m_parser;
    state.clear();
    if (XML_ParserReset(state.parser, nullptr) != XML_TRUE)
        throw XMLError(L"Failed to reset XML parser.");
    // XML_ParserReset also clears the user data and the handlers, so they must be set again before
    // each parse.
    XML_SetUserData(state.parser, &state);
    XML_SetElementHandler(state.parser, &ParserState::on_start_element, &ParserState::on_end_element);
    XML_SetStartDoctypeDeclHandler(state.parser, &ParserState::on_start_doctype);

    const std::uint64_t size = stream.get_size();
    const std::uint64_t position = static_cast<std::uint64_t>(stream.get_position());
    // A position beyond the end gives 0 here; a plain unsigned subtraction would wrap to a huge
    // size.
    const std::uint64_t remaining = size > position ? size - position : 0;
    // XML_Parse takes the length as an int, and the whole document is passed in one call.
    ZELK_CHECK(remaining <= 0x7FFFFFFFu, L"stream size too large");
    std::vector<char> buffer(static_cast<std::size_t>(remaining));
    if (remaining > 0)
        stream.read(remaining, buffer.data());

    state.ignore_unknown = ignore_unknown;
    state.description = stream.get_description();

    const XML_Status status = XML_Parse(state.parser, buffer.data(), static_cast<int>(buffer.size()), XML_TRUE);
    if (state.error || status != XML_STATUS_OK)
    {
        // Copied out before state.clear(), which resets the stored error. The location is needed
        // only for the parser's own errors, since the handlers put it into their messages.
        std::exception_ptr error = state.error;
        std::wstring location;
        if (!error)
            location = state.get_location();
        const XML_Error code = XML_GetErrorCode(state.parser);
        state.clear();
        if (error)
            std::rethrow_exception(error);
        const XML_LChar* text = XML_ErrorString(code);
        const std::wstring message =
            text ? Zelk::Strings::from_utf8(text) : format(L"error %i", static_cast<int>(code));
        throw XMLParseError(format(L"Parse failed: %ls (%ls).", message.c_str(), location.c_str()));
    }

    // The tree must leave the state before clear(), which would destroy it.
    std::unique_ptr<DataItem> root = std::move(state.root);
    state.clear();
    return root;
}

namespace
{

void write_element(std::string& out, const Schema& schema, const DataItem& item, unsigned depth);

// Writes the attributes in the order the schema declares them, not in the order of the item's map,
// so equal items give equal text. Parameters that the schema does not declare are not written.
void write_attributes(std::string& out, const Schema& schema, const DataItem& item)
{
    for (const std::wstring& name : schema.get_parameter_order())
    {
        const SchemaParameter& declaration = schema.get_parameter(name);
        // Only optional parameters may be missing; for a required one the lookup below throws.
        if (declaration.get_mode() == PARAMETER_OPTIONAL && !item.has_parameter(name))
            continue;
        const DataParameter& parameter = item.get_parameter(name);
        if (parameter.get_type() != declaration.get_type())
            throw DataParameterIncompatibleType(
                format(L"Incompatible parameter type %i (expected %i) (parameter '%ls', item '%ls').",
                       static_cast<int>(parameter.get_type()), static_cast<int>(declaration.get_type()), name.c_str(),
                       item.get_name().c_str()));

        const std::string utf8_name = Zelk::Strings::to_utf8(name);
        if (parameter.get_type() == TYPE_STRING)
        {
            const auto& values = parameter.get_string().get_values();
            // A string without any language still leaves a trace, so that reading it back restores
            // the parameter instead of losing it.
            if (values.empty())
            {
                out += ' ';
                out += utf8_name;
                out += "=\"\"";
            }
            // One attribute per language, such as title-en="..." followed by title-pl="...", which
            // is the form read_attribute joins again.
            for (const auto& [language, text] : values)
            {
                out += ' ';
                out += utf8_name;
                out += '-';
                out += language;
                out += "=\"";
                append_escaped(out, text);
                out += '"';
            }
            // The string case has written its own names and quotes, so the common part below must
            // be skipped.
            continue;
        }

        out += ' ';
        out += utf8_name;
        out += "=\"";
        switch (parameter.get_type())
        {
        case TYPE_BOOLEAN:
            out += parameter.get_boolean() ? "true" : "false";
            break;
        case TYPE_INTEGER:
            out += std::to_string(parameter.get_integer());
            break;
        case TYPE_UNSIGNED:
            out += std::to_string(parameter.get_unsigned());
            break;
        case TYPE_LONG_INTEGER:
            out += std::to_string(parameter.get_long_integer());
            break;
        case TYPE_LONG_UNSIGNED:
            out += std::to_string(parameter.get_long_unsigned());
            break;
        case TYPE_REAL:
        {
            // Positive infinity could not be read back: refuse it rather than write a file that fails to load.
            // NaN and negative infinity are written as the C library prints them and read back.
            const double value = parameter.get_real();
            if (value == std::numeric_limits<double>::infinity())
                throw InvalidDataItemState(format(L"Invalid real value %g for parameter '%ls' in item '%ls'.", value,
                                                  name.c_str(), item.get_name().c_str()));
            out += format_real_value(value);
            break;
        }
        case TYPE_ID:
            append_escaped(out, parameter.get_id());
            break;
        case TYPE_BLOB:
            append_base64(out, parameter.get_blob());
            break;
        default:
            break;
        }
        out += '"';
    }
}

// Writes an element and, through itself, its children, one tab deeper each time. Unique children
// come first in schema order, then the normal ones in their stored order.
void write_element(std::string& out, const Schema& schema, const DataItem& item, unsigned depth)
{
    const std::string name = Zelk::Strings::to_utf8(item.get_name());
    out.append(depth, '\t');
    out += '<';
    out += name;
    write_attributes(out, schema, item);
    out += ">\r\n";
    // Remembers where the opening tag ends; if the text has not grown past this point, there were
    // no children.
    const std::size_t children_start = out.size();

    for (const std::wstring& child_name : schema.get_unique_item_order())
    {
        const Schema& child_schema = schema.get_item(child_name);
        // A required child is asked for even when it is missing, so that get_item throws and no
        // incomplete document is produced.
        if (child_schema.get_mode() == ITEM_REQUIRED_UNIQUE || item.has_item(child_name))
            write_element(out, child_schema, item.get_item(child_name), depth + 1);
    }
    for (const DataItem& child : item.get_items())
    {
        const Schema& child_schema = schema.get_item(child.get_name());
        // The reader files a child by its schema mode. A normal item written under a unique schema
        // would come back as a unique one, or be refused if repeated, so it is rejected here.
        if (child_schema.get_mode() != ITEM_NORMAL)
            throw InvalidDataItemState(format(L"Normal item '%ls' not marked as such in schema '%ls'.",
                                              child.get_name().c_str(), schema.get_name().c_str()));
        write_element(out, child_schema, child, depth + 1);
    }

    // The last three characters written were ">", CR and LF; they are cut off and replaced,
    // turning "<a>" into "<a/>".
    if (out.size() == children_start)
    {
        // No child: close the element in place.
        out.resize(children_start - 3);
        out += "/>\r\n";
    }
    else
    {
        out.append(depth, '\t');
        out += "</";
        out += name;
        out += ">\r\n";
    }
}

} // namespace

// Builds the document in memory first. If the tree does not fit the schema, the exception comes
// before the file is touched and the old contents stay.
void XMLSerializer::write_file(const std::wstring& path, const DataItem& root)
{
    Zelk::IO::MemoryStream stream;
    Zelk::IO::StreamCloser closer(stream);
    write(stream, root);
    // Must come before the close, as the data passed here still belongs to the stream.
    Zelk::IO::replace_file_contents(path, stream.get_data(), stream.get_size());
    closer.close();
}

// The text is complete before the single write call, so an error in the tree leaves nothing in the
// stream.
void XMLSerializer::write(Zelk::IO::Stream& stream, const DataItem& root)
{
    const Schema& schema = get_schema();
    std::string out = "<?xml version=\"1.0\" encoding=\"utf-8\"?>\r\n";
    write_element(out, schema, root, 0);
    stream.write(out.size(), out.data());
}

}

namespace PVNLib
{

// Turns flag bits into boolean parameters of the item. A flag that is not set leaves no parameter,
// so readers must take absence as false. add_parameter throws on a name already present, so call
// this once for an item, before anything else adds these names.
void set_input_flags(std::int32_t flags, Serialization::DataItem& item)
{
    using namespace Serialization;
    if ((flags & INPUT_FLAG_REQUIRED) != 0)
        item.add_parameter(TYPE_BOOLEAN, L"required").set_boolean(true);
    if ((flags & INPUT_FLAG_HDR) != 0)
        item.add_parameter(TYPE_BOOLEAN, L"hdr").set_boolean(true);
}

}
