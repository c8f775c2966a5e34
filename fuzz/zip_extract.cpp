// Fuzz target: reading a zip archive's directory and extracting every entry.
// The archive comes from a file, as projects and backups do; entry data go to
// a stream that only counts them, so an archive that inflates far beyond its
// size costs time but no memory.
#include <cstddef>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <string>

#include "FuzzSupport.h"
#include "PVNLib/Core/Zipper.h"
#include "Zelk_Core/Strings.h"
#include "Zelk_IO/Stream.h"

namespace
{

class CountingStream : public Zelk::IO::Stream
{
public:
    ~CountingStream() override { prepare_destruction(); }
    std::wstring get_description() const override { return L"counting stream"; }
    void read(std::uint64_t, void*) override { std::abort(); }
    void write(std::uint64_t size, const void*) override { m_size += size; }
    std::uint64_t get_size() const override { return m_size; }
    std::int64_t get_position() const override { return static_cast<std::int64_t>(m_size); }
    std::int64_t seek(std::int64_t, int) override { return static_cast<std::int64_t>(m_size); }

private:
    std::uint64_t m_size = 0;
};

const std::string& archive_path()
{
    // In the process's scratch folder, in memory where the system offers it.
    static const std::string path = ParvaneFuzz::scratch_folder() + "/archive.zip";
    return path;
}

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size)
{
    std::FILE* file = std::fopen(archive_path().c_str(), "wb");
    if (file == nullptr || std::fwrite(data, 1, size, file) != size || std::fclose(file) != 0)
        std::abort();
    ParvaneFuzz::expect_clear_error([&] {
        PVNLib::Utils::Unzipper archive(Zelk::Strings::from_utf8(archive_path()));
        archive.read_directory();
        for (const auto& entry : archive.get_entries())
        {
            CountingStream out;
            ParvaneFuzz::expect_clear_error([&] { archive.extract(entry.name, out); });
            ParvaneFuzz::expect_clear_error([&] { archive.extract(Zelk::Strings::from_utf8(entry.name), out); });
            out.release();
        }
    });
    std::remove(archive_path().c_str());
    return 0;
}
