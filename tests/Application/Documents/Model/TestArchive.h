// Zip archives written entry by entry for the project file tests, including what our own writer never makes:
// any entry name, a Unix file mode (a symbolic link), and a declared size that differs from the data.
#pragma once

#include <minizip/zip.h>
#include <zlib.h>

#include "Zelk_Core/Exception.h"
#include "Zelk_IO/Utils.h"

#include <cstdint>
#include <cstring>
#include <string>
#include <vector>

namespace ParvaneTest
{

class TestArchive
{
public:
    struct Entry
    {
        std::string name;
        std::string data;
        // A Unix file mode stored in the external attributes (0: none).
        std::uint32_t mode = 0;
        // The uncompressed size written into the headers, or -1 for the true one.
        std::int64_t declared_size = -1;
    };

    static void write(const std::wstring& path, const std::vector<Entry>& entries)
    {
        zipFile zip = zipOpen64(Zelk::IO::to_native_path(path).c_str(), APPEND_STATUS_CREATE);
        if (zip == nullptr)
            throw Zelk::StateError(L"zipOpen failed in the test");
        for (const Entry& entry : entries)
            add(zip, entry);
        if (zipClose(zip, nullptr) != ZIP_OK)
            throw Zelk::StateError(L"zipClose failed in the test");
    }

    // The 4-byte version entry: major and minor, little-endian.
    static std::string version(std::uint16_t major, std::uint16_t minor)
    {
        return std::string{static_cast<char>(major & 0xFF), static_cast<char>(major >> 8),
                           static_cast<char>(minor & 0xFF), static_cast<char>(minor >> 8)};
    }

private:
    static void add(zipFile zip, const Entry& entry)
    {
        zip_fileinfo info;
        std::memset(&info, 0, sizeof(info));
        info.external_fa = static_cast<uLong>(entry.mode) << 16;
        // Raw deflated data, so that the declared size can be anything.
        std::vector<Bytef> compressed(compressBound(static_cast<uLong>(entry.data.size())) + 64);
        z_stream stream;
        std::memset(&stream, 0, sizeof(stream));
        deflateInit2(&stream, 9, Z_DEFLATED, -MAX_WBITS, 8, Z_DEFAULT_STRATEGY);
        stream.next_in = reinterpret_cast<Bytef*>(const_cast<char*>(entry.data.data()));
        stream.avail_in = static_cast<uInt>(entry.data.size());
        stream.next_out = compressed.data();
        stream.avail_out = static_cast<uInt>(compressed.size());
        deflate(&stream, Z_FINISH);
        const uLong compressed_size = stream.total_out;
        deflateEnd(&stream);
        const uLong crc =
            crc32(0, reinterpret_cast<const Bytef*>(entry.data.data()), static_cast<uInt>(entry.data.size()));
        // Made on Unix (host 3) so that the mode counts.
        if (zipOpenNewFileInZip4_64(zip, entry.name.c_str(), &info, nullptr, 0, nullptr, 0, nullptr, Z_DEFLATED, 9, 1,
                                    -MAX_WBITS, 8, Z_DEFAULT_STRATEGY, nullptr, 0, 3 << 8, 0, 1) != ZIP_OK)
            throw Zelk::StateError(L"zipOpenNewFileInZip failed in the test");
        zipWriteInFileInZip(zip, compressed.data(), static_cast<unsigned>(compressed_size));
        const std::uint64_t declared =
            entry.declared_size < 0 ? entry.data.size() : static_cast<std::uint64_t>(entry.declared_size);
        zipCloseFileInZipRaw64(zip, declared, crc);
    }
};

} // namespace ParvaneTest
