// The main window's menu bar: every item with its caption, accelerator, identifier and initial state, the recent
// lists and the built-in preview images. The commands that the program does not offer yet exist disabled; they are
// listed in one table (not_yet_offered) that shrinks as the commands come.
#pragma once

#include <cstdint>
#include <functional>
#include <set>
#include <string>
#include <vector>

namespace Controls
{
class MainMenu;
class MenuItem;
} // namespace Controls

namespace PVN
{

class BrowserMenu
{
public:
    struct State
    {
        // The images come from the program itself, not from a host editor.
        bool standalone = true;
        bool recent_projects = false;
        bool recent_images = false;
        // The preference HidePreviewSizeNotice and the option ReducePreviewSize.
        bool hide_size_notice = false;
        bool reduce_preview = false;
        // Display names of the built-in preview images, in their order.
        std::vector<std::wstring> built_in_previews;
    };

    // Builds the menu; the binder gets every command item (not submenus, not separators).
    static void build(Controls::MainMenu& menu, const State& state,
                      const std::function<void(Controls::MenuItem& item)>& bind);
    // The item of the identifier, or null when the menu has none (plug-in mode leaves some out).
    static Controls::MenuItem* find_item(Controls::MainMenu& menu, std::uint32_t id);
    // The items whose commands the program does not offer yet: disabled whatever their state.
    static const std::set<std::uint32_t>& not_yet_offered();
};

} // namespace PVN
