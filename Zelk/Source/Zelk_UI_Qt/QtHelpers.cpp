#include "Zelk_UI_Qt/QtHelpers.h"

#include "Zelk_UI_Qt/QtApplicationSetup.h"

#include <QAbstractScrollArea>
#include <QCoreApplication>
#include <QDragEnterEvent>
#include <QEvent>
#include <QMimeData>
#include <QUrl>

namespace Zelk::QtPlatform {

std::vector<std::wstring> dragged_paths(const QMimeData* data)
{
    std::vector<std::wstring> paths;
    if (!data || !data->hasUrls())
        return paths;
    for (const QUrl& url : data->urls())
        if (url.isLocalFile())
            paths.push_back(url.toLocalFile().toStdWString());
    return paths;
}

void answer_file_drag_enter(QDragEnterEvent& event, const std::function<bool(const std::vector<std::wstring>&)>& accept)
{
    bool accepted = false;
    if ((event.possibleActions() & Qt::CopyAction) && event.mimeData()->hasUrls())
        EventGuard::guard([&] { accepted = accept(dragged_paths(event.mimeData())); });
    if (accepted) {
        event.setDropAction(Qt::CopyAction);
        event.accept();
    } else {
        event.ignore();
    }
}

void answer_file_drag_move(QDragMoveEvent& event, bool has_accepted_files)
{
    if (has_accepted_files) {
        event.setDropAction(Qt::CopyAction);
        event.accept();
    } else {
        event.ignore();
    }
}

void settle_scroll_area(QAbstractScrollArea* area)
{
    if (!area)
        return;
    for (int pass = 0; pass < 2; ++pass) {
        QEvent request(QEvent::LayoutRequest);
        QCoreApplication::sendEvent(area, &request);
    }
}

}  // namespace Zelk::QtPlatform
