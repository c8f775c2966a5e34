// The editor's image commands on the real window: Copy Image puts the shown result on the clipboard as OpenEXR
// and PNG of the picture's size, Paste Image takes that PNG back as the source picture, a built-in preview
// becomes the document's standard picture, and a selection of
// another size is refused with the main image's size; Save Image As asks for the format's options and, for an
// HDR format while HDR clipping is on, whether to go on; each ends with the window enabled.
#include "Application/Editor/FilterEditorForm.h"

// Before the Qt headers: the loop errors' headers use a name that Qt defines as a macro.
#include "PVNLib/Graph/Loop.h"
#include "PVNLib/Graph/Renderer.h"
#include "PVNLib/Rendering/RenderingEventArgs.h"

#include "EditorSessionFixture.h"

#include "Application/Browser/FilterImageIds.h"
#include "Application/Documents/Model/Artboard.h"
#include "Application/Documents/Model/Document.h"
#include "Application/Documents/Model/DocumentServices.h"
#include "Application/Documents/Model/XProject.h"
#include "Application/Documents/Rendering/EditorPreviewRenderingStorage.h"
#include "Application/Editor/EditorMirrorSet.h"
#include "Application/Editor/EditorPreviewArea.h"
#include "Application/Editor/FilterEditorMenuIds.h"
#include "Application/Panels/FilterControls.h"
#include "Application/Panels/FilterPresetsPanel.h"
#include "Application/Panels/RandomizePanel.h"

#include "Controls/Form.h"
#include "Controls/Menu.h"
#include "Controls/Preview/FilterPreview.h"
#include "Controls/Workspace/FilterEditor.h"
#include "Controls/Widgets/Edit.h"
#include "Controls/Widgets/Label.h"
#include "Controls/Widgets/PushButton.h"
#include "Controls/Widgets/RadioButton.h"
#include "Controls/Widgets/ValueControl.h"

#include "PVNCommon/FileFormatOptions.h"
#include "PVNCommon/StandardImages.h"

#include "PVNLib/DataExchange/DataExchange.h"
#include "PVNLib/Filters/LibraryFilterInfo.h"
#include "PVNLib/Library/FilterCategory.h"
#include "PVNLib/Library/LibraryStructure.h"
#include "PVNLib/Library/FilterStorage.h"
#include "PVNLib/Rendering/PresetRandomization.h"
#include "PVNLib/Rendering/RenderingManager.h"
#include "PVNLibComponents/Scripts/ScriptErrors.h"
#include "Application/Editor/MessageLog.h"
#include "Application/Startup/LocalApplication.h"
#include "PVNCommon/Preferences/Options.h"
#include "PVNCommon/Preferences/Preferences.h"
#include "PVNLib/Graph/RenderingSettings.h"

#include "Zelk_Core/Strings.h"
#include "Zelk_Graphics/ImageFile.h"
#include "Zelk_IO/MemoryStream.h"
#include "Zelk_IO/PlatformPasteboard.h"

#include "PVNLib/Filters/FilterInfo.h"
#include "PVNLib/Filters/Preset.h"
#include "PVNLib/Graph/ComponentManager.h"
#include "PVNLib/Graph/Controls/MapControlComponent.h"

#include "../PastePictureSupport.h"
#include "Application/DialogTestSupport.h"
#include "Application/RendererReference.h"
#include "Application/SaveAnswers.h"
#include "Application/Services/ServicesHost.h"

#include <algorithm>
#include <filesystem>
#include <fstream>
#include <sstream>
#include <iterator>
#include <list>

#include <gtest/gtest.h>

#include <QApplication>
#include <QClipboard>
#include <QDialog>
#include <QFileDialog>
#include <QLineEdit>
#include <QTimer>

#include <chrono>

namespace
{

using ParvaneApplicationTest::EditorSessionTest;
using PVN::EditorImages;
using PVN::FilterEditorForm;

class FilterEditorImagesTest : public EditorSessionTest
{
protected:
    static PVNLib::DataExchange& exchange() { return *PVN::DocumentServices::get().get_data_exchange(); }
    // The colour map example with one map control per image file (none: as it is), outside the library.
    static std::unique_ptr<PVNLib::FilterInfo> map_filter(const std::vector<std::string>& images)
    {
        std::ifstream file(std::filesystem::path(PARVANE_EXAMPLES_DIR) /
                           "filters/engine/classes/ColorMapControl.pvxml");
        std::string text((std::istreambuf_iterator<char>(file)), std::istreambuf_iterator<char>());
        const std::string control_start = "<ColorMapControl id=\"color\">";
        const std::size_t begin = text.find(control_start);
        const std::size_t end = text.find("</ColorMapControl>", begin) + std::string("</ColorMapControl>").size();
        EXPECT_NE(begin, std::string::npos);
        const std::string control = text.substr(begin, end - begin);
        std::string controls;
        for (std::size_t index = 0; index < images.size(); ++index)
        {
            std::string copy = control;
            copy.replace(copy.find("<ExternalImagesMode value=\"0\"/>"), 30,
                         "<ExternalImagesMode value=\"1\"/><InputImage value=\"" + images[index] + "\"/>");
            if (index > 0)
                copy.replace(copy.find("\"color\""), 7, "\"color" + std::to_string(index) + "\"");
            controls += copy;
        }
        if (!images.empty())
            text.replace(begin, end - begin, controls);
        Zelk::IO::MemoryStream stream;
        stream.write(text.size(), text.data());
        stream.seek(0, Zelk::IO::Stream::seek_from_start);
        std::unique_ptr<PVNLib::FilterInfo> filter = PVNLib::FilterInfo::read_from_stream(stream);
        stream.release();
        filter->set_localized_name(Zelk::LocalizedString(L"Maps"));
        return filter;
    }
    // Opens the filter and runs the check once the window is enabled and the preview has rendered.
    void once_started(FilterEditorForm& editor, PVNLib::FilterInfo* filter, const std::function<void()>& check)
    {
        when(
            [&] {
                return editor.get_form().is_enabled() && editor.get_preview_manager() != nullptr &&
                       editor.get_preview_manager()->is_rendering_complete();
            },
            [&] {
                check();
                editor.exit_editor();
            },
            "the editor's start");
        PVNLib::FilterInfo* edited = filter;
        editor.edit_filter(edited, FilterEditorForm::MODE_EDIT_LIBRARY_FILTER, nullptr);
        editor.release();
    }
    // Once the save panel shows, names the file in the folder and confirms.
    // Save Image As of a filter whose script fails, after the failure or while the save waits for the render.
    void save_from_failing_render(bool during_wait);
    void save_large_picture(const char* example_filter, bool reduced);
    static void answer_save_panel(const std::filesystem::path& folder, const char* name)
    {
        ParvaneApplicationTest::later({[folder, name] {
            for (QWidget* widget : QApplication::topLevelWidgets())
                if (auto* panel = qobject_cast<QFileDialog*>(widget); panel != nullptr && panel->isVisible())
                {
                    panel->setDirectory(QString::fromStdString(folder.string()));
                    panel->findChild<QLineEdit*>(QStringLiteral("fileNameEdit"))->setText(QString::fromUtf8(name));
                    static_cast<QDialog*>(panel)->accept();
                    return;
                }
            ADD_FAILURE() << "no save panel";
        }});
    }
    // A window that runs modally over the editor and that the answer takes (it answers true) is noted, with
    // whether the editor's window is its parent and the text of its help link. The answer ends the window's run.
    class ModalAnswers
    {
    public:
        struct Shown
        {
            std::wstring title;
            bool over_editor = false;
            std::wstring link;
        };

        ModalAnswers(Zelk::OS::Environment& environment, FilterEditorForm& editor,
                     std::function<bool(Controls::Form&)> answer)
        {
            QObject::connect(&m_timer, &QTimer::timeout, [this, &environment, &editor, answer] {
                Controls::Form* form = Controls::Form::get_running_form(environment);
                if (form == nullptr || form == &editor.get_form())
                    return;
                const auto* link = ParvaneApplicationTest::find_control<Controls::LinkLabel>(*form);
                const Shown shown{form->get_text(), form->get_parent() == &editor.get_form(),
                                  link != nullptr ? link->get_text() : std::wstring()};
                if (answer(*form))
                    m_shown.push_back(shown);
            });
            m_timer.start(10);
        }
        const std::vector<Shown>& shown() const { return m_shown; }

