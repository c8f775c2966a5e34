// Reading filter files into filter information: the full read against the filter file schema, with a
// lenient fallback that still finds the file's version, and the quick read of the "Information" element.
#include "PVNLib/Filters/FilterInfo.h"

#include "PVNLib/Core/Serialization.h"
#include "PVNLib/Graph/FilterFileSchema.h"

#include "Zelk_Core/Exception.h"
#include "Zelk_Core/Log.h"
#include "Zelk_Core/Strings.h"
#include "Zelk_IO/File.h"
#include "Zelk_IO/MemoryStream.h"

#include <cstring>
#include <vector>

namespace PVNLib
{

using namespace Serialization;
using Zelk::IO::StreamCloser;

namespace
{

// Root "Filter" with nothing but the two version numbers of its "Information".
const Schema& get_version_schema()
{
    // Built at the first call and shared afterwards; the language makes this initialization happen
    // once even when several threads arrive together.
    static const Schema schema = [] {
        Schema root(L"Filter", ITEM_REQUIRED_UNIQUE);
        Schema& information = root.add_item(L"Information", ITEM_REQUIRED_UNIQUE);
        information.add_parameter(L"major_version", TYPE_UNSIGNED, PARAMETER_REQUIRED);
        information.add_parameter(L"minor_version", TYPE_UNSIGNED, PARAMETER_REQUIRED);
        return root;
    }();
    return schema;
}

// The version pair of an "Information" item; the version refuses a pair out of range.
void read_version(const DataItem& information, Version& version)
{
    version.set(static_cast<int32_t>(information.get_parameter(L"major_version").get_unsigned()),
                static_cast<int32_t>(information.get_parameter(L"minor_version").get_unsigned()));
}

// 3 when the file needs a newer major version, 2 a newer minor version, else the given status.
uint32_t compare_with_application(const Version& file_version, uint32_t status)
{
    // With application version 5.2, a file of 6.0 gives the major status, 5.3 the minor one, and
    // 5.2 or 4.9 the status passed in. The minor numbers count only when the major ones are equal.
    const Version& application = get_application_version();
    if (file_version.get_major() > application.get_major())
        return FILTER_READ_NEWER_MAJOR;
    if (file_version.get_major() == application.get_major() && file_version.get_minor() > application.get_minor())
        return FILTER_READ_NEWER_MINOR;
    return status;
}

// The buffer is one byte longer than the file and ends in a zero, so it is not empty even for an
// empty file. Callers take one from its size to get the length of the content.
std::vector<char> read_whole_file(Zelk::IO::File& file)
{
    const uint64_t size = file.get_size();
    std::vector<char> bytes(static_cast<std::size_t>(size) + 1, 0);
    if (size > 0)
        file.read(size, bytes.data());
    return bytes;
}

// Offset of the first "/>" after start that lies outside double-quoted text, or npos.
std::size_t find_closing_outside_quotes(const std::vector<char>& bytes, std::size_t start, std::size_t end)
{
    // In name="a/>b"/> the first pair lies inside the quotes and is passed over; the offset
    // returned is that of the slash of the second.
    static const char pattern[] = "/>";
    bool quoted = false;
    std::size_t matched = 0;
    for (std::size_t i = start; i < end; ++i)
    {
        // A quote toggles the state; it neither matches nor interrupts a match.
        if (bytes[i] == '"')
        {
            quoted = !quoted;
            continue;
        }
        if (quoted)
            continue;
        if (bytes[i] == pattern[matched])
        {
            if (++matched == 2)
                return i - 1;
        }
        else
            matched = 0;
    }
    return std::string::npos;
}

// The first place of `pattern` lying whole in [start, end), in one search rather than a comparison at each byte.
std::size_t find_bytes(const std::vector<char>& bytes, std::size_t start, std::size_t end, const char* pattern)
{
    // Keeps the unsigned subtraction below from wrapping when the range is empty or reversed.
    if (start >= end)
        return std::string::npos;
    const void* found = ::memmem(bytes.data() + start, end - start, pattern, std::strlen(pattern));
    return found == nullptr ? std::string::npos
                            : static_cast<std::size_t>(static_cast<const char*>(found) - bytes.data());
}

} // namespace

// On success the tree is left in m_data_item for load or load_from_stream to hand on to
// load_from_item. When the full read fails, the stream is read again from where it stood, to tell
// a file of a newer version from a broken one.
uint32_t FilterInfo::parse(Zelk::IO::Stream& stream, Version& version)
{
    const int64_t position = stream.get_position();
    m_read_error.clear();
    try
    {
        XMLSerializer serializer(get_filter_schema());
        m_data_item = serializer.read(stream, false);
        // The schema of an earlier read must not outlive its data. m_schema stays null unless the
        // serializer brought a schema of its own, and FilterInfo::write then uses the common
        // filter schema.
        m_schema.reset();
        if (serializer.owns_schema())
            m_schema = serializer.release_schema();
        read_version(m_data_item->get_item(L"Information"), version);
        return compare_with_application(version, FILTER_READ_OK);
    }
    catch (const SerializationError& error)
    {
        m_read_error = error.get_message();
    }
    const uint32_t status = parse_fallback(stream, position, version);
    // A file of a newer version is refused for its version, not for what this version cannot read in it.
    if (status != FILTER_READ_UNREADABLE)
        m_read_error.clear();
    return status;
}

// Does not report success: the outcome is a newer version or FILTER_READ_UNREADABLE, the latter
// also when the version was found and is not newer than the application's. The tree read here is
// discarded.
uint32_t FilterInfo::parse_fallback(Zelk::IO::Stream& stream, int64_t position, Version& version)
{
    try
    {
        // The failed read may have stopped anywhere in the stream.
        stream.seek(position, Zelk::IO::Stream::seek_from_start);
        XMLSerializer serializer(get_version_schema());
        const std::unique_ptr<DataItem> root = serializer.read(stream, true);
        read_version(root->get_item(L"Information"), version);
        return compare_with_application(version, FILTER_READ_UNREADABLE);
    }
    catch (const SerializationError&)
    {
        return FILTER_READ_UNREADABLE;
    }
}

uint32_t FilterInfo::load(const std::wstring& path, Version& version)
{
    Zelk::IO::File file(path, Zelk::IO::File::mode_read);
    StreamCloser closer(file);
    // Taken before the content is read, so that a change made to the file during or after the read
    // shows as a different time.
    const auto time = static_cast<int64_t>(file.get_modification_time());
    const uint32_t status = parse(file, version);
    closer.close();
    // Path, time and binding change only after a successful read, so a refused file does not
    // become the filter's file.
    if (status == FILTER_READ_OK)
    {
        m_path = path;
        m_time = time;
        m_not_bound = false;
        load_from_item(std::move(m_data_item));
    }
    return status;
}

// A filter from a stream has no file: the path is empty and save does nothing until bind_to_file
// gives it one.
uint32_t FilterInfo::load_from_stream(Zelk::IO::Stream& stream, Version& version)
{
    const uint32_t status = parse(stream, version);
    if (status == FILTER_READ_OK)
    {
        m_path.clear();
        m_time = 0;
        m_not_bound = true;
        load_from_item(std::move(m_data_item));
    }
    return status;
}

// The filter is returned whatever the status, so the caller has to look at the status before using
// it.
std::pair<std::unique_ptr<FilterInfo>, uint32_t> FilterInfo::create_from_stream(Zelk::IO::Stream& stream,
                                                                                Version& version)
{
    auto filter = std::make_unique<FilterInfo>();
    const uint32_t status = filter->load_from_stream(stream, version);
    return {std::move(filter), status};
}

std::unique_ptr<FilterInfo> FilterInfo::read_from_stream(Zelk::IO::Stream& stream)
{
    Version version;
    auto [filter, status] = create_from_stream(stream, version);
    if (status != FILTER_READ_OK)
        throw Zelk::StateError(Zelk::Strings::format(L"Filter load from '%ls' failed. Status: %u.",
                                                     stream.get_description().c_str(), status));
    // The move must be written out: a name from a structured binding is not moved implicitly on
    // return, and a unique_ptr cannot be copied.
    return std::move(filter);
}

// Cuts the "Information" element out of the raw bytes and parses that alone, which spares the cost
// of parsing the whole tree. The filter then has its texts but no data or presets from this file;
// ensure_filter_loaded reads those later.
uint32_t FilterInfo::read_header(const std::wstring& path, Version& version)
{
    Zelk::IO::File file(path, Zelk::IO::File::mode_read);
    StreamCloser closer(file);
    const auto time = static_cast<int64_t>(file.get_modification_time());
    std::vector<char> bytes = read_whole_file(file);
    closer.close();

    // Leaves out the zero that read_whole_file appends.
    const std::size_t end = bytes.size() - 1;
    // The space in the pattern keeps out elements whose names merely begin with the same word.
    const std::size_t start = find_bytes(bytes, 0, end, "<Information ");
    if (start == std::string::npos)
        return FILTER_READ_NO_INFORMATION;
    // The closing tag is looked for first, because items nested in the element can end in "/>"
    // too. That ending is taken as the element's own only when there is no closing tag.
    std::size_t stop = find_bytes(bytes, start, end, "</Information>");
    if (stop != std::string::npos)
        stop += std::strlen("</Information>");
    else
    {
        stop = find_closing_outside_quotes(bytes, start, end);
        if (stop == std::string::npos)
            return FILTER_READ_NO_INFORMATION;
        stop += 2;
    }

    Zelk::IO::MemoryStream element(bytes.data() + start, static_cast<int64_t>(stop - start));
    StreamCloser element_closer(element);
    XMLSerializer serializer(get_information_schema());
    // A serialization error is not turned into a status here as it is in parse; it goes on to the
    // caller.
    const std::unique_ptr<DataItem> information = serializer.read(element, false);
    element_closer.close();

    read_version(*information, version);
    const uint32_t status = compare_with_application(version, FILTER_READ_OK);
    // Returns before any member changes, so the filter keeps its former path and texts when the
    // file is too new.
    if (status != FILTER_READ_OK)
        return status;
    m_path = path;
    m_time = time;
    m_not_bound = false;
    // Makes the next get_data_item read the whole file through ensure_filter_loaded.
    m_loaded = false;
    read_information(*information);
    return FILTER_READ_OK;
}

// Does nothing for a loaded filter; otherwise reads the file at m_path. On a failing status it
// writes the file's content to the log and throws, so a normal return means that the filter is
// loaded.
void ensure_filter_loaded(FilterInfo& filter)
{
    if (filter.m_loaded)
        return;
    Version required;
    const uint32_t status = filter.load(filter.m_path, required);
    if (status == FILTER_READ_OK)
        return;
    std::string text;
    {
        Zelk::IO::File file(filter.m_path, Zelk::IO::File::mode_read);
        StreamCloser closer(file);
        std::vector<char> bytes = read_whole_file(file);
        closer.close();
        // Drops the appended zero, which would otherwise become part of the text.
        text.assign(bytes.data(), bytes.size() - 1);
    }
    Zelk::Kernel::log_message(Zelk::Strings::format(L"\n[PVNLib::FilterStorage] Failed filter dump:\n%ls\n\n",
                                                    Zelk::Strings::from_utf8(text).c_str()));
    throw Zelk::StateError(
        Zelk::Strings::format(L"Could not read filter '%ls', status (%u), client version required (%ls).",
                              filter.get_name().c_str(), status, required.to_string().c_str()));
}

} // namespace PVNLib
