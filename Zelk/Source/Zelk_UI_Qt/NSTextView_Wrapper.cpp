#include "Zelk_UI_Qt/NSTextView_Wrapper.h"

#include "Zelk_UI_Qt/TextControlSupport.h"
#include "Zelk_UI_Qt/NSWindow_Wrapper.h"
#include "Zelk_UI_Qt/QtApplicationSetup.h"
#include "Zelk_UI_Qt/QtEvents.h"
#include "Zelk_UI_Qt/QtHelpers.h"

#include <QFontMetricsF>
#include <QInputMethodEvent>
#include <QKeyEvent>
#include <QMimeData>
#include <QPlainTextEdit>
#include <QScrollBar>
#include <QTextBlock>

#include <algorithm>

namespace Zelk
{

using QtPlatform::EditCommand;
using QtPlatform::EventGuard;

bool text_edit_within_limit(std::int64_t text_length, std::int64_t replaced_length, std::int64_t inserted_length,
                            std::int32_t limit)
{
    if (limit <= 0)
        return true;
    return text_length - replaced_length + inserted_length <= limit;
}

namespace
{

class ZelkTextView : public QPlainTextEdit, public ZelkViewLink
{
public:
    explicit ZelkTextView(const NativeRect& frame)
    {
        setGeometry(QtPlatform::to_qrect(frame));
        setFrameShape(QFrame::NoFrame);
        setVerticalScrollBarPolicy(Qt::ScrollBarAlwaysOn);
        setHorizontalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
        setLineWrapMode(QPlainTextEdit::WidgetWidth);
        setUndoRedoEnabled(true);
        // Tab moves the focus through the window's key-view handling.
        setTabChangesFocus(true);
        QObject::connect(this, &QPlainTextEdit::textChanged, this, [this] {
            if (m_wrapper && !setting_text)
                EventGuard::guard([this] { m_wrapper->text_did_change(); });
        });
    }

    std::int32_t text_limit = 0;
    bool setting_text = false;

protected:
    bool event(QEvent* event) override
    {
        if (event->type() == QEvent::ShortcutOverride && hasFocus() &&
            QtPlatform::edit_command_of(*static_cast<QKeyEvent*>(event), true) != EditCommand::none)
        {
            event->accept();
            return true;
        }
        // Tab and Backtab move the focus before they would reach keyPressEvent: like every other key
        // they are offered to the window's key handling first, and one it takes moves nothing.
        if (event->type() == QEvent::KeyPress && is_focus_key(*static_cast<QKeyEvent*>(event)))
        {
            bool consumed = false;
            const PlatformEvent record = QtPlatform::platform_key_event(*static_cast<QKeyEvent*>(event), this);
            EventGuard::guard([&] { consumed = send_key_event_to_event_window(record); });
            if (consumed)
            {
                event->accept();
                return true;
            }
        }
        return QPlainTextEdit::event(event);
    }

    void keyPressEvent(QKeyEvent* event) override
    {
        // Every key ends here: what the editor does not use makes no second trip to the window.
        event->accept();
        if (hasFocus() && perform(QtPlatform::edit_command_of(*event, true)))
            return;
        bool consumed = false;
        const PlatformEvent record = QtPlatform::platform_key_event(*event, this);
        EventGuard::guard([&] { consumed = send_key_event_to_event_window(record); });
        if (consumed)
            return;
        if (!allows_insertion(typed_length(*event)))
            return;
        QPlainTextEdit::keyPressEvent(event);
        event->accept();
    }

    // A paste or a drop inserts the source's plain text, within the limit, and nothing else. Qt's own insertion
    // takes a markdown source's markup first (past the limit, which counts the plain text), and in this Qt reads
    // the first format of a source that offers none, as another program's empty selection is under X11: it
    // crashed there.
    void insertFromMimeData(const QMimeData* source) override
    {
        if (source == nullptr || !source->hasText())
            return;
        const QString text = source->text();
        if (text.isEmpty() || !allows_insertion(text.size()))
            return;
        insertPlainText(text);
        ensureCursorVisible();
    }

    void inputMethodEvent(QInputMethodEvent* event) override
    {
        if (!allows_insertion(event->commitString().size()))
        {
            event->accept();
            return;
        }
        QPlainTextEdit::inputMethodEvent(event);
    }

private:
    bool perform(EditCommand command)
    {
        switch (command)
        {
        case EditCommand::cut:
            cut();
            return true;
        case EditCommand::copy:
            copy();
            return true;
        case EditCommand::paste:
            paste();
            return true;
        case EditCommand::undo:
            undo();
            return true;
        case EditCommand::redo:
            redo();
            return true;
        case EditCommand::select_all:
            selectAll();
            return true;
        case EditCommand::none:
            break;
        }
        return false;
    }

