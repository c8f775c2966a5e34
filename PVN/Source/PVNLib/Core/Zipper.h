// Zip archives over minizip: writing whole folder trees and reading entries.
#pragma once

#include "Zelk_Core/Exception.h"
#include "Zelk_Core/Object.h"

#include <cstdint>
#include <functional>
#include <string>
#include <vector>

namespace Zelk::IO
{
class Stream;
}

namespace PVNLib::Utils
{

// A failed minizip call: "%ls failed" with the call's name.
using RuntimeError = Zelk::RuntimeError;
ZELK_DECLARE_EXCEPTION(ZipOperationError, RuntimeError);

// Writes a new zip archive. close() finishes the archive and reports a failure;
// the destructor closes an archive that was not closed, silently.
class Zipper : public virtual Zelk::Features::NonCopyable
{
public:
    // (files done, total files)
    using ProgressFunction = std::function<void(unsigned, unsigned)>;
    // (relative folder, file name) -> whether to store the file
    using FilterFunction = std::function<bool(const std::wstring&, const std::wstring&)>;
    // (1-based file number, total files, bytes of the file copied, the file's size), after each block of a stored
    // file; it may throw to stop within a large file, which leaves the archive unfinished.
    using BlockFunction = std::function<void(unsigned, unsigned, std::uint64_t, std::uint64_t)>;

    static constexpr std::size_t BUFFER_SIZE = 8192;

    explicit Zipper(const std::wstring& path);
    ~Zipper();

    // Adds every file of the folder tree (names beginning with a period are not
    // listed), each named by its path relative to the folder.
    void zip_folder(const std::wstring& folder, const ProgressFunction& progress = {});
    void zip_folder(const std::wstring& folder, const FilterFunction& filter, const ProgressFunction& progress,
                    const BlockFunction& block = {});

    void close();

private:
    void add_entry(const std::wstring& name, Zelk::IO::Stream& stream, const std::function<void(std::uint64_t)>& block);

    void* m_handle = nullptr;
    std::vector<std::uint8_t> m_buffer;
};

// One entry of an archive's directory.
struct ZipEntry
{
    std::string name; // as stored (UTF-8)
    std::uint64_t compressed_size = 0;
    std::uint64_t uncompressed_size = 0;
    // The writing system (high byte of "version made by") and the external attributes, which for Unix hold
    // the file mode in their upper 16 bits.
    std::uint16_t version_made_by = 0;
    std::uint32_t external_attributes = 0;

    // Whether the entry stores a symbolic link (an entry made on a Unix system with the mode of a link).
    bool is_symbolic_link() const;
};

// Reads a zip archive.
class Unzipper : public virtual Zelk::Features::NonCopyable
{
public:
    static constexpr std::size_t BUFFER_SIZE = 8192;
    // (bytes of the entry copied, its declared size), after each block written to the stream; it may throw to
    // stop within a large entry.
    using BlockFunction = std::function<void(std::uint64_t, std::uint64_t)>;

    // Raises "unzOpen failed" for an archive that cannot be opened.
    explicit Unzipper(const std::wstring& path);
    ~Unzipper();

    // Fills the entry list from the archive's directory, in archive order.
    void read_directory();
    const std::vector<ZipEntry>& get_entries() const { return m_entries; }

    // Copies the data of the entry stored under that exact name into the stream.
    // Absolute names and names with a ".." component are refused.
    void extract(const std::string& name, Zelk::IO::Stream& stream, const BlockFunction& block = {});
    // Extracts the first listed entry whose decoded name, with '\' turned into
    // '/', equals the name; nothing happens when none does.
    void extract(const std::wstring& name, Zelk::IO::Stream& stream);

    void close();

private:
    void* m_handle = nullptr;
    std::vector<ZipEntry> m_entries;
};

// For an entry of the archive (a minizip unzFile) that is current but not open, whose checksum failed after its
// declared size was read: whether its deflated data go on past that size (an entry that lies about its size, an
// inflate bomb). Reads at most a little past the declared size; the entry is closed again.
bool entry_inflates_past(void* archive, std::uint64_t declared);

// True for a relative entry name without a ".." component.
bool is_safe_entry_name(const std::wstring& name);

}
