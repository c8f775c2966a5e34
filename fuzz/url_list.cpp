// Fuzz target: the list of dragged files that another program drops ("text/uri-list"). Every path taken from it
// is an absolute local path without a zero character; anything else in the list is left out.
#include <cstddef>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <string>

#include <QByteArray>
#include <QCoreApplication>
#include <QMimeData>

#include "Zelk_UI_Qt/QtHelpers.h"

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size)
{
    static int argc = 1;
    static char name[] = "fuzz_url_list";
    static char* argv[] = {name, nullptr};
    static QCoreApplication* const application = new QCoreApplication(argc, argv);
    (void)application;
    QMimeData mime;
    mime.setData(QStringLiteral("text/uri-list"),
                 QByteArray(reinterpret_cast<const char*>(data), static_cast<qsizetype>(size)));
    for (const std::wstring& path : Zelk::QtPlatform::dragged_paths(&mime))
    {
        if (path.empty() || path.front() != L'/' || path.find(L'\0') != std::wstring::npos)
        {
            std::fprintf(stderr, "url_list: a dropped path that is not an absolute local path\n");
            std::abort();
        }
    }
    return 0;
}
