// The export dialog answered as a user answers it while it runs: all tabs (when it offers several), every row,
// Export...; then the folder given, in the folder panel.
#pragma once

#include "Application/Browser/BrowserWindowFixture.h"
#include "Application/DialogTestSupport.h"

#include "Controls/Form.h"
#include "Controls/Widgets/ComboBox.h"
#include "Controls/Widgets/PushButton.h"

#include <QApplication>
#include <QFileDialog>
#include <QLineEdit>
#include <QTimer>

#include <filesystem>

namespace ParvaneApplicationTest
{

class ExportAnswers
{
public:
    ExportAnswers(const std::filesystem::path& folder, Zelk::OS::Environment& environment)
    {
        QObject::connect(&m_timer, &QTimer::timeout, [this, folder, &environment] {
            for (QWidget* top : QApplication::topLevelWidgets())
                if (auto* panel = qobject_cast<QFileDialog*>(top); panel != nullptr && panel->isVisible())
                {
                    // A folder panel takes the folder it shows.
                    panel->setDirectory(QString::fromStdString(folder.string()));
                    panel->findChild<QLineEdit*>(QStringLiteral("fileNameEdit"))->clear();
                    static_cast<QDialog*>(panel)->accept();
                    return;
                }
            Controls::Form* form = Controls::Form::get_running_form(environment);
            if (m_exported || form == nullptr || form->get_text() != L"Export")
                return;
            m_exported = true;
            auto* tabs = find_control<Controls::ComboBox>(*form);
            ASSERT_NE(tabs, nullptr);
            if (tabs->get_item_text(0) == L"All tabs")
                tabs->set_selected_index(0);
            auto* all = find_control<Controls::PushButton>(*form, L"All");
            auto* start = find_control<Controls::PushButton>(*form, L"Export...");
            ASSERT_NE(all, nullptr);
            ASSERT_NE(start, nullptr);
            click_native(*all);
            // The click runs the folder panel inside it: from a pass of its own, so that this timer answers it.
            QTimer::singleShot(0, [start] { click_native(*start); });
        });
        m_timer.start(50);
    }

private:
    QTimer m_timer;
    bool m_exported = false;
};

} // namespace ParvaneApplicationTest
