#include "translation_environment.h"

#include "services/translation/ai_translation_service.h"
#include "utils/thread_checks.h"

#include <QCoroTimer>
#include <QTimer>

using namespace Qt::Literals::StringLiterals;

namespace {

// A precise timer: a coarse one may fire up to 5 % early.
QCoro::Task<> pause(std::chrono::milliseconds duration) {
    QTimer timer;
    timer.setTimerType(Qt::PreciseTimer);
    timer.setSingleShot(true);
    timer.start(duration);
    co_await timer;
}

} // namespace

QUrl TranslationEnvironment::chatCompletionsUrl() const {
    QUrl url = languageModelBase;
    QString path = url.path();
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
    environment.wait = [](std::chrono::milliseconds duration) { return pause(duration); };
    environment.now = [] { return QDateTime::currentDateTime(); };
    return environment;
}

TranslationEnvironment &TranslationEnvironment::current() {
    Q_ASSERT(onMainThread());
    static TranslationEnvironment environment = production();
    return environment;
}

TranslationEnvironment TranslationEnvironment::exchange(TranslationEnvironment replacement) {
    return std::exchange(current(), std::move(replacement));
}
