// A ".pvproj" archive read as outside input: every entry is checked before anything is written (a relative
// name without ".", ".." or empty parts, backslashes, NUL or control characters; a regular file, not a link or
// a device; not encrypted), their number and declared sizes are capped, and each entry is streamed into the
// target folder and stopped as soon as it inflates past the size it declares.
#pragma once

#include <cstdint>
#include <string>
#include <vector>

namespace PVN
{

class ProjectArchive
{
public:
    struct Limits
    {
        std::uint64_t max_entries = 100000;
        std::uint64_t max_entry_size = 4ull << 30;
        std::uint64_t max_total_size = 16ull << 30;
        std::size_t max_name_bytes = 1024;
        int max_depth = 32;
    };

    // ZipOperationError "unzOpen failed" for a file that is no zip archive.
    explicit ProjectArchive(const std::wstring& path);
    ~ProjectArchive();
    ProjectArchive(const ProjectArchive&) = delete;
    ProjectArchive& operator=(const ProjectArchive&) = delete;

    // The bytes of the entry stored under that exact name; ZipOperationError "unzLocateFile failed" when the
    // archive has none, RuntimeError when it declares or inflates to more than max_size bytes.
    std::vector<std::uint8_t> read_entry(const std::string& name, std::uint64_t max_size);
    // Checks every entry against the limits, then writes each into the folder (created below it as needed).
    // RuntimeError naming the first refused entry; nothing is written when a check fails.
    void extract_all(const std::wstring& folder, const Limits& limits);
    void close();

    // Whether an entry name may be written below a folder (the name checks of extract_all).
    static bool is_safe_name(const std::string& name, std::size_t max_bytes, int max_depth);

private:
    struct Entry
    {
        std::string name;
        std::uint64_t size = 0;
        bool directory = false;
        // Where the entry's record lies in the central directory, so that each entry is read from its own
        // record (a name may repeat) without searching the directory again.
        std::uint64_t directory_offset = 0;
        std::uint64_t file_number = 0;
    };

    std::vector<Entry> check_entries(const Limits& limits);
    void extract_entry(const Entry& entry, const std::wstring& folder);

    void* m_handle = nullptr;
};

} // namespace PVN
