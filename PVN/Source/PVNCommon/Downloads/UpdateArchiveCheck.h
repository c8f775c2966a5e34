// The check of a downloaded program update before it is kept: the body must be one gzip-compressed tar archive,
// read to its end, every block of it accounted for. Nothing is unpacked or run here; the check only reads.
#pragma once

#include <cstddef>
#include <cstdint>
#include <string>

namespace PVNCommon
{

class UpdateArchiveCheck
{
public:
    // Bytes of the tar archive, unpacked, that a check reads at most.
    static constexpr std::uint64_t MAX_UNPACKED_BYTES = 16ull << 30;

    // Throws Zelk::StateError naming what is wrong when the bytes are not a whole archive.
    static void check_bytes(const std::uint8_t* data, std::size_t size);
    // The same for the file at the path; a file that cannot be read fails with a system error.
    static void check_file(const std::wstring& path);

    UpdateArchiveCheck();
    ~UpdateArchiveCheck();
    UpdateArchiveCheck(const UpdateArchiveCheck&) = delete;
    UpdateArchiveCheck& operator=(const UpdateArchiveCheck&) = delete;

    // Feeds the next compressed bytes; then finish once the input has ended.
    void feed(const std::uint8_t* data, std::size_t size);
    void finish();

private:
    void take_unpacked(const std::uint8_t* data, std::size_t size);
    void take_block(const std::uint8_t* block);

    struct Inflater;
    Inflater* m_inflater;
    bool m_stream_ended = false;
    std::uint64_t m_unpacked = 0;
    // The tar archive's reader: a partial block, the data blocks of the current entry left to skip, the count
    // of entries and of zero blocks in a row.
    std::uint8_t m_block[512];
    std::size_t m_block_fill = 0;
    std::uint64_t m_data_blocks = 0;
    std::uint64_t m_entries = 0;
    int m_zero_blocks = 0;
};

} // namespace PVNCommon
