#include "support/QtTestApplication.h"

#include "Zelk_UI/CocoaRuntimeError.h"
#include "Zelk_UI_Qt/NSTextField_Wrapper.h"
#include "Zelk_UI_Qt/NSTextView_Wrapper.h"
#include "Zelk_UI_Qt/NSWindow_Wrapper.h"

#include <QApplication>
#include <QClipboard>
#include <QImage>
#include <QKeyEvent>
#include <QMimeData>
#include <QLineEdit>
#include <QPlainTextEdit>

#include <gtest/gtest.h>

#include <algorithm>
#include <functional>
#include <initializer_list>
#include <utility>
#include <vector>

using namespace Zelk;

namespace
{

struct TextRecorder
{
    std::vector<std::int32_t> ids;
    std::vector<std::u16string> partials;
    // Set as the corrected text of validations when not empty.
    std::u16string correction;
    // Key codes the window consumes.
    std::vector<int> consumed_keys;
    // Takes the focus when the window is asked for another key view, as the control library does.
    QWidget* next_key_view = nullptr;
    // The events of several recorders in the order they came, each with its recorder.
    std::vector<std::pair<const TextRecorder*, std::int32_t>>* journal = nullptr;

    static bool callback(NativeEvent* event, void* data)
    {
        auto* self = static_cast<TextRecorder*>(data);
        const std::int32_t id = event->get_event_id();
        self->ids.push_back(id);
        if (self->journal != nullptr)
            self->journal->emplace_back(self, id);
        if (id == EC_EVENT_TEXT_VALIDATE)
        {
            self->partials.push_back(event->get_string(EC_PARAM_TEXT)->get_units());
            if (!self->correction.empty())
                event->set_string(EC_PARAM_CORRECTED_TEXT, self->correction);
        }
        if (id == EC_EVENT_WINDOW_SELECT_KEY_VIEW && self->next_key_view != nullptr)
        {
            self->next_key_view->setFocus();
            return true;
        }
        if (id == EC_EVENT_KEYBOARD_KEY_DOWN)
            for (int key : self->consumed_keys)
                if (event->get_unsigned(EC_PARAM_KEY_CODE) == static_cast<std::uint32_t>(key))
                    return true;
        return false;
    }

    std::size_t count(std::int32_t id) const
    {
        return static_cast<std::size_t>(std::count(ids.begin(), ids.end(), id));
    }
};

void press(QWidget* widget, int key, Qt::KeyboardModifiers modifiers = Qt::NoModifier, const QString& text = {})
{
    QKeyEvent override_event(QEvent::ShortcutOverride, key, modifiers, text);
    QApplication::sendEvent(widget, &override_event);
    QKeyEvent event(QEvent::KeyPress, key, modifiers, text);
    QApplication::sendEvent(widget, &event);
}

void type(QWidget* widget, const QString& text)
{
    for (QChar c : text)
        press(widget, c.toUpper().unicode(), Qt::NoModifier, QString(c));
}

// A shown window holding the wrappers' views.
class TextControlTest : public ::testing::Test
{
protected:
    void SetUp() override
    {
        ZelkQtTests::application();
        window = new NSWindow_Wrapper(0, {0, 0, 400, 300}, NWS_TITLED, TextRecorder::callback, &window_recorder);
        window->show(false);
        content = window->get_content_view().get()->get_native_view();
    }
    void TearDown() override
    {
        window->close();
        window->dispose();
    }

    template <class Wrapper>
    Wrapper* place(Wrapper* wrapper, TextRecorder& recorder)
    {
        wrapper->set_callback(TextRecorder::callback, &recorder);
        wrapper->get_native_view()->setParent(content);
        wrapper->get_native_view()->show();
        wrapper->get_native_view()->setFocus();
        QApplication::processEvents();
        return wrapper;
    }

    TextRecorder window_recorder;
    NSWindow_Wrapper* window = nullptr;
    QWidget* content = nullptr;
};

} // namespace

