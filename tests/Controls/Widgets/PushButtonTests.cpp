#include "Controls/ControlTestSupport.h"

#include "Controls/TextDrawing.h"
#include "Controls/Widgets/PushButton.h"
#include "Zelk_UI_Qt/NSButton_Wrapper.h"
#include "Zelk_UI_Qt/NSWindow_Wrapper.h"

#include <QAbstractButton>
#include <QCoreApplication>
#include <QIcon>
#include <QImage>
#include <QFile>
#include <QTemporaryDir>

#include <cstdint>
#include <vector>

using namespace Controls;
using namespace ControlsTests;
using Zelk::NativeEvent;

namespace
{

struct Recorder
{
    std::vector<std::string> calls;
    bool answer = false;
    void on_click(const ControlNotificationEventArgs&) { calls.push_back("click"); }
    void on_mouse_down(const MouseEventArgs& arguments)
    {
        calls.push_back("mouse_down");
        arguments.event.handled = answer;
    }
    void on_focus(const FocusEventArgs& arguments) { calls.push_back(arguments.event.focused ? "focus" : "blur"); }
};

QAbstractButton* native_button(Control& control)
{
    return qobject_cast<QAbstractButton*>(control.get_handle().get_view()->get_native_view());
}

// The native action; true when it comes back handled.
bool native_action(Control& control)
{
    NativeEvent record(Zelk::EC_EVENT_CLASS_CONTROL, Zelk::EC_EVENT_CONTROL_HIT);
    record.set_pointer(Zelk::EC_PARAM_SOURCE, control.get_handle().get_view());
    return control.get_handle().get_view()->send_event(record);
}

// A child that takes Return itself, as an edit does.
class ReturnTaker : public RecordingChild
{
public:
    using RecordingChild::RecordingChild;
    ~ReturnTaker() override { prepare_destruction(); }
    ControlStyle get_style() const override
    {
        ControlStyle style = RecordingChild::get_style();
        style.wants_return = 1;
        return style;
    }
};

} // namespace

TEST_F(ControlFixture, PushButtonsKeepTheirHeightAndSwitchModes)
{
    auto* button = new PushButton(form.get(), false);
    button->set_bounds({10, 10, 90, 40});
    EXPECT_EQ(button->get_bounds(), (ControlRect{10, 14, 90, 35}));
    button->set_bounds({10, 10, 90, 30});
    EXPECT_EQ(button->get_bounds(), (ControlRect{10, 10, 90, 30}));

    EXPECT_THROW(button->set_mode(3), Zelk::ArgumentError);
    EXPECT_EQ(button->get_mode(), BUTTON_MODE_PUSH);
    button->set_down(true); // only in toggle mode
    EXPECT_FALSE(button->is_down());

    // Toggle: two clicks leave it up; the native button follows set_down.
    button->set_mode(BUTTON_MODE_TOGGLE);
    button->perform_click();
    EXPECT_TRUE(button->is_down());
    button->perform_click();
    EXPECT_FALSE(button->is_down());
    button->set_down(true);
    EXPECT_TRUE(native_button(*button)->isChecked());
    button->set_enabled(false);
    EXPECT_FALSE(button->is_down());
    button->set_enabled(true);

    // Latch: the title becomes a space and clicks leave it down.
    button->set_mode(BUTTON_MODE_LATCH);
    EXPECT_EQ(button->get_text(), L" ");
    button->perform_click();
    button->perform_click();
    EXPECT_TRUE(button->is_down());
}

