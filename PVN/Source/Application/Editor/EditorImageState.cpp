#include "Application/Editor/EditorImageState.h"

#include "Application/Browser/BrowserOperationHost.h"
#include "Application/Browser/OperationHandlerSet.h"
#include "Application/Dialogs/FileProcessingForm.h"
#include "Application/Notify/NotifyManager.h"

#include "Controls/Control.h"
#include "Controls/Widgets/ScriptBasedControl.h"

namespace PVN
{

EditorImageState::EditorImageState(Zelk::OS::Environment& environment) : m_environment(environment)
{
    using Methods = OperationHandlerSet::Methods<EditorImageState>;
    m_save_handlers = std::make_unique<OperationHandlerSet>(
        this, Methods{&EditorImageState::on_file_processing_progress, &EditorImageState::on_file_processing_error,
                      &EditorImageState::on_file_processing_complete, &EditorImageState::on_file_processing_form_show,
                      &EditorImageState::on_file_processing_canceled});
    m_loading_handlers = std::make_unique<OperationHandlerSet>(
        this, Methods{&EditorImageState::on_image_loading_process, &EditorImageState::on_image_loading_error,
                      &EditorImageState::on_image_loading_complete, &EditorImageState::on_image_loading_show_form,
                      &EditorImageState::on_image_loading_canceled});
}

EditorImageState::~EditorImageState()
{
    try
    {
        release();
    }
    catch (const Zelk::Exception&)
    {
    }
}

void EditorImageState::start(Controls::Control& window, FileProcessingOperation::Kind kind,
                             FileProcessingOperation::Work work, FileProcessingOperation::Finish finish,
                             bool show_progress)
{
    if (is_running())
        throw Zelk::StateError(L"The operation is already running.");
    if (!m_progress_form)
        m_progress_form = std::make_unique<FileProcessingForm>(&window);
    if (!m_host)
    {
        m_host = std::make_unique<BrowserOperationHost>(m_environment, window, *m_progress_form, nullptr);
        m_host->set_handler_sets([this](FileProcessingOperation::Kind of) { return handlers_of(of); });
        if (m_clock)
            m_host->set_clock(m_clock);
    }
    m_operation.reset();
    m_operation = std::make_unique<FileProcessingOperation>(kind, this, *m_host, CANCEL_TEXT);
    m_operation->set_show_progress(show_progress);
    m_operation->start(std::move(work), std::move(finish));
}

void EditorImageState::set_clock(std::function<double()> clock)
{
    m_clock = std::move(clock);
    if (m_host)
        m_host->set_clock(m_clock);
}

bool EditorImageState::is_running() const
{
    return m_operation != nullptr && (m_operation->get_state() == FileProcessingOperation::State::pending ||
                                      m_operation->get_state() == FileProcessingOperation::State::running);
}

const OperationHandlerSet* EditorImageState::handlers_of(FileProcessingOperation::Kind kind) const
{
    switch (kind)
    {
    case FileProcessingOperation::Kind::save_image:
        return m_save_handlers.get();
    case FileProcessingOperation::Kind::open_image:
    case FileProcessingOperation::Kind::open_selection:
        return m_loading_handlers.get();
    default:
        return nullptr;
    }
}

bool EditorImageState::on_file_processing_progress(Zelk::OS::Environment&,
                                                   const PVNLib::FileProcessingProcessEvent& event)
{
    return take_progress(event);
}

bool EditorImageState::on_file_processing_error(Zelk::OS::Environment&, const PVNLib::FileProcessingErrorEvent& event)
{
    return take_error(event);
}

bool EditorImageState::on_file_processing_complete(Zelk::OS::Environment&,
                                                   const PVNLib::FileProcessingCompleteEvent& event)
{
    return take_complete(event);
}

bool EditorImageState::on_file_processing_form_show(Zelk::OS::Environment&, const FileProcessingFormShowEvent& event)
{
    return take_form_show(event);
}

bool EditorImageState::on_file_processing_canceled(Zelk::OS::Environment&,
                                                   const PVNLib::FileProcessingCanceledEvent& event)
{
    return take_canceled(event);
}

bool EditorImageState::on_image_loading_process(Zelk::OS::Environment&, const PVNLib::FileProcessingProcessEvent& event)
{
    return take_progress(event);
}

bool EditorImageState::on_image_loading_error(Zelk::OS::Environment&, const PVNLib::FileProcessingErrorEvent& event)
{
    return take_error(event);
}

bool EditorImageState::on_image_loading_complete(Zelk::OS::Environment&,
                                                 const PVNLib::FileProcessingCompleteEvent& event)
{
    return take_complete(event);
}

bool EditorImageState::on_image_loading_show_form(Zelk::OS::Environment&, const FileProcessingFormShowEvent& event)
{
    return take_form_show(event);
}

bool EditorImageState::on_image_loading_canceled(Zelk::OS::Environment&,
                                                 const PVNLib::FileProcessingCanceledEvent& event)
{
    return take_canceled(event);
}

bool EditorImageState::take_progress(const PVNLib::FileProcessingProcessEvent& event)
{
    if (m_operation)
        m_operation->on_progress(event);
    return true;
}

bool EditorImageState::take_error(const PVNLib::FileProcessingErrorEvent& event)
{
    if (m_operation)
        m_operation->on_error(event);
    return true;
}

bool EditorImageState::take_complete(const PVNLib::FileProcessingCompleteEvent& event)
{
    if (m_operation)
        m_operation->on_complete(event);
    return true;
}

bool EditorImageState::take_form_show(const FileProcessingFormShowEvent& event)
{
    return m_host ? m_host->show_form(event) : true;
}

bool EditorImageState::take_canceled(const PVNLib::FileProcessingCanceledEvent& event)
{
    if (m_operation)
        m_operation->on_canceled(event);
    return true;
}

void EditorImageState::release()
{
    release_operation();
    release_progress_form();
    release_notices();
}

void EditorImageState::release_operation()
{
    // The operation's end stops and joins its worker before the host and the progress window go.
    m_operation.reset();
    m_host.reset();
}

void EditorImageState::release_progress_form()
{
    if (m_progress_form)
    {
        std::unique_ptr<FileProcessingForm> form = std::move(m_progress_form);
        form->release();
    }
}

void EditorImageState::release_notices()
{
    if (m_notices)
    {
        std::unique_ptr<NotifyManager> notices = std::move(m_notices);
        notices->release();
    }
}

void EditorImageState::create(Controls::Control& window, Controls::Control& notice_parent)
{
    if (!m_progress_form)
        m_progress_form = std::make_unique<FileProcessingForm>(&window);
    make_notices(notice_parent);
}

void EditorImageState::make_notices(Controls::Control& parent)
{
    if (m_notices)
        return;
    m_notices = std::make_unique<NotifyManager>(m_environment, &parent,
                                                Zelk::NativePoint{NOTICE_MARGIN, NOTICE_MARGIN + m_notice_shift});
    m_notices->action_event.set_handler(Zelk::Events::make_invoke_adapter(this, &EditorImageState::on_action));
}

void EditorImageState::show_notice(Controls::Control& parent, const std::wstring& markup, const std::wstring& id,
                                   std::int32_t timeout)
{
    make_notices(parent);
    m_notices->remove_message(id);
    m_notices->add_message(markup, id, timeout);
}

void EditorImageState::set_notice_shift(double shift)
{
    m_notice_shift = shift;
    if (m_notices)
        m_notices->set_origin({NOTICE_MARGIN, NOTICE_MARGIN + shift});
}

void EditorImageState::remove_notice(const std::wstring& id)
{
    if (m_notices)
        m_notices->remove_message(id);
}

void EditorImageState::close_first_notice()
{
    if (m_notices)
        m_notices->close_first_message();
}

void EditorImageState::on_action(const Controls::MessageEventArgs& arguments)
{
    if (on_link)
        on_link(arguments.message);
}

bool EditorImageState::has_notice(const std::wstring& id) const
{
    return m_notices != nullptr && m_notices->has_message(id);
}

} // namespace PVN
