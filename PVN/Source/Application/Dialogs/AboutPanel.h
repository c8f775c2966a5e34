// A filter's information beside a list: its name, author and description, or the notes of an update. Stands
// in for the library's filter information panel until that panel exists: plain labels, no rating or preview.
#pragma once

#include "Controls/Widgets/Panel.h"

#include <string>

namespace Controls
{
class Label;
}

namespace PVN
{

class AboutPanel : public Controls::Panel
{
public:
    explicit AboutPanel(Controls::Control* parent);

    // The control the texts are on; callers may place their own labels on it.
    Controls::Panel& get_text_control() { return *m_text; }

    void show_empty();
    // A filter update: the description, then the notes of the update and, when asked, a warning that the
    // update may change the presets of the installed filter.
    void show_update(const std::wstring& name, const std::wstring& author, const std::wstring& description,
                     const std::wstring& notes, bool presets_warning);
    // An update that this version of the program cannot install.
    void show_needs_newer_program(const std::wstring& name, const std::wstring& author);

    const std::wstring& get_shown_name() const;
    const std::wstring& get_shown_body() const;

private:
    void show(const std::wstring& name, const std::wstring& author, const std::wstring& body);

    Controls::Panel* m_text = nullptr;
    Controls::Label* m_name = nullptr;
    Controls::Label* m_author = nullptr;
    Controls::Label* m_body = nullptr;
    std::wstring m_shown_name;
    std::wstring m_shown_body;
};

} // namespace PVN
