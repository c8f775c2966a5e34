/*
 * Sizes and draws the small square beside an input row. Its height is read from the owner once, at
 * construction, and drawing goes through the shared info area routine before the base item
 * renders.
 */
#include "Controls/Workspace/ConnectionPointInfoArea.h"

#include "Controls/BitmapDrawing.h"
#include "Controls/Workspace/ConnectionPointInfo.h"
#include "Controls/Workspace/EditorMarks.h"
#include "Controls/Workspace/FilterEditor.h"
#include "Controls/Workspace/InfoAreaRendering.h"

namespace Controls
{

ConnectionPointInfoArea::ConnectionPointInfoArea(FilterItemInfo& owner, const InfoAreaDescriptor& descriptor)
    : InfoArea(owner, descriptor)
{
    set_width(15);
    set_height(owner.get_height());
}

// The square has a connector just while its row shows no remapper, and none when the owner is no
// ConnectionPointInfo.
bool ConnectionPointInfoArea::has_connector() const
{
    const auto* row = dynamic_cast<const ConnectionPointInfo*>(&get_owner_info());
    return row != nullptr && !row->shows_remapper();
}

void ConnectionPointInfoArea::render()
{
    const int32_t scale = get_owner()->get_backing_scale();
    const double p = 1.0 / scale;
    render_info_area(*this, scale, p, get_width(), [&](BitmapWrapper& scratch) {
        if (get_kind() == 1)
            Utils::draw_masked_bitmap(scratch, {2, 2}, get_editor_marks().get_connection_warning_mark(), 0);
    });
    FilterEditorItemData::render();
}

} // namespace Controls