TEST_F(ControlFixture, PushButtonsReportClicksOrPressesAndFocus)
{
    auto* button = new PushButton(form.get(), false);
    button->set_bounds({10, 10, 90, 31});
    Recorder recorder;
    button->click_event.set_handler(Zelk::Events::make_invoke_adapter(&recorder, &Recorder::on_click));
    button->focus_event.set_handler(Zelk::Events::make_invoke_adapter(&recorder, &Recorder::on_focus));
    native_button(*button)->click();
    button->perform_click();
    button->set_enabled(false);
    button->perform_click();
    button->set_enabled(true);
    EXPECT_EQ(recorder.calls, (std::vector<std::string>{"click", "click"}));

    // A bound press handler takes the native action instead of the click; muted it still does.
    recorder.calls.clear();
    button->mouse_down_event.set_handler(Zelk::Events::make_invoke_adapter(&recorder, &Recorder::on_mouse_down));
    native_action(*button);
    button->mouse_down_event.set_suppressed(true);
    native_action(*button);
    EXPECT_EQ(recorder.calls, (std::vector<std::string>{"mouse_down"}));
    // The press handler's answer is the action's.
    button->mouse_down_event.set_suppressed(false);
    recorder.answer = true;
    EXPECT_TRUE(native_action(*button));
    recorder.answer = false;
    EXPECT_FALSE(native_action(*button));

    NativeEvent lost(Zelk::EC_EVENT_CLASS_CONTROL, Zelk::EC_EVENT_CONTROL_FOCUS_CHANGED);
    lost.set_long(Zelk::EC_PARAM_FOCUSED, 0);
    button->get_handle().get_view()->send_event(lost);
    EXPECT_EQ(recorder.calls.back(), "blur");
}

// A click whose handler deletes the button (a settings panel rebuilt by the command it runs) ends there: the
// button's dispatch touches nothing of it afterwards (AddressSanitizer reports the use after free otherwise).
TEST_F(ControlFixture, AButtonDeletedByItsOwnClickIsTouchedNoMore)
{
    struct Deleter
    {
        PushButton* button = nullptr;
        int clicks = 0;
        void remove()
        {
            ++clicks;
            button->release();
            delete button;
            button = nullptr;
        }
        void on_click(const ControlNotificationEventArgs&) { remove(); }
        void on_press(const MouseEventArgs&) { remove(); }
    };
    enum Way
    {
        native_click,
        native_press,
        programmatic_click
    };
    for (const Way way : {native_click, native_press, programmatic_click})
    {
        Deleter deleter;
        deleter.button = new PushButton(form.get(), false);
        deleter.button->set_bounds({10, 10, 90, 31});
        if (way == native_press)
            deleter.button->mouse_down_event.set_handler(
                Zelk::Events::make_invoke_adapter(&deleter, &Deleter::on_press));
        else
            deleter.button->click_event.set_handler(Zelk::Events::make_invoke_adapter(&deleter, &Deleter::on_click));
        if (way == programmatic_click)
            deleter.button->perform_click();
        else
            native_button(*deleter.button)->click();
        EXPECT_EQ(deleter.clicks, 1) << int(way);
        EXPECT_EQ(deleter.button, nullptr);
    }
}

TEST_F(ControlFixture, ImageButtonsLoadTheirPictureAndItsTwin)
{
    auto* titled = new PushButton(form.get(), false);
    EXPECT_THROW(titled->load_image(L"/nonexistent.png"), Zelk::StateError);

    auto* button = new PushButton(form.get(), true);
    EXPECT_EQ(button->get_style().inherits_font, 0);
    QTemporaryDir folder;
    ASSERT_TRUE(folder.isValid());
    QImage picture(4, 4, QImage::Format_RGBA8888);
    picture.fill(qRgba(200, 0, 0, 255));
    const QString single = folder.filePath(QStringLiteral("icon.png"));
    ASSERT_TRUE(picture.save(single));
    button->load_image(single.toStdWString());
    EXPECT_FALSE(native_button(*button)->icon().isNull());
    EXPECT_EQ(native_button(*button)->iconSize(), QSize(4, 4));

    // A missing file fails in the file layer.
    EXPECT_THROW(button->load_image(folder.filePath(QStringLiteral("missing.png")).toStdWString()), Zelk::Exception);
    ASSERT_TRUE(picture.scaled(8, 8).save(folder.filePath(QStringLiteral("icon@2x.png"))));
    button->load_image(single.toStdWString());
    EXPECT_EQ(native_button(*button)->icon().availableSizes().size(), 2);
}

