// Every small dialog with the keyboard alone: the focus starts on the first field of the focus order, Tab walks
// the fields in that order and comes back round, Return does what the default button does and Escape cancels.
#include "Application/Dialogs/AboutForm.h"
#include "Application/Dialogs/ArtboardPropertiesForm.h"
#include "Application/Dialogs/BalloonPermissionForm.h"
#include "Application/Dialogs/BmpOptionsForm.h"
#include "Application/Dialogs/ColorPickerForm.h"
#include "Application/Dialogs/ConfigureChannelControl.h"
#include "Application/Dialogs/ConfigureChannelsForm.h"
#include "Application/Dialogs/ControlsOrderForm.h"
#include "Application/Dialogs/DocumentsViewDialogFactory.h"
#include "Application/Dialogs/ExrOptionsForm.h"
#include "Application/Dialogs/FileProcessingForm.h"
#include "Application/Dialogs/GroupSettingsForm.h"
#include "Application/Dialogs/HDRIImportForm.h"
#include "Application/Dialogs/HelpForm.h"
#include "Application/Dialogs/ImportedImagesForm.h"
#include "Application/Dialogs/InputCacheSettingsForm.h"
#include "Application/Dialogs/JpgOptionsForm.h"
#include "Application/Dialogs/MessageBoxForm.h"
#include "Application/Dialogs/MessageBoxKinds.h"
#include "Application/Dialogs/NewImageForm.h"
#include "Application/Dialogs/NotifyForm.h"
#include "Application/Dialogs/OcclusionAdjustmentsForm.h"
#include "Application/Dialogs/OverridesForm.h"
#include "Application/Dialogs/PngOptionsForm.h"
#include "Application/Dialogs/ProgramUpdateForm.h"
#include "Application/Dialogs/RenameTabsForm.h"
#include "Application/Dialogs/ScriptSettingsForm.h"
#include "Application/Dialogs/TgaOptionsForm.h"
#include "Application/Dialogs/TifOptionsForm.h"
#include "Application/Dialogs/UsageStatsPermissionForm.h"
#include "Application/Browser/UserFolderPreferencesForm.h"
#include "Application/Panels/FilterInfoForm.h"
#include "Application/Panels/FilterPresetNotesForm.h"
#include "Application/Startup/LocalApplication.h"

#include "Application/Dialogs/DialogKeyboard.h"

#include "Application/Documents/Model/Artboard.h"
#include "Application/Documents/Model/Document.h"
#include "Application/Documents/Model/XProject.h"
#include "Application/Documents/Views/DocumentsViewControl.h"
#include "Application/Documents/Model/DocumentServices.h"
#include "Application/Services/ServicesHost.h"

#include "PVNCommon/FileFormatOptions.h"
#include "PVNLib/Core/Property.h"
#include "PVNLib/Core/Version.h"
#include "PVNLib/Filters/FilterInfo.h"
#include "PVNLib/Filters/Preset.h"
#include "PVNLib/Graph/ComponentDispatcher.h"
#include "PVNLib/Graph/ComponentManager.h"
#include "PVNLib/Graph/FilterComponent.h"
#include "PVNLib/Graph/ScriptSettings.h"
#include "PVNLib/Imaging/CacheStorage.h"
#include "PVNLib/Library/FilterStorage.h"

#include "Controls/Widgets/ColorControl.h"
#include "Controls/Widgets/Panel.h"
#include "Controls/Widgets/PushButton.h"
#include "Controls/Widgets/TabHeader.h"

#include <gtest/gtest.h>

#include <cstdlib>
#include <filesystem>
#include <functional>
#include <optional>
#include <string>
#include <utility>
#include <vector>

