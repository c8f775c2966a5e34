#include "Controls/Widgets/WidgetTestSupport.h"

#include "Controls/Menu.h"
#include "Controls/Widgets/Edit.h"
#include "Controls/Widgets/ScintillaEdit.h"

#include "Zelk_Core/Strings.h"

#include <QApplication>
#include <QClipboard>
#include <QCoreApplication>
#include <QtTest/QTest>

#include <string>

using namespace Controls;
using namespace ControlsTests;
using namespace WidgetTests;

namespace
{

// Scintilla messages the tests read the component with.
constexpr std::uint32_t SCI_GETSTYLEAT = 2010;
constexpr std::uint32_t SCI_REPLACESEL = 2170;
constexpr std::uint32_t SCI_GOTOPOS = 2025;
constexpr std::uint32_t SCI_STYLEGETFONT = 2486;
constexpr std::uint32_t SCI_COLOURISE = 4003;
constexpr std::uint32_t SCI_GETZOOM = 2374;

class ScintillaFixture : public ControlFixture
{
protected:
    void SetUp() override
    {
        ControlFixture::SetUp();
        form->show(SHOW_NORMAL);
    }

    ScintillaEdit* make_editor()
    {
        auto* editor = new ScintillaEdit(form.get());
        editor->set_bounds({10, 10, 290, 150});
        editor->set_focus();
        QCoreApplication::processEvents();
        return editor;
    }

    static QWidget* view_widget(ScintillaEdit& editor) { return native_view(editor).get_native_view(); }

    // Inserts the text at the caret as one undo step.
    static void insert(ScintillaEdit& editor, const char* text)
    {
        editor.begin_undo_action();
        editor.send_message(SCI_REPLACESEL, 0, reinterpret_cast<std::intptr_t>(text));
        editor.end_undo_action();
    }

    Recorder recorder;
};

struct KeyLog
{
    std::vector<std::string> calls;
    void on_key_down(const KeyboardEventArgs& arguments)
    {
        calls.push_back("down " + std::to_string(arguments.event.key));
    }
    void on_char(const KeyboardEventArgs& arguments) { calls.push_back("char " + std::to_string(arguments.event.key)); }
};

struct ChangeLog
{
    ScintillaEdit* editor = nullptr;
    std::vector<bool> phases;
    void on_change(const ControlNotificationEventArgs&) { phases.push_back(editor->is_changing()); }
};

} // namespace

// The Lua lexer colours the text: keywords, numbers, comments, strings, the library names of
// set 1 (rawequal; the misspelt rawegal is a plain identifier) and the
// script interface's names of set 4.
TEST_F(ScintillaFixture, LuaTextIsStyledByTheLexer)
{
    ScintillaEdit* editor = make_editor();
    const std::string text = "local x = 42 -- note\nif rawequal(x, \"s\") then get_sample() end\nrawegal()\n"
                             "prepare() combine_aa_zones() blend_luminosity() blend_color()";
    editor->set_text(Zelk::Strings::from_utf8(text));
    editor->send_message(SCI_COLOURISE, 0, -1);
    struct Case
    {
        const char* word;
        int style;
    };
    const Case cases[] = {
        {"local", 5},         {"42", 4},       {"-- note", 2},           {"if", 5},
        {"rawequal", 13},     {"\"s\"", 6},    {"get_sample", 16},       {"end", 5},
        {"rawegal", 11},      {"prepare", 16}, {"combine_aa_zones", 16}, {"blend_luminosity", 16},
        {"blend_color(", 16},
    };
    for (const Case& test : cases)
    {
        const std::size_t at = text.find(test.word);
        ASSERT_NE(at, std::string::npos) << test.word;
        EXPECT_EQ(editor->send_message(SCI_GETSTYLEAT, static_cast<std::uint32_t>(at)), test.style) << test.word;
    }
    // The Mac's fixed-pitch face resolves to an installed one.
    char font[64] = {};
    editor->send_message(SCI_STYLEGETFONT, 32, reinterpret_cast<std::intptr_t>(font));
    EXPECT_STREQ(font, "DejaVu Sans Mono");
}

