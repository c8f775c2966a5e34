// The icons and type names a file panel lists, found from each entry's name and its file system entry alone.
// Qt's own provider reads a file's first bytes to find its type, on the user-interface thread (the panel's model
// asks as each listing arrives): a FIFO, a device or a file of /proc such as /proc/kmsg can block that read for
// ever and with it the whole program. This one never opens a listed file.
#pragma once

#include <QFileIconProvider>
#include <QMimeDatabase>

namespace Zelk::QtPlatform
{

class FileIconsByName : public QFileIconProvider
{
public:
    FileIconsByName();

    // The style's drive, folder or file icon.
    QIcon icon(IconType type) const override;
    QIcon icon(const QFileInfo& info) const override;
    // "Drive", "Folder", for a regular file the description of the type its name matches ("PNG image"), or
    // "File" when the name matches none; "Shortcut" for a link to nothing, "Special File" for the others
    // (FIFOs, devices, sockets).
    QString type(const QFileInfo& info) const override;

private:
    QMimeDatabase m_types;
};

} // namespace Zelk::QtPlatform