TEST_F(TextControlTest, FieldFramesAreInsetByThreeWhenLargeEnough)
{
    // The field is made at the frame given; its reported frame is that inset by 3, and setting it back
    // restores the field.
    auto* field = new NSTextField_Wrapper(true, {10, 10, 100, 20});
    EXPECT_EQ(field->get_native_view()->geometry(), QRect(10, 10, 100, 20));
    const NativeRect reported = field->get_frame();
    EXPECT_EQ(reported, (NativeRect{13, 13, 94, 14}));
    field->set_frame(reported);
    EXPECT_EQ(field->get_native_view()->geometry(), QRect(10, 10, 100, 20));

    // 5 high: reported as it is; setting it back outsets it.
    field->get_native_view()->setGeometry(0, 0, 50, 5);
    const NativeRect small = field->get_frame();
    EXPECT_EQ(small, (NativeRect{0, 0, 50, 5}));
    field->set_frame(small);
    EXPECT_EQ(field->get_native_view()->geometry(), QRect(-3, -3, 56, 11));
    field->dispose();

    auto* secure = new NSSecureTextField_Wrapper({0, 0, 60, 20});
    EXPECT_EQ(secure->get_native_view()->geometry(), QRect(0, 0, 60, 20));
    EXPECT_EQ(secure->get_frame(), (NativeRect{3, 3, 54, 14}));
    EXPECT_THROW(secure->get_state(), CocoaRuntimeError);
    secure->dispose();
}

TEST_F(TextControlTest, TypingIsValidatedCorrectedAndReported)
{
    TextRecorder recorder;
    auto* field = place(new NSTextField_Wrapper(true, {10, 10, 100, 20}), recorder);
    auto* edit = qobject_cast<QLineEdit*>(field->get_native_view());
    type(edit, "ab");
    EXPECT_EQ(edit->text(), "ab");
    ASSERT_EQ(recorder.partials.size(), 2u);
    EXPECT_EQ(recorder.partials[1], u"ab");
    EXPECT_EQ(recorder.count(EC_EVENT_TEXT_CHANGED), 2u);

    recorder.correction = u"XYZ";
    type(edit, "c");
    EXPECT_EQ(edit->text(), "XYZ");

    // Setting the text is no user change.
    recorder.correction.clear();
    const std::size_t changes = recorder.count(EC_EVENT_TEXT_CHANGED);
    field->set_text(u"set");
    EXPECT_EQ(field->get_text(), u"set");
    EXPECT_EQ(recorder.count(EC_EVENT_TEXT_CHANGED), changes);
    field->dispose();
}

TEST_F(TextControlTest, KeysTheWindowTakesNeverReachTheField)
{
    TextRecorder recorder;
    auto* field = place(new NSTextField_Wrapper(true, {10, 10, 100, 20}), recorder);
    auto* edit = qobject_cast<QLineEdit*>(field->get_native_view());
    window_recorder.consumed_keys = {0x0B}; // the B key
    type(edit, "abc");
    EXPECT_EQ(edit->text(), "ac");
    EXPECT_EQ(window_recorder.count(EC_EVENT_KEYBOARD_KEY_DOWN), 3u);
    window_recorder.consumed_keys.clear();
    field->dispose();
}

TEST_F(TextControlTest, ReturnEndsEditingAndSelectsAll)
{
    TextRecorder recorder;
    auto* field = place(new NSTextField_Wrapper(true, {10, 10, 100, 20}), recorder);
    auto* edit = qobject_cast<QLineEdit*>(field->get_native_view());
    type(edit, "hello");
    field->set_selected_range(1, 2);
    EXPECT_EQ(field->get_selected_range(), (NativeRange{1, 2}));
    press(edit, Qt::Key_Return, Qt::NoModifier, "\r");
    EXPECT_GE(recorder.count(EC_EVENT_CONTROL_FOCUS_CHANGED), 1u);
    EXPECT_EQ(field->get_selected_range(), (NativeRange{0, 5}));
    field->dispose();
}