TEST_F(ScintillaFixture, TextIsTrimmedUnlessTrimmingIsOffAndAnUnchangedTextIsNotSent)
{
    ScintillaEdit* editor = make_editor();
    editor->set_text(L"  a = 1  ");
    EXPECT_EQ(editor->get_text(), L"a = 1");
    editor->set_trim_text(false);
    editor->set_text(L"  a = 1  ");
    EXPECT_EQ(editor->get_text(), L"  a = 1  ");
    // The same text again sends nothing: the undo history stays empty.
    editor->empty_undo_buffer();
    editor->set_text(L"  a = 1  ");
    EXPECT_FALSE(editor->can_undo());
    editor->set_text(L"b = 2");
    EXPECT_TRUE(editor->can_undo());
    EXPECT_EQ(editor->get_text(), L"b = 2");
    // The given text is what is compared: with trimming on, " c " differs from the stored "c" and is sent trimmed.
    editor->set_trim_text(true);
    editor->set_text(L"c");
    editor->empty_undo_buffer();
    editor->set_text(L"c");
    EXPECT_FALSE(editor->can_undo());
    editor->set_text(L" c ");
    EXPECT_TRUE(editor->can_undo());
    EXPECT_EQ(editor->get_text(), L"c");
}

// One Ctrl+Z undoes one step: the key that the control handles never reaches the component,
// whose own binding would undo a second time.
TEST_F(ScintillaFixture, EachUndoKeyUndoesOneStep)
{
    ScintillaEdit* editor = make_editor();
    ASSERT_TRUE(editor->is_focused());
    insert(*editor, "one");
    insert(*editor, " two");
    insert(*editor, " three");
    press_key(view_widget(*editor), Qt::Key_Z, Qt::ControlModifier);
    EXPECT_EQ(editor->get_text(), L"one two");
    // Ctrl+Shift+Z undoes as well; Ctrl+Y redoes.
    press_key(view_widget(*editor), Qt::Key_Z, Qt::ControlModifier | Qt::ShiftModifier);
    EXPECT_EQ(editor->get_text(), L"one");
    press_key(view_widget(*editor), Qt::Key_Y, Qt::ControlModifier);
    EXPECT_EQ(editor->get_text(), L"one two");
    // Every key with Command is the form's: Ctrl+D duplicates no line.
    press_key(view_widget(*editor), Qt::Key_D, Qt::ControlModifier);
    EXPECT_EQ(editor->get_text(), L"one two");
    // Without modifiers the component types.
    type_text(view_widget(*editor), "x");
    EXPECT_EQ(editor->get_text(), L"one twox");
}

TEST_F(ScintillaFixture, EditCommandsFollowSelectionUndoAndClipboard)
{
    ScintillaEdit* editor = make_editor();
    struct Case
    {
        bool selection;
        bool undo;
        bool redo;
        bool clipboard;
        std::uint32_t bits;
    };
    const Case cases[] = {
        {false, false, false, false, EDIT_SELECT_ALL},
        {false, false, false, true, EDIT_SELECT_ALL | EDIT_PASTE},
        {true, false, false, false, EDIT_SELECT_ALL | EDIT_CUT | EDIT_COPY | EDIT_CLEAR},
        {false, true, false, false, EDIT_SELECT_ALL | EDIT_UNDO},
        {false, false, true, true, EDIT_SELECT_ALL | EDIT_REDO | EDIT_PASTE},
        {true, true, false, true, EDIT_SELECT_ALL | EDIT_CUT | EDIT_COPY | EDIT_CLEAR | EDIT_UNDO | EDIT_PASTE},
    };
    for (const Case& test : cases)
    {
        editor->set_text(L"print(1)");
        editor->empty_undo_buffer();
        if (test.undo || test.redo)
            insert(*editor, "x");
        if (test.redo)
            editor->undo();
        editor->select_all(test.selection);
        if (!test.selection)
            editor->send_message(SCI_GOTOPOS, 0);
        if (test.clipboard)
            QApplication::clipboard()->setText(QStringLiteral("clip"));
        else
            QApplication::clipboard()->clear();
        EXPECT_EQ(editor->get_edit_commands().get_bits(), test.bits)
            << test.selection << test.undo << test.redo << test.clipboard;
    }
    // A read-only editor takes no paste.
    editor->set_read_only(true);
    editor->send_message(SCI_GOTOPOS, 0);
    QApplication::clipboard()->setText(QStringLiteral("clip"));
    EXPECT_EQ(editor->get_edit_commands().get_bits(), EDIT_SELECT_ALL);
}

