// Library filters: ids from file names, preset numbering over the filter's and the user's presets, and
// the user's "My Presets" and "My Settings" files.
#include "PVNLib/Filters/LibraryFilterInfo.h"

#include "PVNLib/Core/Serialization.h"
#include "PVNLib/Filters/CachedFilterInfos.h"
#include "PVNLib/Filters/Preset.h"
#include "PVNLib/Graph/FilterFileSchema.h"

#include "Zelk_Core/Exception.h"
#include "Zelk_Core/Log.h"
#include "Zelk_Core/Strings.h"
#include "Zelk_IO/File.h"
#include "Zelk_IO/MemoryStream.h"
#include "Zelk_IO/Utils.h"

#include <cwctype>
#include <limits>

namespace PVNLib
{

using namespace Serialization;
using Zelk::Strings::format;

namespace
{

// Subfolders of the folder handed to saving and loading. Both sides build their paths from these
// names, so a changed name would leave the files already written unfound.
const wchar_t* const MY_PRESETS_FOLDER = L"My Presets";
const wchar_t* const MY_SETTINGS_FOLDER = L"My Settings";

// The file name of a path without its folder and its extension.
std::wstring get_bare_name(const std::wstring& path)
{
    // For "C:\Filters\Library_12-3.pvxml" the result is "Library_12-3". A name without a point or
    // a separator passes through unchanged.
    std::wstring name = path;
    const std::size_t point = name.rfind(L'.');
    if (point != std::wstring::npos)
        name.erase(point);
    const std::size_t separator = name.find_last_of(L"\\/");
    if (separator != std::wstring::npos)
        name.erase(0, separator + 1);
    return name;
}

const Schema& get_my_presets_schema()
{
    // Built once, on the first call. The preset element is taken from the filter file schema, so a
    // user's preset has the same form as one inside a filter file.
    static const Schema schema = [] {
        Schema root(L"MyPresets", ITEM_REQUIRED_UNIQUE);
        root.add_item(get_filter_schema().get_item(L"Presets").get_item(L"Preset"));
        return root;
    }();
    return schema;
}

std::unique_ptr<DataItem> read_document(const std::wstring& path, const Schema& schema)
{
    Zelk::IO::File file(path, Zelk::IO::File::mode_read);
    Zelk::IO::StreamCloser closer(file);
    XMLSerializer serializer(schema);
    std::unique_ptr<DataItem> root = serializer.read(file, false);
    closer.close();
    return root;
}

int digit_value(wchar_t character)
{
    if (character >= L'0' && character <= L'9')
        return character - L'0';
    if (character >= L'a' && character <= L'f')
        return character - L'a' + 10;
    if (character >= L'A' && character <= L'F')
        return character - L'A' + 10;
    // Larger than any base in use, so the "digit_value(...) < base" tests also end the number at a
    // character that is no digit.
    return 99;
}

// The filter of a successful read when its file name holds the library ids; else none (status 4 for a name
// without ids).
std::unique_ptr<LibraryFilterInfo> keep_if_library_file(std::unique_ptr<LibraryFilterInfo> filter, uint32_t& status)
{
    // Any status other than FILTER_READ_OK, a newer minor version included, gives no filter and
    // reaches the caller unchanged.
    if (status != FILTER_READ_OK)
        return nullptr;
    if (!filter->parse_ids_from_path())
    {
        status = FILTER_READ_NO_INFORMATION;
        return nullptr;
    }
    return filter;
}

} // namespace

// Reads the integer at the start of the text by the C literal rules: optional white space and
// sign, then "0x" for hexadecimal, a leading "0" for octal, otherwise decimal. Text after the
// digits is ignored, so "12-3" gives 12 and " -0x1F" gives -31. False means no digits or a number
// outside int32_t; value is then left untouched.
bool parse_c_integer(const std::wstring& text, int32_t& value)
{
    std::size_t i = 0;
    while (i < text.size() && std::iswspace(static_cast<wint_t>(text[i])))
        ++i;
    bool negative = false;
    if (i < text.size() && (text[i] == L'+' || text[i] == L'-'))
        negative = text[i++] == L'-';
    int base = 10;
    if (i < text.size() && text[i] == L'0')
    {
        base = 8;
        // The prefix counts only with a hexadecimal digit behind it. "0x" alone stays octal: the
        // zero is read, the "x" ends the number and the result is 0.
        if (i + 2 < text.size() + 0 && (text[i + 1] == L'x' || text[i + 1] == L'X') && digit_value(text[i + 2]) < 16)
        {
            base = 16;
            i += 2;
        }
    }
    const std::size_t first = i;
    // One past the largest magnitude: the most negative value.
    const uint64_t limit = static_cast<uint64_t>(std::numeric_limits<int32_t>::max()) + (negative ? 1u : 0u);
    uint64_t magnitude = 0;
    for (; i < text.size() && digit_value(text[i]) < base; ++i)
    {
        // Checked after each digit, the magnitude before this step is at most 2^31, so multiplying
        // by 16 and adding a digit cannot overflow 64 bits.
        magnitude = magnitude * static_cast<uint64_t>(base) + static_cast<uint64_t>(digit_value(text[i]));
        if (magnitude > limit)
            return false;
    }
    if (i == first)
        return false;
    // Negated in 64 bits because the magnitude 2147483648 does not fit int32_t, while its
    // negative, the smallest value, does.
    value = negative ? static_cast<int32_t>(-static_cast<int64_t>(magnitude)) : static_cast<int32_t>(magnitude);
    return true;
}

LibraryFilterInfo::LibraryFilterInfo() = default;

// The most derived class initializes virtual bases, so they are named here and not left to the
// FilterInfo constructor. The user's presets and settings are not taken over as such: the base
// copy turns every preset of the other into a factory preset of the new object.
LibraryFilterInfo::LibraryFilterInfo(const LibraryFilterInfo& other)
    : Zelk::Mixins::TypeConvertible(), Zelk::Mixins::Clonable<FilterInfo>(), Zelk::Features::NonAssignable(),
      FilterInfo(other), m_library_id(other.m_library_id), m_version(other.m_version)
{
}

LibraryFilterInfo::~LibraryFilterInfo() = default;

LibraryFilterInfo* LibraryFilterInfo::clone() const
{
    // The caller owns the returned object.
    return new LibraryFilterInfo(*this);
}

// ---- Factories ----

std::unique_ptr<LibraryFilterInfo> LibraryFilterInfo::load(const std::wstring& path, uint32_t& status, Version& version)
{
    auto filter = std::make_unique<LibraryFilterInfo>();
    // Qualified, since the static load of this class hides the one of the base.
    status = filter->FilterInfo::load(path, version);
    return keep_if_library_file(std::move(filter), status);
}

std::unique_ptr<LibraryFilterInfo> LibraryFilterInfo::create_from_cached_info(const std::wstring& path,
                                                                              const CachedFilterInfo& cached, bool full)
{
    auto filter = std::make_unique<LibraryFilterInfo>();
    filter->init_from_cached_info(path, cached, full);
    // The ids come from the file name alone, so a cache entry whose path holds none gives no
    // filter.
    if (!filter->parse_ids_from_path())
        return nullptr;
    return filter;
}

std::unique_ptr<LibraryFilterInfo> LibraryFilterInfo::read_header(const std::wstring& path, uint32_t& status,
                                                                  Version& version)
{
    auto filter = std::make_unique<LibraryFilterInfo>();
    status = filter->FilterInfo::read_header(path, version);
    return keep_if_library_file(std::move(filter), status);
}

// Writes the filter under its library name, then reads that file back, so the returned object is
// bound to the new file and has its ids from the file name. The version must not be 0: the name
// would then have no dash, and the read would refuse it.
std::unique_ptr<LibraryFilterInfo> LibraryFilterInfo::save_as_library_file(FilterInfo& filter, int32_t library_id,
                                                                           int32_t version, const std::wstring& folder)
{
    const std::wstring path = Zelk::IO::combine_path(folder, make_offline_id(library_id, version) + L".pvxml");
    Zelk::IO::create_directories(folder);
    const std::unique_ptr<DataItem> root = filter.build_item();
    // A filter that carries its own schema is written with it; the common filter schema serves the
    // others.
    XMLSerializer serializer(filter.get_schema() != nullptr ? *filter.get_schema() : get_filter_schema());
    serializer.write_file(path, *root);
    uint32_t status = 0;
    Version file_version;
    std::unique_ptr<LibraryFilterInfo> loaded = load(path, status, file_version);
    if (status != FILTER_READ_OK || !loaded)
        throw Zelk::StateError(format(L"Could not load filter '%ls'.", path.c_str()));
    return loaded;
}

// ---- Ids ----

std::wstring LibraryFilterInfo::make_offline_id(int32_t library_id, int32_t version)
{
    // Ids 12 and 3 give "Library_12-3"; version 0 gives "Library_12".
    return version != 0 ? format(L"Library_%i-%i", library_id, version) : format(L"Library_%i", library_id);
}

std::wstring LibraryFilterInfo::get_offline_id() const
{
    // A copy given an id of its own (the editor's working copy, a user's copy in My Filters) keeps its pictures
    // under that id, so that they never replace the library filter's.
    if (const std::wstring* given = get_given_offline_id())
        return *given;
    // Zero stands for an id not known yet. Throwing here keeps pictures from being filed under an
    // id that several filters would share.
    if (m_library_id == 0 || m_version == 0)
        throw Zelk::StateError(format(L"Unexpected getting offline id for filter '%ls' (%p, %i, %i).",
                                      get_name().c_str(), static_cast<const void*>(this), m_library_id, m_version));
    return make_offline_id(m_library_id, m_version);
}

// Leaves out the version and ignores a given id, so all versions of one library filter share the
// same shortcut id, such as "Library_12".
std::wstring LibraryFilterInfo::get_shortcut_id() const
{
    if (m_library_id == 0)
        throw Zelk::StateError(format(L"Unexpected getting offline id for filter '%ls' (%p, %i, %i).",
                                      get_name().c_str(), static_cast<const void*>(this), m_library_id, m_version));
    return format(L"Library_%i", m_library_id);
}

// Takes the library id from the first digit of the file name and the version from behind the first
// dash: "Library_12-3" gives 12 and 3. Without a dash or a digit the result is false and both ids
// stay as they were.
bool LibraryFilterInfo::parse_ids_from_path()
{
    const std::wstring name = get_bare_name(get_path());
    const std::size_t dash = name.find(L'-');
    const std::size_t digit = name.find_first_of(L"0123456789");
    if (dash == std::wstring::npos || digit == std::wstring::npos)
        return false;
    int32_t value = 0;
    // Parsing stops at the dash, so the whole rest of the name can be passed. A number that does
    // not parse leaves the member at its earlier value, and the method still returns true.
    if (parse_c_integer(name.substr(digit), value))
        m_library_id = value;
    if (parse_c_integer(name.substr(dash + 1), value))
        m_version = value;
    return true;
}

std::wstring LibraryFilterInfo::make_library_name(const std::wstring& path)
{
    const std::wstring name = get_bare_name(path);
    const std::size_t digit = name.find_first_of(L"0123456789");
    if (digit == std::wstring::npos)
        return std::wstring();
    // Whatever precedes the first digit is replaced: "Filter 12-3.pvxml" becomes "Library_12-3".
    return L"Library_" + name.substr(digit);
}

// ---- Presets ----

void LibraryFilterInfo::check_number(uint32_t number, bool allow_count) const
{
    // allow_count is for inserting, where the number just past the last preset is a valid place.
    const uint32_t count = get_presets_count();
    if (allow_count ? number > count : number >= count)
        throw Zelk::ArgumentError(
            format(L"Preset number (%u) out of range for presets for filter '%ls'.", number, get_name().c_str()));
}

uint32_t LibraryFilterInfo::get_presets_count() const
{
    // One numbering covers both lists, factory presets first. With 3 factory presets and 2 of the
    // user, numbers 0 to 2 are factory presets, and number 4 is entry 1 of m_my_presets.
    return get_factory_count() + get_my_presets_count();
}

uint32_t LibraryFilterInfo::get_editable_presets_count() const
{
    return get_my_presets_count();
}

Preset& LibraryFilterInfo::add_preset()
{
    // New presets go to the user's list and so get the highest number. The list holds pointers, so
    // the returned reference stays valid while the list grows, until the preset itself is removed.
    m_my_presets.push_back(std::make_unique<Preset>());
    return *m_my_presets.back();
}

Preset& LibraryFilterInfo::insert_preset(uint32_t number)
{
    check_number(number, true);
    const uint32_t factory = get_factory_count();
    if (number < factory)
        return FilterInfo::insert_preset(number);
    // A number equal to the factory count lands here and puts the preset in front of the user's
    // first one; the total count appends.
    auto inserted = m_my_presets.insert(m_my_presets.begin() + (number - factory), std::make_unique<Preset>());
    return **inserted;
}

const Preset& LibraryFilterInfo::get_preset(uint32_t number) const
{
    check_number(number, false);
    const uint32_t factory = get_factory_count();
    if (number < factory)
        return FilterInfo::get_preset(number);
    return *m_my_presets[number - factory];
}

Preset& LibraryFilterInfo::get_preset(uint32_t number)
{
    return const_cast<Preset&>(static_cast<const LibraryFilterInfo&>(*this).get_preset(number));
}

bool LibraryFilterInfo::fill_unset_channels_settings(const RenderingSettings::ChannelsSettings& channels)
{
    // The base is called first and its result kept, so that the "||" below cannot skip either list
    // when the other already had an unset field.
    const bool factory = FilterInfo::fill_unset_channels_settings(channels);
    return fill_unset_channels(m_my_presets, channels) || factory;
}

bool LibraryFilterInfo::is_preset_editable(uint32_t number) const
{
    check_number(number, false);
    return number >= get_factory_count();
}

void LibraryFilterInfo::remove_preset(uint32_t number)
{
    check_number(number, false);
    const uint32_t factory = get_factory_count();
    // Factory numbers follow the base's rule, by which the default preset stays.
    if (number < factory)
        FilterInfo::remove_preset(number);
    else
        m_my_presets.erase(m_my_presets.begin() + (number - factory));
}

// Reorders the user's presets only; the leading entries for factory presets are neither checked
// nor applied. With 2 factory presets and the user's A, B, C as numbers 2 to 4, the order {0, 1,
// 4, 2, 3} gives C, A, B.
void LibraryFilterInfo::reorder_presets(const std::vector<uint32_t>& order)
{
    const uint32_t factory = get_factory_count();
    if (order.size() <= factory)
        return;
    // The entries past the factory presets must name every preset of the user exactly once.
    const std::size_t count = m_my_presets.size();
    if (order.size() - factory != count)
        throw Zelk::ArgumentError(L"Invalid presets order.");
    std::vector<bool> seen(count, false);
    for (std::size_t i = factory; i < order.size(); ++i)
    {
        // The test against factory comes first because the unsigned subtraction would wrap, and
        // the range test must precede the access to seen. The whole order is checked before
        // anything moves, so a throw leaves the list intact.
        if (order[i] < factory || order[i] - factory >= count || seen[order[i] - factory])
            throw Zelk::ArgumentError(L"Invalid presets order.");
        seen[order[i] - factory] = true;
    }
    std::vector<std::unique_ptr<Preset>> reordered;
    reordered.reserve(count);
    for (std::size_t i = factory; i < order.size(); ++i)
        reordered.push_back(std::move(m_my_presets[order[i] - factory]));
    m_my_presets = std::move(reordered);
}

void LibraryFilterInfo::convert_my_presets_to_factory()
{
    // The qualified call is needed: the virtual add_preset would append to m_my_presets, the very
    // list this loop walks. Contents are copied, so references to the old user's presets end with
    // the clear below.
    for (const auto& preset : m_my_presets)
        FilterInfo::add_preset() = *preset;
    m_my_presets.clear();
}

// ---- Locks ----

void LibraryFilterInfo::on_locks_loaded()
{
    // Settings already read win over the locks that come with the filter. Setting the flag below
    // makes a later call return here as well, so the user's changes are not overwritten.
    if (m_my_settings.is_read_from_file())
        return;
    m_my_settings = FilterInfo::get_locks();
    m_my_settings.set_read_from_file(true);
}

void LibraryFilterInfo::reset_my_settings()
{
    LocksInfo& filter_locks = FilterInfo::get_locks();
    // When the counts differ, the filter's own locks are changed too: filter_locks is a reference,
    // and it takes over the user's list and clears it before the settings are copied back from it.
    if (filter_locks.get_control_locks().size() != m_my_settings.get_control_locks().size())
    {
        filter_locks.get_control_locks() = m_my_settings.get_control_locks();
        filter_locks.clear_control_locks();
    }
    m_my_settings = filter_locks;
}

// ---- The user's files ----

std::wstring LibraryFilterInfo::get_my_presets_path(const std::wstring& folder) const
{
    // Named by the library id without the version, so another version of the same filter finds the
    // same presets.
    return Zelk::IO::combine_path(Zelk::IO::combine_path(folder, MY_PRESETS_FOLDER),
                                  format(L"Library_%i.xml", m_library_id));
}

std::wstring LibraryFilterInfo::get_my_settings_path(const std::wstring& folder) const
{
    return Zelk::IO::combine_path(Zelk::IO::combine_path(folder, MY_SETTINGS_FOLDER),
                                  format(L"Library_%i.xml", m_library_id));
}

// Writes only the user's two files; the filter's own file is not touched. Each file has its own
// keep flag, so an unreadable presets file does not stop the settings from being saved.
void LibraryFilterInfo::save(const std::wstring& folder)
{
    // A user's file that could be neither read nor moved aside is never replaced.
    const std::wstring presets_path = get_my_presets_path(folder);
    if (m_keep_my_presets_file)
        Zelk::Kernel::log_message(format(L"Unreadable file %ls left as it is.\n", presets_path.c_str()));
    else if (m_my_presets.empty())
        Zelk::IO::delete_file(presets_path, true);
    else
    {
        DataItem root(L"MyPresets");
        for (const auto& preset : m_my_presets)
            preset->store(root.add_item(L"Preset"));
        Zelk::IO::create_directories(Zelk::IO::combine_path(folder, MY_PRESETS_FOLDER));
        XMLSerializer serializer(get_my_presets_schema());
        serializer.write_file(presets_path, root);
    }

    const std::wstring settings_path = get_my_settings_path(folder);
    if (m_keep_my_settings_file)
        Zelk::Kernel::log_message(format(L"Unreadable file %ls left as it is.\n", settings_path.c_str()));
    else if (m_my_settings.get_control_locks().empty())
        Zelk::IO::delete_file(settings_path, true);
    else
    {
        Zelk::IO::create_directories(Zelk::IO::combine_path(folder, MY_SETTINGS_FOLDER));
        Zelk::IO::MemoryStream stream;
        Zelk::ReleaseGuard guard(stream);
        // The settings are written to memory first, so a failure while writing them comes before
        // the existing file is touched.
        m_my_settings.write_my_settings(stream);
        Zelk::IO::replace_file_contents(settings_path, stream.get_data(), stream.get_size());
        guard.release();
    }
}

bool LibraryFilterInfo::load_user_data(const std::wstring& folder)
{
    // The settings are read only after the presets came through. A missing file counts as success,
    // so a filter the user never changed gives true.
    return load_my_presets(folder) && load_my_settings(folder);
}

bool LibraryFilterInfo::load_my_presets(const std::wstring& folder)
{
    const std::wstring path = get_my_presets_path(folder);
    if (!Zelk::IO::file_exists(path))
        return true;
    try
    {
        // Cleared for each attempt, so a file that has become readable can be saved over again.
        m_keep_my_presets_file = false;
        const std::unique_ptr<DataItem> root = read_document(path, get_my_presets_schema());
        // Reached only once the document has been read, so malformed XML leaves the presets in
        // memory as they were. An invalid preset further on ends the loop with those before it
        // kept.
        m_my_presets.clear();
        for (const DataItem& item : root->get_items())
            m_my_presets.push_back(std::make_unique<Preset>(item));
        return true;
    }
    catch (const Zelk::SystemCallError&)
    {
        // A file that could not be opened may hold good content, so it must not reach the handler
        // below, which would set it aside.
        throw;
    }
    catch (const Zelk::RuntimeError& error)
    {
        // Content that cannot be read (malformed XML, invalid presets); failures to open the file pass.
        Zelk::Kernel::report_exception(error);
        // True only when the file is still in its place; save then leaves it alone. After a
        // successful move the path is free for a new file.
        m_keep_my_presets_file = !set_aside_unreadable_file(path);
        return false;
    }
}

bool LibraryFilterInfo::load_my_settings(const std::wstring& folder)
{
    const std::wstring path = get_my_settings_path(folder);
    if (!Zelk::IO::file_exists(path))
        return true;
    try
    {
        m_keep_my_settings_file = false;
        const std::unique_ptr<DataItem> root = read_document(path, LocksInfo::get_my_settings_schema());
        // A file without "Locks" is no error: the current settings stay, and the flag is not set,
        // so on_locks_loaded may still fill them from the filter.
        if (root->has_item(L"Locks"))
        {
            m_my_settings.read(root->get_item(L"Locks"));
            m_my_settings.set_read_from_file(true);
        }
        return true;
    }
    catch (const Zelk::SystemCallError&)
    {
        throw;
    }
    catch (const Zelk::RuntimeError& error)
    {
        Zelk::Kernel::report_exception(error);
        // The same rule as for the presets file, with a flag of its own that blocks only the
        // settings part of save.
        m_keep_my_settings_file = !set_aside_unreadable_file(path);
        return false;
    }
}

} // namespace PVNLib
