#include "Controls/Workspace/NoteComponentInfo.h"

#include "Controls/MaskedBitmap.h"
#include "Controls/TextDrawing.h"
#include "Controls/Workspace/EditorMarks.h"
#include "Controls/Workspace/FilterEditor.h"
#include "Controls/Workspace/WorkspaceDrawing.h"

#include "PVNLib/Core/Property.h"
#include "PVNLib/Graph/ClassInfo.h"
#include "PVNLib/Graph/FilterComponent.h"

#include "Zelk_Core/Exception.h"
#include "Zelk_Core/Languages.h"

namespace Controls
{

namespace D = WorkspaceDrawing;

NoteComponentInfo::NoteComponentInfo(FilterEditor* owner, PVNLib::FilterComponent& note)
    : GeneralComponentInfo(owner, note)
{
    set_width(128);
    set_height(32);
}

void NoteComponentInfo::render()
{
    const int32_t scale = get_owner()->get_backing_scale();
    const double width = get_width();
    const double height = get_height();
    auto scratch = D::make_scratch(width, height, scale, {255, 255, 215}, 0);
    Zelk::ReleaseGuard guard(*scratch);
    const Rect rect{width >= 16 ? 8.0 : 0.0, height >= 16 ? 8.0 : 0.0, width >= 16 ? width - 8 : width,
                    height >= 16 ? height - 8 : height};
    const PVNLib::Property text = get_component().get_property(L"Text", PVNLib::PROPERTY_INTERFACE_ORDINARY);
    const std::wstring value = text.get_localized_text().get_value();
    Zelk::NativeFont& font = get_editor_marks().get_font(0);
    const std::wstring fitted = Utils::fit_text_to_rect(nullptr, value, rect, font);
    D::text(*scratch, fitted, rect, font, {96, 96, 94}, 0);
    keep_rendering(*scratch);
    guard.release();
    FilterEditorItemData::render();
}

FilterEditorItemData::Point NoteComponentInfo::get_connector_origin() const
{
    throw Zelk::LogicError(L"Unable to return connector origin for Note component.");
}

FilterEditorItemData::Point NoteComponentInfo::get_connector_origin_in_view(const WorkspaceView&) const
{
    throw Zelk::LogicError(L"Unable to return connector origin for Note component.");
}

FilterEditorItemData::Rect NoteComponentInfo::get_connector_rect(const WorkspaceView&) const
{
    throw Zelk::LogicError(L"Unable to return connector rectangle for Note component.");
}

PVNLib::RenderingBlock& NoteComponentInfo::get_rendering_block()
{
    throw Zelk::LogicError(L"Unable to get rendering block for Note component.");
}

PVNLib::RenderingBlock& NoteComponentInfo::get_target_rendering_block()
{
    throw Zelk::LogicError(L"Unable to get target rendering block for Note component.");
}

std::shared_ptr<PVNLib::RenderingBlock> NoteComponentInfo::share_target_rendering_block()
{
    throw Zelk::LogicError(L"Unable to get target rendering block for Note component.");
}

} // namespace Controls
