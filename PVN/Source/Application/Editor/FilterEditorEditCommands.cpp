// The editing, graph and panel operations of the window that later work builds: each says what it cannot do
// yet, so that a caller reaching one early gets a clear failure rather than a silent no-op.
#include "Application/Editor/FilterEditorForm.h"

#include "Application/Actions/Workspace/CreateComponentAction.h"
#include "Application/Actions/Workspace/SelectionChangeAction.h"

#include "Zelk_Core/Exception.h"
#include "Zelk_Core/Strings.h"

namespace PVN
{

namespace
{

[[noreturn]] void not_yet(const wchar_t* what)
{
    throw Zelk::LogicError(Zelk::Strings::format(L"The filter editor cannot %ls yet.", what));
}

} // namespace

void FilterEditorForm::add_group_control_actions(BatchAction&, const std::wstring&)
{
    not_yet(L"add a group's control actions");
}

std::vector<std::wstring> FilterEditorForm::make_viewport_items(const std::wstring&, bool)
{
    not_yet(L"list viewport items");
}

void FilterEditorForm::snapshot_dependent_values(ComponentSnapshot&, PVNLib::FilterItem&, const PVNLib::Property&)
{
    not_yet(L"keep dependent values");
}

void FilterEditorForm::set_map_control_value(PVNLib::FilterItem&, const PVNLib::Property&, Controls::Control&, bool)
{
    not_yet(L"set a map control's value");
}

void FilterEditorForm::set_thumbnail_size_command(std::int32_t)
{
    not_yet(L"change the thumbnail size as a command");
}




void FilterEditorForm::update_zoom_items(bool)
{
    not_yet(L"update the zoom items");
}







} // namespace PVN
