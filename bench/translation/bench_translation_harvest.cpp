// One order's misses: a ticket of 12 items, each with a name, three answers, two ingredients, a question
// and a comment, none translated, the UI in English, a 2 000-key Hebrew item file, the loopback HTTPS
// language model answering at once by echo and the queue delay 0 (the queue's own pauses of 500 ms and
// 1 s are real). The card is rebuilt every 100 ms, as a display refreshing would. From the first
// look-up until the queue run has ended: the event loop's longest stall (a 1 ms timer's worst lateness),
// also without the ticks that waited for a card build (each build logs every miss it meets), and when a
// rebuilt card first showed every text in English (the look-ups also try the keys harvesting writes).
#include "arb/arb_document.h"
#include "support/fake_language_model.h"
#include "support/scoped_translation_environment.h"
#include "support/temporary_home.h"
#include "support/temporary_preference_store.h"
#include "support/test_certificates.h"
#include "translation/item_translation_service.h"
#include "translation/translation_environment.h"
#include "translation/translation_paths.h"

#include "event_loop_timing.h"

#include <QCoreApplication>
#include <QDir>
#include <QElapsedTimer>
#include <QFile>
#include <QSslCertificate>
#include <QSslConfiguration>
#include <QTemporaryDir>
#include <QTimer>

#include <algorithm>
#include <cstdio>

using namespace Qt::Literals::StringLiterals;

namespace {

constexpr int items = 12;
constexpr int fileKeys = 2000;

void writeItemFile(const QString &code, int keys) {
    ArbDocument document;
    document.set(u"@@locale"_s, ArbDocumentCodec::jsonText(code));
    for (int i = 0; i < keys; ++i)
        document.set(u"item"_s + QString::number(i),
                     ArbDocumentCodec::jsonText(u"שקשוקה "_s + QString::number(i)));
    QFile file(TranslationPaths::itemFile(code));
    const QByteArray bytes = ArbDocumentCodec::writeIndented(document);
    if (!file.open(QIODevice::WriteOnly) || file.write(bytes) != bytes.size())
        std::fprintf(stderr, "cannot write %s\n", qPrintable(file.fileName()));
}

// How many of the card's texts one build shows in English.
struct CardBuild {
    int english = 0;
};

CardBuild buildCard(ItemTranslationService &service) {
    CardBuild card;
    const QString en = u"en"_s;
    const auto count = [&card](const QString &shown) { card.english += shown.startsWith(u"EN:"_s); };
    for (int i = 0; i < items; ++i) {
        const QString n = QString::number(i);
        count(service.getItemTranslation(u"item_pos"_s + n, u"מנה מיוחדת "_s + n, en));
        count(service.getQuestionTranslation(u"בחירה "_s + n, en));
        for (int j = 0; j < 3; ++j) {
            const QString m = n + u'_' + QString::number(j);
            count(service.getSubItemTranslation(u"answer"_s + m, u"תוספת "_s + m, en));
        }
        for (int j = 0; j < 2; ++j) {
            const QString m = n + u'_' + QString::number(j);
            count(service.getIngredientTranslation(u"ing"_s + m, u"רכיב "_s + m, en));
        }
        count(service.getCommentTranslation(u"בלי בצל בבקשה "_s + n, en));
    }
    return card;
}

} // namespace