    private:
        QTimer m_timer;
        std::vector<Shown> m_shown;
    };
    // Clicks the push button of the form with the text; false without one.
    static bool click_button(Controls::Form& form, const std::wstring& text)
    {
        auto* button = ParvaneApplicationTest::find_control<Controls::PushButton>(form, text);
        if (button == nullptr)
            return false;
        ParvaneApplicationTest::click_native(*button);
        return true;
    }
    static std::vector<std::uint8_t> bytes_of(const std::filesystem::path& file)
    {
        std::ifstream in(file, std::ios::binary);
        return {std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>()};
    }
    static Zelk::Graphics::BitmapMetadata metadata_of(const std::vector<std::uint8_t>& bytes)
    {
        std::vector<std::uint8_t> copy = bytes;
        Zelk::IO::MemoryStream stream(copy.data(), static_cast<std::int64_t>(copy.size()));
        Zelk::IO::StreamCloser closer(stream);
        Zelk::Graphics::BitmapMetadata metadata(stream, Zelk::Graphics::storage_any);
        closer.close();
        return metadata;
    }
};

TEST_F(FilterEditorImagesTest, CopyImagePutsExrAndPngOnTheClipboardPasteImageTakesThePngBackAndABuiltInPreviewFollows)
{
    PVNLib::FilterInfo* filter = library_filter();
    ASSERT_NE(filter, nullptr);
    FilterEditorForm editor(&window->get_form(), PVN::ServicesHost::get(), PVN::DocumentServices::get(),
                            PVN::LocalApplication::get_instance());
    Zelk::PlatformPasteboardRef pasteboard = Zelk::get_general_pasteboard();
    pasteboard->clear_contents();
    std::int32_t width = 0;
    std::int32_t height = 0;
    std::vector<std::uint8_t> png;
    bool exr = false;
    bool enabled_after_copy = false;
    bool enabled_after_paste = false;
    bool partial_notice = true;
    bool paste_notice = true;
    std::int32_t revision = 0;
    std::wstring pasted_id = L"unset";
    std::wstring built_in_id;
    const auto document_image_id = [] {
        return PVN::DocumentServices::get().get_active_document()->get_standard_image_id();
    };
    const auto rendered = [&] {
        return editor.get_preview_manager() != nullptr && editor.get_preview_manager()->is_rendering_complete();
    };
    const auto enabled = [&] { return editor.get_form().is_enabled(); };
    when(
        rendered,
        [&] {
            exchange().get_image_size(width, height);
            editor.images().copy_image();
            EXPECT_FALSE(editor.get_form().is_enabled());
            when(
                enabled,
                [&] {
                    enabled_after_copy = editor.get_form().is_enabled();
                    partial_notice = editor.images().has_image_notice(L"CopyingNotFullyRenderedImage");
                    exr = pasteboard->can_read_type("com.ilm.openexr-image");
                    if (Zelk::NSDataObject data = pasteboard->data_for_type("public.png"))
                        png = *data;
                    revision = exchange().get_image_revision();
                    EXPECT_TRUE(editor.get_form().get_main_menu().get_item(PVN::FilterEditorMenuIds::PASTE_IMAGE) !=
                                nullptr);
                    editor.images().load_image(L"ClipboardImage", EditorImages::IMAGE_FROM_CLIPBOARD,
                                               EditorImages::IMAGE_MAIN);
                    when(
                        enabled,
                        [&] {
                            enabled_after_paste = editor.get_form().is_enabled();
                            paste_notice = editor.images().has_image_notice(L"PastingIncorrectImage");
                            pasted_id = document_image_id();
                            editor.images().load_built_in_preview(1);
                            when(
                                enabled,
                                [&] {
                                    built_in_id = document_image_id();
                                    editor.exit_editor();
                                },
                                "the built-in picture's load");
                        },
                        "the paste's end");
                },
                "the copy's end");
        },
        "the preview's rendering");
    PVNLib::FilterInfo* edited = filter;
    editor.edit_filter(edited, FilterEditorForm::MODE_EDIT_LIBRARY_FILTER, nullptr);
    editor.release();
    EXPECT_TRUE(enabled_after_copy);
    // The copy came after the rendering had completed, and the paste was of the picture's own size.
    EXPECT_FALSE(partial_notice);
    EXPECT_FALSE(paste_notice);
    EXPECT_TRUE(exr);
    ASSERT_FALSE(png.empty());
    const Zelk::Graphics::BitmapMetadata copied = metadata_of(png);
    EXPECT_EQ(copied.get_width(), width);
    EXPECT_EQ(copied.get_height(), height);
    EXPECT_TRUE(enabled_after_paste);
    // The pasted picture replaced the source picture, at the same size.
    EXPECT_GT(exchange().get_image_revision(), revision);
    std::int32_t pasted_width = 0;
    std::int32_t pasted_height = 0;
    exchange().get_image_size(pasted_width, pasted_height);
    EXPECT_EQ(pasted_width, width);
    EXPECT_EQ(pasted_height, height);
    // The document names a pasted picture by the clipboard's id, a built-in preview by its own id.
    EXPECT_EQ(pasted_id, L"ClipboardImage");
    EXPECT_EQ(built_in_id, PVN::get_opaque_standard_image_list().at(1).id);
    EXPECT_TRUE(take_messages().empty());
}

// Save Image As writes the picture under the chosen name with the format's extension, and the saving counts as
// one use of the library filter.
TEST_F(FilterEditorImagesTest, SaveImageAsWritesTheNamedPictureAndCountsOneUseOfTheLibraryFilter)
{
    auto* filter = dynamic_cast<PVNLib::LibraryFilterInfo*>(library_filter());
    ASSERT_NE(filter, nullptr);
    PVNLib::LibraryStructure& structure = storage().get_library_structure();
    // PFM asks for no options.
    application->get_file_format_options().set_default_format(L"PFM");
    const std::filesystem::path folder = home.root() / "pictures";
    std::filesystem::create_directories(folder);
    ParvaneApplicationTest::ScriptedAlerts alerts;
    FilterEditorForm editor(&window->get_form(), PVN::ServicesHost::get(), PVN::DocumentServices::get(),
                            PVN::LocalApplication::get_instance());
    std::uint32_t before = 0;
    std::uint32_t after = 0;
    bool disabled_while_saving = false;
    const auto enabled = [&] { return editor.get_form().is_enabled(); };
    const auto rendered = [&] {
        return enabled() && editor.get_preview_manager() != nullptr &&
               editor.get_preview_manager()->is_rendering_complete();
    };
    when(
        rendered,
        [&] {
            before = structure.increment_usage_count(filter->get_library_id()).m_usage_count;
            answer_save_panel(folder, "picture");
            editor.images().save_result_image();
            disabled_while_saving = !enabled();
            when(
                enabled,
                [&] {
                    after = structure.increment_usage_count(filter->get_library_id()).m_usage_count;
                    editor.exit_editor();
                },
                "the save's end");
        },
        "the preview's rendering");
    PVNLib::FilterInfo* edited = filter;
    editor.edit_filter(edited, FilterEditorForm::MODE_EDIT_LIBRARY_FILTER, nullptr);
    editor.release();
    EXPECT_TRUE(disabled_while_saving);
    EXPECT_TRUE(std::filesystem::exists(folder / "picture.pfm"));
    EXPECT_EQ(std::distance(std::filesystem::directory_iterator(folder), std::filesystem::directory_iterator()), 1);
    // One use by the saving, one by the second look here.
    EXPECT_EQ(after, before + 2);
    EXPECT_TRUE(alerts.messages().empty());
    EXPECT_TRUE(take_messages().empty());
}

// A picture larger than the reduced preview, opened from its file (which goes to the Recent Images submenus
// without an error), becomes the source: Save Image As writes the picture's size, and the file is the
// command-line renderer's picture of the same filter over the same picture. With the preview reduced (half the
// picture's size) the save renders the full size first and the preview is reduced again afterwards.
void FilterEditorImagesTest::save_large_picture(const char* example_filter, bool reduced)
{
    namespace fs = std::filesystem;
    const fs::path example = fs::path(PARVANE_EXAMPLES_DIR) / "filters" / example_filter;
    std::ifstream file(example);
    PVNLib::FilterInfo* filter = save_user_filter(std::string(std::istreambuf_iterator<char>(file), {}), L"Punch");
    ASSERT_NE(filter, nullptr);
    const fs::path folder = home.root() / "pictures";
    fs::create_directories(folder);
    const fs::path picture = folder / "photo.png";
    ParvaneApplicationTest::write_gradient_png(picture, 1200, 800);
    const fs::path result = folder / "result.png";
    application->get_file_format_options().set_default_format(L"PNG");
    ParvaneApplicationTest::ScriptedAlerts alerts;
    FilterEditorForm editor(&window->get_form(), PVN::ServicesHost::get(), PVN::DocumentServices::get(),
                            PVN::LocalApplication::get_instance());
    std::unique_ptr<ParvaneApplicationTest::SaveAnswers> answers;
    const auto enabled = [&] { return editor.get_form().is_enabled(); };
    const auto rendered = [&] {
        return enabled() && editor.get_preview_manager() != nullptr &&
               editor.get_preview_manager()->is_rendering_complete();
    };
    const auto large = [&] {
        std::int32_t width = 0;
        std::int32_t height = 0;
        exchange().get_image_size(width, height);
        std::int32_t working_width = 0;
        std::int32_t working_height = 0;
        exchange().get_working_image_size(working_width, working_height);
        return width == 1200 && height == 800 && working_width == (reduced ? 600 : 1200) && rendered();
    };
    if (reduced)
    {
        exchange().set_proxy_sampling_rate(2);
        exchange().set_proxy_mode(true);
    }
    bool reduced_after = !reduced;
    std::int32_t preview_width_after = 0;
    when(
        rendered,
        [&] {
            editor.images().load_image(picture.wstring(), EditorImages::IMAGE_FROM_FILE, EditorImages::IMAGE_MAIN);
            when(
                large,
                [&] {
                    answers = std::make_unique<ParvaneApplicationTest::SaveAnswers>(
                        result, std::vector<QWidget*>{
                                    ParvaneApplicationTest::window_of(window->get_form()).get_native_window(),
                                    ParvaneApplicationTest::window_of(editor.get_form()).get_native_window()});
                    editor.images().save_result_image();
                    when([&] { return enabled() && fs::exists(result); },
                         [&] {
                             answers.reset();
                             reduced_after = exchange().is_proxy_mode();
                             preview_width_after = editor.get_preview_manager()->get_settings(false).output_width;
                             editor.exit_editor();
                         },
                         "the save's end");
                },
                "the large picture's preview");
        },
        "the preview's rendering");
    PVNLib::FilterInfo* edited = filter;
    editor.edit_filter(edited, FilterEditorForm::MODE_EDIT_USER_FILTER, nullptr);
    editor.release();
    EXPECT_EQ(reduced_after, reduced);
    EXPECT_EQ(preview_width_after, reduced ? 600 : 1200);
    ASSERT_TRUE(fs::exists(result));
    const Zelk::Graphics::BitmapRGBA_U8 saved = ParvaneApplicationTest::read_picture(result);
    EXPECT_EQ(std::make_pair(saved.get_width(), saved.get_height()), std::make_pair(1200, 800));
    const Zelk::Graphics::BitmapRGBA_U8 reference =
        ParvaneApplicationTest::render_with_renderer(example, picture, folder / "reference.png");
    EXPECT_LE(ParvaneApplicationTest::largest_difference(saved, reference), 1);
    EXPECT_TRUE(alerts.messages().empty());
}

TEST_F(FilterEditorImagesTest, SaveImageAsOfAPictureLargerThanThePreviewWritesItsSizeWithTheRenderersPixels)
{
    save_large_picture("color/BrightnessContrast.pvxml", false);
}

TEST_F(FilterEditorImagesTest, SaveImageAsFromAReducedPreviewWritesThePicturesSizeAndReducesThePreviewAgain)
{
    // A noise, whose features keep their size in the picture's pixels at either preview size.
    save_large_picture("noises/PerlinNoise.pvxml", true);
}

// A render whose script fails leaves its blocks empty for good: Save Image As, chosen after the failure or while
// its "Rendering..." wait runs, ends without waiting for them, tells that the picture was not rendered whole and
// writes nothing. The script's prepare() takes long while the save is to meet the failure in its wait.
void FilterEditorImagesTest::save_from_failing_render(bool during_wait)
{
    std::ifstream file(std::filesystem::path(PARVANE_EXAMPLES_DIR) / "filters/scripts/DefaultMap.pvxml");
    std::string text((std::istreambuf_iterator<char>(file)), std::istreambuf_iterator<char>());
    const std::string empty_script = "<Script value=\"\"/>";
    const std::size_t at = text.find(empty_script);
    ASSERT_NE(at, std::string::npos);
    const std::string prepare = during_wait ? "\\[tb]for i = 1, 20000000 do end\\[br]" : "";
    text.replace(at, empty_script.size(),
                 "<Script value=\"function prepare()\\[br]" + prepare +
                     "end\\[br]\\[br]function get_sample(x, y)\\[br]\\[tb]error(&quot;broken&quot;)\\[br]end\"/>");
    PVNLib::FilterInfo* filter = save_user_filter(text, L"Broken");
    ASSERT_NE(filter, nullptr);
    application->get_file_format_options().set_default_format(L"PFM");
    const std::filesystem::path folder = home.root() / "pictures";
    std::filesystem::create_directories(folder);
    ParvaneApplicationTest::ScriptedAlerts alerts;
    FilterEditorForm editor(&window->get_form(), PVN::ServicesHost::get(), PVN::DocumentServices::get(),
                            PVN::LocalApplication::get_instance());
    // Whether the "Rendering..." wait ran; a guard against a hang cancels one still running long after the failure.
    bool wait_shown = false;
    bool wait_left_running = false;
    QTimer watch;
    const auto started = std::chrono::steady_clock::now();
    QObject::connect(&watch, &QTimer::timeout, [&] {
        Controls::Form* running = Controls::Form::get_running_form(application->get_environment());
        if (running == nullptr || running == &editor.get_form())
            return;
        auto* cancel = ParvaneApplicationTest::find_control<Controls::PushButton>(*running, L"Cancel");
        if (cancel == nullptr)
            return;
        wait_shown = true;
        if (std::chrono::steady_clock::now() - started > std::chrono::seconds(30))
        {
            wait_left_running = true;
            ParvaneApplicationTest::click_native(*cancel);
        }
    });
    const auto enabled = [&] { return editor.get_form().is_enabled(); };
    const auto failed = [&] {
        const PVN::MessageLog& log = editor.get_message_log();
        for (std::int32_t index = 0; index < log.get_count(); ++index)
            if (log.get_kind(index) == PVN::MessageLog::ERROR &&
                log.get_text(index).find(L"broken") != std::wstring::npos)
                return true;
        return false;
    };
    when(
        [&] {
            if (!enabled() || editor.get_preview_manager() == nullptr)
                return false;
            const std::uint32_t rendering = editor.get_preview_manager()->get_rendering_threads_counter();
            return during_wait ? rendering > 0 && !failed() : rendering == 0 && failed();
        },
        [&] {
            EXPECT_FALSE(editor.get_preview_manager()->is_rendering_complete());
            answer_save_panel(folder, "picture");
            watch.start(10);
            editor.images().state().hdr_output = false;
            editor.images().save_result_image();
            when(
                enabled,
                [&] {
                    EXPECT_TRUE(failed());
                    // The refused save to PFM of the linear channel still marks the output as HDR, as the gamma
                    // notice of the next loaded picture reads it.
                    EXPECT_TRUE(editor.images().state().hdr_output);
                    editor.exit_editor();
                },
                "the save's end");
        },
        during_wait ? "the render under way" : "the render's failure");
    PVNLib::FilterInfo* edited = filter;
    editor.edit_filter(edited, FilterEditorForm::MODE_EDIT_USER_FILTER, nullptr);
    editor.release();
    EXPECT_FALSE(wait_left_running);
    // A render that had failed before the save is waited for by no one; one under way is, though its failure may
    // end the wait before the wait's window comes up.
    if (!during_wait)
    {
        EXPECT_FALSE(wait_shown);
    }
    EXPECT_EQ(alerts.messages(), std::vector<std::wstring>{L"The image could not be saved because the rendering "
                                                           L"was not completed successfully."});
    EXPECT_EQ(std::distance(std::filesystem::directory_iterator(folder), std::filesystem::directory_iterator()), 0);
}

TEST_F(FilterEditorImagesTest, SaveImageAsOfARenderThatFailedTellsItAndWritesNothing)
{
    save_from_failing_render(false);
}

TEST_F(FilterEditorImagesTest, ARenderThatFailsWhileSaveImageAsWaitsEndsTheWait)
{
    save_from_failing_render(true);
}

// With no filter left in the library there is nothing a picture could come from: Save Image As opens no panel and
// tells nothing.
TEST_F(FilterEditorImagesTest, SaveImageAsDoesNothingWhileTheLibraryHoldsNoFilter)
{
    for (const auto& entry : std::filesystem::directory_iterator(home.data_folder() / "System" / "Library"))
        std::filesystem::remove(entry.path());
    storage().reload(false);
    ASSERT_EQ(storage().get_filters_count(), 0u);
    ParvaneApplicationTest::ScriptedAlerts alerts;
    FilterEditorForm editor(&window->get_form(), PVN::ServicesHost::get(), PVN::DocumentServices::get(),
                            PVN::LocalApplication::get_instance());
    // A panel that shows is closed and remembered, so that the test ends either way.
    const auto panel_shown = std::make_shared<bool>(false);
    bool enabled_after = false;
    when([&] { return editor.get_form().is_enabled() && editor.get_preview_manager() != nullptr; },
         [&] {
             ParvaneApplicationTest::later({[panel_shown] {
                 for (QWidget* widget : QApplication::topLevelWidgets())
                     if (auto* panel = qobject_cast<QFileDialog*>(widget); panel != nullptr && panel->isVisible())
                     {
                         *panel_shown = true;
                         static_cast<QDialog*>(panel)->reject();
                     }
             }});
             editor.images().save_result_image();
             enabled_after = editor.get_form().is_enabled();
             editor.exit_editor();
         },
         "the editor");
    PVNLib::FilterInfo* created = nullptr;
    editor.edit_filter(created, FilterEditorForm::MODE_CREATE_FILTER, nullptr);
    editor.release();
    EXPECT_FALSE(*panel_shown);
    EXPECT_TRUE(enabled_after);
    EXPECT_TRUE(alerts.messages().empty());
    EXPECT_TRUE(take_messages().empty());
}

// A saved HDR picture tells of its gamma in a notice, unless the document is a project's artboard, which keeps a
// gamma of its own.
TEST_F(FilterEditorImagesTest, AnHdrSaveShowsTheGammaNoticeExceptForAProjectsArtboard)
{
    PVNLib::FilterInfo* filter = library_filter();
    ASSERT_NE(filter, nullptr);
    application->get_file_format_options().set_default_format(L"PFM");
    application->get_options().set_gamma_correction_notification(true);
    const std::filesystem::path folder = home.root() / "pictures";
    std::filesystem::create_directories(folder);
    PVN::Document* document = PVN::DocumentServices::get().get_active_document();
    ASSERT_NE(document, nullptr);
    PVN::XProject project(PVN::DocumentServices::get(), ParvaneApplicationTest::wide(home.root() / "Project"));
    PVN::Artboard* artboard = project.add_artboard(std::make_unique<PVN::Artboard>(&project, L"Sky"));
    ParvaneApplicationTest::ScriptedAlerts alerts;
    FilterEditorForm editor(&window->get_form(), PVN::ServicesHost::get(), PVN::DocumentServices::get(),
                            PVN::LocalApplication::get_instance());
    bool standalone_notice = false;
    bool artboard_notice = true;
    const auto enabled = [&] { return editor.get_form().is_enabled(); };
    const auto rendered = [&] {
        return enabled() && editor.get_preview_manager() != nullptr &&
               editor.get_preview_manager()->is_rendering_complete();
    };
    when(
        rendered,
        [&] {
            answer_save_panel(folder, "standalone");
            editor.images().save_result_image();
            when(
                enabled,
                [&] {
                    standalone_notice = editor.images().has_image_notice(L"GammaCorrectionMessageID");
                    document->set_artboard(artboard);
                    answer_save_panel(folder, "artboard");
                    editor.images().save_result_image();
                    when(
                        enabled,
                        [&] {
                            artboard_notice = editor.images().has_image_notice(L"GammaCorrectionMessageID");
                            document->set_artboard(nullptr);
                            editor.exit_editor();
                        },
                        "the artboard's save");
                },
                "the first save");
        },
        "the preview's rendering");
    PVNLib::FilterInfo* edited = filter;
    editor.edit_filter(edited, FilterEditorForm::MODE_EDIT_LIBRARY_FILTER, nullptr);
    editor.release();
    document->set_artboard(nullptr);
    project.release();
    EXPECT_TRUE(std::filesystem::exists(folder / "standalone.pfm"));
    EXPECT_TRUE(std::filesystem::exists(folder / "artboard.pfm"));
    EXPECT_TRUE(standalone_notice);
    EXPECT_FALSE(artboard_notice);
    EXPECT_TRUE(alerts.messages().empty());
}

// Save Image As shows the options window of the chosen format over the editor, on the application's options of
// that format: OK saves with what it chose and the options keep it, Cancel writes nothing and changes nothing.
TEST_F(FilterEditorImagesTest, SaveImageAsAsksForTheFormatsOptionsAndSavesWithTheChoice)
{
    PVNLib::FilterInfo* filter = library_filter();
    ASSERT_NE(filter, nullptr);
    PVNCommon::FileFormatOptions& formats = application->get_file_format_options();
    const std::uint32_t png_depth = formats.get_png_options().bit_depth;
    const std::uint32_t jpeg_quality = formats.get_jpeg_options().quality;
    ASSERT_NE(png_depth, 2u);
    ASSERT_NE(jpeg_quality, 20u);
    const std::filesystem::path folder = home.root() / "pictures";
    std::filesystem::create_directories(folder);
    // The PNG's bit depth from its header; the first (luminance DC) entry of the JPEG's first quantization table,
    // which libjpeg scales from 16 by the quality: 1 at 98, 40 at 20.
    const auto png_bit_depth = [](const std::vector<std::uint8_t>& bytes) { return bytes.size() > 24 ? bytes[24] : 0; };
    const auto jpeg_dc_quantizer = [](const std::vector<std::uint8_t>& bytes) -> int {
        for (std::size_t at = 2; at + 6 < bytes.size(); ++at)
            if (bytes[at] == 0xFF && bytes[at + 1] == 0xDB)
                // Entries of 16 bits when the table's precision says so.
                return (bytes[at + 4] >> 4) != 0 ? bytes[at + 5] << 8 | bytes[at + 6] : bytes[at + 5];
        return -1;
    };
    struct Case
    {
        const wchar_t* format;
        const char* name;
        // The change made in the window, and the button that closes it.
        std::function<void(Controls::Form&)> change;
        const wchar_t* button;
        const char* file;
        std::function<int(const std::vector<std::uint8_t>&)> written;
        int expected;
    };
    const auto sixteen_bits = [](Controls::Form& form) {
        auto* radio = ParvaneApplicationTest::find_control<Controls::RadioButton>(form, L"16 bit");
        ASSERT_NE(radio, nullptr);
        ParvaneApplicationTest::click_native(*radio);
    };
    const auto quality_20 = [](Controls::Form& form) {
        auto* quality = ParvaneApplicationTest::find_control<Controls::ValueControl>(form);
        ASSERT_NE(quality, nullptr);
        // Set through the control, as its track sets it: on a loaded machine, text put straight into the edit was
        // once seen to give way to the old value before OK read it.
        quality->set_value(20);
    };
    const std::vector<Case> cases = {
        {L"PNG", "png-cancelled", sixteen_bits, L"Cancel", nullptr, nullptr, 0},
        {L"PNG", "png-16", sixteen_bits, L"OK", "png-16.png", png_bit_depth, 16},
        {L"JPG", "jpeg-cancelled", quality_20, L"Cancel", nullptr, nullptr, 0},
        {L"JPG", "jpeg-20", quality_20, L"OK", "jpeg-20.jpg", jpeg_dc_quantizer, 40},
    };
    ParvaneApplicationTest::ScriptedAlerts alerts;
    FilterEditorForm editor(&window->get_form(), PVN::ServicesHost::get(), PVN::DocumentServices::get(),
                            PVN::LocalApplication::get_instance());
    const Case* current = nullptr;
    ModalAnswers answers(application->get_environment(), editor, [&](Controls::Form& form) {
        if (current == nullptr || form.get_text().find(L" Options") == std::wstring::npos)
            return false;
        current->change(form);
        return click_button(form, current->button);
    });
    // The options of the two formats after each save.
    std::vector<std::pair<std::uint32_t, std::uint32_t>> kept;
    const auto enabled = [&] { return editor.get_form().is_enabled(); };
    std::size_t next = 0;
    std::function<void()> save_next = [&] {
        if (current != nullptr)
            kept.emplace_back(formats.get_png_options().bit_depth, formats.get_jpeg_options().quality);
        if (next == cases.size())
        {
            editor.exit_editor();
            return;
        }
        current = &cases[next++];
        // The format the user picks in the save panel's list (1 PNG, 2 JPEG); the panel keeps it for the next save.
        editor.save_image_dialog().set_filter_index(std::wstring(current->format) == L"PNG" ? 1 : 2);
        answer_save_panel(folder, current->name);
        editor.images().save_result_image();
        when(enabled, save_next, "the save's end");
    };
    when(
        [&] {
            return enabled() && editor.get_preview_manager() != nullptr &&
                   editor.get_preview_manager()->is_rendering_complete();
        },
        save_next, "the preview's rendering");
    PVNLib::FilterInfo* edited = filter;
    editor.edit_filter(edited, FilterEditorForm::MODE_EDIT_LIBRARY_FILTER, nullptr);
    editor.release();

    EXPECT_EQ(answers.shown().size(), cases.size());
    for (std::size_t index = 0; index < cases.size(); ++index)
    {
        const Case& test = cases[index];
        SCOPED_TRACE(test.name);
        if (index < answers.shown().size())
        {
            EXPECT_EQ(answers.shown()[index].title,
                      std::wstring(test.format) == L"PNG" ? L"PNG Options" : L"JPEG Options");
            EXPECT_TRUE(answers.shown()[index].over_editor);
        }
        if (test.file != nullptr)
        {
            ASSERT_TRUE(std::filesystem::exists(folder / test.file));
            EXPECT_EQ(test.written(bytes_of(folder / test.file)), test.expected);
        }
    }
    // Only the two confirmed saves wrote a file.
    EXPECT_EQ(std::distance(std::filesystem::directory_iterator(folder), std::filesystem::directory_iterator()), 2);
    using Kept = std::pair<std::uint32_t, std::uint32_t>;
    EXPECT_EQ(kept, (std::vector<Kept>{{png_depth, jpeg_quality}, {2, jpeg_quality}, {2, jpeg_quality}, {2, 20}}));
    // The options stay chosen after the session, and each OK wrote them to the settings file at once.
    EXPECT_EQ(formats.get_png_options().bit_depth, 2u);
    EXPECT_EQ(formats.get_jpeg_options().quality, 20u);
    const std::filesystem::path settings = home.data_folder() / "FileFormatOptions.xml";
    ASSERT_TRUE(std::filesystem::exists(settings));
    const std::filesystem::path copy = home.root() / "FileFormatOptions copy.xml";
    std::filesystem::copy_file(settings, copy);
    PVNCommon::FileFormatOptions stored;
    stored.set_file_name(copy.wstring());
    EXPECT_EQ(stored.get_png_options().bit_depth, 2u);
    EXPECT_EQ(stored.get_jpeg_options().quality, 20u);
    stored.release();
    EXPECT_TRUE(alerts.messages().empty());
    EXPECT_TRUE(take_messages().empty());
}

// With HDR clipping on, a save in an HDR format asks first, over the editor and with the help link under the
// question: No saves nothing, Yes saves.
TEST_F(FilterEditorImagesTest, AnHdrSaveWithHdrClippingOnAsksWithTheHelpLink)
{
    PVNLib::FilterInfo* filter = library_filter();
    ASSERT_NE(filter, nullptr);
    application->get_file_format_options().set_default_format(L"PFM");
    const std::filesystem::path folder = home.root() / "pictures";
    std::filesystem::create_directories(folder);
    FilterEditorForm editor(&window->get_form(), PVN::ServicesHost::get(), PVN::DocumentServices::get(),
                            PVN::LocalApplication::get_instance());
    const wchar_t* answer = nullptr;
    ModalAnswers answers(application->get_environment(), editor,
                         [&](Controls::Form& form) { return answer != nullptr && click_button(form, answer); });
    bool clipping = false;
    std::vector<bool> saved;
    const auto enabled = [&] { return editor.get_form().is_enabled(); };
    const std::vector<const wchar_t*> replies = {L"No", L"Yes"};
    std::size_t next = 0;
    std::function<void()> save_next = [&] {
        if (answer != nullptr)
            saved.push_back(std::filesystem::exists(folder / "clipped.pfm"));
        if (next == replies.size())
        {
            // The change of the rendering settings is dropped, so that the window closes without the question.
            editor.get_undo_list().clear();
            editor.exit_editor();
            return;
        }
        answer = replies[next++];
        answer_save_panel(folder, "clipped");
        editor.images().save_result_image();
        when(enabled, save_next, "the save's end");
    };
    when(
        [&] {
            return enabled() && editor.get_preview_manager() != nullptr &&
                   editor.get_preview_manager()->is_rendering_complete();
        },
        [&] {
            editor.get_form().get_main_menu().get_item(PVN::FilterEditorMenuIds::CLIP_HDR)->click();
            clipping = editor.get_preview_manager()->get_settings(true).clip_hdr_for_result;
            // The rendering that the change starts ends before the saves.
            when([&] { return enabled() && editor.get_preview_manager()->is_rendering_complete(); }, save_next,
                 "the clipped rendering");
        },
        "the preview's rendering");
    PVNLib::FilterInfo* edited = filter;
    editor.edit_filter(edited, FilterEditorForm::MODE_EDIT_LIBRARY_FILTER, nullptr);
    editor.release();
    ASSERT_TRUE(clipping);
    ASSERT_EQ(answers.shown().size(), 2u);
    for (const ModalAnswers::Shown& shown : answers.shown())
    {
        EXPECT_EQ(shown.link, L"Help: Anti-Aliasing");
        EXPECT_TRUE(shown.over_editor);
    }
    EXPECT_EQ(saved, (std::vector<bool>{false, true}));
    EXPECT_TRUE(take_messages().empty());
}

// A copy taken while the preview still renders says so in a notice that stays until it is closed, though the
// held rendering reports itself complete by the copy's end.
TEST_F(FilterEditorImagesTest, ACopyBeforeTheRenderingEndsIsNoticedAsPartial)
{
    PVNLib::FilterInfo* filter = library_filter();
    ASSERT_NE(filter, nullptr);
    FilterEditorForm editor(&window->get_form(), PVN::ServicesHost::get(), PVN::DocumentServices::get(),
                            PVN::LocalApplication::get_instance());
    bool copied_early = false;
    bool noticed = false;
    bool held_reads_complete = false;
    when([&] { return editor.get_preview_manager() != nullptr; },
         [&] {
             copied_early = !editor.get_preview_manager()->is_rendering_complete();
             editor.images().copy_image();
             held_reads_complete = editor.get_preview_manager()->is_rendering_complete();
             when([&] { return editor.get_form().is_enabled(); },
                  [&] {
                      noticed = editor.images().has_image_notice(L"CopyingNotFullyRenderedImage");
                      editor.exit_editor();
                  },
                  "the copy's end");
         },
         "the editor");
    PVNLib::FilterInfo* edited = filter;
    editor.edit_filter(edited, FilterEditorForm::MODE_EDIT_LIBRARY_FILTER, nullptr);
    editor.release();
    if (!copied_early)
        GTEST_SKIP() << "the preview had rendered before the copy";
    EXPECT_TRUE(noticed);
    // While the copy holds the rendering the stopped preview has nothing left to render and reports itself
    // complete: the notice rests on the state the copy started from, which the copy's end no longer shows.
    EXPECT_TRUE(held_reads_complete);
    EXPECT_TRUE(take_messages().empty());
}

// A pasted or opened picture of another size keeps the filter's features in proportion to the picture (the
// rendering size follows its shorter side), and each new source picture is counted for the start tip, up to 3.
TEST_F(FilterEditorImagesTest, APastedOrOpenedPictureKeepsTheSizesRatioAndIsCounted)
{
    // Each picture differs in size from the one before: the opened one from the default picture.
    const std::filesystem::path picture = home.root() / "tall.png";
    ParvaneApplicationTest::write_gradient_png(picture, 350, 700);
    for (const bool pasted : {false, true})
    {
        SCOPED_TRACE(pasted ? "pasted" : "opened");
        const std::int32_t new_width = pasted ? 640 : 350;
        const std::int32_t new_height = pasted ? 320 : 700;
        FilterEditorForm editor(&window->get_form(), PVN::ServicesHost::get(), PVN::DocumentServices::get(),
                                PVN::LocalApplication::get_instance());
        PVNCommon::Preferences& preferences = PVN::LocalApplication::get_instance().get_preferences();
        double ratio = 0;
        std::uint32_t count_before = 0;
        bool checked = false;
        const auto ready = [&] {
            return editor.get_form().is_enabled() && editor.get_preview_manager() != nullptr &&
                   editor.get_preview_manager()->is_rendering_complete();
        };
        when(
            ready,
            [&] {
                const PVNLib::RenderingSettings settings = editor.get_preview_manager()->get_settings(true);
                ratio = std::min(settings.output_width, settings.output_height) / settings.size;
                count_before = preferences.get_new_open_images_count();
                if (!pasted)
                    editor.images().load_image(picture.wstring(), EditorImages::IMAGE_FROM_FILE,
                                               EditorImages::IMAGE_MAIN);
                else if (ParvaneApplicationTest::put_png_on_clipboard(640, 320))
                    editor.images().load_image(L"ClipboardImage", EditorImages::IMAGE_FROM_CLIPBOARD,
                                               EditorImages::IMAGE_MAIN);
                else
                {
                    ADD_FAILURE() << "no picture on the clipboard";
                    editor.exit_editor();
                    return;
                }
                when([&] { return editor.get_form().is_enabled(); },
                     [&] {
                         std::int32_t width = 0;
                         std::int32_t height = 0;
                         exchange().get_image_size(width, height);
                         EXPECT_EQ(width, new_width);
                         EXPECT_EQ(height, new_height);
                         const double expected = std::min(new_width, new_height) * exchange().get_proxy_scale() / ratio;
                         EXPECT_NEAR(editor.get_preview_manager()->get_settings(false).size, expected, expected * 0.01);
                         EXPECT_EQ(preferences.get_new_open_images_count(), std::min(count_before + 1, 3u));
                         checked = true;
                         editor.exit_editor();
                     },
                     "the new picture");
            },
            "the editor's start");
        PVNLib::FilterInfo* edited = library_filter();
        editor.edit_filter(edited, FilterEditorForm::MODE_EDIT_LIBRARY_FILTER, nullptr);
        editor.release();
        EXPECT_TRUE(checked);
    }
}

// While a picture loads, a second load is refused: it reads nothing, and the first picture arrives as it was
// asked for, the only one put into the recent images.
TEST_F(FilterEditorImagesTest, ASecondLoadWhileOneRunsIsRefused)
{
    const std::filesystem::path tall = home.root() / "tall.png";
    const std::filesystem::path wide = home.root() / "wide.png";
    ParvaneApplicationTest::write_gradient_png(tall, 350, 700);
    ParvaneApplicationTest::write_gradient_png(wide, 700, 350);
    FilterEditorForm editor(&window->get_form(), PVN::ServicesHost::get(), PVN::DocumentServices::get(),
                            PVN::LocalApplication::get_instance());
    const PVNCommon::Preferences& preferences = PVN::LocalApplication::get_instance().get_preferences();
    bool checked = false;
    when(
        [&] {
            return editor.get_form().is_enabled() && editor.get_preview_manager() != nullptr &&
                   editor.get_preview_manager()->is_rendering_complete();
        },
        [&] {
            editor.images().load_image(tall.wstring(), EditorImages::IMAGE_FROM_FILE, EditorImages::IMAGE_MAIN, true);
            // The first load runs until its end comes back to the window, which it keeps disabled.
            EXPECT_FALSE(editor.get_form().is_enabled());
            editor.images().load_image(wide.wstring(), EditorImages::IMAGE_FROM_FILE, EditorImages::IMAGE_MAIN, true);
            editor.images().load_image(wide.wstring(), EditorImages::IMAGE_FROM_FILE, EditorImages::IMAGE_SELECTION,
                                       true);
            when([&] { return editor.get_form().is_enabled(); },
                 [&] {
                     std::int32_t width = 0;
                     std::int32_t height = 0;
                     exchange().get_image_size(width, height);
                     EXPECT_EQ(width, 350);
                     EXPECT_EQ(height, 700);
                     EXPECT_FALSE(exchange().has_mask());
                     const std::list<std::wstring>& recent = preferences.get_recent_images();
                     ASSERT_FALSE(recent.empty());
                     EXPECT_EQ(recent.front(), tall.wstring());
                     EXPECT_EQ(std::count(recent.begin(), recent.end(), wide.wstring()), 0);
                     checked = true;
                     editor.exit_editor();
                 },
                 "the first picture");
        },
        "the editor's start");
    PVNLib::FilterInfo* edited = library_filter();
    editor.edit_filter(edited, FilterEditorForm::MODE_EDIT_LIBRARY_FILTER, nullptr);
    editor.release();
    EXPECT_TRUE(checked);
}

// A finished render is told in the message log and, with the option on, by a notice that stays; a render
// failure of the engine's workflow is one error line of the log with its own text, and the log opens for it.
TEST_F(FilterEditorImagesTest, TheRenderIsToldInTheLogAndItsWorkflowFailuresOpenTheLog)
{
    PVN::LocalApplication::get_instance().get_options().set_show_rendering_complete_notice(true);
    FilterEditorForm editor(&window->get_form(), PVN::ServicesHost::get(), PVN::DocumentServices::get(),
                            PVN::LocalApplication::get_instance());
    once_started(editor, library_filter(), [&] {
        PVN::MessageLog& log = editor.get_message_log();
        const auto has_line = [&log](const std::wstring& start, std::int32_t kind) {
            for (std::int32_t index = 0; index < log.get_count(); ++index)
                if (log.get_text(index).rfind(start, 0) == 0 && log.get_kind(index) == kind)
                    return true;
            return false;
        };
        EXPECT_TRUE(has_line(L"Rendering successfully completed (", PVN::MessageLog::NOTICE));
        EXPECT_TRUE(editor.images().has_image_notice(L"TimingMessageID"));
        EXPECT_FALSE(editor.is_message_log_visible());

        const auto raise = [&](PVNLib::RenderingManager& manager, const Zelk::Exception& error) {
            PVNLib::RenderExceptionEventArgs arguments(error, PVNLib::RenderingStorage::QueueItem());
            manager.m_render_exception_event.raise(arguments);
        };
        PVNLib::RenderingManager& preview = *editor.get_preview_manager();
        PVNLib::RenderingManager& thumbnails = *editor.get_thumbnails_manager();
        // Thumbnails tell script errors only; a workflow error without a text of its own tells nothing.
        const std::int32_t before = log.get_count();
        raise(thumbnails, PVNLib::IncorrectLoopOrderError(L"loop"));
        raise(preview, PVNLib::RenderWorkflowException(L"Other.", L"blend"));
        EXPECT_EQ(log.get_count(), before);
        EXPECT_FALSE(editor.is_message_log_visible());

        struct Case
        {
            bool thumbnails;
            std::unique_ptr<Zelk::Exception> error;
            std::wstring text;
            std::int32_t line;
        };
        Case cases[] = {
            {false, std::make_unique<PVNLib::MetadataStackOverflow>(L"loop", 32),
             L"The number of nested loops has exceeded the limit of 32.", -1},
            {false, std::make_unique<PVNLib::LoopRuntimeError>(L"loop", 3000),
             L"A nested loop iteration count has exceeded the limit of 3000 iterations.", -1},
            {false, std::make_unique<PVNLib::LoopsUnsupportedError>(L"loop"),
             L"An incompatible component has been found inside the Loop.", -1},
            {false, std::make_unique<PVNLib::IncorrectLoopOrderError>(L"loop"),
             L"Incorrect loop nesting order detected.", -1},
            {false, std::make_unique<PVNLib::IncorrectInitialLoopError>(L"loop"),
             L"Incorrect connection detected: a slave component of a Loop is connected to the Initial input.", -1},
            {false, std::make_unique<PVNLib::LuaRuntimeError>(L"bad call", L"loop", 7), L"bad call", 7},
            {true, std::make_unique<PVNLib::LuaRuntimeError>(L"bad thumbnail", L"loop", 3), L"bad thumbnail", 3},
        };
        for (const Case& c : cases)
        {
            raise(c.thumbnails ? thumbnails : preview, *c.error);
            const std::int32_t last = log.get_count() - 1;
            EXPECT_EQ(log.get_text(last), c.text);
            EXPECT_EQ(log.get_kind(last), PVN::MessageLog::ERROR);
            EXPECT_EQ(log.get_component_name(last), L"loop");
            EXPECT_EQ(log.get_line(last), c.line);
            EXPECT_TRUE(editor.is_message_log_visible()) << Zelk::Strings::to_utf8(c.text);
        }
    });
    PVN::LocalApplication::get_instance().get_options().set_show_rendering_complete_notice(false);
}

// A blank picture made while the preview renders: the render lets go of the result caches before they follow the
// new picture, and the window renders the blank picture.
TEST_F(FilterEditorImagesTest, ABlankPictureMadeWhileThePreviewRendersReplacesItsCaches)
{
    std::ifstream in(Zelk::Strings::to_utf8(std::wstring(PARVANE_EXAMPLES_DIR) + L"/filters/LitSurface.pvxml"));
    std::stringstream text;
    text << in.rdbuf();
    PVNLib::FilterInfo* filter = save_user_filter(text.str(), L"Lit");
    ASSERT_NE(filter, nullptr);
    FilterEditorForm editor(&window->get_form(), PVN::ServicesHost::get(), PVN::DocumentServices::get(),
                            PVN::LocalApplication::get_instance());
    int early = 0;
    bool failed = false;
    when([&] { return editor.get_preview_manager() != nullptr; },
         [&] {
             for (int round = 0; round < 24 && !failed; ++round)
             {
                 early += editor.get_preview_manager()->is_rendering_complete() ? 0 : 1;
                 // The New Image window takes its OK at once.
                 ParvaneApplicationTest::later({[&] {
                     if (Controls::Form* running = Controls::Form::get_running_form(application->get_environment()))
                         ParvaneApplicationTest::press_key(*running, Qt::Key_Return);
                 }});
                 try
                 {
                     editor.images().create_new_image();
                 }
                 catch (const Zelk::Exception& error)
                 {
                     failed = true;
                     ADD_FAILURE() << Zelk::Strings::to_utf8(error.get_message());
                 }
             }
             editor.exit_editor();
         },
         "the editor");
    PVNLib::FilterInfo* edited = filter;
    editor.edit_filter(edited, FilterEditorForm::MODE_EDIT_USER_FILTER, my_filters());
    editor.release();
    if (early == 0)
        GTEST_SKIP() << "the preview had rendered before each blank picture";
    EXPECT_TRUE(take_messages().empty());
}

// A blank picture of one pixel made while a larger one renders: the blocks the stopped render had finished belong to
// the larger picture and never reach the preview of the small one ("Invalid rendering block dimensions"), and back.
TEST_F(FilterEditorImagesTest, ASmallerPictureMadeWhileALargerOneRendersTakesNoneOfItsBlocks)
{
    std::ifstream in(Zelk::Strings::to_utf8(std::wstring(PARVANE_EXAMPLES_DIR) + L"/filters/LitSurface.pvxml"));
    std::stringstream text;
    text << in.rdbuf();
    PVNLib::FilterInfo* filter = save_user_filter(text.str(), L"Lit");
    ASSERT_NE(filter, nullptr);
    PVNCommon::Preferences& preferences = application->get_preferences();
    FilterEditorForm editor(&window->get_form(), PVN::ServicesHost::get(), PVN::DocumentServices::get(),
                            PVN::LocalApplication::get_instance());
    int early = 0;
    std::vector<std::string> failures;
    when([&] { return editor.get_preview_manager() != nullptr; },
         [&] {
             for (int round = 0; round < 16 && failures.empty(); ++round)
             {
                 const std::uint32_t side = round % 2 == 0 ? 1600 : 1;
                 preferences.set_new_image_width(side);
                 preferences.set_new_image_height(side);
                 early += editor.get_preview_manager()->is_rendering_complete() ? 0 : 1;
                 ParvaneApplicationTest::later({[&] {
                     if (Controls::Form* running = Controls::Form::get_running_form(application->get_environment()))
                         ParvaneApplicationTest::press_key(*running, Qt::Key_Return);
                 }});
                 try
                 {
                     editor.images().create_new_image();
                 }
                 catch (const Zelk::Exception& error)
                 {
                     failures.push_back(Zelk::Strings::to_utf8(error.get_message()));
                 }
                 // The large picture renders for a while, so that the next change stops a render under way.
                 if (side > 1)
                     for (int turn = 0; turn < 20; ++turn)
                         ParvaneTest::run_environment(application->get_environment(), 0.01, true);
             }
             editor.exit_editor();
         },
         "the editor");
    PVNLib::FilterInfo* edited = filter;
    editor.edit_filter(edited, FilterEditorForm::MODE_EDIT_USER_FILTER, my_filters());
    editor.release();
    EXPECT_EQ(failures, std::vector<std::string>());
    if (early == 0)
        GTEST_SKIP() << "the preview had rendered before each picture";
    EXPECT_EQ(take_messages(), std::vector<std::wstring>());
}

// Image > Blank... replaces the picture: the preview renders it through a storage of its own that keeps the lock and
// the channels, the rendering size keeps its ratio to the picture's shorter side, and each new picture is counted
// for the start tip, up to 3; a cancelled dialog changes none of it.
TEST_F(FilterEditorImagesTest, ABlankPictureKeepsTheSizesRatioRendersThroughANewStorageAndIsCounted)
{
    PVNLib::FilterInfo* filter = save_user_filter(ParvaneApplicationTest::three_instance_filter(), L"Grouped");
    ASSERT_NE(filter, nullptr);
    PVNCommon::Preferences& preferences = PVN::LocalApplication::get_instance().get_preferences();
    preferences.begin_update();
    preferences.set_new_image_width(640);
    preferences.set_new_image_height(320);
    preferences.end_update();
    FilterEditorForm editor(&window->get_form(), PVN::ServicesHost::get(), PVN::DocumentServices::get(),
                            PVN::LocalApplication::get_instance());
    const auto storage = [&editor] {
        return dynamic_cast<PVN::EditorPreviewRenderingStorage*>(
            &editor.get_preview_manager()->get_rendering_storage());
    };
    // The New Image window answers the key at once.
    const auto blank = [&](int key) {
        ParvaneApplicationTest::later({[&, key] {
            if (Controls::Form* running = Controls::Form::get_running_form(application->get_environment()))
                ParvaneApplicationTest::press_key(*running, key);
        }});
        editor.images().create_new_image();
    };
    bool checked = false;
    when(
        [&] {
            return editor.get_preview_manager() != nullptr && editor.get_preview_manager()->is_rendering_complete();
        },
        [&] {
            editor.lock_preview(L"blend", false);
            const PVNLib::RenderingSettings settings = editor.get_preview_manager()->get_settings(true);
            const double ratio = std::min(settings.output_width, settings.output_height) / settings.size;
            const double size = editor.get_preview_manager()->get_settings(false).size;
            const std::uint32_t count = preferences.get_new_open_images_count();
            PVN::EditorPreviewRenderingStorage* before = storage();
            ASSERT_NE(before, nullptr);
            const std::uint64_t channels = before->get_export_channels();
            std::int32_t width = 0;
            std::int32_t height = 0;
            exchange().get_image_size(width, height);
            ASSERT_FALSE(width == 640 && height == 320);

            blank(Qt::Key_Escape);
            std::int32_t unchanged_width = 0;
            std::int32_t unchanged_height = 0;
            exchange().get_image_size(unchanged_width, unchanged_height);
            EXPECT_EQ(unchanged_width, width);
            EXPECT_EQ(unchanged_height, height);
            EXPECT_EQ(storage(), before);
            EXPECT_EQ(editor.get_preview_manager()->get_settings(false).size, size);
            EXPECT_EQ(preferences.get_new_open_images_count(), count);

            for (std::uint32_t round = 1; round <= 4; ++round)
            {
                // The storage in use would keep its results through the next restart: a new one starts without.
                before->set_keep_results(true);
                blank(Qt::Key_Return);
                exchange().get_image_size(width, height);
                EXPECT_EQ(width, 640);
                EXPECT_EQ(height, 320);
                PVN::EditorPreviewRenderingStorage* after = storage();
                ASSERT_NE(after, nullptr);
                EXPECT_TRUE(after->are_results_reset()) << round;
                EXPECT_TRUE(after->is_locked()) << round;
                ASSERT_NE(after->get_active_root(), nullptr);
                EXPECT_EQ(after->get_active_root()->get_name(), L"blend");
                EXPECT_EQ(after->get_export_channels(), channels);
                const double expected = 320 * exchange().get_proxy_scale() / ratio;
                EXPECT_NEAR(editor.get_preview_manager()->get_settings(false).size, expected, expected * 0.01) << round;
                EXPECT_EQ(preferences.get_new_open_images_count(), std::min(count + round, 3u));
                before = after;
            }
            when([&] { return editor.get_preview_manager()->is_rendering_complete(); },
                 [&] {
                     checked = true;
                     editor.exit_editor();
                 },
                 "the blank picture's render");
        },
        "the editor");
    PVNLib::FilterInfo* edited = filter;
    editor.edit_filter(edited, FilterEditorForm::MODE_EDIT_USER_FILTER, my_filters());
    editor.release();
    EXPECT_TRUE(checked);
    EXPECT_TRUE(take_messages().empty());
}

// A new picture larger than the preview is shown from its middle at actual pixels, wherever the old one was
// scrolled to.
TEST_F(FilterEditorImagesTest, ANewPictureLargerThanThePreviewIsShownFromItsMiddle)
{
    PVNCommon::Preferences& preferences = PVN::LocalApplication::get_instance().get_preferences();
    preferences.begin_update();
    preferences.set_new_image_width(3000);
    preferences.set_new_image_height(2000);
    preferences.end_update();
    FilterEditorForm editor(&window->get_form(), PVN::ServicesHost::get(), PVN::DocumentServices::get(),
                            PVN::LocalApplication::get_instance());
    bool checked = false;
    when(
        [&] {
            return editor.get_preview_manager() != nullptr && editor.get_preview_manager()->is_rendering_complete();
        },
        [&] {
            Controls::FilterPreview& preview = editor.get_preview();
            preview.set_scroll_point({0, 0});
            ParvaneApplicationTest::later({[&] {
                if (Controls::Form* running = Controls::Form::get_running_form(application->get_environment()))
                    ParvaneApplicationTest::press_key(*running, Qt::Key_Return);
            }});
            editor.images().create_new_image();
            std::int32_t width = 0;
            std::int32_t height = 0;
            exchange().get_working_image_size(width, height);
            ASSERT_GT(width, 1000);
            EXPECT_EQ(preview.get_zoom_factor(), 1);
            const Zelk::Graphics::IntRect shown = preview.get_visible_image_rect();
            ASSERT_LT(shown.right - shown.left, width);
            ASSERT_LT(shown.bottom - shown.top, height);
            EXPECT_NEAR((shown.left + shown.right) / 2.0, width / 2.0, 2.0);
            EXPECT_NEAR((shown.top + shown.bottom) / 2.0, height / 2.0, 2.0);
            checked = true;
            editor.exit_editor();
        },
        "the editor");
    PVNLib::FilterInfo* edited = library_filter();
    editor.edit_filter(edited, FilterEditorForm::MODE_EDIT_LIBRARY_FILTER, nullptr);
    editor.release();
    EXPECT_TRUE(checked);
    take_messages();
}

// The size and seamless steps keep the size in proportion to the picture: undone after Image > Blank... made a
// larger picture, they give back the proportion the filter was opened with, and the preset a save writes holds the
// size factor it was opened with.
TEST_F(FilterEditorImagesTest, SizeStepsUndoneOnALargerBlankPictureGiveBackTheOpenedProportion)
{
    PVNLib::FilterInfo* filter = save_user_filter(ParvaneApplicationTest::three_instance_filter(), L"Grouped");
    ASSERT_NE(filter, nullptr);
    constexpr std::int32_t SIDE = 1000;
    PVNCommon::Preferences& preferences = PVN::LocalApplication::get_instance().get_preferences();
    preferences.begin_update();
    preferences.set_new_image_width(SIDE);
    preferences.set_new_image_height(SIDE);
    preferences.end_update();
    FilterEditorForm editor(&window->get_form(), PVN::ServicesHost::get(), PVN::DocumentServices::get(),
                            PVN::LocalApplication::get_instance());
    const auto factor = [&editor] {
        const PVNLib::RenderingSettings settings = editor.get_preview_manager()->get_settings(false);
        return std::min(settings.output_width, settings.output_height) / (settings.size / settings.sampling_rate);
    };
    bool checked = false;
    when(
        [&] {
            return editor.get_preview_manager() != nullptr && editor.get_preview_manager()->is_rendering_complete();
        },
        [&] {
            std::int32_t width = 0;
            std::int32_t height = 0;
            exchange().get_image_size(width, height);
            ASSERT_LT(std::min(width, height), SIDE);
            const double opened = factor();
            PVN::FilterControls& controls = editor.get_filter_controls();
            Controls::ValueControl& size = controls.get_size_control();
            ASSERT_TRUE(size.is_enabled());
            ASSERT_NE(size.get_type(), Controls::VALUE_LIST);
            size.set_real_value(std::max(size.get_model().get_real_minimum(), size.get_real_value() / 2));
            size.raise_change_event();
            Controls::CheckBox& seamless = controls.get_seamless_control();
            ASSERT_TRUE(seamless.is_enabled());
            seamless.set_checked(true);
            Controls::ControlNotificationEventArgs click(&seamless);
            seamless.click_event.raise(click);
            ASSERT_EQ(editor.get_undo_list().get_count(), 2u);
            ASSERT_NE(factor(), opened);

            ParvaneApplicationTest::later({[&] {
                if (Controls::Form* running = Controls::Form::get_running_form(application->get_environment()))
                    ParvaneApplicationTest::press_key(*running, Qt::Key_Return);
            }});
            editor.images().create_new_image();
            exchange().get_image_size(width, height);
            ASSERT_EQ(width, SIDE);
            while (editor.get_undo_list().can_undo())
                editor.get_undo_list().undo();
            EXPECT_DOUBLE_EQ(factor(), opened);
            EXPECT_FALSE(editor.get_preview_manager()->get_settings(false).seamless);
            editor.capture_default_preset();
            EXPECT_DOUBLE_EQ(editor.get_filter_info()->get_default_preset().get_settings().m_size_factor, opened);
            checked = true;
            editor.get_undo_list().clear();
            editor.exit_editor();
        },
        "the editor");
    PVNLib::FilterInfo* edited = filter;
    editor.edit_filter(edited, FilterEditorForm::MODE_EDIT_USER_FILTER, my_filters());
    editor.release();
    EXPECT_TRUE(checked);
    EXPECT_TRUE(take_messages().empty());
}

// A randomized size is kept as a factor of the picture: the filter controls' thumbnails take it in the preview's
// proportion, and after Image > Blank... made a larger picture its undo and redo, and the randomizer's Back and
// Next, give the proportion each state was made with.
TEST_F(FilterEditorImagesTest, RandomizedSizesKeepTheirProportionOnALargerBlankPicture)
{
    PVNLib::FilterInfo* filter = save_user_filter(ParvaneApplicationTest::three_instance_filter(), L"Grouped");
    ASSERT_NE(filter, nullptr);
    constexpr std::int32_t SIDE = 1000;
    PVNCommon::Preferences& preferences = PVN::LocalApplication::get_instance().get_preferences();
    preferences.begin_update();
    preferences.set_new_image_width(SIDE);
    preferences.set_new_image_height(SIDE);
    preferences.end_update();
    FilterEditorForm editor(&window->get_form(), PVN::ServicesHost::get(), PVN::DocumentServices::get(),
                            PVN::LocalApplication::get_instance());
    const auto factor_of = [](const PVNLib::RenderingManager& manager) {
        const PVNLib::RenderingSettings settings = manager.get_settings(false);
        return std::min(settings.output_width, settings.output_height) / (settings.size / settings.sampling_rate);
    };
    const auto factor = [&] { return factor_of(*editor.get_preview_manager()); };
    bool checked = false;
    when(
        [&] {
            return editor.get_preview_manager() != nullptr && editor.get_preview_manager()->is_rendering_complete();
        },
        [&] {
            std::int32_t width = 0;
            std::int32_t height = 0;
            exchange().get_image_size(width, height);
            ASSERT_LT(std::min(width, height), SIDE);
            const double opened = factor();
            PVN::FilterControls& controls = editor.get_filter_controls();
            ASSERT_TRUE(controls.get_size_control().is_enabled());
            PVN::RandomizePanel& randomizer = controls.get_randomize_control();
            randomizer.randomize_item(PVNLib::RANDOMIZE_SIZE, L"");
            ASSERT_EQ(editor.get_undo_list().get_count(), 1u);
            const double randomized = factor();
            ASSERT_NE(randomized, opened);
            const PVNLib::RenderingManager* thumbnails = controls.get_rendering_manager();
            ASSERT_NE(thumbnails, nullptr);
            EXPECT_NEAR(factor_of(*thumbnails) / randomized, 1, 1e-9) << "the filter controls' thumbnails";

            ParvaneApplicationTest::later({[&] {
                if (Controls::Form* running = Controls::Form::get_running_form(application->get_environment()))
                    ParvaneApplicationTest::press_key(*running, Qt::Key_Return);
            }});
            editor.images().create_new_image();
            exchange().get_image_size(width, height);
            ASSERT_EQ(width, SIDE);
            EXPECT_NEAR(factor() / randomized, 1, 1e-9) << "the new picture";
            editor.get_undo_list().undo();
            EXPECT_NEAR(factor() / opened, 1, 1e-9) << "undone";
            editor.get_undo_list().redo();
            EXPECT_NEAR(factor() / randomized, 1, 1e-9) << "redone";

            ASSERT_TRUE(randomizer.get_back_button().is_enabled());
            Controls::ControlNotificationEventArgs back(&randomizer.get_back_button());
            randomizer.get_back_button().click_event.raise(back);
            EXPECT_NEAR(factor() / opened, 1, 1e-9) << "Back";
            Controls::ControlNotificationEventArgs next(&randomizer.get_next_button());
            randomizer.get_next_button().click_event.raise(next);
            EXPECT_NEAR(factor() / randomized, 1, 1e-9) << "Next";
            // Undone step by step, the randomizer's steps give back the opened proportion too.
            while (editor.get_undo_list().can_undo())
                editor.get_undo_list().undo();
            EXPECT_NEAR(factor() / opened, 1, 1e-9) << "all undone";
            checked = true;
            editor.get_undo_list().clear();
            editor.exit_editor();
        },
        "the editor");
    PVNLib::FilterInfo* edited = filter;
    editor.edit_filter(edited, FilterEditorForm::MODE_EDIT_USER_FILTER, my_filters());
    editor.release();
    EXPECT_TRUE(checked);
    EXPECT_TRUE(take_messages().empty());
}

TEST_F(FilterEditorImagesTest, ASelectionOfAnotherSizeIsRefusedWithTheImagesSize)
{
    PVNLib::FilterInfo* filter = library_filter();
    ASSERT_NE(filter, nullptr);
    FilterEditorForm editor(&window->get_form(), PVN::ServicesHost::get(), PVN::DocumentServices::get(),
                            PVN::LocalApplication::get_instance());
    std::int32_t width = 0;
    std::int32_t height = 0;
    bool had_mask = true;
    bool enabled_after = false;
    const auto enabled = [&] { return editor.get_form().is_enabled(); };
    when([&] { return editor.get_preview_manager() != nullptr; },
         [&] {
             exchange().get_image_size(width, height);
             had_mask = exchange().has_mask();
             // A 128 x 128 picture: not the size of the editor's source picture.
             editor.images().load_image(std::wstring(PARVANE_EXAMPLES_DIR) + L"/gallery/patterns/patterns_Frame.png",
                                        EditorImages::IMAGE_FROM_FILE, EditorImages::IMAGE_SELECTION);
             when(
                 enabled,
                 [&] {
                     enabled_after = editor.get_form().is_enabled();
                     editor.exit_editor();
                 },
                 "the selection's end");
         },
         "the editor");
    PVNLib::FilterInfo* edited = filter;
    editor.edit_filter(edited, FilterEditorForm::MODE_EDIT_LIBRARY_FILTER, nullptr);
    editor.release();
    ASSERT_NE(width, 128);
    EXPECT_TRUE(enabled_after);
    EXPECT_EQ(exchange().has_mask(), had_mask);
    EXPECT_EQ(take_messages(), std::vector<std::wstring>{Zelk::Strings::format(
                                   L"The selection must have the same dimensions as the main image, %ux%u pixels.",
                                   static_cast<unsigned>(width), static_cast<unsigned>(height))});
}

// The start waits for the images that the filter's map controls name; the ones that fail are told in a notice and
// dropped from every copy, so that the controls fall back to their colour.
TEST_F(FilterEditorImagesTest, TheStartToldTheFailedPresetImagesAndDroppedThemFromEveryCopy)
{
    // Files the filter cannot use (a broken picture, missing files) are refused before any loading.
    const std::filesystem::path broken = std::filesystem::temp_directory_path() / "parvane-broken-map.png";
    std::ofstream(broken) << "not a picture";
    const std::vector<std::vector<std::string>> cases = {
        {broken.string()},
        {"/nonexistent folder/wall0.png", "/nonexistent folder/wall1.png"},
    };
    for (const std::vector<std::string>& images : cases)
    {
        const std::size_t count = images.size();
        const std::unique_ptr<PVNLib::FilterInfo> filter = map_filter(images);
        FilterEditorForm editor(&window->get_form(), PVN::ServicesHost::get(), PVN::DocumentServices::get(),
                                PVN::LocalApplication::get_instance());
        bool noticed = false;
        std::size_t still_named = 0;
        once_started(editor, filter.get(), [&] {
            noticed = editor.images().has_image_notice(L"PresetImagesLoadingMessageID");
            for (PVNLib::RenderingManager* copy :
                 {editor.get_preview_manager(), &editor.get_presets_panel().get_rendering_manager()})
                for (const auto& [name, component] : copy->get_component_manager().get_components())
                    if (const auto* map = dynamic_cast<const PVNLib::MapControlComponent*>(component))
                        still_named += map->get_image_settings().get_input_image().empty() ? 0 : 1;
        });
        EXPECT_TRUE(noticed) << count;
        EXPECT_EQ(still_named, 0u) << count;
        EXPECT_TRUE(take_messages().empty()) << count;
    }
    std::filesystem::remove(broken);
}

// A preset whose map control names a picture that cannot be read: its application tells the failure in the loading
// notice as it ends, and the step is recorded.
TEST_F(FilterEditorImagesTest, APresetsPictureThatFailsToLoadIsToldAsItsApplicationEnds)
{
    const std::filesystem::path folder = std::filesystem::temp_directory_path() / "parvane-preset-pictures";
    std::filesystem::create_directories(folder);
    const std::filesystem::path good = folder / "good.png";
    const std::filesystem::path broken = folder / "broken.png";
    std::filesystem::copy_file(std::filesystem::path(PARVANE_EXAMPLES_DIR) / "gallery/patterns/patterns_Frame.png",
                               good, std::filesystem::copy_options::overwrite_existing);
    // A file with a picture's name that holds no picture: taken as the user's choice, it fails only as it loads.
    std::ofstream(broken) << "not a picture";
    const std::wstring good_id = Zelk::Strings::from_utf8(good.string());
    const std::wstring broken_id = Zelk::Strings::from_utf8(broken.string());
    auto* ids = dynamic_cast<PVN::FilterImageIds*>(
        PVN::DocumentServices::get().get_data_exchange_storage()->get_image_id_converter());
    ASSERT_NE(ids, nullptr);
    ids->allow_chosen_file(good_id);
    ids->allow_chosen_file(broken_id);
    const std::unique_ptr<PVNLib::FilterInfo> filter = map_filter({good.string()});
    FilterEditorForm editor(&window->get_form(), PVN::ServicesHost::get(), PVN::DocumentServices::get(),
                            PVN::LocalApplication::get_instance());
    bool noticed_before = true;
    bool noticed_after = false;
    when(
        [&] {
            return editor.get_form().is_enabled() && editor.get_preview_manager() != nullptr &&
                   editor.get_preview_manager()->is_rendering_complete();
        },
        [&] {
            noticed_before = editor.images().has_image_notice(L"PresetImagesLoadingMessageID");
            PVNLib::Preset preset;
            editor.get_preview_manager()->store_to_preset(preset);
            preset.rename_input_images({{good_id, broken_id}});
            editor.apply_preset(preset, nullptr);
            // The window is disabled while the preset's pictures load.
            when([&] { return editor.get_form().is_enabled(); },
                 [&] {
                     noticed_after = editor.images().has_image_notice(L"PresetImagesLoadingMessageID");
                     editor.exit_editor();
                 },
                 "the preset's application");
        },
        "the editor's start");
    PVNLib::FilterInfo* edited = filter.get();
    editor.edit_filter(edited, FilterEditorForm::MODE_EDIT_LIBRARY_FILTER, nullptr);
    editor.release();
    std::filesystem::remove_all(folder);
    EXPECT_FALSE(noticed_before);
    EXPECT_TRUE(noticed_after);
    EXPECT_TRUE(take_messages().empty());
}

// A preset whose map control names a picture, applied with no item and then with several items selected: once the
// picture is loaded the preview still tells the selection, and the copies other than the preview, which render with
// the picture the preview loaded, have none left to load.
TEST_F(FilterEditorImagesTest, APresetsLoadedPictureLeavesTheSelectionsScreenAndNothingForTheCopiesToLoad)
{
    const std::filesystem::path folder = std::filesystem::temp_directory_path() / "parvane-preset-loaded-picture";
    std::filesystem::create_directories(folder);
    const std::filesystem::path picture = folder / "picture.png";
    std::filesystem::copy_file(std::filesystem::path(PARVANE_EXAMPLES_DIR) / "gallery/patterns/patterns_Frame.png",
                               picture, std::filesystem::copy_options::overwrite_existing);
    const std::wstring id = Zelk::Strings::from_utf8(picture.string());
    auto* ids = dynamic_cast<PVN::FilterImageIds*>(
        PVN::DocumentServices::get().get_data_exchange_storage()->get_image_id_converter());
    ASSERT_NE(ids, nullptr);
    ids->allow_chosen_file(id);
    const std::unique_ptr<PVNLib::FilterInfo> filter = map_filter({picture.string()});
    FilterEditorForm editor(&window->get_form(), PVN::ServicesHost::get(), PVN::DocumentServices::get(),
                            PVN::LocalApplication::get_instance());
    using Preview = Controls::FilterPreview;
    struct Seen
    {
        int content = -1;
        bool preview_loads = false;
        std::vector<bool> copies_load;
    };
    std::vector<Seen> seen;
    std::function<void(std::size_t)> apply_with;
    // Selects no item (0) or every item (1), applies the preview's state as a preset and notes what follows.
    apply_with = [&](std::size_t round) {
        Controls::FilterEditor& workspace = editor.get_workspace();
        workspace.deselect_all();
        if (round == 1)
            for (const auto& [name, component] : workspace.get_component_manager()->get_components())
                if (workspace.has_item_info(name))
                    workspace.set_selected(*component, 0, true, true);
        editor.preview_area().update_properties_panel();
        PVNLib::Preset preset;
        editor.get_preview_manager()->store_to_preset(preset);
        editor.apply_preset(preset, nullptr);
        when([&] { return editor.get_form().is_enabled(); },
             [&, round] {
                 Seen now;
                 now.content = editor.get_preview().get_content_state();
                 now.preview_loads = editor.get_preview_manager()->has_images_to_load();
                 for (const auto copy :
                      {PVN::EditorMirrorSet::EDITOR, PVN::EditorMirrorSet::FILTER_CONTROLS,
                       PVN::EditorMirrorSet::COMPONENT_SETTINGS, PVN::EditorMirrorSet::CONTROL_PREVIEW})
                     if (PVNLib::RenderingManager* manager = editor.get_mirror().get_copy(copy))
                         now.copies_load.push_back(manager->has_filter() && manager->has_images_to_load());
                 seen.push_back(now);
                 if (round == 0)
                     apply_with(1);
                 else
                     editor.exit_editor();
             },
             "the preset's application");
    };
    when(
        [&] {
            return editor.get_form().is_enabled() && editor.get_preview_manager() != nullptr &&
                   editor.get_preview_manager()->is_rendering_complete();
        },
        [&] { apply_with(0); }, "the editor's start");
    PVNLib::FilterInfo* edited = filter.get();
    editor.edit_filter(edited, FilterEditorForm::MODE_EDIT_LIBRARY_FILTER, nullptr);
    editor.release();
    std::filesystem::remove_all(folder);
    ASSERT_EQ(seen.size(), 2u);
    EXPECT_EQ(seen[0].content, Preview::CONTENT_TEXT_A);
    EXPECT_EQ(seen[1].content, Preview::CONTENT_TEXT_B);
    for (const Seen& round : seen)
    {
        EXPECT_TRUE(round.preview_loads) << "the preview keeps the preset's picture to load again";
        EXPECT_FALSE(round.copies_load.empty());
        for (const bool loads : round.copies_load)
            EXPECT_FALSE(loads);
    }
    EXPECT_TRUE(take_messages().empty());
}

// A default preset that prefers another built-in picture than the one shown brings that picture in.
TEST_F(FilterEditorImagesTest, ADefaultPresetPreferringAnotherBuiltInPictureSwitchesTheSourcePicture)
{
    PVN::Document* document = PVN::DocumentServices::get().get_active_document();
    ASSERT_NE(document, nullptr);
    const std::wstring shown = document->get_standard_image_id();
    if (!PVN::is_standard_image(shown))
        GTEST_SKIP() << "the document shows no built-in picture";
    std::wstring preferred;
    for (const PVN::StandardImageListEntry& entry : PVN::get_opaque_standard_image_list())
        if (entry.id != shown && preferred.empty())
            preferred = entry.id;
    const std::unique_ptr<PVNLib::FilterInfo> filter = map_filter({});
    filter->get_default_preset().set_preview_image(preferred);
    FilterEditorForm editor(&window->get_form(), PVN::ServicesHost::get(), PVN::DocumentServices::get(),
                            PVN::LocalApplication::get_instance());
    std::wstring during;
    once_started(editor, filter.get(), [&] { during = document->get_standard_image_id(); });
    EXPECT_EQ(during, preferred);
    EXPECT_TRUE(take_messages().empty());
}

// Over a host editor's picture, a pasted image must have the picture's size: one pixel wider is refused with the
// paste notice, and the picture and the window are as before.
class FilterEditorHostImagesTest : public FilterEditorImagesTest
{
protected:
    void before_window() override { host = ParvaneApplicationTest::attach_test_host(*application, 64, 48); }
    void TearDown() override
    {
        FilterEditorImagesTest::TearDown();
        host.reset();
    }

