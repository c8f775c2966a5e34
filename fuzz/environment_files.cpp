// Fuzz target: a lighting environment file (".pvenv") or an area-light file (".pvlight"), by the first byte, in
// a factory folder of its own: the store reads the descriptors, then every environment it lists gives its map
// and its preview, each sampled once in a few directions.
#include <cstddef>
#include <cstdint>
#include <filesystem>
#include <string>

#include "FuzzSupport.h"
#include "PVNLib/DataExchange/MainEnvironmentStorage.h"
#include "Zelk_Core/Strings.h"

namespace
{

void sample(const PVNLib::EnvironmentStorage::BitmapHandle& handle)
{
    static const double directions[][3] = {{0, 0, 1}, {0, 1, 0}, {1, 0, 0}, {0.6, -0.8, 0}, {0, 0, -1}};
    const double rotation[4] = {0, 0, 0, 1};
    float color[3];
    for (const auto& direction : directions)
        handle.sample(direction, rotation, static_cast<double>(handle.get_min_exponent()) * 1.5, color);
}

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size)
{
    if (size < 1)
        return 0;
    ParvaneFuzz::clear_scratch_folder();
    const bool light = (data[0] & 1) != 0;
    ParvaneFuzz::write_scratch_file(light ? "factory/Lamp.pvlight" : "factory/Sky.pvenv", data + 1, size - 1);
    const std::wstring factory = Zelk::Strings::from_utf8(ParvaneFuzz::scratch_folder() + "/factory");
    ParvaneFuzz::expect_clear_error([&] {
        PVNLib::MainEnvironmentStorage storage(factory, L"");
        Zelk::ReleaseGuard guard(storage);
        for (const auto& info : storage.get_environments())
        {
            ParvaneFuzz::expect_clear_error([&] { sample(*storage.get_bitmap(info.m_id, nullptr)); });
            ParvaneFuzz::expect_clear_error([&] { sample(*storage.get_preview_bitmap(info.m_id)); });
        }
    });
    return 0;
}
