// End-to-end tests of the command-line renderer: the real program runs on task lists written to a
// scratch folder, and its console output, exit status and result files are checked from outside.
#include "Zelk_Graphics/Bitmap.h"
#include "Zelk_Graphics/FileFormatPNG.h"
#include "Zelk_Graphics/ImageFile.h"
#include "Zelk_IO/File.h"

#include "CmdRenderer/FailingLoopFilter.h"
#include "support/FileSizeLimit.h"
#include "support/ProgramRun.h"
#include "support/TextFiles.h"

#include <gtest/gtest.h>
#include <zlib.h>

#include <fcntl.h>
#include <sys/stat.h>
#include <sys/sysmacros.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cmath>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <sstream>
#include <string>
#include <vector>

namespace
{

using ParvaneTest::failing_loop_filter;
using ParvaneTest::read_text;
using ParvaneTest::write_text;

namespace fs = std::filesystem;

const char* const usage_line = "Usage:\tpvn-cmdrenderer [-l log_file_name_prefix] task_file\n\n";

using RunResult = ParvaneTest::ProgramRun;

// Runs the renderer with the arguments in the folder, with its user data and scratch files there.
RunResult run_renderer(const std::vector<std::string>& arguments, const fs::path& folder)
{
    return ParvaneTest::run_in_folder(PARVANE_CMDRENDERER, arguments, folder);
}

std::size_t count_of(const std::string& text, const std::string& part)
{
    std::size_t count = 0;
    for (std::size_t at = text.find(part); at != std::string::npos; at = text.find(part, at + part.size()))
        ++count;
    return count;
}

// One task element. The result element's body (format options) goes in result_body.
struct TaskSpec
{
    std::string filter = "filters/FlatColor.pvxml";
    std::string result = "out/flat.png";
    std::string format = "PNG";
    std::string result_body;
    std::string image = "";
    unsigned width = 16;
    unsigned height = 12;
    std::string selection = "";
    unsigned preset = 0;
    std::string extra;
};

std::string task_xml(const TaskSpec& task)
{
    std::ostringstream text;
    text << "\t<Task>\n\t\t<Image value=\"" << task.image << "\" width=\"" << task.width << "\" height=\""
         << task.height << "\"/>\n"
         << "\t\t<Selection value=\"" << task.selection << "\"/>\n"
         << "\t\t<Result path=\"" << task.result << "\"";
    if (!task.format.empty())
        text << " format=\"" << task.format << "\"";
    if (task.result_body.empty())
        text << "/>\n";
    else
        text << ">\n\t\t\t<Options>" << task.result_body << "</Options>\n\t\t</Result>\n";
    text << "\t\t<Filter value=\"" << task.filter << "\"/>\n\t\t<Preset value=\"" << task.preset << "\"/>\n"
         << task.extra << "\t</Task>\n";
    return text.str();
}

std::string tasks_xml(const std::vector<TaskSpec>& tasks, const std::string& global = "")
{
    std::string text = "<?xml version=\"1.0\" encoding=\"utf-8\"?>\n<Tasks>\n" + global;
    for (const TaskSpec& task : tasks)
        text += task_xml(task);
    return text + "</Tasks>\n";
}

std::string example_filter_path()
{
    return std::string(PARVANE_EXAMPLES_DIR) + "/filters/FlatColor.pvxml";
}

class CmdRendererTest : public testing::Test
{
protected:
    void SetUp() override
    {
        const auto* info = testing::UnitTest::GetInstance()->current_test_info();
        m_folder = fs::temp_directory_path() / ("pvn-cmdrenderer-" + std::to_string(::getpid()) + "-" + info->name());
        fs::remove_all(m_folder);
        fs::create_directories(m_folder / "filters");
        fs::copy_file(example_filter_path(), m_folder / "filters/FlatColor.pvxml");
    }
    void TearDown() override
    {
        if (!HasFailure())
            fs::remove_all(m_folder);
    }

    RunResult render(const std::vector<TaskSpec>& tasks, const std::string& global = "")
    {
        write_text(m_folder / "tasks.xml", tasks_xml(tasks, global));
        return run_renderer({"tasks.xml"}, m_folder);
    }

    // The file's pixels as RGBA floats; fails the test when it cannot be read.
    Zelk::Graphics::BitmapRGBA_F32 read_image(const fs::path& path, bool hdr)
    {
        Zelk::Graphics::BitmapRGBA_F32 bitmap;
        Zelk::IO::File file(path.wstring(), Zelk::IO::File::mode_read);
        try
        {
            Zelk::Graphics::load_bitmap(bitmap, file, hdr, Zelk::Graphics::storage_any);
        }
        catch (...)
        {
            file.release();
            throw;
        }
        file.release();
        return bitmap;
    }

