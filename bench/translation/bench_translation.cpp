// The translation files and the display-time look-ups: ns per look-up of each kind with 20 000 keys per
// language loaded (hits in English, misses in Hebrew); for a 10 000-key item file the read, the two
// writers with their atomic replace (and the part of it that is the disk sync), the load of the three
// files into the cache, the event loop's longest stall while they reload, and the caches' memory.
#include "arb/arb_document.h"
#include "translation/item_translation_service.h"
#include "translation/translation_file_store.h"
#include "translation/translation_paths.h"
#include "utils/console.h"

#include "event_loop_timing.h"

#include <QCoreApplication>
#include <QCoroTask>
#include <QDir>
#include <QElapsedTimer>
#include <QFile>
#include <QTemporaryDir>
#include <QTimer>

#include <cstdio>
#include <functional>

using namespace Qt::Literals::StringLiterals;

namespace {

const QString commentText = u"בלי בצל מספר %1"_s;

// Item, sub-item, question and comment entries, count of each kind.
ArbDocument itemDocument(const QString &code, int count, bool translated) {
    ArbDocument document;
    document.set(u"@@locale"_s, ArbDocumentCodec::jsonText(code));
    const QString suffix = translated ? u" (%1)"_s.arg(code) : QString();
    for (int i = 0; i < count; ++i) {
        const QString n = QString::number(i);
        document.set(u"item"_s + n, ArbDocumentCodec::jsonText(u"שקשוקה ביתית "_s + n + suffix));
        document.set(u"subitem_extra_"_s + n, ArbDocumentCodec::jsonText(u"תוספת "_s + n + suffix));
        document.set(u"item_Size_"_s + n, ArbDocumentCodec::jsonText(u"גודל "_s + n + suffix));
        document.set(u"comment"_s + ItemTranslationService::normalizeCommentKey(commentText.arg(i)),
                     ArbDocumentCodec::jsonText(commentText.arg(i) + suffix));
    }
    return document;
}

void writeFile(const QString &path, const QByteArray &bytes) {
    QFile file(path);
    if (!file.open(QIODevice::WriteOnly) || file.write(bytes) != bytes.size())
        std::fprintf(stderr, "cannot write %s\n", qPrintable(path));
}

double millisecondsOf(int rounds, const std::function<void()> &work) {
    QElapsedTimer timer;
    timer.start();
    for (int i = 0; i < rounds; ++i)
        work();
    return double(timer.nsecsElapsed()) / 1e6 / rounds;
}

// Clears the caches and loads the three files, giving the longest lateness of a 1 ms timer meanwhile.
double reloadStallMs(ItemTranslationService &service) {
    ItemTranslationService::clearCache();
    return timedWithStall([&service] { return service.initialize(); }).longestStallMs;
}

long residentKilobytes() {
    QFile statm(u"/proc/self/statm"_s);
    if (!statm.open(QIODevice::ReadOnly))
        return 0;
    const QList<QByteArray> fields = statm.readAll().split(' ');
    return fields.size() > 1 ? fields[1].toLong() * 4 : 0;
}

// Keys of each kind per language: 20 000 keys in all.
constexpr int keysPerKind = 5000;
// Each Hebrew text missed is added to the Hebrew file once (a rewrite of the whole file on the store's
// thread), so the misses go round a few texts of each kind.
constexpr int missedPerKind = 50;

void benchLookUps(ItemTranslationService &service) {
    const int calls = 200'000;
    const auto perCall = [&](const char *kind, const QString &language,
                             const std::function<void(int)> &lookUp) {
        const int distinct = language == u"he"_s ? missedPerKind : keysPerKind;
        QElapsedTimer timer;
        timer.start();
        for (int i = 0; i < calls; ++i)
            lookUp(i % distinct);
        std::printf("  %-10s %-5s %8.0f ns per call\n", kind, qPrintable(language),
                    double(timer.nsecsElapsed()) / calls);
    };
    // The texts looked up, made beforehand so that the figures are of the look-ups alone.
    const auto texts = [](const QString &pattern) {
        QStringList made;
        for (int i = 0; i < keysPerKind; ++i)
            made << pattern.arg(i);
        return made;
    };
    const QStringList itemIds = texts(u"item_%1_TA"_s), dishes = texts(u"שקשוקה ביתית %1"_s),
                      subItemIds = texts(u"m%1"_s), extras = texts(u"+Extra %1"_s), numbers = texts(u"%1"_s),
                      questions = texts(u"Size: %1"_s), comments = texts(commentText);
    for (const QString &language : {u"en"_s, u"he"_s}) {
        perCall("item", language,
                [&](int i) { service.getItemTranslation(itemIds[i], dishes[i], language); });
        perCall("subitem", language,
                [&](int i) { service.getSubItemTranslation(subItemIds[i], extras[i], language); });
        perCall("ingredient", language,
                [&](int i) { service.getIngredientTranslation(numbers[i], dishes[i], language); });
        perCall("question", language, [&](int i) { service.getQuestionTranslation(questions[i], language); });
        perCall("comment", language, [&](int i) { service.getCommentTranslation(comments[i], language); });
    }
}

} // namespace

