// The command-line renderer on inputs that fail: every such task is skipped or failed with a message, the
// process ends normally (no abort, no wait on a FIFO) and the next task still runs.
#include "support/ProgramRun.h"

#include <gtest/gtest.h>

#include <fcntl.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

#include <filesystem>
#include <fstream>
#include <functional>
#include <string>

namespace
{

namespace fs = std::filesystem;

using Outcome = ParvaneTest::ProgramRun;

// Runs the renderer on tasks.xml in the folder.
Outcome run_renderer(const fs::path& folder)
{
    return ParvaneTest::run_in_folder(PARVANE_CMDRENDERER, {"tasks.xml"}, folder);
}

std::string task(const std::string& image, const std::string& filter, const std::string& selection,
                 const std::string& result)
{
    return "\t<Task>\n\t\t<Image value=\"" + image + "\" width=\"16\" height=\"12\"/>\n\t\t<Selection value=\"" +
           selection + "\"/>\n\t\t<Result path=\"" + result + "\" format=\"PNG\"/>\n\t\t<Filter value=\"" + filter +
           "\"/>\n\t\t<Preset value=\"0\"/>\n\t</Task>\n";
}

void write_text(const fs::path& path, const std::string& text)
{
    std::ofstream(path, std::ios::binary) << text;
}

} // namespace

TEST(CmdRendererHostileInputsTest, FailingInputsFailTheirTaskAndTheProcessGoesOn)
{
    const std::string good_filter = "filters/FlatColor.pvxml";
    struct Case
    {
        const char* name;
        std::function<void(const fs::path&)> prepare; // writes what the first task names
        std::string image;
        std::string filter;
        std::string selection;
        std::string printed; // a line the first task prints, "{dir}" standing for the folder
    };
    const auto fifo = [](const char* name) {
        return [name](const fs::path& folder) { ASSERT_EQ(::mkfifo((folder / name).c_str(), 0600), 0); };
    };
    const Case cases[] = {
        {"image is a FIFO", fifo("in.png"), "in.png", good_filter, "",
         "Image file '{dir}/in.png' is not a regular file.\n"},
        {"image is a device", [](const fs::path&) {}, "/dev/zero", good_filter, "",
         "Image file '/dev/zero' is not a regular file.\n"},
        {"selection is a FIFO", fifo("mask.png"), "", good_filter, "mask.png",
         "Selection '{dir}/mask.png' is not a regular file.\n"},
        {"filter is a FIFO", fifo("f.pvxml"), "", "f.pvxml", "", "Filter '{dir}/f.pvxml' is not a regular file.\n"},
        {"damaged image",
         [](const fs::path& folder) {
             write_text(folder / "in.png", std::string("\x89PNG\r\n\x1a\n\0\0\0\rIHDR", 16));
         },
         "in.png", good_filter, "", ""},
        {"filter that fails to parse",
         [](const fs::path& folder) { write_text(folder / "f.pvxml", "<?xml version=\"1.0\"?>\n<Filter><Broken"); }, "",
         "f.pvxml", "", ""},
    };
    for (const Case& c : cases)
    {
        const fs::path folder = fs::temp_directory_path() / ("pvn-hostile-" + std::to_string(::getpid()));
        fs::remove_all(folder);
        fs::create_directories(folder / "filters");
        fs::copy_file(std::string(PARVANE_EXAMPLES_DIR) + "/filters/FlatColor.pvxml", folder / good_filter);
        c.prepare(folder);
        write_text(folder / "tasks.xml", "<?xml version=\"1.0\" encoding=\"utf-8\"?>\n<Tasks>\n" +
                                             task(c.image, c.filter, c.selection, "out/first.png") +
                                             task("", good_filter, "", "out/second.png") + "</Tasks>\n");
        const Outcome outcome = run_renderer(folder);
        EXPECT_TRUE(outcome.exited) << c.name << "\n" << outcome.output;
        EXPECT_EQ(outcome.status, 0) << c.name;
        EXPECT_NE(outcome.output.find("Tasks completed 1. Tasks failed 1.\n"), std::string::npos) << c.name << "\n"
                                                                                                  << outcome.output;
        EXPECT_FALSE(fs::exists(folder / "out/first.png")) << c.name;
        std::string printed = c.printed;
        if (const std::size_t slot = printed.find("{dir}"); slot != std::string::npos)
            printed.replace(slot, 5, folder.string());
        EXPECT_NE(outcome.output.find(printed), std::string::npos) << c.name << "\n" << outcome.output;
        EXPECT_TRUE(fs::is_regular_file(folder / "out/second.png")) << c.name;
        fs::remove_all(folder);
    }
}

// A PNG of 41 bytes whose text chunk declares 2 GiB: refused as damaged before anything is allocated for the
// chunk (the library would allocate and clear all of it), well within the memory of the picture it is.
TEST(CmdRendererHostileInputsTest, APNGChunkDeclaringGigabytesIsRefusedBeforeItIsAllocated)
{
    const fs::path folder = fs::temp_directory_path() / ("pvn-hostile-chunk-" + std::to_string(::getpid()));
    fs::remove_all(folder);
    fs::create_directories(folder / "filters");
    fs::copy_file(std::string(PARVANE_EXAMPLES_DIR) + "/filters/ImagePassThrough.pvxml", folder / "filters/pass.pvxml");
    // The signature, a valid header of 16 x 16 pixels and the header of a text chunk of 0x7ffffff0 bytes.
    const std::string png("\x89PNG\r\n\x1a\n"
                          "\0\0\0\x0dIHDR\0\0\0\x10\0\0\0\x10\x08\x02\0\0\0\x90\x91\x68\x36"
                          "\x7f\xff\xff\xf0tEXt",
                          41);
    write_text(folder / "in.png", png);
    write_text(folder / "tasks.xml", "<?xml version=\"1.0\" encoding=\"utf-8\"?>\n<Tasks>\n" +
                                         task("in.png", "filters/pass.pvxml", "", "out/r.png") + "</Tasks>\n");
    const Outcome outcome = run_renderer(folder);
    EXPECT_EQ(outcome.status, 0) << outcome.output;
    EXPECT_NE(outcome.output.find("The PNG picture in file '" + (folder / "in.png").string() +
                                  "' cannot be read: damaged: tEXt: chunk data is too large.\n"),
              std::string::npos)
        << outcome.output;
    EXPECT_NE(outcome.output.find("Tasks completed 0. Tasks failed 1.\n"), std::string::npos) << outcome.output;
    // The program's own memory, far from the 2 GiB the chunk declares.
    EXPECT_LT(outcome.peak_kib, 512L * 1024) << outcome.peak_kib;
    fs::remove_all(folder);
}