namespace
{

using namespace ParvaneApplicationTest;

template <class Options>
struct Owned : Options
{
    ~Owned() override { this->release(); }
};

// The first field is a value control, which takes Return as the end of its typing and selects the value: the
// dialog stays open, and the run ends with Escape.
KeyboardCase first_field_keeps_return(KeyboardCase made)
{
    made.returned = [](Controls::Form& form) { return form.get_modal_result() == 0; };
    made.return_accepts = false;
    return made;
}

// The push button with the caption anywhere under the control.
Controls::Control* find_button(Controls::Control& control, const wchar_t* caption)
{
    for (Controls::ChildControl* child : control.get_children())
    {
        if (auto* push = dynamic_cast<Controls::PushButton*>(child); push != nullptr && push->get_text() == caption)
            return push;
        if (Controls::Control* found = find_button(*child, caption); found != nullptr)
            return found;
    }
    return nullptr;
}

class DialogKeyboardTest : public ApplicationFixture
{
};

TEST_F(DialogKeyboardTest, FocusStartsOnTheFirstFieldTabGoesRoundReturnAcceptsEscapeCancels)
{
    Owned<PVNCommon::PNGOptionsType> png;
    Owned<PVNCommon::TIFFOptionsType> tiff;
    Owned<PVNCommon::BMPOptionsType> bmp;
    Owned<PVNCommon::JPEGOptionsType> jpeg;
    Owned<PVNCommon::TGAOptionsType> tga;
    Owned<PVNCommon::EXROptionsType> exr;
    std::uint32_t width = 64, height = 64;
    double color[4] = {};
    std::uint32_t mode = 1;
    std::int32_t choice = 0;
    PVNLib::SettingsOverrides overrides;
    PVNLib::ScriptSettings script(PVNLib::ScriptSettings::KIND_CURVE);
    const PVNLib::InputCacheSettingsProrperty cache(L"Source", {false, 8, 0.5, 0.3});
    const std::vector<KeyboardCase> cases = {
        dialog_case<PVN::NewImageForm>(
            "New Image",
            [] { return std::make_unique<PVN::NewImageForm>(nullptr, PVN::ServicesHost::get().get_help_manager()); },
            [&](PVN::NewImageForm& form) { return form.run(width, height, color); }),
        dialog_case<PVN::PngOptionsForm>(
            "PNG Options", [&] { return std::make_unique<PVN::PngOptionsForm>(nullptr, png); },
            [](PVN::PngOptionsForm& form) { return form.run(); }),
        dialog_case<PVN::TifOptionsForm>(
            "TIFF Options", [&] { return std::make_unique<PVN::TifOptionsForm>(nullptr, tiff); },
            [](PVN::TifOptionsForm& form) { return form.run(); }),
        dialog_case<PVN::BmpOptionsForm>(
            "BMP Options", [&] { return std::make_unique<PVN::BmpOptionsForm>(nullptr, bmp); },
            [](PVN::BmpOptionsForm& form) { return form.execute(); }),
        first_field_keeps_return(dialog_case<PVN::JpgOptionsForm>(
            "JPEG Options", [&] { return std::make_unique<PVN::JpgOptionsForm>(nullptr, jpeg); },
            [](PVN::JpgOptionsForm& form) { return form.execute(); })),
        dialog_case<PVN::TgaOptionsForm>(
            "TGA Options", [&] { return std::make_unique<PVN::TgaOptionsForm>(nullptr, tga); },
            [](PVN::TgaOptionsForm& form) { return form.run(); }),
        dialog_case<PVN::ExrOptionsForm>(
            "OpenEXR Options", [&] { return std::make_unique<PVN::ExrOptionsForm>(nullptr, exr); },
            [](PVN::ExrOptionsForm& form) { return form.execute(); }),
        dialog_case<PVN::UsageStatsPermissionForm>(
            "Usage statistics",
            [] { return std::make_unique<PVN::UsageStatsPermissionForm>(nullptr, PVN::ServicesHost::get()); },
            [&](PVN::UsageStatsPermissionForm& form) { return form.run(mode); }),
        dialog_case<PVN::GroupSettingsForm>(
            "Group settings", [] { return std::make_unique<PVN::GroupSettingsForm>(nullptr, 0); },
            [](PVN::GroupSettingsForm& form) { return form.execute(); }),
        dialog_case<PVN::BalloonPermissionForm>(
            "Balloon permission",
            [] { return std::make_unique<PVN::BalloonPermissionForm>(nullptr, PVN::ServicesHost::get()); },
            [&](PVN::BalloonPermissionForm& form) { return form.execute(choice); }),
        dialog_case<PVN::OverridesForm>(
            "Overrides", [] { return std::make_unique<PVN::OverridesForm>(nullptr); },
            [&](PVN::OverridesForm& form) { return form.execute(overrides); }),
        dialog_case<PVN::ScriptSettingsForm>(
            "Script settings", [&] { return std::make_unique<PVN::ScriptSettingsForm>(nullptr, script); },
            [](PVN::ScriptSettingsForm& form) { return form.execute(); }),
        dialog_case<PVN::InputCacheSettingsForm>(
            "Input cache settings", [&] { return std::make_unique<PVN::InputCacheSettingsForm>(nullptr, cache); },
            [](PVN::InputCacheSettingsForm& form) { return form.execute(); }),
        first_field_keeps_return(dialog_case<PVN::OcclusionAdjustmentsForm>(
            "Occlusion adjustments",
            [] {
                return std::make_unique<PVN::OcclusionAdjustmentsForm>(nullptr, PVN::ServicesHost::get(),
                                                                       PVN::OcclusionAdjustments());
            },
            [](PVN::OcclusionAdjustmentsForm& form) { return form.run(); })),
        dialog_case<PVN::ProgramUpdateForm>(
            "Program update",
            [] { return std::make_unique<PVN::ProgramUpdateForm>(nullptr, PVN::ServicesHost::get()); },
            [](PVN::ProgramUpdateForm& form) { return form.run(PVNLib::Version(10, 8)); }),
    };
    check_keyboard(cases);
}

TEST_F(DialogKeyboardTest, RenameTabsTheMessageBoxesAndAbout)
{
    application->add_document(std::make_unique<PVN::Document>(PVN::DocumentServices::get(), L"Photo"));
    PVN::DocumentsViewDialogFactory dialogs(PVN::ServicesHost::get(), nullptr);
    Controls::Form owner(&application->get_environment());
    auto* view = new PVN::DocumentsViewControl(&owner, PVN::DocumentServices::get(), 31, dialogs);
    std::vector<KeyboardCase> cases = {
        dialog_case<PVN::RenameTabsForm>(
            "Rename Tabs",
            [] {
                return std::make_unique<PVN::RenameTabsForm>(nullptr, PVN::ServicesHost::get(),
                                                             PVN::DocumentServices::get());
            },
            [&](PVN::RenameTabsForm& form) { return form.run(*view); }),
    };
    // Every kind of question with a yes and a no: Return gives its yes, Escape its no (the box of kind 0 has
    // only OK, which both keys give).
    static const char* const kind_names[] = {"Message box 0", "Message box 1", "Message box 2", "Message box 3",
                                             "Message box 4", "Message box 5", "Message box 6", "Message box 7"};
    for (std::int32_t kind = 1; kind < PVN::MessageBoxKinds::KIND_COUNT; ++kind)
        cases.push_back(dialog_case<PVN::MessageBoxForm>(
            kind_names[kind], [kind] { return std::make_unique<PVN::MessageBoxForm>(nullptr, kind); },
            [kind](PVN::MessageBoxForm& form) {
                return form.execute(L"Save changes to Sky?") == PVN::MessageBoxKinds::get_affirmative_code(kind);
            }));
    check_keyboard(cases);

    // About has only its OK button, which takes Return; Escape closes it as cancelled.
    const std::pair<Qt::Key, std::int32_t> closes[] = {{Qt::Key_Escape, PVN::ModalForm::RESULT_CANCEL},
                                                       {Qt::Key_Return, PVN::ModalForm::RESULT_OK}};
    for (const auto& [key, result] : closes)
    {
        SCOPED_TRACE(static_cast<int>(key));
        PVN::AboutForm about(nullptr);
        Zelk::ReleaseGuard guard(about);
        std::vector<FocusStop> round;
        later({[] {}, [] {},
               [&, key = key] {
                   round = tab_round(about.get_form());
                   press_key(about.get_form(), key);
               }});
        EXPECT_EQ(about.get_form().show_modal(Controls::SHOW_NORMAL), result);
        EXPECT_EQ(round_fault(round), "");
        guard.release();
    }
    owner.release();
}

// The colour picker (with and without HDR), the artboard properties and the controls order: the focus starts on
// the first field (the artboard's name, which its dialog focuses, comes after the tab strip in the order), and
// The dialogs that answer Escape in their own handler: Escape with Shift, Control or Alt held leaves them open,
// Escape alone cancels; Rename Tabs closes with it only while its Cancel button is enabled.
TEST_F(DialogKeyboardTest, EscapeWithAModifierLeavesTheDialogOpenAndEscapeAloneCancels)
{
    application->add_document(std::make_unique<PVN::Document>(PVN::DocumentServices::get(), L"Photo"));
    PVN::DocumentsViewDialogFactory dialogs(PVN::ServicesHost::get(), nullptr);
    Controls::Form owner(&application->get_environment());
    auto* view = new PVN::DocumentsViewControl(&owner, PVN::DocumentServices::get(), 31, dialogs);
    std::uint32_t width = 64, height = 64;
    double color[4] = {};
    PVNLib::FilterInfo filter;
    PVNLib::Preset preset;
    const std::vector<KeyboardCase> cases = {
        dialog_case<PVN::NewImageForm>(
            "New Image",
            [] { return std::make_unique<PVN::NewImageForm>(nullptr, PVN::ServicesHost::get().get_help_manager()); },
            [&](PVN::NewImageForm& form) { return form.run(width, height, color); }),
        dialog_case<PVN::RenameTabsForm>(
            "Rename Tabs",
            [] {
                return std::make_unique<PVN::RenameTabsForm>(nullptr, PVN::ServicesHost::get(),
                                                             PVN::DocumentServices::get());
            },
            [&](PVN::RenameTabsForm& form) { return form.run(*view); }),
        dialog_case<PVN::FilterInfoForm>(
            "Filter Info", [] { return std::make_unique<PVN::FilterInfoForm>(nullptr, PVN::ServicesHost::get()); },
            [&](PVN::FilterInfoForm& form) { return form.execute(filter, true); }),
        dialog_case<PVN::FilterPresetNotesForm>(
            "Notes",
            [] { return std::make_unique<PVN::FilterPresetNotesForm>(nullptr, PVN::LocalApplication::get_instance()); },
            [&](PVN::FilterPresetNotesForm& form) { return form.execute(filter, preset); }),
    };
    for (const KeyboardCase& test : cases)
    {
        SCOPED_TRACE(test.name);
        std::vector<std::int32_t> after_modified;
        std::int32_t after_plain = 0;
        EXPECT_FALSE(test.run([&](Controls::Form& form) {
            for (const Qt::KeyboardModifier modifier : {Qt::ShiftModifier, Qt::ControlModifier, Qt::AltModifier})
            {
                press_key(form, Qt::Key_Escape, modifier);
                after_modified.push_back(form.get_modal_result());
            }
            press_key(form, Qt::Key_Escape);
            after_plain = form.get_modal_result();
        }));
        EXPECT_EQ(after_modified, (std::vector<std::int32_t>{0, 0, 0}));
        EXPECT_EQ(after_plain, PVN::ModalForm::RESULT_CANCEL);
    }

    // A disabled Cancel keeps Rename Tabs open against Escape; enabled again, Escape closes it.
    PVN::RenameTabsForm rename(nullptr, PVN::ServicesHost::get(), PVN::DocumentServices::get());
    Zelk::ReleaseGuard guard(rename);
    Controls::Control* cancel = find_button(rename.get_form(), L"Cancel");
    ASSERT_NE(cancel, nullptr);
    std::int32_t while_disabled = -1;
    later({[] {}, [] {},
           [&] {
               cancel->set_enabled(false);
               press_key(rename.get_form(), Qt::Key_Escape);
               while_disabled = rename.get_form().get_modal_result();
               cancel->set_enabled(true);
               press_key(rename.get_form(), Qt::Key_Escape);
           }});
    EXPECT_FALSE(rename.run(*view));
    EXPECT_EQ(while_disabled, 0);
    guard.release();
    owner.release();
}

// Return in that field (a number field, the name, the list of controls) takes its value and answers the dialog.
TEST_F(DialogKeyboardTest, TheColourPickerArtboardPropertiesAndControlsOrder)
{
    Controls::Form owner(&application->get_environment());
    Zelk::ReleaseGuard owner_guard(owner);
    auto* swatch = new Controls::ColorControl(&owner, true, true);
    swatch->set_color({0.25, 0.5, 0.75, 1});

    PVN::XProject project(PVN::DocumentServices::get(), wide(home.root() / "project"));
    Zelk::ReleaseGuard project_guard(project);
    project.add_artboard(std::make_unique<PVN::Artboard>(&project, L"Sky"));
    PVN::Artboard& sky = *project.get_artboards().front();

    PVNLib::TheComponentDispatcher dispatcher;
    Zelk::ReleaseGuard dispatcher_guard(dispatcher);
    PVNLib::ComponentManager manager(dispatcher);
    Zelk::ReleaseGuard manager_guard(manager);
    manager.create_component(L"SliderControl", L"s1")->set_localized_name(Zelk::LocalizedString(L"Size"));
    manager.create_component(L"CheckboxControl", L"c1")->set_localized_name(Zelk::LocalizedString(L"Tiles"));
    const std::vector<std::wstring> names = {L"s1", L"c1"};

    std::vector<KeyboardCase> cases;
    for (const bool hdr : {false, true})
    {
        KeyboardCase picker = dialog_case<PVN::ColorPickerForm>(
            hdr ? "Color Picker with HDR" : "Color Picker",
            [&owner, hdr] { return std::make_unique<PVN::ColorPickerForm>(&owner, true, hdr); },
            [swatch](PVN::ColorPickerForm& form) { return form.execute(*swatch); });
        // Without HDR the first field is the hue's value control; with it, a spin edit that passes Return on.
        cases.push_back(hdr ? picker : first_field_keeps_return(picker));
    }
    KeyboardCase artboard = dialog_case<PVN::ArtboardPropertiesForm>(
        "Artboard Properties",
        [&project] {
            return std::make_unique<PVN::ArtboardPropertiesForm>(nullptr, PVN::ServicesHost::get(), &project);
        },
        [&sky](PVN::ArtboardPropertiesForm& form) { return form.execute(&sky, false); });
    artboard.start = 4;
    cases.push_back(artboard);
    cases.push_back(dialog_case<PVN::ControlsOrderForm>(
        "Order of Controls",
        [] { return std::make_unique<PVN::ControlsOrderForm>(nullptr, PVN::ServicesHost::get().get_help_manager()); },
        [&](PVN::ControlsOrderForm& form) { return form.run(manager, names, false); }));
    check_keyboard(cases);
    manager_guard.release();
    dispatcher_guard.release();
    project_guard.release();
    owner_guard.release();
}

// The path of programs for a while: an empty folder stands in for a system without a web browser.
class ProgramPath
{
public:
    explicit ProgramPath(const std::filesystem::path& folder)
    {
        if (const char* path = std::getenv("PATH"))
            m_saved = path;
        std::filesystem::create_directories(folder);
        ::setenv("PATH", folder.c_str(), 1);
    }
    ~ProgramPath()
    {
        if (m_saved)
            ::setenv("PATH", m_saved->c_str(), 1);
        else
            ::unsetenv("PATH");
    }
    ProgramPath(const ProgramPath&) = delete;
    ProgramPath& operator=(const ProgramPath&) = delete;

private:
    std::optional<std::string> m_saved;
};

// The import, folder, images, channels and help dialogs. Where the default button checks the entries first
// (HDRI Import, the custom folder), Return brings the check's message and the dialog stays. The custom folder
// dialog puts the first focus on Browse; the images' list comes after the buttons and Return there closes as
// Close does; the channels dialog's OK is off until the choice changes; the help prompt's Return shows the help
// (here without a web browser to show it in).
TEST_F(DialogKeyboardTest, ImportsFoldersChannelsAndTheHelpPrompt)
{
    ScriptedAlerts alerts;
    const auto told = [&alerts](const std::wstring& message) {
        return [&alerts, message](Controls::Form& form) {
            const std::vector<std::wstring> messages = alerts.messages();
            return form.get_modal_result() == 0 && !messages.empty() && messages.back() == message;
        };
    };
    PVN::XProject project(PVN::DocumentServices::get(), wide(home.root() / "project"));
    Zelk::ReleaseGuard project_guard(project);
    std::filesystem::create_directories(home.root() / "library");
    PVNLib::FilterStorage storage(application->get_environment(), wide(home.root() / "library"), L"",
                                  &application->get_cache_storage(), false);
    Zelk::ReleaseGuard storage_guard(storage);
    storage.load(false);
    PVNLib::RenderingSettings::ChannelsSettings settings(2);
    settings.set = 5;
    settings.variant = PVNLib::ExportRenderingInfo::get_default_channels_variant(settings, 5);
    PVNLib::ExportRenderingInfo::ChannelList channels;
    PVNLib::ExportChannelsMask mask = PVNLib::ExportRenderingInfo::list_export_channels(settings, channels);
    PVNLib::ExportChannelsMask active = mask & (~mask + 1);
    PVN::ConfigureChannelsForm* channels_form = nullptr;

    std::vector<KeyboardCase> cases;
    KeyboardCase hdri = dialog_case<PVN::HDRIImportForm>(
        "HDRI Import",
        [] {
            return std::make_unique<PVN::HDRIImportForm>(nullptr, PVN::ServicesHost::get(),
                                                         PVN::LocalApplication::get_instance());
        },
        [](PVN::HDRIImportForm& form) { return form.execute(); });
    hdri.returned = told(L"Please specify the filename.");
    hdri.return_accepts = false;
    cases.push_back(hdri);
    KeyboardCase folder = dialog_case<PVN::UserFolderPreferencesForm>(
        "Custom Filter Storage Folder",
        [&storage] { return std::make_unique<PVN::UserFolderPreferencesForm>(nullptr, storage); },
        [](PVN::UserFolderPreferencesForm& form) { return form.run_add() != nullptr; });
    folder.start = 3;
    folder.returned = told(L"Please specify the display name.");
    folder.return_accepts = false;
    cases.push_back(folder);
    KeyboardCase images = dialog_case<PVN::ImportedImagesForm>(
        "Imported Images",
        [&project] { return std::make_unique<PVN::ImportedImagesForm>(nullptr, PVN::ServicesHost::get(), &project); },
        [](PVN::ImportedImagesForm& form) { return form.execute(); });
    // Only its buttons are in the focus order: the first one enabled, Import, takes the focus.
    images.start = 3;
    cases.push_back(images);
    KeyboardCase configure = dialog_case<PVN::ConfigureChannelsForm>(
        "Configure Channels",
        [&channels_form] {
            auto form = std::make_unique<PVN::ConfigureChannelsForm>(
                nullptr, PVN::ServicesHost::get().get_preferences(), PVN::ServicesHost::get().get_help_manager());
            channels_form = form.get();
            return form;
        },
        [&](PVN::ConfigureChannelsForm& form) {
            PVNLib::ExportChannelsMask chosen = mask;
            PVNLib::ExportChannelsMask shown = active;
            PVNLib::RenderingSettings::ChannelsSettings kept = settings;
            return form.execute(chosen, shown, kept);
        });
    // Nothing changed, nothing to answer; once a channel is unticked Return gives OK.
    configure.returned = [&](Controls::Form& form) {
        if (form.get_modal_result() != 0)
            return false;
        click_native(channels_form->get_rows().back()->get_check_box());
        press_key(form, Qt::Key_Return);
        return form.get_modal_result() == PVN::ModalForm::RESULT_OK;
    };
    cases.push_back(configure);
    KeyboardCase help = dialog_case<PVN::HelpForm>(
        "Help prompt", [] { return std::make_unique<PVN::HelpForm>(nullptr, L"https://example.com/help/14"); },
        [](PVN::HelpForm& form) { return form.execute(); });
    // Its focus order starts on Show Help, then Cancel, then the check box.
    help.start = 1;
    cases.push_back(help);
    {
        const ProgramPath no_browser(home.root() / "no-programs");
        check_keyboard(cases);
    }
    storage_guard.release();
    project_guard.release();
}

// The progress window has no field and no default button: the focus stays on Cancel, Escape cancels the
// work and Return leaves it running.
TEST_F(DialogKeyboardTest, TheProgressWindowCancelsWithEscapeOnly)
{
    PVN::FileProcessingForm form(nullptr);
    Zelk::ReleaseGuard guard(form);
    std::vector<FocusStop> round;
    later({[] {}, [] {},
           [&] {
               round = tab_round(form.get_form());
               press_key(form.get_form(), Qt::Key_Return);
               EXPECT_EQ(form.get_form().get_modal_result(), 0);
               press_key(form.get_form(), Qt::Key_Escape);
           }});
    EXPECT_EQ(form.execute_backup(), PVN::ModalForm::RESULT_CANCEL);
    EXPECT_TRUE(form.is_cancelled());
    ASSERT_EQ(round.size(), 1u);
    EXPECT_TRUE(round.front().button);
    guard.release();
}

} // namespace

