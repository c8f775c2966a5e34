#include "Zelk_UI_Qt/QtHelpers.h"

#include <QFontMetricsF>
#include <QImage>
#include <QPalette>
#include <QWidget>

#include "Zelk_UI_Qt/QtApplicationSetup.h"

#include <QAbstractScrollArea>
#include <QCoreApplication>
#include <QDragEnterEvent>
#include <QEvent>
#include <QMimeData>
#include <QUrl>

namespace Zelk::QtPlatform
{

std::vector<std::wstring> dragged_paths(const QMimeData* data)
{
    std::vector<std::wstring> paths;
    if (!data || !data->hasUrls())
        return paths;
    // Only a file of this machine by its absolute path: a URL naming another host or a relative path (which
    // would be taken from the program's working folder) is left out.
    for (const QUrl& url : data->urls())
    {
        if (!url.isLocalFile() || !(url.host().isEmpty() || url.host() == QLatin1String("localhost")))
            continue;
        const std::wstring path = url.path(QUrl::FullyDecoded).toStdWString();
        if (!path.empty() && path.front() == L'/' && path.find(L'\0') == std::wstring::npos)
            paths.push_back(path);
    }
    return paths;
}

void answer_file_drag_enter(QDragEnterEvent& event, const std::function<bool(const std::vector<std::wstring>&)>& accept)
{
    bool accepted = false;
    if ((event.possibleActions() & Qt::CopyAction) && event.mimeData()->hasUrls())
        EventGuard::guard([&] { accepted = accept(dragged_paths(event.mimeData())); });
    if (accepted)
    {
        event.setDropAction(Qt::CopyAction);
        event.accept();
    }
    else
    {
        event.ignore();
    }
}

void answer_file_drag_move(QDragMoveEvent& event, bool has_accepted_files)
{
    if (has_accepted_files)
    {
        event.setDropAction(Qt::CopyAction);
        event.accept();
    }
    else
    {
        event.ignore();
    }
}

// Where Qt draws the baseline of a line of text in the probe, measured: the row under the lowest
// dark row of an "H" it draws (the placement of text depends on the style and on Qt's version).
// Columns before left (a frame) are not looked at.
double measured_text_baseline(QWidget& probe, const QWidget& like, int left)
{
    probe.setFont(like.font());
    probe.resize(like.size());
    QPalette palette = like.palette();
    for (QPalette::ColorRole role : {QPalette::Text, QPalette::WindowText})
        palette.setColor(role, Qt::black);
    for (QPalette::ColorRole role : {QPalette::Base, QPalette::Window})
        palette.setColor(role, Qt::white);
    probe.setPalette(palette);
    // Laid out as a shown widget is, without appearing anywhere.
    probe.setAttribute(Qt::WA_DontShowOnScreen);
    probe.show();
    QImage image(probe.size(), QImage::Format_RGB32);
    image.fill(Qt::white);
    probe.render(&image);
    const int right = std::min(image.width() - 3, 40);
    for (int y = image.height() - 3; y >= 2; --y)
        for (int x = left; x <= right; ++x)
            if (qGray(image.pixel(x, y)) < 96)
                return y + 1;
    return QFontMetricsF(like.font()).ascent();
}

void settle_scroll_area(QAbstractScrollArea* area)
{
    if (!area)
        return;
    for (int pass = 0; pass < 2; ++pass)
    {
        QEvent request(QEvent::LayoutRequest);
        QCoreApplication::sendEvent(area, &request);
    }
}

} // namespace Zelk::QtPlatform
