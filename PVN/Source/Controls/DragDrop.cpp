// The control side of drag and drop: drag-over queries and drops between controls of one window,
// the hit test that finds a drop target, and files dropped from the system.
#include "Controls/ChildControl.h"
#include "Controls/Control.h"
#include "Controls/Form.h"
#include "Zelk_Core/Strings.h"
#include <QWidget>
#include "Zelk_UI_Qt/NSView_Wrapper.h"
#include "Zelk_UI_Qt/NSWindow_Wrapper.h"

namespace Controls
{

std::int32_t Control::query_drag_over(Control* target, Zelk::Object* source, const Zelk::NativePoint& point,
                                      const std::uint32_t* modifiers)
{
    if (!target->m_drag_over_query_event.can_raise())
        return DRAG_DECLINED;
    DragOverQueryEventArgs arguments(target, source, point, modifiers);
    target->m_drag_over_query_event.raise(arguments);
    return arguments.effect;
}

void Control::perform_drop(Control* target, Zelk::Object* source, const Zelk::NativePoint& point,
                           const Zelk::NativePoint& start_point, const std::uint32_t* modifiers)
{
    if (query_drag_over(target, source, point, modifiers) == DRAG_DECLINED)
        throw Zelk::StateError(
            Zelk::Strings::format(L"Cannot perform drop operation because of drop source %ls could not be accepted.",
                                  Zelk::describe_object(source).c_str()));
    DropEventArgs arguments(target, source, point, start_point, modifiers);
    target->m_drop_event.raise(arguments);
}

Control* Control::control_at_point(Control* control, const Zelk::NativePoint& point)
{
    Zelk::NativePoint in_window = point;
    Zelk::ScopedViewWrapper content(nullptr, false);
    if (control->is_child_control())
    {
        in_window = control->get_handle().get_view()->convert_point_to(point, nullptr);
        content = static_cast<ChildControl*>(control)->get_form()->get_handle().get_window()->get_content_view();
    }
    else
    {
        content = control->get_handle().get_window()->get_content_view();
    }
    if (content.get() == nullptr)
        return nullptr;
    Zelk::ScopedViewWrapper hit = content->get_wrapper_at(in_window);
    if (hit.get() == nullptr)
        return nullptr;
    return find_in_control_map(NativeHandle::of_view(hit.get()));
}

void Control::register_for_file_drop(const std::vector<std::wstring>& endings)
{
    if (m_drop_registered)
        throw Zelk::StateError(L"Controls is already registered for drag and drop operations.");
    const bool view =
        m_handle.kind == HANDLE_VIEW && m_handle.native != nullptr && Zelk::NSView_Wrapper::is_view(m_handle.native);
    const bool window = m_handle.kind == HANDLE_WINDOW && m_handle.native != nullptr &&
                        Zelk::NSWindow_Wrapper::is_window(m_handle.native);
    if (!view && !window)
        throw Zelk::StateError(L"Cannot register for drag and drop operations not assigned handle");
    if (view)
        m_handle.get_view()->set_drop_extensions(endings);
    else
        m_handle.get_window()->set_drop_extensions(endings);
    m_drop_registered = true;
}

void Control::dispatch_system_drop(MessageEvent& event)
{
    std::vector<std::wstring> paths;
    if (const Zelk::NativeStringArrayRef files = event.native_event->get_array(Zelk::EC_PARAM_FILES))
        for (const std::u16string& file : *files)
            paths.push_back(Zelk::Strings::from_utf16(file));
    SystemDropEventArgs arguments(this, std::move(paths));
    m_system_drop_event.raise(arguments);
    event.set_handled();
}

} // namespace Controls