// A text set while the editor has no focus raises nothing; focused typing raises the changing
// phase, and losing the focus commits once.
TEST_F(ScintillaFixture, ChangesArriveInTwoPhasesWhileFocused)
{
    auto* other = new Edit(form.get());
    other->set_bounds({10, 160, 200, 182});
    ScintillaEdit* editor = make_editor();
    ChangeLog log{editor, {}};
    editor->change_event.set_handler(bind(&log, &ChangeLog::on_change));
    other->set_focus();
    QCoreApplication::processEvents();
    ASSERT_FALSE(editor->is_focused());
    editor->set_text(L"x = 1");
    EXPECT_TRUE(log.phases.empty());

    editor->set_focus();
    QCoreApplication::processEvents();
    type_text(view_widget(*editor), "y");
    ASSERT_FALSE(log.phases.empty());
    EXPECT_TRUE(editor->is_changing());
    for (bool phase : log.phases)
        EXPECT_TRUE(phase);
    log.phases.clear();

    other->set_focus();
    QCoreApplication::processEvents();
    EXPECT_EQ(log.phases, std::vector<bool>{false});
    EXPECT_FALSE(editor->is_changing());
    // A second focus loss commits nothing.
    editor->set_focus();
    other->set_focus();
    QCoreApplication::processEvents();
    EXPECT_EQ(log.phases, std::vector<bool>{false});
}

// Control+Return, Control+S and Option+Return commit while the focus stays.
TEST_F(ScintillaFixture, CommitKeysEndTheChangingPhase)
{
    struct Case
    {
        int key;
        Qt::KeyboardModifiers modifiers;
    };
    const Case cases[] = {
        {Qt::Key_Return, Qt::ControlModifier}, {Qt::Key_S, Qt::ControlModifier}, {Qt::Key_Return, Qt::AltModifier}};
    ScintillaEdit* editor = make_editor();
    ChangeLog log{editor, {}};
    editor->change_event.set_handler(bind(&log, &ChangeLog::on_change));
    for (const Case& test : cases)
    {
        type_text(view_widget(*editor), "a");
        ASSERT_TRUE(editor->is_changing());
        log.phases.clear();
        const std::wstring before = editor->get_text();
        press_key(view_widget(*editor), test.key, test.modifiers);
        EXPECT_EQ(log.phases, std::vector<bool>{false}) << test.key;
        EXPECT_TRUE(editor->is_focused());
        // The commit key types nothing.
        EXPECT_EQ(editor->get_text(), before);
    }
}

TEST_F(ScintillaFixture, GoToLineSelectsTheLineOrGoesToTheEnd)
{
    auto* other = new Edit(form.get());
    ScintillaEdit* editor = make_editor();
    struct Case
    {
        std::int64_t line;
        std::wstring selected;
        ScintillaEdit::CaretPosition caret;
    };
    const Case cases[] = {{1, L"a", {1, 2}}, {2, L"bb", {2, 3}}, {3, L"ccc", {3, 4}},
                          {0, L"", {3, 4}},  {4, L"", {3, 4}},   {-2, L"", {3, 4}}};
    // A line's selection leaves out its line end, also a two-character one.
    for (const wchar_t* text : {L"a\nbb\nccc", L"a\r\nbb\r\nccc"})
        for (const Case& test : cases)
        {
            editor->set_text(text);
            other->set_focus();
            QCoreApplication::processEvents();
            editor->go_to_line(test.line);
            QCoreApplication::processEvents();
            EXPECT_TRUE(editor->is_focused()) << test.line;
            EXPECT_EQ(editor->get_selected_text(), test.selected) << test.line;
            const ScintillaEdit::CaretPosition caret = editor->get_caret_position();
            EXPECT_EQ(caret.line, test.caret.line) << test.line;
            EXPECT_EQ(caret.column, test.caret.column) << test.line;
        }
}

