// Fuzz target: "Preferences.xml" (or, by the first byte, "Options.xml", which holds the library's address and
// the proxy), read as the program reads it at start. What was read is written, read by a second object and
// written again: both files are the same byte for byte.
#include <cstddef>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <memory>
#include <string>

#include "FuzzSupport.h"
#include "PVNCommon/Preferences/Options.h"
#include "PVNCommon/Preferences/Preferences.h"
#include "Zelk_Core/Log.h"
#include "Zelk_Core/Object.h"
#include "Zelk_Core/Strings.h"

namespace
{

namespace fs = std::filesystem;

std::string contents(const fs::path& path)
{
    std::ifstream in(path, std::ios::binary);
    return std::string(std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>());
}

std::unique_ptr<PVNCommon::SettingsFile> make(bool options)
{
    if (options)
        return std::make_unique<PVNCommon::Options>();
    return std::make_unique<PVNCommon::Preferences>();
}

// Reads the file at the path into a new object and writes it back there.
void read_and_write(bool options, const fs::path& path)
{
    const std::unique_ptr<PVNCommon::SettingsFile> settings = make(options);
    Zelk::ReleaseGuard guard(*settings);
    ParvaneFuzz::expect_clear_error([&] {
        settings->set_file_name(Zelk::Strings::from_utf8(path.string()));
        settings->save();
    });
}

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size)
{
    if (size < 1)
        return 0;
    // What a file that cannot be read is logged to the process log, in the scratch folder, not to standard error.
    static const bool logging = [] {
        Zelk::Kernel::set_log_folder(Zelk::Strings::from_utf8(ParvaneFuzz::scratch_folder()));
        Zelk::Kernel::start_process_log();
        return true;
    }();
    (void)logging;
    ParvaneFuzz::clear_scratch_folder();
    const bool options = (data[0] & 1) != 0;
    const char* const name = options ? "Options.xml" : "Preferences.xml";
    const fs::path first =
        Zelk::Strings::to_utf8(ParvaneFuzz::write_scratch_file(std::string("a/") + name, data + 1, size - 1));
    read_and_write(options, first);
    // A file that could not be read in full was kept beside it; its defaults need no second round.
    if (fs::exists(first.string() + ".bad"))
        return 0;
    const std::string written = contents(first);
    const fs::path second = fs::path(ParvaneFuzz::scratch_folder()) / "b" / name;
    fs::create_directories(second.parent_path());
    std::ofstream(second, std::ios::binary) << written;
    read_and_write(options, second);
    if (contents(second) != written)
    {
        std::fprintf(stderr, "preferences: what was written does not read back the same\n");
        std::abort();
    }
    return 0;
}