int main(int argc, char *argv[]) {
    TemporaryHome home;
    QCoreApplication app(argc, argv);
    QCoreApplication::setApplicationName(u"Kordal"_s);
    qInstallMessageHandler([](QtMsgType, const QMessageLogContext &, const QString &) {});
    QTemporaryDir folder;
    QDir::setCurrent(folder.path());
    QDir().mkpath(TranslationPaths::itemsFolder());
    for (const QString &code : TranslationPaths::languageCodes())
        writeItemFile(code, fileKeys);

    TestCertificates certificates;
    if (!certificates.generate()) {
        std::printf("no loopback HTTPS peer: %s\n", qPrintable(certificates.error()));
        return 1;
    }
    FakeLanguageModel model(certificates.serverConfiguration());
    if (!model.listen())
        return 1;
    model.setEchoMode(true);
    ScopedTranslationEnvironment environment;
    environment.useLanguageModel(model.baseUrl());
    // The test authority as the process's one trust anchor, so a handshake costs what it costs in
    // production (the tests' extra anchors copy the whole system store into every connection).
    QSslConfiguration tls = QSslConfiguration::defaultConfiguration();
    tls.setCaCertificates(QSslCertificate::fromData(certificates.authorityA(), QSsl::Pem));
    QSslConfiguration::setDefaultConfiguration(tls);
    environment.environment().queueDelay = std::chrono::milliseconds(0);
    environment.environment().wait = TranslationEnvironment::production().wait;
    TemporaryPreferenceStore preferences;
    finish(preferences.store().setCredential(u"openai_api_key"_s, u"sk-bench"_s));

    ItemTranslationService service;
    finish(service.initialize());

    QElapsedTimer clock;
    clock.start();
    qint64 last = clock.nsecsElapsed();
    qint64 worst = 0;
    // The same without the ticks that waited for a card build: what the harvesting itself holds up.
    qint64 worstBesideBuilds = 0;
    bool built = true;
    QTimer ticker;
    ticker.setTimerType(Qt::PreciseTimer);
    QObject::connect(&ticker, &QTimer::timeout, [&] {
        const qint64 now = clock.nsecsElapsed();
        worst = std::max(worst, now - last - 1'000'000);
        if (!built)
            worstBesideBuilds = std::max(worstBesideBuilds, now - last - 1'000'000);
        built = false;
        last = now;
    });
    ticker.start(1);

    const qint64 started = clock.nsecsElapsed();
    CardBuild first = buildCard(service);
    const double firstBuildMs = double(clock.nsecsElapsed() - started) / 1e6;
    double englishShownMs = -1;
    CardBuild latest = first;
    double longestRebuildMs = 0;
    QTimer rebuild;
    QObject::connect(&rebuild, &QTimer::timeout, [&] {
        QElapsedTimer build;
        build.start();
        latest = buildCard(service);
        built = true;
        longestRebuildMs = std::max(longestRebuildMs, double(build.nsecsElapsed()) / 1e6);
        if (englishShownMs < 0 && latest.english == items * 8)
            englishShownMs = double(clock.nsecsElapsed() - started) / 1e6;
    });
    rebuild.start(100);
    const ItemTranslationState &state = ItemTranslationService::sharedState();
    bool ran = false;
    // Until the queue has run and the card shows what the files now hold.
    while (!(ran && !state.queueRunning && state.pendingTranslations.isEmpty() && englishShownMs >= 0) &&
           clock.elapsed() < 60'000) {
        QCoreApplication::processEvents(QEventLoop::WaitForMoreEvents);
        ran = ran || state.queueRunning;
    }
    const double endedMs = double(clock.nsecsElapsed() - started) / 1e6;
    ticker.stop();
    rebuild.stop();

    const int texts = items * 8;
    std::printf("Harvesting one order's misses (%d texts in %d items, %d-key item files, UI English):\n",
                texts, items, fileKeys);
    std::printf("  first card build (every look-up a miss, logged)   %8.2f ms\n", firstBuildMs);
    std::printf("  longest rebuild of the card meanwhile             %8.2f ms\n", longestRebuildMs);
    std::printf("  rebuilt card shows every text in English          %8.1f ms after the first look-up\n",
                englishShownMs);
    std::printf("  queue run ended                                   %8.1f ms (%lld requests)\n", endedMs,
                static_cast<long long>(model.requests().size()));
    std::printf(
        "  longest event-loop stall meanwhile                %8.2f ms (%.2f ms beside the card builds)\n",
        double(worst) / 1e6, double(worstBesideBuilds) / 1e6);
    std::printf("  texts in English at the end: %d of %d\n", latest.english, texts);
    return englishShownMs < 0 ? 1 : 0;
}
