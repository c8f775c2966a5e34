// What the main window's areas run of the window's commands: a menu command by its id, the commands' enabling
// again, Filter > New, the window brought to the front, the requests from outside that waited opened, and the
// caption shown again, a menu item bound to its command or checked, the zoom commands brought in step with the
// active preview, and the help. The browser form implements it. UI thread only.
#pragma once

#include <cstdint>

namespace Controls
{
class FilterPreview;
class MenuItem;
} // namespace Controls

namespace PVN
{

class WindowCommands
{
public:
    // Runs the menu command when its item is there and enabled; false otherwise.
    virtual bool run_command(std::uint32_t id) = 0;
    // Runs the menu command when its item is there, whether or not the item is enabled (the window's own keys
    // whose commands check what they need themselves); false without the item.
    virtual bool run_command_handler(std::uint32_t id) = 0;
    // Sets every command's enabling from its rule.
    virtual void update_commands() = 0;
    // Filter > New.
    virtual void on_new_filter() = 0;
    virtual void bring_to_front() = 0;
    // Opens the waiting requests from outside (library filters, filter files, projects) when the window can.
    virtual void process_pending_requests() = 0;
    // The title: the open project (marked while it has changes), then the product's name.
    virtual void update_caption() = 0;
    // The item runs its command when chosen, and is enabled by its rule.
    virtual void bind_command(Controls::MenuItem& item) = 0;
    virtual void check_menu_item(std::uint32_t id, bool checked) = 0;
    // The zoom commands follow the preview's zoom factor; an artboard of the open project keeps the factor.
    virtual void update_zoom_commands(const Controls::FilterPreview& preview) = 0;
    virtual void show_help() = 0;

protected:
    ~WindowCommands() = default;
};

} // namespace PVN
