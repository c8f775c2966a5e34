// Why a task's filter or image could not be loaded: the renderer prints the reason (under the filter's status
// line) and writes it to its error log, for every kind of broken file.
#include "support/ProgramRun.h"
#include "support/TextFiles.h"

#include <gtest/gtest.h>

#include <tiffio.h>
#include <unistd.h>
#include <zlib.h>

#include <cstdint>
#include <filesystem>
#include <fstream>
#include <functional>
#include <map>
#include <string>
#include <vector>

namespace
{

namespace fs = std::filesystem;

// The example filter with one piece of its text replaced.
std::string edited_levels(const std::string& from, const std::string& to)
{
    std::string text =
        ParvaneTest::read_text(std::string(PARVANE_TEST_DATA_DIR) + "/FrozenExamples/filters/color/Levels.pvxml");
    const std::size_t at = text.find(from);
    EXPECT_NE(at, std::string::npos) << from;
    if (at != std::string::npos)
        text.replace(at, from.size(), to);
    return text;
}

// The text of every error log the renderer wrote under the folder.
std::string error_logs(const fs::path& folder)
{
    std::string text;
    for (const auto& entry : fs::recursive_directory_iterator(folder))
        if (entry.path().filename().string().rfind("CmdRendererErrors-", 0) == 0)
            text += ParvaneTest::read_text(entry.path());
    return text;
}

// The signature and header of an 8-bit RGB PNG of that size, followed by a little data.
std::string png_claiming(std::uint32_t width, std::uint32_t height)
{
    const auto chunk = [](const std::string& type, const std::string& data) {
        std::string bytes;
        for (int shift = 24; shift >= 0; shift -= 8)
            bytes += static_cast<char>((data.size() >> shift) & 0xFF);
        const std::string body = type + data;
        const uLong crc = crc32(0, reinterpret_cast<const Bytef*>(body.data()), static_cast<uInt>(body.size()));
        bytes += body;
        for (int shift = 24; shift >= 0; shift -= 8)
            bytes += static_cast<char>((crc >> shift) & 0xFF);
        return bytes;
    };
    std::string header;
    for (const std::uint32_t side : {width, height})
        for (int shift = 24; shift >= 0; shift -= 8)
            header += static_cast<char>((side >> shift) & 0xFF);
    header += std::string("\x08\x02\x00\x00\x00", 5);
    return std::string("\x89PNG\r\n\x1a\n", 8) + chunk("IHDR", header) + chunk("IDAT", std::string(64, '\0')) +
           chunk("IEND", "");
}

TEST(CmdRendererLoadFailures, EveryFailedLoadPrintsAndLogsItsReason)
{
    const std::string hostile = std::string(PARVANE_EXAMPLES_DIR) + "/../tests/data/Zelk_Graphics/hostile/";
    struct Case
    {
        const char* name;
        std::string filter_text;          // written as f.pvxml when not empty
        std::string image;                // copied as in.<extension> when not empty
        std::string image_bytes;          // written as in.png when not empty
        std::vector<std::string> printed; // in this order; "{dir}" stands for the scratch folder
    };
    // The log's form of a case's reason where the printed line is only its start.
    const std::map<std::string, std::string> logged_forms = {
        {"value out of range", "component 'adjust'(<PVNLib::Levels3>@0x"}};
    const std::string status_line = "Filter load from 'file '{dir}/f.pvxml'' failed. Status: 6.\n";
    const Case cases[] = {
        {"unknown class",
         edited_levels("Levels3 id=\"adjust\">", "Levels9 id=\"adjust\">"),
         "",
         "",
         {status_line,
          "Schema item 'Levels9' not found in schema 'Components'. Location: file '{dir}/f.pvxml', line 48"}},
        // Of the non-finite reals only positive infinity is refused (NaN and -inf are read).
        {"infinite value",
         edited_levels("<Gamma value=\"0.2\"/>", "<Gamma value=\"inf\"/>"),
         "",
         "",
         {status_line, "Invalid real value 'inf' for parameter 'value' (file '{dir}/f.pvxml', line 51"}},
        {"overflowing value",
         edited_levels("<Gamma value=\"0.2\"/>", "<Gamma value=\"1e999\"/>"),
         "",
         "",
         {status_line, "Invalid real value '1e999' for parameter 'value' (file '{dir}/f.pvxml', line 51"}},
        {"damaged file",
         edited_levels("</Components>", "</Comp"),
         "",
         "",
         {status_line, "Parse failed: not well-formed (invalid token) (file '{dir}/f.pvxml', line 57"}},
        {"value out of range",
         edited_levels("<BlackPoint value=\"0.15\"/>", "<BlackPoint value=\"5\"/>"),
         "",
         "",
         // The message as the engine gives it: the component with its class and address.
         {"Value (5) is out of ui range [0, 1] for connection point 'BlackPoint', component "
          "'adjust'(<PVNLib::Levels3>@0x"}},
        {"image no reader takes",
         "",
         "",
         "not a picture at all",
         {"Unknown bitmap storage format in file '{dir}/in.png' (0 was expected).\n"}},
        {"image over the memory budget",
         "",
         hostile + "jpeg_claims_65000x65000.jpg",
         "",
         {"Unknown bitmap storage format in file '{dir}/in.jpg' (0 was expected).\n",
          "Image of 65000x65000 pixels exceeds the image memory budget of 4294967296 bytes.\n"}},
        // A data window far larger than the file holds: refused, where the library would hand on memory it never wrote.
        {"OpenEXR picture of 13569 x 1 pixels in no bytes",
         "",
         hostile + "exr_piz_13569x1_chunk_of_no_bytes.exr",
         "",
         {"The OpenEXR picture in file '{dir}/in.exr' cannot be read: damaged: the pixel data of line 0 hold 0 "
          "bytes, too few for 81414 bytes of pixels.\n"}},
        // A header that claims more than the budget is named for its size even when the data that follow are short.
        {"PNG header of 100000 x 100000",
         "",
         "",
         png_claiming(100000, 100000),
         {"Unknown bitmap storage format in file '{dir}/in.png' (0 was expected).\n",
          "Image of 100000x100000 pixels exceeds the image memory budget of 4294967296 bytes.\n"}},
    };
    for (const Case& c : cases)
    {
        SCOPED_TRACE(c.name);
        const fs::path folder = fs::temp_directory_path() / ("pvn-load-failures-" + std::to_string(::getpid()));
        fs::remove_all(folder);
        fs::create_directories(folder);
        std::string filter = std::string(PARVANE_EXAMPLES_DIR) + "/filters/ImagePassThrough.pvxml";
        if (!c.filter_text.empty())
        {
            ParvaneTest::write_text(folder / "f.pvxml", c.filter_text);
            filter = (folder / "f.pvxml").string();
        }
        std::string image;
        if (!c.image.empty())
        {
            image = (folder / ("in" + fs::path(c.image).extension().string())).string();
            fs::copy_file(c.image, image);
        }
        else if (!c.image_bytes.empty())
        {
            image = (folder / "in.png").string();
            ParvaneTest::write_text(image, c.image_bytes);
        }
        ParvaneTest::write_text(folder / "tasks.xml",
                                "<?xml version=\"1.0\" encoding=\"utf-8\"?>\n<Tasks>\n\t<Task>\n\t\t<Image value=\"" +
                                    image +
                                    "\" width=\"16\" height=\"16\"/>\n\t\t<Selection value=\"\"/>\n"
                                    "\t\t<Result path=\"out.png\" format=\"PNG\"/>\n\t\t<Filter value=\"" +
                                    filter + "\"/>\n\t\t<Preset value=\"0\"/>\n\t</Task>\n</Tasks>\n");
        const ParvaneTest::ProgramRun run = ParvaneTest::run_in_folder(PARVANE_CMDRENDERER, {"tasks.xml"}, folder);
        EXPECT_EQ(run.status, 0);
        EXPECT_NE(run.output.find("Rendering task skipped.\n"), std::string::npos) << run.output;
        const std::string log = error_logs(folder);
        std::size_t at = 0;
        for (std::string expected : c.printed)
        {
            for (std::size_t slot = expected.find("{dir}"); slot != std::string::npos; slot = expected.find("{dir}"))
                expected.replace(slot, 5, folder.string());
            const std::size_t found = run.output.find(expected, at);
            EXPECT_NE(found, std::string::npos) << expected << "\nin\n" << run.output;
            if (found != std::string::npos)
                at = found + expected.size();
            // The log holds each line of the reason too (without the line ends of the console).
            const std::string line = expected.back() == '\n' ? expected.substr(0, expected.size() - 1) : expected;
            if (logged_forms.count(c.name) == 0)
            {
                EXPECT_NE(log.find(line), std::string::npos) << line << "\nin the log\n" << log;
            }
        }
        if (const auto logged = logged_forms.find(c.name); logged != logged_forms.end())
        {
            EXPECT_NE(log.find(logged->second), std::string::npos) << logged->second << "\nin the log\n" << log;
        }
        fs::remove_all(folder);
    }
}

// A PNG chunk: length, type, data and the CRC of type and data.
std::string png_chunk(const std::string& type, const std::string& data)
{
    std::string bytes;
    for (int shift = 24; shift >= 0; shift -= 8)
        bytes += static_cast<char>((data.size() >> shift) & 0xFF);
    const std::string body = type + data;
    const uLong crc = crc32(0, reinterpret_cast<const Bytef*>(body.data()), static_cast<uInt>(body.size()));
    bytes += body;
    for (int shift = 24; shift >= 0; shift -= 8)
        bytes += static_cast<char>((crc >> shift) & 0xFF);
    return bytes;
}

// An 8-bit RGB PNG of that size with a grey ramp, the given chunks before its IDAT and its IDAT as made, changed
// by `damage` (the chunk with its length, type and CRC).
std::string png_picture(std::uint32_t width, std::uint32_t height, const std::string& before_data = "",
                        const std::function<void(std::string&)>& damage = {})
{
    std::string header;
    for (const std::uint32_t side : {width, height})
        for (int shift = 24; shift >= 0; shift -= 8)
            header += static_cast<char>((side >> shift) & 0xFF);
    header += std::string("\x08\x02\x00\x00\x00", 5);
    std::string rows;
    rows.reserve((std::size_t(width) * 3 + 1) * height);
    for (std::uint32_t y = 0; y < height; ++y)
    {
        rows += '\0';
        for (std::uint32_t x = 0; x < width * 3; ++x)
            rows += static_cast<char>((x / 3 + y) & 0xFF);
    }
    uLongf packed_size = compressBound(static_cast<uLong>(rows.size()));
    std::string packed(packed_size, '\0');
    compress2(reinterpret_cast<Bytef*>(packed.data()), &packed_size, reinterpret_cast<const Bytef*>(rows.data()),
              static_cast<uLong>(rows.size()), 6);
    packed.resize(packed_size);
    std::string idat = png_chunk("IDAT", packed);
    if (damage)
        damage(idat);
    return std::string("\x89PNG\r\n\x1a\n", 8) + png_chunk("IHDR", header) + before_data + idat + png_chunk("IEND", "");
}

// A one-bit fax picture of 64 x 48 written by the codec with group 3 one-dimensional coding, its coded data
// replaced by `coded` when that is not empty.
std::string fax_picture(const fs::path& path, const std::string& coded = "")
{
    TIFF* tiff = TIFFOpen(path.c_str(), "w");
    EXPECT_NE(tiff, nullptr);
    if (tiff == nullptr)
        return {};
    const std::uint32_t width = 64;
    const std::uint32_t height = 48;
    TIFFSetField(tiff, TIFFTAG_IMAGEWIDTH, width);
    TIFFSetField(tiff, TIFFTAG_IMAGELENGTH, height);
    TIFFSetField(tiff, TIFFTAG_BITSPERSAMPLE, 1);
    TIFFSetField(tiff, TIFFTAG_SAMPLESPERPIXEL, 1);
    TIFFSetField(tiff, TIFFTAG_PHOTOMETRIC, PHOTOMETRIC_MINISWHITE);
    TIFFSetField(tiff, TIFFTAG_COMPRESSION, COMPRESSION_CCITTFAX3);
    TIFFSetField(tiff, TIFFTAG_GROUP3OPTIONS, 0);
    TIFFSetField(tiff, TIFFTAG_ROWSPERSTRIP, height);
    std::vector<unsigned char> row(width / 8);
    for (std::uint32_t y = 0; y < height; ++y)
    {
        for (std::size_t x = 0; x < row.size(); ++x)
            row[x] = static_cast<unsigned char>(((x + y / 8) % 2) != 0 ? 0xF0 : 0x0F);
        TIFFWriteScanline(tiff, row.data(), y, 0);
    }
    TIFFClose(tiff);
    std::string bytes = ParvaneTest::read_text(path);
    if (!coded.empty())
    {
        // The only strip follows the 8-byte header.
        for (std::size_t i = 0; i < coded.size() && 8 + i < bytes.size(); ++i)
            bytes[8 + i] = coded[i];
        ParvaneTest::write_text(path, bytes);
    }
    return bytes;
}

// A picture that fails while the render reads it (after its header was read) is skipped with the codec's
// reason, printed and logged as a failure before the render is; a task is called completed only when it was.
// Pictures the codecs read despite their oddities render.
TEST(CmdRendererLoadFailures, APictureThatFailsWhileItIsReadIsSkippedWithTheCodecsReason)
{
    struct Case
    {
        const char* name;
        std::function<void(const fs::path&)> write; // writes the picture at the path
        const char* extension;
        std::string reason; // "" for a picture that renders
    };
    const std::string empty_chunks = png_chunk("tEXt", "") + png_chunk("zTXt", "") + png_chunk("iTXt", "") +
                                     png_chunk("sPLT", "") + png_chunk("pHYs", "");
    const auto picture = [](std::string bytes) {
        return [bytes](const fs::path& path) { ParvaneTest::write_text(path, bytes); };
    };
    const Case cases[] = {
        {"an IDAT whose CRC is wrong", picture(png_picture(64, 48, "", [](std::string& idat) { idat.back() ^= 0x5A; })),
         "png", "damaged: IDAT: CRC error."},
        {"an IDAT whose deflate data end in a wrong check value",
         picture(png_picture(64, 48, "",
                             [](std::string& idat) {
                                 // The last four data bytes, then the chunk's CRC made anew.
                                 for (std::size_t i = idat.size() - 8; i < idat.size() - 4; ++i)
                                     idat[i] = static_cast<char>(idat[i] ^ 0xFF);
                                 idat = png_chunk("IDAT", idat.substr(8, idat.size() - 12));
                             })),
         "png", "damaged: "},
        {"an IDAT that claims more data than the file holds",
         picture(png_picture(64, 48, "",
                             [](std::string& idat) {
                                 idat[0] = 0x10;
                                 idat[1] = 0x00;
                             })),
         "png", "damaged: "},
        {"a 4001 x 3003 picture cut in its data", picture([] {
             const std::string whole = png_picture(4001, 3003);
             return whole.substr(0, whole.size() / 2);
         }()),
         "png", "damaged: Read Error."},
        {"empty ancillary chunks", picture(png_picture(64, 48, empty_chunks)), "png", ""},
        {"a fax picture whose coded data are damaged",
         [](const fs::path& path) { fax_picture(path, std::string(64, '\xFF')); }, "tif", "damaged: TIFF"},
        {"a fax picture", [](const fs::path& path) { fax_picture(path); }, "tif", ""},
    };
    for (const Case& c : cases)
    {
        SCOPED_TRACE(c.name);
        const fs::path folder = fs::temp_directory_path() / ("pvn-read-failures-" + std::to_string(::getpid()));
        fs::remove_all(folder);
        fs::create_directories(folder);
        const fs::path image = folder / (std::string("in.") + c.extension);
        c.write(image);
        ParvaneTest::write_text(
            folder / "tasks.xml",
            "<?xml version=\"1.0\" encoding=\"utf-8\"?>\n<Tasks>\n\t<Task>\n\t\t<Image value=\"" + image.string() +
                "\" width=\"16\" height=\"16\"/>\n\t\t<Selection value=\"\"/>\n"
                "\t\t<Result path=\"out.png\" format=\"PNG\"/>\n\t\t<Filter value=\"" +
                std::string(PARVANE_EXAMPLES_DIR) +
                "/filters/ImagePassThrough.pvxml\"/>\n\t\t<Preset value=\"0\"/>\n\t</Task>\n</Tasks>\n");
        const ParvaneTest::ProgramRun run = ParvaneTest::run_in_folder(PARVANE_CMDRENDERER, {"tasks.xml"}, folder);
        EXPECT_EQ(run.status, 0);
        if (c.reason.empty())
        {
            EXPECT_NE(run.output.find("Rendering completed in "), std::string::npos) << run.output;
            EXPECT_EQ(run.output.find("Rendering task skipped."), std::string::npos) << run.output;
            EXPECT_TRUE(fs::exists(folder / "out.png"));
        }
        else
        {
            const std::string format = std::string(c.extension) == "png" ? "PNG" : "TIFF";
            // The loading line, the dispatcher's message, then the reader's reason on a line of its own.
            const std::string head = " Loading input image\nUnknown bitmap storage format in file '" + image.string() +
                                     "' (0 was expected).\n";
            const std::string expected =
                head + "The " + format + " picture in file '" + image.string() + "' cannot be read: " + c.reason;
            const std::size_t at = run.output.find(expected);
            EXPECT_NE(at, std::string::npos) << expected << "\nin\n" << run.output;
            if (at != std::string::npos)
            {
                const std::size_t line_end = run.output.find('\n', at + expected.size());
                EXPECT_EQ(run.output.compare(line_end, 25, "\nRendering task skipped.\n"), 0) << run.output;
                // The reason's line is in the error log too.
                const std::string line = run.output.substr(at + head.size(), line_end - at - head.size());
                EXPECT_NE(error_logs(folder).find(line), std::string::npos) << line << "\nin the log\n"
                                                                            << error_logs(folder);
            }
            EXPECT_EQ(run.output.find("Rendering completed"), std::string::npos) << run.output;
            EXPECT_FALSE(fs::exists(folder / "out.png"));
        }
        fs::remove_all(folder);
    }
}

} // namespace
