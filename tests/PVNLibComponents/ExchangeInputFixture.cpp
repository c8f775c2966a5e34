#include "ExchangeInputFixture.h"

#include "PVNLib/RenderTarget.h"
#include "PVNLib/SamplableComponent.h"

#include "Zelk_Graphics/FileFormatPFM.h"
#include "Zelk_Graphics/FileFormatPNG.h"
#include "Zelk_IO/MemoryStream.h"

#include <cmath>
#include <cstdint>
#include <filesystem>

using namespace PVNLib;
namespace G = Zelk::Graphics;

namespace ParvaneTests
{

namespace
{

template <class Bitmap, class Channel>
void fill(Bitmap& bitmap, int32_t width, int32_t height, int channels, double scale,
          const ExchangeFixture::ColorFunction& colour)
{
    for (int32_t y = 0; y < height; ++y)
        for (int32_t x = 0; x < width; ++x)
        {
            const std::array<double, 4> c = colour(x, y);
            for (int i = 0; i < channels; ++i)
                bitmap.get_row(y)[x].channels[i] =
                    scale == 0.0 ? static_cast<Channel>(c[i]) : static_cast<Channel>(std::lround(c[i] * scale));
        }
}

// The picture as a file in memory, handed to the reader.
void read_picture(PictureFormat format, int32_t width, int32_t height, const ExchangeFixture::ColorFunction& colour,
                  const std::function<void(Zelk::IO::Stream&)>& reader)
{
    Zelk::IO::MemoryStream file;
    switch (format)
    {
    case PictureFormat::PNG8: {
        G::BitmapRGBA_U8 bitmap(width, height);
        fill<G::BitmapRGBA_U8, uint8_t>(bitmap, width, height, 4, 255.0, colour);
        G::write_png(bitmap, file, G::png_rgba, G::png_channel_8_bits, G::png_compression_default);
        break;
    }
    case PictureFormat::PNG16: {
        G::BitmapRGBA_U16 bitmap(width, height);
        fill<G::BitmapRGBA_U16, uint16_t>(bitmap, width, height, 4, 65535.0, colour);
        G::write_png(bitmap, file, G::png_rgba, G::png_channel_16_bits, G::png_compression_default);
        break;
    }
    case PictureFormat::PFM: {
        G::BitmapRGB_F32 bitmap(width, height);
        fill<G::BitmapRGB_F32, float>(bitmap, width, height, 3, 0.0, colour);
        G::write_pfm(bitmap, file, true);
        break;
    }
    }
    Zelk::IO::MemoryStream stream(file.get_data(), file.get_size());
    try
    {
        reader(stream);
    }
    catch (...)
    {
        stream.release();
        file.release();
        throw;
    }
    stream.release();
    file.release();
}

} // namespace

ExchangeFixture::ExchangeFixture()
    : storage(new CacheStorage(64ull << 20, std::filesystem::temp_directory_path().wstring()), [](CacheStorage* s) {
          s->release();
          delete s;
      })
{
    ComponentDefaults::install_instance(std::make_unique<ComponentDefaults>(L"/tmp/ComponentDefaults.xml"));
    manager = std::make_unique<ComponentManager>(dispatcher);
    exchange = new DataExchange(storage.get(), false, 1.0);
    renderer = new Renderer(storage.get(), nullptr, exchange, nullptr);
}

ExchangeFixture::~ExchangeFixture()
{
    end_pass();
    manager->release();
    manager.reset();
    dispatcher.release();
    renderer->release();
    delete renderer;
    exchange->release();
    delete exchange;
    ComponentDefaults::remove_instance();
}

void ExchangeFixture::set_image(PictureFormat format, int32_t width, int32_t height, const ColorFunction& colour)
{
    read_picture(format, width, height, colour, [&](Zelk::IO::Stream& stream) { exchange->set_image(stream); });
}

void ExchangeFixture::set_mask(PictureFormat format, int32_t width, int32_t height, const ColorFunction& colour)
{
    read_picture(format, width, height, colour, [&](Zelk::IO::Stream& stream) { exchange->set_mask(stream); });
}

Map& ExchangeFixture::create(const std::wstring& class_name, const std::wstring& name)
{
    return dynamic_cast<Map&>(*manager->create_component(class_name, name));
}

void ExchangeFixture::apply_settings(int32_t width, int32_t height, bool seamless)
{
    RenderingSettings settings;
    settings.output_width = width;
    settings.output_height = height;
    settings.seamless = seamless;
    renderer->set_settings(settings);
}

std::unique_ptr<RenderingBlock> ExchangeFixture::render_root(int32_t width, int32_t height, bool seamless)
{
    end_pass();
    apply_settings(width, height, seamless);
    auto block = std::make_unique<RenderingBlock>(RenderingBlock::Rectangle{0, 0, width, height}, true, false);
    RenderTarget target;
    target.add(1, block.get());
    renderer->render(target, root(), 0, RENDER_PASS_FINAL, RENDER_PASS_FINAL, RENDER_PASS_FINAL, false, false, false,
                     true, 1, 0);
    return block;
}

void ExchangeFixture::start_pass(Map& top, int32_t width, int32_t height, bool seamless)
{
    end_pass();
    render_root(width, height, seamless);
    std::vector<SamplableComponent*> components;
    top.collect_samplable_components(components);
    renderer->reset_sampling_context_slots();
    for (SamplableComponent* component : components)
        component->prepare(*renderer);
    for (SamplableComponent* component : components)
        component->initialize(*renderer, {});
    scope = std::make_unique<Renderer::ThreadSamplingScope>(*renderer, components);
}

void ExchangeFixture::end_pass()
{
    if (scope)
        scope->close();
    scope.reset();
}

SampleRecord ExchangeFixture::compute(Map& map, double x, double y)
{
    SampleRecord record;
    record.x = x;
    record.y = y;
    map.compute_sample(record, scope->get_context(), nullptr, 0);
    return record;
}

SampleRecord ExchangeFixture::cached(Map& map, double x, double y, bool hdr)
{
    SampleRecord record;
    record.x = x;
    record.y = y;
    if (hdr)
        map.sample_hdr_cached(record, scope->get_context(), nullptr, 0);
    else
        map.sample_cached(record, scope->get_context(), nullptr, 0);
    return record;
}

} // namespace ParvaneTests
