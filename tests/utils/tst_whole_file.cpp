/*
 * Checks that writeWholeFile either replaces a file completely or leaves the old one as it was and
 * throws. Each row writes content of a given size into a temporary folder while a FileSizeLimit
 * plays the part of a full disk. Afterwards the test looks at three things: the file's content,
 * the error message and whether any extra file was left in the folder.
 */
#include "support/file_size_limit.h"
#include "support/test_main.h"
#include "utils/kordal_error.h"
#include "utils/whole_file.h"

#include <QDir>
#include <QFile>
#include <QTemporaryDir>
#include <QTest>

using namespace Qt::Literals::StringLiterals;

namespace {

constexpr rlim_t diskRoom = 64 * 1024;
const QByteArray oldContent = "{\"kept\": true}\n";

// Gives empty content for a missing file as well, which is what the missing-folder row expects.
QByteArray contentOf(const QString &path) {
    QFile file(path);
    return file.open(QIODevice::ReadOnly) ? file.readAll() : QByteArray();
}

} // namespace

class TestWholeFile : public QObject {
    Q_OBJECT

private slots:
    void replacesTheFileOnlyWhenAllIsWritten_data();
    void replacesTheFileOnlyWhenAllIsWritten();
};

void TestWholeFile::replacesTheFileOnlyWhenAllIsWritten_data() {
    QTest::addColumn<qsizetype>("size");
    QTest::addColumn<QString>("folder");
    QTest::addColumn<bool>("written");
    QTest::addColumn<QString>("failure");

    QTest::newRow("content that fits") << qsizetype(1000) << u"."_s << true << QString();
    // The content fills Qt's buffer, so only the flush meets the full disk.
    QTest::newRow("content past the room on disk, short")
        << qsizetype(diskRoom + 1) << u"."_s << false << u"Could not write "_s;
    QTest::newRow("content past the room on disk, long")
        << qsizetype(4 * diskRoom) << u"."_s << false << u"Could not write "_s;
    QTest::newRow("missing folder") << qsizetype(10) << u"missing"_s << false << u"Could not write "_s;
}

void TestWholeFile::replacesTheFileOnlyWhenAllIsWritten() {
    QFETCH(qsizetype, size);
    QFETCH(QString, folder);
    QFETCH(bool, written);
    QFETCH(QString, failure);

    QTemporaryDir dir;
    const QString path = QDir(dir.filePath(folder)).filePath(u"file.json"_s);
    // The old content has to be written before the limit is set. With the missing folder this call
    // would throw outside the try block below.
    if (folder == u"."_s)
        writeWholeFile(path, oldContent);
    const QByteArray content(size, 'x');
    QString error;
    {
        // Lives only for this block, so the limit covers the write under test and nothing else.
        const FileSizeLimit full(diskRoom);
        try {
            writeWholeFile(path, content);
        } catch (const KordalError &caught) {
            error = caught.message();
        }
    }
    // Three outcomes: the new content after success, the old content after a failed write, and
    // nothing where the folder does not exist.
    QCOMPARE(contentOf(path), written ? content : (folder == u"."_s ? oldContent : QByteArray()));
    // The message must name the path and go on with a reason after the colon; the reason's wording
    // is left open.
    QVERIFY2(written ? error.isEmpty() : error.startsWith(failure + path + u": "_s), qPrintable(error));
    // Nothing is left beside the file.
    QCOMPARE(QDir(dir.path()).entryList(QDir::Files | QDir::Hidden),
             folder == u"."_s ? QStringList{u"file.json"_s} : QStringList());
}

KORDAL_TEST_MAIN(TestWholeFile)
#include "tst_whole_file.moc"
