/*
 * Answers a file panel's requests for icons and type names from an entry's kind and name. Icons
 * end in the style's stock ones, and a regular file's type name comes from the MIME database.
 */
#include "Zelk_UI_Qt/FileIconsByName.h"

#include <QFileInfo>
#include <QMimeType>

namespace Zelk::QtPlatform
{

FileIconsByName::FileIconsByName()
{
    setOptions(DontUseCustomDirectoryIcons);
}

QIcon FileIconsByName::icon(IconType type) const
{
    return QFileIconProvider::icon(type);
}

QIcon FileIconsByName::icon(const QFileInfo& info) const
{
    // A root is a folder too, so it is tested first.
    if (info.isRoot())
        return icon(Drive);
    return icon(info.isDir() ? Folder : File);
}

QString FileIconsByName::type(const QFileInfo& info) const
{
    if (info.isRoot())
        return QStringLiteral("Drive");
    if (info.isDir())
        return QStringLiteral("Folder");
    if (info.isFile())
    {
        // The types whose patterns the name matches, the best first: the name alone, no byte of the file.
        const QList<QMimeType> types = m_types.mimeTypesForFileName(info.fileName());
        if (types.isEmpty() || types.front().isDefault())
            return QStringLiteral("File");
        const QString comment = types.front().comment();
        return comment.isEmpty() ? types.front().name() : comment;
    }
    // isDir and isFile follow links, so a link to a folder or a regular file has been answered
    // above.
    if (info.isSymLink())
        return QStringLiteral("Shortcut");
    return QStringLiteral("Special File");
}

} // namespace Zelk::QtPlatform
