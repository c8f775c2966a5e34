// A JPEG of four components (CMYK) made directly with libjpeg: a picture the program's reader does not decode.
#pragma once

#include <cstdio>
// After <cstdio>: the codec's header needs FILE.
#include <jpeglib.h>

#include <cstdlib>
#include <string>
#include <vector>

namespace ParvaneTest
{

// Width x height of four components, every sample the value.
inline std::string cmyk_jpeg(JDIMENSION width, JDIMENSION height, JSAMPLE value)
{
    jpeg_compress_struct codec{};
    jpeg_error_mgr errors{};
    codec.err = jpeg_std_error(&errors);
    jpeg_create_compress(&codec);
    unsigned char* buffer = nullptr;
    unsigned long size = 0;
    jpeg_mem_dest(&codec, &buffer, &size);
    codec.image_width = width;
    codec.image_height = height;
    codec.input_components = 4;
    codec.in_color_space = JCS_CMYK;
    jpeg_set_defaults(&codec);
    jpeg_start_compress(&codec, TRUE);
    std::vector<JSAMPLE> row(static_cast<std::size_t>(width) * 4, value);
    while (codec.next_scanline < codec.image_height)
    {
        JSAMPROW rows[1] = {row.data()};
        jpeg_write_scanlines(&codec, rows, 1);
    }
    jpeg_finish_compress(&codec);
    std::string bytes(reinterpret_cast<const char*>(buffer), size);
    jpeg_destroy_compress(&codec);
    std::free(buffer);
    return bytes;
}

} // namespace ParvaneTest
