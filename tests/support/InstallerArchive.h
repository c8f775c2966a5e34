// A gzip-compressed tar archive made in memory from named files, as the update installer is packed, and the
// means to spoil one: for tests of the check of a downloaded update.
#pragma once

#include <zlib.h>

#include <cstdio>
#include <cstring>
#include <stdexcept>
#include <string>
#include <utility>
#include <vector>

namespace ParvaneTests
{

// A ustar archive of the files (name, contents), ended by two zero blocks.
inline std::string make_tar(const std::vector<std::pair<std::string, std::string>>& files)
{
    std::string tar;
    for (const auto& [name, contents] : files)
    {
        char header[512] = {};
        std::snprintf(header, 100, "%s", name.c_str());
        std::snprintf(header + 100, 8, "%07o", 0644);
        std::snprintf(header + 108, 8, "%07o", 1000);
        std::snprintf(header + 116, 8, "%07o", 1000);
        std::snprintf(header + 124, 12, "%011o", static_cast<unsigned>(contents.size()));
        std::snprintf(header + 136, 12, "%011o", 1700000000u);
        header[156] = '0';
        std::memcpy(header + 257, "ustar", 6);
        std::memcpy(header + 263, "00", 2);
        std::memset(header + 148, ' ', 8);
        unsigned sum = 0;
        for (unsigned char byte : header)
            sum += byte;
        std::snprintf(header + 148, 8, "%06o", sum);
        tar.append(header, sizeof header);
        tar += contents;
        tar.append((512 - contents.size() % 512) % 512, '\0');
    }
    tar.append(1024, '\0');
    return tar;
}

// The bytes as one gzip member.
inline std::string gzip(const std::string& bytes)
{
    z_stream stream{};
    if (deflateInit2(&stream, 6, Z_DEFLATED, 15 + 16, 8, Z_DEFAULT_STRATEGY) != Z_OK)
        throw std::runtime_error("deflateInit2");
    std::string out(deflateBound(&stream, bytes.size()), '\0');
    stream.next_in = reinterpret_cast<Bytef*>(const_cast<char*>(bytes.data()));
    stream.avail_in = static_cast<uInt>(bytes.size());
    stream.next_out = reinterpret_cast<Bytef*>(out.data());
    stream.avail_out = static_cast<uInt>(out.size());
    const int result = deflate(&stream, Z_FINISH);
    out.resize(stream.total_out);
    deflateEnd(&stream);
    if (result != Z_STREAM_END)
        throw std::runtime_error("deflate");
    return out;
}

// An installer archive of two files.
inline std::string installer_archive()
{
    std::string program(70000, '\0');
    for (std::size_t i = 0; i < program.size(); ++i)
        program[i] = static_cast<char>((i * 31 + i / 97) & 0xff);
    return gzip(make_tar({{"Parvane/install.sh", "#!/bin/sh\necho install\n"}, {"Parvane/bin/parvane", program}}));
}

} // namespace ParvaneTests
