// The preview's context menu offscreen: the view commands of the main menu in their state of the moment (Paste
// Image by the clipboard), the Preview Size submenu, and the chosen command run as from the main menu.
#include "Application/Browser/BrowserWindowFixture.h"

#include "Application/Documents/Model/Document.h"
#include "Application/Documents/Views/DocumentView.h"
#include "Application/Documents/Views/DocumentsViewControl.h"

#include "Controls/ChildControl.h"
#include "Controls/Preview/FilterPreview.h"
#include "Controls/Widgets/PushButton.h"

#include <QAction>
#include <QApplication>
#include <QClipboard>
#include <QMenu>
#include <QTimer>

#include <string>
#include <utility>
#include <vector>

namespace
{

using namespace ParvaneApplicationTest;

TEST_F(BrowserWindowTest, ThePreviewsContextMenuOffersTheViewCommandsAndRunsTheChosenOne)
{
    // The filter's row is chosen: its picture's commands are offered.
    choose_first_gradient();
    if (HasFatalFailure())
        return;
    QApplication::clipboard()->clear();
    PVN::DocumentView* view = window->get_documents_view().find_view(window->get_active_document());
    ASSERT_NE(view, nullptr);
    Controls::FilterPreview& preview = *view->get_preview();
    auto* original = find_control<Controls::CheckBox>(window->get_form(), L"Show Original");
    ASSERT_NE(original, nullptr);
    ASSERT_FALSE(original->is_checked());

    std::vector<std::pair<std::wstring, bool>> offered;
    std::vector<std::wstring> sizes;
    QTimer::singleShot(50, [&] {
        auto* menu = qobject_cast<QMenu*>(QApplication::activePopupWidget());
        if (menu == nullptr)
            return;
        for (QAction* action : menu->actions())
        {
            if (action->isSeparator())
                continue;
            offered.emplace_back(action->text().toStdWString(), action->isEnabled());
            if (action->menu() != nullptr)
                for (QAction* inner : action->menu()->actions())
                    if (!inner->isSeparator())
                        sizes.push_back(inner->text().toStdWString());
        }
        for (QAction* action : menu->actions())
            if (action->text() == QStringLiteral("Show Original"))
                action->trigger();
        menu->close();
    });
    // From the keyboard: the menu opens over the middle of the preview.
    Controls::ContextMenuEventArgs request(&preview, {-1, -1});
    preview.m_context_menu_event.raise(request);

    const bool zoomed = preview.get_zoom_factor() != 1;
    // Show Border is offered for a seamless render only.
    const bool seamless = window->get_active_document()->get_rendering_manager()->get_settings(true).seamless;
    const std::vector<std::pair<std::wstring, bool>> expected = {
        {L"Copy Image", true},      {L"Paste Image", false},    {L"Zoom In", true},
        {L"Zoom Out", true},        {L"Actual Pixels", zoomed}, {L"Zoom to Fit", true},
        {L"Show Border", seamless}, {L"Show Original", true},   {L"Preview Size", true},
    };
    ASSERT_EQ(offered.size(), expected.size());
    for (std::size_t index = 0; index < expected.size(); ++index)
    {
        EXPECT_EQ(offered[index].first, expected[index].first) << index;
        // The zooms follow the preview's own limits: only their names are fixed here.
        if (expected[index].first.rfind(L"Zoom", 0) != 0)
        {
            EXPECT_EQ(offered[index].second, expected[index].second) << Zelk::Strings::to_utf8(expected[index].first);
        }
    }
    EXPECT_EQ(sizes, (std::vector<std::wstring>{L"Actual", L"Reduced", L"Hide Notice"}));
    // The chosen command ran as from the main menu.
    EXPECT_TRUE(original->is_checked());
    EXPECT_EQ(preview.get_view_mode(), Controls::FilterPreview::VIEW_SOURCE);
}

// A preview that holds no image offers none of the zoom commands.
TEST_F(BrowserWindowTest, ThePreviewsContextMenuOffersNoZoomWithoutAnImage)
{
    PVN::DocumentView* view = window->get_documents_view().find_view(window->get_active_document());
    ASSERT_NE(view, nullptr);
    Controls::FilterPreview& preview = *view->get_preview();
    preview.set_zoom(2);
    preview.set_interactive(false);
    std::vector<std::pair<std::wstring, bool>> zooms;
    QTimer::singleShot(50, [&] {
        auto* menu = qobject_cast<QMenu*>(QApplication::activePopupWidget());
        if (menu == nullptr)
            return;
        for (QAction* action : menu->actions())
            if (action->text().startsWith(QStringLiteral("Zoom")) || action->text() == QStringLiteral("Actual Pixels"))
                zooms.emplace_back(action->text().toStdWString(), action->isEnabled());
        menu->close();
    });
    Controls::ContextMenuEventArgs request(&preview, {-1, -1});
    preview.m_context_menu_event.raise(request);
    preview.set_interactive(true);
    EXPECT_EQ(zooms,
              (std::vector<std::pair<std::wstring, bool>>{
                  {L"Zoom In", false}, {L"Zoom Out", false}, {L"Actual Pixels", false}, {L"Zoom to Fit", false}}));
}

} // namespace
