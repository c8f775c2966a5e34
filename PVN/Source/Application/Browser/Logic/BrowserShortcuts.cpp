#include "Application/Browser/Logic/BrowserShortcuts.h"

namespace PVN::BrowserShortcuts
{

namespace
{

Action command_shortcut(std::int32_t code, std::int32_t& argument)
{
    if (code >= '1' && code <= '8')
    {
        argument = code - '1';
        return Action::AntiAliasing;
    }
    switch (code)
    {
    case '=':
    case '+':
        return Action::ZoomIn;
    case '-':
        return Action::ZoomOut;
    case '0':
        return Action::ZoomToFit;
    case 'B':
        return Action::ToggleBorder;
    case 'C':
        return Action::CopyImage;
    case 'D':
        return Action::DuplicateTab;
    case 'E':
        return Action::EditFilter;
    case 'F':
        return Action::FocusSearch;
    case 'L':
        return Action::LocateFile;
    case 'N':
        return Action::NewFilter;
    case 'O':
        return Action::OpenProject;
    case 'R':
        return Action::ToggleOriginal;
    case 'S':
        return Action::SaveProject;
    case 'T':
        return Action::NewTab;
    case 'V':
        return Action::PasteImage;
    case 'W':
        return Action::CloseTab;
    case '[':
        return Action::Back;
    case ']':
        return Action::Forward;
    case KEY_UP:
        return Action::SelectParentCategory;
    case KEY_DOWN:
        return Action::OpenCurrentItem;
    default:
        return Action::None;
    }
}

bool acts_without_documents(Action action)
{
    return action == Action::OpenProject || action == Action::SaveProject || action == Action::SaveProjectAs ||
           action == Action::NewTab;
}

} // namespace

Route key_pressed(const Key& key, bool with_documents, bool option_now, const TemporaryTools& tools)
{
    Route route{.tools = tools};
    if (key.code == KEY_COMMAND)
        route.command_mark = 1;
    if (key.code == KEY_SHIFT || key.code == KEY_SPACE || key.code == KEY_COMMAND)
    {
        if (!with_documents)
            return route;
        if (key.code == KEY_SHIFT)
            route.tools.inspect = true;
        else if (key.code == KEY_SPACE)
            route.tools.hand = true;
        else
        {
            route.tools.zoom = true;
            route.tools.zoom_out = option_now;
        }
        return route;
    }
    if (key.command)
    {
        if (key.option)
        {
            if (key.code == '0' && with_documents)
                route.action = Action::ActualPixels;
            return route;
        }
        // Ctrl with Shift: the menu's Shift+Ctrl+S saves the project under a new name, and its key comes here as
        // every item's key does. Read as Ctrl alone it would save the project in place. Shift leaves every other
        // key its Ctrl shortcut.
        route.action =
            key.shift && key.code == 'S' ? Action::SaveProjectAs : command_shortcut(key.code, route.argument);
        // These three let the temporary zoom tool follow Option before they act.
        if (with_documents && (route.action == Action::EditFilter || route.action == Action::LocateFile ||
                               route.action == Action::NewFilter))
            route.tools.zoom = key.option;
        if (!with_documents && !acts_without_documents(route.action))
            route = Route{.tools = tools};
        return route;
    }
    if (key.option)
    {
        if (key.code == 'S')
            route.action = Action::SaveImage;
        return route;
    }
    if (!key.shift && with_documents)
    {
        if (key.code == KEY_ESCAPE)
            route.action = Action::CloseNotice;
        else if (key.code == 'Z')
            route.action = Action::SelectZoomTool;
        else if (key.code == 'H')
            route.action = Action::SelectHandTool;
    }
    return route;
}

Route key_up(const Key& key, bool with_documents, const TemporaryTools& tools)
{
    Route route{.tools = tools};
    if (key.code == KEY_COMMAND)
        route.command_mark = -1;
    if (!with_documents)
        return route;
    if (key.code == KEY_COMMAND)
        route.tools.zoom = key.option;
    else if (key.code == KEY_SHIFT)
        route.tools.inspect = false;
    else if (key.code == KEY_SPACE)
        route.tools.hand = false;
    return route;
}

Route option_pressed(std::int32_t code, bool with_documents, const TemporaryTools& tools)
{
    Route route{.tools = tools};
    if (!with_documents)
        return route;
    if (code == KEY_OPTION)
    {
        route.tools.zoom = true;
        route.tools.zoom_out = true;
    }
    else if (code == KEY_COMMAND)
        route.command_mark = 1;
    return route;
}

Route option_released(const Key& key, bool with_documents, const TemporaryTools& tools)
{
    Route route{.tools = tools};
    if (key.code == KEY_COMMAND)
        route.command_mark = -1;
    else if (key.code == KEY_OPTION && with_documents)
    {
        route.tools.zoom_out = false;
        route.tools.zoom = key.command;
    }
    return route;
}

TemporaryTools after_activation(bool option_now, bool command_now)
{
    return TemporaryTools{.hand = false, .zoom = option_now || command_now, .zoom_out = option_now, .inspect = false};
}

} // namespace PVN::BrowserShortcuts
