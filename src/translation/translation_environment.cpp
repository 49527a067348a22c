/*
 * Builds the production settings and holds the one environment in use. current() creates it on
 * first use, exchange() swaps its content, and pause() and chatCompletionsUrl() work from the
 * values in place when they are called.
 */
#include "translation_environment.h"

#include "translation/ai_translation_service.h"
#include "utils/precise_pause.h"
#include "utils/thread_checks.h"

using namespace Qt::Literals::StringLiterals;

QUrl TranslationEnvironment::chatCompletionsUrl() const {
    QUrl url = languageModelBase;
    QString path = url.path();
    // Base paths "/v1", "/v1/" and "/v1//" thus all give the same endpoint.
    while (path.endsWith(u'/'))
        path.chop(1);
    url.setPath(path.append(AiTranslationService::chatCompletionsPath));
    return url;
}

TranslationEnvironment TranslationEnvironment::production() {
    TranslationEnvironment environment;
    environment.languageModelBase = QUrl(AiTranslationService::languageModelAddress.toString());
    // The reference copies' host is a deployment value; until one is given the tools report an error
    // and change nothing, as the reserved domain never resolves.
    environment.referenceBase = QUrl(u"https://translation-reference.invalid"_s);
    environment.wait = [](std::chrono::milliseconds duration) { return pauseFor(duration); };
    environment.now = [] { return QDateTime::currentDateTime(); };
    return environment;
}

TranslationEnvironment &TranslationEnvironment::current() {
    Q_ASSERT(onMainThread());
    static TranslationEnvironment environment = production();
    return environment;
}

QCoro::Task<> TranslationEnvironment::pause(std::chrono::milliseconds duration) {
    return current().wait(duration);
}

TranslationEnvironment TranslationEnvironment::exchange(TranslationEnvironment replacement) {
    // The object stays where it is and only its content changes, so a reference from current()
    // taken earlier sees the replacement.
    return std::exchange(current(), std::move(replacement));
}
