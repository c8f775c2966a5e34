#include "Controls/Workspace/ShadowBitmapCache.h"

#include "Controls/BitmapDrawing.h"
#include "Controls/MaskedBitmap.h"
#include "Controls/Workspace/FilterEditor.h"
#include "Controls/Workspace/FilterEditorItemData.h"
#include "Controls/Workspace/WorkspaceDrawing.h"

#include "Zelk_Core/Exception.h"
#include "Zelk_Core/Log.h"
#include "Zelk_Core/Strings.h"

#include <cmath>

namespace Controls
{

using WorkspaceMath::truncate;

namespace
{

struct KindParameters
{
    double offset;
    double blur;
    double opacity;
};

const KindParameters kinds[3] = {{3, 27, 24}, {3, 12, 18}, {3, 0, 24}};

void set_alpha(MaskedBitmap& bitmap, int32_t x, int32_t y, uint8_t alpha)
{
    if (x < 0 || y < 0 || x >= bitmap.get_width() || y >= bitmap.get_height())
        return;
    uint8_t* p = bitmap.get_row_data(y) + 4 * x;
    p[0] = p[1] = p[2] = 0;
    p[3] = alpha;
}

} // namespace

ShadowBitmapCache::~ShadowBitmapCache() = default;

void ShadowBitmapCache::draw_shadow(MaskedBitmap& bitmap, int32_t x0, int32_t y0, int32_t w, int32_t h, int32_t e,
                                    double opacity)
{
    const double q = opacity / 100.0;
    auto alpha = [&](double value) { return WorkspaceDrawing::round_byte(value * q * 255.0); };
    if (e <= 0)
    {
        // No blur: the rule's fall-off would divide 0 by 0. The shadow is the item's one-pixel outline
        // at the full opacity, the inside left clear as for blurred shadows.
        const uint8_t a = alpha(1.0);
        for (int32_t x = x0; x <= x0 + w; ++x)
        {
            set_alpha(bitmap, x, y0, a);
            set_alpha(bitmap, x, y0 + h, a);
        }
        for (int32_t y = y0; y <= y0 + h; ++y)
        {
            set_alpha(bitmap, x0, y, a);
            set_alpha(bitmap, x0 + w, y, a);
        }
        return;
    }
    for (int32_t l = -e; l <= e; ++l)
    {
        const uint8_t a = alpha(Utils::spline_falloff(-1.5 * l / e));
        for (int32_t x = x0; x < x0 + w; ++x)
        {
            set_alpha(bitmap, x, y0 + l, a);
            set_alpha(bitmap, x, y0 + h - l, a);
        }
        for (int32_t y = y0; y < y0 + h; ++y)
        {
            set_alpha(bitmap, x0 + l, y, a);
            set_alpha(bitmap, x0 + w - l, y, a);
        }
    }
    for (int32_t r = -e; r <= e; ++r)
        for (int32_t i = 0; i <= 2 * e; ++i)
        {
            const uint8_t a =
                alpha((1.0 - Utils::spline_falloff(-1.5 * (i - e) / e)) * (1.0 - Utils::spline_falloff(-1.5 * r / e)));
            set_alpha(bitmap, x0 + e - i, y0 - r, a);
            set_alpha(bitmap, x0 + w - e + i, y0 - r, a);
            set_alpha(bitmap, x0 + e - i, y0 + h + r, a);
            set_alpha(bitmap, x0 + w - e + i, y0 + h + r, a);
        }
    if (w - 2 * e > 0 && h - 2 * e > 0)
        for (int32_t y = y0 + e; y < y0 + h - e; ++y)
            for (int32_t x = x0 + e; x < x0 + w - e; ++x)
                set_alpha(bitmap, x, y, 0);
}

const MaskedBitmap& ShadowBitmapCache::acquire(const FilterEditorItemData* item)
{
    auto found = m_requests.find(item);
    const bool created = found == m_requests.end();
    Request request;
    if (created)
    {
        const double extent = truncate(item->get_shadow_extent());
        request = {item->get_width() + 2 * extent, item->get_height() + 2 * extent, item->get_shadow_type()};
    }
    else
        request = found->second;
    if (request.kind < 0 || request.kind > 2)
        throw Zelk::StateError(Zelk::Strings::format(L"Unexpected shadow bitmap type %i.", request.kind));
    auto& map = m_bitmaps[request.kind];
    auto entry = map.find({request.width, request.height});
    if (entry == map.end())
    {
        const int32_t s = item->get_owner()->get_backing_scale();
        const KindParameters& kind = kinds[request.kind];
        auto bitmap = std::make_unique<MaskedBitmap>(std::max(truncate(request.width * s), 1),
                                                     std::max(truncate(request.height * s), 1), s, 4);
        const int32_t origin = truncate((item->get_shadow_extent() + kind.offset) * s);
        draw_shadow(*bitmap, origin, origin, truncate(item->get_width() * s), truncate(item->get_height() * s),
                    truncate(kind.blur * s), kind.opacity);
        bitmap->update_masks();
        entry = map.emplace(Size{request.width, request.height}, Entry{std::move(bitmap), 0}).first;
    }
    if (created)
    {
        m_requests.emplace(item, request);
        ++entry->second.count;
    }
    return *entry->second.bitmap;
}

void ShadowBitmapCache::release(const FilterEditorItemData* item)
{
    auto found = m_requests.find(item);
    if (found == m_requests.end())
        throw Zelk::StateError(Zelk::Strings::format(L"Shadow bitmap request for item %ls not found.",
                                                     Zelk::describe_object(item).c_str()));
    const Request request = found->second;
    auto& map = m_bitmaps[request.kind];
    auto entry = map.find({request.width, request.height});
    if (entry == map.end())
        throw Zelk::StateError(
            Zelk::Strings::format(L"Shadow bitmap for item %ls not found.", Zelk::describe_object(item).c_str()));
    if (entry->second.count == 0)
        throw Zelk::StateError(L"Shadow bitmap reference counter underflow.");
    if (--entry->second.count == 0)
        map.erase(entry);
    m_requests.erase(found);
}

int32_t ShadowBitmapCache::get_count(int32_t kind, double width, double height) const
{
    if (kind < 0 || kind > 2)
        return 0;
    auto entry = m_bitmaps[kind].find({width, height});
    return entry == m_bitmaps[kind].end() ? 0 : entry->second.count;
}

uint64_t ShadowBitmapCache::get_bitmap_count() const
{
    return m_bitmaps[0].size() + m_bitmaps[1].size() + m_bitmaps[2].size();
}

void ShadowBitmapCache::log_statistics() const
{
    double savings = 0.0;
    for (const auto& map : m_bitmaps)
        for (const auto& [size, entry] : map)
            if (entry.count > 1)
                savings += (entry.count - 1) * double(truncate(size.first)) * truncate(size.second) * 4 * 1.33203125;
    Zelk::Kernel::log_message(Zelk::Strings::format(
        L"Requests: %u.\nComponent bitmaps: %u.\nGroup warnings bitmaps: %u.\nRemapper bitmaps: %u.\nMemory savings: "
        L"%i bytes.\n",
        unsigned(m_requests.size()), unsigned(m_bitmaps[0].size()), unsigned(m_bitmaps[2].size()),
        unsigned(m_bitmaps[1].size()), truncate(savings)));
}

} // namespace Controls