// Tab and Backtab end the editing once, before the window is asked for the following or preceding key view.
TEST_F(TextControlTest, TabAndBacktabEndEditingBeforeTheKeyViewMoves)
{
    for (const Qt::Key key : {Qt::Key_Tab, Qt::Key_Backtab})
    {
        TextRecorder recorder;
        TextRecorder other_recorder;
        auto* field = place(new NSTextField_Wrapper(true, {10, 10, 100, 20}), recorder);
        auto* edit = qobject_cast<QLineEdit*>(field->get_native_view());
        auto* other = place(new NSTextField_Wrapper(true, {10, 40, 100, 20}), other_recorder);
        edit->setFocus();
        QApplication::processEvents();
        type(edit, "ab");
        std::vector<std::pair<const TextRecorder*, std::int32_t>> journal;
        recorder.journal = &journal;
        window_recorder.journal = &journal;
        window_recorder.next_key_view = other->get_native_view();
        recorder.ids.clear();
        press(edit, key, key == Qt::Key_Backtab ? Qt::ShiftModifier : Qt::NoModifier, "\t");
        window_recorder.next_key_view = nullptr;
        window_recorder.journal = nullptr;
        EXPECT_TRUE(other->get_native_view()->hasFocus()) << key;
        // The field tells the end of its editing, then the window is asked; the focus leaving the field is told
        // once more (as a focus change), the end of editing not again.
        const auto ended =
            std::find(journal.begin(), journal.end(),
                      std::pair<const TextRecorder*, std::int32_t>(&recorder, EC_EVENT_CONTROL_FOCUS_CHANGED));
        const auto asked =
            std::find(journal.begin(), journal.end(),
                      std::pair<const TextRecorder*, std::int32_t>(&window_recorder, EC_EVENT_WINDOW_SELECT_KEY_VIEW));
        ASSERT_NE(asked, journal.end()) << key;
        EXPECT_LT(ended, asked) << key;
        EXPECT_EQ(recorder.count(EC_EVENT_CONTROL_FOCUS_CHANGED), 2u) << key;
        field->dispose();
        other->dispose();
    }
}

TEST_F(TextControlTest, EditShortcutsDifferBetweenFieldKinds)
{
    TextRecorder recorder;
    auto* field = place(new NSTextField_Wrapper(true, {10, 10, 100, 20}), recorder);
    auto* edit = qobject_cast<QLineEdit*>(field->get_native_view());
    type(edit, "ab");
    // The field undoes and redoes its own typing (Command+Z, Command+Y, Command+Shift+Z); the
    // shortcuts never reach the window's key handling.
    const std::size_t window_keys = window_recorder.count(EC_EVENT_KEYBOARD_KEY_DOWN);
    press(edit, Qt::Key_Z, Qt::ControlModifier);
    EXPECT_NE(edit->text(), "ab");
    press(edit, Qt::Key_Y, Qt::ControlModifier);
    EXPECT_EQ(edit->text(), "ab");
    press(edit, Qt::Key_Z, Qt::ControlModifier);
    press(edit, Qt::Key_Z, Qt::ControlModifier | Qt::ShiftModifier);
    EXPECT_EQ(edit->text(), "ab");
    EXPECT_EQ(window_recorder.count(EC_EVENT_KEYBOARD_KEY_DOWN), window_keys);
    press(edit, Qt::Key_A, Qt::ControlModifier);
    EXPECT_EQ(edit->selectedText(), "ab");
    // Command+Option+Z is no edit shortcut.
    press(edit, Qt::Key_Z, Qt::ControlModifier | Qt::AltModifier);
    EXPECT_EQ(edit->text(), "ab");
    // Nor is Command+Z with the keypad flag: only Caps Lock and the device bits are ignored.
    press(edit, Qt::Key_Z, Qt::ControlModifier | Qt::KeypadModifier);
    EXPECT_EQ(edit->text(), "ab");

    TextRecorder secure_recorder;
    auto* secure = place(new NSSecureTextField_Wrapper({10, 40, 100, 20}), secure_recorder);
    auto* password = qobject_cast<QLineEdit*>(secure->get_native_view());
    type(password, "pw");
    password->setFocus();
    press(password, Qt::Key_A, Qt::ControlModifier);
    EXPECT_EQ(secure->get_selected_range(), (NativeRange{0, 2}));
    // A password never leaves its field, and a cut does not delete it either.
    QApplication::clipboard()->setText("before");
    press(password, Qt::Key_X, Qt::ControlModifier);
    press(password, Qt::Key_Delete, Qt::ShiftModifier);
    press(password, Qt::Key_C, Qt::ControlModifier);
    EXPECT_EQ(password->text(), "pw");
    EXPECT_EQ(QApplication::clipboard()->text(), "before");

    // A field without the focus refuses the shortcut.
    QApplication::clipboard()->setText("clip");
    press(edit, Qt::Key_V, Qt::ControlModifier);
    EXPECT_EQ(edit->text(), "ab");
    secure->dispose();
    field->dispose();
}

