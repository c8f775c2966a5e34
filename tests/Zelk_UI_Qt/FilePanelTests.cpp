#include "support/QtTestApplication.h"

#include "Zelk_Core/Exception.h"
#include "Zelk_UI_Qt/FilePanels.h"
#include "Zelk_UI_Qt/QtApplicationSetup.h"

#include <QCoreApplication>
#include <QComboBox>
#include <QDir>
#include <QFile>
#include <QFileDialog>
#include <QFileInfo>
#include <QFileSystemModel>
#include <QKeyEvent>
#include <QLineEdit>
#include <QTemporaryDir>
#include <QTimer>

#include <gtest/gtest.h>

#include <sys/inotify.h>
#include <sys/stat.h>
#include <unistd.h>

#include <atomic>
#include <chrono>
#include <condition_variable>
#include <cstdio>
#include <cstdlib>
#include <functional>
#include <memory>
#include <mutex>
#include <string>
#include <thread>
#include <vector>

using namespace Zelk;

namespace
{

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

// An open panel's list begins with every type's patterns, each once, when it has two types or more.
TEST(FilePanelTest, OpenTypeListBeginsWithEveryTypeOfTwoOrMore)
{
    const struct
    {
        FileFilterData data;
        std::vector<std::wstring> names;
    } cases[] = {
        {{}, {L"All Files (*)"}},
        {{{L"Parvane Project", L".pvproj"}}, {L"Parvane Project (*.pvproj)", L"All Files (*)"}},
        {{{L"BMP", L".bmp"}, {L"BMP", L".dib"}, {L"JPEG", L".jpg"}, {L"PNG", L".png"}},
         {L"All Supported Files (*.bmp *.dib *.jpg *.png)", L"BMP (*.bmp *.dib)", L"JPEG (*.jpg)", L"PNG (*.png)",
          L"All Files (*)"}},
        {{{L"JPEG", L".jpg"}, {L"TGA", L".tga"}, {L"JPEG", L".jpg"}},
         {L"All Supported Files (*.jpg *.tga)", L"JPEG (*.jpg)", L"TGA (*.tga)", L"JPEG (*.jpg)", L"All Files (*)"}},
    };
    for (const auto& test : cases)
        EXPECT_EQ(open_file_type_names(test.data), test.names) << test.data.size();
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
        // The label and the pop-up sit in the accessory view at their places.
        ASSERT_NE(data.accessory_view.get(), nullptr);
        EXPECT_EQ(data.label->get_native_view()->parentWidget(), data.accessory_view->get_native_view());
        EXPECT_EQ(data.type_popup->get_native_view(), delegate.get_type_popup());
        EXPECT_EQ(data.label->get_native_view()->property("text").toString(), "Select file type:");
        EXPECT_EQ(data.accessory_view->get_autoresizing_mask(), 45u);
        // No item selected: nothing changes.
        data.type_popup->select_item(-1);
        delegate.popup_did_change(*data.type_popup.get());
        EXPECT_EQ(data.selected_index, 1u);
        EXPECT_EQ(panel.get_name_field_value(), L"Untitled.png");
        data.type_popup->select_item(1);
        delegate.end_save_panel();
    }
    // The run's data is gone: later actions change nothing.
    panel.set_name_field_value(L"kept.png");
    ScopedWrapper<NSPopUpButton_Wrapper> stray(new NSPopUpButton_Wrapper({0, 0, 100, 30}), true);
    stray->add_item(u"PNG");
    stray->add_item(u"TGA");
    stray->select_item(1);
    delegate.popup_did_change(*stray.get());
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
    for (const Case& c :
         {Case{"picture.tga", 2}, Case{"picture.TGA", 2}, Case{"picture.png", 1}, Case{"picture.jpg", 1}})
    {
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

// The names of the entries of the watched folder that were opened or read since the last call (the folder's
// own listing aside).
std::vector<std::string> opened_entries(int watch)
{
    std::vector<std::string> names;
    alignas(inotify_event) char buffer[8192];
    for (ssize_t got; (got = ::read(watch, buffer, sizeof buffer)) > 0;)
        for (char* at = buffer; at < buffer + got;)
        {
            const auto* event = reinterpret_cast<const inotify_event*>(at);
            if ((event->mask & IN_ISDIR) == 0 && event->len > 0)
                names.emplace_back(event->name);
            at += sizeof(inotify_event) + event->len;
        }
    return names;
}

// Ends the test program when the thread it watches stops turning its loop for a long time: a guard against a
// hang, so that a blocked read fails the test with words instead of stopping the run.
class HangGuard
{
public:
    HangGuard()
        : m_thread([this] {
              std::unique_lock<std::mutex> lock(m_mutex);
              if (!m_done.wait_for(lock, std::chrono::minutes(2), [this] { return m_finished; }))
              {
                  std::fprintf(stderr, "the user-interface thread blocked while a file panel listed a folder\n");
                  std::abort();
              }
          })
    {
    }
    ~HangGuard()
    {
        {
            std::lock_guard<std::mutex> lock(m_mutex);
            m_finished = true;
        }
        m_done.notify_all();
        m_thread.join();
    }
    HangGuard(const HangGuard&) = delete;
    HangGuard& operator=(const HangGuard&) = delete;

private:
    std::mutex m_mutex;
    std::condition_variable m_done;
    bool m_finished = false;
    std::thread m_thread;
};

// A panel's list finds each entry's type and icon from its name alone: no listed file is opened, so that a FIFO
// nobody writes to, a device or /proc/kmsg (whose read waits for the kernel's next message) cannot block the
// thread that draws the list. The loop turns on while the panel lists such a folder and /proc/, typed into its
// name box as a user does; the open panel takes no FIFO as a file to open.
TEST(FilePanelTest, ListingAFolderReadsNoFileAndTheLoopTurnsOn)
{
    ZelkQtTests::application();
    QTemporaryDir temporary;
    ASSERT_TRUE(temporary.isValid());
    const QString folder = temporary.path();
    {
        QFile notes(folder + QStringLiteral("/notes"));
        ASSERT_TRUE(notes.open(QIODevice::WriteOnly));
        notes.write("words that only a reader of the content could tell apart\n");
    }
    touch(folder + QStringLiteral("/picture.png"));
    ASSERT_EQ(::mkfifo((folder + QStringLiteral("/pipe")).toLocal8Bit().constData(), 0600), 0);
    const int watch = ::inotify_init1(IN_NONBLOCK | IN_CLOEXEC);
    ASSERT_GE(watch, 0);
    ASSERT_GE(::inotify_add_watch(watch, folder.toLocal8Bit().constData(), IN_OPEN | IN_ACCESS), 0);

    FileFilterData types = {{L"PNG", L".png"}};
    ZelkOpenPanelDelegate delegate;
    delegate.set_filter_data(&types);
    for (const bool save : {false, true})
    {
        std::unique_ptr<FilePanel> panel;
        if (save)
        {
            panel = std::make_unique<NSSavePanel_Wrapper>();
        }
        else
        {
            auto open = std::make_unique<NSOpenPanel_Wrapper>();
            open->set_delegate(&delegate);
            panel = std::move(open);
        }
        panel->set_directory(folder.toStdWString());
        QFileDialog* dialog = panel->get_native_panel();
        auto* model = dialog->findChild<QFileSystemModel*>();
        ASSERT_NE(model, nullptr);
        auto* name = dialog->findChild<QLineEdit*>(QStringLiteral("fileNameEdit"));
        ASSERT_NE(name, nullptr);
        const auto type_of = [&](const char* entry) {
            return model->type(model->index(folder + QStringLiteral("/") + QString::fromLatin1(entry))).toStdString();
        };
        const auto type = [&](const QString& text) {
            name->setFocus();
            name->clear();
            name->insert(text);
            QKeyEvent press(QEvent::KeyPress, Qt::Key_Return, Qt::NoModifier, QStringLiteral("\r"));
            QCoreApplication::sendEvent(name, &press);
        };
        std::atomic<int> turns{0};
        QTimer ticking;
        ticking.setInterval(0);
        QObject::connect(&ticking, &QTimer::timeout, [&] { ++turns; });
        std::vector<std::string> types_listed;
        bool proc_listed = false;
        int turns_at_proc = -1;
        QTimer check;
        check.setInterval(1);
        QObject::connect(&check, &QTimer::timeout, [&] {
            if (turns_at_proc >= 0)
            {
                // Loaded, and the loop goes on turning afterwards: nothing waits in a read.
                if (turns > turns_at_proc + 20)
                    dialog->reject();
                return;
            }
            if (proc_listed)
                turns_at_proc = turns;
        });
        QObject::connect(model, &QFileSystemModel::directoryLoaded, dialog, [&](const QString& path) {
            if (path == folder && types_listed.empty())
            {
                // The FIFO is not listed: the panel lists no system entries.
                types_listed = {type_of("notes"), type_of("picture.png")};
                // A FIFO is no file an open panel hands over: Return on its name leaves the panel open.
                if (!save)
                {
                    type(QStringLiteral("pipe"));
                    EXPECT_TRUE(dialog->isVisible());
                }
                type(QStringLiteral("/proc/"));
            }
            else if (path == QStringLiteral("/proc"))
            {
                proc_listed = true;
            }
        });
        HangGuard guard;
        ticking.start();
        check.start();
        EXPECT_EQ(panel->run_modal(), PANEL_CANCEL) << save;
        EXPECT_TRUE(proc_listed) << save;
        EXPECT_EQ(types_listed, (std::vector<std::string>{"File", "PNG image"})) << save;
        EXPECT_EQ(opened_entries(watch), std::vector<std::string>()) << "read to draw the list; save " << save;
    }
    ::close(watch);
}

TEST(FilePanelTest, SavePanelRefusesAnIndexOutsideItsTypes)
{
    ZelkQtTests::application();
    NSSavePanel_Wrapper panel;
    ZelkOpenPanelDelegate delegate;
    SaveDialogRuntimeData data;
    data.filters = {{L"PNG", L".png"}};
    for (std::uint32_t index : {0u, 2u})
    {
        data.filter_index = index;
        EXPECT_THROW(delegate.prepare_save_panel(panel, data), ArgumentError) << index;
    }
    EXPECT_EQ(delegate.get_type_popup(), nullptr);
}

} // namespace
