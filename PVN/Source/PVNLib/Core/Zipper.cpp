// Zip archives over minizip.
#include "PVNLib/Core/Zipper.h"

#include "Zelk_Core/Strings.h"
#include "Zelk_Core/Exception.h"
#include "Zelk_IO/File.h"
#include "Zelk_IO/Stream.h"
#include "Zelk_IO/Utils.h"

#include <minizip/unzip.h>
#include <minizip/zip.h>
#include <zlib.h>

#include <cstring>

namespace PVNLib::Utils
{

// Packs the files of a folder into a new zip archive and unpacks entries of an existing one, with
// minizip handling the format. Zipping gathers the whole file list first, so that progress has a
// total, then streams the files through one shared buffer. For unpacking, read_directory must fill
// the entry list before the wide-name extract can find anything; that overload passes the stored
// name to the one that writes the data. A separate probe inflates the current entry itself to
// learn whether it holds more than a declared size.
bool entry_inflates_past(void* archive, std::uint64_t declared)
{
    auto* handle = static_cast<unzFile>(archive);
    int method = 0;
    int level = 0;
    // The last argument opens the entry raw: reads return its compressed bytes, and the inflating
    // below is not cut off at the size in the directory. The caller must already have selected the
    // entry. One that cannot be opened gives false.
    if (unzOpenCurrentFile2(handle, &method, &level, 1) != UNZ_OK)
        return false;
    z_stream stream{};
    bool larger = false;
    // Negative window bits select deflate data without a zlib header, the form used inside zip
    // entries.
    if (inflateInit2(&stream, -MAX_WBITS) == Z_OK)
    {
        std::vector<std::uint8_t> input(8192);
        std::vector<std::uint8_t> output(8192);
        std::uint64_t produced = 0;
        int status = Z_OK;
        while (status == Z_OK && !larger)
        {
            if (stream.avail_in == 0)
            {
                // Only deflated data can be probed; for another method the count is 0, the loop
                // ends and the result stays false.
                const int count = method == Z_DEFLATED
                                      ? unzReadCurrentFile(handle, input.data(), static_cast<unsigned>(input.size()))
                                      : 0;
                if (count <= 0)
                    break;
                stream.next_in = input.data();
                stream.avail_in = static_cast<uInt>(count);
            }
            stream.next_out = output.data();
            stream.avail_out = static_cast<uInt>(output.size());
            status = inflate(&stream, Z_NO_FLUSH);
            produced += output.size() - stream.avail_out;
            // Stops at the first excess instead of inflating the rest. With 10000 declared, full
            // rounds bring produced to 8192 and then 16384, and the second one ends the loop.
            larger = produced > declared;
        }
        inflateEnd(&stream);
    }
    unzCloseCurrentFile(handle);
    return larger;
}

namespace
{

[[noreturn]] void raise_failed(const wchar_t* call)
{
    throw ZipOperationError(Zelk::Strings::format(L"%ls failed", call));
}

struct FileRecord
{
    std::wstring name;
    std::wstring folder; // relative to the zipped folder, empty at the top
};

std::wstring strip_trailing_slash(std::wstring name)
{
    // The size test keeps a lone "/" and also keeps back() away from an empty string.
    while (name.size() > 1 && name.back() == L'/')
        name.pop_back();
    return name;
}

// Files of the subfolders first, depth first, then the folder's own files.
void gather_files(const std::wstring& folder, const std::wstring& relative, std::vector<FileRecord>& files)
{
    Zelk::IO::NodeInfoList folders;
    Zelk::IO::get_node_list(folder, L"*", Zelk::IO::filter_directories, folders);
    for (const Zelk::IO::NodeInfo& node : folders)
    {
        const std::wstring name = strip_trailing_slash(node.name);
        // Both paths grow by the same name: the first locates the files on disk, the second
        // becomes their place in the archive.
        gather_files(Zelk::IO::combine_path(folder, name), Zelk::IO::combine_path(relative, name), files);
    }
    Zelk::IO::NodeInfoList list;
    Zelk::IO::get_node_list(folder, L"*", Zelk::IO::filter_files, list);
    for (const Zelk::IO::NodeInfo& node : list)
        files.push_back({node.name, relative});
}

} // namespace

// Zipper ------------------------------------------------------------------------------

Zipper::Zipper(const std::wstring& path) : m_buffer(BUFFER_SIZE)
{
    // An archive that cannot be created is reported here: left to the first entry, zipping a folder without files
    // would report an archive that does not exist as written.
    m_handle = zipOpen(Zelk::IO::to_native_path(path).c_str(), APPEND_STATUS_CREATE);
    if (!m_handle)
        raise_failed(L"zipOpen");
}

Zipper::~Zipper()
{
    // The result is dropped because a destructor must not throw. Call close to learn whether the
    // archive was completed.
    if (m_handle)
        zipClose(static_cast<zipFile>(m_handle), nullptr);
}

void Zipper::close()
{
    if (!m_handle)
        return;
    void* handle = m_handle;
    // Cleared before the call, so that the destructor does not close the same handle again when a
    // failure throws.
    m_handle = nullptr;
    // The central directory is written here: a failure leaves an unusable archive.
    if (zipClose(static_cast<zipFile>(handle), nullptr) != ZIP_OK)
        raise_failed(L"zipClose");
}

void Zipper::zip_folder(const std::wstring& folder, const ProgressFunction& progress)
{
    zip_folder(
        folder, [](const std::wstring&, const std::wstring&) { return true; }, progress);
}

// The filter receives the relative folder and the bare file name, and is called without a test for
// emptiness; progress and block may be empty.
void Zipper::zip_folder(const std::wstring& folder, const FilterFunction& filter, const ProgressFunction& progress,
                        const BlockFunction& block)
{
    std::vector<FileRecord> files;
    gather_files(folder, L"", files);

    // Includes files the filter refuses, and progress runs for them too, so the count still ends
    // at the total: 10 files with 3 refused finish at 10 of 10.
    const unsigned total = static_cast<unsigned>(files.size());
    unsigned number = 0;
    for (const FileRecord& record : files)
    {
        ++number;
        if (filter(record.folder, record.name))
        {
            const std::wstring entry = Zelk::IO::combine_path(record.folder, record.name);
            Zelk::IO::File file(Zelk::IO::combine_path(folder, entry), Zelk::IO::File::mode_read);
            Zelk::IO::StreamCloser closer(file);
            const std::uint64_t size = file.get_size();
            add_entry(entry, file, [&](std::uint64_t done) {
                if (block)
                    block(number, total, done, size);
            });
            closer.close();
        }
        if (progress)
            progress(number, total);
    }
}

// Writes the whole stream from its start, whatever its position on entry. An empty stream yields
// an entry without data and no call of block.
void Zipper::add_entry(const std::wstring& name, Zelk::IO::Stream& stream,
                       const std::function<void(std::uint64_t)>& block)
{
    stream.seek(0, Zelk::IO::Stream::seek_from_start);

    // Left all zero, so the file's own time and attributes are not passed on to the entry.
    zip_fileinfo info;
    std::memset(&info, 0, sizeof(info));
    // Deflates at level 1, the fastest. The flag 0x800 marks the entry name as UTF-8 and belongs
    // with the to_utf8 conversion; without it readers may take the name for another code page.
    const int opened = zipOpenNewFileInZip4_64(static_cast<zipFile>(m_handle), Zelk::Strings::to_utf8(name).c_str(),
                                               &info, nullptr, 0, nullptr, 0, nullptr, Z_DEFLATED, 1, 0, -MAX_WBITS, 8,
                                               Z_DEFAULT_STRATEGY, nullptr, 0, 0, 0x800, 0);
    if (opened != ZIP_OK)
        raise_failed(L"zipOpenNewFileInZip4_64");

    for (;;)
    {
        const std::uint64_t size = stream.get_size();
        const std::uint64_t position = static_cast<std::uint64_t>(stream.get_position());
        // The size is read anew each round, and the comparison keeps the unsigned subtraction from
        // wrapping to a huge count if the stream has become shorter than the position.
        const std::uint64_t left = size > position ? size - position : 0;
        const unsigned count = static_cast<unsigned>(left < BUFFER_SIZE ? left : BUFFER_SIZE);
        if (count == 0)
        {
            if (zipCloseFileInZip(static_cast<zipFile>(m_handle)) != ZIP_OK)
                raise_failed(L"zipCloseFileInZip");
            return;
        }
        stream.read(count, m_buffer.data());
        if (zipWriteInFileInZip(static_cast<zipFile>(m_handle), m_buffer.data(), count) != ZIP_OK)
            raise_failed(L"zipWriteInFileInZip");
        // The position was taken before the read, so adding the count gives the bytes written so
        // far.
        block(position + count);
    }
}

// Unzipper -------------------------------------------------------------------------------

bool ZipEntry::is_symbolic_link() const
{
    constexpr std::uint16_t unix_host = 3;
    constexpr std::uint32_t type_mask = 0170000;
    constexpr std::uint32_t link_type = 0120000;
    // The high byte of the version names the host system, and for Unix the upper 16 bits of the
    // attributes hold the file mode. A version of 0x031E gives host 3, and attributes of
    // 0xA1FF0000 give mode 0120777, whose type bits are 0120000: a link.
    return (version_made_by >> 8) == unix_host && ((external_attributes >> 16) & type_mask) == link_type;
}

bool is_safe_entry_name(const std::wstring& name)
{
    const std::wstring path = Zelk::IO::to_forward_slashes(name);
    if (path.empty() || path.front() == L'/')
        return false;
    // Refuses names with a drive prefix, such as "C:file".
    if (path.size() >= 2 && path[1] == L':')
        return false;
    std::size_t start = 0;
    // After a trailing slash start equals the size, which compare still accepts as an empty part;
    // one further it would throw.
    while (start <= path.size())
    {
        std::size_t end = path.find(L'/', start);
        if (end == std::wstring::npos)
            end = path.size();
        // Compares whole parts: "a/../b" is refused at its second part, while "a..b" passes.
        if (path.compare(start, end - start, L"..") == 0)
            return false;
        start = end + 1;
    }
    return true;
}

Unzipper::Unzipper(const std::wstring& path)
{
    // A missing, truncated or damaged archive is reported here rather than read
    // as an empty one (minizip also refuses an archive without entries).
    m_handle = unzOpen(Zelk::IO::to_native_path(path).c_str());
    if (!m_handle)
        raise_failed(L"unzOpen");
}

Unzipper::~Unzipper()
{
    if (m_handle)
        unzClose(static_cast<unzFile>(m_handle));
}

void Unzipper::close()
{
    if (!m_handle)
        return;
    void* handle = m_handle;
    m_handle = nullptr;
    m_entries.clear();
    if (unzClose(static_cast<unzFile>(handle)) != UNZ_OK)
        raise_failed(L"unzClose");
}

// Rebuilds the list from scratch; with no open archive it stays empty. It also moves minizip's
// current entry.
void Unzipper::read_directory()
{
    m_entries.clear();
    unzFile handle = static_cast<unzFile>(m_handle);
    if (!handle || unzGoToFirstFile(handle) != UNZ_OK)
        return;
    do
    {
        unz_file_info64 info;
        std::memset(&info, 0, sizeof(info));
        // In a do-while loop, continue jumps to the condition, so an unreadable record is skipped
        // and the walk still advances.
        if (unzGetCurrentFileInfo64(handle, &info, nullptr, 0, nullptr, 0, nullptr, 0) != UNZ_OK)
            continue;
        // Sized by the directory record, so long names are read whole.
        std::vector<char> name(info.size_filename + 1, 0);
        if (unzGetCurrentFileInfo64(handle, &info, name.data(), static_cast<uLong>(name.size()), nullptr, 0, nullptr,
                                    0) != UNZ_OK)
            continue;
        // The name stays in its stored bytes, because extract has to locate the entry by exactly
        // these.
        m_entries.push_back({std::string(name.data(), info.size_filename), info.compressed_size, info.uncompressed_size,
                             static_cast<std::uint16_t>(info.version), static_cast<std::uint32_t>(info.external_fa)});
    } while (unzGoToNextFile(handle) == UNZ_OK);
}

void Unzipper::extract(const std::string& name, Zelk::IO::Stream& stream, const BlockFunction& block)
{
    // Checked before the archive is touched, so a refused name writes nothing to the stream.
    if (!is_safe_entry_name(Zelk::Strings::from_utf8(name)))
        throw ZipOperationError(
            Zelk::Strings::format(L"Unsafe entry name '%ls' refused", Zelk::Strings::from_utf8(name).c_str()));

    unzFile handle = static_cast<unzFile>(m_handle);
    // The 1 asks for a case-sensitive match.
    if (unzLocateFile(handle, name.c_str(), 1) != UNZ_OK)
        raise_failed(L"unzLocateFile");
    unz_file_info64 info;
    std::memset(&info, 0, sizeof(info));
    if (unzGetCurrentFileInfo64(handle, &info, nullptr, 0, nullptr, 0, nullptr, 0) != UNZ_OK)
        raise_failed(L"unzGetCurrentFileInfo64");
    if (unzOpenCurrentFile(handle) != UNZ_OK)
        raise_failed(L"unzOpenCurrentFile");

    const std::wstring shown = Zelk::Strings::from_utf8(name);
    const auto declared = static_cast<unsigned long long>(info.uncompressed_size);
    // The reader stops at the declared size, so an entry that holds more ends with a checksum mismatch.
    std::uint64_t total = 0;
    std::vector<std::uint8_t> buffer(BUFFER_SIZE);
    try
    {
        for (;;)
        {
            const int count = unzReadCurrentFile(handle, buffer.data(), static_cast<unsigned>(buffer.size()));
            if (count == 0)
                break;
            if (count < 0)
                throw ZipOperationError(Zelk::Strings::format(L"Entry '%ls' of the archive is damaged and cannot be "
                                                              L"read (unzReadCurrentFile error %d).",
                                                              shown.c_str(), count));
            total += static_cast<std::uint64_t>(count);
            stream.write(static_cast<std::uint64_t>(count), buffer.data());
            if (block)
                block(total, declared);
        }
    }
    catch (...)
    {
        // Minizip has one current entry per handle, so it is closed before the error goes on.
        // Bytes already written remain in the stream.
        unzCloseCurrentFile(handle);
        throw;
    }
    // Closing is where minizip reports a checksum mismatch, after all data has reached the stream;
    // the caller must discard the output on an exception.
    if (unzCloseCurrentFile(handle) != UNZ_OK)
        raise_failed(L"unzCloseCurrentFile");
    // The checksum is compared only once the declared size has been read: the data of an entry that end sooner
    // would pass unchecked.
    if (total < declared)
        throw ZipOperationError(Zelk::Strings::format(L"Entry '%ls' of the archive is smaller than its declared size "
                                                      L"(%llu of %llu bytes).",
                                                      shown.c_str(), static_cast<unsigned long long>(total), declared));
}

// Searches the list from read_directory and extracts the first match. Without a match it returns
// normally and leaves the stream untouched.
void Unzipper::extract(const std::wstring& name, Zelk::IO::Stream& stream)
{
    for (const ZipEntry& entry : m_entries)
    {
        // Only the stored name is converted, so the caller has to pass forward slashes: "a/b.txt"
        // also finds an entry stored as "a\b.txt".
        if (Zelk::IO::to_forward_slashes(Zelk::Strings::from_utf8(entry.name)) == name)
        {
            extract(entry.name, stream);
            return;
        }
    }
}

}
