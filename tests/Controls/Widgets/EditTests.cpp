#include "Controls/Widgets/WidgetTestSupport.h"

#include "Controls/Widgets/Edit.h"
#include "Controls/Widgets/TextPasteboard.h"

#include <QApplication>
#include <QClipboard>
#include <QCoreApplication>
#include <QKeyEvent>
#include <QMenu>
#include <QTimer>

using namespace Controls;
using namespace ControlsTests;
using namespace WidgetTests;

namespace
{

class EditFixture : public ControlFixture
{
protected:
    void SetUp() override
    {
        ControlFixture::SetUp();
        form->show(SHOW_NORMAL);
    }

    Edit* make_edit(EditOptions options = {})
    {
        auto* edit = new Edit(form.get(), options);
        edit->set_bounds({10, 10, 210, 32});
        edit->set_visible(true);
        edit->set_focus();
        QCoreApplication::processEvents();
        return edit;
    }

    Recorder recorder;
};

QWidget* field_of(Edit& edit)
{
    return native_view(edit).get_native_view();
}

} // namespace

TEST_F(EditFixture, TextIsTrimmedUnlessTrimmingIsOff)
{
    Edit* edit = make_edit();
    edit->set_text(L"  word  ");
    EXPECT_EQ(edit->get_text(), L"word");
    edit->set_trim_spaces(false);
    edit->set_text(L"  word  ");
    EXPECT_EQ(edit->get_text(), L"  word  ");
}

TEST_F(EditFixture, NativeFieldSitsInsideTheBounds)
{
    Edit* edit = make_edit();
    edit->set_bounds({0, 0, 100, 22});
    EXPECT_EQ(edit->get_bounds(), (ControlRect{5, 4, 95, 19}));
}

// Return stays in the control exactly when the options ask for several lines, also in a password field that the
// secure option makes single-line; every kind takes the focus and is in the focus order.
TEST_F(EditFixture, StyleKeepsReturnForTheMultiLineOption)
{
    struct Case
    {
        bool multi_line;
        bool secure;
        std::uint8_t wants_return;
    };
    for (const Case& test : {Case{false, false, 0}, Case{true, false, 1}, Case{false, true, 0}, Case{true, true, 1}})
    {
        EditOptions options;
        options.multi_line = test.multi_line;
        options.secure = test.secure;
        const ControlStyle style = make_edit(options)->get_style();
        EXPECT_EQ(style.wants_return, test.wants_return) << test.multi_line << test.secure;
        EXPECT_EQ(style.accepts_first_responder, 1);
        EXPECT_EQ(style.tab_stop, 1);
    }
}

TEST_F(EditFixture, MaximumLengthCutsASingleLineFieldAndRefusesInAMultiLineOne)
{
    Edit* edit = make_edit();
    edit->change_event.set_handler(bind(&recorder, &Recorder::on_change));
    edit->set_max_length(5);
    type_text(field_of(*edit), "abcde");
    const std::size_t changes = recorder.count("change");
    type_text(field_of(*edit), "f");
    EXPECT_EQ(edit->get_text(), L"abcde");
    EXPECT_EQ(recorder.count("change"), changes + 1);

    EditOptions multi;
    multi.multi_line = true;
    Edit* view = make_edit(multi);
    view->set_max_length(5);
    type_text(field_of(*view), "abcdef");
    EXPECT_EQ(view->get_text(), L"abcde");
}

TEST_F(EditFixture, CharacterFiltersAndTheTypingBlock)
{
    EditOptions upper;
    upper.filter = EDIT_FILTER_UPPER_CASE;
    Edit* edit = make_edit(upper);
    type_text(field_of(*edit), "ab");
    EXPECT_EQ(edit->get_text(), L"AB");
    // A text the filter leaves as it is keeps the caret where the typing goes on: digits typed in the middle stay
    // in their order.
    edit->select_all(false);
    press_key(field_of(*edit), Qt::Key_Right);
    type_text(field_of(*edit), "12");
    EXPECT_EQ(edit->get_text(), L"A12B");

    EditOptions digits;
    digits.filter = EDIT_FILTER_DIGITS;
    Edit* numbers = make_edit(digits);
    type_text(field_of(*numbers), "1a2-");
    EXPECT_EQ(numbers->get_text(), L"12-");

    Edit* blocked = make_edit();
    blocked->set_text(L"kept");
    blocked->set_typing_blocked(true);
    blocked->char_event.set_handler(bind(&recorder, &Recorder::on_notify));
    type_text(field_of(*blocked), "x9");
    EXPECT_EQ(blocked->get_text(), L"kept");
    EXPECT_EQ(recorder.count("notify"), 0u);
    // Command with a letter still works.
    press_key(field_of(*blocked), Qt::Key_A, Qt::ControlModifier);
    EXPECT_EQ(blocked->get_selected_text(), L"kept");
}

TEST_F(EditFixture, EditCommandsFollowSelectionAndClipboard)
{
    Edit* edit = make_edit();
    edit->set_text(L"some text");
    QApplication::clipboard()->setText(QStringLiteral("clip"));
    edit->select_all(false);
    EXPECT_EQ(edit->get_edit_commands().get_bits(), EDIT_SELECT_ALL | EDIT_PASTE);
    QApplication::clipboard()->clear();
    edit->select_all(true);
    EXPECT_EQ(edit->get_edit_commands().get_bits(), EDIT_CUT | EDIT_COPY | EDIT_CLEAR | EDIT_SELECT_ALL);

    edit->copy();
    EXPECT_EQ(get_pasteboard_text().value_or(L"<none>"), L"some text");
}