namespace
{

// A 2 by 1 BMP file, 32 bits per pixel: a transparent white pixel and an opaque dark one (fourth bytes 0 and 255).
// With `alpha_mask` a version 4 information header declares the alpha in bit fields; otherwise the plain 40-byte
// header leaves the fourth byte undeclared.
QByteArray two_pixel_bmp(bool alpha_mask)
{
    const std::uint32_t info_size = alpha_mask ? 108 : 40;
    std::vector<std::uint8_t> bytes(14 + info_size, 0);
    auto put = [&bytes](std::size_t at, std::uint32_t value) {
        for (int i = 0; i < 4; ++i)
            bytes[at + static_cast<std::size_t>(i)] = static_cast<std::uint8_t>(value >> (8 * i));
    };
    bytes[0] = 'B';
    bytes[1] = 'M';
    put(2, 14 + info_size + 8);
    put(10, 14 + info_size);
    put(14, info_size);
    put(18, 2);
    put(22, 1);
    bytes[26] = 1;
    bytes[28] = 32;
    if (alpha_mask)
    {
        put(30, 3);
        put(54, 0x00FF0000u);
        put(58, 0x0000FF00u);
        put(62, 0x000000FFu);
        put(66, 0xFF000000u);
    }
    const std::uint8_t pixels[8] = {255, 255, 255, 0, 40, 40, 40, 255};
    bytes.insert(bytes.end(), pixels, pixels + 8);
    return QByteArray(reinterpret_cast<const char*>(bytes.data()), static_cast<qsizetype>(bytes.size()));
}

} // namespace

// A button picture in a 32-bit BMP is transparent where the file's declared alpha says so; a BMP that declares no
// alpha stays opaque, its fourth byte being padding.
TEST_F(ControlFixture, ImageButtonsTakeTheAlphaABmpDeclares)
{
    QTemporaryDir folder;
    ASSERT_TRUE(folder.isValid());
    for (const bool alpha_mask : {true, false})
    {
        SCOPED_TRACE(alpha_mask ? "alpha mask" : "no alpha mask");
        const QString path = folder.filePath(alpha_mask ? QStringLiteral("masked.bmp") : QStringLiteral("plain.bmp"));
        QFile file(path);
        ASSERT_TRUE(file.open(QIODevice::WriteOnly));
        file.write(two_pixel_bmp(alpha_mask));
        file.close();
        auto* button = new PushButton(form.get(), true);
        button->load_image(path.toStdWString());
        const QIcon icon = native_button(*button)->icon();
        ASSERT_FALSE(icon.isNull());
        const QImage image = icon.pixmap(QSize(2, 1)).toImage().convertToFormat(QImage::Format_ARGB32);
        ASSERT_EQ(image.size(), QSize(2, 1));
        EXPECT_EQ(qAlpha(image.pixel(0, 0)), alpha_mask ? 0 : 255);
        EXPECT_EQ(image.pixel(1, 0), qRgba(40, 40, 40, 255));
    }
}

TEST_F(ControlFixture, CheckBoxesToggleReportClicksAndFitTheirTitle)
{
    form->set_font(FontInfo());
    auto* box = new CheckBox(form.get());
    box->set_bounds({10, 10, 200, 28});
    Recorder recorder;
    box->click_event.set_handler(Zelk::Events::make_invoke_adapter(&recorder, &Recorder::on_click));
    native_button(*box)->click();
    EXPECT_TRUE(box->is_checked());
    EXPECT_EQ(recorder.calls, (std::vector<std::string>{"click"}));
    box->set_checked(false);
    EXPECT_FALSE(box->is_checked());

    // Empty title: exactly as wide as high; a title adds its width after a space.
    box->set_auto_size(true);
    EXPECT_EQ(box->get_bounds(), (ControlRect{10, 10, 28, 28}));
    box->set_text(L"Remember");
    const double title = Utils::get_text_width(L" Remember", nullptr, *box->get_font()).get_value();
    EXPECT_EQ(box->get_bounds(), (ControlRect{10, 10, 28 + title + 2, 28}));
}

