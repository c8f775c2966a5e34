#include "Application/Dialogs/ColorInspectorForm.h"

#include "Application/Services/BuildInfo.h"
#include "Application/Services/ServicesHost.h"

#include "Controls/Widgets/ColorControl.h"
#include "Controls/Widgets/Label.h"
#include "Controls/Widgets/Panel.h"

#include "Zelk_Core/Exception.h"
#include "Zelk_Core/Strings.h"

#include <algorithm>
#include <cmath>
#include <limits>

namespace PVN
{

namespace
{

constexpr double CLIENT_WIDTH = 180;
constexpr double CLIENT_HEIGHT = 73;
constexpr std::uint32_t INSPECTOR_STYLE = 0x1F0;

// 0.1 to the seventh power by squaring: a little above the double nearest 1e-7, so that value is written
// in the scientific form too.
double small_threshold()
{
    double result = 1.0;
    double base = 0.1;
    for (unsigned exponent = 7; exponent != 0; exponent >>= 1)
    {
        if ((exponent & 1) != 0)
            result *= base;
        base *= base;
    }
    return result;
}

const double SMALL_THRESHOLD = small_threshold();

// "1.235E+05" as "1.235" + replacement + "5": the "E", its sign and the exponent's leading zeros go.
std::wstring scientific(double value, const wchar_t* replacement)
{
    std::wstring text = Zelk::Strings::format(Zelk::Strings::format(L"%%.%uE", 3u).c_str(), value);
    const std::size_t e = text.find(L'E');
    if (e == std::wstring::npos)
        return text;
    std::size_t end = e + 2;
    while (end + 1 < text.size() && text[end] == L'0')
        ++end;
    return text.substr(0, e) + replacement + text.substr(end);
}

} // namespace

ColorInspectorForm::ColorInspectorForm(Controls::Control* parent)
{
    m_form = std::make_unique<Controls::Form>(&ServicesHost::get().get_environment(), INSPECTOR_STYLE, parent);
    try
    {
        Controls::FontInfo font;
        font.face = Controls::get_default_font_name();
        font.size = 14;
        m_form->set_font(font);
        m_form->set_text(get_product_name());
        m_form->set_client_rect({0, 0, CLIENT_WIDTH, CLIENT_HEIGHT});

        m_panel = new Controls::Panel(m_form.get(), Controls::PANEL_PLAIN);
        m_panel->set_bounds({0, 0, CLIENT_WIDTH, CLIENT_HEIGHT});
        m_panel->set_anchors(15);
        m_panel->set_visible(true);

        m_swatch = new Controls::ColorControl(m_panel, true, true);
        const auto bitmaps = ServicesHost::get().get_control_bitmaps();
        Controls::Utils::SwatchMarkers markers;
        std::copy(bitmaps.begin(), bitmaps.end(), markers.markers);
        m_swatch->set_swatch_parameters(markers);
        m_swatch->set_bounds({10, 10, 10 + 38, 10 + 19});
        m_swatch->set_visible(true);

        const wchar_t* names[4] = {L"R:", L"G:", L"B:", L"A:"};
        for (int row = 0; row < 4; ++row)
        {
            const double top = 7 + 15 * row;
            m_names[row] = new Controls::Label(m_panel);
            m_names[row]->set_text(names[row]);
            m_names[row]->set_alignment(2);
            m_names[row]->set_bounds({53, top, 53 + 15, top + 15});
            m_names[row]->set_visible(true);
            m_values[row] = new Controls::Label(m_panel);
            m_values[row]->set_auto_size(true);
            m_values[row]->set_bounds({73, top, 73 + 80, top + 15});
            m_values[row]->set_visible(true);
        }
        set_color(nullptr);
        m_form->set_client_rect({0, 0, CLIENT_WIDTH, CLIENT_HEIGHT});
    }
    catch (...)
    {
        m_form->release();
        throw;
    }
}

ColorInspectorForm::~ColorInspectorForm()
{
    prepare_destruction();
}

void ColorInspectorForm::release()
{
    Zelk::DeferredException deferred;
    deferred.run([this] { m_form->release(); });
    Zelk::Object::release();
    deferred.raise_if_any();
}

void ColorInspectorForm::set_color(const double* color)
{
    if (color != nullptr)
    {
        std::copy(color, color + 4, m_color);
        m_has_color = true;
        m_swatch->set_color(Controls::RealColor{m_color[0], m_color[1], m_color[2], m_color[3]});
        m_swatch->set_enabled(true);
        for (int component = 0; component < 4; ++component)
            m_values[component]->set_text(format_value(m_color[component]));
        return;
    }
    m_has_color = false;
    m_swatch->set_enabled(false);
    for (Controls::Label* value : m_values)
        value->set_text(L"N/A");
}

bool ColorInspectorForm::get_color(double (&color)[4])
{
    if (!m_has_color)
        return false;
    std::copy(m_color, m_color + 4, color);
    return true;
}

void ColorInspectorForm::show()
{
    m_form->show_modeless(Controls::SHOW_NO_ACTIVATE);
}

void ColorInspectorForm::hide()
{
    if (m_form->is_visible())
        m_form->hide_modeless();
}

bool ColorInspectorForm::is_visible() const
{
    return m_form->is_visible();
}

void ColorInspectorForm::bring_to_front()
{
    m_form->bring_to_front();
}

Controls::ControlRect ColorInspectorForm::get_frame()
{
    return m_form->get_bounds();
}

void ColorInspectorForm::set_frame(const Controls::ControlRect& frame)
{
    m_form->set_bounds(frame);
}

std::wstring ColorInspectorForm::format_value(double value)
{
    if (value == std::numeric_limits<double>::infinity())
        return L"Infinity";
    const std::wstring fixed = Zelk::Strings::format(Zelk::Strings::format(L"%%.%uf", 7u).c_str(), value);
    if ((value >= 0 && fixed.size() > 12) || (value < 0 && fixed.size() > 13))
        return scientific(value, L" * 10^");
    if (value != 0 && std::fabs(value) < SMALL_THRESHOLD)
        return scientific(value, L" * 10^-");
    const std::size_t point = fixed.find(L'.');
    if (point == std::wstring::npos)
        return fixed;
    std::size_t end = fixed.find_last_not_of(L'0');
    if (end == point)
        --end;
    return fixed.substr(0, end + 1);
}

} // namespace PVN