    fs::path m_folder;
};

std::string banner_start()
{
    return "Parvane command line renderer, version ";
}

// ---------------------------------------------------------------------------------------------
// Command line

TEST(CmdRendererCommandLineTest, UsageVersionAndBanner)
{
    const fs::path folder = fs::temp_directory_path() / ("pvn-cmdrenderer-cl-" + std::to_string(::getpid()));
    struct Case
    {
        std::vector<std::string> arguments;
        bool usage;
    };
    const Case cases[] = {
        {{}, true},
        {{"/?"}, true},
        {{"/help"}, true},
        {{"/HELP"}, true},
        {{"/Help"}, true},
        {{"a.xml", "b.xml"}, true},
        {{"-l", "prefix", "tasks.xml"}, true},
        {{"/v"}, false},
        {{"/V"}, false},
    };
    for (const Case& c : cases)
    {
        SCOPED_TRACE(c.arguments.empty() ? std::string("(none)") : c.arguments[0]);
        const RunResult run = run_renderer(c.arguments, folder);
        EXPECT_EQ(run.status, 0);
        EXPECT_EQ(run.output.rfind(banner_start(), 0), 0u) << run.output;
        if (c.usage)
        {
            ASSERT_NE(run.output.find(usage_line), std::string::npos) << run.output;
            EXPECT_EQ(run.output.find("Version: "), std::string::npos);
            // The usage line alone, after the banner.
            EXPECT_EQ(run.output.substr(run.output.size() - std::string(usage_line).size()), usage_line);
        }
        else
        {
            EXPECT_EQ(run.output.find("Usage:"), std::string::npos);
            const std::size_t at = run.output.find("Version: ");
            ASSERT_NE(at, std::string::npos) << run.output;
            // The short version text: major number, a point and three digits, as in the banner.
            const std::string line = run.output.substr(at + 9);
            const std::size_t point = line.find('.');
            ASSERT_NE(point, std::string::npos);
            EXPECT_EQ(line.size(), point + 5) << line;
            EXPECT_NE(run.output.find("version " + line.substr(0, point + 4) + ".\n"), std::string::npos);
        }
    }
    // "/?" is matched exactly; any other spelling is a task file name.
    EXPECT_NE(run_renderer({"/?x"}, folder).output.find("Tasks file '/?x' not found.\n\n"), std::string::npos);
    // Every other spelling is a task file name too.
    for (const char* spelling : {"--help", "-h", "--version", "/helpx"})
        EXPECT_NE(run_renderer({spelling}, folder).output.find("Tasks file '" + std::string(spelling) + "' not found."),
                  std::string::npos)
            << spelling;
    fs::remove_all(folder);
}

// What the build writes next to the renderer is read by every user of the build or its installation.
TEST(CmdRendererCommandLineTest, GeneratedResourcesAreReadableByEveryUser)
{
    const fs::path folder = fs::path(PARVANE_CMDRENDERER).parent_path();
    std::size_t files = 0;
    for (const char* resources : {"Environments", "Previews", "Resources"})
        for (const auto& entry : fs::directory_iterator(folder / resources))
        {
            const fs::perms readable = fs::perms::owner_read | fs::perms::group_read | fs::perms::others_read;
            EXPECT_EQ(entry.status().permissions() & readable, readable) << entry.path();
            ++files;
        }
    EXPECT_GT(files, 50u);
}

TEST_F(CmdRendererTest, MissingTaskFile)
{
    const RunResult run = run_renderer({"no such tasks.xml"}, m_folder);
    EXPECT_EQ(run.status, 0);
    EXPECT_NE(run.output.find("Tasks file 'no such tasks.xml' not found.\n\n"), std::string::npos) << run.output;
    // A folder is not a task file.
    EXPECT_NE(run_renderer({"filters"}, m_folder).output.find("Tasks file 'filters' not found."), std::string::npos);
}

TEST_F(CmdRendererTest, MalformedTaskFilesAreRejectedWhole)
{
    struct Case
    {
        const char* name;
        std::string text;
        const char* message;
    };
    const std::string good = tasks_xml({TaskSpec()});
    auto replaced = [&](const std::string& from, const std::string& to) {
        std::string text = good;
        text.replace(text.find(from), from.size(), to);
        return text;
    };
    const Case cases[] = {
        {"no selection", replaced("<Selection value=\"\"/>", ""), "Selection"},
        {"selection without value", replaced("<Selection value=\"\"/>", "<Selection/>"), "value"},
        {"not xml", "this is not a task list", ""},
        {"wrong root", "<?xml version=\"1.0\"?>\n<Jobs/>\n", ""},
        {"bad unsigned", replaced("<Preset value=\"0\"/>", "<Preset value=\"x\"/>"), ""},
    };
    for (const Case& c : cases)
    {
        SCOPED_TRACE(c.name);
        write_text(m_folder / "bad.xml", c.text);
        const RunResult run = run_renderer({"bad.xml"}, m_folder);
        EXPECT_EQ(run.status, 0);
        EXPECT_EQ(run.output.find("Starting rendering task"), std::string::npos) << run.output;
        EXPECT_EQ(run.output.find("Tasks completed"), std::string::npos);
        // The reader's message follows the banner.
        const std::size_t banner_end = run.output.find("\n\n");
        ASSERT_NE(banner_end, std::string::npos);
        EXPECT_GT(run.output.size(), banner_end + 2) << run.output;
        EXPECT_NE(run.output.find(c.message), std::string::npos) << run.output;
    }
    EXPECT_FALSE(fs::exists(m_folder / "out"));
}

// Gamma values are read as given: the task whose gamma the data exchange refuses (not above 0) is skipped when
// it runs, and values outside the program's settings range, in a task or in the global settings, render.
TEST_F(CmdRendererTest, GammaValuesAreReadAsGivenAndOnlyThoseNotAboveZeroSkipTheirTask)
{
    TaskSpec negative;
    negative.result = "out/negative.png";
    negative.extra = "\t\t<Gamma><GammaValue value=\"-1e308\"/></Gamma>\n";
    TaskSpec low;
    low.result = "out/low.png";
    low.extra = "\t\t<Gamma><GammaValue value=\"0.09\"/></Gamma>\n";
    TaskSpec global;
    global.result = "out/global.png";
    const RunResult run = render({negative, low, global},
                                 "\t<GlobalSettings><Gamma><GammaValue value=\"10.5\"/></Gamma></GlobalSettings>\n");
    EXPECT_EQ(run.status, 0) << run.output;
    EXPECT_NE(run.output.find("Invalid data exchange gamma -1e+308.\nRendering task skipped.\n\n"), std::string::npos)
        << run.output;
    EXPECT_NE(run.output.find("Tasks completed 2. Tasks failed 1.\n"), std::string::npos) << run.output;
    EXPECT_FALSE(fs::exists(m_folder / "out/negative.png"));
    EXPECT_TRUE(fs::is_regular_file(m_folder / "out/low.png"));
    EXPECT_TRUE(fs::is_regular_file(m_folder / "out/global.png"));
}

TEST_F(CmdRendererTest, EmptyTaskListPrintsNoSummary)
{
    const RunResult run = render({}, "\t<GlobalSettings/>\n");
    EXPECT_EQ(run.status, 0);
    EXPECT_EQ(run.output.find("Starting rendering task"), std::string::npos) << run.output;
    EXPECT_EQ(run.output.find("Tasks completed"), std::string::npos) << run.output;
}

// ---------------------------------------------------------------------------------------------
// Rendering and saving

TEST_F(CmdRendererTest, RendersFlatColourToTheExactPath)
{
    TaskSpec task;
    task.result = "out/new/folder/flat.png";
    const RunResult run = render({task});
    const fs::path result = fs::absolute(m_folder / task.result);
    EXPECT_EQ(run.status, 0) << run.output;
    EXPECT_NE(run.output.find("Starting rendering task (1 of 1).\n"), std::string::npos) << run.output;
    // The first progress line is literal text, at the start of the render.
    EXPECT_NE(run.output.find("\r  0% completed..."), std::string::npos) << run.output;
    EXPECT_NE(run.output.find("\rRendering completed in "), std::string::npos) << run.output;
    EXPECT_NE(run.output.find("Saving render to '" + result.string() + "'.\n"), std::string::npos) << run.output;
    EXPECT_NE(run.output.find("Tasks completed 1. Tasks failed 0.\n"), std::string::npos) << run.output;
    EXPECT_EQ(run.output.find("Internal error"), std::string::npos) << run.output;
    ASSERT_TRUE(fs::is_regular_file(result));
    const auto bitmap = read_image(result, false);
    ASSERT_EQ(bitmap.get_width(), 16);
    ASSERT_EQ(bitmap.get_height(), 12);
    for (int y = 0; y < bitmap.get_height(); ++y)
        for (int x = 0; x < bitmap.get_width(); ++x)
        {
            const float* pixel = reinterpret_cast<const float*>(bitmap.get_row_data(y)) + 4 * x;
            ASSERT_NEAR(pixel[0], 1.0f, 1e-3) << x << "," << y;
            ASSERT_NEAR(pixel[1], 0.5f, 3e-3) << x << "," << y;
            ASSERT_NEAR(pixel[2], 0.0f, 1e-3) << x << "," << y;
            ASSERT_NEAR(pixel[3], 1.0f, 1e-3) << x << "," << y;
        }
}

} // namespace

