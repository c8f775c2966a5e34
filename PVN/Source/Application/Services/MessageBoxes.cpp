#include "Application/Services/MessageBoxes.h"

#include "Application/Services/BuildInfo.h"

#include "PVNCommon/MessageBox.h"

namespace PVN
{

namespace
{

// The parent of the alert in progress; message boxes are shown on the user-interface thread only.
Controls::NativeHandle& current_parent()
{
    static Controls::NativeHandle parent;
    return parent;
}

class ParentScope
{
public:
    explicit ParentScope(const Controls::NativeHandle& parent) : m_previous(current_parent())
    {
        current_parent() = parent;
    }
    ~ParentScope() { current_parent() = m_previous; }
    ParentScope(const ParentScope&) = delete;
    ParentScope& operator=(const ParentScope&) = delete;

private:
    Controls::NativeHandle m_previous;
};

} // namespace

std::uint32_t show_message_box(const Controls::NativeHandle& parent, const std::wstring& message,
                               std::uint32_t button_set, std::int32_t icon_kind, std::int32_t flags,
                               std::int32_t default_button)
{
    return show_message_box_titled(parent, message, get_product_name(), button_set, icon_kind, flags, default_button);
}

std::uint32_t show_message_box_titled(const Controls::NativeHandle& parent, const std::wstring& message,
                                      const std::wstring& title, std::uint32_t button_set, std::int32_t icon_kind,
                                      std::int32_t flags, std::int32_t default_button)
{
    Controls::NativeHandle owner;
    if (parent.kind != Controls::HANDLE_NONE)
    {
        parent.check_type(Controls::HANDLE_WINDOW);
        owner = parent;
    }
    ParentScope scope(owner);
    return PVNCommon::message_box(nullptr, message.c_str(), title.c_str(), button_set, icon_kind, flags,
                                  default_button);
}

const Controls::NativeHandle& get_message_box_parent()
{
    return current_parent();
}

} // namespace PVN
