// The editor's start and its image steps on the real window: the quality a new filter and the small pictures
// start with, a built-in picture the user chooses kept by the filter, the recent images' order and labels, and the
// panels' pictures drawn again after a selection or a map control's image is loaded again.
#include "Application/Editor/FilterEditorForm.h"

#include "EditorSessionFixture.h"

#include "Application/Dialogs/FileProcessingForm.h"
#include "Application/Documents/Model/Document.h"
#include "Application/Documents/Model/DocumentServices.h"
#include "Application/Editor/EditorPreviewArea.h"
#include "Application/Editor/FilterEditorMenuIds.h"
#include "Application/Editors/ControlPreviewForm.h"
#include "Application/Panels/ComponentSettings.h"
#include "Application/Panels/FilterControls.h"
#include "Application/Panels/PropertyEditorRow.h"
#include "Application/Documents/Rendering/ControlThumbnailsRenderingStorage.h"
#include "Application/Panels/FilterPresetsPanel.h"
#include "Application/Startup/LocalApplication.h"
#include "Application/Services/ServicesHost.h"

#include "Controls/Form.h"
#include "Controls/Menu.h"
#include "Controls/Preview/FilterPreview.h"
#include "Controls/Widgets/MappableControl.h"
#include "Controls/Widgets/PushButton.h"
#include "Controls/Workspace/FilterEditor.h"

#include "PVNCommon/MessageBox.h"
#include "PVNCommon/Preferences/Preferences.h"
#include "PVNCommon/StandardImages.h"

#include "PVNLib/DataExchange/DataExchange.h"
#include "PVNLib/Filters/FilterInfo.h"
#include "PVNLib/Filters/Preset.h"
#include "PVNLib/Graph/ComponentManager.h"
#include "PVNLib/Graph/Controls/ControlComponent.h"
#include "PVNLib/Graph/RenderingSettings.h"
#include "PVNLib/Rendering/RenderingManager.h"

#include "Zelk_Core/Strings.h"
#include "Zelk_Graphics/ImageFile.h"
#include "Zelk_IO/File.h"
#include "Zelk_IO/MemoryStream.h"

#include <gtest/gtest.h>

#include <QTimer>
#include <QWidget>
#include <QKeyEvent>
#include <QApplication>

#include <algorithm>
#include <chrono>
#include <filesystem>
#include <fstream>
#include <functional>
#include <limits>
#include <iterator>
#include <stdexcept>
#include <set>
#include <string>
#include <map>
#include <vector>

