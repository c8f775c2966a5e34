/*
 * Gives a top-level window its modal runs, main menu, focus order and events. Native events reach
 * a static callback, which hands them to dispatch_event of the form given as user data; that
 * raises the form's events and passes on to Window what it hasn't finished. show_modal adds a task
 * to the form's environment and runs the environment until set_modal_result or the task itself
 * stops it, setting aside the task of a form already running. A registry behind a mutex counts the
 * forms of each environment, and the capture view is shared by all forms.
 */
#include "Controls/Form.h"

#include "Controls/ApplicationHandler.h"
#include "Controls/ChildControl.h"
#include "Controls/HandlerWindow.h"
#include "Controls/ModalResult.h"
#include "Controls/Widgets/PushButton.h"
#include "Zelk_Core/HandlerGuard.h"
#include "Zelk_Core/Languages.h"
#include "Zelk_Core/Log.h"
#include "Zelk_Core/Strings.h"
#include "Zelk_Core/Threading.h"
#include "Zelk_Platform/AutoreleasePool.h"
#include "Zelk_UI_Qt/NSApplication_Wrapper.h"
#include "Zelk_UI_Qt/NSMenu_Wrapper.h"
#include "Zelk_UI_Qt/NSView_Wrapper.h"
#include "Zelk_UI_Qt/NSWindow_Wrapper.h"

#include <QLineEdit>
#include <QPointer>
#include <QWidget>

#include <algorithm>
#include <memory>
#include <new>
#include <vector>

namespace Controls
{

namespace
{

// The capture view, dropped when its widget goes.
struct CaptureView
{
    // Not owned. The wrapper alone can't tell that its widget has gone; the QPointer beside it
    // turns null when Qt destroys the widget.
    Zelk::NSView_Wrapper* wrapper = nullptr;
    QPointer<QWidget> widget;
};

CaptureView& capture_view()
{
    static CaptureView view;
    return view;
}

const wchar_t* const FORM_TASK_NAME = L"form_processing_task";

// The environments forms were built on, with their form counts, ordered by the environment's address.
struct EnvironmentRegistry
{
    Zelk::Threading::Mutex mutex;
    // An entry stays only while its count is above zero, so the keys are the environments that
    // still have forms.
    std::map<Zelk::OS::Environment*, std::int32_t> entries;

