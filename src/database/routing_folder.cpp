/*
 * Builds paths inside the import folder under Documents, creating the folder only when
 * createdFilePath is asked.
 */
#include "routing_folder.h"

#include "utils/kordal_error.h"
#include "utils/paths.h"

#include <QDir>

using namespace Qt::Literals::StringLiterals;

namespace {

QString folderPath() {
    const QString documents = Paths::documents();
    if (documents.isEmpty())
        throw KordalError(u"The Documents folder is unknown"_s);
    return Paths::join(documents, {u"pos_import"_s, u"routing"_s});
}

} // namespace

QString RoutingFolder::filePath(const QString &fileName) {
    return Paths::join(folderPath(), {fileName});
}

QString RoutingFolder::createdFilePath(const QString &fileName) {
    const QString folder = folderPath();
    // mkpath also succeeds when the folder already exists, so repeated calls do no harm.
    if (!QDir().mkpath(folder))
        throw KordalError(u"Could not create the folder "_s + folder);
    return Paths::join(folder, {fileName});
}
