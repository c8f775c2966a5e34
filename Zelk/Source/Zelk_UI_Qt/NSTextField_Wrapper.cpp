#include "Zelk_UI_Qt/NSTextField_Wrapper.h"

#include "Zelk_UI_Qt/NSWindow_Wrapper.h"
#include "Zelk_UI_Qt/QtEvents.h"
#include "Zelk_UI_Qt/TextControlSupport.h"
#include "Zelk_UI_Qt/QtApplicationSetup.h"
#include "Zelk_UI_Qt/QtHelpers.h"

#include <QKeyEvent>
#include <QFontMetricsF>
#include <QKeySequence>
#include <QMouseEvent>
#include <QLabel>
#include <QLineEdit>
#include <QPalette>
#include <QValidator>

#include <algorithm>

namespace Zelk
{

using QtPlatform::to_qrect;

using QtPlatform::EditCommand;
using QtPlatform::EventGuard;

namespace
{

// Runs an edit command on a line edit; whether it was one.
bool perform_edit_command(QLineEdit& edit, EditCommand command)
{
    switch (command)
    {
    case EditCommand::cut:
        edit.cut();
        return true;
    case EditCommand::copy:
        edit.copy();
        return true;
    case EditCommand::paste:
        edit.paste();
        return true;
    case EditCommand::undo:
        edit.undo();
        return true;
    case EditCommand::redo:
        edit.redo();
        return true;
    case EditCommand::select_all:
        edit.selectAll();
        return true;
    case EditCommand::none:
        break;
    }
    return false;
}

// A line edit that is a framework view. While it has the focus it handles the edit shortcuts itself
// (cut, copy, paste, undo, redo and select all), before any menu sees them; every other key goes to
// the window's key handling first, and a key that handling takes never reaches the field. It has no
// menu of its own: the control library offers it.
class ZelkLineEdit : public QLineEdit, public ZelkViewLink
{
public:
    ZelkLineEdit(const NativeRect& frame, bool with_command_y) : m_with_command_y(with_command_y)
    {
        setGeometry(to_qrect(frame));
        setContextMenuPolicy(Qt::NoContextMenu);
    }

protected:
    bool event(QEvent* event) override
    {
        if (event->type() == QEvent::ShortcutOverride)
        {
            // The field takes its edit shortcuts before any menu does, while it is being edited.
            auto* key = static_cast<QKeyEvent*>(event);
            if (hasFocus() && field_command(*key) != EditCommand::none)
            {
                event->accept();
                return true;
            }
        }
        if (event->type() == QEvent::KeyPress && is_focus_key(*static_cast<QKeyEvent*>(event)))
        {
            // Tab and Backtab end the editing first, then ask the window for the next or preceding key view;
            // the focus that then leaves the field does not end the editing a second time.
            Q_EMIT editingFinished();
            m_moving_focus = true;
            const bool handled = QLineEdit::event(event);
            m_moving_focus = false;
            return handled;
        }
        return QLineEdit::event(event);
    }

    void keyPressEvent(QKeyEvent* event) override
    {
        // A password never leaves its field: a cut (Ctrl+X, Shift+Delete) or a copy does nothing,
        // where the line edit would delete the selection without copying it.
        if (m_secure && (event->matches(QKeySequence::Cut) || event->matches(QKeySequence::Copy) ||
                         field_command(*event) == EditCommand::cut || field_command(*event) == EditCommand::copy))
        {
            event->accept();
            return;
        }
        const EditCommand command = field_command(*event);
        if (command != EditCommand::none)
        {
            // A field that is not being edited refuses the shortcut.
            if (hasFocus())
            {
                perform_edit_command(*this, command);
                event->accept();
            }
            else
            {
                event->ignore();
            }
            return;
        }
        // Every key ends here: what the window's handling does not take goes to the field, and no
        // key makes a second trip to the window.
        event->accept();
        bool consumed = false;
        const PlatformEvent record = QtPlatform::platform_key_event(*event, this);
        EventGuard::guard([&] { consumed = send_key_event_to_event_window(record); });
        // The line edit's own undo keys that are no shortcut of this field (Command+Y in a password
        // field) change nothing.
        if (consumed || event->matches(QKeySequence::Undo) || event->matches(QKeySequence::Redo))
            return;
        const bool is_return = event->key() == Qt::Key_Return || event->key() == Qt::Key_Enter;
        QLineEdit::keyPressEvent(event);
        event->accept();
        // Return ends editing (the line edit reports it) and leaves the whole text selected.
        if (is_return && !isReadOnly())
            selectAll();
    }

    // The secondary button belongs to the control library, which shows the field's menu.
    void mousePressEvent(QMouseEvent* event) override
    {
        if (event->button() == Qt::RightButton)
        {
            event->ignore();
            return;
        }
        QLineEdit::mousePressEvent(event);
    }
    void mouseReleaseEvent(QMouseEvent* event) override
    {
        if (event->button() == Qt::RightButton)
        {
            event->ignore();
            return;
        }
        QLineEdit::mouseReleaseEvent(event);
    }

