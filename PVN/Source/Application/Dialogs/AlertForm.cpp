#include "Application/Dialogs/AlertForm.h"

#include "Application/Dialogs/DialogLayout.h"
#include "Application/Dialogs/MessageTextArea.h"
#include "Application/Dialogs/ModalForm.h"
#include "Application/Services/BuildInfo.h"

#include "Controls/DrawingOperations.h"
#include "Controls/OwnerDrawControl.h"
#include "Controls/TextDrawing.h"
#include "Controls/Widgets/Label.h"
#include "Controls/Widgets/Panel.h"
#include "Controls/Widgets/PushButton.h"

#include "Zelk_Core/Exception.h"
#include "Zelk_UI/Path.h"

#include <algorithm>

namespace PVN
{

namespace
{

constexpr double WIDTH = 440;
constexpr double MARGIN = 16;
constexpr double MARK_SIZE = 36;
constexpr double TEXT_LEFT = 20 + MARK_SIZE + 16;
constexpr double TEXT_WIDTH = WIDTH - TEXT_LEFT - 20;
constexpr double MAX_MESSAGE_HEIGHT = 240;
constexpr double BUTTON_GAP = 8;
constexpr std::int32_t BOLD = 1;

double button_width(const Controls::Control& parent, const std::wstring& caption)
{
    const Controls::Utils::WindowDrawContext context(parent.get_handle());
    Zelk::NativeFont* font = parent.get_font();
    const double text = font != nullptr
                            ? Controls::Utils::get_text_width(caption, context.get_context(), *font).get_value()
                            : 8.0 * static_cast<double>(caption.size());
    return std::max(DialogLayout::BUTTON_WIDTH, text + 28);
}

} // namespace

std::size_t AlertForm::get_escape_button(const PVNCommon::MessageBoxRequest& request)
{
    for (const std::uint32_t safest : {PVNCommon::MESSAGE_RESULT_CANCEL, PVNCommon::MESSAGE_RESULT_NO})
        for (std::size_t index = 0; index < request.buttons.size(); ++index)
            if (request.buttons[index].result == safest)
                return index;
    if (request.default_button >= 0 && request.buttons.size() == 1)
        return 0;
    return request.buttons.empty() ? 0 : request.buttons.size() - 1;
}

AlertForm::AlertForm(Zelk::OS::Environment& environment, Controls::Control* parent,
                     const PVNCommon::MessageBoxRequest& request)
    : m_request(request)
{
    m_form = std::make_unique<Controls::Form>(&environment, Controls::FORM_CLOSABLE, parent);
    try
    {
        Controls::FontInfo font;
        font.face = Controls::get_default_font_name();
        font.size = 14;
        m_form->set_font(font);
        m_form->set_text(get_product_name());
        m_form->set_client_rect({0, 0, WIDTH, 200});
        Controls::Panel* panel = DialogLayout::create_client_panel(*m_form, WIDTH, 200);

        auto* mark = new Controls::OwnerDrawControl(panel);
        mark->set_bounds({20, 20, 20 + MARK_SIZE, 20 + MARK_SIZE});
        mark->paint_event.set_handler(Zelk::Events::make_invoke_adapter(this, &AlertForm::on_paint_mark));
        mark->set_visible(true);

        double top = 18;
        if (!m_request.headline.empty())
        {
            auto* headline = new Controls::Label(panel);
            Controls::FontInfo bold = font;
            bold.style = BOLD;
            headline->set_font(bold);
            headline->set_word_wrap(true);
            headline->set_text(m_request.headline);
            headline->set_auto_size(true);
            headline->set_bounds({TEXT_LEFT, top, TEXT_LEFT + TEXT_WIDTH, top + 18});
            headline->set_visible(true);
            top = headline->get_bounds().bottom + 8;
        }
        const double message_height = std::min(
            std::max(MessageTextArea::measure(*m_form, m_request.message, TEXT_WIDTH), 16.0), MAX_MESSAGE_HEIGHT);
        m_text = std::make_unique<MessageTextArea>(
            panel, Controls::ControlRect{TEXT_LEFT, top, TEXT_LEFT + TEXT_WIDTH, top + message_height});
        m_text->set_text(m_request.message);

        const double row = std::max(top + message_height, 20 + MARK_SIZE) + 20;
        double right = WIDTH - MARGIN;
        for (std::size_t index = 0; index < m_request.buttons.size(); ++index)
        {
            const std::wstring& caption = m_request.buttons[index].title;
            const double width = button_width(*panel, caption);
            Controls::PushButton* button = DialogLayout::create_button(
                panel, caption, {right - width, row, right, row + DialogLayout::BUTTON_HEIGHT},
                static_cast<std::uint32_t>(index + 1));
            button->click_event.set_handler(Zelk::Events::make_invoke_adapter(this, &AlertForm::on_button));
            m_buttons.push_back(button);
            right -= width + BUTTON_GAP;
        }
        if (m_request.default_button >= 0 && static_cast<std::size_t>(m_request.default_button) < m_buttons.size())
            m_form->set_default_button(m_buttons[static_cast<std::size_t>(m_request.default_button)]);
        m_form->m_key_down_event.set_handler(Zelk::Events::make_invoke_adapter(this, &AlertForm::on_key));
        const double height = row + DialogLayout::BUTTON_HEIGHT + MARGIN;
        // The client panel follows the window's size.
        m_form->set_client_rect({0, 0, WIDTH, height});
        m_form->center(parent != nullptr);
    }
    catch (...)
    {
        m_form->release();
        throw;
    }
}

AlertForm::~AlertForm()
{
    prepare_destruction();
}

void AlertForm::release()
{
    DialogLayout::release_form(m_form.get(), [this] { Zelk::Object::release(); });
}

std::size_t AlertForm::execute()
{
    m_answered = false;
    m_form->show_modal(Controls::SHOW_NORMAL);
    return m_answered ? m_chosen : get_escape_button(m_request);
}

void AlertForm::on_button(const Controls::ControlNotificationEventArgs& arguments)
{
    const auto found = std::find(m_buttons.begin(), m_buttons.end(), arguments.sender);
    if (found == m_buttons.end())
        return;
    m_chosen = static_cast<std::size_t>(found - m_buttons.begin());
    m_answered = true;
    m_form->set_modal_result(ModalForm::RESULT_OK);
}

void AlertForm::on_key(const Controls::KeyboardEventArgs& arguments)
{
    if (!DialogLayout::is_plain_escape(arguments))
        return;
    m_chosen = get_escape_button(m_request);
    m_answered = true;
    m_form->set_modal_result(ModalForm::RESULT_CANCEL);
}

void AlertForm::on_paint_mark(const Controls::PaintEventArgs& arguments)
{
    const bool caution = m_request.icon == PVNCommon::MessageBoxIcon::caution;
    const Controls::RGBColor fill = caution ? Controls::RGBColor{232, 160, 24} : Controls::RGBColor{52, 112, 204};
    Controls::Utils::fill_path(*arguments.context, Zelk::NativePath::ellipse({1, 1, MARK_SIZE - 2, MARK_SIZE - 2}),
                               fill);
    Zelk::NativeFont* font = arguments.sender->get_font();
    if (font == nullptr)
        return;
    Controls::FontInfo info = Controls::FontInfo::from_font(font);
    info.size = 24;
    info.style = BOLD;
    Zelk::NativeFont* mark_font = info.create_font();
    try
    {
        Controls::Utils::draw_text(*arguments.context, caution ? L"!" : L"i", {0, 0, MARK_SIZE, MARK_SIZE}, *mark_font,
                                   {255, 255, 255},
                                   Controls::TF_CENTER | Controls::TF_VCENTER | Controls::TF_SINGLE_LINE);
    }
    catch (...)
    {
        Controls::free_font(mark_font);
        throw;
    }
    Controls::free_font(mark_font);
}

} // namespace PVN
