#pragma once

#include <QString>

// <Documents>/pos_import/routing: the folder of the point-of-sale imports, that is the item catalogue,
// the printers list and the fallback routes file.
class RoutingFolder {
public:
    // The path of a file in the folder. Throws KordalError when the Documents folder is unknown.
    static QString filePath(const QString &fileName);
    // The same, after creating the folder with its missing parents; throws KordalError when that fails.
    static QString createdFilePath(const QString &fileName);
};
