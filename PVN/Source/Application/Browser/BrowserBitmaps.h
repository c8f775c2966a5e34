// The main window's own small pictures at the window's scale: the seven clocks (13 points) and the tree's four
// expander triangles (16 points). A picture of the wrong size fails the load with its own message.
#pragma once

#include "Zelk_Core/Object.h"

#include <memory>
#include <string>

namespace Controls
{
class BitmapWrapper;
}

namespace PVN
{

class BrowserBitmaps : public Zelk::Object, public Zelk::Features::NonCopyable
{
public:
    enum Triangle : int
    {
        TRIANGLE_DOWN,
        TRIANGLE_RIGHT,
        TRIANGLE_DOWN_SELECTED,
        TRIANGLE_RIGHT_SELECTED,
    };
    static constexpr int CLOCKS = 7;

    BrowserBitmaps();
    ~BrowserBitmaps() override;
    void release() override;
    void dispose() override {}

    // Loads every picture from the resources folder at scale 1, or 2 for a backing factor of 2 or more;
    // the earlier pictures stay when a load fails.
    void load(const std::wstring& resources_folder, double backing_scale);
    // The four triangles alone, for a tree outside the main window; the earlier ones stay when the load fails.
    void load_triangles(const std::wstring& resources_folder, double backing_scale);
    bool is_loaded() const { return m_triangles[0] != nullptr; }
    // The clock of index 0 to 6 (7, 15, 22, 30, 37, 45 and 52 minutes).
    const Controls::BitmapWrapper& get_clock(int index) const { return *m_clock_bitmaps[index]; }
    const Controls::BitmapWrapper& get_triangle(Triangle triangle) const { return *m_triangles[triangle]; }

private:
    std::unique_ptr<Controls::BitmapWrapper> m_clock_bitmaps[CLOCKS];
    std::unique_ptr<Controls::BitmapWrapper> m_triangles[4];
};

} // namespace PVN
