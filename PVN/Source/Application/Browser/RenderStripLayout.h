// The row under the preview: Draft Mode, a separator, the render channels (as segments, or as a drop-down list when
// the segments would come closer than 8 to the Save/Apply button), the channels button and the render progress.
// Geometry only: rectangles in the strip's own coordinates, the strip and the button in the documents view's.
#pragma once

namespace PVN
{

class RenderStripLayout
{
public:
    struct Rect
    {
        double left = 0;
        double top = 0;
        double right = 0;
        double bottom = 0;

        double width() const { return right - left; }
        double height() const { return bottom - top; }
        bool operator==(const Rect&) const = default;
    };

    struct Input
    {
        // Height of the documents view's bottom band (the view's bottom minus its document area's bottom).
        double band_height = 0;
        // Left edge of the strip and of the Save/Apply button in the documents view.
        double strip_left = 0;
        double apply_button_left = 0;
        Rect segments;
        Rect combo;
        Rect button;
        Rect progress;
    };

    struct Result
    {
        bool show_segments = false;
        Rect button;
        Rect progress;
        // The strip's new width.
        double strip_width = 0;
    };

    // Places the controls of the strip.
    static Result layout(const Input& input);

    // The controls' places when the window builds the strip.
    struct Initial
    {
        Rect draft_button;
        Rect bevel;
        Rect combo;
        Rect button;
        Rect progress;
    };
    static Initial initial(double band_height);
};

} // namespace PVN
