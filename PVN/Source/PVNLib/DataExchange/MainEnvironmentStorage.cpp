#include "PVNLib/DataExchange/MainEnvironmentStorage.h"

#include "Zelk_Core/ByteOrder.h"
#include "Zelk_Core/Exception.h"
#include "Zelk_Core/Kernel.h"
#include "Zelk_Core/Math.h"
#include "Zelk_Core/Strings.h"
#include "Zelk_Graphics/FileFormatEXR.h"
#include "Zelk_IO/File.h"
#include "Zelk_IO/ReplacementFile.h"
#include "Zelk_IO/Stream.h"
#include "Zelk_IO/MemoryStream.h"
#include "Zelk_IO/Utils.h"

#include <algorithm>
#include <cstring>
#include <limits>
#include <optional>

namespace PVNLib
{

using Zelk::Strings::format;

namespace
{

constexpr float SMALLEST_NORMAL_HALF = 0.00006103515625f;
constexpr float LARGEST_HALF = 65504.0f;

// Thrown inside the decoder for any size or content that does not fit the file; reported as a decode failure.
struct CorruptEnvironmentFile
{
};

uint32_t read_word(Zelk::IO::File& file)
{
    uint8_t bytes[4];
    file.read(4, bytes);
    return static_cast<uint32_t>(bytes[0]) | (static_cast<uint32_t>(bytes[1]) << 8) |
           (static_cast<uint32_t>(bytes[2]) << 16) | (static_cast<uint32_t>(bytes[3]) << 24);
}

void write_word(Zelk::IO::File& file, uint32_t value)
{
    const uint8_t bytes[4] = {static_cast<uint8_t>(value), static_cast<uint8_t>(value >> 8),
                              static_cast<uint8_t>(value >> 16), static_cast<uint8_t>(value >> 24)};
    file.write(4, bytes);
}

// Half floats when every component is a normal half, else 32-bit floats.
int choose_channel_format(const Zelk::Graphics::BitmapRGB_F32& bitmap)
{
    for (int y = 0; y < bitmap.get_height(); ++y)
    {
        const auto* row = bitmap.get_row(y);
        for (int x = 0; x < bitmap.get_width(); ++x)
            for (float c : row[x].channels)
                if (!(c >= SMALLEST_NORMAL_HALF && c <= LARGEST_HALF))
                    return Zelk::Graphics::openexr_channel_float;
    }
    return Zelk::Graphics::openexr_channel_half;
}

void write_openexr(Zelk::Graphics::BitmapRGB_F32& bitmap, Zelk::IO::MemoryStream& stream, int compression)
{
    Zelk::Graphics::write_openexr(bitmap, stream, true, Zelk::Graphics::openexr_rgb, choose_channel_format(bitmap),
                                  compression, false);
}

// A scramble seed from the process, the tick counter and the data's checksum: two values drawn until each is
// at least 65536 with low 16 bits not 0.
uint64_t make_scramble_seed(const Zelk::IO::MemoryStream& stream)
{
    Zelk::Adler32 adler;
    if (stream.get_size() != 0)
        adler.update(stream.get_data(), static_cast<std::ptrdiff_t>(stream.get_size()));
    const Zelk::OS::CpuTicks ticks = Zelk::OS::get_cpu_ticks();
    uint32_t state = Zelk::OS::get_process_id() ^ ticks.low ^ (ticks.high * 2654435761u) ^ adler.get_value();
    auto draw = [&state] {
        uint32_t value;
        do
            value = Zelk::Math::next_random_int(state);
        while (value < 65536u || (value & 0xFFFFu) == 0);
        return value;
    };
    const uint64_t first = draw();
    const uint64_t second = draw();
    return (second << 32) | first;
}

// Writes the block in portions of one memory page, testing the abort before each.
void write_portions(Zelk::IO::File& file, const uint8_t* data, uint64_t length,
                    Zelk::Threading::ExecutionContext* context)
{
    const uint64_t page = std::max<uint64_t>(Zelk::OS::get_page_size(), 1);
    for (uint64_t offset = 0; offset < length; offset += page)
    {
        if (context != nullptr)
            context->check_aborted();
        file.write(std::min(page, length - offset), data + offset);
    }
}

void read_portions(Zelk::IO::File& file, uint8_t* data, uint64_t length, Zelk::Threading::ExecutionContext* context)
{
    const uint64_t page = std::max<uint64_t>(Zelk::OS::get_page_size(), 1);
    for (uint64_t offset = 0; offset < length; offset += page)
    {
        if (context != nullptr)
            context->check_aborted();
        file.read(std::min(page, length - offset), data + offset);
    }
}

// The preview from the map's last band: a copy when the sizes agree, else coverage-weighted means.
void make_preview(const Zelk::Graphics::BitmapRGB_F32& map, int32_t band_top, int32_t band_height,
                  Zelk::Graphics::BitmapRGB_F32& preview)
{
    const int32_t width = map.get_width();
    const int32_t target_width = preview.get_width();
    const int32_t target_height = preview.get_height();
    if (target_width == width && target_height == band_height)
    {
        for (int32_t y = 0; y < target_height; ++y)
            std::memcpy(preview.get_row(y), map.get_row(band_top + y), sizeof(*preview.get_row(y)) * width);
        return;
    }
    const double sx = static_cast<double>(width) / target_width;
    const double sy = static_cast<double>(band_height) / target_height;
    for (int32_t ty = 0; ty < target_height; ++ty)
    {
        const double y0 = ty * sy, y1 = (ty + 1) * sy;
        for (int32_t tx = 0; tx < target_width; ++tx)
        {
            const double x0 = tx * sx, x1 = (tx + 1) * sx;
            double sum[3] = {0.0, 0.0, 0.0};
            double weights = 0.0;
            for (int32_t y = static_cast<int32_t>(y0); y < band_height && y < y1; ++y)
            {
                const double wy = std::min<double>(y + 1, y1) - std::max<double>(y, y0);
                if (wy <= 0.0)
                    continue;
                const auto* row = map.get_row(band_top + y);
                for (int32_t x = static_cast<int32_t>(x0); x < width && x < x1; ++x)
                {
                    const double w = wy * (std::min<double>(x + 1, x1) - std::max<double>(x, x0));
                    if (w <= 0.0)
                        continue;
                    for (int c = 0; c < 3; ++c)
                        sum[c] += w * row[x].channels[c];
                    weights += w;
                }
            }
            auto& pixel = preview.get_row(ty)[tx];
            for (int c = 0; c < 3; ++c)
                pixel.channels[c] = static_cast<float>(weights > 0.0 ? sum[c] / weights : 0.0);
        }
    }
}

// The current-language name with the characters that file names cannot hold replaced by underscores.
std::wstring make_identifier_base(const std::wstring& name)
{
    std::wstring result = name;
    for (wchar_t& c : result)
        if (c < 32 || c == 127 || std::wcschr(L"*?/\\:\"<>|", c) != nullptr)
            c = L'_';
    return result;
}

} // namespace

MainEnvironmentStorage::MainEnvironmentStorage(const std::wstring& factory_folder, const std::wstring& user_folder)
    : m_factory_folder(factory_folder), m_user_folder(user_folder)
{
    try
    {
        load_environments();
    }
    catch (...)
    {
        try
        {
            release();
        }
        catch (...)
        {
        }
        throw;
    }
}

MainEnvironmentStorage::~MainEnvironmentStorage()
{
    prepare_destruction();
}

void MainEnvironmentStorage::load_environments()
{
    if (!m_factory_folder.empty())
    {
        load_environments(true, false);
        load_environments(true, true);
    }
    if (!m_user_folder.empty())
    {
        Zelk::IO::create_directories(m_user_folder);
        load_environments(false, false);
    }
}

void MainEnvironmentStorage::load_environments(bool factory, bool light)
{
    const std::wstring& folder = get_folder(factory);
    if (folder.empty())
        throw Zelk::ArgumentError(format(L"Empty source %ls storage path for environment storage %p.",
                                         factory ? L"factory" : L"user", static_cast<const void*>(this)));
    Zelk::IO::NodeInfoList files;
    Zelk::IO::get_node_list(folder, light ? L"*.pvlight" : L"*.pvenv", Zelk::IO::NodeInfo::type_file, files);
    Zelk::Threading::RecursiveMutex::Guard guard(m_mutex);
    for (const Zelk::IO::NodeInfo& node : files)
    {
        const std::wstring path = Zelk::IO::combine_path(folder, node.name);
        std::unique_ptr<Serialization::DataItem> descriptor;
        {
            Zelk::IO::File file(path, 0);
            Zelk::IO::StreamCloser closer(file);
            const uint64_t file_size = file.get_size();
            // Skip the map and preview blocks by their sizes; a size beyond the file ends the read here.
            uint64_t position = 0;
            for (int block = 0; block < 2; ++block)
            {
                if (file_size - position < 4)
                    throw Zelk::RuntimeError(format(L"Environment file '%ls' is truncated.", path.c_str()));
                const uint64_t size = read_word(file);
                position += 4;
                if (size > file_size - position)
                    throw Zelk::RuntimeError(format(L"Environment file '%ls' is truncated.", path.c_str()));
                file.seek(static_cast<int64_t>(size), 2);
                position += size;
            }
            std::vector<uint8_t> text(static_cast<std::size_t>(file_size - position));
            if (!text.empty())
                file.read(text.size(), text.data());
            Zelk::IO::MemoryStream stream(text.data(), static_cast<int64_t>(text.size()));
            Zelk::IO::StreamCloser stream_closer(stream);
            descriptor = const_cast<Serialization::XMLSerializer&>(get_serializer()).read(stream, false);
            stream_closer.close();
            closer.close();
        }
        EnvironmentInfo info(factory, light, path, *descriptor);
        if (m_environments.count(info.m_id) != 0)
            throw Zelk::StateError(format(L"Environment '%ls' already present (file '%ls') in environment storage %p.",
                                          info.m_id.c_str(), path.c_str(), static_cast<const void*>(this)));
        const std::wstring id = info.m_id;
        m_environments.emplace(id, std::move(info));
    }
}

std::wstring MainEnvironmentStorage::get_default_environment_id()
{
    return choose_default_environment_id(L"Church");
}

std::wstring MainEnvironmentStorage::add_environment(bool factory, const Zelk::LocalizedString& name,
                                                     Zelk::Graphics::BitmapRGB_F32& map,
                                                     const std::vector<uint32_t>& exponents, int32_t preview_width,
                                                     int32_t preview_height, Zelk::Threading::ExecutionContext* context)
{
    const std::wstring current_name = name.get_value();
    if (current_name.empty())
        throw Zelk::ArgumentError(L"Empty environment name.");
    if (std::min(preview_width, preview_height) < 2)
        throw Zelk::ArgumentError(format(L"Environment preview %ix%i is too small (environment name '%ls').",
                                         preview_width, preview_height, current_name.c_str()));
    const std::wstring& folder = get_folder(factory);
    if (folder.empty())
        throw Zelk::ArgumentError(format(L"Empty target %ls storage path for environment storage %p.",
                                         factory ? L"factory" : L"user", static_cast<const void*>(this)));
    // The conditions are reported in the words of the stored format: its counts and sizes are 32-bit words.
    if (exponents.size() > std::numeric_limits<uint32_t>::max())
        Zelk::Helpers::raise_check_failed("exponents.size() <= std::numeric_limits<dword>::max()",
                                          L"exponents count is too large", __func__, __FILE__, __LINE__);
    // Without an exponent there is no band to store.
    ZELK_CHECK(!exponents.empty(), L"empty exponents list");
    const int32_t band_height = map.get_height() / static_cast<int32_t>(exponents.size());

    Zelk::IO::MemoryStream map_stream;
    Zelk::IO::StreamCloser map_stream_closer(map_stream);
    write_openexr(map, map_stream, Zelk::Graphics::openexr_compression_piz);
    const uint64_t map_size = 4ull * exponents.size() + map_stream.get_size() + 16;
    if (map_size > std::numeric_limits<uint32_t>::max())
        Zelk::Helpers::raise_check_failed(
            "map_size <= static_cast<unsigned_long_long_t>(std::numeric_limits<dword>::max())",
            L"environment data is too large", __func__, __FILE__, __LINE__);
    uint8_t map_header[DATA_HEADER_SIZE];
    scramble_environment_data(map_stream.get_data(), map_stream.get_size(), make_scramble_seed(map_stream), map_header,
                              context);

    const int32_t target_width = std::min(preview_width, map.get_width());
    const int32_t target_height = std::min(preview_height, band_height);
    if (map.get_height() < band_height)
        throw Zelk::ArgumentError(format(L"Environment bitmap region height %u is smaller than bitmap height %u.",
                                         static_cast<unsigned>(map.get_height()), static_cast<unsigned>(band_height)));
    if (target_width < 1 || target_height < 1)
        throw Zelk::ArgumentError(format(L"Source environment bitmap %ux%u is smaller than target one %ux%u.",
                                         static_cast<unsigned>(map.get_width()), static_cast<unsigned>(band_height),
                                         static_cast<unsigned>(preview_width), static_cast<unsigned>(preview_height)));
    Zelk::Graphics::BitmapRGB_F32 preview(target_width, target_height);
    make_preview(map, map.get_height() - band_height, band_height, preview);
    Zelk::IO::MemoryStream preview_stream;
    Zelk::IO::StreamCloser preview_stream_closer(preview_stream);
    write_openexr(preview, preview_stream, Zelk::Graphics::openexr_compression_none);
    const uint64_t preview_size = preview_stream.get_size() + 12;
    if (preview_size > std::numeric_limits<uint32_t>::max())
        Zelk::Helpers::raise_check_failed(
            "preview_size <= static_cast<unsigned_long_long_t>(std::numeric_limits<dword>::max())",
            L"preview environment data is too large", __func__, __FILE__, __LINE__);
    uint8_t preview_header[DATA_HEADER_SIZE];
    scramble_environment_data(preview_stream.get_data(), preview_stream.get_size(), make_scramble_seed(preview_stream),
                              preview_header, context);

    Serialization::DataItem descriptor(L"Environment");
    descriptor.add_parameter(Serialization::TYPE_STRING, L"name").set_string(name);

    Zelk::Threading::RecursiveMutex::Guard guard(m_mutex);
    const std::wstring base = make_identifier_base(current_name);
    std::wstring id = base;
    for (unsigned counter = 1;; ++counter)
    {
        if (m_environments.count(id) == 0 && !Zelk::IO::file_exists(Zelk::IO::combine_path(folder, id + L".pvenv")))
            break;
        ZELK_CHECK(counter != std::numeric_limits<unsigned int>::max(), L"environment identifier overflow");
        id = format(L"%ls (%u)", base.c_str(), counter);
    }
    descriptor.add_parameter(Serialization::TYPE_ID, L"id").set_id(id);

    Zelk::IO::create_directories(folder);
    const std::wstring path = Zelk::IO::combine_path(folder, id + L".pvenv");
    {
        // Written beside its path and renamed into place: a failed write leaves no half environment.
        Zelk::IO::ReplacementFile file(path);
        Zelk::IO::StreamCloser closer(file);
        write_word(file, static_cast<uint32_t>(map_size));
        write_word(file, static_cast<uint32_t>(exponents.size()));
        for (uint32_t exponent : exponents)
            write_word(file, exponent);
        file.write(DATA_HEADER_SIZE, map_header);
        write_portions(file, map_stream.get_data(), map_stream.get_size(), context);
        write_word(file, static_cast<uint32_t>(preview_size));
        file.write(DATA_HEADER_SIZE, preview_header);
        write_portions(file, preview_stream.get_data(), preview_stream.get_size(), context);
        Zelk::IO::MemoryStream text;
        Zelk::IO::StreamCloser text_closer(text);
        const_cast<Serialization::XMLSerializer&>(get_serializer()).write(text, descriptor);
        if (text.get_size() != 0)
            file.write(text.get_size(), text.get_data());
        text_closer.close();
        file.commit();
        closer.close();
    }
    m_environments.emplace(id, EnvironmentInfo(factory, false, path, descriptor));
    return id;
}

std::unique_ptr<EnvironmentStorage::BitmapHandle> MainEnvironmentStorage::acquire_bitmap(
    const std::wstring& environment_id, bool preview, Zelk::Threading::ExecutionContext* context)
{
    if (context != nullptr)
        context->check_aborted();
    const std::wstring bitmap_id = environment_id + (preview ? L"#P" : L"#M");
    BitmapEntry* entry = nullptr;
    std::optional<EnvironmentInfo> info;
    std::optional<Zelk::Threading::Mutex::Guard> entry_guard;
    {
        Zelk::Threading::RecursiveMutex::Guard guard(m_mutex);
        info.emplace(get_environment(environment_id));
        std::unique_ptr<BitmapEntry>& slot = m_bitmaps[bitmap_id];
        if (!slot)
            slot = std::make_unique<BitmapEntry>();
        entry = slot.get();
        entry_guard.emplace(entry->m_mutex);
    }

    bool decoded = false;
    if (!entry->m_image)
    {
        if (entry->m_reference_count != 0)
            throw Zelk::StateError(format(L"Non-zero reference count for new bitmap '%ls' (environment '%ls').",
                                          bitmap_id.c_str(), environment_id.c_str()));
        const std::wstring failure =
            format(L"Failed to decode environment '%ls' (bitmap id '%ls').", environment_id.c_str(), bitmap_id.c_str());
        std::vector<uint32_t> exponents;
        std::vector<uint8_t> data;
        uint8_t header[DATA_HEADER_SIZE];
        try
        {
            Zelk::IO::File file(info->m_source, 0);
            Zelk::IO::StreamCloser closer(file);
            const uint64_t file_size = file.get_size();
            // Every size is checked against what the file still holds before anything is allocated or read.
            auto remaining = [&](uint64_t position) { return position <= file_size ? file_size - position : 0; };
            if (remaining(0) < 4)
                throw CorruptEnvironmentFile();
            const uint64_t map_size = read_word(file);
            if (map_size > remaining(4) || map_size < 16)
                throw CorruptEnvironmentFile();
            uint64_t data_size = 0;
            if (preview)
            {
                file.seek(static_cast<int64_t>(map_size), 2);
                const uint64_t position = 4 + map_size;
                if (remaining(position) < 4)
                    throw CorruptEnvironmentFile();
                const uint64_t preview_size = read_word(file);
                if (preview_size > remaining(position + 4) || preview_size < DATA_HEADER_SIZE)
                    throw CorruptEnvironmentFile();
                data_size = preview_size - DATA_HEADER_SIZE;
                exponents.assign(1, 1u);
            }
            else
            {
                const uint64_t count = read_word(file);
                if (count == 0 || 4 * count + 16 > map_size)
                    throw CorruptEnvironmentFile();
                exponents.resize(static_cast<std::size_t>(count));
                for (uint32_t& exponent : exponents)
                    exponent = read_word(file);
                data_size = map_size - 16 - 4 * count;
            }
            file.read(DATA_HEADER_SIZE, header);
            data.resize(static_cast<std::size_t>(data_size));
            read_portions(file, data.data(), data_size, context);
            closer.close();
        }
        catch (const CorruptEnvironmentFile&)
        {
            throw Zelk::ArgumentError(failure);
        }
        if (!check_environment_data(data.data(), data.size(), header, context))
            throw Zelk::ArgumentError(failure);
        Zelk::IO::MemoryStream stream(data.data(), static_cast<int64_t>(data.size()));
        Zelk::IO::StreamCloser stream_closer(stream);
        entry->m_image = std::make_unique<EnvironmentBitmap>(stream, context);
        stream_closer.close();
        entry->m_exponents = exponents;
        decoded = true;
    }
    try
    {
        std::unique_ptr<BitmapHandle> handle =
            create_bitmap_handle(bitmap_id, entry->m_image.get(), entry->m_exponents, info->m_light);
        ++entry->m_reference_count;
        return handle;
    }
    catch (...)
    {
        if (decoded && entry->m_reference_count == 0)
            entry->m_image.reset();
        throw;
    }
}

} // namespace PVNLib
