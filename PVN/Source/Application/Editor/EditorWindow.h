// What every area of the filter editor asks of the window itself: the reporting of a handler's failure, the
// window, and its menu bar's items with their check marks. Each area's session interface extends it with what
// that area alone asks; the form implements them all. UI thread only.
#pragma once

#include <cstdint>
#include <functional>

namespace Controls
{
class Form;
class MenuItem;
} // namespace Controls

namespace PVN
{

class EditorWindow
{
public:
    virtual ~EditorWindow() = default;

    // Runs a handler's work; a failure is shown over the window.
    virtual void reporting(const std::function<void()>& work) = 0;
    // The window, the parent of the areas' dialogs.
    virtual Controls::Form& get_form() = 0;
    // The menu bar's item of that identifier; null when there is none.
    virtual Controls::MenuItem* menu_item(std::uint32_t id) = 0;
    // Checks the item (nothing for identifier 0 or an item the menu lacks).
    virtual void check_menu_item(std::uint32_t id) = 0;
};

} // namespace PVN