    bool m_secure = false;

public:
    // While Tab or Backtab moves the focus away, after the field has ended its editing.
    bool is_moving_focus() const { return m_moving_focus; }

private:
    // The keys that Qt turns into a focus move: Tab or Backtab without Control or Option.
    static bool is_focus_key(const QKeyEvent& event)
    {
        return (event.key() == Qt::Key_Tab || event.key() == Qt::Key_Backtab) &&
               (event.modifiers() & (Qt::ControlModifier | Qt::AltModifier)) == 0;
    }

    bool m_moving_focus = false;
    // The edit shortcuts the field performs itself.
    EditCommand field_command(const QKeyEvent& event) const
    {
        return QtPlatform::edit_command_of(event, m_with_command_y);
    }

    bool m_with_command_y;
};

// The label: a framework view showing text that is not editable or selectable.
class ZelkLabelField : public QLabel, public ZelkViewLink
{
public:
    explicit ZelkLabelField(const NativeRect& frame)
    {
        setGeometry(to_qrect(frame));
        setWordWrap(true);
        setAlignment(Qt::AlignLeft | Qt::AlignTop);
        setTextFormat(Qt::PlainText);
        setTextInteractionFlags(Qt::NoTextInteraction);
        setAutoFillBackground(false);
    }
};

// Offers each partial text to the field's wrapper; a corrected text replaces it.
class ZelkTextFormatter : public QValidator
{
public:
    // Owned by the field.
    ZelkTextFormatter(NSTextField_Wrapper* wrapper, QLineEdit* field) : QValidator(field), m_wrapper(wrapper) {}
    void set_delegate(NSTextField_Wrapper* wrapper) { m_wrapper = wrapper; }