namespace
{

// About's pages by the keyboard: the arrow keys on the tab bar; Ctrl+Tab elsewhere turns no page.
TEST_F(DialogKeyboardTest, AboutsPagesTurnWithTheArrowKeysOnTheTabBar)
{
    PVN::AboutForm about(nullptr);
    Zelk::ReleaseGuard guard(about);
    std::vector<const Controls::Panel*> shown;
    const auto key_to_focus = [](int key, Qt::KeyboardModifiers modifiers) {
        QWidget* target = QApplication::focusWidget();
        ASSERT_NE(target, nullptr);
        QKeyEvent press(QEvent::KeyPress, key, modifiers);
        QCoreApplication::sendEvent(target, &press);
        QKeyEvent release(QEvent::KeyRelease, key, modifiers);
        QCoreApplication::sendEvent(target, &release);
    };
    later({[] {}, [] {},
           [&] {
               Controls::Form& form = about.get_form();
               Controls::TabHeader& tabs = about.get_tabs();
               shown.push_back(tabs.get_selected_panel());
               if (form.get_focused_control(true) != &tabs)
               {
                   key_to_focus(Qt::Key_Tab, Qt::ControlModifier);
                   shown.push_back(tabs.get_selected_panel());
               }
               // Tab to the tab bar, then the arrow keys.
               for (int step = 0; step < 4 && form.get_focused_control(true) != &tabs; ++step)
                   press_tab(form);
               EXPECT_EQ(form.get_focused_control(true), &tabs);
               key_to_focus(Qt::Key_Right, Qt::NoModifier);
               shown.push_back(tabs.get_selected_panel());
               key_to_focus(Qt::Key_Left, Qt::NoModifier);
               shown.push_back(tabs.get_selected_panel());
               press_key(form, Qt::Key_Escape);
           }});
    about.get_form().show_modal(Controls::SHOW_NORMAL);
    const Controls::Panel* first = &about.get_about_page();
    const Controls::Panel* legal = &about.get_legal_page();
    ASSERT_GE(shown.size(), 3u);
    EXPECT_EQ(shown[shown.size() - 2], legal);
    EXPECT_EQ(shown.back(), first);
    for (std::size_t index = 0; index + 2 < shown.size(); ++index)
        EXPECT_EQ(shown[index], first) << "Ctrl+Tab away from the tab bar turned a page";
    guard.release();
}

} // namespace
