// The messages of the editor's message log, oldest first: errors and notices of rendering and loading, each
// with the component it is about and a script line. Messages stay until the log is cleared or released.
#pragma once

#include "Zelk_Core/Object.h"

#include <cstdint>
#include <string>
#include <vector>

namespace PVN
{

class MessageLog : public Zelk::Object, public virtual Zelk::Features::NonCopyable
{
public:
    static constexpr std::int32_t NOTICE = 0;
    static constexpr std::int32_t ERROR = 1;

    void release() override;
    void dispose() override {}

    void append(const std::wstring& text, std::int32_t kind, const std::wstring& component, std::int32_t line);
    // ArgumentError "Invalid message index %i in MessageLog" outside 0 .. count - 1.
    const std::wstring& get_text(std::int32_t index) const;
    std::int32_t get_kind(std::int32_t index) const;
    const std::wstring& get_component_name(std::int32_t index) const;
    std::int32_t get_line(std::int32_t index) const;
    std::int32_t get_count() const { return static_cast<std::int32_t>(m_messages.size()); }
    void clear();

private:
    struct Message
    {
        std::wstring text;
        std::int32_t kind = NOTICE;
        std::wstring component;
        std::int32_t line = -1;
    };
    const Message& at(std::int32_t index) const;

    std::vector<Message> m_messages;
};

} // namespace PVN
