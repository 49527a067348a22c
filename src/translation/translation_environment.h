#pragma once

#include <QCoroTask>
#include <QDateTime>
#include <QList>
#include <QSslCertificate>
#include <QUrl>

#include <chrono>
#include <functional>

// What the translation subsystem takes from its surroundings: where the language model and the reference
// copies of the translation files are, which extra certificate authorities it trusts, its time limits and
// pauses, and its clock. One process-wide object on the main thread; tests replace it for a while and put
// the production one back.
struct TranslationEnvironment {
    // The language model's base address; the client appends its fixed endpoint path. HTTPS only.
    QUrl languageModelBase;
    // The base address of the reference copies ("/ARB/app_<code>.arb" below it). HTTPS only.
    QUrl referenceBase;
    // Trusted in addition to the system's store; empty in production.
    QList<QSslCertificate> extraTrustAnchors;

    std::chrono::milliseconds modelTimeout{std::chrono::seconds(300)};
    std::chrono::milliseconds downloadTimeout{std::chrono::seconds(30)};
    // How long a missing text waits in the auto-translation queue, and the auto-sync period.
    std::chrono::milliseconds queueDelay{std::chrono::seconds(3)};
    std::chrono::milliseconds autoSyncInterval{std::chrono::seconds(300)};

    // Every pause of the subsystem (retries and the waits between steps) goes through here.
    std::function<QCoro::Task<>(std::chrono::milliseconds)> wait;
    std::function<QDateTime()> now;

    // The chat-completions endpoint: the fixed path on the base address.
    QUrl chatCompletionsUrl() const;

    static TranslationEnvironment production();
    // Main thread.
    static TranslationEnvironment &current();
    // The current environment's wait, looked up when the pause begins (what retries are given).
    static QCoro::Task<> pause(std::chrono::milliseconds duration);
    // Puts the environment in place and gives the one it replaced.
    static TranslationEnvironment exchange(TranslationEnvironment replacement);
};
