/*
 * Swaps the process-wide translation environment and item state for the length of a test, and
 * gives the process a starting environment that leads nowhere. The setters of the environment
 * guard change the environment in force, not a copy, so their effect ends when the guard's
 * destructor exchanges the previous one back in.
 */
#include "scoped_translation_environment.h"

#include "support/loopback_only_network.h"

#include <QSslCertificate>
#include <QUrl>

#include <utility>

using namespace Qt::Literals::StringLiterals;

ScopedTranslationEnvironment::ScopedTranslationEnvironment()
    : _previous(TranslationEnvironment::current())
    , _waits(std::make_shared<QList<std::chrono::milliseconds>>()) {
    TranslationEnvironment replacement = _previous;
    // The function shares ownership of the list, so a copy of it that outlives the guard can still
    // record. It finishes without suspending, so code that pauses between attempts runs straight
    // on.
    replacement.wait = [waits = _waits](std::chrono::milliseconds duration) -> QCoro::Task<> {
        waits->append(duration);
        co_return;
    };
    TranslationEnvironment::exchange(std::move(replacement));
}

ScopedTranslationEnvironment::~ScopedTranslationEnvironment() {
    TranslationEnvironment::exchange(std::move(_previous));
}

QList<qint64> ScopedTranslationEnvironment::waitsInMs() const {
    QList<qint64> waits;
    for (const std::chrono::milliseconds wait : std::as_const(*_waits))
        waits.append(wait.count());
    return waits;
}

void ScopedTranslationEnvironment::useLanguageModel(const QString &baseUrl) const {
    environment().languageModelBase = QUrl(baseUrl);
}

void ScopedTranslationEnvironment::useReference(const QString &baseUrl) const {
    environment().referenceBase = QUrl(baseUrl);
}

void ScopedTranslationEnvironment::trust(const QByteArray &pemAuthorities) const {
    environment().extraTrustAnchors += QSslCertificate::fromData(pemAuthorities, QSsl::Pem);
}

ScopedItemTranslationState::ScopedItemTranslationState(Caches caches) {
    // _previous starts as a default state, so the swap installs a fresh one and keeps the old one
    // here. The destructor's swap reverses this, and the test's state is then destroyed with the
    // guard.
    std::swap(ItemTranslationService::sharedState(), _previous);
    if (caches == Caches::LoadedEmpty) {
        // Has to follow the swap; before it, the entries would land in the previous state.
        for (const QString &code : {u"he"_s, u"en"_s, u"ar"_s})
            ItemTranslationService::sharedState().arbCache.insert(code, ArbEntries());
    }
}

ScopedItemTranslationState::~ScopedItemTranslationState() {
    std::swap(ItemTranslationService::sharedState(), _previous);
}

void isolateTranslationEnvironment() {
    const QString nowhere = u"https://127.0.0.1:%1"_s.arg(closedLoopbackPort());
    // Changed in place with no guard, so it stays in force: a ScopedTranslationEnvironment made
    // later starts from these addresses and returns to them.
    TranslationEnvironment &environment = TranslationEnvironment::current();
    environment.languageModelBase = QUrl(nowhere);
    environment.referenceBase = QUrl(nowhere);
}
