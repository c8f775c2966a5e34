// The soft drop shadows of the workspace's items, shared between items of one size and kind and
// deleted when the last item gives its shadow back.
#pragma once

#include "Zelk_Core/Object.h"

#include <cstdint>
#include <map>
#include <memory>
#include <utility>

namespace Controls
{

class FilterEditorItemData;
class MaskedBitmap;

class ShadowBitmapCache : public Zelk::Features::NonCopyable
{
public:
    enum ShadowType : int32_t
    {
        Component = 0,
        Remapper = 1,
        GroupWarning = 2,
    };

    ShadowBitmapCache() = default;
    ~ShadowBitmapCache();

    const MaskedBitmap& acquire(const FilterEditorItemData* item);
    void release(const FilterEditorItemData* item);
    void log_statistics() const;

    // How many items use the shadow of that kind and size (points with the margins); 0 when none.
    int32_t get_count(int32_t kind, double width, double height) const;
    uint64_t get_bitmap_count() const;

    // Draws a shadow of a w x h rectangle at (x0, y0) into a bitmap of black pixels (pixels, blur e,
    // opacity in percent). A blur of 0 gives a one-pixel ring at the full opacity.
    static void draw_shadow(MaskedBitmap& bitmap, int32_t x0, int32_t y0, int32_t w, int32_t h, int32_t e,
                            double opacity);

private:
    struct Request
    {
        double width = 0.0;
        double height = 0.0;
        int32_t kind = 0;
    };
    struct Entry
    {
        std::unique_ptr<MaskedBitmap> bitmap;
        int32_t count = 0;
    };
    using Size = std::pair<double, double>;

    std::map<const FilterEditorItemData*, Request> m_requests;
    std::map<Size, Entry> m_bitmaps[3];
};

} // namespace Controls