int main(int argc, char *argv[]) {
    QCoreApplication app(argc, argv);
    qInstallMessageHandler([](QtMsgType, const QMessageLogContext &, const QString &) {});
    QTemporaryDir folder;
    QDir::setCurrent(folder.path());
    QDir().mkpath(TranslationPaths::itemsFolder());
    ItemTranslationService service;

    for (const QString &code : TranslationPaths::languageCodes())
        writeFile(TranslationPaths::itemFile(code),
                  ArbDocumentCodec::writeIndented(itemDocument(code, keysPerKind, code != u"he"_s)));
    finish(service.initialize());
    std::printf("Look-ups, 20 000 keys per language (en: hits, he: misses, each logged and added to the "
                "Hebrew file):\n");
    benchLookUps(service);
    // The misses' additions to the Hebrew file run on the file store's thread; the figures below are
    // of the files alone, so they wait for the additions to end.
    while (ItemTranslationService::runningAdditions() > 0)
        QCoreApplication::processEvents(QEventLoop::WaitForMoreEvents, 10);
    // Nor are their translations run (their timers go with their owner).
    ItemTranslationService::sharedState().pendingTranslations.clear();
    ItemTranslationService::sharedState().queueTimers.reset();

    for (const QString &code : TranslationPaths::languageCodes())
        writeFile(TranslationPaths::itemFile(code),
                  ArbDocumentCodec::writeIndented(itemDocument(code, 2500, code != u"he"_s)));
    const QString hebrew = TranslationPaths::itemFile(u"he"_s);
    const QByteArray bytes = TranslationFileStore::readBytes(hebrew);
    std::printf("A 10 000-key Hebrew item file (%lld KB):\n", bytes.size() / 1024);
    ArbDocument document;
    std::printf("  read, decode, parse      %6.1f ms\n",
                millisecondsOf(10, [&] { document = TranslationFileStore::readFile(hebrew, {}); }));
    const QString copy = hebrew + u".copy"_s;
    for (const auto format :
         {TranslationFileStore::Format::Indented, TranslationFileStore::Format::Unicode}) {
        const char *name =
            format == TranslationFileStore::Format::Indented ? "indented" : "translation-file writer";
        QByteArray encoded;
        const double encode =
            millisecondsOf(10, [&] { encoded = TranslationFileStore::encode(document, format); });
        const double replace = millisecondsOf(10, [&] { TranslationFileStore::writeBytes(copy, encoded); });
        const double plain = millisecondsOf(10, [&] { writeFile(copy, encoded); });
        std::printf("  %-24s %6.1f ms encode + %6.1f ms atomic replace (disk sync about %.1f ms)\n", name,
                    encode, replace, replace - plain);
    }

    ItemTranslationService::clearCache();
    const long before = residentKilobytes();
    QElapsedTimer load;
    load.start();
    finish(service.initialize());
    std::printf("  load of the three files  %6.1f ms, caches about %.1f MB\n",
                double(load.nsecsElapsed()) / 1e6, double(residentKilobytes() - before) / 1024);
    double worst = 0;
    for (int i = 0; i < 5; ++i)
        worst = std::max(worst, reloadStallMs(service));
    std::printf("  longest event-loop stall while they reload: %.2f ms\n", worst);
    return 0;
}
