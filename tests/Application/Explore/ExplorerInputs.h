// What the command explorer does besides a user's clicks and keys: it squeezes every shown window to 1 × 1,
// stretches it to 1600 × 1000 and gives it its size back (as a window manager may, beyond the window's limits), types paths that must not block the program
// into file panels (/proc/, a FIFO nobody writes to, devices), and pastes every kind of clipboard content
// (components as the editor's copy leaves them, a picture, text, nothing, an offer of no format, rich text, a large
// text) into text fields.
#pragma once

#include <QApplication>
#include <QClipboard>
#include <QCoreApplication>
#include <QFileDialog>
#include <QImage>
#include <QKeyEvent>
#include <QLineEdit>
#include <QMimeData>
#include <QPlainTextEdit>
#include <QTextEdit>
#include <QWidget>

#include <sys/stat.h>

#include <cstdlib>
#include <filesystem>
#include <memory>
#include <string>
#include <vector>

namespace ParvaneApplicationTest
{

// A folder of the run's own with a FIFO that nobody writes to (opening it to read would wait for ever) and a
// file whose name gives no type; removed at the end.
class BlockingFiles
{
public:
    BlockingFiles()
    {
        std::string pattern = (std::filesystem::temp_directory_path() / "parvane-explore-XXXXXX").string();
        if (::mkdtemp(pattern.data()) != nullptr)
            m_folder = pattern;
        if (!m_folder.empty())
            ::mkfifo((m_folder / "pipe").c_str(), 0600);
    }
    ~BlockingFiles()
    {
        std::error_code ignored;
        if (!m_folder.empty())
            std::filesystem::remove_all(m_folder, ignored);
    }
    BlockingFiles(const BlockingFiles&) = delete;
    BlockingFiles& operator=(const BlockingFiles&) = delete;

