// The translation client and the writers of the translation files: the client's own work for a
// 100-entry batch (prompt, request body, answer parse) and a whole request to the loopback HTTPS peer
// answering at once; the merge of 2 000 English and 2 000 Arabic entries into 10 000-key item files with
// the event loop's longest stall meanwhile; the repair of three root files of 10 000 and of 20 000 keys.
#include "arb/arb_document.h"
#include "support/fake_language_model.h"
#include "support/scoped_translation_environment.h"
#include "support/test_certificates.h"
#include "translation/ai_translation_service.h"
#include "translation/arb_file_fixer.h"
#include "translation/translation_file_store.h"
#include "translation/translation_paths.h"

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

// The quotes inside each text make the JSON steps do real escaping, as plain words would not.
ArbEntries hebrewBatch(int size) {
    ArbEntries batch;
    for (int i = 0; i < size; ++i)
        batch.set(u"item"_s + QString::number(i), u"שקשוקה ביתית \"חריפה\" "_s + QString::number(i));
    return batch;
}

// Holds exactly one translation for each key of the batch, which benchClient relies on when it
// compares the number of entries read with the batch's size.
QByteArray answerFor(const ArbEntries &batch) {
    Json translations = Json::object();
    for (const auto &[key, text] : batch)
        translations[key.toStdString()] = "Homemade \"spicy\" shakshuka " + key.toStdString();
    return FakeLanguageModel::envelope(dumpJson(translations));
}

ArbDocument itemFile(const QString &code, int count) {
    ArbDocument document;
    document.set(u"@@locale"_s, ArbDocumentCodec::jsonText(code));
    for (int i = 0; i < count; ++i)
        document.set(u"item"_s + QString::number(i),
                     ArbDocumentCodec::jsonText(u"text "_s + code + QString::number(i)));
    return document;
}

// A root file with a few keys to repair among many sound ones.
QByteArray rootFile(const QString &code, int count) {
    ArbDocument document = itemFile(code, count);
    // Adds two entries per hundred keys: for 10 000 keys, 100 like item-5 beside the existing
    // item5, and 100 whose key has spaces and whose text has a tab and a form feed. The share is
    // the same at 20 000 keys, so the two sizes stay comparable.
    for (int i = 0; i < count / 100; ++i) {
        document.set(u"item-"_s + QString::number(i), "duplicate");
        document.set(u"bad key "_s + QString::number(i), ArbDocumentCodec::jsonText(u"tab\tform\f"_s));
    }
    return ArbDocumentCodec::writeIndented(document);
}

// Opening with WriteOnly empties an existing file, so a later round fully replaces what an earlier
// one left. The file is closed on return, before the code under measurement opens it. A failure is
// only reported and the bench goes on.
void writeFile(const QString &path, const QByteArray &bytes) {
    QFile file(path);
    if (!file.open(QIODevice::WriteOnly) || file.write(bytes) != bytes.size())
        std::fprintf(stderr, "cannot write %s\n", qPrintable(path));
}

// Measures the client's own work first, with no network, then whole requests. If the certificates
// or the peer cannot be set up, it returns after the first figure and main still runs the other
// benches.
void benchClient() {
    const ArbEntries batch = hebrewBatch(100);
    const QByteArray answer = answerFor(batch);
    const int rounds = 200;
    QElapsedTimer timer;
    timer.start();
    for (int i = 0; i < rounds; ++i) {
        const QString prompt = AiTranslationService::_buildArbTranslationPrompt(batch, u"English"_s);
        const QByteArray body = AiTranslationService::_buildRequestBody(u"gpt-4o-mini"_s, prompt);
        const ArbEntries read =
            AiTranslationService::_readTranslationAnswer(answer, batch, u"English"_s, u"k"_s);
        // Catches a parse that loses entries, which would otherwise just look fast.
        if (read.size() != batch.size() || body.isEmpty())
            std::fprintf(stderr, "unexpected result\n");
    }
    std::printf("Client, 100-entry batch:\n  prompt + body + answer parse  %6.2f ms\n",
                double(timer.nsecsElapsed()) / 1e6 / rounds);

    TestCertificates certificates;
    if (!certificates.generate()) {
        std::printf("  (no loopback HTTPS peer: %s)\n", qPrintable(certificates.error()));
        return;
    }
    FakeLanguageModel model(certificates.serverConfiguration());
    if (!model.listen())
        return;
    // The answer is built once in advance, so composing it adds nothing to the request times.
    model.setDefaultAnswer(FakeSmsGateway::Answer::respond(200, answer));
    ScopedTranslationEnvironment environment;
    environment.useLanguageModel(model.baseUrl());
    // The peer's certificate comes from a test authority that the system does not know; without
    // this the TLS handshake would be refused.
    environment.trust(certificates.authorityA());
    const auto service = AiTranslationService::create(nullptr, nullptr);
    finish(service->_translateHebrewToLanguage(u"k"_s, batch, u"English"_s)); // warm-up
    const int requests = 20;
    // Restarted after the warm-up, so one-time costs of the first request stay out of the average.
    timer.restart();
    // finish waits for each request to end before the next begins, so the average is the time of a
    // single request, not of overlapping ones.
    for (int i = 0; i < requests; ++i)
        finish(service->_translateHebrewToLanguage(u"k"_s, batch, u"English"_s));
    std::printf("  whole request to the loopback HTTPS peer (new client and TLS handshake each)  %6.2f ms\n",
                double(timer.nsecsElapsed()) / 1e6 / requests);
}

