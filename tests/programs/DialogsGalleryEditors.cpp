// The dialogs gallery's block of the editor's settings dialogs and the lighting panel's occlusion settings (the
// input editor with its balloon, the new input, the order of inputs, input cache, group, overrides and script
// settings, the document area hints), the input editor run for a session, and the image placement dialog over
// a rendered map.
#include "DialogsGallery.h"

#include "Application/Documents/Model/DocumentServices.h"
#include "Application/Dialogs/GroupSettingsForm.h"
#include "Application/Dialogs/InputCacheSettingsForm.h"
#include "Application/Dialogs/OcclusionPresets.h"
#include "Application/Dialogs/OcclusionSettingsForm.h"
#include "Application/Dialogs/OverridesForm.h"
#include "Application/Dialogs/ScriptSettingsForm.h"
#include "Application/Editors/AddInputForm.h"
#include "Application/Editors/ControlPreviewForm.h"
#include "Application/Editors/InputEditorForm.h"
#include "Application/Editors/InputErrorSign.h"
#include "Application/Editors/InputsOrderForm.h"
#include "Application/Editors/InputsValidatorBalloon.h"
#include "Application/Editors/InputsValidatorBalloonControl.h"
#include "Application/Editors/MapControlValueConversion.h"
#include "Application/Services/ServicesHost.h"
#include "Application/Startup/LocalApplication.h"

#include "PVNLib/Core/Serialization.h"
#include "PVNLib/DataExchange/DataExchange.h"
#include "PVNLib/DataExchange/DataExchangeStorage.h"
#include "PVNCommon/MessageBox.h"
#include "PVNLib/Filters/FilterInfo.h"
#include "PVNLib/Graph/ComponentManager.h"
#include "PVNLib/Graph/Controls/MapControlComponent.h"
#include "PVNLib/Graph/CustomClassDefinition.h"
#include "PVNLib/Graph/ScriptSettings.h"
#include "PVNLib/Rendering/RenderingManager.h"
#include "PVNLib/Core/Version.h"

#include "Controls/Lists/ListBox.h"
#include "Controls/Widgets/ColorMapControl.h"
#include "Controls/Widgets/ComboBox.h"
#include "Controls/Widgets/Edit.h"
#include "Controls/Widgets/InfoTextLabel.h"
#include "Controls/Widgets/Label.h"
#include "Controls/Widgets/LinkWithDescriptionControl.h"
#include "Controls/Widgets/PushButton.h"
#include "Controls/Widgets/ScriptBasedControl.h"
#include "Controls/Widgets/ValueControl.h"

#include "Zelk_Core/Strings.h"
#include "Zelk_Graphics/Bitmap.h"
#include "Zelk_Graphics/FileFormatPNG.h"
#include "Zelk_IO/File.h"
#include "Zelk_UI_Qt/NSWindow_Wrapper.h"

#include "../support/ControlEvents.h"

#include <QGuiApplication>
#include <QScreen>
#include <QTimer>
#include <QWidget>

#include <cstdio>
#include <filesystem>
#include <functional>
#include <memory>
#include <string>
#include <vector>