    State validate(QString& input, int& position) const override
    {
        if (!m_wrapper)
            return Acceptable;
        std::u16string corrected;
        bool accepted = true;
        EventGuard::guard([&] { accepted = m_wrapper->validate_partial_text(QtPlatform::to_u16(input), &corrected); });
        if (!accepted)
        {
            input = QtPlatform::to_qstring(corrected);
            position = static_cast<int>(input.size());
        }
        return Acceptable;
    }

private:
    NSTextField_Wrapper* m_wrapper;
};

// The background role of a text control: Base for an edit, Window for a label.
QPalette::ColorRole background_role(const QWidget* widget)
{
    return qobject_cast<const QLabel*>(widget) ? QPalette::Window : QPalette::Base;
}

QPalette::ColorRole text_role(const QWidget* widget)
{
    return qobject_cast<const QLabel*>(widget) ? QPalette::WindowText : QPalette::Text;
}

void set_background(QWidget* view, const NativeColor& color)
{
    if (!view)
        return;
    QtPlatform::set_palette_role_color(view, background_role(view), color);
    // A label paints no background of its own unless it was given one.
    if (qobject_cast<QLabel*>(view))
        view->setAutoFillBackground(true);
}

NativeColor background(const QWidget* view)
{
    return QtPlatform::palette_role_color(view, background_role(view));
}

void set_foreground(QWidget* view, const NativeColor& color)
{
    if (view)
        QtPlatform::set_palette_role_color(view, text_role(view), color);
}

NativeColor foreground(const QWidget* view)
{
    return QtPlatform::palette_role_color(view, text_role(view));
}

NativeRange selection_of(const QLineEdit& edit)
{
    if (edit.hasSelectedText())
        return {edit.selectionStart(), edit.selectionLength()};
    return {edit.cursorPosition(), 0};
}

// The field is made at the frame as given; only set_frame outsets the frame it receives.
QWidget* create_text_field(bool editable, const NativeRect& frame)
{
    if (editable)
        return new ZelkLineEdit(frame, true);
    return new ZelkLabelField(frame);
}

} // namespace

NativeRect text_field_frame_from_platform(const NativeRect& platform)
{
    NativeRect r = platform;
    if (r.width >= 6 && r.height >= 6)
        r = {r.x + 3, r.y + 3, r.width - 6, r.height - 6};
    return r;
}

NativeRect text_field_frame_to_platform(const NativeRect& reported)
{
    return {reported.x - 3, reported.y - 3, reported.width + 6, reported.height + 6};
}

double TextFieldBase_Wrapper::get_text_baseline() const
{
    QWidget* view = get_native_view();
    if (!view)
        return 0.0;
    double in_view = 0.0;
    if (auto* label = qobject_cast<QLabel*>(view))
    {
        QLabel probe(QStringLiteral("H"));
        probe.setAlignment(label->alignment());
        probe.setWordWrap(label->wordWrap());
        in_view = QtPlatform::measured_text_baseline(probe, *label, 0);
    }
    else if (auto* edit = qobject_cast<QLineEdit*>(view))
    {
        QLineEdit probe(QStringLiteral("H"));
        probe.setFrame(edit->hasFrame());
        probe.setAlignment(edit->alignment());
        probe.setTextMargins(edit->textMargins());
        in_view = QtPlatform::measured_text_baseline(probe, *edit, 2);
    }
    else
    {
        return NSView_Wrapper::get_text_baseline();
    }
    return in_view + (get_drawn_frame().y - get_frame().y);
}

NativeRect TextFieldBase_Wrapper::get_frame() const
{
    return text_field_frame_from_platform(NSView_Wrapper::get_frame());
}

void TextFieldBase_Wrapper::set_frame(const NativeRect& frame)
{
    NSView_Wrapper::set_frame(text_field_frame_to_platform(frame.standardized()));
}

void TextFieldBase_Wrapper::set_background_color(const NativeColor& color)
{
    set_background(get_native_view(), color);
}
NativeColor TextFieldBase_Wrapper::get_background_color() const
{
    return background(get_native_view());
}
void TextFieldBase_Wrapper::set_text_color(const NativeColor& color)
{
    set_foreground(get_native_view(), color);
}
NativeColor TextFieldBase_Wrapper::get_text_color() const
{
    return foreground(get_native_view());
}
void TextFieldBase_Wrapper::set_text_limit(std::int32_t)
{
}

NSTextField_Wrapper::NSTextField_Wrapper(bool editable, const NativeRect& frame)
    : TextFieldBase_Wrapper(create_text_field(editable, frame))
{
    auto* edit = qobject_cast<QLineEdit*>(get_native_view());
    if (!edit)
        return;
    edit->setValidator(new ZelkTextFormatter(this, edit));
    m_connections.push_back(QObject::connect(edit, &QLineEdit::editingFinished, edit, [this, edit] {
        if (auto* field = dynamic_cast<ZelkLineEdit*>(edit); field != nullptr && field->is_moving_focus())
            return;
        EventGuard::guard([this] { get_control_target()->on_text_field_did_end_editing(); });
    }));
    m_connections.push_back(QObject::connect(edit, &QLineEdit::textEdited, edit,
                                             [this] { EventGuard::guard([this] { text_did_change(); }); }));
}

NSTextField_Wrapper::~NSTextField_Wrapper()
{
    for (const QMetaObject::Connection& connection : m_connections)
        QObject::disconnect(connection);
    if (auto* edit = qobject_cast<QLineEdit*>(get_native_view()))
    {
        if (auto* formatter = dynamic_cast<ZelkTextFormatter*>(const_cast<QValidator*>(edit->validator())))
            formatter->set_delegate(nullptr);
    }
}

NativeRange NSTextField_Wrapper::get_selected_range() const
{
    auto* edit = qobject_cast<QLineEdit*>(get_native_view());
    if (!edit || !edit->hasFocus())
        return {};
    return selection_of(*edit);
}

namespace
{

void select_range(QLineEdit& edit, std::int64_t location, std::int64_t length)
{
    const std::int64_t size = edit.text().size();
    const int start = static_cast<int>(std::clamp<std::int64_t>(location, 0, size));
    const int count = static_cast<int>(std::clamp<std::int64_t>(length, 0, size - start));
    if (count > 0)
        edit.setSelection(start, count);
    else
        edit.setCursorPosition(start);
}

} // namespace

void NSTextField_Wrapper::set_selected_range(std::int64_t location, std::int64_t length)
{
    auto* edit = qobject_cast<QLineEdit*>(get_native_view());
    if (edit && edit->hasFocus())
        select_range(*edit, location, length);
}

bool NSTextField_Wrapper::validate_partial_text(const std::u16string& partial, std::u16string* corrected)
{
    if (!has_callback())
        return true;
    NativeEvent record(EC_EVENT_CLASS_TEXT, EC_EVENT_TEXT_VALIDATE);
    record.set_string(EC_PARAM_TEXT, partial);
    send_event(record);
    Platform::NativeString* replacement = record.get_string(EC_PARAM_CORRECTED_TEXT);
    if (!replacement)
        return true;
    if (corrected)
        *corrected = replacement->get_units();
    return false;
}

namespace
{

class ZelkSecureTextField : public ZelkLineEdit
{
public:
    explicit ZelkSecureTextField(const NativeRect& frame) : ZelkLineEdit(frame, false)
    {
        setEchoMode(QLineEdit::Password);
        m_secure = true;
    }
};

} // namespace

NSSecureTextField_Wrapper::NSSecureTextField_Wrapper(const NativeRect& frame)
    : TextFieldBase_Wrapper(new ZelkSecureTextField(frame))
{
}

NativeRange NSSecureTextField_Wrapper::get_selected_range() const
{
    auto* edit = qobject_cast<QLineEdit*>(get_native_view());
    return edit ? selection_of(*edit) : NativeRange{};
}

void NSSecureTextField_Wrapper::set_selected_range(std::int64_t location, std::int64_t length)
{
    if (auto* edit = qobject_cast<QLineEdit*>(get_native_view()))
    {
        edit->setFocus(Qt::OtherFocusReason);
        select_range(*edit, location, length);
    }
}

} // namespace Zelk