TEST_F(TextControlTest, LabelsAreNotEditableAndKeepColours)
{
    auto* label = new NSTextField_Wrapper(false, {0, 0, 80, 20});
    label->set_text(u"Label");
    EXPECT_EQ(label->get_text(), u"Label");
    EXPECT_EQ(label->get_selected_range(), (NativeRange{}));
    const NativeColor red(1, 0, 0);
    label->set_text_color(red);
    label->set_background_color(NativeColor(0, 0, 1));
    EXPECT_EQ(label->get_text_color(), red);
    EXPECT_EQ(label->get_background_color(), NativeColor(0, 0, 1));
    label->dispose();
}

TEST_F(TextControlTest, TextViewLimitsTheLengthOfEveryInsertion)
{
    TextRecorder recorder;
    auto* view = place(new NSTextView_Wrapper({0, 0, 200, 100}), recorder);
    auto* edit = qobject_cast<QPlainTextEdit*>(view->get_native_view());
    view->set_text_limit(10);
    view->set_text(u"12345678");
    edit->moveCursor(QTextCursor::End);
    type(edit, "abc");
    EXPECT_EQ(view->get_text(), u"12345678ab");

    // Selecting 3 and pasting 5 reaches the limit exactly; 6 would pass it.
    view->set_text(u"12345678");
    view->set_selected_range(0, 3);
    QApplication::clipboard()->setText("ABCDEF");
    press(edit, Qt::Key_V, Qt::ControlModifier);
    EXPECT_EQ(view->get_text(), u"12345678");
    QApplication::clipboard()->setText("ABCDE");
    press(edit, Qt::Key_V, Qt::ControlModifier);
    EXPECT_EQ(view->get_text(), u"ABCDE45678");

    // A text the program set past the limit takes no more characters but can still be shortened.
    view->set_text(u"123456789012");
    edit->moveCursor(QTextCursor::End);
    type(edit, "x");
    press(edit, Qt::Key_Backspace);
    EXPECT_EQ(view->get_text(), u"12345678901");

    EXPECT_TRUE(text_edit_within_limit(100, 0, 50, 0));
    EXPECT_TRUE(text_edit_within_limit(100, 0, 50, -1));
    view->dispose();
}

// Ctrl+V of every kind of clipboard content into a field and a text view of limited length: text is pasted as
// plain text within the limit, everything else pastes nothing. Another program's empty selection (a source that
// offers no format, as X11 hands it over when nobody owns the clipboard) crashed the text view in Qt's reader,
// and a source offering markdown first inserted its markup past the limit.
TEST_F(TextControlTest, EveryKindOfClipboardContentPastesAsPlainTextWithinTheLimit)
{
    const QString large(2 << 20, QChar(u'x'));
    struct Case
    {
        const char* name;
        std::function<QMimeData*()> source;
        const char16_t* view_text; // what the text view shows afterwards, from "1234"
    };
    const auto data = [](std::initializer_list<std::pair<const char*, QByteArray>> formats) {
        auto* made = new QMimeData;
        for (const auto& [format, bytes] : formats)
            made->setData(QString::fromLatin1(format), bytes);
        return made;
    };
    const Case cases[] = {
        {"no format", [&] { return new QMimeData; }, u"1234"},
        {"text",
         [&] {
             return data({{"text/plain", "ab\ncd"}});
         },
         u"1234ab\ncd"},
        {"a large text",
         [&] {
             auto* made = new QMimeData;
             made->setText(large);
             return made;
         },
         u"1234"},
        {"markdown first, its text within the limit",
         [&] {
             return data({{"text/markdown", QByteArray("# ") + QByteArray(200, 'm')}, {"text/plain", "md"}});
         },
         u"1234md"},
        {"html only",
         [&] {
             return data({{"text/html", "<b>bold</b><table><tr><td>x</td></tr></table>"}});
         },
         u"1234"},
        {"a picture",
         [&] {
             auto* made = new QMimeData;
             made->setImageData(QImage(8, 8, QImage::Format_ARGB32));
             return made;
         },
         u"1234"},
        {"components as the editor's copy leaves them",
         [&] {
             return data({{"text/plain", "<Components/>"}});
         },
         u"1234<Components/>"},
    };
    TextRecorder field_recorder;
    TextRecorder view_recorder;
    auto* field = place(new NSTextField_Wrapper(true, {10, 10, 100, 20}), field_recorder);
    auto* view = place(new NSTextView_Wrapper({0, 40, 200, 100}), view_recorder);
    auto* line = qobject_cast<QLineEdit*>(field->get_native_view());
    auto* edit = qobject_cast<QPlainTextEdit*>(view->get_native_view());
    view->set_text_limit(40);
    for (const Case& c : cases)
    {
        view->set_text(u"1234");
        edit->setFocus();
        edit->moveCursor(QTextCursor::End);
        QApplication::clipboard()->setMimeData(c.source());
        press(edit, Qt::Key_V, Qt::ControlModifier);
        EXPECT_EQ(view->get_text(), c.view_text) << c.name;
        line->setFocus();
        line->clear();
        QApplication::clipboard()->setMimeData(c.source());
        press(line, Qt::Key_V, Qt::ControlModifier);
        EXPECT_LE(line->text().size(), large.size()) << c.name;
    }
    view->dispose();
    field->dispose();
}