TEST_F(ScintillaFixture, ZoomKeysAndKeyEvents)
{
    ScintillaEdit* editor = make_editor();
    KeyLog log;
    editor->key_down_event.set_handler(bind(&log, &KeyLog::on_key_down));
    editor->char_event.set_handler(bind(&log, &KeyLog::on_char));
    press_key(view_widget(*editor), Qt::Key_Plus, Qt::ControlModifier, QStringLiteral("+"));
    EXPECT_EQ(editor->send_message(SCI_GETZOOM), 1);
    press_key(view_widget(*editor), Qt::Key_Minus, Qt::ControlModifier, QStringLiteral("-"));
    EXPECT_EQ(editor->send_message(SCI_GETZOOM), 0);
    type_text(view_widget(*editor), "k");
    type_text(view_widget(*editor), ".");
    EXPECT_EQ(log.calls, (std::vector<std::string>{"down 43", "down 45", "down 75", "char 75", "down 46"}));
    EXPECT_EQ(editor->get_text(), L"k.");
}

TEST_F(ScintillaFixture, EditorStyleTakesNoParentFontAndPassesKeysOn)
{
    ScintillaEdit* editor = make_editor();
    const ControlStyle style = editor->get_style();
    EXPECT_EQ(style.inherits_font, 0);
    EXPECT_EQ(style.keys_pass_through, 1);
    EXPECT_EQ(style.reserved_flag, 1);
}

// Ctrl+C and Ctrl+V copy and paste in the editor itself, once each: the editor takes them before the form's Edit
// menu, whose key equivalents reach the window as keys.
TEST_F(ScintillaFixture, CopyAndPasteKeysCopyAndPasteInTheEditorOnce)
{
    ScintillaEdit* editor = make_editor();
    struct EditMenu
    {
        ScintillaEdit* editor = nullptr;
        std::vector<std::string> chosen;
        void on_copy(const ControlNotificationEventArgs&)
        {
            chosen.push_back("copy");
            editor->copy();
        }
        void on_paste(const ControlNotificationEventArgs&)
        {
            chosen.push_back("paste");
            editor->paste();
        }
    } menu{editor, {}};
    MenuItem* edit = form->get_main_menu().add_item(L"Edit", 1);
    edit->add_item(L"Copy", L"Ctrl+C", 2)->click_event.set_handler(bind(&menu, &EditMenu::on_copy));
    edit->add_item(L"Paste", L"Ctrl+V", 3)->click_event.set_handler(bind(&menu, &EditMenu::on_paste));
    QWidget* window = window_of(*form)->get_native_window();
    QApplication::setActiveWindow(window);
    editor->set_focus();
    QCoreApplication::processEvents();
    ASSERT_TRUE(editor->is_focused());

    QApplication::clipboard()->clear();
    editor->set_text(L"alpha beta");
    editor->send_message(2160 /* SCI_SETSEL */, 0, 5);
    QTest::keyClick(view_widget(*editor), Qt::Key_C, Qt::ControlModifier);
    EXPECT_EQ(QApplication::clipboard()->text(), QStringLiteral("alpha"));
    editor->send_message(SCI_GOTOPOS, 10);
    QTest::keyClick(view_widget(*editor), Qt::Key_V, Qt::ControlModifier);
    EXPECT_EQ(editor->get_text(), L"alpha betaalpha");
    EXPECT_TRUE(menu.chosen.empty());
}
