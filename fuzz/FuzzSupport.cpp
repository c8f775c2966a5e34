#include "FuzzSupport.h"

#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <system_error>

#include <unistd.h>

#include "Zelk_Core/Strings.h"

namespace ParvaneFuzz
{

void fail(const Zelk::Exception& exception, const char* why)
{
    const std::string text = Zelk::Strings::to_utf8(Zelk::describe_exception(exception));
    std::fprintf(stderr, "fuzz: %s: %s\n", why, text.c_str());
    std::fflush(stderr);
    std::abort();
}

namespace
{

// Kept until exit on purpose: the folder is removed by an exit handler, which
// runs after static objects are destroyed.
const std::string* make_scratch_folder()
{
    // In memory where the system offers it: readers of whole folders spend their time in the file system.
    std::error_code error;
    const std::filesystem::path shared_memory = "/dev/shm";
    const std::filesystem::path base =
        std::filesystem::is_directory(shared_memory, error) && ::access("/dev/shm", W_OK) == 0
            ? shared_memory
            : std::filesystem::temp_directory_path();
    std::string pattern = (base / "parvane-fuzz-XXXXXX").string();
    if (::mkdtemp(pattern.data()) == nullptr)
        std::abort();
    const auto* folder = new std::string(pattern);
    std::atexit([] {
        std::error_code ignored;
        std::filesystem::remove_all(scratch_folder(), ignored);
    });
    return folder;
}

} // namespace

const std::string& scratch_folder()
{
    static const std::string* const folder = make_scratch_folder();
    return *folder;
}

void clear_scratch_folder()
{
    std::error_code error;
    for (const auto& entry : std::filesystem::directory_iterator(scratch_folder(), error))
        std::filesystem::remove_all(entry.path(), error);
}

std::wstring write_scratch_file(const std::string& path, const std::uint8_t* data, std::size_t size)
{
    const std::filesystem::path file = std::filesystem::path(scratch_folder()) / path;
    std::filesystem::create_directories(file.parent_path());
    std::ofstream out(file, std::ios::binary | std::ios::trunc);
    out.write(reinterpret_cast<const char*>(data), static_cast<std::streamsize>(size));
    out.close();
    if (!out)
        std::abort();
    return Zelk::Strings::from_utf8(file.string());
}

} // namespace ParvaneFuzz
