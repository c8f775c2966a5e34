#include "Controls/ApplicationHandler.h"

#include "Controls/ApplicationServices.h"
#include "Controls/Form.h"
#include "Zelk_Core/Log.h"
#include "Zelk_Core/Strings.h"
#include "Zelk_Platform/AutoreleasePool.h"

#include <QWidget>
#include <string_view>
#include "Zelk_UI_Qt/NSWindow_Wrapper.h"

namespace Controls
{

namespace
{

void activate_window_menu(const Zelk::NativeEvent& event)
{
    auto* window = static_cast<QWidget*>(event.get_pointer(Zelk::EC_PARAM_WINDOW));
    Zelk::ScopedWindowWrapper wrapper = Zelk::NSWindow_Wrapper::from_native(window);
    if (wrapper.get() == nullptr)
        return;
    Control* control = Control::find_in_control_map(NativeHandle::of_window(wrapper.get()));
    if (control != nullptr && dynamic_cast<Form*>(control) == nullptr)
        throw Zelk::RuntimeError(Zelk::Strings::format(L"Invalid control type '%ls' for acrive window changed event.",
                                                       control->get_type_name().c_str()));
    auto* form = static_cast<Form*>(control);
    if (form != nullptr && !form->is_menu_replaced())
        form->get_main_menu().activate(true);
}

// The form of the window whose menu bar holds the chosen item, when the event names one. Linux has no
// application-wide menu bar (NSApp mainMenu): each window holds its own QMenuBar, so the window that raised the
// choice names the menu; the walk over the running forms serves events that name no window.
Form* form_of_menu_window(const Zelk::NativeEvent& event)
{
    if (!event.has_parameter(Zelk::EC_PARAM_WINDOW))
        return nullptr;
    auto* window = static_cast<QWidget*>(event.get_pointer(Zelk::EC_PARAM_WINDOW));
    Zelk::ScopedWindowWrapper wrapper = Zelk::NSWindow_Wrapper::from_native(window);
    if (wrapper.get() == nullptr)
        return nullptr;
    return dynamic_cast<Form*>(Control::find_in_control_map(NativeHandle::of_window(wrapper.get())));
}

// Clicks the chosen item in the main menu of the form whose window's menu bar holds it; without
// that window, in the main menu of the running form (or one of its parents) that its window shows.
void perform_menu_command(const Zelk::NativeEvent& event)
{
    const std::uint32_t command = event.get_unsigned(Zelk::EC_PARAM_ITEM_ID);
    const std::uint32_t menu_number = command >> 16;
    if (menu_number == 0)
        return;
    if (Form* form = form_of_menu_window(event))
    {
        form->get_main_menu().get_item(menu_number)->find_item(command & 0xFFFFu)->click();
        return;
    }
    for (Zelk::OS::Environment* environment : Form::get_environments())
    {
        Control* control = Form::get_running_form(*environment);
        while (control != nullptr && control->owns_handle())
        {
            Form* form = Zelk::checked_cast<Form>(control);
            if (form->get_main_menu().is_current())
            {
                form->get_main_menu().get_item(menu_number)->find_item(command & 0xFFFFu)->click();
                return;
            }
            control = form->get_parent();
        }
    }
    void* const source =
        event.has_parameter(Zelk::EC_PARAM_SOURCE) ? event.get_pointer(Zelk::EC_PARAM_SOURCE) : nullptr;
    throw Zelk::RuntimeError(
        Zelk::Strings::format(L"Failed to find menu item (id %x, root menu %p).", command, source));
}

// The application's services; RuntimeError before the application installed them.
ApplicationServices& services_for(const wchar_t* what)
{
    ApplicationServices* services = get_application_services();
    if (services == nullptr)
        throw Zelk::RuntimeError(
            Zelk::Strings::format(L"Failed to open %ls: no application services installed.", what));
    return *services;
}

void open_documents(const Zelk::NativeEvent& event)
{
    Zelk::OS::Environment* environment = Form::get_first_environment();
    if (environment == nullptr)
        throw Zelk::RuntimeError(L"Failed to open document due to empty environment list.");
    std::vector<std::wstring> paths;
    if (const Zelk::NativeStringArrayRef files = event.get_array(Zelk::EC_PARAM_FILES))
        for (const std::u16string& file : *files)
            paths.push_back(Zelk::Strings::from_utf16(file));
    if (!paths.empty())
        services_for(L"documents").open_documents(*environment, paths);
}

// The start of the forwarder's error for a URL it does not handle.
constexpr std::wstring_view UNEXPECTED_URL_PREFIX = L"Unexpected URL '";

void open_url(const Zelk::NativeEvent& event)
{
    Zelk::OS::Environment* environment = Form::get_first_environment();
    if (environment == nullptr)
        throw Zelk::RuntimeError(L"Failed to open URL due to empty environment list.");
    const Zelk::Platform::NativeString* text = event.get_string(Zelk::EC_PARAM_URL);
    const std::wstring url = text != nullptr ? Zelk::Strings::from_utf16(text->get_units()) : std::wstring();
    ApplicationServices& services = services_for(L"a URL");
    bool accepted = false;
    try
    {
        accepted = services.open_url(*environment, url);
    }
    catch (const Zelk::RuntimeError& error)
    {
        // The forwarder refuses a URL it does not know with this error; any other failure goes on to the caller.
        if (!error.get_message().starts_with(UNEXPECTED_URL_PREFIX))
            throw;
        accepted = false;
    }
    if (!accepted)
        services.show_message(Zelk::Strings::format(L"Could not open '%ls'. Unexpected URL.", url.c_str()), L"Parvane");
}

} // namespace

bool handle_application_event(Zelk::NativeEvent& event)
{
    switch (event.get_event_id())
    {
    case Zelk::EC_EVENT_APPLICATION_ACTIVATED:
    case Zelk::EC_EVENT_APPLICATION_DEACTIVATED:
    case Zelk::EC_EVENT_APPLICATION_HIDDEN:
        return true;
    case Zelk::EC_EVENT_APPLICATION_ACTIVE_WINDOW_CHANGED:
        activate_window_menu(event);
        return true;
    case Zelk::EC_EVENT_APPLICATION_MENU_ACTION:
        perform_menu_command(event);
        return false;
    case Zelk::EC_EVENT_APPLICATION_TERMINATE_QUERY:
        Form::request_quit_all();
        return true;
    case Zelk::EC_EVENT_APPLICATION_OPEN_DOCUMENTS:
        open_documents(event);
        return true;
    case Zelk::EC_EVENT_APPLICATION_OPEN_URL:
        open_url(event);
        return true;
    default:
        return false;
    }
}

std::wstring describe_event_failure(const Zelk::NativeEvent& event)
{
    return L"[Controls::ApplicationHandler] Exception occured while processing event " +
           Zelk::Strings::widen(event.describe()) + L".\n";
}

bool ApplicationHandler(Zelk::NativeEvent* event, void* /*form*/)
{
    Zelk::AutoreleasePool pool;
    try
    {
        return handle_application_event(*event);
    }
    catch (...)
    {
        Zelk::Kernel::log_message(describe_event_failure(*event));
        throw;
    }
}

} // namespace Controls
