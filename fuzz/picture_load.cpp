// Fuzz target: the picture loader of the source image and its mask, which sorts a failing load into an error of
// the source (a missing, unreadable or unknown file, dimensions or a mask that do not fit) or a failure of
// another kind. The first byte: load as the mask (bit 0), and whether an error ends the loading (bit 1); the
// rest is the picture file. However the load fails, it ends, with exactly one reported error, and the loader
// is free for the next load.
#include <cstddef>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <memory>
#include <string>

#include "FuzzSupport.h"
#include "PVNLib/DataExchange/DataExchange.h"
#include "PVNLib/DataExchange/DataExchangeLoader.h"
#include "PVNLib/Imaging/CacheStorage.h"
#include "Zelk_Core/Environment.h"
#include "Zelk_Core/Log.h"
#include "Zelk_Graphics/Bitmap.h"
#include "Zelk_Graphics/FileFormatPNG.h"
#include "Zelk_Graphics/ImageFile.h"
#include "Zelk_IO/MemoryStream.h"
#include "Zelk_IO/File.h"
#include "Zelk_Core/Strings.h"

namespace
{

struct Outcome
{
    int completions = 0;
    int errors = 0;
    int exceptions = 0;
    int cancels = 0;
};

// The image cache's room: small, so that the pictures the target loads (see max_pixels) still fill it and
// their cells go to the scratch file, as a large picture's do in a program's cache.
constexpr std::uint64_t cache_bytes = 64u << 10;

// The image cache, the owner's environment, the data exchange loaded into and the loader. Made afresh every few
// hundred inputs: a long run of one loader slows down as its cache fills.
struct Fixture
{
    PVNLib::CacheStorage cache_storage{cache_bytes, Zelk::Strings::from_utf8(ParvaneFuzz::scratch_folder())};
    Zelk::OS::Environment owner;
    PVNLib::DataExchange target{&cache_storage, false, 1.0};
    PVNLib::DataExchangeLoader loader{&owner};
    Outcome outcome;

    Fixture()
    {
        loader.on_complete = [this](const PVNLib::DataExchangeLoader::EventArgs&) { ++outcome.completions; };
        loader.on_error = [this](const PVNLib::DataExchangeLoader::ExceptionEventArgs&) { ++outcome.errors; };
        loader.on_exception = [this](const PVNLib::DataExchangeLoader::ExceptionEventArgs&) { ++outcome.exceptions; };
        loader.on_cancelled = [this](const PVNLib::DataExchangeLoader::EventArgs&) { ++outcome.cancels; };
        // A source image of 6 x 3 pixels, so that a mask has a picture to fit.
        const std::wstring path = Zelk::Strings::from_utf8(ParvaneFuzz::scratch_folder() + "/source.png");
        Zelk::Graphics::BitmapRGBA_U8 bitmap(6, 3);
        for (int y = 0; y < 3; ++y)
            for (int x = 0; x < 6; ++x)
                bitmap.get_row(y)[x] = {{static_cast<std::uint8_t>(x * 40), static_cast<std::uint8_t>(y * 80), 7, 255}};
        Zelk::IO::File file(path, 1);
        Zelk::Graphics::write_png(bitmap, file, Zelk::Graphics::png_rgba, Zelk::Graphics::png_channel_8_bits,
                                  Zelk::Graphics::png_compression_default);
        file.release();
        PVNLib::DataExchangeLoader::LoadingData source;
        source.target = &target;
        source.path = path;
        loader.start_loading(source, true);
        loader.wait_loading();
        if (outcome.completions != 1)
            std::abort();
        outcome = Outcome();
    }
    ~Fixture()
    {
        loader.release();
        target.release();
        cache_storage.release();
    }
    Fixture(const Fixture&) = delete;
    Fixture& operator=(const Fixture&) = delete;
};

// The largest picture loaded, in pixels: 64 x 64, or a strip such as 512 x 8 that still spans several cache cells.
constexpr std::int64_t max_pixels = 64 * 64;

[[noreturn]] void fault(const char* text)
{
    std::fprintf(stderr, "picture_load: %s\n", text);
    std::abort();
}

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size)
{
    if (size < 1)
        return 0;
    // The reports of failures of other kinds go to the process log in the scratch folder.
    static const bool logging = [] {
        Zelk::Kernel::set_log_folder(Zelk::Strings::from_utf8(ParvaneFuzz::scratch_folder()));
        Zelk::Kernel::start_process_log();
        return true;
    }();
    (void)logging;
    static std::unique_ptr<Fixture> fixture;
    static unsigned runs = 0;
    if (runs++ % 256 == 0)
    {
        fixture.reset();
        ParvaneFuzz::clear_scratch_folder();
        fixture = std::make_unique<Fixture>();
    }
    // The decoders of large pictures are the image targets' part: a picture of more than max_pixels is left out,
    // so that the runs go to the sorting of failures rather than to converting and counting every pixel.
    try
    {
        Zelk::IO::MemoryStream stream(const_cast<std::uint8_t*>(data + 1), static_cast<std::int64_t>(size - 1));
        Zelk::IO::StreamCloser closer(stream);
        const Zelk::Graphics::BitmapMetadata metadata(stream, Zelk::Graphics::storage_any);
        if (static_cast<std::int64_t>(metadata.get_width()) * metadata.get_height() > max_pixels)
            return 0;
        closer.close();
    }
    catch (const Zelk::Exception&)
    {
    }
    const bool as_mask = (data[0] & 1) != 0;
    const bool error_ends = (data[0] & 2) != 0;
    PVNLib::DataExchangeLoader::LoadingData loading;
    loading.target = &fixture->target;
    loading.path = ParvaneFuzz::write_scratch_file("picture", data + 1, size - 1);
    loading.as_mask = as_mask;
    fixture->outcome = Outcome();
    fixture->loader.start_loading(loading, error_ends);
    fixture->loader.wait_loading();
    const Outcome& outcome = fixture->outcome;
    if (fixture->loader.is_loading())
        fault("the load has not ended");
    if (outcome.cancels != 0)
        fault("a load nobody cancelled reports a cancel");
    if (outcome.errors + outcome.exceptions > 1)
        fault("a load reports more than one error");
    // An error of the source ends the load itself, or is followed by the completion; any other failure ends it.
    const int endings = outcome.exceptions + outcome.completions + (error_ends ? outcome.errors : 0);
    if (endings != 1)
        fault("a load does not end exactly once");
    if (!error_ends && outcome.errors == 1 && outcome.completions != 1)
        fault("an error of the source that does not end the load is not followed by the completion");
    return 0;
}
