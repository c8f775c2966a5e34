#include "Application/Dialogs/FileProcessingForm.h"

#include "Application/Dialogs/DialogLayout.h"
#include "Application/Startup/BuildInfo.h"

#include "Controls/Label.h"
#include "Controls/PushButton.h"
#include "Controls/Widgets/Panel.h"
#include "Controls/Widgets/ProgressBar.h"


#include <cmath>

namespace PVN
{

namespace
{

constexpr double WIDTH = 380;
constexpr double HEIGHT = 104;

} // namespace

FileProcessingForm::FileProcessingForm(Controls::Control* parent)
{
    m_form = DialogLayout::create_form(parent, WIDTH, HEIGHT);
    try
    {
        m_form->set_text(get_product_name());
        Controls::Panel* panel = DialogLayout::create_client_panel(*m_form, WIDTH, HEIGHT);
        m_text = new Controls::Label(panel);
        m_text->set_bounds({16, 16, WIDTH - 16, 34});
        m_text->set_visible(true);
        m_progress = new Controls::ProgressBar(panel);
        m_progress->set_bounds({16, 40, WIDTH - 16, 60});
        m_progress->set_range(0, 1000);
        m_progress->set_visible(true);
        const double left = WIDTH - 10 - DialogLayout::BUTTON_WIDTH;
        Controls::PushButton* cancel = DialogLayout::create_button(
            panel, L"Cancel", {left, 70, left + DialogLayout::BUTTON_WIDTH, 70 + DialogLayout::BUTTON_HEIGHT}, 1);
        cancel->click_event.set_handler(Zelk::Events::make_invoke_adapter(this, &FileProcessingForm::on_cancel));
        m_form->m_key_down_event.set_handler(Zelk::Events::make_invoke_adapter(this, &FileProcessingForm::on_key));
        DialogLayout::finish_form(*m_form, WIDTH, HEIGHT);
    }
    catch (...)
    {
        m_form->release();
        throw;
    }
}

FileProcessingForm::~FileProcessingForm()
{
    prepare_destruction();
}

void FileProcessingForm::release()
{
    DialogLayout::release_form(m_form.get(), [this] { Zelk::Object::release(); });
}

void FileProcessingForm::run(const std::wstring& text)
{
    m_form->set_text(get_product_name());
    m_text->set_text(text);
    m_cancelled = false;
    set_progress(0, 0);
    m_form->center(true);
    if (m_form->show_modal(Controls::SHOW_NORMAL) != 1)
        m_cancelled = true;
}

void FileProcessingForm::complete()
{
    m_cancelled = false;
    m_form->set_modal_result(1);
}

void FileProcessingForm::abort()
{
    m_cancelled = true;
    m_form->set_modal_result(2);
}

void FileProcessingForm::set_progress(std::uint32_t done, std::uint32_t total)
{
    m_position = total == 0 ? static_cast<std::int32_t>(done)
                            : static_cast<std::int32_t>(std::lround(static_cast<double>(done) / total * 1000.0));
    m_progress->set_position(static_cast<std::uint32_t>(m_position > 1000 ? 1000 : m_position));
}

void FileProcessingForm::cancel()
{
    m_cancelled = true;
    m_form->set_modal_result(2);
}

void FileProcessingForm::on_cancel(Controls::ControlNotificationEventArgs&)
{
    cancel();
}

void FileProcessingForm::on_key(Controls::KeyboardEventArgs& arguments)
{
    if (DialogLayout::is_plain_escape(arguments))
        cancel();
}

} // namespace PVN