TEST_F(TextControlTest, TextViewSetTextCannotBeUndoneAndTypingIsReported)
{
    TextRecorder recorder;
    auto* view = place(new NSTextView_Wrapper({0, 0, 200, 100}), recorder);
    auto* edit = qobject_cast<QPlainTextEdit*>(view->get_native_view());
    view->set_text(u"fixed");
    EXPECT_EQ(recorder.count(EC_EVENT_TEXT_CHANGED), 0u);
    press(edit, Qt::Key_Z, Qt::ControlModifier);
    EXPECT_EQ(view->get_text(), u"fixed");

    edit->moveCursor(QTextCursor::End);
    type(edit, "x");
    EXPECT_EQ(view->get_text(), u"fixedx");
    EXPECT_EQ(recorder.count(EC_EVENT_TEXT_CHANGED), 1u);
    press(edit, Qt::Key_Z, Qt::ControlModifier | Qt::ShiftModifier);
    press(edit, Qt::Key_Z, Qt::ControlModifier);
    EXPECT_EQ(view->get_text(), u"fixed");
    press(edit, Qt::Key_Z, Qt::ControlModifier | Qt::ShiftModifier);
    EXPECT_EQ(view->get_text(), u"fixedx");
    view->set_selected_range(1, 2);
    EXPECT_EQ(view->get_selected_range(), (NativeRange{1, 2}));
    view->dispose();
}

TEST_F(TextControlTest, TextViewOffersKeysToTheWindowAndTabMovesTheFocus)
{
    TextRecorder recorder;
    auto* view = place(new NSTextView_Wrapper({0, 0, 200, 100}), recorder);
    auto* edit = qobject_cast<QPlainTextEdit*>(view->get_native_view());
    window_recorder.consumed_keys = {0x07}; // the X key
    type(edit, "x");
    type(edit, "c");
    EXPECT_EQ(view->get_text(), u"c");

    const std::size_t key_views = window_recorder.count(EC_EVENT_WINDOW_SELECT_KEY_VIEW);
    const std::size_t keys = window_recorder.count(EC_EVENT_KEYBOARD_KEY_DOWN);
    press(edit, Qt::Key_Tab, Qt::NoModifier, "\t");
    EXPECT_EQ(view->get_text(), u"c");
    EXPECT_EQ(window_recorder.count(EC_EVENT_WINDOW_SELECT_KEY_VIEW), key_views + 1);
    // Tab too is offered to the window first; a Tab the window takes moves no focus.
    EXPECT_EQ(window_recorder.count(EC_EVENT_KEYBOARD_KEY_DOWN), keys + 1);
    window_recorder.consumed_keys = {0x30}; // the Tab key
    press(edit, Qt::Key_Tab, Qt::NoModifier, "\t");
    EXPECT_EQ(view->get_text(), u"c");
    EXPECT_EQ(window_recorder.count(EC_EVENT_WINDOW_SELECT_KEY_VIEW), key_views + 1);
    window_recorder.consumed_keys.clear();
    view->dispose();
}
