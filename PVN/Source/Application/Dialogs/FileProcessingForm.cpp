#include "Application/Dialogs/FileProcessingForm.h"

#include "Application/Dialogs/DialogLayout.h"
#include "Application/Dialogs/ModalForm.h"
#include "Application/Services/BuildInfo.h"

#include "Controls/Widgets/Label.h"
#include "Controls/Widgets/ProgressBar.h"
#include "Controls/Widgets/PushButton.h"

#include "Zelk_Core/Math.h"

namespace PVN
{

namespace
{

constexpr double WIDTH = 359;
constexpr double HEIGHT = 67;
constexpr std::int32_t BAR_UNITS = 1000;

} // namespace

FileProcessingForm::FileProcessingForm(Controls::Control* parent)
{
    m_form = DialogLayout::create_form(parent, WIDTH, HEIGHT, 0);
    try
    {
        m_form->m_key_down_event.set_handler(Zelk::Events::make_invoke_adapter(this, &FileProcessingForm::on_key));
        m_progress = new Controls::ProgressBar(m_form.get());
        m_progress->set_bounds({17, 31, 258, 48});
        m_progress->set_range(0, 100);
        m_progress->set_visible(true);
        m_text = new Controls::Label(m_form.get());
        m_text->set_bounds({17, 13, 17, 27});
        m_text->set_auto_size(true);
        m_text->set_visible(true);
        m_cancel = DialogLayout::create_button(m_form.get(), L"Cancel", {268, 27, 343, 51}, 1);
        m_cancel->click_event.set_handler(Zelk::Events::make_invoke_adapter(this, &FileProcessingForm::on_cancel));
        DialogLayout::finish_form(*m_form, WIDTH, HEIGHT);
    }
    catch (...)
    {
        m_form->release();
        throw;
    }
}

std::unique_ptr<ProgressWindow> FileProcessingForm::make_window(Controls::Control* parent)
{
    return std::make_unique<FileProcessingForm>(parent);
}

FileProcessingForm::~FileProcessingForm()
{
    prepare_destruction();
}

void FileProcessingForm::release()
{
    DialogLayout::release_form(m_form.get(), [this] { Zelk::Object::release(); });
}

std::int32_t FileProcessingForm::run_modal(const std::wstring& title, const std::wstring& text)
{
    m_form->set_text(title);
    m_text->set_text(text);
    m_cancelled = false;
    m_form->center(false);
    // An exception from the run leaves the flag as the run's start set it.
    const std::int32_t result = m_form->show_modal(Controls::SHOW_NORMAL);
    m_cancelled = result != ModalForm::RESULT_OK;
    return result;
}

std::int32_t FileProcessingForm::execute(const std::wstring& text)
{
    return run_modal(get_product_name(), text);
}

void FileProcessingForm::execute_changing_location()
{
    m_progress->set_position(0);
    execute_kind(ProgressKind::change_location);
}

void FileProcessingForm::execute_adding_location()
{
    m_progress->set_position(0);
    execute_kind(ProgressKind::add_location);
}

void FileProcessingForm::execute_rendering(std::uint32_t initial_percentage)
{
    m_cancel->set_visible(true);
    set_progress(initial_percentage, 100);
    execute_kind(ProgressKind::rendering);
}

bool FileProcessingForm::execute_hdri_import()
{
    m_cancel->set_visible(true);
    m_progress->set_position(0);
    return run_modal(L"HDRI Import", ProgressOperationTexts::of(ProgressKind::hdri_import).status) ==
           ModalForm::RESULT_OK;
}

void FileProcessingForm::complete()
{
    m_form->set_modal_result(ModalForm::RESULT_OK);
    m_cancelled = false;
}

void FileProcessingForm::cancel()
{
    m_form->set_modal_result(ModalForm::RESULT_CANCEL);
    m_cancelled = true;
}

void FileProcessingForm::set_progress(std::uint32_t done, std::uint32_t total)
{
    std::int32_t minimum = 0;
    std::int32_t maximum = 0;
    m_progress->get_range(minimum, maximum);
    if (maximum != BAR_UNITS)
        m_progress->set_range(0, BAR_UNITS);
    const std::int32_t position =
        total == 0 ? static_cast<std::int32_t>(done)
                   : Zelk::Math::round_to_int(static_cast<double>(done) / static_cast<double>(total) * BAR_UNITS);
    m_progress->set_position(static_cast<std::uint32_t>(position < 0 ? 0 : position));
    m_progress->invalidate();
}

void FileProcessingForm::set_loading_progress(std::uint32_t done, std::uint32_t total, const std::wstring& file_name)
{
    set_progress(done, total);
    m_text->set_text(L"Loading image: " + file_name);
}

void FileProcessingForm::set_status_text(const std::wstring& text)
{
    m_text->set_text(text);
}

std::int32_t FileProcessingForm::get_position() const
{
    return m_progress->get_position();
}

std::wstring FileProcessingForm::get_status_text() const
{
    return m_text->get_text();
}

// Cancel and Escape end the run; the run's end sets the cancelled flag, which the worker reads at its next step.
void FileProcessingForm::on_cancel(const Controls::ControlNotificationEventArgs&)
{
    m_form->set_modal_result(ModalForm::RESULT_CANCEL);
}

void FileProcessingForm::on_key(const Controls::KeyboardEventArgs& arguments)
{
    if (DialogLayout::is_plain_escape(arguments) && m_cancel->is_enabled())
        m_form->set_modal_result(ModalForm::RESULT_CANCEL);
}

} // namespace PVN
