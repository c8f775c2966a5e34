#include "support/QtTestApplication.h"

#include "Zelk_Core/Exception.h"
#include "Zelk_UI_Qt/FilePanels.h"
#include "Zelk_UI_Qt/QtApplicationSetup.h"

#include <QComboBox>
#include <QDir>
#include <QFile>
#include <QFileDialog>
#include <QFileInfo>
#include <QTemporaryDir>
#include <QTimer>

#include <gtest/gtest.h>

using namespace Zelk;

namespace {

void touch(const QString& path)
{
    QFile file(path);
    ASSERT_TRUE(file.open(QIODevice::WriteOnly));
}

TEST(FilePanelTest, ReplaceExtensionComparesTheOldExtensionIgnoringCase)
{
    struct Case
    {
        const wchar_t* path;
        const wchar_t* old_extension;
        const wchar_t* new_extension;
        const wchar_t* expected;
    };
    const Case cases[] = {
        {L"image.png", L".png", L".tga", L"image.tga"},
        {L"image.jpg", L".png", L".tga", L"image.jpg.tga"},
        {L"backup.PVBAK", L".pvbak", L".pvbak", L"backup.pvbak"},
        {L"backup", L".pvbak", L".pvbak", L"backup.pvbak"},
        {L"Untitled", L".default_extension", L".png", L"Untitled.png"},
        {L"name.png", L"", L".png", L"name.png.png"},
        {L"a", L".long", L".b", L"a.b"},
    };
    for (const Case& c : cases)
        EXPECT_EQ(replace_file_extension(c.path, c.old_extension, c.new_extension), c.expected) << c.path;
}

TEST(FilePanelTest, TypeListNamesEachTypeWithItsPatternsAndEndsWithAllFiles)
{
    const struct
    {
        FileFilterData data;
        std::vector<std::wstring> names;
    } cases[] = {
        {{}, {L"All Files (*)"}},
        {{{L"PNG", L".png"}}, {L"PNG (*.png)", L"All Files (*)"}},
        // An open dialog's pairs, one per extension: neighbours of one description are one type.
        {{{L"JPEG", L".jpg"}, {L"JPEG", L".jpeg"}, {L"TGA", L".tga"}, {L"JPEG", L".jpe"}},
         {L"JPEG (*.jpg *.jpeg)", L"TGA (*.tga)", L"JPEG (*.jpe)", L"All Files (*)"}},
        // Empty extensions match nothing; a type of none is left out; a pattern is listed once.
        {{{L"A", L".a"}, {L"A", L""}, {L"A", L".a"}, {L"Text", L""}}, {L"A (*.a)", L"All Files (*)"}},
    };
    for (const auto& test : cases)
        EXPECT_EQ(file_type_names(test.data), test.names) << test.data.size();
}

TEST(FilePanelTest, DelegateOffersFoldersAndFilesWhoseLastExtensionIsAFilterType)
{
    ZelkQtTests::application();
    QTemporaryDir folder;
    ASSERT_TRUE(folder.isValid());
    for (const char* name : {"Photo.JPG", "photo.jpg.txt", "noextension"})
        touch(folder.filePath(QString::fromLatin1(name)));
    ASSERT_TRUE(QDir(folder.path()).mkdir(QStringLiteral("sub.folder")));
    auto path = [&](const char* name) { return folder.filePath(QString::fromLatin1(name)).toStdWString(); };

    FileFilterData data = {{L"JPEG", L".jpg"}, {L"JPEG", L".jpeg"}, {L"JPEG", L".jpe"}};
    ZelkOpenPanelDelegate delegate;
    delegate.set_filter_data(&data);
    EXPECT_TRUE(delegate.should_enable_path(path("Photo.JPG")));
    EXPECT_FALSE(delegate.should_enable_path(path("photo.jpg.txt")));
    EXPECT_FALSE(delegate.should_enable_path(path("noextension")));
    EXPECT_TRUE(delegate.should_enable_path(path("sub.folder")));

    // Pairs added later count at once; an empty extension matches no name.
    data.emplace_back(L"Text", L"");
    data.emplace_back(L"Text", L".txt");
    EXPECT_TRUE(delegate.should_enable_path(path("photo.jpg.txt")));

    FileFilterData empty;
    delegate.set_filter_data(&empty);
    EXPECT_FALSE(delegate.should_enable_path(path("Photo.JPG")));
    delegate.nulify_filter_data();
    EXPECT_EQ(delegate.get_filter_data_wrapper(), nullptr);
    EXPECT_FALSE(delegate.should_enable_path(path("Photo.JPG")));
    EXPECT_TRUE(delegate.should_enable_path(path("sub.folder")));
}

TEST(FilePanelTest, TypePopupKeepsTheNameInStepOnlyWhileTheRunLasts)
{
    ZelkQtTests::application();
    NSSavePanel_Wrapper panel;
    panel.set_name_field_value(L"Untitled");
    ZelkOpenPanelDelegate delegate;
    {
        SaveDialogRuntimeData data;
        data.filters = {{L"PNG", L".png"}, {L"TGA", L".tga"}};
        data.filter_index = 2;
        delegate.prepare_save_panel(panel, data);
        EXPECT_EQ(panel.get_name_field_value(), L"Untitled.tga");
        EXPECT_EQ(data.selected_index, 2u);
        ASSERT_NE(delegate.get_type_popup(), nullptr);
        EXPECT_EQ(delegate.get_type_popup()->count(), 2);
        EXPECT_EQ(delegate.get_type_popup()->currentIndex(), 1);

        // The pop-up's own signal reaches the delegate.
        delegate.get_type_popup()->setCurrentIndex(0);
        Q_EMIT delegate.get_type_popup()->activated(0);
        EXPECT_EQ(panel.get_name_field_value(), L"Untitled.png");
        EXPECT_EQ(data.selected_index, 1u);
        delegate.popup_did_change(-1);
        EXPECT_EQ(data.selected_index, 1u);
        delegate.end_save_panel();
    }
    // The run's data is gone: later actions change nothing.
    panel.set_name_field_value(L"kept.png");
    delegate.popup_did_change(1);
    EXPECT_EQ(panel.get_name_field_value(), L"kept.png");
}

TEST(FilePanelTest, ANameWithTheExtensionOfAnotherOfferedTypeTakesThatType)
{
    ZelkQtTests::application();
    // An empty folder: no name there asks whether to replace a file.
    QTemporaryDir temporary;
    ASSERT_TRUE(temporary.isValid());
    const QString folder = temporary.path();
    struct Case
    {
        const char* typed;
        std::uint32_t type;
    };
    // PNG shown in the list; the name decides. An extension the list does not offer keeps the shown type.
    for (const Case& c : {Case{"picture.tga", 2}, Case{"picture.TGA", 2}, Case{"picture.png", 1}, Case{"picture.jpg", 1}}) {
        NSSavePanel_Wrapper panel;
        panel.set_directory(folder.toStdWString());
        ZelkOpenPanelDelegate delegate;
        SaveDialogRuntimeData data;
        data.filters = {{L"PNG", L".png"}, {L"TGA", L".tga"}};
        data.filter_index = 1;
        delegate.prepare_save_panel(panel, data);
        QFileDialog* dialog = panel.get_native_panel();
        const QString typed = QString::fromLatin1(c.typed);
        QTimer::singleShot(0, dialog, [dialog, typed] {
            dialog->selectFile(typed);
            // QDialog's public accept runs the file dialog's own.
            static_cast<QDialog*>(dialog)->accept();
        });
        ASSERT_EQ(panel.run_modal(), PANEL_OK) << c.typed;
        ASSERT_EQ(panel.get_paths().size(), 1u) << c.typed;
        EXPECT_EQ(QFileInfo(QString::fromStdWString(panel.get_paths().front())).fileName(), typed);
        EXPECT_EQ(data.selected_index, c.type) << c.typed;
        delegate.end_save_panel();
    }
}

TEST(FilePanelTest, FailureInsideThePanelsLoopReachesTheCallerAfterItCloses)
{
    ZelkQtTests::application();
    NSOpenPanel_Wrapper panel;
    QFileDialog* dialog = panel.get_native_panel();
    QTimer::singleShot(0, dialog, [dialog] {
        QtPlatform::EventGuard::guard([] { throw ArgumentError(L"failed in the loop"); });
        dialog->reject();
    });
    EXPECT_THROW(panel.run_modal(), ArgumentError);
    EXPECT_FALSE(dialog->isVisible());
    EXPECT_FALSE(QtPlatform::EventGuard::has_pending());
}

TEST(FilePanelTest, SavePanelRefusesAnIndexOutsideItsTypes)
{
    ZelkQtTests::application();
    NSSavePanel_Wrapper panel;
    ZelkOpenPanelDelegate delegate;
    SaveDialogRuntimeData data;
    data.filters = {{L"PNG", L".png"}};
    for (std::uint32_t index : {0u, 2u}) {
        data.filter_index = index;
        EXPECT_THROW(delegate.prepare_save_panel(panel, data), ArgumentError) << index;
    }
    EXPECT_EQ(delegate.get_type_popup(), nullptr);
}

}  // namespace
