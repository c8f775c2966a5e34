// The filter editor's window parts made by its tool strips, splitters, side tabs, palette and message log, each
// owned by its parent control; null until built.
#pragma once

namespace Controls
{
class Bevel;
class CheckBox;
class DisclosureTriangle;
class Edit;
class Label;
class LinkLabel;
class ListBox;
class Panel;
class PushButton;
class SegmentedControl;
class Splitter;
class TabHeader;
} // namespace Controls

namespace PVN
{

struct EditorWindowParts
{
    Controls::Bevel* top_line = nullptr;
    Controls::Splitter* column_splitter = nullptr;
    Controls::Panel* preview_area = nullptr;
    Controls::Splitter* preview_splitter = nullptr;
    Controls::SegmentedControl* preview_tools = nullptr;
    Controls::PushButton* actual_pixels = nullptr;
    Controls::CheckBox* lock_preview = nullptr;
    Controls::SegmentedControl* workspace_tools = nullptr;
    Controls::PushButton* zoom_to_fit = nullptr;
    Controls::Bevel* group_separator = nullptr;
    Controls::PushButton* group = nullptr;
    Controls::PushButton* ungroup = nullptr;
    Controls::Bevel* options_separator = nullptr;
    Controls::CheckBox* move_subtree = nullptr;
    Controls::CheckBox* snap_to_grid = nullptr;
    Controls::Bevel* palette_separator = nullptr;
    Controls::DisclosureTriangle* components = nullptr;
    Controls::LinkLabel* components_help = nullptr;
    Controls::Panel* palette = nullptr;
    Controls::Edit* palette_search = nullptr;
    Controls::ListBox* categories = nullptr;
    Controls::Label* palette_hint = nullptr;
    Controls::ListBox* palette_list = nullptr;
    Controls::Panel* log_panel = nullptr;
    Controls::ListBox* log_list = nullptr;
    Controls::LinkLabel* editor_help = nullptr;
    Controls::Label* settings_caption = nullptr;
    Controls::Panel* tab_area = nullptr;
    Controls::TabHeader* side_tabs = nullptr;
    Controls::Panel* presets_page = nullptr;
    Controls::Panel* lighting_page = nullptr;
};

} // namespace PVN
