#include "Application/Dialogs/AboutPanel.h"

#include "Controls/Widgets/Label.h"

namespace PVN
{

namespace
{

Controls::Label* add_label(Controls::Control* parent, const Controls::ControlRect& bounds, std::int32_t style,
                           double size)
{
    auto* label = new Controls::Label(parent);
    Controls::FontInfo font;
    font.size = size;
    font.style = style;
    label->set_font(font);
    label->set_word_wrap(true);
    label->set_bounds(bounds);
    label->set_anchors(7);
    label->set_visible(false);
    return label;
}

} // namespace

AboutPanel::AboutPanel(Controls::Control* parent) : Controls::Panel(parent, Controls::PANEL_SOFT_FRAME)
{
    set_visible(true);
}

void AboutPanel::show_empty()
{
    show(L"", L"", L"");
}

void AboutPanel::show_update(const std::wstring& name, const std::wstring& author, const std::wstring& description,
                             const std::wstring& notes, bool presets_warning)
{
    std::wstring body = description;
    if (!notes.empty())
        body += L"\n\nWhat is new in this version:\n" + notes;
    if (presets_warning)
        body += L"\n\nThe presets you saved for this filter are kept, but they may look different after the update.";
    show(name, author, body);
}

void AboutPanel::show_needs_newer_program(const std::wstring& name, const std::wstring& author)
{
    show(name, author, L"This update requires a newer version of Parvane.");
}

const std::wstring& AboutPanel::get_shown_name() const
{
    return m_shown_name;
}

const std::wstring& AboutPanel::get_shown_body() const
{
    return m_shown_body;
}

void AboutPanel::show(const std::wstring& name, const std::wstring& author, const std::wstring& body)
{
    if (m_text == nullptr)
    {
        // Built on first use: the panel's client size is known once it is placed.
        const Controls::ControlRect client = get_client_rect();
        m_text = new Controls::Panel(this, Controls::PANEL_PLAIN);
        m_text->set_bounds({0, 0, client.width(), client.height()});
        m_text->set_anchors(15);
        m_text->set_visible(true);
        const double right = client.width() - 10;
        m_name = add_label(m_text, {10, 10, right, 30}, 1, 16);
        m_author = add_label(m_text, {10, 32, right, 50}, 0, 12);
        m_body = add_label(m_text, {10, 60, right, client.height() - 10}, 0, 13);
    }
    m_shown_name = name;
    m_shown_body = body;
    m_name->set_text(name);
    m_author->set_text(author.empty() ? std::wstring() : L"by " + author);
    m_body->set_text(body);
    m_name->set_visible(!name.empty());
    m_author->set_visible(!author.empty());
    m_body->set_visible(!body.empty());
}

} // namespace PVN