    // What the explorer types into a file panel's name box.
    std::vector<std::string> paths() const
    {
        return {"/proc/",
                "/proc/kmsg",
                "/dev/",
                "/dev/zero",
                "/dev/tty",
                m_folder.string() + "/",
                (m_folder / "pipe").string()};
    }

private:
    std::filesystem::path m_folder;
};

// The kinds of clipboard content the explorer pastes.
enum class ClipboardKind
{
    components,
    picture,
    text,
    nothing,
    empty_offer,
    rich_text,
    large_text,
    count,
};

inline const char* clipboard_kind_name(ClipboardKind kind)
{
    static const char* const names[] = {"components",     "a picture", "text",        "nothing",
                                        "an empty offer", "rich text", "a large text"};
    return names[static_cast<int>(kind)];
}

// Puts content of the kind on the system clipboard. Components are what the editor's copy leaves there: its own
// component list stays inside the program, the clipboard keeps the text of the filter's components.
inline void fill_clipboard(ClipboardKind kind)
{
    QClipboard& clipboard = *QGuiApplication::clipboard();
    switch (kind)
    {
    case ClipboardKind::components:
        clipboard.setText(QStringLiteral("<Components><Result id=\"result\"><Source/></Result>"
                                         "<Perlin id=\"noise\" x=\"10\" y=\"-4\"/></Components>"));
        break;
    case ClipboardKind::picture:
    {
        QImage image(64, 48, QImage::Format_ARGB32);
        image.fill(qRgba(200, 40, 30, 128));
        clipboard.setImage(image);
        break;
    }
    case ClipboardKind::text:
        clipboard.setText(QStringLiteral("Pasted words\nand a second line\t[br]"));
        break;
    case ClipboardKind::nothing:
        clipboard.clear();
        break;
    // Another program's selection that offers no format, as X11 hands over a clipboard nobody owns.
    case ClipboardKind::empty_offer:
        clipboard.setMimeData(new QMimeData);
        break;
    case ClipboardKind::rich_text:
    {
        auto data = std::make_unique<QMimeData>();
        // Markdown first, as an editor of it offers: Qt's text controls read the first format when it is that.
        data->setData(QStringLiteral("text/markdown"), QByteArray("# Title\n\n*a* [link](http://example.org)\n"));
        data->setHtml(QStringLiteral("<b>bold</b><img src=\"file:///proc/kmsg\"><table><tr><td>x</td></tr></table>"));
        data->setText(QStringLiteral("bold x"));
        clipboard.setMimeData(data.release());
        break;
    }
    case ClipboardKind::large_text:
    {
        QString text;
        const QString line = QStringLiteral("A long line of pasted text that goes on and on without an end. ");
        text.reserve(4 << 20);
        while (text.size() < (4 << 20))
            text += line + (text.size() % 7 == 0 ? QStringLiteral("\n") : QString());
        clipboard.setText(text);
        break;
    }
    case ClipboardKind::count:
        break;
    }
}

// The text fields of the window that take input: line edits and multi-line edits shown and enabled.
inline std::vector<QWidget*> text_fields(QWidget& window)
{
    std::vector<QWidget*> found;
    for (QWidget* widget : window.findChildren<QWidget*>())
    {
        if (!widget->isVisible() || !widget->isEnabled())
            continue;
        auto* line = qobject_cast<QLineEdit*>(widget);
        auto* plain = qobject_cast<QPlainTextEdit*>(widget);
        auto* rich = qobject_cast<QTextEdit*>(widget);
        if ((line != nullptr && !line->isReadOnly()) || (plain != nullptr && !plain->isReadOnly()) ||
            (rich != nullptr && !rich->isReadOnly()) || widget->inherits("QsciScintillaBase"))
            found.push_back(widget);
    }
    return found;
}

// A key pressed in the widget as Qt hands it to the focused widget: the shortcut check first, then the press.
inline void key_into(QWidget& widget, int key, Qt::KeyboardModifiers modifiers, const QString& text = QString())
{
    widget.setFocus(Qt::OtherFocusReason);
    QKeyEvent shortcut(QEvent::ShortcutOverride, key, modifiers, text);
    QCoreApplication::sendEvent(&widget, &shortcut);
    QKeyEvent press(QEvent::KeyPress, key, modifiers, text);
    QCoreApplication::sendEvent(&widget, &press);
    QKeyEvent release(QEvent::KeyRelease, key, modifiers, text);
    QCoreApplication::sendEvent(&widget, &release);
}

// The shown top-level windows but menus and tool tips.
inline std::vector<QWidget*> shown_windows()
{
    std::vector<QWidget*> windows;
    for (QWidget* widget : QApplication::topLevelWidgets())
        if (widget->isVisible() && widget->isWindow() &&
            (widget->windowType() == Qt::Window || widget->windowType() == Qt::Dialog))
            windows.push_back(widget);
    return windows;
}

// A size below every window's least size that a window takes.
constexpr int SQUEEZED_WIDTH = 50;
constexpr int SQUEEZED_HEIGHT = 30;
// A size larger than the windows' own, as a window manager gives on a large display.
constexpr int STRETCHED_WIDTH = 1600;
constexpr int STRETCHED_HEIGHT = 1000;

// Every shown window squeezed to 1 × 1, below its minimum size as a window manager may (a window keeps its least
// size for so small a request), then to 50 × 30 (which it takes), then stretched to 1600 × 1000 and given its size
// and limits back; Qt's events run after each change.
inline void squeeze_windows()
{
    struct Kept
    {
        QWidget* window;
        QSize size;
        QSize minimum;
        QSize maximum;
    };
    std::vector<Kept> kept;
    for (QWidget* window : shown_windows())
        kept.push_back({window, window->size(), window->minimumSize(), window->maximumSize()});
    const auto alive = [](QWidget* window) {
        for (QWidget* shown : shown_windows())
            if (shown == window)
                return true;
        return false;
    };
    for (const Kept& window : kept)
        if (alive(window.window))
        {
            window.window->setMinimumSize(1, 1);
            window.window->resize(1, 1);
        }
    QCoreApplication::processEvents();
    for (const Kept& window : kept)
        if (alive(window.window))
        {
            window.window->setMinimumSize(1, 1);
            window.window->resize(SQUEEZED_WIDTH, SQUEEZED_HEIGHT);
        }
    QCoreApplication::processEvents();
    for (const Kept& window : kept)
        if (alive(window.window))
        {
            window.window->setMaximumSize(QWIDGETSIZE_MAX, QWIDGETSIZE_MAX);
            window.window->resize(STRETCHED_WIDTH, STRETCHED_HEIGHT);
        }
    QCoreApplication::processEvents();
    for (const Kept& window : kept)
        if (alive(window.window))
        {
            window.window->setMinimumSize(window.minimum);
            window.window->setMaximumSize(window.maximum);
            window.window->resize(window.size);
        }
    QCoreApplication::processEvents();
}

} // namespace ParvaneApplicationTest
