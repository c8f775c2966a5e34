// A shown form with a filter preview over a cache storage, event records at positions, and pixel
// probes of the painted preview, for the preview control's tests.
#pragma once

#include "support/ControlEvents.h"
#include "support/PreviewCursorImages.h"
#include "support/QtTestApplication.h"
#include "support/TextFiles.h"

#include "Controls/Form.h"
#include "Controls/Preview/FilterPreview.h"
#include "PVNLib/Graph/RenderTarget.h"
#include "PVNLib/Imaging/CacheStorage.h"
#include "PVNLib/Imaging/RenderingBlock.h"
#include "Zelk_Core/Kernel.h"
#include "Zelk_UI/NSResponder_Wrapper.h"
#include "Zelk_UI/PlatformEvent.h"
#include "Zelk_UI_Qt/NSView_Wrapper.h"
#include "Zelk_UI_Qt/NSWindow_Wrapper.h"
#include "Zelk_UI_Qt/QtEvents.h"

#include <QImage>
#include <QWidget>

#include <gtest/gtest.h>

#include <array>
#include <filesystem>
#include <memory>
#include <vector>

#include <unistd.h>

namespace PreviewTests
{

using ParvaneTest::LEFT;
using ParvaneTest::MIDDLE;
using ParvaneTest::rgb_at;
using ParvaneTest::RIGHT;
using ParvaneTest::send_key;
using ParvaneTest::send_magnify;
using ParvaneTest::send_mouse;
using ParvaneTest::send_wheel;

// A finished render target as a render's storage hands it over: low-precision blocks holding copies of the given
// pixels, each complete.
class FinishedTarget
{
public:
    // The rectangle places the block in the target, while the pixels are read from their own (0,
    // 0), so the bitmap must be at least as large as the rectangle. Returning the object lets
    // calls be chained.
    FinishedTarget& add(std::uint64_t channel, const Zelk::Graphics::IntRect& rect,
                        const Zelk::Graphics::BitmapRGBA_F32& pixels)
    {
        auto block = std::make_unique<PVNLib::RenderingBlock>(
            PVNLib::RenderingBlock::Rectangle{rect.left, rect.top, rect.right, rect.bottom}, false, false);
        auto& bitmap = block->get_low_precision_bitmap();
        for (int y = 0; y < rect.bottom - rect.top; ++y)
            for (int x = 0; x < rect.right - rect.left; ++x)
                bitmap.get_row(y)[x] = pixels.get_row(y)[x];
        block->set_complete(true);
        // The target receives a bare pointer and the block stays owned by m_blocks, so the target
        // may be used only while this object lives. Growth of the vector moves the unique_ptrs,
        // not the blocks.
        target.add(channel, block.get());
        m_blocks.push_back(std::move(block));
        return *this;
    }

    PVNLib::RenderTarget target;

private:
    std::vector<std::unique_ptr<PVNLib::RenderingBlock>> m_blocks;
};

// Members are destroyed in reverse order of declaration, so the form goes before the cursor
// folder, the storage and the environment it was built with.
class PreviewFixture : public ::testing::Test
{
protected:
    void SetUp() override
    {
        ZelkQtTests::application();
        // The cursor images must be on disk before the preview is constructed with their location.
        cursors = ParvaneTest::write_preview_cursor_images(cursor_folder.path());
        form = std::make_unique<Controls::Form>(&environment);
        form->set_bounds({20, 20, 520, 420});
        form->show(Controls::SHOW_NORMAL);
        // Created with the form as its parent and never deleted here; tests must not use it once
        // the form is released.
        preview = new Controls::FilterPreview(&storage, form.get(), cursors);
        preview->set_bounds({0, 0, 400, 300});
    }
    void TearDown() override
    {
        // A test may already have released and reset the form itself.
        if (form)
        {
            if (form->is_visible())
                form->show(Controls::SHOW_HIDE);
            form->release();
            form.reset();
        }
        // Comes after the form's release, since the preview was built on this storage.
        storage.release();
    }
    // Renders the widget on the spot. On a display with a pixel ratio above 1 the image is larger
    // than the control, so positions must be scaled.
    QImage grab() { return preview->get_handle().get_view()->get_native_view()->grab().toImage(); }
    void run_environment(double seconds) { ParvaneTest::run_environment(environment, seconds); }

    Zelk::OS::Environment environment;
    // 512 << 20 is 536870912, which still fits a 32-bit int.
    PVNLib::CacheStorage storage{512 << 20, std::filesystem::temp_directory_path().wstring()};
    ParvaneTest::TempFolder cursor_folder{"parvane-preview-cursors"};
    std::wstring cursors;
    std::unique_ptr<Controls::Form> form;
    Controls::FilterPreview* preview = nullptr;
};

} // namespace PreviewTests
