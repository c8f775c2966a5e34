/*
 * Draws the name strip stacked under a component box, red for one kind of area and black for the
 * others. Construction fixes the size, and render draws through the shared info area routine
 * before handing over to the base class.
 */
#include "Controls/Workspace/ComponentInfoArea.h"

#include "Controls/TextDrawing.h"
#include "Controls/Workspace/EditorMarks.h"
#include "Controls/Workspace/FilterEditor.h"
#include "Controls/Workspace/InfoAreaRendering.h"

namespace Controls
{

ComponentInfoArea::ComponentInfoArea(FilterItemInfo& owner, const InfoAreaDescriptor& descriptor)
    : InfoArea(owner, descriptor)
{
    set_width(owner.get_width());
    set_height(37);
}

void ComponentInfoArea::render()
{
    const int32_t scale = get_owner()->get_backing_scale();
    const double frame = double(get_editor_marks().get_thumbnail_frame_size().x);
    const double width = get_width();
    const bool ltr = is_left_to_right();
    // The x span lies at the right end in left-to-right layout and is mirrored otherwise: width
    // 200, frame 60 and scale 2 give 140 to 199.5, or 0.5 to 60.
    render_info_area(*this, scale, ltr ? width - frame : 1.0 / scale, ltr ? width - 1.0 / scale : frame,
                     [&](BitmapWrapper& scratch) {
                         const WorkspaceDrawing::Color color =
                             get_kind() == 1 ? WorkspaceDrawing::Color{230, 0, 0} : WorkspaceDrawing::Color{0, 0, 0};
                         WorkspaceDrawing::text(
                             scratch, get_name(), {5, 0, width - 5, get_height()}, get_editor_marks().get_font(6),
                             color, TF_CENTER | TF_VCENTER | TF_SINGLE_LINE | TF_NO_PREFIX | TF_END_ELLIPSIS);
                     });
    FilterEditorItemData::render();
}

} // namespace Controls
