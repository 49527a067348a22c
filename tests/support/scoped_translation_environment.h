#pragma once

#include "translation/item_translation_service.h"
#include "translation/translation_environment.h"

#include <QByteArray>
#include <QList>
#include <QString>

#include <chrono>
#include <memory>

// Replaces the translation environment while it lives and puts the previous one back. It starts from
// the environment in place, with pauses that return at once and are recorded instead of waited.
class ScopedTranslationEnvironment {
public:
    ScopedTranslationEnvironment();
    ~ScopedTranslationEnvironment();
    ScopedTranslationEnvironment(const ScopedTranslationEnvironment &) = delete;
    ScopedTranslationEnvironment &operator=(const ScopedTranslationEnvironment &) = delete;

    TranslationEnvironment &environment() const { return TranslationEnvironment::current(); }
    void useLanguageModel(const QString &baseUrl) const;
    void useReference(const QString &baseUrl) const;
    // Trusts the PEM authorities besides the system's store.
    void trust(const QByteArray &pemAuthorities) const;

    // The pauses asked for, in order.
    const QList<std::chrono::milliseconds> &waits() const { return *_waits; }
    QList<qint64> waitsInMs() const;

private:
    TranslationEnvironment _previous;
    std::shared_ptr<QList<std::chrono::milliseconds>> _waits;
};

// Gives the item translations a shared state of their own while it lives and puts the previous one
// back. With LoadedEmpty its caches start as a finished load of empty item files leaves them, so a
// look-up reads memory and starts no load of the files. Work the state started must end before it goes
// (waitForTranslationWork()).
class ScopedItemTranslationState {
public:
    enum class Caches { Unloaded, LoadedEmpty };

    explicit ScopedItemTranslationState(Caches caches = Caches::Unloaded);
    ~ScopedItemTranslationState();
    ScopedItemTranslationState(const ScopedItemTranslationState &) = delete;
    ScopedItemTranslationState &operator=(const ScopedItemTranslationState &) = delete;

private:
    ItemTranslationState _previous;
};

// The environment every test starts in: both addresses on a 127.0.0.1 port nothing listens on, so a
// test that forgets its fake reaches nothing outside the machine. Called by the test main.
void isolateTranslationEnvironment();