    static EnvironmentRegistry& instance()
    {
        static EnvironmentRegistry registry;
        return registry;
    }
};

// FORM_NO_TITLE takes away only the titled bit; the other three bits are added independently of
// it.
std::uint32_t style_mask_of(std::uint32_t flags)
{
    std::uint32_t mask = (flags & FORM_NO_TITLE) ? 0u : static_cast<std::uint32_t>(Zelk::NWS_TITLED);
    if (flags & FORM_RESIZABLE)
        mask |= Zelk::NWS_RESIZABLE;
    if (flags & FORM_MINIATURIZABLE)
        mask |= Zelk::NWS_MINIATURIZABLE;
    if (flags & FORM_CLOSABLE)
        mask |= Zelk::NWS_CLOSABLE;
    return mask;
}

} // namespace

// Tasks are equal when they stand for the same form, not only when they are the same object. This
// lets show_modal and set_modal_result name a form's task with a freshly built one.
bool FormProcessingTask::equals(const Zelk::OS::Task& other) const
{
    if (this == &other)
        return true;
    const auto* task = dynamic_cast<const FormProcessingTask*>(&other);
    return task != nullptr && task->m_form == m_form;
}

// While the form is modal, each call handles the application's modal session and leaves the task
// in place. Once the form is no longer modal, the task takes itself out and stops the environment,
// which lets the run in show_modal return.
bool FormProcessingTask::process(Zelk::OS::Environment& environment)
{
    if (m_form->is_modal())
    {
        Zelk::NSApplication_Wrapper::instance().process_session();
        return false;
    }
    // The copy names the task for the removal, so nothing from here on needs this object's own
    // members.
    const FormProcessingTask self(*this);
    environment.remove_task(self);
    environment.stop();
    return false;
}

Form::Form(Zelk::OS::Environment* environment, std::uint32_t style_flags, Control* parent, bool language_edit)
    : Window(parent), m_environment(environment), m_main_menu(this),
      m_language(Zelk::Languages::get_current_language()), m_language_edit(language_edit)
{
    // A form may be built without an environment; it is then not counted, and show_modal refuses
    // to run it.
    if (m_environment != nullptr)
    {
        EnvironmentRegistry& registry = EnvironmentRegistry::instance();
        Zelk::Threading::Mutex::Guard guard(registry.mutex);
        try
        {
            // A new environment starts at 0 and becomes 1 with its first form; a second form finds
            // the entry and makes it 2.
            ++registry.entries.try_emplace(m_environment, 0).first->second;
        }
        catch (const std::bad_alloc&)
        {
            throw Zelk::StateError(
                Zelk::Strings::format(L"Failed to save environment for form %p.", static_cast<const void*>(this)));
        }
    }
    construct_or_release([&] {
        Zelk::NSApplication_Wrapper::instance().set_callback(&Form::on_native_event, this);
        const int level = (style_flags & (FORM_UTILITY | FORM_UTILITY_LEVEL)) ? 19 : 0;
        auto* window = new Zelk::NSWindow_Wrapper(level, {0, 0, 100, 100}, style_mask_of(style_flags));
        try
        {
            attach_handle(NativeHandle::of_window(window));
        }
        catch (...)
        {
            // Without a valid handle the form hasn't taken the window over, so the window is
            // disposed of here. Otherwise it goes with the form's handle, and disposing of it here
            // as well would do so twice.
            if (!has_valid_handle())
                window->dispose();
            throw;
        }
        // The window's own menu bar shows the main menu's entries as they come and go.
        m_main_menu.get_handle()->set_as_main_menu(*window);
    });
}

Form::~Form()
{
    prepare_destruction();
}

// Takes one form off the environment's count. report_missing decides whether an unknown
// environment is an error, as in release, or is passed over, as in dispose. A null environment
// means the form was never counted or has already left.
void Form::leave_environment(Zelk::OS::Environment* environment, bool report_missing)
{
    if (environment == nullptr)
        return;
    EnvironmentRegistry& registry = EnvironmentRegistry::instance();
    Zelk::Threading::Mutex::Guard guard(registry.mutex);
    const auto found = registry.entries.find(environment);
    if (found == registry.entries.end())
    {
        if (report_missing)
            throw Zelk::RuntimeError(
                Zelk::Strings::format(L"Missing environment for form %p.", static_cast<void*>(this)));
        return;
    }
    // With two forms the first to leave makes the count 1 and the entry stays; the second makes it
    // 0 and the entry goes.
    if (--found->second <= 0)
        registry.entries.erase(found);
}

// Each step runs through the deferred exception, so a failure in one doesn't keep the later ones
// from running; the error is raised at the end. The handlers go first, so that none is called
// while the form is taken apart.
void Form::release()
{
    Zelk::DeferredException deferred;
    delete_event_handlers();
    deferred.run([&] { m_main_menu.release(); });
    deferred.run([&] { Window::release(); });
    deferred.run([&] {
        Zelk::OS::Environment* environment = m_environment;
        if (environment == nullptr)
            return;
        // Cleared before leaving, so that a later dispose finds null and doesn't take this form
        // off the count a second time.
        m_environment = nullptr;
        leave_environment(environment, true);
    });
    deferred.raise_if_any();
}

std::int32_t Form::get_environment_count(const Zelk::OS::Environment* environment)
{
    EnvironmentRegistry& registry = EnvironmentRegistry::instance();
    Zelk::Threading::Mutex::Guard guard(registry.mutex);
    // The cast only matches the map's key type; nothing is written through the pointer.
    const auto found = registry.entries.find(const_cast<Zelk::OS::Environment*>(environment));
    return found == registry.entries.end() ? 0 : found->second;
}

// First means lowest address, the map's order, and not the environment that was used first. Null
// when no form has one.
Zelk::OS::Environment* Form::get_first_environment()
{
    EnvironmentRegistry& registry = EnvironmentRegistry::instance();
    Zelk::Threading::Mutex::Guard guard(registry.mutex);
    return registry.entries.empty() ? nullptr : registry.entries.begin()->first;
}

// Exceptions from the dispatch stop here and don't travel into the native code that called: they
// are logged with a description of the event and handed to the common failure handling. The event
// then counts as taken, just as after a successful dispatch.
bool Form::on_native_event(Zelk::NativeEvent* event, void* form)
{
    Zelk::AutoreleasePool pool;
    // Named before the dispatch: the handler may close the window it runs in.
    const void* window = form != nullptr ? handler_window_of(*static_cast<Form*>(form)) : nullptr;
    try
    {
        // Application events need no form, so they are still handled after dispose has replaced
        // the user data with null. Other events are dropped in that state.
        if (event->get_event_class() == Zelk::EC_EVENT_CLASS_APPLICATION)
        {
            handle_application_event(*event);
        }
        else if (form != nullptr)
        {
            MessageEvent message(*event);
            static_cast<Form*>(form)->dispatch_event(message);
        }
    }
    catch (...)
    {
        Zelk::Kernel::log_message(describe_event_failure(*event));
        Zelk::OS::handle_handler_failure(std::current_exception(), Zelk::OS::HandlerContext{window, nullptr});
    }
    return true;
}

// Asks the close-query handler whether the form may close. When no handler changes can_close, the
// answer is the value the arguments start with.
bool Form::query_close()
{
    CloseQueryEventArgs arguments(this);
    m_close_query_event.raise(arguments);
    return arguments.can_close;
}

std::int32_t Form::show_modal(std::int32_t kind)
{
    if (kind == SHOW_HIDE)
        throw Zelk::ArgumentError(Zelk::Strings::format(L"Invalid show argument %d for form %ls.", kind,
                                                        Zelk::describe_object(this).c_str()));
    if (m_environment == nullptr)
        throw Zelk::StateError(Zelk::Strings::format(L"Missing environment for form %p.", static_cast<void*>(this)));
    // Cleared first, so a run that ends without a result returns 0 and not the result of the run
    // before.
    m_modal_result = 0;
    std::unique_ptr<FormProcessingTask> parent_task;
    if (m_parent != nullptr)
    {
        auto* parent = Zelk::checked_cast<Window>(m_parent);
        if (parent->owns_handle())
        {
            auto* parent_form = Zelk::checked_cast<Form>(parent);
            FormProcessingTask candidate(parent_form);
            // The parent's task is set aside only if it is in the environment now; a parent that
            // isn't running must not be given a task afterwards.
            if (m_environment->has_task(candidate))
                parent_task = std::make_unique<FormProcessingTask>(candidate);
        }
    }
    // The environment runs one modal form at a time under the task's name: the run under way is set aside as the
    // parent's is, also when its form is not this one's parent (a message without a parent, or one over the
    // window that the running form covers). Showing the running form itself again is refused below.
    if (!parent_task)
        if (Form* running = get_running_form(*m_environment); running != nullptr && running != this)
            parent_task = std::make_unique<FormProcessingTask>(running);
    // The old task must go before the new one is added, because both use the same name and
    // get_running_form looks the task up by it.
    if (parent_task)
        m_environment->remove_task(*parent_task);
    const FormProcessingTask own(this);
    m_environment->add_task(own, FORM_TASK_NAME);
    try
    {
        Window::show_modal(kind);
        // Returns once the environment is stopped, either by set_modal_result or by the task when
        // it finds the form no longer modal.
        m_environment->run();
    }
    catch (...)
    {
        // Errors collected here are not raised, so the caller sees the exception that ended the
        // run. The steps are separate so that the parent's task is put back even if an earlier one
        // fails, and this form's task goes first to free the name.
        Zelk::DeferredException cleanup;
        cleanup.run([&] { end_modal(); });
        cleanup.run([&] {
            if (m_environment->has_task(own))
                m_environment->remove_task(own);
        });
        cleanup.run([&] {
            if (parent_task)
                m_environment->add_task(*parent_task, FORM_TASK_NAME);
        });
        throw;
    }
    end_modal();
    if (parent_task)
        m_environment->add_task(*parent_task, FORM_TASK_NAME);
    return m_modal_result;
}

// Ends a modal run with the given result, provided the form is enabled and its close query agrees.
// A veto leaves the earlier result and the run untouched. A result of 0 is stored but keeps the
// form running, and on a form that isn't modal the result is only stored.
void Form::set_modal_result(std::int32_t result)
{
    if (!is_enabled())
        throw Zelk::StateError(Zelk::Strings::format(L"Cannot set modal result %i for disabled form %ls.", result,
                                                     Zelk::describe_object(this).c_str()));
    if (!query_close())
        return;
    m_modal_result = result;
    if (result == 0 || !is_modal())
        return;
    // The modal state ends before the task is touched, so a task processed from here on already
    // sees a form that isn't modal.
    end_modal();
    const FormProcessingTask own(this);
    // The task may have taken itself out already; only the side that removes it stops the
    // environment.
    if (m_environment != nullptr && m_environment->has_task(own))
    {
        m_environment->remove_task(own);
        m_environment->stop();
    }
}

// Only asks: the request goes to the application object, with a null window when the form has
// none. The form isn't closed here, so its close query can still refuse.
void Form::request_close()
{
    Zelk::NSWindow_Wrapper* window = has_valid_handle() ? get_handle().get_window() : nullptr;
    Zelk::NSApplication_Wrapper::instance().request_quit(window);
}

// Copies the keys under the mutex, so callers can walk the list without holding it. The
// environments stay owned by others.
std::vector<Zelk::OS::Environment*> Form::get_environments()
{
    std::vector<Zelk::OS::Environment*> environments;
    EnvironmentRegistry& registry = EnvironmentRegistry::instance();
    Zelk::Threading::Mutex::Guard guard(registry.mutex);
    for (const auto& entry : registry.entries)
        environments.push_back(entry.first);
    return environments;
}

Form* Form::get_running_form(Zelk::OS::Environment& environment)
{
    // No modal form runs: no task of that name.
    if (!environment.has_named_task(FORM_TASK_NAME))
        return nullptr;
    // The task handed out is owned here and deleted on return; the form it points to is not.
    const std::unique_ptr<Zelk::OS::Task> task(environment.get_task(FORM_TASK_NAME));
    if (!task)
        return nullptr;
    auto* form_task = dynamic_cast<FormProcessingTask*>(task.get());
    if (form_task == nullptr)
        throw Zelk::RuntimeError(Zelk::Strings::format(L"Unexpected task type '%ls'.", task->get_type_name().c_str()));
    return form_task->get_form();
}

void Form::request_quit_all()
{
    // The registry's mutex is free again once the list is copied, so forms that leave their
    // environment as a result of these requests don't meet a held lock. Environments without a
    // running form are skipped.
    const std::vector<Zelk::OS::Environment*> environments = get_environments();
    for (auto it = environments.rbegin(); it != environments.rend(); ++it)
        if (Form* form = get_running_form(**it))
            form->request_close();
}

// Turns native events into the form's own. Appearance, backing, form-activation and form-shown
// events are finished here and return; close query, quit, menu update and window activation also
// go on to Window. A new branch must choose between the two, since falling through lets Window act
// on the event as well.
void Form::dispatch_event(MessageEvent& event)
{
    if (event.event_class == Zelk::EC_EVENT_CLASS_FORM && event.event_id == Zelk::EC_EVENT_FORM_CLOSE_QUERY)
    {
        // A veto marks the message handled, which keeps the window handling from closing it.
        if (!query_close())
            event.set_handled();
    }
    else if (event.event_class == Zelk::EC_EVENT_CLASS_FORM && event.event_id == Zelk::EC_EVENT_FORM_QUIT_MODAL)
    {
        // The close query may refuse, and the form is then still modal, so the parent below isn't
        // asked to close. When the run did end, or the form wasn't modal, the quit moves up to the
        // parent, and so on along the chain.
        if (is_modal())
            set_modal_result(MODAL_RESULT_CANCEL);
        if (!is_modal() && m_parent != nullptr && m_parent->owns_handle())
        {
            auto* parent = dynamic_cast<Form*>(m_parent);
            if (parent == nullptr)
                throw Zelk::StateError(Zelk::Strings::format(L"Unexpected parent type '%ls' in form '%ls'.",
                                                             m_parent->get_type_name().c_str(),
                                                             Zelk::describe_object(this).c_str()));
            parent->request_close();
        }
        event.set_handled();
    }
    else if (event.event_class == Zelk::EC_EVENT_CLASS_MENU && event.event_id == Zelk::EC_EVENT_MENU_NEEDS_UPDATE)
    {
        // The event carries the menu that is about to open, so the main menu can tell which of its
        // menus to bring up to date.
        const auto* menu = static_cast<Zelk::NSMenu_Wrapper*>(event.native_event->get_pointer(Zelk::EC_PARAM_SOURCE));
        m_main_menu.on_menu_needs_update(menu);
        event.processed = true;
    }
    else if (event.event_class == Zelk::EC_EVENT_CLASS_WINDOW && event.event_id == Zelk::EC_EVENT_WINDOW_ACTIVATED)
    {
        ControlNotificationEventArgs arguments(this);
        m_activated_event.raise(arguments);
        // The event comes back to this method as a form event, where the children's visibility is
        // updated. The form's handlers therefore run before the children change.
        send_own_event(Zelk::EC_EVENT_FORM_ACTIVATED);
    }
    else if (event.event_class == Zelk::EC_EVENT_CLASS_WINDOW && event.event_id == Zelk::EC_EVENT_WINDOW_DEACTIVATED)
    {
        ControlNotificationEventArgs arguments(this);
        m_deactivated_event.raise(arguments);
        send_own_event(Zelk::EC_EVENT_FORM_DEACTIVATED);
    }
    else if (event.event_class == Zelk::EC_EVENT_CLASS_WINDOW &&
             event.event_id == Zelk::EC_EVENT_WINDOW_APPEARANCE_CHANGED)
    {
        refresh();
        event.processed = true;
        event.set_handled();
        return;
    }
    else if (event.event_class == Zelk::EC_EVENT_CLASS_WINDOW &&
             event.event_id == Zelk::EC_EVENT_WINDOW_BACKING_CHANGED)
    {
        on_scale_changed(1, 1);
        event.processed = true;
        event.set_handled();
        return;
    }
    else if (event.event_class == Zelk::EC_EVENT_CLASS_FORM &&
             (event.event_id == Zelk::EC_EVENT_FORM_ACTIVATED || event.event_id == Zelk::EC_EVENT_FORM_DEACTIVATED))
    {
        const bool shown = event.event_id == Zelk::EC_EVENT_FORM_ACTIVATED;
        // Walks a copy of the list, so that a child which comes or goes during the calls doesn't
        // upset the loop.
        for (ChildControl* child : std::vector<ChildControl*>(get_children()))
            child->apply_visibility(shown);
        event.processed = true;
        event.set_handled();
        return;
    }
    else if (event.event_class == Zelk::EC_EVENT_CLASS_FORM && event.event_id == Zelk::EC_EVENT_FORM_SHOWN)
    {
        ShowHideEvent shown(event, true);
        on_after_show(shown);
        event.processed = true;
        event.set_handled();
        return;
    }
    Window::dispatch_event(event);
}

void Form::send_own_event(std::int32_t id)
{
    // The handler raised just before may have closed the window, in which case there is nothing to
    // send to.
    if (!has_valid_handle())
        return;
    Zelk::NativeEvent record(Zelk::EC_EVENT_CLASS_FORM, id);
    get_handle().get_window()->send_event(record);
}

// Called at the start of both release and dispose. An event missing from this list could still
// reach its handler during the teardown, so a new event of the form must be added here.
void Form::delete_event_handlers()
{
    for (ControlEvent* event :
         {&m_close_query_event, &m_show_event, &m_after_show_event, &m_activated_event, &m_deactivated_event,
          &m_key_down_event, &m_key_up_event, &m_alt_key_down_event, &m_alt_key_up_event, &m_bounds_changed_event,
          &m_layout_changed_event, &m_scale_changed_event})
        event->delete_handler();
}

void Form::set_default_button(PushButton* button)
{
    // Null is allowed and means no default button. A button of another form is refused before
    // anything changes.
    if (button != nullptr && button->get_form() != this)
        throw Zelk::ArgumentError(Zelk::Strings::format(L"Button %ls is not a child of form %ls.",
                                                        Zelk::describe_object(button).c_str(),
                                                        Zelk::describe_object(this).c_str()));
    m_default_button = button;
    m_current_default_button = button != nullptr ? button : m_default_button;
    // Without a default button the window keeps none either: the native default would otherwise still be a
    // button that may be gone.
    if (has_valid_handle())
        get_handle().get_window()->set_default_button(
            m_current_default_button != nullptr ? m_current_default_button->get_handle().get_view() : nullptr);
}

// Drops the pointers to a control that is no longer to be used. The control is compared by address
// alone and not read, and one that isn't a default button changes nothing.
void Form::forget_default_button(const ChildControl* control)
{
    if (m_default_button != nullptr && static_cast<const ChildControl*>(m_default_button) == control)
        m_default_button = nullptr;
    if (m_current_default_button != nullptr && static_cast<const ChildControl*>(m_current_default_button) == control)
        m_current_default_button = nullptr;
}

// Sets the frame so that the client area lands on rect, by adding the present distance between
// frame and client at each edge. With a frame of {100, 100, 500, 400} and a client area of {100,
// 128, 500, 400}, a rect of {200, 200, 600, 500} gives the bounds {200, 172, 600, 500}.
void Form::set_client_rect(const ControlRect& rect)
{
    Zelk::NSWindow_Wrapper* window = get_handle().get_window();
    const ControlRect frame = get_bounds();
    const ControlRect client = rect_from_frame(window->convert_rect_to_screen(window->get_content_frame()));
    set_bounds({rect.left + (frame.left - client.left), rect.top + (frame.top - client.top),
                rect.right + (frame.right - client.right), rect.bottom + (frame.bottom - client.bottom)});
}

bool Form::is_maximized() const
{
    return has_valid_handle() && get_handle().get_window()->is_maximized();
}

ControlRect Form::get_placement() const
{
    const Zelk::WindowPlacement placement = get_handle().get_window()->get_placement();
    // The window gives a corner and a client size, the form edges: corner 10, 20 and size 300 by
    // 200 become {10, 20, 310, 220}. set_placement subtracts them again, so a placement read here
    // can be set back unchanged.
    return {placement.left, placement.top, placement.left + placement.client_width,
            placement.top + placement.client_height};
}

void Form::set_placement(const ControlRect& placement)
{
    get_handle().get_window()->set_placement(
        {placement.left, placement.top, placement.right - placement.left, placement.bottom - placement.top});
}

void Form::set_enabled(bool enabled)
{
    Window::set_enabled(enabled);
    // The menu isn't a child of the window, so it has to follow the enabled state by its own call.
    m_main_menu.set_items_enabled(enabled);
}

// The show event is raised for hiding too, with shown telling which, and before Window does its
// part. The main menu is activated only on showing, and not while a child form's menu stands in
// for it.
void Form::on_show(ShowHideEvent& event)
{
    ShowEventArgs arguments(this, event.shown);
    m_show_event.raise(arguments);
    Window::on_show(event);
    if (!m_menu_replaced && event.shown)
        m_main_menu.activate(true);
}

void Form::on_after_show(ShowHideEvent& event)
{
    ShowEventArgs arguments(this, true);
    m_after_show_event.raise(arguments);
    event.processed = true;
}

// Called with enable false when a modal child starts and true when it ends. The focus is noted
// before Window disables this form, because Qt takes the focus from a disabled widget, and given
// back after it is enabled, because a disabled widget can't take it.
void Form::on_child_modal_state(Window* child, bool enable)
{
    if (!enable)
        note_blocked_focus();
    Window::on_child_modal_state(child, enable);
    if (enable)
        give_back_blocked_focus();
    auto* child_form = dynamic_cast<Form*>(child);
    if (child_form == nullptr)
        throw Zelk::StateError(Zelk::Strings::format(L"Unexpected child window type %ls.",
                                                     child != nullptr ? child->get_type_name().c_str() : L"null"));
    if (enable)
    {
        // Items are enabled again only if they were greyed out for this child; with the flag set,
        // they had been left alone.
        if (!m_menu_replaced)
            m_main_menu.set_items_enabled(true);
        m_menu_replaced = false;
    }
    else if (child_form->get_main_menu().get_item_count() > 0)
    {
        // A child with menu entries of its own brings its menu, so this form's items stay as they
        // are. A child without any leaves this menu in view, and its items must then be greyed
        // out.
        m_menu_replaced = true;
    }
    else
    {
        m_main_menu.set_items_enabled(false);
    }
}

void Form::note_blocked_focus()
{
    // Old notes are wiped first, so that a block with nothing focused doesn't bring back the
    // control of an earlier one. A start of -1 means that no selection was noted.
    m_blocked_control = nullptr;
    m_blocked_view = nullptr;
    m_blocked_selection_start = -1;
    m_blocked_selection_length = 0;
    ChildControl* focused = get_focused_control(false);
    if (focused == nullptr || !focused->has_valid_handle())
        return;
    m_blocked_control = focused;
    // Kept only to compare addresses later, to tell whether a control found at the same address is
    // still the same one.
    m_blocked_view = focused->get_handle().get_view()->get_native_view();
    if (auto* field = qobject_cast<QLineEdit*>(focused->get_handle().get_view()->get_native_view());
        field != nullptr && field->hasSelectedText())
    {
        m_blocked_selection_start = field->selectionStart();
        m_blocked_selection_length = field->selectionLength();
    }
}

void Form::give_back_blocked_focus()
{
    // Moved into locals and cleared at once, so each note is used at most once, even if setting
    // the focus leads back here.
    ChildControl* const blocked = m_blocked_control;
    const void* const view = m_blocked_view;
    m_blocked_control = nullptr;
    m_blocked_view = nullptr;
    // The control may have gone while the child ran: it is found among the living controls by its address alone,
    // and is the same control when its native view is still the one noted.
    if (blocked == nullptr || !is_registered_child(blocked) || !blocked->has_valid_handle() ||
        blocked->get_handle().get_view()->get_native_view() != view)
        return;
    Control* control = blocked;
    // The child's run may have hidden or disabled the control, and it must not get the focus then.
    if (!control->is_visible() || !control->is_enabled())
        return;
    control->set_focus();
    // The selection comes after the focus, because gaining the focus can itself change what a
    // QLineEdit has selected.
    if (auto* field = qobject_cast<QLineEdit*>(control->get_handle().get_view()->get_native_view());
        field != nullptr && m_blocked_selection_start >= 0)
        field->setSelection(static_cast<int>(m_blocked_selection_start), static_cast<int>(m_blocked_selection_length));
}

void Form::dispose()
{
    delete_event_handlers();
    // The application object keeps the callback, but not a pointer to a form that goes.
    Zelk::NSApplication_Wrapper& application = Zelk::NSApplication_Wrapper::instance();
    // Each new form makes itself the callback's user data, so a later form may have taken the
    // place; only this form's own pointer is withdrawn.
    if (application.get_user_data() == this)
        application.set_callback(&Form::on_native_event, nullptr);
    try
    {
        // After a release the environment is already null and this does nothing. If release didn't
        // get that far, the form leaves the count here, and an error doesn't stop the disposal.
        leave_environment(m_environment, false);
    }
    catch (...)
    {
    }
    Control::dispose();
}

ControlStyle Form::get_style() const
{
    ControlStyle style = Window::get_style();
    style.inherits_font = 0;
    return style;
}

// Maps the window's focused native view back to a child control. Null when nothing is focused, or
// when the view belongs to no known control or to one that isn't a child. With only_registered the
// child must also be in the focus order.
ChildControl* Form::get_focused_control(bool only_registered) const
{
    if (!has_valid_handle())
        return nullptr;
    Zelk::ScopedViewWrapper focused = get_handle().get_window()->get_focused_view();
    if (focused.get() == nullptr)
        return nullptr;
    Control* control = find_in_control_map(NativeHandle::of_view(focused.get()));
    if (control == nullptr || !control->is_child_control())
        return nullptr;
    auto* child = static_cast<ChildControl*>(control);
    if (only_registered)
    {
        const auto found = m_focus_order.find(child->get_focus_order());
        // The number alone isn't enough: another control may be registered under it.
        if (found == m_focus_order.end() || found->second != child)
            return nullptr;
    }
    return child;
}

// With orders 1, 2 and 3 and the current control at 2, forward tries 3, then 1, and stops on
// reaching 2 again. Without a registered current control, start is the end of the map, and the
// step count ends the search after each control was tried once.
void Form::focus_next(ChildControl* current, bool forward)
{
    const std::size_t n = m_focus_order.size();
    if (n == 0)
        return;
    using Iterator = std::map<std::uint32_t, ChildControl*>::const_iterator;
    Iterator start = m_focus_order.end();
    if (current != nullptr)
    {
        const auto found = m_focus_order.find(current->get_focus_order());
        if (found != m_focus_order.end() && found->second == current)
            start = found;
    }
    const Iterator first = m_focus_order.begin();
    const Iterator end = m_focus_order.end();
    // Every other registered control once, in turn after (or before) the current one; without a
    // current one, from the first (or the last).
    Iterator position = start;
    for (std::size_t step = 0; step < n; ++step)
    {
        if (forward)
            position = position == end || std::next(position) == end ? first : std::next(position);
        else
            position = position == first || position == end ? std::prev(end) : std::prev(position);
        // Back at the current control: none of the others can take the focus, so it stays where it
        // is.
        if (position == start)
            return;
        ChildControl* candidate = position->second;
        if (candidate->has_valid_handle() && candidate->is_visible() && candidate->is_enabled() &&
            candidate->get_style().tab_stop)
        {
            candidate->set_focus();
            return;
        }
    }
}

void Form::on_child_control_notification(ChildControl* control, std::int32_t code)
{
    using Zelk::Strings::format;
    const std::uint32_t number = control->get_focus_order();
    switch (code)
    {
    case REGISTER_FOCUS_ORDER:
    {
        const auto found = m_focus_order.find(number);
        // Orders are unique within a form and 0 is not a valid one. The same control may register
        // again under its number.
        if (number == 0 || (found != m_focus_order.end() && found->second != control))
            throw Zelk::ArgumentError(format(L"The child control %ls has invalid focus order %u in form %ls.",
                                             Zelk::describe_object(control).c_str(), number,
                                             Zelk::describe_object(this).c_str()));
        m_focus_order[number] = control;
        break;
    }
    case UNREGISTER_FOCUS_ORDER:
    {
        // The lookup uses the control's present number, so a control must unregister before its
        // number changes.
        const auto found = m_focus_order.find(number);
        if (found == m_focus_order.end())
            throw Zelk::StateError(format(L"The child control %ls focus order %u not found in form %ls.",
                                          Zelk::describe_object(control).c_str(), number,
                                          Zelk::describe_object(this).c_str()));
        // Checked before the entry is erased, and without the registered-only test, so that the
        // answer doesn't depend on the map. The focus then moves to the window and doesn't stay on
        // a control that has left the order.
        const bool was_focused = get_focused_control(false) == found->second;
        m_focus_order.erase(found);
        if (was_focused)
            take_focus();
        break;
    }
    case REGISTER_LOCALIZED:
        // The set takes each control once, so a second insertion shows that registering and
        // unregistering are out of step, and it is reported.
        if (!m_localized_controls.insert(control).second)
            throw Zelk::StateError(format(L"Control %ls is already inserted as child localized control of %ls.",
                                          Zelk::describe_object(control).c_str(), Zelk::describe_object(this).c_str()));
        break;
    case UNREGISTER_LOCALIZED:
        if (m_localized_controls.erase(control) == 0)
            throw ControlNotFound(format(L"Control %ls is not a child localized control of %ls.",
                                         Zelk::describe_object(control).c_str(), Zelk::describe_object(this).c_str()));
        break;
    default:
        throw Zelk::ArgumentError(
            format(L"Invalid child control notification %i for form %ls.", code, Zelk::describe_object(this).c_str()));
    }
}

// Puts the focus on the window's own widget, so that no child holds it.
void Form::take_focus()
{
    if (!has_valid_handle())
        return;
    if (QWidget* window = get_handle().get_window()->get_native_window())
        window->setFocus(Qt::OtherFocusReason);
}

void Form::activate_form()
{
    if (!has_valid_handle())
        return;
    if (QWidget* window = get_handle().get_window()->get_native_window())
        window->activateWindow();
}

// The arguments are built on the event itself, and on_key_down looks at its handled mark once the
// handler has run.
void Form::raise_key_event(const ControlEvent& key_event, KeyboardEvent& event)
{
    KeyboardEventArgs arguments(this, event);
    key_event.raise(arguments);
}

void Form::on_key_down(KeyboardEvent& event)
{
    raise_key_event(m_key_down_event, event);
    // Command-W closes a modal form unless the form's own key handler took it: the main window closes a tab with
    // it, and closing the window as well would end the program.
    if (!event.handled && event.key == 'W' && (event.modifiers & MODIFIER_COMMAND) != 0 && is_modal())
    {
        // The close query can refuse here too, but the key is marked handled either way, so it
        // doesn't go on to act as another command.
        set_modal_result(MODAL_RESULT_CANCEL);
        event.set_handled();
    }
    if (event.key == 27 && m_drag_source != nullptr)
    {
        ChildControl* source = m_drag_source;
        // Cleared before the call, so that anything end_drag sets off finds no drag under way and
        // can't end it twice.
        m_drag_source = nullptr;
        source->end_drag();
    }
    Window::on_key_down(event);
}

void Form::on_key_up(KeyboardEvent& event)
{
    raise_key_event(m_key_up_event, event);
    Window::on_key_up(event);
}

void Form::on_sys_key_down(KeyboardEvent& event)
{
    raise_key_event(m_alt_key_down_event, event);
    Window::on_sys_key_down(event);
}

void Form::on_sys_key_up(KeyboardEvent& event)
{
    raise_key_event(m_alt_key_up_event, event);
    Window::on_sys_key_up(event);
}

// A move raises only the bounds event, before Window has done its part. A change of size also
// raises the layout event, and that comes after Window, so its handlers run once the window
// handling is done.
void Form::on_bounds_changed(ResizeMoveEvent& event)
{
    ControlNotificationEventArgs arguments(this);
    m_bounds_changed_event.raise(arguments);
    Window::on_bounds_changed(event);
    if (event.sized)
        m_layout_changed_event.raise(arguments);
}

void Form::on_scale_changed(double scale_x, double scale_y)
{
    ControlNotificationEventArgs arguments(this);
    m_scale_changed_event.raise(arguments);
    Window::on_scale_changed(scale_x, scale_y);
}

// The mark is held by the native window alone: without one, setting it has no effect and
// is_modified answers false.
void Form::set_modified(bool modified)
{
    if (has_valid_handle())
        get_handle().get_window()->set_document_edited(modified);
}

bool Form::is_modified() const
{
    return has_valid_handle() && get_handle().get_window()->is_document_edited();
}

const Zelk::NSCursor_Wrapper* Form::get_declined_cursor() const
{
    // Callers get a cursor or an exception, so they needn't test for null.
    if (m_declined_cursor == nullptr)
        throw Zelk::StateError(Zelk::Strings::format(L"Missing declined cursor in form %p(%ls)",
                                                     static_cast<const void*>(this),
                                                     Zelk::describe_object(this).c_str()));
    return m_declined_cursor;
}

Zelk::NSView_Wrapper* Form::get_capture_view()
{
    CaptureView& view = capture_view();
    // The widget has been destroyed since it was set, so the wrapper is dropped before anyone can
    // use it.
    if (view.wrapper != nullptr && view.widget.isNull())
        view.wrapper = nullptr;
    return view.wrapper;
}

// Replaces the one capture view that all forms share. Null, a control whose handle isn't a view,
// or one without a valid handle clears it, so the old view isn't kept by mistake.
void Form::set_capture_view(Control* control)
{
    CaptureView& view = capture_view();
    if (control == nullptr || control->get_raw_handle().kind != HANDLE_VIEW || !control->has_valid_handle())
    {
        view = CaptureView();
        return;
    }
    view.wrapper = control->get_raw_handle().get_view();
    // Noting the native widget with the wrapper is what lets get_capture_view see later that it
    // has gone.
    view.widget = view.wrapper->get_native_view();
}

void Form::clear_capture_view()
{
    capture_view() = CaptureView();
}

} // namespace Controls