namespace
{

namespace fs = std::filesystem;
using ParvaneApplicationTest::EditorSessionTest;
using PVN::EditorImages;
using PVN::FilterEditorForm;
namespace Ids = PVN::FilterEditorMenuIds;

std::string example_filter(const char* path)
{
    std::ifstream file(fs::path(PARVANE_EXAMPLES_DIR) / path);
    return std::string((std::istreambuf_iterator<char>(file)), std::istreambuf_iterator<char>());
}

// The map control example with its pictures taken from files; empty when the example no longer reads so.
std::string map_control_filter_from_files()
{
    std::string text = example_filter("filters/engine/classes/ColorMapControl.pvxml");
    const std::string internal = "<ExternalImagesMode value=\"0\"/>";
    const std::size_t mode = text.find(internal);
    if (mode == std::string::npos)
        return {};
    return text.replace(mode, internal.size(), "<ExternalImagesMode value=\"1\"/>");
}

// The first map control among the editor's filter controls; null when there is none.
Controls::MappableControl* map_control_of(FilterEditorForm& editor)
{
    for (const auto& row : editor.get_filter_controls().get_rows())
        if (auto* map = dynamic_cast<Controls::MappableControl*>(row->m_control))
            return map;
    return nullptr;
}

std::unique_ptr<PVNLib::FilterInfo> read_filter(const std::string& text)
{
    Zelk::IO::MemoryStream stream;
    stream.write(text.size(), text.data());
    stream.seek(0, Zelk::IO::Stream::seek_from_start);
    std::unique_ptr<PVNLib::FilterInfo> filter = PVNLib::FilterInfo::read_from_stream(stream);
    stream.release();
    filter->set_localized_name(Zelk::LocalizedString(L"Steps"));
    return filter;
}

void write_png(const fs::path& path, int width, int height)
{
    Zelk::Graphics::BitmapRGBA_U8 bitmap(width, height);
    for (int y = 0; y < height; ++y)
        for (int x = 0; x < width; ++x)
            bitmap.get_row(y)[x] = {{static_cast<std::uint8_t>(x), static_cast<std::uint8_t>(y), 90, 255}};
    Zelk::IO::File file(Zelk::Strings::from_utf8(path.string()), Zelk::IO::File::mode_create);
    Zelk::Graphics::write_png(bitmap, file, Zelk::Graphics::png_rgba, Zelk::Graphics::png_channel_8_bits,
                              Zelk::Graphics::png_compression_default);
    file.release();
}

class FilterEditorImageStepsTest : public EditorSessionTest
{
protected:
    // The end of a modal progress run enables the window before the run returns: a step has ended only once no
    // map picture's progress window is up.
    static bool settled(FilterEditorForm& editor)
    {
        return editor.get_form().is_enabled() && editor.images().get_map_loading_window() == nullptr &&
               editor.get_preview_manager() != nullptr && editor.get_preview_manager()->is_rendering_complete();
    }
    // One stage of a session: a step, then a check once the window is enabled again and the preview has rendered.
    struct Stage
    {
        std::function<void(FilterEditorForm&)> step;
        std::function<void(FilterEditorForm&)> check;
    };
    // Opens the filter in the mode and runs the stages, the first once the start has ended; then leaves without
    // saving.
    void in_stages(PVNLib::FilterInfo* filter, FilterEditorForm::EditMode mode, std::vector<Stage> stages)
    {
        PVNCommon::set_message_box_presenter(
            std::make_unique<PVNCommon::ScriptedMessageBoxPresenter>(std::vector<std::wstring>{L"No", L"No"}));
        FilterEditorForm editor(&window->get_form(), PVN::ServicesHost::get(), PVN::DocumentServices::get(),
                                PVN::LocalApplication::get_instance());
        std::function<void(std::size_t)> run = [&](std::size_t index) {
            when([&] { return settled(editor); },
                 [&, index] {
                     if (index > 0 && stages[index - 1].check)
                         stages[index - 1].check(editor);
                     if (index == stages.size())
                     {
                         editor.get_undo_list().clear();
                         editor.set_info_changed(false);
                         editor.exit_editor();
                         return;
                     }
                     if (stages[index].step)
                         stages[index].step(editor);
                     run(index + 1);
                 },
                 "the step's end");
        };
        run(0);
        PVNLib::FilterInfo* edited = filter;
        editor.edit_filter(edited, mode, nullptr);
        editor.release();
    }
    void once_started(PVNLib::FilterInfo* filter, FilterEditorForm::EditMode mode,
                      const std::function<void(FilterEditorForm&)>& check)
    {
        in_stages(filter, mode, {Stage{{}, check}});
    }
    // The filter controls' row of the component.
    static PVN::FilterControls::Row* control_row(FilterEditorForm& editor, const std::wstring& component)
    {
        for (const auto& row : editor.get_filter_controls().get_rows())
            if (row->m_component != nullptr && row->m_component->get_name() == component)
                return row.get();
        ADD_FAILURE() << "no row of " << Zelk::Strings::to_utf8(component);
        return nullptr;
    }
    // A stamp no source has: a thumbnail request checks the row and puts its source's stamp in its place.
    static constexpr std::int32_t UNCHECKED_STAMP = std::numeric_limits<std::int32_t>::min();
    static PVNCommon::Preferences& preferences() { return PVN::LocalApplication::get_instance().get_preferences(); }
};

// A new filter starts anti-aliased with 5 samples on edges, HDR values unclipped, and the menu shows it; the
// workspace's and the panels' small pictures render with 5 samples on edges, HDR values clipped.
TEST_F(FilterEditorImageStepsTest, ANewFilterStartsAntialiasedAndTheSmallPicturesOnEdges)
{
    once_started(nullptr, FilterEditorForm::MODE_CREATE_FILTER, [](FilterEditorForm& editor) {
        const PVNLib::RenderingSettings preview = editor.get_preview_manager()->get_settings(false);
        EXPECT_EQ(preview.supersampling_kernel, 2u);
        EXPECT_FALSE(preview.full_antialiasing);
        EXPECT_FALSE(preview.clip_hdr_for_result);
        editor.menu_commands().update_filter_menu();
        ASSERT_NE(editor.menu_item(Ids::ANTIALIASING_OFF), nullptr);
        EXPECT_FALSE(editor.menu_item(Ids::ANTIALIASING_OFF)->is_checked());
        EXPECT_TRUE(editor.menu_item(Ids::ANTIALIASING_OFF + 1)->is_checked());
        EXPECT_TRUE(editor.menu_item(Ids::EDGES_ONLY)->is_checked());
        for (PVNLib::RenderingManager* small :
             {editor.get_thumbnails_manager(), &editor.get_presets_panel().get_rendering_manager(),
              editor.get_filter_controls().get_rendering_manager()})
        {
            ASSERT_NE(small, nullptr);
            const PVNLib::RenderingSettings settings = small->get_settings(false);
            EXPECT_EQ(settings.supersampling_kernel, 2u);
            EXPECT_FALSE(settings.full_antialiasing);
            EXPECT_TRUE(settings.clip_hdr_for_result);
            EXPECT_FALSE(settings.supersample_explicit_inputs);
        }
    });
    // A stored filter keeps its own anti-aliasing.
    const std::unique_ptr<PVNLib::FilterInfo> stored =
        read_filter(example_filter("filters/engine/classes/SliderControl.pvxml"));
    once_started(stored.get(), FilterEditorForm::MODE_EDIT_LIBRARY_FILTER, [](FilterEditorForm& editor) {
        EXPECT_EQ(editor.get_preview_manager()->get_settings(false).supersampling_kernel, 1u);
    });
}

// The copies load the filter with its default preset; once the presets' images are there the start applies the
// default preset again to the workspace's copy, the filter controls', the component settings' and the control
// preview's, and to no other copy.
TEST_F(FilterEditorImageStepsTest, TheStartAppliesTheDefaultPresetAgainToTheThumbnailCopiesAndTheControlPreview)
{
    const std::unique_ptr<PVNLib::FilterInfo> stored =
        read_filter(example_filter("filters/engine/classes/SliderControl.pvxml"));
    once_started(stored.get(), FilterEditorForm::MODE_EDIT_LIBRARY_FILTER, [](FilterEditorForm& editor) {
        ASSERT_NE(editor.get_filter_controls().get_rendering_manager(), nullptr);
        ASSERT_NE(editor.get_component_settings().get_thumbnails_manager(), nullptr);
        // Each application of a preset (and nothing else in a start) counts one generation of a copy.
        const std::vector<std::pair<const char*, const PVNLib::RenderingManager*>> loaded_once = {
            {"preview", editor.get_preview_manager()},
            {"presets", &editor.get_presets_panel().get_rendering_manager()},
        };
        const std::vector<std::pair<const char*, const PVNLib::RenderingManager*>> applied_again = {
            {"workspace", editor.get_thumbnails_manager()},
            {"filter controls", editor.get_filter_controls().get_rendering_manager()},
            {"component settings", editor.get_component_settings().get_thumbnails_manager()},
            {"control preview", &editor.get_control_preview().get_rendering_manager()},
        };
        for (const auto& [name, copy] : loaded_once)
            EXPECT_EQ(copy->get_generation(), 1) << name;
        for (const auto& [name, copy] : applied_again)
            EXPECT_EQ(copy->get_generation(), 2) << name;
    });
}

// A built-in picture chosen in the editor is the one the filter's default preset names when saved; every copy
// takes it through a preset of its own state, applied once.
TEST_F(FilterEditorImageStepsTest, ABuiltInPictureChosenInTheEditorIsKeptByTheFilter)
{
    PVN::Document* document = PVN::DocumentServices::get().get_active_document();
    ASSERT_NE(document, nullptr);
    const std::unique_ptr<PVNLib::FilterInfo> filter =
        read_filter(example_filter("filters/engine/classes/SliderControl.pvxml"));
    const std::vector<PVN::StandardImageListEntry>& list = PVN::get_opaque_standard_image_list();
    std::uint32_t chosen = 0;
    while (chosen < list.size() && list[chosen].id == document->get_standard_image_id())
        ++chosen;
    ASSERT_LT(chosen, list.size());
    const auto copies = [](FilterEditorForm& editor) {
        return std::vector<std::pair<const char*, const PVNLib::RenderingManager*>>{
            {"workspace", editor.get_thumbnails_manager()},
            {"filter controls", editor.get_filter_controls().get_rendering_manager()},
            {"component settings", editor.get_component_settings().get_thumbnails_manager()},
            {"control preview", &editor.get_control_preview().get_rendering_manager()},
        };
    };
    std::map<std::string, std::int32_t> generations;
    in_stages(filter.get(), FilterEditorForm::MODE_EDIT_LIBRARY_FILTER,
              {Stage{[&](FilterEditorForm& editor) {
                         for (const auto& [name, copy] : copies(editor))
                             generations[name] = copy->get_generation();
                         editor.images().load_built_in_preview(chosen);
                     },
                     [&](FilterEditorForm& editor) {
                         EXPECT_EQ(document->get_standard_image_id(), list[chosen].id);
                         EXPECT_EQ(editor.get_preview_manager()->get_preview_image(), list[chosen].id);
                         for (const auto& [name, copy] : copies(editor))
                         {
                             EXPECT_EQ(copy->get_preview_image(), list[chosen].id) << name;
                             EXPECT_EQ(copy->get_generation(), generations[name] + 1) << name;
                         }
                         editor.capture_default_preset();
                         EXPECT_EQ(editor.get_filter_info()->get_default_preset().get_preview_image(), list[chosen].id);
                     }}});
}

// "Use Transparency" follows the built-in previews: checked, it brings back the picture shown in its transparent
// variant and the built-in items load transparent pictures; unchecked again, the opaque variant comes back.
TEST_F(FilterEditorImageStepsTest, UseTransparencyLoadsTheOtherVariantOfTheBuiltInPictureShown)
{
    PVN::Document* document = PVN::DocumentServices::get().get_active_document();
    ASSERT_NE(document, nullptr);
    const std::unique_ptr<PVNLib::FilterInfo> filter =
        read_filter(example_filter("filters/engine/classes/SliderControl.pvxml"));
    const std::vector<PVN::StandardImageListEntry>& opaque = PVN::get_opaque_standard_image_list();
    const std::vector<PVN::StandardImageListEntry>& transparent = PVN::get_transparent_standard_image_list();
    ASSERT_GE(opaque.size(), 2u);
    ASSERT_EQ(transparent.size(), opaque.size());
    const auto transparency = [](FilterEditorForm& editor) {
        return editor.get_form().get_main_menu().get_item(PVN::FilterEditorMenuIds::USE_TRANSPARENCY)->is_checked();
    };
    in_stages(filter.get(), FilterEditorForm::MODE_EDIT_LIBRARY_FILTER,
              {Stage{[&](FilterEditorForm& editor) {
                         EXPECT_FALSE(transparency(editor));
                         editor.images().load_built_in_preview(0);
                     },
                     [&](FilterEditorForm&) { EXPECT_EQ(document->get_standard_image_id(), opaque[0].id); }},
               Stage{[&](FilterEditorForm& editor) { editor.images().toggle_built_in_transparency(); },
                     [&](FilterEditorForm& editor) {
                         EXPECT_TRUE(transparency(editor));
                         EXPECT_EQ(document->get_standard_image_id(), transparent[0].id);
                     }},
               Stage{[&](FilterEditorForm& editor) { editor.images().load_built_in_preview(1); },
                     [&](FilterEditorForm&) { EXPECT_EQ(document->get_standard_image_id(), transparent[1].id); }},
               Stage{[&](FilterEditorForm& editor) { editor.images().toggle_built_in_transparency(); },
                     [&](FilterEditorForm& editor) {
                         EXPECT_FALSE(transparency(editor));
                         EXPECT_EQ(document->get_standard_image_id(), opaque[1].id);
                     }},
               // The picture to bring back is the checked item's: with none checked while a built-in picture
               // shows, the toggle is refused and the picture stays.
               Stage{[&](FilterEditorForm& editor) {
                         editor.get_form()
                             .get_main_menu()
                             .get_item(PVN::FilterEditorMenuIds::BUILT_IN_PREVIEWS_FIRST + 1)
                             ->set_checked(false);
                     },
                     [&](FilterEditorForm& editor) {
                         EXPECT_THROW(editor.images().toggle_built_in_transparency(), Zelk::LogicError);
                         EXPECT_EQ(document->get_standard_image_id(), opaque[1].id);
                     }}});
}

// Runs the action; every window it opens is answered with Return (its default button).
void confirm_dialogs(const std::function<void()>& action)
{
    std::set<QWidget*> before;
    for (QWidget* top : QApplication::topLevelWidgets())
        if (top->isVisible())
            before.insert(top);
    QTimer timer;
    timer.setInterval(20);
    QObject::connect(&timer, &QTimer::timeout, [&before] {
        for (QWidget* top : QApplication::topLevelWidgets())
            if (top->isVisible() && before.count(top) == 0 && top->windowType() != Qt::ToolTip &&
                top->windowType() != Qt::Popup)
            {
                QKeyEvent press(QEvent::KeyPress, Qt::Key_Return, Qt::NoModifier);
                QCoreApplication::sendEvent(top, &press);
                QKeyEvent release(QEvent::KeyRelease, Qt::Key_Return, Qt::NoModifier);
                QCoreApplication::sendEvent(top, &release);
                return;
            }
    });
    timer.start();
    action();
    timer.stop();
}

// The built-in previews follow the picture shown: a transparent built-in picture checks its item and "Use
// Transparency"; a picture from a file leaves no built-in item checked.
TEST_F(FilterEditorImageStepsTest, TheBuiltInPreviewsFollowThePictureShown)
{
    const fs::path root = fs::temp_directory_path() / "parvane-editor-built-in";
    fs::remove_all(root);
    fs::create_directories(root);
    const fs::path picture = root / "photo.png";
    write_png(picture, 64, 48);
    {
        PVNCommon::Preferences& recent = preferences();
        recent.begin_update();
        recent.add_recent_image(Zelk::Strings::from_utf8(picture.string()));
        recent.end_update();
    }
    const std::unique_ptr<PVNLib::FilterInfo> filter =
        read_filter(example_filter("filters/engine/classes/SliderControl.pvxml"));
    const auto checked = [](FilterEditorForm& editor) {
        std::vector<std::uint32_t> ids;
        for (std::uint32_t id = Ids::BUILT_IN_PREVIEWS_FIRST; id <= Ids::BUILT_IN_PREVIEWS_LAST; ++id)
            if (const Controls::MenuItem* item = editor.menu_item(id); item != nullptr && item->is_checked())
                ids.push_back(id);
        return ids;
    };
    const auto transparency = [](FilterEditorForm& editor) {
        return editor.menu_item(Ids::USE_TRANSPARENCY)->is_checked();
    };
    in_stages(filter.get(), FilterEditorForm::MODE_EDIT_LIBRARY_FILTER,
              {Stage{[&](FilterEditorForm& editor) { editor.images().toggle_built_in_transparency(); },
                     [&](FilterEditorForm& editor) { EXPECT_TRUE(transparency(editor)); }},
               Stage{[&](FilterEditorForm& editor) { editor.images().load_built_in_preview(1); },
                     [&](FilterEditorForm& editor) {
                         EXPECT_EQ(checked(editor), std::vector<std::uint32_t>{Ids::BUILT_IN_PREVIEWS_FIRST + 1});
                         EXPECT_TRUE(transparency(editor));
                     }},
               Stage{[&](FilterEditorForm& editor) { editor.images().load_recent_image(0, EditorImages::IMAGE_MAIN); },
                     [&](FilterEditorForm& editor) {
                         EXPECT_TRUE(checked(editor).empty());
                         // The document's source picture is the file it was read from.
                         EXPECT_EQ(PVN::DocumentServices::get().get_active_document()->get_standard_image_id(),
                                   Zelk::Strings::from_utf8(picture.string()));
                         // With no built-in picture shown the item changes the variant only.
                         editor.images().toggle_built_in_transparency();
                         EXPECT_FALSE(transparency(editor));
                         EXPECT_TRUE(checked(editor).empty());
                     }},
               Stage{[&](FilterEditorForm& editor) { editor.images().load_built_in_preview(0); },
                     [&](FilterEditorForm& editor) {
                         EXPECT_EQ(checked(editor), std::vector<std::uint32_t>{Ids::BUILT_IN_PREVIEWS_FIRST});
                     }},
               // A blank picture is no built-in one: its item goes, and "Use Transparency" brings no built-in
               // picture back over the blank one.
               Stage{[&](FilterEditorForm& editor) { confirm_dialogs([&] { editor.images().create_new_image(); }); },
                     [&](FilterEditorForm& editor) {
                         EXPECT_TRUE(checked(editor).empty());
                         PVN::Document* document = PVN::DocumentServices::get().get_active_document();
                         ASSERT_NE(document, nullptr);
                         EXPECT_EQ(document->get_standard_image_id(), L"");
                         editor.images().toggle_built_in_transparency();
                         EXPECT_EQ(document->get_standard_image_id(), L"");
                         EXPECT_TRUE(checked(editor).empty());
                     }}});
    fs::remove_all(root);
}

// A recent image opened again keeps its place in the list; an entry removed since the menu was filled does
// nothing; two entries of the same file name show their full paths shortened to the menu's width.
TEST_F(FilterEditorImageStepsTest, RecentImagesKeepTheirOrderAndSharedNamesShowShortenedPaths)
{
    const fs::path root = fs::temp_directory_path() / "parvane-editor-recent";
    fs::remove_all(root);
    const std::string folder(120, 'f');
    const fs::path first = root / ("a" + folder) / "wall.png";
    const fs::path second = root / ("b" + folder) / "Wall.png";
    const fs::path third = root / "other.png";
    for (const fs::path& path : {first, second, third})
    {
        fs::create_directories(path.parent_path());
        write_png(path, 256, 192);
    }
    {
        PVNCommon::Preferences& recent = preferences();
        recent.begin_update();
        for (const fs::path& path : {third, second, first})
            recent.add_recent_image(Zelk::Strings::from_utf8(path.string()));
        recent.end_update();
    }
    const std::list<std::wstring> order = preferences().get_recent_images();
    const std::unique_ptr<PVNLib::FilterInfo> filter =
        read_filter(example_filter("filters/engine/classes/SliderControl.pvxml"));
    in_stages(filter.get(), FilterEditorForm::MODE_EDIT_LIBRARY_FILTER,
              {Stage{[&](FilterEditorForm& editor) {
                         Controls::MenuItem* submenu = editor.menu_item(Ids::RECENT_IMAGES);
                         ASSERT_NE(submenu, nullptr);
                         const std::vector<Controls::MenuItem*> items =
                             editor.images().fill_recent_images_menu(*submenu, Ids::RECENT_IMAGES_BASE);
                         ASSERT_EQ(items.size(), 3u);
                         for (std::size_t index : {0u, 1u})
                         {
                             const std::wstring label = items[index]->get_caption();
                             EXPECT_EQ(label.rfind(std::to_wstring(index + 1) + L" /", 0), 0u)
                                 << Zelk::Strings::to_utf8(label);
                             EXPECT_NE(label.find(L"..."), std::wstring::npos) << Zelk::Strings::to_utf8(label);
                             EXPECT_LT(label.size(), first.string().size());
                         }
                         EXPECT_EQ(items[2]->get_caption(), L"3 other.png");
                         // Entry k of the list is the item 112 + k.
                         for (std::size_t index = 0; index < items.size(); ++index)
                             EXPECT_EQ(items[index]->get_identifier(), 112u + index);
                         editor.images().load_recent_image(1, EditorImages::IMAGE_MAIN);
                     },
                     [&](FilterEditorForm& editor) {
                         EXPECT_EQ(preferences().get_recent_images(), order);
                         EXPECT_NO_THROW(editor.images().load_recent_image(5, EditorImages::IMAGE_MAIN));
                         EXPECT_TRUE(editor.get_form().is_enabled());
                     }}});
    fs::remove_all(root);
}

// After a selection is loaded, and after a map control's image is read again, the filter controls draw their
// thumbnails again.
TEST_F(FilterEditorImageStepsTest, ASelectionOrAMapImageLoadedAgainDrawsTheControlsThumbnailsAgain)
{
    const fs::path root = fs::temp_directory_path() / "parvane-editor-reload";
    fs::remove_all(root);
    fs::create_directories(root);
    // A built-in picture, which every filter may use, on the map control.
    const std::string picture = Zelk::Strings::to_utf8(PVN::get_opaque_standard_image_list().front().id);
    std::string text = example_filter("filters/engine/classes/ColorMapControl.pvxml");
    const std::size_t mode = text.find("<ExternalImagesMode value=\"0\"/>");
    ASSERT_NE(mode, std::string::npos);
    text.replace(mode, 30, "<ExternalImagesMode value=\"1\"/><InputImage value=\"" + picture + "\"/>");
    const std::unique_ptr<PVNLib::FilterInfo> filter = read_filter(text);
    const std::wstring control = L"color";
    const fs::path selection = root / "selection.png";
    const auto mark_unchecked = [&](FilterEditorForm& editor) {
        PVN::FilterControls::Row* row = control_row(editor, control);
        ASSERT_NE(row, nullptr);
        ASSERT_TRUE(row->has_thumbnail());
        row->m_thumbnail_stamp = UNCHECKED_STAMP;
    };
    const auto checked = [&](FilterEditorForm& editor) {
        PVN::FilterControls::Row* row = control_row(editor, control);
        return row != nullptr && row->m_thumbnail_stamp != UNCHECKED_STAMP;
    };
    in_stages(
        filter.get(), FilterEditorForm::MODE_EDIT_LIBRARY_FILTER,
        {Stage{[&](FilterEditorForm& editor) {
                   mark_unchecked(editor);
                   std::int32_t width = 0;
                   std::int32_t height = 0;
                   PVN::DocumentServices::get().get_data_exchange()->get_image_size(width, height);
                   write_png(selection, width, height);
                   editor.images().load_image(Zelk::Strings::from_utf8(selection.string()),
                                              EditorImages::IMAGE_FROM_FILE, EditorImages::IMAGE_SELECTION);
               },
               [&](FilterEditorForm& editor) { EXPECT_TRUE(checked(editor)) << "after the selection"; }},
         Stage{[&](FilterEditorForm& editor) {
                   mark_unchecked(editor);
                   for (const auto& row : editor.get_filter_controls().get_rows())
                       if (auto* map = dynamic_cast<Controls::MappableControl*>(row->m_control))
                           editor.images().load_map_image(*map, map->get_image_name(), true, false);
               },
               [&](FilterEditorForm& editor) { EXPECT_TRUE(checked(editor)) << "after the map's image read again"; }}});
    fs::remove_all(root);
}

// Placing the picture of a map control that no control component stands behind is refused with an error, before
// the dialog runs.
TEST_F(FilterEditorImageStepsTest, PlacingThePictureOfAMapControlWithoutItsComponentIsRefused)
{
    const std::unique_ptr<PVNLib::FilterInfo> filter =
        read_filter(example_filter("filters/engine/classes/ColorMapControl.pvxml"));
    once_started(filter.get(), FilterEditorForm::MODE_EDIT_LIBRARY_FILTER, [](FilterEditorForm& editor) {
        Controls::MappableControl* map = map_control_of(editor);
        ASSERT_NE(map, nullptr);
        editor.get_component_settings().show_filter_item(nullptr, false, 0);
        EXPECT_THROW(editor.run_image_placement(*map, true), Zelk::StateError);
        EXPECT_FALSE(editor.get_control_preview().get_form().is_visible());
    });
}

// The workspace's requests for thumbnails, passed on to the editor: the most components one request asked for.
struct ThumbnailRequests
{
    PVN::EditorPreviewArea* area;
    std::size_t largest = 0;
    void on_request(const Controls::FilterEditor::ComponentThumbnailRequestEventArgs& arguments)
    {
        largest = std::max(largest, arguments.components.size());
        area->on_thumbnail_request(arguments);
    }
};

// A filter that reads the selection says over the preview that it requires one while the picture has none: not
// once a selection is loaded, again once it is removed, when every box's thumbnail is drawn again; a filter without
// a selection component never says so.
TEST_F(FilterEditorImageStepsTest, ThePreviewSaysAFilterRequiresASelectionWhileThePictureHasNone)
{
    const fs::path root = fs::temp_directory_path() / "parvane-editor-selection-note";
    fs::remove_all(root);
    fs::create_directories(root);
    const fs::path selection = root / "selection.png";
    const std::unique_ptr<PVNLib::FilterInfo> filter = read_filter(example_filter("filters/Selection.pvxml"));
    PVNLib::DataExchange& exchange = *PVN::DocumentServices::get().get_data_exchange();
    ASSERT_FALSE(exchange.has_selection());
    in_stages(filter.get(), FilterEditorForm::MODE_EDIT_LIBRARY_FILTER,
              {Stage{[&](FilterEditorForm& editor) {
                         EXPECT_TRUE(editor.get_preview().is_selection_required()) << "at the start";
                         std::int32_t width = 0;
                         std::int32_t height = 0;
                         exchange.get_image_size(width, height);
                         write_png(selection, width, height);
                         editor.images().load_image(Zelk::Strings::from_utf8(selection.string()),
                                                    EditorImages::IMAGE_FROM_FILE, EditorImages::IMAGE_SELECTION);
                     },
                     [&](FilterEditorForm& editor) {
                         ASSERT_TRUE(exchange.has_selection());
                         EXPECT_FALSE(editor.get_preview().is_selection_required()) << "with a selection";
                     }},
               Stage{[&](FilterEditorForm& editor) {
                         // Every box's thumbnail is asked for anew, though no box's source changed.
                         Controls::FilterEditor& workspace = editor.get_workspace();
                         ThumbnailRequests requests{&editor.preview_area()};
                         workspace.m_on_component_thumbnail_request.set_handler(
                             Zelk::Events::make_invoke_adapter(&requests, &ThumbnailRequests::on_request));
                         editor.images().remove_source_mask();
                         workspace.m_on_component_thumbnail_request.set_handler(Zelk::Events::make_invoke_adapter(
                             &editor.preview_area(), &PVN::EditorPreviewArea::on_thumbnail_request));
                         std::size_t boxes = 0;
                         for (const auto& [name, component] : workspace.get_component_manager()->get_components())
                             boxes += workspace.has_item_info(name) && workspace.needs_thumbnail(name);
                         EXPECT_GT(boxes, 0u);
                         EXPECT_EQ(requests.largest, boxes);
                     },
                     [&](FilterEditorForm& editor) {
                         ASSERT_FALSE(exchange.has_selection());
                         EXPECT_TRUE(editor.get_preview().is_selection_required()) << "after the selection is removed";
                     }}});
    const std::unique_ptr<PVNLib::FilterInfo> other =
        read_filter(example_filter("filters/engine/classes/SliderControl.pvxml"));
    in_stages(other.get(), FilterEditorForm::MODE_EDIT_LIBRARY_FILTER,
              {Stage{[&](FilterEditorForm& editor) { EXPECT_FALSE(editor.get_preview().is_selection_required()); },
                     nullptr}});
    fs::remove_all(root);
}

} // namespace

