// Replays files through a fuzz target without libFuzzer, so any compiler can
// run the corpora: fuzz_replay_<target> path... runs every regular file under
// each path (folders recursively, in name order) through LLVMFuzzerTestOneInput.
//
// A file that runs longer than PARVANE_REPLAY_TIMEOUT seconds (default 25)
// ends the program with its name. Without a sanitizer a single C++ allocation
// above PARVANE_REPLAY_MALLOC_MB (default 1024, as libFuzzer's limit in
// scripts/fuzz.sh) aborts, and the address space is limited to
// PARVANE_REPLAY_MEMORY_MB (default 4096), so an input that makes a reader
// allocate without bound fails here as well (under AddressSanitizer the test
// sets max_allocation_size_mb instead). A file that cannot be read fails the
// replay.
#include <algorithm>
#include <cstddef>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <new>
#include <string>
#include <vector>

#include <signal.h>
#include <sys/resource.h>
#include <unistd.h>

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size);
extern "C" int LLVMFuzzerInitialize(int* argc, char*** argv) __attribute__((weak));

#if defined(__SANITIZE_ADDRESS__) || defined(__SANITIZE_THREAD__)
#define PARVANE_REPLAY_SANITIZED 1
#elif defined(__has_feature)
#if __has_feature(address_sanitizer) || __has_feature(thread_sanitizer)
#define PARVANE_REPLAY_SANITIZED 1
#endif
#endif

namespace
{

char g_current[4096];
#ifndef PARVANE_REPLAY_SANITIZED
std::size_t g_allocation_limit = 0; // 0 until main has read the setting
#endif

unsigned long env_number(const char* name, unsigned long fallback)
{
    const char* text = std::getenv(name);
    if (text == nullptr || *text == '\0')
        return fallback;
    return std::strtoul(text, nullptr, 10);
}

void on_alarm(int)
{
    static const char prefix[] = "replay: timeout in ";
    ssize_t ignored = write(STDERR_FILENO, prefix, sizeof prefix - 1);
    ignored = write(STDERR_FILENO, g_current, std::strlen(g_current));
    ignored = write(STDERR_FILENO, "\n", 1);
    (void)ignored;
    std::_Exit(70);
}

void collect(const std::filesystem::path& path, std::vector<std::filesystem::path>& files)
{
    namespace fs = std::filesystem;
    if (fs::is_directory(path))
    {
        for (const auto& entry : fs::recursive_directory_iterator(path))
            if (entry.is_regular_file() && entry.path().filename().string()[0] != '.')
                files.push_back(entry.path());
    }
    else if (fs::is_regular_file(path))
    {
        files.push_back(path);
    }
    else
    {
        std::fprintf(stderr, "replay: %s does not exist\n", path.c_str());
        std::exit(2);
    }
}

} // namespace

#ifndef PARVANE_REPLAY_SANITIZED
namespace
{

void* checked_allocation(std::size_t size)
{
    if (g_allocation_limit != 0 && size > g_allocation_limit)
    {
        std::fprintf(stderr, "replay: allocation of %zu bytes (limit %zu) in %s\n", size, g_allocation_limit,
                     g_current);
        std::abort();
    }
    if (void* memory = std::malloc(size != 0 ? size : 1))
        return memory;
    throw std::bad_alloc();
}

} // namespace

// The library's operator delete frees with free(), which matches.
void* operator new(std::size_t size)
{
    return checked_allocation(size);
}
void* operator new[](std::size_t size)
{
    return checked_allocation(size);
}
#endif

int main(int argc, char** argv)
{
    if (argc < 2)
    {
        std::fprintf(stderr, "usage: %s file-or-folder...\n", argv[0]);
        return 2;
    }
#ifndef PARVANE_REPLAY_SANITIZED
    g_allocation_limit = static_cast<std::size_t>(env_number("PARVANE_REPLAY_MALLOC_MB", 1024)) << 20;
    const rlim_t limit = static_cast<rlim_t>(env_number("PARVANE_REPLAY_MEMORY_MB", 4096)) << 20;
    const rlimit memory{limit, limit};
    setrlimit(RLIMIT_AS, &memory);
#endif
    if (LLVMFuzzerInitialize != nullptr)
        LLVMFuzzerInitialize(&argc, &argv);

    std::vector<std::filesystem::path> files;
    for (int i = 1; i < argc; ++i)
        collect(std::filesystem::absolute(argv[i]), files); // targets may change the working folder
    std::sort(files.begin(), files.end());

    signal(SIGALRM, on_alarm);
    const unsigned timeout = static_cast<unsigned>(env_number("PARVANE_REPLAY_TIMEOUT", 25));
    for (const auto& file : files)
    {
        std::snprintf(g_current, sizeof g_current, "%s", file.c_str());
        std::fprintf(stderr, "replay: %s\n", g_current);
        std::fflush(stderr);
        std::ifstream in(file, std::ios::binary);
        if (!in)
        {
            std::fprintf(stderr, "replay: cannot read %s\n", g_current);
            return 1;
        }
        const std::vector<char> bytes{std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>()};
        // A heap copy of exactly the file's size, so reads past the end are caught.
        auto* data = new std::uint8_t[bytes.size() + (bytes.empty() ? 1 : 0)];
        std::copy(bytes.begin(), bytes.end(), data);
        alarm(timeout);
        LLVMFuzzerTestOneInput(data, bytes.size());
        alarm(0);
        delete[] data;
    }
    std::fprintf(stderr, "replay: %zu file(s) passed\n", files.size());
    return 0;
}
