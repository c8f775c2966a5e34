// The dialog "HDRI Import": a panorama file and the display name of the new lighting environment. Import
// checks the entries, reads the picture (its size from the header first, so that an oversized picture is
// refused before it is decoded) and follows the import in the progress form until it completes, fails or
// is cancelled.
#pragma once

#include "Application/Dialogs/ModalForm.h"
#include "Application/Environment/ImportManager.h"

#include <cstdint>
#include <memory>
#include <string>

namespace Controls
{
class Edit;
class LinkLabel;
class LocalizedEdit;
class OpenDialog;
class PushButton;
} // namespace Controls

namespace PVN
{

class ApplicationResources;
class FileProcessingForm;
class ServicesHost;

class HDRIImportForm : public ModalForm
{
public:
    static constexpr std::uint32_t MAXIMUM_SIZE = 2000;
    static constexpr std::uint32_t MINIMUM_SIZE = 2;

    // The import goes into the resources' environment storage; help comes from the services.
    HDRIImportForm(Controls::Control* parent, ServicesHost& services, ApplicationResources& resources);
    ~HDRIImportForm() override;
    void release() override;

    // Runs the dialog, then the import under the progress form; true only when the import completed.
    bool execute();
    // The import's part of execute alone.
    bool wait_for_import();

    // The message for a picture of that size; empty when it may be imported.
    static std::wstring check_size(std::int64_t width, std::int64_t height);

    Controls::Edit& get_file_edit() { return *m_file; }
    Controls::LocalizedEdit& get_name_edit() { return *m_name; }
    FileProcessingForm& get_progress_form() { return *m_progress; }
    ImportManager& get_import_manager() { return *m_manager; }

private:
    void on_key(const Controls::KeyboardEventArgs& arguments);
    void on_cancel();
    void on_browse();
    void on_import();
    void on_help(const Controls::ControlNotificationEventArgs& arguments);
    void on_import_complete(const ImportCompleteEventArgs& arguments);
    void on_import_progress(const ImportProgressEventArgs& arguments);
    void on_import_exception(const ImportExceptionEventArgs& arguments);
    // Shows the message titled with the dialog's title; icon 1 caution, 2 information.
    void show_message(const std::wstring& message, std::int32_t icon_kind);

    Controls::Control* m_parent;
    ServicesHost& m_services;
    Controls::Edit* m_file = nullptr;
    Controls::LocalizedEdit* m_name = nullptr;
    Controls::PushButton* m_cancel = nullptr;
    Controls::LinkLabel* m_help = nullptr;
    std::unique_ptr<Controls::OpenDialog> m_open_dialog;
    std::unique_ptr<ImportManager> m_manager;
    std::unique_ptr<FileProcessingForm> m_progress;
    std::unique_ptr<Zelk::Graphics::BitmapRGB_F32> m_source;
};

} // namespace PVN