void benchMerge() {
    QDir().mkpath(TranslationPaths::itemsFolder());
    ArbEntries english;
    ArbEntries arabic;
    // For example, i = 3 gives item3, which the files hold, and i = 4 gives item10004, past their
    // last key item9999. Each language thus gets 1 000 replacements and 1 000 additions.
    for (int i = 0; i < 2000; ++i) {
        // Half of them replace stored texts, half are new keys.
        const QString key = u"item"_s + QString::number(i % 2 ? i : 10'000 + i);
        english.set(key, u"English "_s + key);
        arabic.set(key, u"عربي "_s + key);
    }
    const auto service = AiTranslationService::create(nullptr, nullptr);
    double worstTime = 0;
    double worstStall = 0;
    // Both files are written anew in each round, outside the timing. Otherwise the keys added by
    // the first merge would already be there in the second, and no round after the first would
    // measure additions.
    for (int round = 0; round < 5; ++round) {
        writeFile(TranslationPaths::itemFile(u"en"_s),
                  ArbDocumentCodec::writeIndented(itemFile(u"en"_s, 10'000)));
        writeFile(TranslationPaths::itemFile(u"ar"_s),
                  ArbDocumentCodec::writeIndented(itemFile(u"ar"_s, 10'000)));
        // The Arabic entries go first and the English second; both have the same type, so swapping
        // them would still compile.
        const auto [ms, stall] =
            timedWithStall([&] { return service->updateArbFilesFromHebrew(arabic, english); });
        worstTime = std::max(worstTime, ms);
        // The worst time and the worst stall are kept separately and may come from different
        // rounds.
        worstStall = std::max(worstStall, stall);
    }
    std::printf("Merge of 2 000 English and 2 000 Arabic entries into 10 000-key files (worst of 5):\n"
                "  %6.1f ms, longest event-loop stall %.2f ms\n",
                worstTime, worstStall);
}

// Gives the fastest of three repairs in milliseconds. The damaged files are written again before
// each round, since a repaired file would leave the next one less to do, and the timer starts only
// after that.
double fixerRun(int keys) {
    QDir().mkpath(TranslationPaths::rootFolder());
    double best = 1e9;
    for (int round = 0; round < 3; ++round) {
        for (const QString &code : TranslationPaths::languageCodes())
            writeFile(QDir(TranslationPaths::rootFolder()).filePath(TranslationPaths::fileName(code)),
                      rootFile(code, keys));
        QElapsedTimer timer;
        timer.start();
        finish(ArbFileFixer::fixAllArbFiles());
        best = std::min(best, double(timer.nsecsElapsed()) / 1e6);
        // Removes the backup copies between rounds, outside the timing, so that they do not pile
        // up in the folder for the next round or the larger run.
        for (const QFileInfo &copy : QDir(TranslationPaths::rootFolder()).entryInfoList({u"*.corrupt-*"_s}))
            QFile::remove(copy.filePath());
    }
    return best;
}

} // namespace

int main(int argc, char *argv[]) {
    QCoreApplication app(argc, argv);
    // Drops Qt's log messages, so printing them does not weigh on the timings; the results and
    // errors use printf and fprintf and still appear.
    qInstallMessageHandler([](QtMsgType, const QMessageLogContext &, const QString &) {});
    QTemporaryDir folder;
    // Set before the benches, so that relative paths they use end up in the temporary folder.
    QDir::setCurrent(folder.path());
    benchClient();
    benchMerge();
    const double ten = fixerRun(10'000);
    const double twenty = fixerRun(20'000);
    // A ratio near 2 means the repair grows in line with the number of keys; one near 4 would
    // point to quadratic work.
    std::printf("Repair of the three root files (best of 3, backups included):\n"
                "  10 000 keys each %6.1f ms, 20 000 keys each %6.1f ms (ratio %.2f)\n",
                ten, twenty, twenty / ten);
    return 0;
}
