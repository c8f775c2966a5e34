// The filter preview on its hot paths, offscreen: a full repaint of a 1920 x 1080-point preview of a
// 4096 x 4096 image at zoom 1, 2 and -4 (a quarter), in the result view and in the split view; the
// progressive case on a target laid out as the window's backing store (32-bit words, blue in the low
// byte), at zoom -8 (a 512 x 512 picture with its frame and shadow in the view): the repaint of one
// finished block of 64 x 64 or 256 x 256 points at a time, beside a whole repaint onto the same target; and the fetch of one rendered block of 256 x 256 floats into the
// display caches with its reduced levels.
#include "Controls/BitmapWrapper.h"
#include "Controls/Form.h"
#include "Controls/Preview/FilterPreview.h"
#include "PVNLib/Imaging/CacheStorage.h"
#include "PVNLib/Imaging/RenderingBlock.h"
#include "Zelk_UI_Qt/QtPainterContext.h"

#include "support/PreviewCursorImages.h"

#include <benchmark/benchmark.h>

#include <QApplication>
#include <QImage>
#include <QPainter>

#include <cstdlib>
#include <filesystem>
#include <memory>

#include <unistd.h>

using namespace Controls;

namespace
{

constexpr int image_side = 4096;
constexpr double view_width = 1920;
constexpr double view_height = 1080;

// One form with one preview of a filled image, made once for every benchmark.
struct Scene
{
    Scene() : storage(std::uint64_t(2) << 30, std::filesystem::temp_directory_path().wstring()), form(&environment)
    {
        const std::wstring cursors = ParvaneTest::write_preview_cursor_images(
            std::filesystem::temp_directory_path() / ("parvane-bench-cursors-" + std::to_string(::getpid())));
        form.set_bounds({0, 0, view_width + 40, view_height + 40});
        form.show(SHOW_NORMAL);
        preview = new FilterPreview(&storage, &form, cursors);
        preview->set_bounds({0, 0, view_width, view_height});
        preview->set_image_size(image_side, image_side);
        const double result[4] = {0.8, 0.3, 0.1, 0.7};
        const double source[4] = {0.1, 0.5, 0.9, 1.0};
        preview->fill_block(result, {0, 0, image_side, image_side}, false);
        preview->fill_block(source, {0, 0, image_side, image_side}, true);
        canvas.create({view_width, view_height}, static_cast<unsigned>(preview->get_scale_factor()));
    }
    ~Scene()
    {
        canvas.release();
        form.show(SHOW_HIDE);
        form.release();
        storage.release();
    }

    Zelk::OS::Environment environment;
    PVNLib::CacheStorage storage;
    Form form;
    FilterPreview* preview = nullptr;
    BitmapWrapper canvas;
};

// Made by the first benchmark, gone before the application.
std::unique_ptr<Scene> g_scene;

Scene& scene()
{
    if (!g_scene)
        g_scene = std::make_unique<Scene>();
    return *g_scene;
}

void BM_PreviewRepaint(benchmark::State& state)
{
    Scene& s = scene();
    s.preview->set_zoom(static_cast<int>(state.range(0)));
    s.preview->set_view_mode(state.range(1) != 0 ? FilterPreview::VIEW_SPLIT : FilterPreview::VIEW_RESULT);
    s.preview->centre_view();
    const Region everything(0, 0, view_width, view_height);
    for (auto _ : state)
        benchmark::DoNotOptimize(s.preview->on_render(s.canvas.get_context(), everything));
    state.counters["zoom"] = static_cast<double>(state.range(0));
    state.counters["split"] = static_cast<double>(state.range(1));
}

// Argument 0: the whole view; otherwise the side of the block repainted, walking over the visible image.
void BM_PreviewProgressiveRepaint(benchmark::State& state)
{
    Scene& s = scene();
    s.preview->set_zoom(-8);
    s.preview->set_view_mode(FilterPreview::VIEW_RESULT);
    s.preview->centre_view();
    QImage screen(static_cast<int>(view_width), static_cast<int>(view_height), QImage::Format_RGB32);
    QPainter painter(&screen);
    Zelk::QtPlatform::QtPainterContext context(painter);
    const int side = static_cast<int>(state.range(0));
    const int columns = side == 0 ? 1 : static_cast<int>(view_width) / side;
    const int rows = side == 0 ? 1 : static_cast<int>(view_height) / side;
    int block = 0;
    for (auto _ : state)
    {
        if (side == 0)
        {
            benchmark::DoNotOptimize(s.preview->on_render(context, Region(0, 0, view_width, view_height)));
            continue;
        }
        const double x = double(side) * (block % columns);
        const double y = double(side) * ((block / columns) % rows);
        benchmark::DoNotOptimize(s.preview->on_render(context, Region(x, y, x + side, y + side)));
        ++block;
    }
    state.counters["side"] = static_cast<double>(side);
}

void BM_PreviewFetchBlock(benchmark::State& state)
{
    Scene& s = scene();
    s.preview->set_zoom(1);
    s.preview->set_view_mode(FilterPreview::VIEW_RESULT);
    PVNLib::RenderingBlock block(PVNLib::RenderingBlock::Rectangle{1024, 1024, 1280, 1280}, false, false);
    Zelk::Graphics::BitmapRGBA_F32& pixels = block.get_low_precision_bitmap();
    for (int y = 0; y < 256; ++y)
        for (int x = 0; x < 256; ++x)
            pixels.get_row(y)[x] = {{x / 255.0f, y / 255.0f, 0.5f, 0.75f}};
    block.set_complete(true);
    PVNLib::RenderTarget target;
    target.add(1, &block);
    s.preview->set_dither(state.range(0) != 0);
    for (auto _ : state)
        s.preview->fetch_rendered_blocks(target, 0);
    state.counters["dither"] = static_cast<double>(state.range(0));
}

} // namespace

BENCHMARK(BM_PreviewRepaint)
    ->Args({1, 0})
    ->Args({2, 0})
    ->Args({-4, 0})
    ->Args({1, 1})
    ->Args({2, 1})
    ->Args({-4, 1})
    ->Unit(benchmark::kMillisecond);
BENCHMARK(BM_PreviewProgressiveRepaint)->Arg(0)->Arg(64)->Arg(256)->Unit(benchmark::kMicrosecond);
BENCHMARK(BM_PreviewFetchBlock)->Arg(0)->Arg(1)->Unit(benchmark::kMillisecond);

int main(int argc, char** argv)
{
    setenv("QT_QPA_PLATFORM", "offscreen", 1);
    QApplication application(argc, argv);
    benchmark::Initialize(&argc, argv);
    if (benchmark::ReportUnrecognizedArguments(argc, argv))
        return 1;
    benchmark::RunSpecifiedBenchmarks();
    g_scene.reset();
    benchmark::Shutdown();
    return 0;
}