namespace DialogsGallery
{

// ---- The settings dialogs of the editor and the lighting panel ----

int lowest_dark_row(const QImage& image, Controls::Form& form, const Controls::ControlRect& area)
{
    // The area is in the form's client coordinates, while the image is taken to cover the whole
    // framed window in device pixels. The frame's offset is therefore added first and the sum
    // scaled. With a title bar of 28, a scale of 2 and area.top at 10, the scan's top row is (28 +
    // 10) * 2 = 76.
    QWidget* window = form.get_handle().get_window()->get_native_window();
    const double scale = window->devicePixelRatioF();
    const QPoint client = window->geometry().topLeft() - window->frameGeometry().topLeft();
    const int left = static_cast<int>((client.x() + area.left) * scale);
    const int right = static_cast<int>((client.x() + area.right) * scale);
    const int top = static_cast<int>((client.y() + area.top) * scale);
    const int bottom = static_cast<int>((client.y() + area.bottom) * scale);
    // Rows are read from the bottom up and the first pixel darker than 110 ends the search, so one
    // dark pixel is enough to decide the row. Both loops are clamped to the image, and an area
    // lying outside it is simply not scanned. The hit is turned back into client coordinates:
    // image row 96 at scale 2 with a title bar of 28 gives 48 - 28 = 20.
    for (int y = std::min(bottom, image.height() - 1); y >= std::max(0, top); --y)
        for (int x = std::max(0, left); x <= std::min(right, image.width() - 1); ++x)
            if (qGray(image.pixel(x, y)) < 110)
                return static_cast<int>(std::lround(y / scale)) - client.y();
    // No dark pixel at all gives -1. Callers rely on this both ways: the baseline checks demand a
    // row above 0, and the gamma caption check of the artboard properties demands a negative one,
    // as proof of an empty strip.
    return -1;
}

Controls::ControlRect edit_text_of(const Controls::ValueControl& control)
{
    // The edit's bounds are relative to the value control, so the control's own position is added
    // to reach form coordinates. The inset of 3 keeps the edit's border out of the dark pixel
    // search, and the strip is just 17 wide, which covers the start of the text. A control at left
    // 130 with its edit at 4 gives a strip from 137 to 154.
    const Controls::ControlRect outer = control.get_bounds();
    const Controls::ControlRect edit = control.get_edit()->get_bounds();
    return {outer.left + edit.left + 3, outer.top + edit.top + 3, outer.left + edit.left + 20,
            outer.top + edit.bottom - 3};
}

void grab_occlusion_settings(const std::string& suffix)
{
    PVN::OcclusionSettingsForm form(nullptr);
    // The guard is declared after the form and so is destroyed before it on any way out, an
    // exception included. Keep this order of declaration when adding objects.
    Zelk::ReleaseGuard guard(form);
    // The probe is handed over before execute() is called further down, because execute() returns
    // only once the dialog is closed. The captured references stay valid for the same reason: the
    // form and the suffix outlive the modal run.
    while_shown(form.get_form(), [&] {
        const QImage image = grab_window(form.get_form());
        save(image, "occlusion-settings" + suffix);
        Controls::Form& window = form.get_form();
        expect(dark_pixels(image, QRect(0, 0, image.width(), image.height())) > 400, "the occlusion rows");
        // "Trace Distance" has no descender: its lowest dark row is its baseline.
        for (Controls::ValueControl* control : {&form.get_trace_distance()})
        {
            // The row's label is the control's left neighbour in the label column.
            const Controls::ControlRect bounds = control->get_bounds();
            // The label strip spans the fixed columns 10 to 118 and reaches 4 beyond the field
            // above and below, so a label that sits a little off its row is still measured instead
            // of being cut.
            const int label_row = lowest_dark_row(image, window, {10, bounds.top - 4, 118, bounds.bottom + 4});
            const int field_row = lowest_dark_row(image, window, edit_text_of(*control));
            // One pixel of difference is tolerated for rounding. A missing row fails too: if no
            // field text was found, field_row is -1, and the smallest accepted label_row, 1,
            // already differs from it by 2.
            expect(label_row > 0 && std::abs(label_row - field_row) <= 1, "occlusion label on its field's baseline (" +
                                                                              std::to_string(label_row) + " / " +
                                                                              std::to_string(field_row) + ")");
        }
        // The edges are compared exactly, without a tolerance, so both controls have to be placed
        // from the same column value.
        expect(form.get_ray_directions().get_bounds().left == form.get_direct_samples().get_bounds().left,
               "one column edge");
        // Nothing of the last row reaches the separator above the buttons.
        expect(form.get_ro_quality().get_bounds().bottom < PVN::OcclusionSettingsForm::HEIGHT - 46,
               "the rows above the separator");
    });
    // The current settings and the second argument come from different presets, 2 and 3, so the
    // dialog does not open with two equal sets.
    PVNLib::OcclusionSettings current = PVN::OcclusionPresets::get_preset(2);
    form.execute(current, PVN::OcclusionPresets::get_preset(3), 0);
    guard.release();
}

void grab_overrides(const std::string& suffix)
{
    PVN::OverridesForm form(nullptr);
    Zelk::ReleaseGuard guard(form);
    while_shown(form.get_form(), [&] {
        const QImage image = grab_window(form.get_form());
        save(image, "overrides" + suffix);
        expect(dark_pixels(image, QRect(0, 0, image.width(), image.height())) > 600, "the overrides' rows");
        // Two combo boxes stand for the whole column here; a row added to the form is not covered
        // until it is compared as well.
        expect(form.get_size_combo().get_bounds().left == form.get_seamless_combo().get_bounds().left,
               "one column edge of the overrides");
    });
    PVNLib::SettingsOverrides record{0, 1, 2, 2};
    form.execute(record);
    guard.release();
}

void grab_script_settings(const std::string& suffix)
{
    // The settings are declared before the form built on them, so they are destroyed after it.
    PVNLib::ScriptSettings settings(PVNLib::ScriptSettings::KIND_CURVE);
    PVN::ScriptSettingsForm form(nullptr, settings);
    Zelk::ReleaseGuard guard(form);
    while_shown(form.get_form(), [&] {
        const QImage image = grab_window(form.get_form());
        save(image, "script-settings" + suffix);
        expect(dark_pixels(image, QRect(0, 0, image.width(), image.height())) > 600, "the script settings' boxes");
    });
    form.execute();
    guard.release();
}

void grab_input_cache_settings(const std::string& suffix)
{
    PVN::InputCacheSettingsForm form(nullptr, PVNLib::InputCacheSettingsProrperty(L"Source", {false, 3, 0.4, 0.5}));
    Zelk::ReleaseGuard guard(form);
    while_shown(form.get_form(), [&] {
        const QImage image = grab_window(form.get_form());
        save(image, "input-cache-settings" + suffix);
        expect(dark_pixels(image, QRect(0, 0, image.width(), image.height())) > 400, "the input cache rows");
    });
    form.execute();
    guard.release();
}

void grab_group_settings(const std::string& suffix)
{
    PVN::GroupSettingsForm form(nullptr, 1);
    Zelk::ReleaseGuard guard(form);
    // This dialog is only pictured: no pixel count is checked, so the saved image has to be looked
    // at.
    while_shown(form.get_form(), [&] { save(grab_window(form.get_form()), "group-creation-options" + suffix); });
    form.execute();
    guard.release();
}

void grab_inputs_order(const std::string& suffix)
{
    // The inputs are added in mixed order of type (5, 3, 4, 4, 2), so the grouped list in the
    // dialog cannot be mistaken for the order of adding. The count of five checked below must
    // follow any input added here.
    PVNLib::ComponentInterfaceDescription inputs;
    inputs.add_connection_point(L"ROUGHNESS", L"Roughness", 5, 0);
    inputs.add_connection_point(L"BASE", L"Base Colour", 3, 0);
    // The range is set on what add_connection_point() returns, so the chained call concerns the
    // input just added and no other.
    inputs.add_connection_point(L"SCALE", L"Scale", 4, 0).set_double_range(0.0, 1.0);
    inputs.add_connection_point(L"HEIGHT", L"Height", 4, 0x10);
    inputs.add_connection_point(L"TURNS", L"Turns", 2, 0);
    const PVNLib::CustomClassDefinition definition(L"Stone", L"MapGroup",
                                                   PVNLib::ClassInfo(L"Stone", L"Stone", L"Groups", 0, true, 0), inputs,
                                                   Zelk::LocalizedString(L"Stone"));
    PVN::InputsOrderForm form(nullptr);
    Zelk::ReleaseGuard guard(form);
    while_shown(form.get_form(), [&] {
        const QImage image = grab_window(form.get_form());
        save(image, "order-of-inputs" + suffix);
        // Three group captions and five rows in the list on the left.
        expect(dark_pixels(image, QRect(0, 0, image.width() / 2, image.height() * 3 / 4)) > 300, "the inputs' rows");
        // The group captions are drawn in the list but do not count as items, so the number is
        // that of the inputs alone.
        expect(form.get_list().get_item_count() == 5, "five inputs listed");
    });
    form.execute(definition);
    guard.release();
}

void grab_add_input(const std::string& suffix)
{
    // An editor holding no inputs, as the dialog's owner.
    PVN::InputEditorForm editor(nullptr, PVN::ServicesHost::get());
    Zelk::ReleaseGuard editor_guard(editor);
    PVN::AddInputForm form(editor);
    Zelk::ReleaseGuard guard(form);
    // Name and type are filled in before the dialog runs, so the picture shows a chosen type and a
    // typed name instead of an untouched form.
    form.get_name_edit().set_text(L"Roughness");
    form.get_type_list().set_selected_index(2);
    while_shown(form.get_form(), [&] {
        const QImage image = grab_window(form.get_form());
        save(image, "add-new-input" + suffix);
        // The counted band begins a quarter of the way down and is half the image high, which
        // leaves out the name field's text at the top and the buttons at the bottom. In an image
        // 400 high these are rows 100 to 299.
        expect(dark_pixels(image, QRect(0, image.height() / 4, image.width(), image.height() / 2)) > 300,
               "the input types");
    });
    PVNLib::ConnectionPointDescriptor descriptor(L"", L"", 2, 0, 0, 0);
    form.execute(descriptor);
    // The form goes before the editor it was built on; the two releases must stay in this order.
    guard.release();
    editor_guard.release();
}

// The balloon under a field of a small form: its beak on the field.
void grab_validator_balloon(const std::string& suffix)
{
    auto owner = std::make_unique<Controls::Form>(&PVN::LocalApplication::get_instance().get_environment(),
                                                  Controls::FORM_CLOSABLE);
    Zelk::ReleaseGuard owner_guard(*owner);
    owner->set_text(L"Input Editor");
    owner->set_client_rect({200, 200, 560, 330});
    // The field is created with the form as its parent and is not deleted in this function, so it
    // must not outlive the form or be held in a smart pointer as well.
    auto* field = new Controls::Edit(owner.get());
    field->set_bounds({120, 20, 300, 42});
    field->set_text(L"3 Dots");
    field->set_visible(true);
    PVN::InputsValidatorBalloon balloon(owner.get(), PVN::ServicesHost::get());
    Zelk::ReleaseGuard balloon_guard(balloon);
    // Three runs are nested here. show_modal() below runs the owner form, this timer fires within
    // it and calls balloon.show(), and a second timer fires within that to take the picture. They
    // unwind in reverse: hide() ends the balloon's run, then the modal result ends the form's.
    QTimer::singleShot(500, [&] {
        field->set_focus();
        const Controls::ControlRect bounds = field->get_bounds();
        // The anchor is two thirds down the field, counted in whole thirds. The field is 42 - 20 =
        // 22 high, so floor(22 / 3) * 2 = 14, which places the beak 14 below the field's top and 8
        // above its bottom.
        const Zelk::NativePoint anchor = field->client_to_screen({0, std::floor(bounds.height() / 3) * 2});
        // The balloon runs modally: it is grabbed and closed from within its run.
        QTimer::singleShot(700, [&, anchor, bounds] {
            QWidget* window = owner->get_handle().get_window()->get_native_window();
            QWidget* tip = balloon.get_form().get_handle().get_window()->get_native_window();
            // The picture is cut from the screen instead of from one window, because the balloon
            // is a window of its own and may reach beyond the form. The united frames give the
            // smallest rectangle holding both. Whatever else lies on top of that area is in the
            // picture too.
            const QRect area = window->frameGeometry().united(tip->frameGeometry());
            const QImage image = QGuiApplication::primaryScreen()
                                     ->grabWindow(0, area.x(), area.y(), area.width(), area.height())
                                     .toImage();
            save(image, "validator-balloon" + suffix);
            expect(balloon.is_visible(), "the balloon shows over its field");
            // The beak's tip lies inside the field, below its top edge.
            const Zelk::NativePoint top_left = balloon.get_form().client_to_screen({0, 0});
            const Zelk::NativePoint field_top = field->client_to_screen({0, 0});
            // Two things are checked together. The balloon's origin plus BEAK_X must meet the
            // anchor within one pixel, and the anchor itself must lie strictly between the field's
            // top and bottom edges. The message lists the figures in that order: balloon origin,
            // anchor, field top.
            expect(std::abs(top_left.x + PVN::InputsValidatorBalloonControl::BEAK_X - anchor.x) <= 1 &&
                       std::abs(top_left.y - anchor.y) <= 1 && anchor.y > field_top.y &&
                       anchor.y < field_top.y + bounds.height(),
                   "the balloon's beak on its field (" + std::to_string(top_left.x) + "," + std::to_string(top_left.y) +
                       " / " + std::to_string(anchor.x) + "," + std::to_string(anchor.y) + " / " +
                       std::to_string(field_top.y) + ")");
            // Hiding ends the balloon's run. Without this the show() call below would keep waiting
            // and the form would not receive its modal result.
            balloon.hide();
        });
        // The text is written out here and not worked out from the field's "3 Dots"; this picture
        // is about placing and drawing the balloon. The two rules are separate paragraphs joined
        // by a format string of the script based control.
        balloon.show(anchor, std::wstring(L"- Must not begin with a digit, hyphen or underscore.") +
                                 Controls::ScriptBasedControl::get_format(0) +
                                 L"- Only letters, digits, underscores, spaces and hyphens are allowed.");
        // Reached after the balloon has been hidden; it lets show_modal() return.
        owner->set_modal_result(2);
    });
    owner->show_modal(Controls::SHOW_NORMAL);
    // The balloon was built on the owner form, so it is released first.
    balloon_guard.release();
    owner_guard.release();
}

// The input editor with a script's inputs, one of them renamed against the rules, its balloon shown.
void grab_input_editor(const std::string& suffix)
{
    PVNLib::ComponentInterfaceDescription inputs;
    inputs.add_connection_point(L"BASE", L"Base Colour", 3, 0x8);
    inputs.add_connection_point(L"HEIGHT", L"Height", 4, 0x10);
    inputs.add_connection_point(L"COUNT", L"Count", 1, 0).set_unsigned_range(1, 10);
    inputs.add_connection_point(L"TURNS", L"Turns", 2, 0);
    inputs.add_connection_point(L"PROFILE", L"Profile", 5, 0);
    const PVNLib::CustomClassDefinition definition(L"ScriptMap_1", L"ScriptMap",
                                                   PVNLib::ClassInfo(L"ScriptMap_1", L"Script", L"Scripts", 0, true, 0),
                                                   inputs, Zelk::LocalizedString(L"Script"));
    PVN::InputEditorForm form(nullptr, PVN::ServicesHost::get());
    Zelk::ReleaseGuard guard(form);
    // The callback works inside execute(), which blocks until the modal result is set. It captures
    // the form by reference, which holds because the form is declared outside and released after
    // execute() has returned.
    QTimer::singleShot(700, [&] {
        // The entry is selected first, so that the new text lands in the fields of that input.
        // Selecting afterwards would show another input's name over the edit.
        form.get_list().set_selected_index(2);
        form.get_field(PVN::InputEditorForm::FIELD_DISPLAY_NAME).set_text(L"3 Counts");
        // The balloon runs modally: it is grabbed and closed from within its run.
        QTimer::singleShot(500, [&] {
            QWidget* window = form.get_form().get_handle().get_window()->get_native_window();
            QWidget* tip = form.get_balloon().get_form().get_handle().get_window()->get_native_window();
            const QRect area = window->frameGeometry().united(tip->frameGeometry());
            const QImage image = QGuiApplication::primaryScreen()
                                     ->grabWindow(0, area.x(), area.y(), area.width(), area.height())
                                     .toImage();
            save(image, "input-editor" + suffix);
            expect(form.get_balloon().is_visible(), "the input editor's balloon");
            // The sign is checked while the balloon is still up; both report the same rejected
            // name, one beside the field and one over it.
            expect(form.get_sign(PVN::InputEditorForm::FIELD_DISPLAY_NAME).is_visible(), "the display name's sign");
            form.get_balloon().hide();
        });
        // Ending the edit by this call stands in for the user leaving the field. It returns only
        // after the timer above has hidden the balloon, and the form can be closed after that.
        form.end_display_name_editing();
        form.get_form().set_modal_result(2);
    });
    // Closing asks whether to drop the rename; the scripted answer is the default, Yes.
    auto presenter = std::make_unique<PVNCommon::ScriptedMessageBoxPresenter>(std::vector<std::wstring>{L"Yes"});
    // The presenter must be in place before execute(), because the question comes up during that
    // run. It holds a single answer, so one question is expected, and ownership passes to the
    // message box code.
    PVNCommon::set_message_box_presenter(std::move(presenter));
    form.execute(definition);
    // The scripted presenter is taken out again, so that the dialogs grabbed afterwards do not
    // draw on its used up answers.
    PVNCommon::set_message_box_presenter(nullptr);
    guard.release();
}

// The notice strip and the link hint of the document area on a form of their own.
void grab_document_area_hints(const std::string& suffix)
{
    auto owner = std::make_unique<Controls::Form>(&PVN::LocalApplication::get_instance().get_environment(),
                                                  Controls::FORM_CLOSABLE);
    Zelk::ReleaseGuard owner_guard(*owner);
    owner->set_text(L"Documents");
    owner->set_client_rect({200, 200, 620, 300});
    auto* notice = new Controls::InfoTextLabel(owner.get());
    notice->set_bounds({0, 0, 420, 30});
    notice->set_indent(12);
    notice->set_text(L"This filter is not yet imported into the project.");
    notice->set_visible(true);
    auto* hint = new Controls::LinkWithDescriptionControl(owner.get());
    hint->set_bounds({0, 60, 420, 76});
    // The hint receives its texts through a callback and not as fixed strings. The lambda captures
    // nothing, so it can be called for as long as the hint exists.
    hint->set_texts_provider([] { return Controls::LinkWithDescriptionControl::texts_for(true, 0); });
    hint->set_visible(true);
    while_shown(*owner, [&] {
        const QImage image = grab_window(*owner);
        save(image, "document-area-hints" + suffix);
        // A link rectangle with some width shows that the link part was found in the text and laid
        // out, which a count of dark pixels could not tell from plain text.
        expect(hint->get_link_rect().width() > 0, "the hint's link");
    });
    owner->show_modal(Controls::SHOW_NORMAL);
    owner_guard.release();
}

void grab_settings_dialogs(const std::string& suffix)
{
    // The suffix ends up in the file name of every picture below, so calls with different suffixes
    // do not overwrite each other's images. Each step opens and closes its own dialogs before the
    // next begins. The artboard properties are defined with the small dialogs.
    grab_document_area_hints(suffix);
    grab_input_editor(suffix);
    grab_validator_balloon(suffix);
    grab_add_input(suffix);
    grab_inputs_order(suffix);
    grab_input_cache_settings(suffix);
    grab_group_settings(suffix);
    grab_occlusion_settings(suffix);
    grab_overrides(suffix);
    grab_script_settings(suffix);
    grab_artboard_properties(suffix);
}

// The input editor for a session: prints where its controls are (client coordinates of its window), runs it
// until the user closes it and writes the inputs it gave back to "$HOME/input-editor-result.txt", one line per
// input: name, type, minimum, maximum, caption.
int run_input_editor_session()
{
    PVNLib::ComponentInterfaceDescription inputs;
    // The session starts from this one input. If the user saves without a change, its line in the
    // result file is "COUNT 1 1 5 Count".
    inputs.add_connection_point(L"COUNT", L"Count", 1, 0).set_unsigned_range(1, 5);
    const PVNLib::CustomClassDefinition definition(L"ScriptMap_1", L"ScriptMap",
                                                   PVNLib::ClassInfo(L"ScriptMap_1", L"Script", L"Scripts", 0, true, 0),
                                                   inputs, Zelk::LocalizedString(L"Script"));
    PVN::InputEditorForm form(nullptr, PVN::ServicesHost::get());
    Zelk::ReleaseGuard guard(form);
    // Both origins are taken in screen coordinates and subtracted, which gives the control's place
    // in the window even if it sits inside nested parents. A client origin at (300, 200) and a
    // button at (312, 460) print 12 260, followed by width and height.
    const auto tell = [&](const char* name, const Controls::Control& control) {
        const Controls::ControlRect bounds = control.get_bounds();
        const Zelk::NativePoint origin = form.get_form().client_to_screen({0, 0});
        const Zelk::NativePoint at = control.client_to_screen({0, 0});
        std::printf("control %s %d %d %d %d\n", name, static_cast<int>(at.x - origin.x),
                    static_cast<int>(at.y - origin.y), static_cast<int>(bounds.width()),
                    static_cast<int>(bounds.height()));
    };
    // The positions can be told only while the dialog is up, so they are printed from a timer
    // inside execute().
    QTimer::singleShot(300, [&] {
        tell("new-input", form.get_new_button());
        tell("display-name", form.get_field(PVN::InputEditorForm::FIELD_DISPLAY_NAME));
        // Standard output is usually buffered in blocks when it goes to a pipe. Without the flush,
        // a program waiting for these lines to place its clicks would wait until the dialog had
        // been closed.
        std::fflush(stdout);
    });
    // The result is owned here and apart from the form, which is why the form can be released
    // before the result is read.
    const std::unique_ptr<PVNLib::CustomClassDefinition> result = form.execute(definition);
    guard.release();
    // Cancelling is a regular outcome and exits with 0; exit code 1 is kept for a result file that
    // cannot be opened.
    if (!result)
    {
        std::printf("cancelled\n");
        return 0;
    }
    const std::string path = std::string(std::getenv("HOME")) + "/input-editor-result.txt";
    std::FILE* file = std::fopen(path.c_str(), "w");
    if (file == nullptr)
        return 1;
    // The unsigned limits are written for every input whatever its type, so a reader has to look
    // at the type before using them. The caption comes last because it may contain spaces. A
    // definition without inputs leaves an empty file.
    for (const PVNLib::ConnectionPointDescriptor& input : result->get_interface_description())
        std::fprintf(file, "%ls %u %u %u %ls\n", input.get_name().c_str(), input.get_type(),
                     input.get_unsigned_minimum(), input.get_unsigned_maximum(), input.get_caption().c_str());
    std::fclose(file);
    std::printf("saved: %s\n", path.c_str());
    std::fflush(stdout);
    return 0;
}

// The image placement dialog over the colour map control of an example filter whose map is a two-colour image,
// grabbed once its preview has rendered.
void grab_image_placement()
{
    PVN::LocalApplication& application = PVN::LocalApplication::get_instance();
    // The picture is written into the gallery's output tree. The folder has to exist already, as
    // nothing in this function creates it.
    const std::filesystem::path image_path =
        std::filesystem::path(output_folder) / "home" / "tmp" / "placement-map.png";
    Zelk::Graphics::BitmapRGBA_U8 bitmap(64, 40);
    // Columns 0 to 31 are orange and 32 to 63 blue, all opaque. The upright edge between them
    // shows in the preview where the image was placed and how it repeats.
    for (int y = 0; y < 40; ++y)
        for (int x = 0; x < 64; ++x)
            bitmap.get_row(y)[x] = {{static_cast<std::uint8_t>(x < 32 ? 226 : 48),
                                     static_cast<std::uint8_t>(x < 32 ? 88 : 110),
                                     static_cast<std::uint8_t>(x < 32 ? 40 : 200), 255}};
    // This one string is the file name, the id of the request and the image name in the control's
    // settings. All three must match, or the preview would look for an image under another id than
    // the loaded one.
    const std::wstring image = Zelk::Strings::from_utf8(image_path.string());
    Zelk::IO::File file(image, 1);
    Zelk::Graphics::write_png(bitmap, file, Zelk::Graphics::png_rgba, Zelk::Graphics::png_channel_8_bits,
                              Zelk::Graphics::png_compression_default);
    // The file is let go of before the storage is asked to read it by name.
    file.release();
    PVNLib::DataExchangeStorage& images = *application.get_data_exchange_storage();
    PVNLib::DataExchangeStorage::ImageRequest request;
    request.ids = {image};
    request.notification_environment = &application.get_environment();
    request.requester = &images;
    request.serial = 1;
    images.add_request(request);
    // The request is answered later, through the application's environment, so that environment
    // has to be run for the image to arrive. The loop stops as soon as the storage is idle and
    // gives up after 400 passes.
    for (int pass = 0; pass < 400 && images.is_busy(); ++pass)
        ParvaneTest::run_environment(application.get_environment(), 0.02, true);
    // An idle storage may also mean a failed load or a used up wait, so the image itself is asked
    // for. Leaving here is simple, as no form has been created yet.
    const bool loaded = images.has_image(image);
    expect(loaded, "the placement map image loaded");
    if (!loaded)
        return;

    // The filter is declared before the form because the rendering manager is given a pointer to
    // it; in this order it outlives the form.
    PVNLib::FilterInfo filter;
    PVNLib::Version version;
    if (filter.load(std::wstring(PARVANE_DIALOGS_EXAMPLES) + L"/filters/engine/classes/ColorMapControl.pvxml",
                    version) != PVNLib::FILTER_READ_OK)
    {
        expect(false, "the colour map example filter loaded");
        return;
    }
    PVN::ControlPreviewForm form(nullptr, PVN::DocumentServices::get());
    // This form is not shown. It serves as the parent the colour map control needs.
    auto owner = std::make_unique<Controls::Form>(&application.get_environment(), Controls::FORM_CLOSABLE);
    Zelk::ReleaseGuard owner_guard(*owner);
    form.get_rendering_manager().reload_filter(&filter);
    auto* control = new Controls::ColorMapControl(owner.get(), Controls::Utils::SwatchMarkers{});
    Controls::MapControlImageSettings settings;
    settings.external_images_mode = true;
    settings.image_name = image;
    settings.placement.tiling_mode = 2;
    // The control and the rendered component get the same settings, the latter in the model's own
    // type. Setting just one would let the dialog's values and its preview disagree.
    control->set_image_settings(settings, true);
    // The filter must hold a map control component named "color": the cast yields null for another
    // type, and the same name is passed to execute() below.
    auto* component = dynamic_cast<PVNLib::MapControlComponent*>(
        form.get_rendering_manager().get_component_manager().get_renderable_component(L"color"));
    component->set_image_settings(PVN::to_model_settings(settings));
    PVNLib::RenderingSettings rendering = form.get_rendering_manager().get_settings(false);
    // The function is declared first and assigned after, because the lambda has to call itself
    // through this variable. It is captured by reference, so it must live until the last timer has
    // fired; execute() below blocks until then.
    std::function<void(int)> look;
    look = [&](int tries) {
        PVNLib::RenderingManager& manager = form.get_rendering_manager();
        // The preview is polled every 100 ms until a complete rendering exists. Starting from 100
        // tries that is about ten seconds; with 0 tries left the picture is taken as it is, so the
        // dialog gets closed even if rendering does not finish.
        if (!(manager.has_rendering_storage() && manager.is_rendering_complete()) && tries > 0)
        {
            // The count is copied because this call returns before the timer fires.
            QTimer::singleShot(100, [&, tries] { look(tries - 1); });
            return;
        }
        // Completion of the rendering is not yet its display, so the window gets another 300 ms to
        // paint before it is grabbed.
        QTimer::singleShot(300, [&] {
            save(grab_window(form.get_form()), "image-placement");
            form.get_form().set_modal_result(2);
        });
    };
    QTimer::singleShot(300, [&] { look(100); });
    std::int32_t width = 1;
    std::int32_t height = 1;
    application.get_data_exchange().get_working_image_size(width, height);
    // The rendering is sized by the longer side and keeps the working image's proportions in the
    // output: 600 by 400 gives a size of 600 with an output of 600 by 400.
    rendering.size = std::max(width, height);
    rendering.output_width = width;
    rendering.output_height = height;
    form.execute(L"color", *control, rendering);
    // This form has no guard and is released by hand, before the owner's guard and the filter go
    // out of scope.
    form.release();
}

} // namespace DialogsGallery
