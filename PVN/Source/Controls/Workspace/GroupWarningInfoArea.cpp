#include "Controls/Workspace/GroupWarningInfoArea.h"

#include "Controls/TextDrawing.h"
#include "Controls/Workspace/EditorMarks.h"
#include "Controls/Workspace/FilterEditor.h"
#include "Controls/Workspace/InfoAreaRendering.h"

namespace Controls
{

GroupWarningInfoArea::GroupWarningInfoArea(FilterItemInfo& owner, const InfoAreaDescriptor& descriptor)
    : InfoArea(owner, descriptor)
{
    set_width(owner.get_width());
    set_height(19);
}

void GroupWarningInfoArea::render()
{
    const int32_t scale = get_owner()->get_backing_scale();
    const double frame = double(get_editor_marks().get_thumbnail_frame_size().x);
    const double width = get_width();
    const double p = 1.0 / scale;
    const bool ltr = is_left_to_right();
    render_info_area(*this, scale, ltr ? width - frame : p, ltr ? width - p : frame, [&](BitmapWrapper& scratch) {
        const WorkspaceDrawing::Color color =
            get_kind() == 1 ? WorkspaceDrawing::Color{230, 0, 0} : WorkspaceDrawing::Color{0, 0, 0};
        // A bottom margin of 2 points at scale 1 and none at scale 2.
        const double bottom = get_height() - 2 * double(int(p));
        WorkspaceDrawing::text(scratch, get_name(), {5, p, width - 5, bottom}, get_editor_marks().get_font(7), color,
                               TF_CENTER | TF_VCENTER | TF_SINGLE_LINE | TF_NO_PREFIX | TF_END_ELLIPSIS);
    });
    FilterEditorItemData::render();
}

} // namespace Controls
