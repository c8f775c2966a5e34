// A one-line notice strip with a hairline along its bottom: its text dimmed, from the indent on, on the
// window's background. It repaints only when its text or indent changes.
#pragma once

#include "Controls/CustomControl.h"
#include "Controls/Widgets/OwnedFont.h"

#include <string>

namespace Controls
{

class InfoTextLabel : public CustomDrawControl, public virtual Zelk::Features::NonCopyable
{
public:
    explicit InfoTextLabel(Control* parent);
    ~InfoTextLabel() override;

    void dispose() override {}
    void set_text(const std::wstring& text) override;
    std::wstring get_text() const override { return m_text; }
    void set_indent(double indent);
    double get_indent() const { return m_indent; }

    bool on_render(Zelk::GraphicsContext& context, const Region& update_region) override;
    void on_after_render(Zelk::GraphicsContext&, const Region&) override {}

private:
    std::wstring m_text;
    double m_indent = 0.0;
    OwnedFont m_font;
};

} // namespace Controls
