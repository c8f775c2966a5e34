// A file manager's drag for sessions: a small window titled "Drag Source"; a press in it drags the files named on
// the command line as text/uri-list (copy), and the program ends after the drop, printing "drop accepted" or
// "drop ignored".
#include <QApplication>
#include <QDrag>
#include <QFileInfo>
#include <QMimeData>
#include <QMouseEvent>
#include <QUrl>
#include <QWidget>

#include <cstdio>

namespace
{

class DragSource : public QWidget
{
public:
    explicit DragSource(QList<QUrl> urls) : m_urls(std::move(urls))
    {
        setWindowTitle(QStringLiteral("Drag Source"));
        resize(160, 120);
    }

protected:
    void mousePressEvent(QMouseEvent* event) override
    {
        if (event->button() != Qt::LeftButton)
            return;
        auto* drag = new QDrag(this);
        auto* data = new QMimeData;
        data->setUrls(m_urls);
        drag->setMimeData(data);
        const Qt::DropAction action = drag->exec(Qt::CopyAction);
        std::printf(action == Qt::IgnoreAction ? "drop ignored\n" : "drop accepted\n");
        std::fflush(stdout);
        QApplication::quit();
    }

private:
    QList<QUrl> m_urls;
};

} // namespace

int main(int argc, char** argv)
{
    QApplication application(argc, argv);
    QList<QUrl> urls;
    for (int index = 1; index < argc; ++index)
        urls.append(QUrl::fromLocalFile(QFileInfo(QString::fromLocal8Bit(argv[index])).absoluteFilePath()));
    if (urls.isEmpty())
    {
        std::fprintf(stderr, "usage: %s <file> ...\n", argv[0]);
        return 2;
    }
    DragSource window(urls);
    window.show();
    return application.exec();
}
