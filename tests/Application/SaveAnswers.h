// The answers of a user to a save: while it lives, names the file in the save panel and confirms it, then
// confirms any other window that comes up (the format's options) with its default button, or Return; the
// program's own windows, given by the test, are left alone.
#pragma once

#include <QApplication>
#include <QDialog>
#include <QFileDialog>
#include <QKeyEvent>
#include <QLineEdit>
#include <QPushButton>
#include <QTimer>
#include <QWidget>

#include <algorithm>
#include <filesystem>
#include <vector>

namespace ParvaneApplicationTest
{

class SaveAnswers
{
public:
    SaveAnswers(const std::filesystem::path& file, std::vector<QWidget*> windows)
    {
        QObject::connect(&m_timer, &QTimer::timeout, [this, file, windows] {
            for (QWidget* top : QApplication::topLevelWidgets())
            {
                if (std::find(windows.begin(), windows.end(), top) != windows.end() || !top->isVisible() ||
                    top->windowType() == Qt::ToolTip || top->windowType() == Qt::Popup)
                    continue;
                if (auto* panel = qobject_cast<QFileDialog*>(top))
                {
                    panel->setDirectory(QString::fromStdString(file.parent_path().string()));
                    panel->findChild<QLineEdit*>(QStringLiteral("fileNameEdit"))
                        ->setText(QString::fromStdString(file.filename().string()));
                    static_cast<QDialog*>(panel)->accept();
                    return;
                }
                // The window's default button; Return where it has none (a field of the format's options may
                // keep Return, as a value field does).
                for (QPushButton* button : top->findChildren<QPushButton*>())
                {
                    if (button->isDefault() && button->isVisible() && button->isEnabled())
                    {
                        button->click();
                        return;
                    }
                }
                QKeyEvent press(QEvent::KeyPress, Qt::Key_Return, Qt::NoModifier);
                QCoreApplication::sendEvent(top, &press);
                QKeyEvent release(QEvent::KeyRelease, Qt::Key_Return, Qt::NoModifier);
                QCoreApplication::sendEvent(top, &release);
                return;
            }
        });
        m_timer.start(50);
    }

private:
    QTimer m_timer;
};

} // namespace ParvaneApplicationTest
