// The system clipboard for sessions, which have no clipboard tool of the desktop:
//   parvane_clipboard_tool put <type> <file>   offers the file's bytes as the type and keeps the clipboard until
//                                               another program takes it over (or the tool is ended);
//   parvane_clipboard_tool get <type> <file>   writes what the clipboard holds as the type into the file and
//                                               prints the types on offer, one a line.
// Ends with 0 when done, 1 when the clipboard holds nothing of the type, 2 on a wrong call.
#include <QByteArray>
#include <QClipboard>
#include <QFile>
#include <QGuiApplication>
#include <QMimeData>

#include <cstdio>
#include <cstring>

int main(int argc, char** argv)
{
    if (argc != 4 || (std::strcmp(argv[1], "put") != 0 && std::strcmp(argv[1], "get") != 0))
    {
        std::fprintf(stderr, "usage: %s put|get <type> <file>\n", argv[0]);
        return 2;
    }
    QGuiApplication application(argc, argv);
    const QString type = QString::fromUtf8(argv[2]);
    QFile file(QString::fromUtf8(argv[3]));
    QClipboard* clipboard = QGuiApplication::clipboard();
    if (std::strcmp(argv[1], "put") == 0)
    {
        if (!file.open(QIODevice::ReadOnly))
        {
            std::fprintf(stderr, "cannot read %s\n", argv[3]);
            return 2;
        }
        auto* data = new QMimeData;
        data->setData(type, file.readAll());
        clipboard->setMimeData(data);
        // Another owner of the clipboard ends the offer.
        QObject::connect(clipboard, &QClipboard::dataChanged, &application, [&] {
            if (!clipboard->ownsClipboard())
                application.quit();
        });
        std::printf("clipboard offered\n");
        std::fflush(stdout);
        return application.exec();
    }
    const QMimeData* data = clipboard->mimeData();
    if (data == nullptr)
        return 1;
    for (const QString& format : data->formats())
        std::printf("type %s\n", format.toUtf8().constData());
    std::fflush(stdout);
    if (!data->hasFormat(type))
        return 1;
    const QByteArray bytes = data->data(type);
    if (!file.open(QIODevice::WriteOnly) || file.write(bytes) != bytes.size())
    {
        std::fprintf(stderr, "cannot write %s\n", argv[3]);
        return 2;
    }
    return 0;
}
