#include "Application/Editor/MessageLog.h"

#include "Zelk_Core/Exception.h"
#include "Zelk_Core/Strings.h"

namespace PVN
{

void MessageLog::release()
{
    clear();
    Zelk::Object::release();
}

void MessageLog::append(const std::wstring& text, std::int32_t kind, const std::wstring& component, std::int32_t line)
{
    m_messages.push_back(Message{text, kind, component, line});
}

const MessageLog::Message& MessageLog::at(std::int32_t index) const
{
    if (index < 0 || static_cast<std::size_t>(index) >= m_messages.size())
        throw Zelk::ArgumentError(Zelk::Strings::format(L"Invalid message index %i in MessageLog", index));
    return m_messages[static_cast<std::size_t>(index)];
}

const std::wstring& MessageLog::get_text(std::int32_t index) const
{
    return at(index).text;
}
std::int32_t MessageLog::get_kind(std::int32_t index) const
{
    return at(index).kind;
}
const std::wstring& MessageLog::get_component_name(std::int32_t index) const
{
    return at(index).component;
}
std::int32_t MessageLog::get_line(std::int32_t index) const
{
    return at(index).line;
}

void MessageLog::clear()
{
    m_messages.clear();
}

} // namespace PVN