    std::unique_ptr<PVNLibTest::HostProcess> host;
};

TEST_F(FilterEditorHostImagesTest, APasteOnePixelWiderThanTheHostsPictureIsRefusedWithTheNotice)
{
    PVNLib::FilterInfo* filter = library_filter();
    ASSERT_NE(filter, nullptr);
    ASSERT_TRUE(ParvaneApplicationTest::put_png_on_clipboard(65, 48));
    FilterEditorForm editor(&window->get_form(), PVN::ServicesHost::get(), PVN::DocumentServices::get(),
                            PVN::LocalApplication::get_instance());
    bool local = true;
    bool noticed = false;
    bool enabled_after = false;
    std::int32_t revision = -1;
    std::pair<std::int32_t, std::int32_t> size;
    once_started(editor, filter, [&] {
        local = exchange().is_local();
        revision = exchange().get_image_revision();
        editor.images().load_image(L"ClipboardImage", EditorImages::IMAGE_FROM_CLIPBOARD, EditorImages::IMAGE_MAIN);
        noticed = editor.images().has_image_notice(L"PastingIncorrectImage");
        enabled_after = editor.get_form().is_enabled();
        exchange().get_image_size(size.first, size.second);
        EXPECT_EQ(exchange().get_image_revision(), revision);
    });
    QApplication::clipboard()->clear();
    EXPECT_FALSE(local);
    EXPECT_TRUE(noticed);
    EXPECT_TRUE(enabled_after);
    EXPECT_EQ(size, std::make_pair(64, 48));
    EXPECT_TRUE(take_messages().empty());
}

// Over a host editor's picture, Blank... does nothing, and removing the selection is refused by the host's exchange:
// the picture stays, rendering goes on and the reload flag is cleared.
TEST_F(FilterEditorHostImagesTest, BlankDoesNothingAndTheSelectionCannotBeRemovedOverTheHostsPicture)
{
    PVNLib::FilterInfo* filter = library_filter();
    ASSERT_NE(filter, nullptr);
    FilterEditorForm editor(&window->get_form(), PVN::ServicesHost::get(), PVN::DocumentServices::get(),
                            PVN::LocalApplication::get_instance());
    std::int32_t revision = -1;
    bool refused = false;
    bool rendering = false;
    once_started(editor, filter, [&] {
        revision = exchange().get_image_revision();
        editor.images().create_new_image();
        try
        {
            editor.images().remove_source_mask();
        }
        catch (const Zelk::StateError& error)
        {
            refused = error.get_message().rfind(L"Cannot remove mask for remote data exchange", 0) == 0;
        }
        rendering = editor.get_preview_manager()->is_enabled();
        EXPECT_EQ(exchange().get_image_revision(), revision);
        // A later picture reaches the preview again.
        EXPECT_FALSE(editor.images().state().reloading);
    });
    EXPECT_TRUE(refused);
    EXPECT_TRUE(rendering);
    EXPECT_TRUE(take_messages().empty());
}

} // namespace