namespace
{

// A file the user opens for a map control is his to use also in a library filter, whose own presets may name no
// local file.
TEST_F(FilterEditorImageStepsTest, AFileOpenedForAMapControlLoadsAlsoInALibraryFilter)
{
    const fs::path root = fs::temp_directory_path() / "parvane-editor-library-map";
    fs::remove_all(root);
    fs::create_directories(root);
    const fs::path picture = root / "chosen.png";
    write_png(picture, 64, 64);
    const std::wstring id = Zelk::Strings::from_utf8(picture.string());
    const std::string text = map_control_filter_from_files();
    ASSERT_FALSE(text.empty());
    const std::unique_ptr<PVNLib::FilterInfo> filter = read_filter(text);
    in_stages(filter.get(), FilterEditorForm::MODE_EDIT_LIBRARY_FILTER,
              {Stage{[&](FilterEditorForm& editor) {
                         ASSERT_NE(map_control_of(editor), nullptr);
                         // As the map's Open... loads the dialog's file.
                         editor.images().load_map_image(*map_control_of(editor), id, false, true);
                     },
                     [&](FilterEditorForm& editor) { EXPECT_EQ(map_control_of(editor)->get_image_name(), id); }}});
    fs::remove_all(root);
}

// A map control's image that cannot be read is told over the window; the control keeps its image and the window
// and the rendering come back.
TEST_F(FilterEditorImageStepsTest, AMapImageThatCannotBeReadIsToldAndTheControlKeepsItsImage)
{
    const fs::path root = fs::temp_directory_path() / "parvane-editor-broken-map";
    fs::remove_all(root);
    fs::create_directories(root);
    const fs::path broken = root / "broken.png";
    std::ofstream(broken, std::ios::binary) << "not a picture";
    const std::wstring id = Zelk::Strings::from_utf8(broken.string());
    const std::string text = map_control_filter_from_files();
    ASSERT_FALSE(text.empty());
    const std::unique_ptr<PVNLib::FilterInfo> filter = read_filter(text);
    std::wstring before;
    auto* recorder = new PVNCommon::ScriptedMessageBoxPresenter();
    std::unique_ptr<PVNCommon::MessageBoxPresenter> kept;
    in_stages(
        filter.get(), FilterEditorForm::MODE_EDIT_LIBRARY_FILTER,
        {Stage{[&](FilterEditorForm& editor) {
                   ASSERT_NE(map_control_of(editor), nullptr);
                   before = map_control_of(editor)->get_image_name();
                   kept =
                       PVNCommon::set_message_box_presenter(std::unique_ptr<PVNCommon::MessageBoxPresenter>(recorder));
                   editor.images().load_map_image(*map_control_of(editor), id, false, true);
               },
               [&](FilterEditorForm& editor) {
                   EXPECT_EQ(map_control_of(editor)->get_image_name(), before);
                   std::vector<std::wstring> messages;
                   for (const PVNCommon::MessageBoxRequest& request : recorder->get_requests())
                       messages.push_back(request.message);
                   // The picture's reader refuses it before any load starts, in its own words.
                   ASSERT_EQ(messages.size(), 1u);
                   EXPECT_EQ(messages.front().rfind(L"Unknown bitmap storage format in file '" + id + L"'", 0), 0u)
                       << Zelk::Strings::to_utf8(messages.front());
                   EXPECT_TRUE(editor.get_preview_manager()->is_enabled());
                   PVNCommon::set_message_box_presenter(std::move(kept));
               }}});
    fs::remove_all(root);
}

// Rendering allowed again after a load (its end, failure or cancel) resumes the thumbnails the component settings
// panel queued meanwhile, as it does the filter controls panel's.
TEST_F(FilterEditorImageStepsTest, ThumbnailsOfTheComponentSettingsQueuedWhileRenderingIsHeldRenderOnceItIsAllowed)
{
    const std::unique_ptr<PVNLib::FilterInfo> filter =
        read_filter(example_filter("filters/engine/classes/CurveControl.pvxml"));
    in_stages(
        filter.get(), FilterEditorForm::MODE_EDIT_LIBRARY_FILTER,
        {Stage{
            [&](FilterEditorForm& editor) {
                editor.get_workspace().deselect_all();
                editor.get_workspace().select_components({L"curve"});
                editor.preview_area().update_properties_panel();
                PVN::ComponentSettings& settings = editor.get_component_settings();
                PVN::PropertyEditorRow* curve = nullptr;
                for (const auto& row : settings.get_rows())
                    if (row->m_property.get_type() == PVNLib::PROPERTY_CURVE)
                        curve = row.get();
                ASSERT_NE(curve, nullptr);
                editor.allow_rendering(false);
                settings.request_row_thumbnail(*curve);
                EXPECT_FALSE(settings.get_thumbnails_storage()->is_queue_empty());
                editor.allow_rendering(true);
            },
            [&](FilterEditorForm& editor) {
                PVN::ComponentSettings& settings = editor.get_component_settings();
                EXPECT_TRUE(run_until([&] { return settings.get_thumbnails_storage()->is_queue_empty(); }, 60, false))
                    << "the queued thumbnail never rendered";
            }}});
}

// A source picture that fails while it is read is told before anything renders again: the preview is still held
// while the box shows, and renders once it is answered.
TEST_F(FilterEditorImageStepsTest, AFailedPictureLoadIsToldBeforeTheRenderingGoesOn)
{
    const fs::path root = fs::temp_directory_path() / "parvane-editor-truncated-source";
    fs::remove_all(root);
    fs::create_directories(root);
    const fs::path truncated = root / "truncated.png";
    write_png(truncated, 256, 256);
    fs::resize_file(truncated, fs::file_size(truncated) / 2);
    // Notes whether the preview may render at the moment each box is shown.
    class Recorder : public PVNCommon::MessageBoxPresenter
    {
    public:
        explicit Recorder(FilterEditorForm*& editor) : m_editor(editor) {}
        std::size_t present(const PVNCommon::MessageBoxRequest& request) override
        {
            messages.push_back(request.message);
            rendering_on.push_back(m_editor != nullptr && m_editor->get_preview_manager() != nullptr &&
                                   m_editor->get_preview_manager()->is_enabled());
            return 0;
        }
        std::vector<std::wstring> messages;
        std::vector<bool> rendering_on;

    private:
        FilterEditorForm*& m_editor;
    };
    FilterEditorForm* open = nullptr;
    auto* recorder = new Recorder(open);
    std::unique_ptr<PVNCommon::MessageBoxPresenter> kept;
    const std::unique_ptr<PVNLib::FilterInfo> filter =
        read_filter(example_filter("filters/engine/classes/SliderControl.pvxml"));
    in_stages(filter.get(), FilterEditorForm::MODE_EDIT_LIBRARY_FILTER,
              {Stage{[&](FilterEditorForm& editor) {
                         open = &editor;
                         kept = PVNCommon::set_message_box_presenter(
                             std::unique_ptr<PVNCommon::MessageBoxPresenter>(recorder));
                         editor.images().load_image(Zelk::Strings::from_utf8(truncated.string()),
                                                    EditorImages::IMAGE_FROM_FILE, EditorImages::IMAGE_MAIN);
                     },
                     [&](FilterEditorForm& editor) {
                         ASSERT_EQ(recorder->messages.size(), 1u);
                         EXPECT_NE(recorder->messages.front().find(L"truncated.png"), std::wstring::npos)
                             << Zelk::Strings::to_utf8(recorder->messages.front());
                         EXPECT_EQ(recorder->rendering_on, std::vector<bool>{false});
                         EXPECT_TRUE(editor.get_preview_manager()->is_enabled());
                         EXPECT_TRUE(editor.get_form().is_enabled());
                         PVNCommon::set_message_box_presenter(std::move(kept));
                     }}});
    fs::remove_all(root);
}

// A map control's picture whose header reads but whose pixels do not fails in the image storage: the failure is
// told with the file's path (not left silent), the control keeps its image and the window and rendering come back.
TEST_F(FilterEditorImageStepsTest, AMapImageThatFailsToLoadIsToldWithItsPathAndTheControlKeepsItsImage)
{
    const fs::path root = fs::temp_directory_path() / "parvane-editor-truncated-map";
    fs::remove_all(root);
    fs::create_directories(root);
    const fs::path truncated = root / "truncated.png";
    write_png(truncated, 256, 256);
    // The header stays whole; half of the pixel data is cut off.
    fs::resize_file(truncated, fs::file_size(truncated) / 2);
    const std::wstring id = Zelk::Strings::from_utf8(truncated.string());
    const std::string text = map_control_filter_from_files();
    ASSERT_FALSE(text.empty());
    const std::unique_ptr<PVNLib::FilterInfo> filter = read_filter(text);
    std::wstring before;
    auto* recorder = new PVNCommon::ScriptedMessageBoxPresenter();
    std::unique_ptr<PVNCommon::MessageBoxPresenter> kept;
    in_stages(filter.get(), FilterEditorForm::MODE_EDIT_LIBRARY_FILTER,
              {Stage{[&](FilterEditorForm& editor) {
                         ASSERT_NE(map_control_of(editor), nullptr);
                         before = map_control_of(editor)->get_image_name();
                         kept = PVNCommon::set_message_box_presenter(
                             std::unique_ptr<PVNCommon::MessageBoxPresenter>(recorder));
                         editor.images().load_map_image(*map_control_of(editor), id, false, true);
                     },
                     [&](FilterEditorForm& editor) {
                         EXPECT_EQ(map_control_of(editor)->get_image_name(), before);
                         std::vector<std::wstring> messages;
                         for (const PVNCommon::MessageBoxRequest& request : recorder->get_requests())
                             messages.push_back(request.message);
                         EXPECT_EQ(messages, std::vector<std::wstring>{L"Error loading " + id + L"."});
                         EXPECT_TRUE(editor.get_form().is_enabled());
                         EXPECT_TRUE(editor.get_preview_manager()->is_enabled());
                         PVNCommon::set_message_box_presenter(std::move(kept));
                     }}});
    fs::remove_all(root);
}

// A map control's image that loads slowly (the clock has gone past the delay at its first report) shows
// "Loading..." while it reads; the load's end closes the window and the control takes the image. Cancel in that
// window gives up a second load: the control keeps its image, and the window and the rendering come back.
TEST_F(FilterEditorImageStepsTest, ASlowMapImageShowsItsProgressAndCancelKeepsTheControlsImage)
{
    const fs::path root = fs::temp_directory_path() / "parvane-editor-map-load";
    fs::remove_all(root);
    fs::create_directories(root);
    const fs::path first = root / "first.png";
    const fs::path second = root / "second.png";
    // Large enough that the read outlasts the window's opening also on a loaded machine: a read that ends before the
    // window's first pass closes it unseen.
    write_png(first, 2048, 2048);
    write_png(second, 2048, 2048);
    const std::wstring first_id = Zelk::Strings::from_utf8(first.string());
    const std::wstring second_id = Zelk::Strings::from_utf8(second.string());
    // The map control takes pictures from files.
    const std::string text = map_control_filter_from_files();
    ASSERT_FALSE(text.empty());
    // A user's own filter, shown in the window, may read pictures from files.
    PVNLib::FilterInfo* filter = save_user_filter(text, L"Map load");
    ASSERT_NE(filter, nullptr);
    window->select_filter(filter);
    ASSERT_TRUE(run_until([&] { return window->is_preview_complete(); }, 60, false));
    double now = 0;
    bool cancel = false;
    std::vector<std::wstring> shown;
    FilterEditorForm* open = nullptr;
    // Looks at the window while the load's modal run goes on, and presses its Cancel when asked.
    QTimer watch;
    watch.setInterval(2);
    QObject::connect(&watch, &QTimer::timeout, [&] {
        PVN::FileProcessingForm* window = open != nullptr ? open->images().get_map_loading_window() : nullptr;
        if (window == nullptr)
            return;
        shown.push_back(window->get_status_text());
        if (cancel)
        {
            Controls::ControlNotificationEventArgs click(&window->get_cancel_button());
            window->get_cancel_button().click_event.raise(click);
        }
    });
    const auto map_of = [](FilterEditorForm& editor) -> Controls::MappableControl& {
        if (Controls::MappableControl* map = map_control_of(editor))
            return *map;
        throw std::runtime_error("no map control");
    };
    const auto load = [&](FilterEditorForm& editor, const std::wstring& id) {
        open = &editor;
        shown.clear();
        now = 0;
        editor.images().set_clock([&] { return now; });
        editor.images().load_map_image(map_of(editor), id, false, false);
        now = 10;
        watch.start();
    };
    in_stages(filter, FilterEditorForm::MODE_EDIT_USER_FILTER,
              {Stage{[&](FilterEditorForm& editor) {
                         // After an HDR save with the notice option on, a map load brings the gamma notice.
                         PVN::LocalApplication::get_instance().get_options().set_gamma_correction_notification(true);
                         editor.images().state().hdr_output = true;
                         load(editor, first_id);
                     },
                     [&](FilterEditorForm& editor) {
                         ASSERT_FALSE(shown.empty()) << "no progress window";
                         EXPECT_EQ(shown.front().rfind(L"Loading", 0), 0u) << Zelk::Strings::to_utf8(shown.front());
                         EXPECT_EQ(editor.images().get_map_loading_window(), nullptr);
                         EXPECT_EQ(map_of(editor).get_image_name(), first_id);
                         EXPECT_TRUE(editor.images().has_image_notice(L"GammaCorrectionMessageID"));
                     }},
               Stage{[&](FilterEditorForm& editor) {
                         cancel = true;
                         load(editor, second_id);
                     },
                     [&](FilterEditorForm& editor) {
                         watch.stop();
                         EXPECT_FALSE(shown.empty()) << "no progress window to cancel";
                         EXPECT_EQ(editor.images().get_map_loading_window(), nullptr);
                         EXPECT_EQ(map_of(editor).get_image_name(), first_id) << "the cancelled image was taken";
                         EXPECT_TRUE(editor.get_form().is_enabled());
                         EXPECT_TRUE(editor.get_preview_manager()->is_enabled()) << "rendering still suspended";
                     }},
               // The same slow load asked without progress shows no window and still ends with the image.
               Stage{[&](FilterEditorForm& editor) {
                         cancel = true;
                         open = &editor;
                         shown.clear();
                         now = 0;
                         editor.images().set_clock([&] { return now; });
                         editor.images().load_map_image(map_of(editor), second_id, false, false, false);
                         now = 10;
                         watch.start();
                     },
                     [&](FilterEditorForm& editor) {
                         watch.stop();
                         EXPECT_TRUE(shown.empty()) << "a progress window without progress asked for";
                         EXPECT_EQ(map_of(editor).get_image_name(), second_id);
                         EXPECT_TRUE(editor.get_preview_manager()->is_enabled());
                     }}});
    watch.stop();
    fs::remove_all(root);
}

// A slow load of the source picture (the clock is past the delay at its first report) shows "Loading..." while it
// reads; the same load asked without progress (as the editor's own reloads of its picture are) shows no window at
// all and still ends with the new picture.
TEST_F(FilterEditorImageStepsTest, ASlowPictureLoadShowsItsProgressOnlyWhenAskedTo)
{
    const fs::path root = fs::temp_directory_path() / "parvane-editor-slow-load";
    fs::remove_all(root);
    fs::create_directories(root);
    const fs::path first = root / "first.png";
    const fs::path second = root / "second.png";
    // Large enough that the read outlasts the window's opening also on a loaded machine.
    write_png(first, 2048, 2048);
    write_png(second, 2000, 2048);
    const std::unique_ptr<PVNLib::FilterInfo> filter =
        read_filter(example_filter("filters/engine/classes/SliderControl.pvxml"));
    ASSERT_NE(filter, nullptr);
    double now = 0;
    std::vector<std::wstring> shown;
    FilterEditorForm* open = nullptr;
    // Looks at the progress window while the load goes on.
    QTimer watch;
    watch.setInterval(2);
    QObject::connect(&watch, &QTimer::timeout, [&] {
        PVN::FileProcessingForm* form = open != nullptr ? open->images().state().get_progress_form() : nullptr;
        if (form != nullptr && form->get_form().is_visible())
            shown.push_back(form->get_status_text());
    });
    const auto load = [&](FilterEditorForm& editor, const fs::path& path, bool show_progress) {
        open = &editor;
        shown.clear();
        // Every reading of the clock is 3 seconds on.
        editor.images().state().set_clock([&] { return now += 3; });
        watch.start();
        editor.images().load_image(Zelk::Strings::from_utf8(path.string()), PVN::EditorImages::IMAGE_FROM_FILE,
                                   PVN::EditorImages::IMAGE_MAIN, false, show_progress);
    };
    const auto size = [] {
        std::int32_t width = 0;
        std::int32_t height = 0;
        PVN::DocumentServices::get().get_data_exchange()->get_image_size(width, height);
        return std::pair{width, height};
    };
    in_stages(filter.get(), FilterEditorForm::MODE_EDIT_LIBRARY_FILTER,
              {Stage{[&](FilterEditorForm& editor) { load(editor, first, true); },
                     [&](FilterEditorForm&) {
                         watch.stop();
                         ASSERT_FALSE(shown.empty()) << "no progress window";
                         EXPECT_EQ(shown.front().rfind(L"Loading", 0), 0u) << Zelk::Strings::to_utf8(shown.front());
                         EXPECT_EQ(size(), (std::pair{2048, 2048}));
                     }},
               Stage{[&](FilterEditorForm& editor) { load(editor, second, false); },
                     [&](FilterEditorForm& editor) {
                         watch.stop();
                         EXPECT_TRUE(shown.empty()) << "a progress window without progress asked";
                         EXPECT_EQ(size(), (std::pair{2000, 2048}));
                         EXPECT_TRUE(editor.get_form().is_enabled());
                     }}});
    watch.stop();
    fs::remove_all(root);
}

} // namespace
