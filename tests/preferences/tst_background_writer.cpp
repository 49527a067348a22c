#include "preferences/background_writer.h"
#include "support/console_capture.h"
#include "support/test_main.h"
#include "utils/kordal_error.h"

#include <QFile>
#include <QSaveFile>
#include <QTemporaryDir>
#include <QTest>

#include <algorithm>
#include <memory>
#include <mutex>
#include <vector>

using namespace Qt::Literals::StringLiterals;

namespace {

// What the jobs of one test did, in the order they ran; jobs run on the writer's thread.
class JobRecord {
public:
    void ran(int job) {
        const std::lock_guard lock(_mutex);
        _jobs.push_back(job);
    }
    std::vector<int> jobs() const {
        const std::lock_guard lock(_mutex);
        return _jobs;
    }

private:
    mutable std::mutex _mutex;
    std::vector<int> _jobs;
};

// A job with real work in it (an atomic file write), so that jobs are handed over while one runs.
BackgroundWriter::Job writingJob(int number, const QString &path, JobRecord &record) {
    return [number, path, &record] {
        QSaveFile file(path);
        if (!file.open(QIODevice::WriteOnly) || file.write(QByteArray::number(number)) < 0 || !file.commit())
            throw KordalError(u"Could not write "_s + path);
        record.ran(number);
    };
}

// A job that fails its first `failures` runs with the message "failed <number>".
BackgroundWriter::Job failingJob(int number, int failures, JobRecord &record) {
    auto runs = std::make_shared<int>(0);
    return [number, failures, runs, &record] {
        record.ran(number);
        if ((*runs)++ < failures)
            throw KordalError(u"failed %1"_s.arg(number));
    };
}

} // namespace

class TestBackgroundWriter : public QObject {
    Q_OBJECT

private slots:
    void runsJobsInOrderUpToTheNewest();
    void runsWhatIsPendingWhenDestroyed();
    void runsFailedJobAgainAtNextFlush();
    void dropsFailedJobReplacedByNewerOne();
};

void TestBackgroundWriter::runsJobsInOrderUpToTheNewest() {
    const QTemporaryDir folder;
    const QString path = folder.filePath(u"file"_s);
    JobRecord record;
    BackgroundWriter writer(u"Writer"_s);
    constexpr int jobs = 500;
    for (int number = 1; number <= jobs; ++number)
        writer.post(writingJob(number, path, record));
    writer.flush();

    const std::vector<int> ran = record.jobs();
    QVERIFY(!ran.empty());
    QCOMPARE(ran.back(), jobs);
    QVERIFY(std::is_sorted(ran.begin(), ran.end()) &&
            std::adjacent_find(ran.begin(), ran.end()) == ran.end());
    QFile file(path);
    QVERIFY(file.open(QIODevice::ReadOnly));
    QCOMPARE(file.readAll(), QByteArray::number(jobs));
}

void TestBackgroundWriter::runsWhatIsPendingWhenDestroyed() {
    const QTemporaryDir folder;
    JobRecord record;
    {
        BackgroundWriter writer(u"Writer"_s);
        writer.post(writingJob(1, folder.filePath(u"file"_s), record));
    }
    QCOMPARE(record.jobs(), std::vector<int>{1});
}

// Whether the job fails before flush() begins or while it waits is up to the writer's thread; either
// way the flush runs it once more.
void TestBackgroundWriter::runsFailedJobAgainAtNextFlush() {
    ConsoleCapture console;
    JobRecord record;
    BackgroundWriter writer(u"Writer"_s);
    writer.post(failingJob(1, 2, record));
    writer.flush();
    QCOMPARE(record.jobs(), std::vector<int>({1, 1}));
    QCOMPARE(console.lines(), QStringList({u"Writer: failed 1"_s, u"Writer: failed 1"_s}));

    writer.flush();
    QCOMPARE(record.jobs(), std::vector<int>({1, 1, 1}));
    // Once it succeeded, it is not run again.
    writer.flush();
    QCOMPARE(record.jobs(), std::vector<int>({1, 1, 1}));
    QCOMPARE(console.lines().size(), 2);
}

void TestBackgroundWriter::dropsFailedJobReplacedByNewerOne() {
    const ConsoleCapture console;
    JobRecord record;
    BackgroundWriter writer(u"Writer"_s);
    writer.post(failingJob(1, 2, record));
    writer.flush();
    writer.post(failingJob(2, 0, record));
    writer.flush();
    writer.flush();
    QCOMPARE(record.jobs(), std::vector<int>({1, 1, 2}));
}

KORDAL_TEST_MAIN(TestBackgroundWriter)
#include "tst_background_writer.moc"
