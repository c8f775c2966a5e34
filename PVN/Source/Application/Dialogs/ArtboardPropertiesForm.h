// The dialog "New Artboard" / "Artboard Properties": an artboard's name, its background (a blank image of a
// size and colour, or one of the project's images, to which "Import..." adds more) and its image settings.
// The artboard changes only when the dialog ends with OK; a new artboard first gets the new-image defaults.
#pragma once

#include "Application/Dialogs/ModalForm.h"
#include "Application/Documents/Model/ProjectImportManager.h"

#include <cstdint>
#include <functional>
#include <memory>
#include <string>
#include <vector>

namespace Controls
{
class CheckBox;
class ColorControl;
class ComboBox;
class Edit;
class FocusEventArgs;
class KeyboardEventArgs;
class NumericEdit;
class Panel;
class PushButton;
class RadioButton;
class TabHeader;
} // namespace Controls

namespace PVN
{

class Artboard;
class ServicesHost;
class XProject;

class ArtboardPropertiesForm : public ModalForm
{
public:
    static constexpr double WIDTH = 416;
    static constexpr double HEIGHT = 252;
    static constexpr std::int32_t HELP_TOPIC = 48;

    // Chooses the picture files to import; false when the user gave none.
    using FileChooser = std::function<bool(Controls::Control* owner, std::vector<std::wstring>& paths)>;
    // The bytes the image caches and their scratch space can hold for an artboard's image.

    // The services (preferences, help) and the project stay the caller's and outlive the window.
    ArtboardPropertiesForm(Controls::Control* parent, ServicesHost& services, XProject* project);
    ~ArtboardPropertiesForm() override;

    // Releases the import manager, then the form; the first failure is rethrown after both.
    void release() override;

    // Fills the dialog from the artboard (a new one first gets the new-image defaults) and runs it; on OK
    // writes the result into the artboard and answers true.
    bool execute(Artboard* artboard, bool create);

    // The layer's file dialog by default; tests answer it themselves.
    void set_file_chooser(FileChooser chooser) { m_file_chooser = std::move(chooser); }

    Controls::Edit& get_name_edit() { return *m_name; }
    Controls::TabHeader& get_tabs() { return *m_tabs; }
    Controls::Panel& get_source_page() { return *m_source_page; }
    Controls::Panel& get_settings_page() { return *m_settings_page; }
    Controls::RadioButton& get_blank_button() { return *m_blank; }
    Controls::RadioButton& get_imported_button() { return *m_imported; }
    Controls::NumericEdit& get_width_edit() { return *m_width; }
    Controls::NumericEdit& get_height_edit() { return *m_height; }
    Controls::ColorControl& get_swatch() { return *m_swatch; }
    Controls::ComboBox& get_image_list() { return *m_image_list; }
    Controls::PushButton& get_import_button() { return *m_import; }
    Controls::CheckBox& get_dithering_box() { return *m_dithering; }
    Controls::CheckBox& get_gamma_box() { return *m_gamma_box; }
    Controls::NumericEdit& get_gamma_edit() { return *m_gamma; }
    Controls::PushButton& get_ok_button() { return *m_ok; }

private:
    void build_source_page();
    void build_settings_page();
    void fill_image_list();
    void update_source_controls();
    void on_ok();
    void write_result();
    void import_images();
    void on_import_click(const Controls::ControlNotificationEventArgs& arguments);
    void on_import_complete(const ProjectImportManager::ImportImagesCompleteEventArgs& arguments);
    // The report of an import, then its images added to the list, the last one selected.
    void show_import_results(const ProjectImportManager::ImportImagesCompleteEventArgs& arguments);
    void on_field_key(const Controls::KeyboardEventArgs& arguments);
    void on_name_focus(const Controls::FocusEventArgs& arguments);
    void on_source_click(const Controls::ControlNotificationEventArgs& arguments);
    void on_swatch_click(const Controls::ControlNotificationEventArgs& arguments);
    void on_help(const Controls::ControlNotificationEventArgs& arguments);
    void on_after_show(const Controls::ShowEventArgs& arguments);

    ServicesHost& m_services;
    XProject* m_project;
    std::unique_ptr<ProjectImportManager> m_import_manager;
    Artboard* m_artboard = nullptr;
    bool m_create = false;
    FileChooser m_file_chooser;

    Controls::Edit* m_name = nullptr;
    Controls::TabHeader* m_tabs = nullptr;
    Controls::Panel* m_source_page = nullptr;
    Controls::Panel* m_settings_page = nullptr;
    Controls::RadioButton* m_blank = nullptr;
    Controls::RadioButton* m_imported = nullptr;
    Controls::NumericEdit* m_width = nullptr;
    Controls::NumericEdit* m_height = nullptr;
    Controls::ColorControl* m_swatch = nullptr;
    Controls::ComboBox* m_image_list = nullptr;
    Controls::PushButton* m_import = nullptr;
    Controls::CheckBox* m_dithering = nullptr;
    Controls::CheckBox* m_gamma_box = nullptr;
    Controls::NumericEdit* m_gamma = nullptr;
    Controls::PushButton* m_ok = nullptr;
};

} // namespace PVN
