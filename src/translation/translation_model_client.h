#pragma once

#include "arb/arb_document.h"

#include <QByteArray>
#include <QCoroTask>
#include <QString>
#include <QUrl>

// The language model as the translation subsystem asks it: one chat-completions request turns a batch
// of Hebrew point-of-sale texts, keyed by their translation-file keys, into texts of the target language
// under the same keys. The key is a secret: it travels only in the request's Authorization header and is
// replaced by "***" wherever an answer repeats it in a console line or an error text. Its console lines
// are AiTranslationService's, whose client it is.
class TranslationModelClient {
public:
    TranslationModelClient(QUrl chatCompletionsUrl, QString model);

    const QUrl &chatCompletionsUrl() const { return _chatCompletionsUrl; }
    const QString &model() const { return _model; }

    // One request with the given key, within the environment's model limit over every exchange and
    // wait: an answer of 408, 429 or 5xx whose "Retry-After" fits in the time left is asked again after
    // that wait (at most three requests); one whose wait does not fit fails with RetryRefusedError,
    // which no retry repeats. The answer is read on the translation-file store's thread. Every failure
    // is written as "Error calling AI API: " before it is passed on.
    QCoro::Task<ArbEntries> translate(QString apiKey, ArbEntries items, QString targetLanguage) const;

    // The user message of a request; every line ends with a line feed.
    static QString prompt(const ArbEntries &items, const QString &targetLanguage);
    // The request body: compact JSON of the model, the system and user messages, "temperature": 0.3 and
    // a JSON-object answer format.
    static QByteArray requestBody(const QString &model, const QString &prompt);
    // The translations in an answer body of status 200, with its console lines; batch keys the answer
    // left out are filled with their Hebrew text when it holds fewer entries than the batch. Members
    // whose key is not the batch's are ignored, and a text that holds the secret (when not empty) is
    // dropped. Throws for an answer without usable content. The secret is masked in every line and
    // error text.
    static ArbEntries readAnswer(const QByteArray &body, const ArbEntries &items,
                                 const QString &targetLanguage, const QString &secret = {});

private:
    QUrl _chatCompletionsUrl;
    QString _model;
};
