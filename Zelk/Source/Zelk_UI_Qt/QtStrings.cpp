/*
 * Collects the local files among a drag's URLs as wide strings; null data or no URLs gives an
 * empty list.
 */
#include "Zelk_UI_Qt/QtStrings.h"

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

}  // namespace Zelk::QtPlatform
