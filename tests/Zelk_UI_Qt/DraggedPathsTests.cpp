// The files a drop from another program names: only absolute paths of this machine's files are taken.
#include "support/QtTestApplication.h"

#include "Zelk_UI_Qt/QtHelpers.h"

#include <QMimeData>

#include <gtest/gtest.h>

namespace
{

TEST(DraggedPaths, OnlyAbsolutePathsOfThisMachinesFilesAreTaken)
{
    ZelkQtTests::application();
    const struct
    {
        const char* list;
        std::vector<std::wstring> paths;
    } rows[] = {
        {"file:///home/anna/a.png\r\nfile:///tmp/My%20Filter.pvxml\r\n",
         {L"/home/anna/a.png", L"/tmp/My Filter.pvxml"}},
        {"file://localhost/tmp/b.png\r\n", {L"/tmp/b.png"}},
        // Another host's file, a path taken from the working folder, a page.
        {"file://host/share/x.png\r\nfile:relative.png\r\nhttps://example.invalid/a.png\r\n", {}},
        {"# a comment\r\nfile:/abs.png\r\n", {L"/abs.png"}},
        // A zero character would end the path early where it is handed on.
        {"file:///a%00b\r\nfile:///c\r\n", {L"/c"}},
    };
    for (const auto& row : rows)
    {
        QMimeData data;
        data.setData(QStringLiteral("text/uri-list"), QByteArray(row.list));
        EXPECT_EQ(Zelk::QtPlatform::dragged_paths(&data), row.paths) << row.list;
    }
}

} // namespace