namespace
{

// One task per format and option set, all in one task list; every file must hold the flat colour.
TEST_F(CmdRendererTest, SavesEveryFormatWithItsOptions)
{
    struct Case
    {
        const char* format;
        const char* options;
        const char* file;
        bool hdr;
        float tolerance;
    };
    // High-dynamic-range files hold linear values: the gamma-corrected 0.5 is stored as 0.5^2.2.
    const Case cases[] = {
        {"PNG", "", "png8.png", false, 3e-3f},
        {"png", "<BitDepth value=\"16\"/><ImageCompression value=\"NONE\"/>", "png16.png", false, 3e-3f},
        {"PNG", "<BitDepth value=\"8\"/><IncludeTransparency value=\"false\"/><ImageCompression value=\"BEST\"/>",
         "png_opaque.png", false, 3e-3f},
        {"JPG", "<Quality value=\"90\"/>", "q90.jpg", false, 0.03f},
        {"JPG", "<Quality value=\"100\"/><FullPrecision value=\"false\"/>", "q100.jpg", false, 0.03f},
        {"EXR", "", "default.exr", true, 3e-3f},
        {"EXR", "<BitDepth value=\"16\"/><ImageCompression value=\"PIZ\"/>", "half_piz.exr", true, 3e-3f},
        {"EXR", "<BitDepth value=\"32\"/><ImageCompression value=\"NONE\"/><FlipRowOrder value=\"true\"/>",
         "float_none.exr", true, 3e-3f},
        {"PFM", "", "flat.pfm", true, 3e-3f},
        {"BMP", "<BitDepth value=\"24\"/>", "rgb.bmp", false, 3e-3f},
        {"BMP", "<BitDepth value=\"32\"/><FlipRowOrder value=\"true\"/>", "rgba.bmp", false, 3e-3f},
        {"TIF", "", "default.tif", false, 3e-3f},
        {"TIF", "<BitDepth value=\"16\"/><FloatFormat value=\"false\"/><ImageCompression value=\"LZW\"/>",
         "u16_lzw.tif", false, 3e-3f},
        {"TIF", "<BitDepth value=\"32\"/><ImageCompression value=\"DEFLATE\"/>", "f32.tif", true, 3e-3f},
        {"TGA", "<BitDepth value=\"24\"/>", "rgb.tga", false, 3e-3f},
        {"TGA", "<BitDepth value=\"32\"/><IncludeTransparency value=\"true\"/><FlipRowOrder value=\"true\"/>",
         "rgba.tga", false, 3e-3f},
    };
    std::vector<TaskSpec> tasks;
    for (const Case& c : cases)
    {
        TaskSpec task;
        task.format = c.format;
        task.result_body = c.options;
        task.result = std::string("out/") + c.file;
        tasks.push_back(task);
    }
    const RunResult run = render(tasks);
    EXPECT_EQ(run.status, 0) << run.output;
    const std::string summary = "Tasks completed " + std::to_string(tasks.size()) + ". Tasks failed 0.\n";
    EXPECT_NE(run.output.find(summary), std::string::npos) << run.output;
    EXPECT_EQ(count_of(run.output, "Saving render to '"), tasks.size());
    for (const Case& c : cases)
    {
        SCOPED_TRACE(c.file);
        const fs::path path = m_folder / "out" / c.file;
        ASSERT_TRUE(fs::is_regular_file(path));
        EXPECT_GT(fs::file_size(path), 0u);
        const auto bitmap = read_image(path, c.hdr);
        ASSERT_EQ(bitmap.get_width(), 16);
        ASSERT_EQ(bitmap.get_height(), 12);
        for (int y = 0; y < bitmap.get_height(); ++y)
            for (int x = 0; x < bitmap.get_width(); ++x)
            {
                const float* pixel = reinterpret_cast<const float*>(bitmap.get_row_data(y)) + 4 * x;
                ASSERT_NEAR(pixel[0], 1.0f, c.tolerance) << x << "," << y;
                ASSERT_NEAR(pixel[1], c.hdr ? std::pow(0.5f, 2.2f) : 0.5f, c.tolerance) << x << "," << y;
                ASSERT_NEAR(pixel[2], 0.0f, c.tolerance) << x << "," << y;
                ASSERT_NEAR(pixel[3], 1.0f, c.tolerance) << x << "," << y;
            }
    }
}

// ---------------------------------------------------------------------------------------------
// Skipped and failed tasks

TEST_F(CmdRendererTest, MissingFilesAndBadSizesSkipTheTaskAndCountItFailed)
{
    TaskSpec good;
    TaskSpec missing_filter;
    missing_filter.filter = "filters/Missing.pvxml";
    missing_filter.result = "out/never.png";
    TaskSpec missing_both = missing_filter;
    missing_both.selection = "masks/none.png";
    TaskSpec zero;
    zero.width = 0;
    TaskSpec too_wide;
    too_wide.width = 70000;
    too_wide.height = 10;
    TaskSpec missing_image;
    missing_image.image = "images/none.png";
    TaskSpec bad_format;
    bad_format.format = "XYZ";
    TaskSpec last = good;
    last.result = "out/last.png";
    const RunResult run = render({good, missing_filter, missing_both, zero, too_wide, missing_image, bad_format, last});
    EXPECT_EQ(run.status, 0) << run.output;
    const std::string filter = (m_folder / "filters/Missing.pvxml").string();
    const std::string selection = (m_folder / "masks/none.png").string();
    const std::string image = (m_folder / "images/none.png").string();
    // Every check is made and reported before the one skip line.
    EXPECT_NE(run.output.find("Starting rendering task (2 of 8).\nFilter '" + filter +
                              "' could not be found.\nRendering task skipped.\n\n"),
              std::string::npos)
        << run.output;
    EXPECT_NE(run.output.find("Starting rendering task (3 of 8).\nFilter '" + filter + "' could not be found.\n" +
                              "Selection '" + selection + "' could not be found.\nRendering task skipped.\n\n"),
              std::string::npos)
        << run.output;
    EXPECT_NE(run.output.find("Image file '' must have the dimensions of 1x1 pixels or larger.\n"
                              "Rendering task skipped.\n\n"),
              std::string::npos)
        << run.output;
    EXPECT_NE(run.output.find("The image dimensions must not exceed 65536x65536 pixels.\nRendering task skipped.\n\n"),
              std::string::npos)
        << run.output;
    EXPECT_NE(run.output.find("Image file '" + image + "' could not be found.\nRendering task skipped.\n\n"),
              std::string::npos)
        << run.output;
    EXPECT_NE(run.output.find("Unknown file saving format index XYZ.\nRendering task skipped.\n\n"), std::string::npos)
        << run.output;
    EXPECT_EQ(count_of(run.output, "Rendering task skipped."), 6u);
    EXPECT_NE(run.output.find("Tasks completed 2. Tasks failed 6.\n"), std::string::npos) << run.output;
    EXPECT_TRUE(fs::is_regular_file(m_folder / "out/flat.png"));
    EXPECT_TRUE(fs::is_regular_file(m_folder / "out/last.png"));
    EXPECT_FALSE(fs::exists(m_folder / "out/never.png"));
}

TEST_F(CmdRendererTest, PresetOutOfRangeRendersTheDefaultPreset)
{
    TaskSpec task;
    task.preset = 1;
    const RunResult run = render({task});
    EXPECT_NE(run.output.find("Preset '1' could not be found. Default preset will be rendered instead.\n"),
              std::string::npos)
        << run.output;
    EXPECT_NE(run.output.find("Tasks completed 1. Tasks failed 0.\n"), std::string::npos) << run.output;
    EXPECT_TRUE(fs::is_regular_file(m_folder / "out/flat.png"));
}

TEST_F(CmdRendererTest, PresetWithoutExportChannelIsSkippedAndFailed)
{
    std::string filter = read_text(m_folder / "filters/FlatColor.pvxml");
    const std::string from = "map_type=\"10\"";
    ASSERT_NE(filter.find(from), std::string::npos);
    filter.replace(filter.find(from), from.size(), "map_type=\"40\"");
    write_text(m_folder / "filters/NoChannel.pvxml", filter);
    TaskSpec task;
    task.filter = "filters/NoChannel.pvxml";
    TaskSpec good;
    good.result = "out/good.png";
    const RunResult run = render({task, good});
    EXPECT_EQ(run.status, 0) << run.output;
    EXPECT_NE(run.output.find("The preset selects no export channel.\nRendering task skipped.\n\n"), std::string::npos)
        << run.output;
    EXPECT_NE(run.output.find("Tasks completed 1. Tasks failed 1.\n"), std::string::npos) << run.output;
    EXPECT_FALSE(fs::exists(m_folder / "out/flat.png"));
    EXPECT_TRUE(fs::is_regular_file(m_folder / "out/good.png"));
}

TEST_F(CmdRendererTest, NonAsciiPathsArePrintedAndWritten)
{
    fs::create_directories(m_folder / "Filtér");
    fs::copy_file(m_folder / "filters/FlatColor.pvxml", m_folder / "Filtér/Farbe ü.pvxml");
    TaskSpec task;
    task.filter = "Filtér/Farbe ü.pvxml";
    task.result = "Ergebnis ж/bild ü.png";
    TaskSpec missing;
    missing.filter = "Filtér/fehlt ß.pvxml";
    const RunResult run = render({task, missing});
    EXPECT_EQ(run.status, 0) << run.output;
    const fs::path result = m_folder / "Ergebnis ж/bild ü.png";
    EXPECT_NE(run.output.find("Saving render to '" + result.string() + "'.\n"), std::string::npos) << run.output;
    EXPECT_NE(run.output.find("Filter '" + (m_folder / "Filtér/fehlt ß.pvxml").string() + "' could not be found.\n"),
              std::string::npos)
        << run.output;
    EXPECT_NE(run.output.find("Tasks completed 1. Tasks failed 1.\n"), std::string::npos) << run.output;
    EXPECT_TRUE(fs::is_regular_file(result));
}

// ---------------------------------------------------------------------------------------------
// Source images, selections and render failures

// An 8-bit RGB pattern in which neighbouring pixels differ in every channel.
Zelk::Graphics::BitmapRGB_U8 pattern(int width, int height)
{
    Zelk::Graphics::BitmapRGB_U8 bitmap(width, height);
    for (int y = 0; y < height; ++y)
        for (int x = 0; x < width; ++x)
        {
            uint8_t* pixel = bitmap.get_row_data(y) + 3 * x;
            pixel[0] = static_cast<uint8_t>(x * 7 + y);
            pixel[1] = static_cast<uint8_t>(y * 11 + 3 * x);
            pixel[2] = static_cast<uint8_t>((x ^ y) * 5);
        }
    return bitmap;
}

// A grey selection: white in the left half, black in the right half.
Zelk::Graphics::BitmapRGB_U8 half_selection(int width, int height)
{
    Zelk::Graphics::BitmapRGB_U8 bitmap(width, height);
    for (int y = 0; y < height; ++y)
        for (int x = 0; x < width; ++x)
        {
            uint8_t* pixel = bitmap.get_row_data(y) + 3 * x;
            pixel[0] = pixel[1] = pixel[2] = x < width / 2 ? 255 : 0;
        }
    return bitmap;
}

void write_png_file(Zelk::Graphics::BitmapBase& bitmap, const fs::path& path)
{
    fs::create_directories(path.parent_path());
    Zelk::IO::File file(path.wstring(), Zelk::IO::File::mode_create);
    try
    {
        Zelk::Graphics::write_png(bitmap, file, Zelk::Graphics::png_rgb, Zelk::Graphics::png_channel_8_bits,
                                  Zelk::Graphics::png_compression_default);
    }
    catch (...)
    {
        file.release();
        throw;
    }
    file.release();
}

uint8_t to_byte(float value)
{
    return static_cast<uint8_t>(std::lround(std::clamp(value, 0.0f, 1.0f) * 255.0f));
}

class CmdRendererImageTest : public CmdRendererTest
{
protected:
    void SetUp() override
    {
        CmdRendererTest::SetUp();
        for (const char* name : {"ImagePassThrough.pvxml", "Selection.pvxml"})
            fs::copy_file(std::string(PARVANE_EXAMPLES_DIR) + "/filters/" + name, m_folder / "filters" / name);
    }
};

TEST_F(CmdRendererImageTest, ImagePassThroughReproducesTheSourcePixels)
{
    auto source = pattern(70, 45);
    write_png_file(source, m_folder / "images/source.png");
    TaskSpec task;
    task.filter = "filters/ImagePassThrough.pvxml";
    task.image = "images/source.png";
    task.result = "out/copy.png";
    // Dithering stays on (the default): exact 8-bit values must survive it.
    TaskSpec single = task;
    single.result = "out/copy_single.png";
    single.extra = "\t\t<RenderingOptions><UseMultithreading value=\"false\"/></RenderingOptions>\n";
    const RunResult run = render({task, single});
    EXPECT_EQ(run.status, 0) << run.output;
    EXPECT_NE(run.output.find("Tasks completed 2. Tasks failed 0.\n"), std::string::npos) << run.output;
    for (const char* name : {"out/copy.png", "out/copy_single.png"})
    {
        ASSERT_TRUE(fs::is_regular_file(m_folder / name)) << name;
        const auto copy = read_image(m_folder / name, false);
        ASSERT_EQ(copy.get_width(), 70);
        ASSERT_EQ(copy.get_height(), 45);
        int differences = 0;
        for (int y = 0; y < 45; ++y)
            for (int x = 0; x < 70; ++x)
            {
                const float* got = reinterpret_cast<const float*>(copy.get_row_data(y)) + 4 * x;
                const uint8_t* expected = source.get_row_data(y) + 3 * x;
                for (int c = 0; c < 3; ++c)
                    if (to_byte(got[c]) != expected[c] && differences++ < 5)
                        ADD_FAILURE() << name << " pixel " << x << "," << y << " channel " << c << ": "
                                      << int(to_byte(got[c])) << " != " << int(expected[c]);
                if (to_byte(got[3]) != 255 && differences++ < 5)
                    ADD_FAILURE() << name << " alpha at " << x << "," << y;
            }
        EXPECT_EQ(differences, 0) << name;
    }
}

// An uncompressed 8-bit TIFF written with every thread holds the same bytes as one written with one thread: the
// cells and strips finished in any order, by any worker, with memory reused from earlier cells, store the
// same pixels. The picture spans many cells of the image and blur caches in both directions.
TEST_F(CmdRendererImageTest, UncompressedTiffIsTheSameBytesOnOneThreadAndOnAll)
{
    fs::copy_file(std::string(PARVANE_EXAMPLES_DIR) + "/filters/blurs/GaussianPeer.pvxml",
                  m_folder / "filters/GaussianPeer.pvxml");
    auto source = pattern(1100, 700);
    write_png_file(source, m_folder / "images/source.png");
    const std::string tiff8 =
        "<BitDepth value=\"8\"/><ImageCompression value=\"NONE\"/><IncludeTransparency value=\"false\"/>";
    const std::string single = "\t\t<RenderingOptions><UseMultithreading value=\"false\"/></RenderingOptions>\n";
    std::vector<TaskSpec> tasks;
    for (const char* name : {"ImagePassThrough", "GaussianPeer"})
        for (bool one_thread : {true, false})
        {
            TaskSpec task;
            task.filter = std::string("filters/") + name + ".pvxml";
            task.image = "images/source.png";
            task.format = "TIF";
            task.result_body = tiff8;
            task.result = std::string("out/") + name + (one_thread ? "-one.tif" : "-all.tif");
            if (one_thread)
                task.extra = single;
            tasks.push_back(task);
        }
    const RunResult run = render(tasks);
    EXPECT_EQ(run.status, 0) << run.output;
    ASSERT_NE(run.output.find("Tasks completed 4. Tasks failed 0.\n"), std::string::npos) << run.output;
    for (const char* name : {"ImagePassThrough", "GaussianPeer"})
    {
        const std::string one = read_text(m_folder / "out" / (std::string(name) + "-one.tif"));
        const std::string all = read_text(m_folder / "out" / (std::string(name) + "-all.tif"));
        // 8-bit RGB without compression: the pixels alone take 3 bytes each.
        EXPECT_GE(one.size(), std::size_t(3) * 1100 * 700) << name;
        EXPECT_TRUE(one == all) << name << ": the files differ from byte "
                                << std::distance(one.begin(),
                                                 std::mismatch(one.begin(), one.end(), all.begin(), all.end()).first);
    }
}

TEST_F(CmdRendererImageTest, SelectionIsRenderedAndAWrongSizedOneSkipsTheTask)
{
    auto source = pattern(40, 30);
    write_png_file(source, m_folder / "images/source.png");
    auto fitting = half_selection(40, 30);
    write_png_file(fitting, m_folder / "images/half.png");
    auto small = half_selection(20, 20);
    write_png_file(small, m_folder / "images/small.png");
    TaskSpec wrong;
    wrong.filter = "filters/Selection.pvxml";
    wrong.image = "images/source.png";
    wrong.selection = "images/small.png";
    wrong.result = "out/never.png";
    TaskSpec good = wrong;
    good.selection = "images/half.png";
    good.result = "out/selection.png";
    // Without a selection the whole image is selected.
    TaskSpec none = wrong;
    none.selection = "";
    none.result = "out/all.png";
    const RunResult run = render({wrong, good, none});
    EXPECT_EQ(run.status, 0) << run.output;
    // The message as the engine gives it, the objects with their addresses, and a period after it.
    const std::size_t mismatch =
        run.output.find(" size (20;20) does not match image bitmap size (40;30), data exchange 0x");
    ASSERT_NE(mismatch, std::string::npos) << run.output;
    EXPECT_NE(run.output.rfind("Mask bitmap 0x", mismatch), std::string::npos) << run.output;
    EXPECT_EQ(run.output.find("..\nRendering task skipped.\n\n", mismatch), run.output.find('\n', mismatch) - 2)
        << run.output;
    EXPECT_EQ(count_of(run.output, "Rendering task skipped."), 1u) << run.output;
    EXPECT_NE(run.output.find("Tasks completed 2. Tasks failed 1.\n"), std::string::npos) << run.output;
    EXPECT_FALSE(fs::exists(m_folder / "out/never.png"));
    ASSERT_TRUE(fs::is_regular_file(m_folder / "out/selection.png"));
    ASSERT_TRUE(fs::is_regular_file(m_folder / "out/all.png"));
    const auto selected = read_image(m_folder / "out/selection.png", false);
    const auto all = read_image(m_folder / "out/all.png", false);
    ASSERT_EQ(selected.get_width(), 40);
    ASSERT_EQ(selected.get_height(), 30);
    for (int y = 0; y < 30; y += 7)
        for (int x : {0, 10, 19, 20, 30, 39})
        {
            const float* got = reinterpret_cast<const float*>(selected.get_row_data(y)) + 4 * x;
            EXPECT_EQ(to_byte(got[0]), x < 20 ? 255 : 0) << x << "," << y;
            const float* whole = reinterpret_cast<const float*>(all.get_row_data(y)) + 4 * x;
            EXPECT_EQ(to_byte(whole[0]), 255) << x << "," << y;
        }
}

TEST_F(CmdRendererTest, RenderExceptionFailsTheTaskOnceAndTheNextTaskRuns)
{
    write_text(m_folder / "filters/Failing.pvxml",
               failing_loop_filter(read_text(m_folder / "filters/FlatColor.pvxml")));
    TaskSpec failing;
    failing.filter = "filters/Failing.pvxml";
    failing.result = "out/failed.png";
    // Many blocks on every worker, so that several fail before the render stops.
    failing.width = 1024;
    failing.height = 1024;
    TaskSpec single = failing;
    single.extra = "\t\t<RenderingOptions><UseMultithreading value=\"false\"/></RenderingOptions>\n";
    TaskSpec good;
    const RunResult run = render({failing, single, good});
    EXPECT_EQ(run.status, 0) << run.output;
    // The loop's error is the filter's: said in words once per failed task, never as the program's own.
    EXPECT_EQ(count_of(run.output, "Rendering failed in component 'second': Incorrect loop nesting order detected.\n"),
              2u)
        << run.output;
    EXPECT_EQ(run.output.find("Internal error"), std::string::npos) << run.output;
    for (int task = 1; task <= 3; ++task)
        EXPECT_EQ(count_of(run.output, "Starting rendering task (" + std::to_string(task) + " of 3).\n"), 1u)
            << run.output;
    EXPECT_EQ(count_of(run.output, "Tasks completed "), 1u) << run.output;
    EXPECT_NE(run.output.find("Tasks completed 1. Tasks failed 2.\n"), std::string::npos) << run.output;
    EXPECT_FALSE(fs::exists(m_folder / "out/failed.png"));
    EXPECT_TRUE(fs::is_regular_file(m_folder / "out/flat.png"));
}

// ---------------------------------------------------------------------------------------------
// Tasks that fail on their own

// The filter with its version raised beyond the program's.
std::string newer_filter(const std::string& filter)
{
    std::string text = filter;
    const std::string from = "major_version=\"1\"";
    text.replace(text.find(from), from.size(), "major_version=\"99\"");
    return text;
}

// The image pass-through filter reading its image through a scalable input with an out-of-range scaling mode.
std::string bad_scaling_filter(const std::string& pass_through)
{
    std::string text = pass_through;
    const std::string from = "<Image3 id=\"image\"/>";
    text.replace(text.find(from), from.size(), "<Image2 id=\"image\"><ScalingMode value=\"7\"/></Image2>");
    return text;
}

// A full disk for the renderer run under it. The signal a write beyond the limit raises keeps its default action
// (ending the process): the renderer must ignore it itself, so that the write fails instead.
constexpr ParvaneTest::FileSizeLimit::Signal renderer_ignores_the_signal =
    ParvaneTest::FileSizeLimit::Signal::default_action;

TEST_F(CmdRendererImageTest, TasksThatCannotBeLoadedPreparedOrSavedFailAlone)
{
    write_text(m_folder / "filters/Newer.pvxml", newer_filter(read_text(m_folder / "filters/FlatColor.pvxml")));
    write_text(m_folder / "filters/Scaling.pvxml",
               bad_scaling_filter(read_text(m_folder / "filters/ImagePassThrough.pvxml")));
    write_text(m_folder / "images/damaged.png", std::string("\x89PNG\r\n\x1a\n\0\0\0\rIHDR", 16));
    fs::create_directories(m_folder / "folder");
    struct Case
    {
        const char* name;
        TaskSpec task;
        std::string message; // printed right before the skip line
    };
    TaskSpec newer;
    newer.filter = "filters/Newer.pvxml";
    TaskSpec damaged;
    damaged.image = "images/damaged.png";
    TaskSpec empty_result;
    empty_result.result = "";
    TaskSpec folder_result;
    folder_result.result = "folder";
    TaskSpec scaling;
    scaling.filter = "filters/Scaling.pvxml";
    const Case cases[] = {
        {"newer filter", newer,
         "Filter load from 'file '" + (m_folder / "filters/Newer.pvxml").string() + "'' failed. Status: 3.\n"},
        // The reader's message, on a line of its own after the loading line.
        {"damaged image", damaged, "The PNG picture in file '"},
        {"empty result path", empty_result, "The task's result path is empty.\n"},
        {"result path is a folder", folder_result,
         "Cannot replace '" + (m_folder / "folder").string() + "': it is not a regular file.\n"},
        {"component refuses the preset", scaling, "Invalid scaling mode value = 7 in Image2 component "},
    };
    std::vector<TaskSpec> tasks;
    for (const Case& c : cases)
    {
        tasks.push_back(c.task);
        TaskSpec good;
        good.result = "out/good" + std::to_string(tasks.size() + 1) + ".png";
        tasks.push_back(good);
    }
    const RunResult run = render(tasks);
    EXPECT_EQ(run.status, 0) << run.output;
    EXPECT_NE(run.output.find("Tasks completed 5. Tasks failed 5.\n"), std::string::npos) << run.output;
    for (const Case& c : cases)
    {
        const std::size_t at = run.output.find(c.message);
        ASSERT_NE(at, std::string::npos) << c.name << "\n" << run.output;
        EXPECT_EQ(run.output.find('\n', at) + 1, run.output.find("Rendering task skipped.\n\n", at)) << c.name << "\n"
                                                                                                     << run.output;
    }
    for (std::size_t good = 2; good <= tasks.size(); good += 2)
        EXPECT_TRUE(fs::is_regular_file(m_folder / ("out/good" + std::to_string(good) + ".png"))) << good;
    EXPECT_FALSE(fs::exists(m_folder / "out/flat.png"));
    EXPECT_TRUE(fs::is_directory(m_folder / "folder"));
}

TEST_F(CmdRendererTest, ResultThatDoesNotFitLeavesNoFileAndTheNextTaskRuns)
{
    TaskSpec large;
    large.width = 512;
    large.height = 512;
    large.format = "BMP";
    large.result = "out/large.bmp";
    TaskSpec small;
    small.result = "out/small.png";
    RunResult run;
    {
        const ParvaneTest::FileSizeLimit limit(64 * 1024, renderer_ignores_the_signal);
        ASSERT_TRUE(limit.applied());
        run = render({large, small});
    }
    EXPECT_EQ(run.status, 0) << run.output;
    EXPECT_NE(run.output.find("Tasks completed 1. Tasks failed 1.\n"), std::string::npos) << run.output;
    EXPECT_EQ(count_of(run.output, "Rendering task skipped.\n\n"), 1u) << run.output;
    EXPECT_FALSE(fs::exists(m_folder / "out/large.bmp"));
    EXPECT_TRUE(fs::is_regular_file(m_folder / "out/small.png"));
    EXPECT_EQ(std::distance(fs::directory_iterator(m_folder / "out"), fs::directory_iterator()), 1);
}

// A result is written beside its path and renamed over it: a link at the path is replaced, never written
// through (neither the file it names nor, for a link to nothing, a new file there); a save that fails leaves
// the previous result as it was.
TEST_F(CmdRendererTest, ResultsReplaceLinksAndFailedSavesKeepThePreviousFile)
{
    fs::create_directories(m_folder / "outside");
    fs::create_directories(m_folder / "out");
    write_text(m_folder / "outside/passwd", "root:x:0:0::/root:/bin/sh\n");
    fs::create_symlink(m_folder / "outside/passwd", m_folder / "out/to-file.png");
    fs::create_symlink(m_folder / "outside/missing.png", m_folder / "out/to-nothing.png");
    TaskSpec to_file;
    to_file.result = "out/to-file.png";
    TaskSpec to_nothing;
    to_nothing.result = "out/to-nothing.png";
    const RunResult run = render({to_file, to_nothing});
    EXPECT_NE(run.output.find("Tasks completed 2. Tasks failed 0.\n"), std::string::npos) << run.output;
    EXPECT_EQ(read_text(m_folder / "outside/passwd"), "root:x:0:0::/root:/bin/sh\n");
    EXPECT_EQ(std::distance(fs::directory_iterator(m_folder / "outside"), fs::directory_iterator()), 1);
    for (const char* name : {"out/to-file.png", "out/to-nothing.png"})
    {
        EXPECT_TRUE(fs::is_regular_file(fs::symlink_status(m_folder / name))) << name;
        EXPECT_EQ(read_image(m_folder / name, false).get_width(), 16) << name;
    }

    TaskSpec large;
    large.width = 512;
    large.height = 512;
    large.format = "BMP";
    large.result = "out/to-file.png";
    RunResult failed;
    {
        const ParvaneTest::FileSizeLimit limit(64 * 1024, renderer_ignores_the_signal);
        ASSERT_TRUE(limit.applied());
        failed = render({large});
    }
    EXPECT_NE(failed.output.find("Tasks completed 0. Tasks failed 1.\n"), std::string::npos) << failed.output;
    EXPECT_EQ(read_image(m_folder / "out/to-file.png", false).get_width(), 16);
    EXPECT_EQ(std::distance(fs::directory_iterator(m_folder / "out"), fs::directory_iterator()), 2);
}

// The permissions of a result: a regular file of the user's own with one link is replaced while the result
// renders and keeps its permissions; a new result, and the new file that takes the place of a link or of a
// file with a second link (saved after the render), are the user's alone.
TEST_F(CmdRendererTest, AResultKeepsTheReplacedFilesPermissionsOrIsPrivate)
{
    fs::create_directories(m_folder / "out");
    write_text(m_folder / "out/kept.png", "old");
    ASSERT_EQ(::chmod((m_folder / "out/kept.png").c_str(), 0644), 0);
    write_text(m_folder / "linked-target.png", "old");
    ASSERT_EQ(::chmod((m_folder / "linked-target.png").c_str(), 0644), 0);
    fs::create_symlink(m_folder / "linked-target.png", m_folder / "out/link.png");
    write_text(m_folder / "out/shared.png", "old");
    ASSERT_EQ(::chmod((m_folder / "out/shared.png").c_str(), 0644), 0);
    fs::create_hard_link(m_folder / "out/shared.png", m_folder / "second-name.png");
    struct Case
    {
        const char* result;
        mode_t mode;
    };
    const Case cases[] = {
        {"out/new.png", 0600}, {"out/kept.png", 0644}, {"out/link.png", 0600}, {"out/shared.png", 0600}};
    std::vector<TaskSpec> tasks;
    for (const Case& row : cases)
    {
        TaskSpec task;
        task.result = row.result;
        tasks.push_back(task);
    }
    const mode_t mask = ::umask(022);
    const RunResult run = render(tasks);
    ::umask(mask);
    EXPECT_NE(run.output.find("Tasks completed 4. Tasks failed 0.\n"), std::string::npos) << run.output;
    for (const Case& row : cases)
    {
        SCOPED_TRACE(row.result);
        struct stat status
        {
        };
        ASSERT_EQ(::lstat((m_folder / row.result).c_str(), &status), 0);
        EXPECT_TRUE(S_ISREG(status.st_mode));
        EXPECT_EQ(status.st_mode & 07777, row.mode);
        EXPECT_EQ(read_image(m_folder / row.result, false).get_width(), 16);
    }
    // What the link and the second name led to is left as it was.
    EXPECT_EQ(read_text(m_folder / "linked-target.png"), "old");
    EXPECT_EQ(read_text(m_folder / "second-name.png"), "old");
}

// The renderer's own options keep scripts safe: a script marked unsafe is refused, a safe one renders.
TEST_F(CmdRendererTest, ScriptsMarkedUnsafeAreRefusedAndSafeOnesRender)
{
    const std::string safe = read_text(std::string(PARVANE_EXAMPLES_DIR) + "/filters/scripts/PerlinSine.pvxml");
    std::string unsafe = safe;
    const std::string flag = "<SafeScript value=\"true\"/>";
    unsafe.replace(unsafe.find(flag), flag.size(), "<SafeScript value=\"false\"/>");
    write_text(m_folder / "filters/Safe.pvxml", safe);
    write_text(m_folder / "filters/Unsafe.pvxml", unsafe);
    TaskSpec refused;
    refused.filter = "filters/Unsafe.pvxml";
    refused.result = "out/unsafe.png";
    TaskSpec rendered;
    rendered.filter = "filters/Safe.pvxml";
    rendered.result = "out/safe.png";
    const RunResult run = render({refused, rendered});
    EXPECT_NE(run.output.find("Tasks completed 1. Tasks failed 1.\n"), std::string::npos) << run.output;
    EXPECT_FALSE(fs::exists(m_folder / "out/unsafe.png"));
    EXPECT_TRUE(fs::is_regular_file(m_folder / "out/safe.png"));
    const std::string errors = [&] {
        std::string text;
        for (const auto& entry : fs::directory_iterator(m_folder / "tmp"))
            if (entry.path().filename().string().rfind("CmdRendererErrors-", 0) == 0)
                text += read_text(entry.path());
        return text;
    }();
    EXPECT_NE(errors.find("Execution of unsafe scripts is disabled in Tools > Options > Scripts."), std::string::npos)
        << errors;
}

// A script's own error reaches the console with its message and line, as the filter's error and not the program's:
// no internal-error line; its class and details go to the process log.
TEST_F(CmdRendererTest, AScriptErrorIsPrintedWithItsMessageAndLine)
{
    std::string filter = read_text(std::string(PARVANE_EXAMPLES_DIR) + "/filters/scripts/PerlinSine.pvxml");
    const std::string from = "function get_sample(x, y)\\[br]";
    ASSERT_NE(filter.find(from), std::string::npos);
    filter.replace(filter.find(from), from.size(), from + "\\[tb]error('broken on purpose')\\[br]");
    write_text(m_folder / "filters/Broken.pvxml", filter);
    TaskSpec broken;
    broken.filter = "filters/Broken.pvxml";
    broken.result = "out/broken.png";
    broken.extra = "\t\t<RenderingOptions><UseMultithreading value=\"false\"/></RenderingOptions>\n";
    const RunResult run = render({broken});
    EXPECT_NE(run.output.find("Rendering failed in component 'script': Script error (line 6): broken on purpose.\n"),
              std::string::npos)
        << run.output;
    EXPECT_EQ(run.output.find("Internal error"), std::string::npos) << run.output;
    EXPECT_NE(run.output.find("Tasks completed 0. Tasks failed 1.\n"), std::string::npos) << run.output;
    EXPECT_FALSE(fs::exists(m_folder / "out/broken.png"));
    std::string log;
    for (const auto& entry : fs::recursive_directory_iterator(m_folder / "tmp"))
        if (entry.path().filename() == "PVN CmdRenderer.log")
            log += read_text(entry.path());
    EXPECT_NE(log.find("<PVNLib::LuaRuntimeError> Script error (line 6): broken on purpose."), std::string::npos)
        << log;
}

// A result path where a FIFO or a device lies is refused with its name; nothing is replaced.
TEST_F(CmdRendererTest, AResultPathThatIsNoRegularFileIsRefusedAndLeftAsItIs)
{
    fs::create_directories(m_folder / "out");
    ASSERT_EQ(::mkfifo((m_folder / "out/fifo.png").c_str(), 0600), 0);
    const bool device = ::mknod((m_folder / "out/null.png").c_str(), S_IFCHR | 0600, ::makedev(1, 3)) == 0;
    std::vector<std::string> names = {"out/fifo.png"};
    if (device)
        names.push_back("out/null.png");
    std::vector<TaskSpec> tasks;
    for (const std::string& name : names)
    {
        TaskSpec task;
        task.result = name;
        tasks.push_back(task);
    }
    TaskSpec good;
    good.result = "out/good.png";
    tasks.push_back(good);
    const RunResult run = render(tasks);
    for (const std::string& name : names)
    {
        EXPECT_NE(run.output.find("Cannot replace '" + (m_folder / name).string() + "': it is not a regular file.\n"),
                  std::string::npos)
            << run.output;
        EXPECT_FALSE(fs::is_regular_file(fs::symlink_status(m_folder / name))) << name;
    }
    EXPECT_NE(run.output.find("Tasks completed 1. Tasks failed " + std::to_string(names.size()) + ".\n"),
              std::string::npos)
        << run.output;
    EXPECT_TRUE(fs::is_regular_file(m_folder / "out/good.png"));
}

// Two renderers saving to one path at the same time leave one whole picture of one of them.
TEST_F(CmdRendererTest, ConcurrentRendersToOnePathLeaveOneWholePicture)
{
    const fs::path result = m_folder / "shared/result.bmp";
    const int sizes[2] = {640, 600};
    for (int i = 0; i < 2; ++i)
    {
        TaskSpec task;
        task.filter = (m_folder / "filters/FlatColor.pvxml").string();
        task.result = result.string();
        task.format = "BMP";
        task.width = task.height = static_cast<unsigned>(sizes[i]);
        std::vector<TaskSpec> tasks(4, task);
        write_text(m_folder / ("tasks" + std::to_string(i) + ".xml"), tasks_xml(tasks));
    }
    // Each renderer prints to its own file, so that their progress lines do not interleave.
    const std::string command = std::string("'") + PARVANE_CMDRENDERER + "' tasks0.xml >out0.txt 2>&1 & '" +
                                PARVANE_CMDRENDERER + "' tasks1.xml >out1.txt 2>&1 & wait; cat out0.txt out1.txt";
    ParvaneTest::ProgramSetting setting;
    setting.working_folder = m_folder;
    setting.home = m_folder / "home";
    setting.temp = m_folder / "tmp";
    fs::create_directories(setting.home);
    fs::create_directories(setting.temp);
    const RunResult run = ParvaneTest::run_program("/bin/sh", {"-c", command}, setting);
    EXPECT_EQ(count_of(run.output, "Tasks completed 4. Tasks failed 0.\n"), 2u) << run.output;
    const Zelk::Graphics::BitmapRGBA_F32 picture = read_image(result, false);
    const int width = picture.get_width();
    EXPECT_TRUE(width == sizes[0] || width == sizes[1]) << width;
    EXPECT_EQ(picture.get_height(), width);
    const std::uintmax_t row_bytes = static_cast<std::uintmax_t>(width) * 4; // 32-bit pixels
    EXPECT_EQ(fs::file_size(result), 54 + row_bytes * static_cast<std::uintmax_t>(width));
    EXPECT_EQ(std::distance(fs::directory_iterator(result.parent_path()), fs::directory_iterator()), 1);
}

// The task's gamma-correction flag applies when the result is saved; the source is read as the program's
// options say (corrected).
TEST_F(CmdRendererImageTest, TaskGammaCorrectionAppliesOnlyWhenSaving)
{
    const float source[3] = {0.25f, 0.5f, 0.75f};
    std::string pfm = "PF\n2 1\n-1.0\n";
    for (int pixel = 0; pixel < 2; ++pixel)
        pfm.append(reinterpret_cast<const char*>(source), sizeof(source));
    write_text(m_folder / "images/source.pfm", pfm);
    TaskSpec task;
    task.filter = "filters/ImagePassThrough.pvxml";
    task.image = "images/source.pfm";
    task.format = "PFM";
    task.result = "out/uncorrected.pfm";
    task.extra = "\t\t<Gamma><GammaValue value=\"2\"/><GammaCorrection value=\"false\"/></Gamma>\n";
    const RunResult run = render({task});
    ASSERT_NE(run.output.find("Tasks completed 1. Tasks failed 0.\n"), std::string::npos) << run.output;
    const std::string result = read_text(m_folder / "out/uncorrected.pfm");
    ASSERT_GE(result.size(), 12u);
    float last[3];
    std::memcpy(last, result.data() + result.size() - sizeof(last), sizeof(last));
    for (int c = 0; c < 3; ++c)
        EXPECT_NEAR(last[c], std::sqrt(source[c]), 1e-4) << c;
}

// Twenty tasks in which every third fails in its own way: each failure is reported, counted and left behind,
// and the other fourteen render.
TEST_F(CmdRendererImageTest, TwentyTasksWithEveryThirdFailingRenderTheOtherFourteen)
{
    const std::string flat = read_text(m_folder / "filters/FlatColor.pvxml");
    write_text(m_folder / "filters/Newer.pvxml", newer_filter(flat));
    write_text(m_folder / "filters/Scaling.pvxml",
               bad_scaling_filter(read_text(m_folder / "filters/ImagePassThrough.pvxml")));
    write_text(m_folder / "filters/Failing.pvxml", failing_loop_filter(flat));
    write_text(m_folder / "images/damaged.png", std::string("\x89PNG\r\n\x1a\n\0\0\0\rIHDR", 16));
    fs::create_directories(m_folder / "out/folder.png");
    std::vector<TaskSpec> failures(6);
    failures[0].filter = "filters/Missing.pvxml";
    failures[1].filter = "filters/Newer.pvxml";
    failures[2].image = "images/damaged.png";
    failures[3].result = "out/folder.png";
    failures[4].filter = "filters/Scaling.pvxml";
    failures[5].filter = "filters/Failing.pvxml";
    std::vector<TaskSpec> tasks;
    for (int number = 1; number <= 20; ++number)
    {
        TaskSpec task = number % 3 == 0 ? failures[number / 3 - 1] : TaskSpec();
        if (task.result != "out/folder.png")
            task.result = "out/task" + std::to_string(number) + ".png";
        tasks.push_back(task);
    }
    const RunResult run = render(tasks);
    EXPECT_EQ(run.status, 0) << run.output;
    EXPECT_NE(run.output.find("Tasks completed 14. Tasks failed 6.\n"), std::string::npos) << run.output;
    EXPECT_EQ(count_of(run.output, "Rendering task skipped.\n\n"), 5u) << run.output;
    EXPECT_EQ(count_of(run.output, "Rendering failed in component "), 1u) << run.output;
    for (int number = 1; number <= 20; ++number)
        EXPECT_EQ(fs::is_regular_file(m_folder / ("out/task" + std::to_string(number) + ".png")), number % 3 != 0)
            << number;
    EXPECT_TRUE(fs::is_directory(m_folder / "out/folder.png"));
}

// An 8-bit RGB PNG of 64 x 64 squares, each of its own colour, so that a cell put back in the wrong place or
// with the wrong pixels shows; deflated with zlib, a few hundred kilobytes for millions of pixels.
std::string square_png(std::uint32_t width, std::uint32_t height)
{
    auto big_endian = [](std::uint32_t v) {
        return std::string{char(v >> 24), char((v >> 16) & 0xFF), char((v >> 8) & 0xFF), char(v & 0xFF)};
    };
    auto chunk = [&](const std::string& body) {
        const auto crc = static_cast<std::uint32_t>(
            crc32(0, reinterpret_cast<const Bytef*>(body.data()), static_cast<uInt>(body.size())));
        return big_endian(static_cast<std::uint32_t>(body.size() - 4)) + body + big_endian(crc);
    };
    z_stream stream{};
    EXPECT_EQ(deflateInit(&stream, 6), Z_OK);
    std::string compressed;
    std::string row(1 + std::size_t(width) * 3, '\0');
    std::vector<unsigned char> out(1 << 16);
    for (std::uint32_t y = 0; y <= height; ++y)
    {
        const bool last = y == height;
        if (!last)
            for (std::uint32_t x = 0; x < width; ++x)
            {
                const std::uint32_t bx = x / 64, by = y / 64;
                row[1 + 3 * x] = char((bx * 37 + by * 11) & 0xFF);
                row[2 + 3 * x] = char((bx * 5) & 0xFF);
                row[3 + 3 * x] = char((by * 3 + 40) & 0xFF);
            }
        stream.next_in = reinterpret_cast<Bytef*>(last ? nullptr : row.data());
        stream.avail_in = last ? 0 : static_cast<uInt>(row.size());
        int status = Z_OK;
        do
        {
            stream.next_out = out.data();
            stream.avail_out = static_cast<uInt>(out.size());
            status = deflate(&stream, last ? Z_FINISH : Z_NO_FLUSH);
            compressed.append(reinterpret_cast<const char*>(out.data()), out.size() - stream.avail_out);
        } while (stream.avail_out == 0 || (last && status != Z_STREAM_END));
    }
    deflateEnd(&stream);
    return std::string("\x89PNG\r\n\x1a\n", 8) +
           chunk("IHDR" + big_endian(width) + big_endian(height) + std::string("\x08\x02\0\0\0", 5)) +
           chunk("IDAT" + compressed) + chunk("IEND");
}

TEST_F(CmdRendererTest, PicturesLargerThanTheMemoryLimitRenderWithinItThroughTheScratchFiles)
{
#if defined(__SANITIZE_ADDRESS__) || defined(__SANITIZE_THREAD__)
    GTEST_SKIP() << "the sanitizers reserve more address space than the limit allows";
#endif
    // A 3 GiB address space gives the renderer a cache limit of 3 GiB / 4 x 55 % (422 MiB). The blank result
    // of 6000 x 6000 takes 576 MB; the pass-through of 5000 x 5000 takes 400 MB of result and 100 MB of source.
    write_text(m_folder / "squares.png", square_png(5000, 5000));
    fs::copy_file(std::string(PARVANE_EXAMPLES_DIR) + "/filters/ImagePassThrough.pvxml",
                  m_folder / "filters/ImagePassThrough.pvxml");
    const std::string single = "\t\t<RenderingOptions><UseMultithreading value=\"false\"/></RenderingOptions>\n";
    TaskSpec blank;
    blank.width = 6000;
    blank.height = 6000;
    blank.result = "out/blank.bmp";
    blank.format = "BMP";
    blank.extra = single;
    TaskSpec file;
    file.filter = "filters/ImagePassThrough.pvxml";
    file.image = "squares.png";
    file.result = "out/squares.png";
    file.extra = single;
    // Beyond the scratch folder's room (64 GiB of result): refused before anything is allocated. Where the folder
    // has that much room the picture would render, for minutes: then it is left out.
    TaskSpec endless = blank;
    endless.width = 65536;
    endless.height = 65536;
    endless.result = "out/endless.bmp";
    fs::create_directories(m_folder / "tmp");
    const bool refusal = fs::space(m_folder / "tmp").available < (std::uintmax_t(60) << 30);
    std::vector<TaskSpec> tasks{blank, file};
    if (refusal)
        tasks.push_back(endless);
    write_text(m_folder / "tasks.xml", tasks_xml(tasks));
    ParvaneTest::ProgramSetting setting;
    setting.working_folder = m_folder;
    setting.home = m_folder / "home";
    setting.temp = m_folder / "tmp";
    fs::create_directories(setting.home);
    setting.address_space_limit = std::uint64_t(3) << 30;
    // The program's own footprint (code, libraries, registries, resources), measured on a tiny task: it grows
    // with the program, not with the picture.
    TaskSpec tiny = blank;
    tiny.width = 16;
    tiny.height = 16;
    tiny.result = "tiny/tiny.bmp";
    write_text(m_folder / "tiny.xml", tasks_xml({tiny}));
    const RunResult base = ParvaneTest::run_program(PARVANE_CMDRENDERER, {"tiny.xml"}, setting);
    ASSERT_EQ(base.status, 0) << base.output;
    const RunResult run = ParvaneTest::run_program(PARVANE_CMDRENDERER, {"tasks.xml"}, setting);
    EXPECT_EQ(run.status, 0) << run.output;
    if (refusal)
    {
        EXPECT_NE(run.output.find("The picture of 65536x65536 pixels needs 66049 MB of scratch space in '"),
                  std::string::npos)
            << run.output;
        EXPECT_NE(run.output.find(" MB available.\nRendering task skipped.\n"), std::string::npos) << run.output;
        EXPECT_NE(run.output.find("Tasks completed 2. Tasks failed 1.\n"), std::string::npos) << run.output;
        EXPECT_FALSE(fs::exists(m_folder / "out/endless.bmp"));
    }
    // The pictures keep within the limit and a little more, on top of the program's own footprint.
    EXPECT_LT(run.peak_kib, base.peak_kib + 422 * 1024 * 21 / 20) << run.peak_kib << " over " << base.peak_kib;

    // The same tasks with all the memory they want give the same bytes.
    fs::rename(m_folder / "out", m_folder / "limited");
    setting.address_space_limit = 0;
    const RunResult whole = ParvaneTest::run_program(PARVANE_CMDRENDERER, {"tasks.xml"}, setting);
    EXPECT_EQ(whole.status, 0) << whole.output;
    for (const char* name : {"blank.bmp", "squares.png"})
    {
        const std::string limited = read_text(m_folder / "limited" / name);
        EXPECT_GT(limited.size(), 100000u) << name;
        EXPECT_TRUE(limited == read_text(m_folder / "out" / name)) << name;
    }
}

// A pass-through of a picture far beyond the cache limit keeps within that limit: the source is read whole into
// its cache and the result rendered into its own, the cells beyond the limit going to the scratch files, and
// the save after the render reads the result's cells back as it writes their rows. One thread gives the same
// bytes as all, and a result path that is a link is replaced, not written through.
TEST_F(CmdRendererTest, LargePassThroughStaysWithinTheCacheLimit)
{
#if defined(__SANITIZE_ADDRESS__) || defined(__SANITIZE_THREAD__)
    GTEST_SKIP() << "the sanitizers reserve more address space than the limit allows";
#endif
    // 3 GiB of address space give a cache limit of 422 MiB; the result of 9000 x 9000 pixels takes 1.3 GB in
    // its cells and the source 324 MB.
    write_text(m_folder / "squares.png", square_png(9000, 9000));
    fs::copy_file(std::string(PARVANE_EXAMPLES_DIR) + "/filters/ImagePassThrough.pvxml",
                  m_folder / "filters/ImagePassThrough.pvxml");
    TaskSpec all;
    all.filter = "filters/ImagePassThrough.pvxml";
    all.image = "squares.png";
    all.result = "out/all.png";
    TaskSpec single = all;
    single.result = "out/single.png";
    single.extra = "\t\t<RenderingOptions><UseMultithreading value=\"false\"/></RenderingOptions>\n";
    TaskSpec linked = all;
    linked.result = "out/linked.png";
    fs::create_directories(m_folder / "out");
    fs::create_directories(m_folder / "tmp");
    fs::create_symlink("target.png", m_folder / "out/linked.png");
    ParvaneTest::ProgramSetting setting;
    setting.working_folder = m_folder;
    setting.home = m_folder / "home";
    setting.temp = m_folder / "tmp";
    fs::create_directories(setting.home);
    setting.address_space_limit = std::uint64_t(3) << 30;
    // The run on one thread takes a quarter of a minute on an idle machine and several times that on a loaded
    // one: the guard against a hang allows ten minutes.
    setting.alarm_seconds = 600;
    TaskSpec tiny;
    tiny.width = 16;
    tiny.height = 16;
    tiny.result = "tiny/tiny.png";
    write_text(m_folder / "tiny.xml", tasks_xml({tiny}));
    const RunResult base = ParvaneTest::run_program(PARVANE_CMDRENDERER, {"tiny.xml"}, setting);
    ASSERT_EQ(base.status, 0) << ParvaneTest::describe_end(base) << "\n" << base.output;
    // On one thread: with many, the threads' stacks and heaps take more address space than the limit leaves.
    write_text(m_folder / "tasks.xml", tasks_xml({single}));
    const RunResult run = ParvaneTest::run_program(PARVANE_CMDRENDERER, {"tasks.xml"}, setting);
    ASSERT_NE(run.output.find("Tasks completed 1. Tasks failed 0.\n"), std::string::npos)
        << ParvaneTest::describe_end(run) << "\n"
        << run.output;
    EXPECT_EQ(run.status, 0) << ParvaneTest::describe_end(run);
    // The source's and the result's cells in memory keep within the cache storage's limit, the rest waiting in
    // the scratch files; a twentieth of the limit more stands for what is not a cell (the writer's and the
    // reader's rows, the codecs' buffers, the storage's bookkeeping).
    EXPECT_LT(run.peak_kib, base.peak_kib + 422 * 1024 * 21 / 20) << run.peak_kib << " over " << base.peak_kib;

    setting.address_space_limit = 0;
    write_text(m_folder / "tasks.xml", tasks_xml({all, linked}));
    const RunResult others = ParvaneTest::run_program(PARVANE_CMDRENDERER, {"tasks.xml"}, setting);
    ASSERT_NE(others.output.find("Tasks completed 2. Tasks failed 0.\n"), std::string::npos)
        << ParvaneTest::describe_end(others) << "\n"
        << others.output;
    const std::string bytes = read_text(m_folder / "out/all.png");
    EXPECT_GT(bytes.size(), 100000u);
    EXPECT_TRUE(bytes == read_text(m_folder / "out/single.png"));
    EXPECT_TRUE(fs::is_regular_file(fs::symlink_status(m_folder / "out/linked.png")));
    EXPECT_TRUE(bytes == read_text(m_folder / "out/linked.png"));
    EXPECT_FALSE(fs::exists(m_folder / "out/target.png"));
    // Nothing of the saves stays beside the results.
    std::size_t files = 0;
    for ([[maybe_unused]] const auto& entry : fs::directory_iterator(m_folder / "out"))
        ++files;
    EXPECT_EQ(files, 3u);
}

} // namespace
