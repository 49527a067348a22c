/*
 * Checks how the API answers when its orders database cannot be written or read. One test drives a
 * single server through a run of steps, limiting the file size for some of them, and compares each
 * answer and the health report that follows. The other replaces the database file with bytes that
 * are no database. Both expect 503 for storage trouble, while malformed input still gets 400.
 */
#include "api_server_fixture.h"
#include "support/await_or_fail.h"
#include "support/file_size_limit.h"
#include "support/test_main.h"

#include <QDir>
#include <QFile>
#include <QStandardPaths>
#include <QTest>

#include <optional>

using namespace Qt::Literals::StringLiterals;

namespace {

// No write of the SQLite journal fits: every write fails as on a full disk.
constexpr rlim_t fullDiskRoom = 4096;

const QByteArray healthy = R"({"success":true,"data":{"status":"ok","healthy":true}})";
const QByteArray unhealthy = R"({"success":false,"data":{"status":"error","healthy":false}})";

// The id is inserted without escaping, so it must hold no quotes or backslashes; "A1" gives
// {"order_id":"A1","order":[]}.
QByteArray order(const QByteArray &id) {
    return R"({"order_id":")" + id + R"(","order":[]})";
}

QString ordersDatabasePath() {
    return QDir(QStandardPaths::writableLocation(QStandardPaths::DocumentsLocation))
        .filePath(u"ruk_orders_central/orders.db"_s);
}

} // namespace

class TestStorageFailureAnswers : public QObject {
    Q_OBJECT

private slots:
    void answersStorageFailuresAsUnavailable();
    void reportsUnusableDatabase();
};

void TestStorageFailureAnswers::answersStorageFailuresAsUnavailable() {
    // Steps in order on one server: what the storage failure changes, the wrong input it does not, and
    // the recovery once there is room again.
    struct Step {
        const char *action;
        bool diskFull;
        QByteArray method;
        QByteArray target;
        QByteArray body;
        int status;
        QByteArray error; // empty: a success
        QByteArray health;
    };
    // The order counts: health stays unhealthy through the malformed request and the successful
    // read, and turns healthy once A3 is stored.
    const Step steps[] = {
        {"an order with room on disk", false, "POST", "/api/orders", order("A1"), 201, {}, healthy},
        {"an order on a full disk", true, "POST", "/api/orders", order("A2"), 503,
         "Invalid request: Exception: disk I/O error", unhealthy},
        {"a malformed order on a full disk", true, "POST", "/api/orders", "{\"order_id\":", 400,
         "Invalid request: FormatException: ", unhealthy},
        {"the orders read on a full disk", true, "GET", "/api/orders", {}, 200, {}, unhealthy},
        {"an order once there is room again", false, "POST", "/api/orders", order("A3"), 201, {}, healthy},
    };
    const ApiServerFixture fixture;
    for (const Step &step : steps) {
        std::optional<RawHttpResponse> response;
        std::optional<RawHttpResponse> health;
        {
            // Leaving this block lifts the limit, so health is asked for while it still holds and
            // the answers are kept outside.
            std::optional<FileSizeLimit> full;
            if (step.diskFull)
                full.emplace(fullDiskRoom);
            response = fixture.send(step.method, step.target, step.body);
            health = fixture.send("GET", "/api/health");
        }
        QVERIFY2(response->statusCode == step.status, step.action);
        const Json answer = bodyJson(*response);
        QVERIFY2(answer["success"] == step.error.isEmpty(), step.action);
        // Only the start is compared, as the parser's own text may follow "FormatException: ".
        if (!step.error.isEmpty())
            QVERIFY2(toQString(answer["error"]).startsWith(QString::fromUtf8(step.error)), step.action);
        QVERIFY2(health->statusCode == (step.health == healthy ? 200 : 503), step.action);
        QVERIFY2(health->body == step.health, step.action);
    }
    const Json stored = bodyJson(fixture.send("GET", "/api/orders"))["data"];
    // A1 and A3 remain; the refused A2 must not turn up once there is room again.
    QCOMPARE(stored.size(), std::size_t(2));
}

void TestStorageFailureAnswers::reportsUnusableDatabase() {
    const ApiServerFixture fixture;
    // Closed first, since an open connection could go on using the removed file.
    awaitOrFail(fixture.dbService->close());
    const QString path = ordersDatabasePath();
    QVERIFY(QFile::remove(path));
    {
        // The scope closes the file, so its bytes are written out before the first request.
        QFile garbage(path);
        QVERIFY(garbage.open(QIODevice::WriteOnly));
        garbage.write(QByteArray(8192, 'g'));
    }
    // Here reading fails as well, unlike on the full disk, where the list still came back with
    // 200.
    const RawHttpResponse list = fixture.send("GET", "/api/orders");
    QCOMPARE(list.statusCode, 503);
    const RawHttpResponse posted = fixture.send("POST", "/api/orders", order("B1"));
    QCOMPARE(posted.statusCode, 503);
    QCOMPARE(toQString(bodyJson(posted)["error"]), u"Invalid request: Exception: file is not a database"_s);
    QCOMPARE(fixture.send("GET", "/api/health").body, unhealthy);
}

KORDAL_TEST_MAIN(TestStorageFailureAnswers)
#include "tst_storage_failure_answers.moc"