TEST_F(EditFixture, PasswordFieldsNeverPutTheirTextOnTheClipboard)
{
    QApplication::clipboard()->clear();
    EditOptions options;
    options.secure = true;
    options.multi_line = true;
    Edit* secret = make_edit(options);
    secret->set_text(L"password");
    secret->select_all(true);
    ASSERT_FALSE(secret->is_selection_empty());
    EXPECT_EQ(secret->get_edit_commands().get_bits(), EDIT_CLEAR | EDIT_SELECT_ALL);

    set_pasteboard_text(L"before");
    secret->copy();
    secret->cut();
    EXPECT_EQ(get_pasteboard_text().value_or(L"<none>"), L"before");
    EXPECT_EQ(secret->get_text(), L"password");
}

TEST_F(EditFixture, PasswordFieldsIgnoreTheCutKeys)
{
    // The line edit under a password field deletes the selection on a cut without copying it.
    struct Case
    {
        const char* name;
        int key;
        Qt::KeyboardModifiers modifiers;
    };
    const Case cases[] = {
        {"Ctrl+X", Qt::Key_X, Qt::ControlModifier},
        {"Shift+Delete", Qt::Key_Delete, Qt::ShiftModifier},
        {"Ctrl+C", Qt::Key_C, Qt::ControlModifier},
    };
    EditOptions options;
    options.secure = true;
    Edit* secret = make_edit(options);
    for (const Case& c : cases)
    {
        SCOPED_TRACE(c.name);
        set_pasteboard_text(L"before");
        secret->set_text(L"password");
        secret->select_all(true);
        press_key(field_of(*secret), c.key, c.modifiers);
        EXPECT_EQ(secret->get_text(), L"password");
        EXPECT_EQ(get_pasteboard_text().value_or(L"<none>"), L"before");
    }
    // Deleting the selection is still offered and works.
    secret->select_all(true);
    press_key(field_of(*secret), Qt::Key_Delete);
    EXPECT_EQ(secret->get_text(), L"");

    // An ordinary field cuts on both keys.
    Edit* plain = make_edit();
    for (const Case& c : {cases[0], cases[1]})
    {
        SCOPED_TRACE(c.name);
        plain->set_text(L"visible");
        plain->select_all(true);
        press_key(field_of(*plain), c.key, c.modifiers);
        EXPECT_EQ(plain->get_text(), L"");
        EXPECT_EQ(get_pasteboard_text().value_or(L"<none>"), L"visible");
    }
}

TEST_F(EditFixture, PasteCutAndDeleteChangeTheTextAsTypingDoes)
{
    Edit* edit = make_edit();
    edit->change_event.set_handler(bind(&recorder, &Recorder::on_change));
    edit->set_max_length(5);
    edit->set_text(L"ab");
    edit->select_all(true);
    set_pasteboard_text(L"123456789");
    edit->paste();
    EXPECT_EQ(edit->get_text(), L"12345");
    EXPECT_EQ(recorder.count("change"), 1u);

    edit->select_all(true);
    edit->cut();
    EXPECT_EQ(edit->get_text(), L"");
    EXPECT_EQ(get_pasteboard_text().value_or(L"<none>"), L"12345");
    EXPECT_EQ(recorder.count("change"), 2u);

    // Pasting while the clipboard holds no text removes the selection.
    edit->set_text(L"xyz");
    edit->select_all(true);
    QApplication::clipboard()->clear();
    edit->paste();
    EXPECT_EQ(edit->get_text(), L"");
    EXPECT_EQ(recorder.count("change"), 3u);

    edit->set_text(L"abc");
    edit->select_all(true);
    edit->delete_selection();
    EXPECT_EQ(edit->get_text(), L"");
    EXPECT_EQ(recorder.count("change"), 4u);
}

TEST_F(EditFixture, ContextMenuOffersTheCommandsOfTheMoment)
{
    Edit* edit = make_edit();
    edit->set_text(L"menu");
    edit->select_all(true);
    QApplication::clipboard()->clear();
    std::vector<bool> enabled;
    QTimer::singleShot(0, [&] {
        auto* menu = qobject_cast<QMenu*>(QApplication::activePopupWidget());
        ASSERT_NE(menu, nullptr);
        for (QAction* action : menu->actions())
            enabled.push_back(action->isEnabled());
        // Cut: the field has lost the focus to the menu, and the command still takes the selection.
        menu->actions().front()->trigger();
        menu->close();
    });
    press(*edit, {20, 5}, 4);
    release(*edit, {20, 5}, 4);
    EXPECT_EQ(enabled, (std::vector<bool>{true, true, false, true}));
    EXPECT_EQ(edit->get_text(), L"");
    EXPECT_EQ(get_pasteboard_text().value_or(L"<none>"), L"menu");

    // An edit built with colours has no menu.
    auto* coloured = new Edit(form.get(), EditColors({0, 0, 0}, {255, 255, 200}), EditOptions());
    EXPECT_EQ(coloured->m_context_menu_event.get_handler(), nullptr);
    EXPECT_NE(edit->m_context_menu_event.get_handler(), nullptr);
}
