/*
 * Runs open, save and folder dialogs for real, with a timer playing the person in front of them. A
 * test builds a DialogUser around a lambda and then calls run(), which does not return until the
 * panel closes; the timer ticks inside that wait, finds the visible QFileDialog and hands it to
 * the lambda. The lambda types a name, switches the type, accepts or cancels, and copies what it
 * saw into locals that the test checks after run() has returned. The filter tests open no panel
 * and compare parsed type pairs. Panels remember the folder of the one before, so the order of the
 * blocks in the folder test matters.
 */
#include "Controls/ControlTestSupport.h"

#include "Controls/FileDialogs.h"
#include "Zelk_Core/Exception.h"
#include "Zelk_UI_Qt/QtApplicationSetup.h"

#include <QAbstractItemView>
#include <QApplication>
#include <QComboBox>
#include <QDir>
#include <QFile>
#include <QFileDialog>
#include <QLineEdit>
#include <QTemporaryDir>
#include <QTimer>

#include <gtest/gtest.h>

#include <functional>
#include <map>
#include <string>
#include <vector>

namespace
{

using Controls::FilterData;

// Plays the user of the next file dialog: once one is shown, runs the body on it. A dialog left
// open by the body is cancelled, so that a failing test does not wait for a user.
class DialogUser
{
public:
    explicit DialogUser(std::function<void(QFileDialog&)> body) : m_body(std::move(body))
    {
        // Comes before the timer is started, because a QTimer fires only with Qt's event handling
        // in place.
        ZelkQtTests::application();
        // The lambda holds this without a context object; the connection ends with m_timer, a
        // member, so it cannot outlive the object it points to.
        QObject::connect(&m_timer, &QTimer::timeout, [this] { poll(); });
        // Repeats every 5 ms, since the user is built before run() shows the dialog and the first
        // ticks may find nothing.
        m_timer.start(5);
    }
    // Tells whether the body was started, not whether it got to its end: an ASSERT that leaves the
    // body early still counts as acted.
    bool acted() const { return m_acted; }

private:
    void poll()
    {
        for (QWidget* widget : QApplication::topLevelWidgets())
        {
            auto* dialog = qobject_cast<QFileDialog*>(widget);
            // A QFileDialog that is not shown yet, or is closed but not yet destroyed, is passed
            // over.
            if (!dialog || !dialog->isVisible())
                continue;
            if (!m_acted)
            {
                // The body gets one dialog only. A later tick that meets a visible dialog goes
                // straight to cancelling it.
                m_acted = true;
                m_body(*dialog);
            }
            // Also ends a run whose accept() was refused: the panel is still visible then, and
            // rejecting it makes run() return false.
            if (dialog->isVisible())
                dialog->reject();
            // The widget list is a snapshot of raw pointers, which the body or the closing of the
            // dialog may have made stale, so it is not walked any further.
            return;
        }
    }