namespace
{

// A photo opened in the editor shows in the thumbnails of the boxes it feeds: each box's thumbnail is the
// component's render of the whole picture scaled down to the box (not one flat colour of a 1 x 1 render, nor the
// picture shown before).
TEST_F(FilterEditorImagesTest, TheThumbnailOfABoxFedByAPhotoIsTheComponentsRenderScaledDown)
{
    namespace fs = std::filesystem;
    const fs::path example = fs::path(PARVANE_EXAMPLES_DIR) / "filters" / "color" / "BrightnessContrast.pvxml";
    std::ifstream file(example);
    PVNLib::FilterInfo* filter = save_user_filter(std::string(std::istreambuf_iterator<char>(file), {}), L"Punch");
    ASSERT_NE(filter, nullptr);
    const fs::path folder = home.root() / "pictures";
    fs::create_directories(folder);
    const fs::path picture = folder / "photo.png";
    // Smooth ramps in every channel, so that a sample between pixels is the value there.
    constexpr int WIDTH = 1200;
    constexpr int HEIGHT = 800;
    {
        Zelk::Graphics::BitmapRGBA_U8 bitmap(WIDTH, HEIGHT);
        for (int y = 0; y < HEIGHT; ++y)
            for (int x = 0; x < WIDTH; ++x)
                bitmap.get_row(y)[x] = {{static_cast<std::uint8_t>(40 + x * 170 / WIDTH),
                                         static_cast<std::uint8_t>(40 + y * 170 / HEIGHT),
                                         static_cast<std::uint8_t>(200 - (x + y) * 150 / (WIDTH + HEIGHT)), 255}};
        Zelk::IO::File out(picture.wstring(), Zelk::IO::File::mode_create);
        Zelk::Graphics::write_png(bitmap, out, Zelk::Graphics::png_rgba, Zelk::Graphics::png_channel_8_bits,
                                  Zelk::Graphics::png_compression_fast);
        out.release();
    }
    const Zelk::Graphics::BitmapRGBA_U8 reference =
        ParvaneApplicationTest::render_with_renderer(example, picture, folder / "reference.png");
    ASSERT_EQ(reference.get_width(), WIDTH);
    ASSERT_EQ(reference.get_height(), HEIGHT);

    FilterEditorForm editor(&window->get_form(), PVN::ServicesHost::get(), PVN::DocumentServices::get(),
                            PVN::LocalApplication::get_instance());
    const auto rendered = [&] {
        return editor.get_form().is_enabled() && editor.get_preview_manager() != nullptr &&
               editor.get_preview_manager()->is_rendering_complete() &&
               editor.get_thumbnails_manager()->is_rendering_complete();
    };
    const auto photo = [&] {
        std::int32_t width = 0;
        std::int32_t height = 0;
        exchange().get_image_size(width, height);
        return width == WIDTH && height == HEIGHT && rendered();
    };
    bool checked = false;
    when(
        rendered,
        [&] {
            editor.images().load_image(picture.wstring(), EditorImages::IMAGE_FROM_FILE, EditorImages::IMAGE_MAIN);
            when(
                photo,
                [&] {
                    checked = true;
                    PVNLib::RenderingBlock& block = editor.get_workspace().get_preview_block(
                        *editor.get_workspace().get_component_manager()->get_component(L"adjust"));
                    ASSERT_FALSE(block.is_high_precision());
                    const int size = block.get_width();
                    ASSERT_EQ(block.get_height(), size);
                    int largest = 0;
                    int lowest = 255;
                    int highest = 0;
                    for (int y = 0; y < size; ++y)
                        for (int x = 0; x < size; ++x)
                        {
                            const auto& shown = block.get_low_precision_bitmap().get_row(y)[x].channels;
                            const auto& rendered_there =
                                reference.get_row((2 * y + 1) * HEIGHT / (2 * size))[(2 * x + 1) * WIDTH / (2 * size)]
                                    .channels;
                            for (int c = 0; c < 3; ++c)
                            {
                                const int level = static_cast<int>(std::lround(shown[c] * 255));
                                largest = std::max(largest, std::abs(level - int(rendered_there[c])));
                                lowest = std::min(lowest, level);
                                highest = std::max(highest, level);
                            }
                        }
                    EXPECT_LE(largest, 3);
                    EXPECT_GT(highest - lowest, 100);
                    editor.exit_editor();
                },
                "the photo's thumbnails");
        },
        "the editor's start");
    PVNLib::FilterInfo* edited = filter;
    editor.edit_filter(edited, FilterEditorForm::MODE_EDIT_USER_FILTER, nullptr);
    editor.release();
    EXPECT_TRUE(checked);
}

} // namespace