    // The keys that Qt turns into a focus move: Tab or Backtab without Control or Option.
    static bool is_focus_key(const QKeyEvent& event)
    {
        return (event.key() == Qt::Key_Tab || event.key() == Qt::Key_Backtab) &&
               (event.modifiers() & (Qt::ControlModifier | Qt::AltModifier)) == 0;
    }

    // The units a key press would insert: its text, or a line break for Return.
    static std::int64_t typed_length(const QKeyEvent& event)
    {
        if (event.key() == Qt::Key_Return || event.key() == Qt::Key_Enter)
            return 1;
        const QString text = event.text();
        if (text.isEmpty() || !text.front().isPrint())
            return 0;
        return text.size();
    }

    // Whether inserting that many units over the selection keeps the text within the limit.
    bool allows_insertion(std::int64_t inserted) const
    {
        if (inserted == 0)
            return true;
        const QTextCursor cursor = textCursor();
        const std::int64_t length = document()->characterCount() - 1;
        const std::int64_t replaced = cursor.selectionEnd() - cursor.selectionStart();
        return text_edit_within_limit(length, replaced, inserted, text_limit);
    }
};

ZelkTextView* text_view_of(QWidget* view)
{
    return dynamic_cast<ZelkTextView*>(view);
}

} // namespace

double NSTextView_Wrapper::get_text_baseline() const
{
    auto* view = qobject_cast<QPlainTextEdit*>(get_native_view());
    if (!view)
        return NSView_Wrapper::get_text_baseline();
    const double line_top = view->viewport()->geometry().top() + view->document()->documentMargin();
    return (get_drawn_frame().y - get_frame().y) + line_top + QFontMetricsF(view->font()).ascent();
}

NSTextView_Wrapper::NSTextView_Wrapper(const NativeRect& frame) : NSView_Wrapper(new ZelkTextView(frame))
{
    // Width and height follow the superview.
    set_autoresizing_mask(AUTORESIZE_WIDTH | AUTORESIZE_HEIGHT);
}

NSTextView_Wrapper::~NSTextView_Wrapper()
{
    if (ZelkTextView* view = text_view_of(get_native_view()))
        QObject::disconnect(view, &QPlainTextEdit::textChanged, view, nullptr);
}

void NSTextView_Wrapper::set_text(const std::u16string& text)
{
    ZelkTextView* view = text_view_of(get_native_view());
    if (!view)
        return;
    view->setting_text = true;
    // Setting the plain text also clears the undo history.
    view->setPlainText(QtPlatform::to_qstring(text));
    view->setting_text = false;
}

NativeRange NSTextView_Wrapper::get_selected_range() const
{
    ZelkTextView* view = text_view_of(get_native_view());
    if (!view)
        return {};
    const QTextCursor cursor = view->textCursor();
    return {cursor.selectionStart(), cursor.selectionEnd() - cursor.selectionStart()};
}

void NSTextView_Wrapper::set_selected_range(std::int64_t location, std::int64_t length)
{
    ZelkTextView* view = text_view_of(get_native_view());
    if (!view)
        return;
    const std::int64_t size = view->document()->characterCount() - 1;
    const std::int64_t start = std::clamp<std::int64_t>(location, 0, size);
    const std::int64_t end = start + std::clamp<std::int64_t>(length, 0, size - start);
    QTextCursor cursor = view->textCursor();
    cursor.setPosition(static_cast<int>(start));
    cursor.setPosition(static_cast<int>(end), QTextCursor::KeepAnchor);
    view->setTextCursor(cursor);
}

void NSTextView_Wrapper::set_background_color(const NativeColor& color)
{
    QtPlatform::set_palette_role_color(get_native_view(), QPalette::Base, color);
}
NativeColor NSTextView_Wrapper::get_background_color() const
{
    return QtPlatform::palette_role_color(get_native_view(), QPalette::Base);
}
void NSTextView_Wrapper::set_text_color(const NativeColor& color)
{
    QtPlatform::set_palette_role_color(get_native_view(), QPalette::Text, color);
}
NativeColor NSTextView_Wrapper::get_text_color() const
{
    return QtPlatform::palette_role_color(get_native_view(), QPalette::Text);
}

void NSTextView_Wrapper::set_text_limit(std::int32_t limit)
{
    if (ZelkTextView* view = text_view_of(get_native_view()))
        view->text_limit = limit;
}

} // namespace Zelk