    // The bodies capture locals of the test by reference, so those locals must be declared before
    // the DialogUser.
    std::function<void(QFileDialog&)> m_body;
    // Declared after m_body and therefore destroyed first, so no tick can reach a body that is
    // already gone.
    QTimer m_timer;
    bool m_acted = false;
};

// Finds the name field by the object name Qt gives it in its own widget dialog. The ASSERT returns
// from this helper only; the calling body goes on.
void type_name(QFileDialog& dialog, const QString& text)
{
    auto* field = dialog.findChild<QLineEdit*>(QStringLiteral("fileNameEdit"));
    ASSERT_NE(field, nullptr);
    field->setText(text);
}

// QFileDialog declares accept() protected, while it is public in QDialog. The call is virtual, so
// QFileDialog's own checks still run, and a name they refuse leaves the dialog open.
void accept(QFileDialog& dialog)
{
    static_cast<QDialog&>(dialog).accept();
}

// Returns an empty string when the field is missing, because ASSERT cannot be used in a function
// that returns a value.
QString name_field(QFileDialog& dialog)
{
    auto* field = dialog.findChild<QLineEdit*>(QStringLiteral("fileNameEdit"));
    return field ? field->text() : QString();
}

// Creates an empty file, or empties an existing one; the QFile closes it on leaving the function.
void touch(const QString& path)
{
    QFile file(path);
    ASSERT_TRUE(file.open(QIODevice::WriteOnly));
}

// Calls release() before the dialog member is destroyed, on each way out of a scope, including a
// failed ASSERT. Without an owner argument the dialog has none.
template <class DialogType>
struct Released
{
    explicit Released(Controls::Control* owner = nullptr) : dialog(owner) {}
    ~Released() { dialog.release(); }
    DialogType dialog;
};

// Gives the tests that open panels a suite name of their own; the fixture's form serves as the
// owner.
class FileDialogRunTest : public ControlsTests::ControlFixture
{
};

// A filter string alternates labels and extension lists, separated by bars. An open dialog turns
// each extension into a pair of its own, in lower case and with the label repeated; an empty piece
// between two semicolons stays as an empty extension.
TEST(FileDialogFilterTest, FilterStringsBecomeTypePairs)
{
    struct Case
    {
        const wchar_t* filter;
        FilterData open_pairs;
    };
    // "A|.a|B|" splits into four fields, the last one empty, so it is well formed and B gets one
    // empty extension.
    const Case cases[] = {
        {L"PNG|.png", {{L"PNG", L".png"}}},
        {L"JPEG|.JPG;.jpeg;.jpe", {{L"JPEG", L".jpg"}, {L"JPEG", L".jpeg"}, {L"JPEG", L".jpe"}}},
        {L"A|.a;;.b", {{L"A", L".a"}, {L"A", L""}, {L"A", L".b"}}},
        {L"A|.a|B|", {{L"A", L".a"}, {L"B", L""}}},
        {L"BMP 24 or 32 bit|.bmp;.dib|TGA|.tga",
         {{L"BMP 24 or 32 bit", L".bmp"}, {L"BMP 24 or 32 bit", L".dib"}, {L"TGA", L".tga"}}},
    };
    for (const Case& c : cases)
    {
        // A new dialog for each case, because set_filter adds to the pairs already there.
        Released<Controls::OpenDialog> open;
        open.dialog.set_filter(c.filter);
        EXPECT_EQ(open.dialog.get_filter_data(), c.open_pairs) << c.filter;
    }

    // The parser keeps a type's extensions together: one entry holding three extensions here,
    // where get_filter_data() above lists three pairs.
    const std::vector<Controls::FileTypeFilter> parsed = Controls::parse_filter_string(L"A|.a;;.b");
    ASSERT_EQ(parsed.size(), 1u);
    EXPECT_EQ(parsed[0].extensions, (std::vector<std::wstring>{L".a", L"", L".b"}));

    // A save dialog keeps each type's first extension.
    Released<Controls::SaveDialog> save;
    save.dialog.set_filter(L"JPEG|.JPG;.jpeg|PNG|.png");
    EXPECT_EQ(save.dialog.get_filter_data(), (FilterData{{L"JPEG", L".jpg"}, {L"PNG", L".png"}}));
}

TEST(FileDialogFilterTest, MalformedStringsAndMissingExtensionsFail)
{
    Released<Controls::OpenDialog> open;
    // A good string goes in first, to show that the refused ones leave its pairs alone.
    open.dialog.set_filter(L"PNG|.png");
    // Each of these has an odd number of fields: one, one, three and five. The closing bar of
    // "PNG|.png|" opens a third, empty field, a label without its extensions.
    for (const wchar_t* filter : {L"", L"PNG", L"PNG|.png|", L"PNG|.png|TGA|.tga|JPEG"})
    {
        try
        {
            open.dialog.set_filter(filter);
            // ADD_FAILURE does not stop the loop, so the remaining strings are still tried.
            // PrintToString puts quotes around the string, which makes the empty one visible in
            // the message.
            ADD_FAILURE() << "accepted " << testing::PrintToString(std::wstring(filter));
        }
        catch (const Zelk::ArgumentError& error)
        {
            EXPECT_EQ(error.get_message(), L"Malformed dialog filter string.");
        }
    }
    // The last refused string began with two complete types, and neither was added: the whole
    // string is checked before any pair is stored.
    EXPECT_EQ(open.dialog.get_filter_data(), (FilterData{{L"PNG", L".png"}}));

    // A second string adds its pairs behind the first one's.
    open.dialog.set_filter(L"TGA|.tga");
    EXPECT_EQ(open.dialog.get_filter_data(), (FilterData{{L"PNG", L".png"}, {L"TGA", L".tga"}}));

    Released<Controls::SaveDialog> save;
    FilterData data;
    // Unlike set_filter, set_filters fills its output as it goes. PNG is already in data when the
    // type without extensions throws, and TGA is not reached.
    EXPECT_THROW(save.dialog.set_filters({{L"PNG", {L".png"}}, {L"None", {}}, {L"TGA", {L".tga"}}}, data),
                 Zelk::StateError);
    EXPECT_EQ(data, (FilterData{{L"PNG", L".png"}}));
}

TEST_F(FileDialogRunTest, OpenReturnsEveryChosenPathAndRefusesFilesOfOtherTypes)
{
    QTemporaryDir folder;
    ASSERT_TRUE(folder.isValid());
    // The upper-case ending of b.PNG checks that the type's .png matches whatever the case.
    for (const char* name : {"a.png", "b.PNG", "notes.txt"})
        touch(folder.filePath(QString::fromLatin1(name)));

    Released<Controls::OpenDialog> open(form.get());
    open.dialog.set_filter(L"PNG|.png");
    open.dialog.set_multiple_selection(true);
    open.dialog.set_file_name(L"kept");
    {
        bool refused = false;
        DialogUser user([&](QFileDialog& dialog) {
            dialog.setDirectory(folder.path());
            type_name(dialog, QStringLiteral("notes.txt"));
            accept(dialog);
            // Has to be read inside the body: once the body returns, DialogUser cancels the dialog
            // that stayed open, which is why run() gives false below.
            refused = dialog.isVisible();
        });
        EXPECT_FALSE(open.dialog.run());
        EXPECT_TRUE(user.acted());
        EXPECT_TRUE(refused);
        EXPECT_EQ(open.dialog.get_file_name(), L"kept");
        EXPECT_TRUE(open.dialog.get_paths().empty());
    }
    {
        DialogUser user([&](QFileDialog& dialog) {
            EXPECT_EQ(dialog.windowTitle(), QStringLiteral("Parvane"));
            // The panel shows over its owner's window.
            EXPECT_EQ(dialog.parentWidget(), form->get_handle().get_window()->get_native_window());
            dialog.setDirectory(folder.path());
            // Qt's notation for several files in the name field: each name in quotes, with a space
            // between them.
            type_name(dialog, QStringLiteral("\"b.PNG\" \"a.png\""));
            accept(dialog);
        });
        ASSERT_TRUE(open.dialog.run());
        // canonicalPath() resolves symbolic links that the temporary folder's path may contain;
        // without it the string comparison could fail for the same folder.
        const std::wstring base = QDir(folder.path()).canonicalPath().toStdWString() + L"/";
        // The paths keep the order in which the names were typed, not the alphabetical one, and
        // get_file_name() gives the first of them.
        EXPECT_EQ(open.dialog.get_paths(), (std::vector<std::wstring>{base + L"b.PNG", base + L"a.png"}));
        EXPECT_EQ(open.dialog.get_file_name(), base + L"b.PNG");
    }
}

// The saved name ends in the chosen type's extension as the filter spells it: "backup" and
// "backup.PVBAK" both become "backup.pvbak". Switching the type changes the name field at once,
// before the panel is accepted.
TEST_F(FileDialogRunTest, SaveGivesTheNameTheChosenTypesExtension)
{
    QTemporaryDir folder;
    ASSERT_TRUE(folder.isValid());
    const std::wstring base = QDir(folder.path()).canonicalPath().toStdWString() + L"/";
    struct Case
    {
        const char* typed;
        int switch_to; // 0-based pop-up item chosen after typing; -1 for none
        const char* name_after_switch;
        const wchar_t* file_name;
        int filter_index;
    };
    // With the switch from PNG to TGA, the .png of the type being left is replaced, giving
    // image.tga. The .jpg belongs to no offered type, so it counts as part of the name and gives
    // image.jpg.tga. Pop-up item 2 counts from 0 and comes back as filter index 3, which counts
    // from 1.
    const Case cases[] = {
        {"backup.PVBAK", -1, "backup.PVBAK", L"backup.pvbak", 1},
        {"backup", -1, "backup", L"backup.pvbak", 1},
        {"image.png", 2, "image.tga", L"image.tga", 3},
        {"image.jpg", 2, "image.jpg.tga", L"image.jpg.tga", 3},
    };
    for (const Case& c : cases)
    {
        Released<Controls::SaveDialog> save(form.get());
        save.dialog.set_filter(L"PVBAK|.pvbak|PNG|.png|TGA|.tga");
        // Cases without a switch start on PVBAK, the others on PNG, so that moving to TGA is a
        // real change. The suggested "Untitled" name checked below carries the extension of this
        // starting type.
        save.dialog.set_filter_index(c.switch_to < 0 ? 1 : 2);
        QString shown;
        QString after_switch;
        DialogUser user([&](QFileDialog& dialog) {
            shown = name_field(dialog);
            dialog.setDirectory(folder.path());
            type_name(dialog, QString::fromLatin1(c.typed));
            if (c.switch_to >= 0)
            {
                // The dialog has other combo boxes too; the type list is recognized as the visible
                // one with as many entries as there are types.
                auto popups = dialog.findChildren<QComboBox*>();
                for (QComboBox* popup : popups)
                    if (popup->isVisibleTo(&dialog) && popup->count() == 3)
                    {
                        // setCurrentIndex() alone does not emit activated(), which Qt keeps for a
                        // choice made by the user, so the signal is sent by hand afterwards.
                        popup->setCurrentIndex(c.switch_to);
                        Q_EMIT popup->activated(c.switch_to);
                    }
            }
            after_switch = name_field(dialog);
            accept(dialog);
        });
        ASSERT_TRUE(save.dialog.run()) << c.typed;
        EXPECT_EQ(shown, c.switch_to < 0 ? QStringLiteral("Untitled.pvbak") : QStringLiteral("Untitled.png"))
            << c.typed;
        EXPECT_EQ(after_switch, QString::fromLatin1(c.name_after_switch));
        EXPECT_EQ(save.dialog.get_file_name(), base + c.file_name);
        EXPECT_EQ(save.dialog.get_filter_index(), c.filter_index);
    }
}

// What a person sees in a panel: its title (the product's name unless the caller's dialog has one), its type list
// ("All Files" last; an open panel's first entry, chosen, of every type it offers; a save panel's type the
// caller's), the files of the chosen type (others greyed out under "All Files"), and the folder where the last panel
// was when it closed, as the desktop's shared panel keeps it.
TEST_F(FileDialogRunTest, PanelsShowTitleTypesAndTheLastPanelsFolder)
{
    // Two folders, so that a panel starting in the last one used can be told from one starting
    // where an earlier panel was.
    QTemporaryDir images;
    QTemporaryDir projects;
    ASSERT_TRUE(images.isValid() && projects.isValid());
    for (const char* name : {"a.png", "b.JPG", "notes.txt"})
        touch(images.filePath(QString::fromLatin1(name)));
    const QString images_folder = QDir(images.path()).canonicalPath();
    // The first entry joins the extensions of the three types in their order; the type entries
    // follow, each with its own patterns.
    const QStringList image_types = {QStringLiteral("All Supported Files (*.bmp *.dib *.jpg *.jpeg *.jpe *.png)"),
                                     QStringLiteral("BMP 24 or 32 bit (*.bmp *.dib)"),
                                     QStringLiteral("JPEG (*.jpg *.jpeg *.jpe)"), QStringLiteral("PNG (*.png)"),
                                     QStringLiteral("All Files (*)")};
    const wchar_t* const filter = L"BMP 24 or 32 bit|.bmp;.dib|JPEG|.jpg;.jpeg;.jpe|PNG|.png";

    // A panel whose dialog has a title of its own shows it.
    {
        Released<Controls::OpenDialog> open(form.get());
        open.dialog.set_title(L"Open Project");
        open.dialog.set_filter(filter);
        open.dialog.set_filter_index(2);
        QStringList types;
        QString chosen;
        QString title;
        DialogUser user([&](QFileDialog& dialog) {
            types = dialog.nameFilters();
            chosen = dialog.selectedNameFilter();
            title = dialog.windowTitle();
            // Accepting from here makes this the folder in which the next block expects its panel
            // to start.
            dialog.setDirectory(images.path());
            type_name(dialog, QStringLiteral("b.JPG"));
            accept(dialog);
        });
        ASSERT_TRUE(open.dialog.run());
        EXPECT_EQ(title, QStringLiteral("Open Project"));
        EXPECT_EQ(types, image_types);
        // An open panel starts on every type it offers (a JPEG and a PNG are both listed), whatever the index.
        EXPECT_EQ(chosen, image_types[0]);
    }
    // The next panel starts in that folder, is titled with the product's name and lists what its type shows; under
    // "All Files" a file of another type is listed greyed out.
    {
        Released<Controls::OpenDialog> open(form.get());
        open.dialog.set_filter(filter);
        QString folder;
        QString title;
        QString chosen;
        std::map<QString, bool> listed; // name -> enabled
        DialogUser user([&](QFileDialog& dialog) {
            folder = QDir(dialog.directory()).canonicalPath();
            title = dialog.windowTitle();
            chosen = dialog.selectedNameFilter();
            // Chosen before the listing is read, because notes.txt is expected in the list,
            // disabled, under this entry.
            dialog.selectNameFilter(image_types.back());
            auto* view = dialog.findChild<QAbstractItemView*>(QStringLiteral("listView"));
            // A failed ASSERT leaves only the lambda; DialogUser then cancels the dialog, so run()
            // still returns.
            ASSERT_NE(view, nullptr);
            QAbstractItemModel* model = view->model();
            // The folder's entries arrive from the file system model's own thread.
            for (int round = 0; round < 2000 && listed.size() < 3; ++round)
            {
                // Waits up to 5 ms a round, so 2000 rounds give up after about ten seconds if the
                // three files never appear.
                QApplication::processEvents(QEventLoop::AllEvents, 5);
                listed.clear();
                // Handling events may change the model, and a model index must not be kept across
                // such a change, so the root is fetched again in each round.
                const QModelIndex root = view->rootIndex();
                for (int row = 0; row < model->rowCount(root); ++row)
                {
                    const QModelIndex index = model->index(row, 0, root);
                    listed[index.data().toString()] = (model->flags(index) & Qt::ItemIsEnabled) != 0;
                }
            }
            // The panel is cancelled while still in the images folder, and the save panel below
            // starts there.
            dialog.reject();
        });
        EXPECT_FALSE(open.dialog.run());
        EXPECT_EQ(folder, images_folder);
        EXPECT_EQ(title, QStringLiteral("Parvane"));
        EXPECT_EQ(chosen, image_types[0]);
        EXPECT_EQ(listed, (std::map<QString, bool>{{QStringLiteral("a.png"), true},
                                                   {QStringLiteral("b.JPG"), true},
                                                   {QStringLiteral("notes.txt"), false}}));
    }
    {
        Released<Controls::SaveDialog> save(form.get());
        save.dialog.set_filter(L"Parvane Project|.pvproj|PNG|.png");
        // Counts from 1, so this is PNG, the type the panel is expected to show first.
        save.dialog.set_filter_index(2);
        QString folder;
        QString title;
        QString chosen;
        QString after_switch;
        DialogUser user([&](QFileDialog& dialog) {
            folder = QDir(dialog.directory()).canonicalPath();
            title = dialog.windowTitle();
            chosen = dialog.selectedNameFilter();
            // A save panel lists just the caller's types, two here, with no entry for all files;
            // that count identifies the type list.
            for (QComboBox* popup : dialog.findChildren<QComboBox*>())
                if (popup->isVisibleTo(&dialog) && popup->count() == 2)
                {
                    popup->setCurrentIndex(0);
                    Q_EMIT popup->activated(0);
                }
            after_switch = dialog.selectedNameFilter();
            // Moves the remembered folder from images to projects, which the loop below relies on.
            dialog.setDirectory(projects.path());
            type_name(dialog, QStringLiteral("work"));
            accept(dialog);
        });
        ASSERT_TRUE(save.dialog.run());
        EXPECT_EQ(folder, images_folder);
        EXPECT_EQ(title, QStringLiteral("Parvane"));
        EXPECT_EQ(chosen, QStringLiteral("PNG (*.png)"));
        EXPECT_EQ(after_switch, QStringLiteral("Parvane Project (*.pvproj)"));
    }
    // The next one starts in the folder the save went to, unless the caller names a folder for a save.
    for (const bool named : {false, true})
    {
        // The unnamed round comes first and starts in projects. Its cancel does not move the
        // remembered folder, and the second round shows that a named folder wins over it.
        Released<Controls::SaveDialog> save(form.get());
        if (named)
            save.dialog.set_initial_folder(images_folder.toStdWString());
        save.dialog.set_filter(L"PNG|.png");
        save.dialog.set_filter_index(1);
        QString folder;
        DialogUser user([&](QFileDialog& dialog) {
            folder = QDir(dialog.directory()).canonicalPath();
            dialog.reject();
        });
        EXPECT_FALSE(save.dialog.run());
        EXPECT_EQ(folder, named ? images_folder : QDir(projects.path()).canonicalPath());
    }
}

TEST_F(FileDialogRunTest, CancelledSaveKeepsNameAndIndexAndBadIndexFailsFirst)
{
    // Has no owner, so this also covers a save panel that runs without a form.
    Released<Controls::SaveDialog> save;
    save.dialog.set_filter(L"PNG|.png|TGA|.tga");
    save.dialog.set_file_name(L"before");
    save.dialog.set_filter_index(1);
    DialogUser user([&](QFileDialog& dialog) {
        for (QComboBox* popup : dialog.findChildren<QComboBox*>())
            if (popup->isVisibleTo(&dialog) && popup->count() == 2)
            {
                // The type is switched to TGA before the cancel, so the index of 1 checked below
                // shows that the switch was dropped with the panel.
                popup->setCurrentIndex(1);
                Q_EMIT popup->activated(1);
            }
        dialog.reject();
    });
    EXPECT_FALSE(save.dialog.run());
    EXPECT_TRUE(user.acted());
    EXPECT_EQ(save.dialog.get_file_name(), L"before");
    EXPECT_EQ(save.dialog.get_filter_index(), 1);

    // An index outside the types fails before a panel is shown.
    DialogUser nobody([](QFileDialog&) {});
    // With two types the valid indexes are 1 and 2; these lie just below, just above and under
    // zero.
    for (int index : {0, 3, -1})
    {
        // The setter takes any number; the range is checked when run() is called.
        save.dialog.set_filter_index(index);
        EXPECT_THROW(save.dialog.run(), Zelk::ArgumentError) << index;
    }
    // Without any types even index 1 is out of range.
    Released<Controls::SaveDialog> empty;
    empty.dialog.set_filter_index(1);
    EXPECT_THROW(empty.dialog.run(), Zelk::ArgumentError);
    EXPECT_FALSE(nobody.acted());
}

TEST_F(FileDialogRunTest, PanelsGreyOutTheOwnersMenuBarOnlyWhileTheyRun)
{
    Controls::MainMenu& menu = form->get_main_menu();
    Controls::MenuItem* file = menu.add_item(L"File", 10);
    file->add_item(L"Open", 11);
    Controls::MenuItem* edit = menu.add_item(L"Edit", 20);
    // Reads the state at the moment of the call, so the same lambda serves inside the panel and
    // after it.
    const auto items_enabled = [&] { return std::vector<bool>{file->is_enabled(), edit->is_enabled()}; };
    const std::vector<bool> all{true, true};
    const std::vector<bool> none{false, false};

    QTemporaryDir folder;
    ASSERT_TRUE(folder.isValid());
    // The open panel's accept needs a file that exists.
    touch(folder.filePath(QStringLiteral("a.png")));
    // Each way out: chosen, cancelled, and a failure raised while the panel was up.
    enum class Way
    {
        accept,
        cancel,
        fail
    };
    // Three ways out for two kinds of dialog make six runs, and the menu bar has to be enabled
    // again after each one, or the next would start from the wrong state.
    for (Way way : {Way::accept, Way::cancel, Way::fail})
    {
        for (bool save : {false, true})
        {
            std::vector<bool> during;
            DialogUser user([&](QFileDialog& dialog) {
                during = items_enabled();
                dialog.setDirectory(folder.path());
                // A new name for the save panel, which would ask before replacing a file.
                type_name(dialog, save ? QStringLiteral("new.png") : QStringLiteral("a.png"));
                // The guard catches the exception here, so it does not travel through Qt's event
                // handling. The body goes on to reject() and closes the panel, and run() then
                // raises the stored exception to its caller.
                if (way == Way::fail)
                    Zelk::QtPlatform::EventGuard::guard([] { throw Zelk::RuntimeError(L"Failed in the panel."); });
                if (way == Way::accept)
                    accept(dialog);
                else
                    dialog.reject();
            });
            Released<Controls::OpenDialog> open(form.get());
            Released<Controls::SaveDialog> saving(form.get());
            open.dialog.set_filter(L"PNG|.png");
            saving.dialog.set_filter(L"PNG|.png");
            // The save dialog needs a valid index before it can run; the open dialog runs without
            // one.
            saving.dialog.set_filter_index(1);
            // Both dialogs are built in each round but one is run. The cast gives the two arms of
            // the conditional a common type.
            Controls::Dialog& dialog = save ? static_cast<Controls::Dialog&>(saving.dialog) : open.dialog;
            if (way == Way::fail)
                EXPECT_THROW(dialog.run(), Zelk::RuntimeError);
            else
                EXPECT_EQ(dialog.run(), way == Way::accept);
            // The message joins both loop values: "12" stands for a save dialog, 1, that failed,
            // 2.
            EXPECT_EQ(during, none) << save << static_cast<int>(way);
            EXPECT_EQ(items_enabled(), all) << save << static_cast<int>(way);
        }
    }
}

TEST_F(FileDialogRunTest, SelectFolderReturnsTheChosenFolder)
{
    QTemporaryDir folder;
    ASSERT_TRUE(folder.isValid());
    ASSERT_TRUE(QDir(folder.path()).mkdir(QStringLiteral("chosen")));
    const std::wstring start = QDir(folder.path()).canonicalPath().toStdWString();

    // Goes in as the folder to start in and comes back as the chosen one.
    std::wstring path = start;
    {
        DialogUser user([&](QFileDialog& dialog) {
            EXPECT_EQ(dialog.fileMode(), QFileDialog::Directory);
            EXPECT_EQ(QDir(dialog.directory()).canonicalPath().toStdWString(), start);
            EXPECT_EQ(dialog.windowTitle(), QStringLiteral("Parvane"));
            dialog.reject();
        });
        EXPECT_FALSE(Controls::select_folder(path));
        // A cancelled panel leaves the path as it was, so the second run below starts in the same
        // folder.
        EXPECT_EQ(path, start);
    }
    {
        DialogUser user([&](QFileDialog& dialog) {
            // A bare name is taken relative to the folder the panel shows, which is why the result
            // is the start folder with /chosen behind it.
            type_name(dialog, QStringLiteral("chosen"));
            accept(dialog);
        });
        EXPECT_TRUE(Controls::select_folder(path));
        EXPECT_EQ(path, start + L"/chosen");
    }
}

} // namespace
