// Fuzz target: a ".pvproj" project archive unpacked as the project loader unpacks it. The version entry is
// read with its size cap, then every entry is checked and extracted into a scratch folder with small limits
// on the entry count and sizes; afterwards nothing may lie outside that folder, and no file inside may be
// larger than the cap of one entry.
#include <cstddef>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <string>

#include <unistd.h>

#include "Application/Documents/Model/ProjectArchive.h"
#include "Application/Documents/Model/WorkFolder.h"
#include "FuzzSupport.h"
#include "Zelk_Core/Strings.h"

namespace
{

namespace fs = std::filesystem;

const fs::path& base()
{
    static const fs::path path = fs::path(ParvaneFuzz::scratch_folder()) / "project";
    return path;
}

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size)
{
    const fs::path archive = base() / "input.pvproj";
    const fs::path work = base() / "Work" / "Project";
    fs::create_directories(work);
    std::FILE* file = std::fopen(archive.c_str(), "wb");
    if (file == nullptr || std::fwrite(data, 1, size, file) != size || std::fclose(file) != 0)
        std::abort();
    PVN::ProjectArchive::Limits limits;
    limits.max_entries = 64;
    limits.max_entry_size = 1 << 20;
    limits.max_total_size = 4 << 20;
    ParvaneFuzz::expect_clear_error([&] {
        PVN::ProjectArchive project(Zelk::Strings::from_utf8(archive.string()));
        project.read_entry("version", 64);
        project.extract_all(Zelk::Strings::from_utf8(work.string()), limits);
        project.close();
    });
    // Nothing beside the work folder, nothing over the cap inside it.
    for (const auto& entry : fs::recursive_directory_iterator(base()))
    {
        const fs::path& path = entry.path();
        if (path == archive || path == base() / "Work")
            continue;
        const std::string text = path.string();
        if (text.rfind(work.string(), 0) != 0)
            std::abort();
        if (entry.is_symlink() || (entry.is_regular_file() && entry.file_size() > limits.max_entry_size))
            std::abort();
    }
    PVN::WorkFolder::clear(Zelk::Strings::from_utf8(work.string()));
    return 0;
}
