// The filter editor window's controls, owned by their parents: the form fills them as it builds the window, and
// the areas that work on them are given this record. UI thread only.
#pragma once

namespace Controls
{
class FilterEditor;
class FilterPreview;
class CustomPanel;
class Panel;
class PushButton;
} // namespace Controls

namespace PVN
{

class AboutPanel;

struct EditorControls
{
    Controls::Panel* left_column = nullptr;
    Controls::Panel* right_area = nullptr;
    Controls::CustomPanel* preview_holder = nullptr;
    Controls::FilterPreview* preview = nullptr;
    Controls::Panel* side_area = nullptr;
    AboutPanel* about = nullptr;
    Controls::Panel* settings_page = nullptr;
    Controls::Panel* properties_page = nullptr;
    Controls::CustomPanel* workspace_holder = nullptr;
    Controls::FilterEditor* workspace = nullptr;
    Controls::PushButton* save_button = nullptr;
    Controls::PushButton* cancel_button = nullptr;
};

} // namespace PVN