// The control that loses the focus to a clicked box may have its window show the document again, this box
// included: the click still reports the state the user chose.
TEST_F(ControlFixture, ACheckBoxKeepsTheUsersStateAcrossTakingTheFocus)
{
    struct Resetter
    {
        CheckBox* box = nullptr;
        void on_focus(const FocusEventArgs& arguments)
        {
            if (!arguments.event.focused)
                box->set_checked(false);
        }
        bool reported = false;
        void on_click(const ControlNotificationEventArgs&) { reported = box->is_checked(); }
    } resetter;
    auto* other = new CheckBox(form.get());
    other->set_bounds({10, 40, 100, 58});
    auto* box = new CheckBox(form.get());
    box->set_bounds({10, 10, 100, 28});
    resetter.box = box;
    other->focus_event.set_handler(Zelk::Events::make_invoke_adapter(&resetter, &Resetter::on_focus));
    box->click_event.set_handler(Zelk::Events::make_invoke_adapter(&resetter, &Resetter::on_click));
    form->show(SHOW_NORMAL);
    QCoreApplication::processEvents();
    other->set_focus();
    QCoreApplication::processEvents();
    ASSERT_TRUE(other->is_focused());
    native_button(*box)->click();
    EXPECT_TRUE(box->is_focused());
    EXPECT_TRUE(box->is_checked());
    EXPECT_TRUE(resetter.reported);
}

TEST_F(ControlFixture, ReturnPressesTheDefaultPushButtonUnlessAnEditWantsIt)
{
    form->show(SHOW_NORMAL);
    auto* button = new PushButton(form.get(), false);
    button->set_bounds({10, 10, 90, 31});
    button->set_mode(BUTTON_MODE_TOGGLE);
    Recorder recorder;
    button->click_event.set_handler(Zelk::Events::make_invoke_adapter(&recorder, &Recorder::on_click));
    form->set_default_button(button);
    Zelk::NSWindow_Wrapper& window = *window_of(*form);

    NativeEvent enter = key_record(Zelk::EC_EVENT_KEYBOARD_KEY_DOWN, 13);
    EXPECT_TRUE(window.send_event(enter));
    EXPECT_EQ(recorder.calls, (std::vector<std::string>{"click"}));
    EXPECT_TRUE(button->is_down());

    // Return in a check box presses it; in a control that wants Return it does not.
    auto* box = new CheckBox(form.get());
    box->set_bounds({10, 40, 90, 60});
    ASSERT_TRUE(box->set_focus());
    NativeEvent in_box = key_record(Zelk::EC_EVENT_KEYBOARD_KEY_DOWN, 13);
    window.send_event(in_box);
    EXPECT_EQ(recorder.calls.size(), 2u);
    auto* edit = new ReturnTaker(form.get(), {10, 70, 90, 90});
    ASSERT_TRUE(edit->set_focus());
    NativeEvent in_edit = key_record(Zelk::EC_EVENT_KEYBOARD_KEY_DOWN, 13);
    window.send_event(in_edit);
    EXPECT_EQ(recorder.calls.size(), 2u);
    EXPECT_EQ(edit->keys, (std::vector<std::int32_t>{13}));

    // A disabled default button is not pressed.
    ASSERT_TRUE(box->set_focus());
    button->set_enabled(false);
    NativeEvent disabled = key_record(Zelk::EC_EVENT_KEYBOARD_KEY_DOWN, 13);
    window.send_event(disabled);
    EXPECT_EQ(recorder.calls.size(), 2u);

    // Releasing the button takes it from the form.
    button->release();
    delete button;
    EXPECT_EQ(form->get_default_button(), nullptr);
}
