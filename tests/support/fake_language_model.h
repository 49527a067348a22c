#pragma once

#include "support/fake_sms_gateway.h"
#include "utils/json_helpers.h"

#include <QByteArray>
#include <QSslConfiguration>

#include <optional>

// A stand-in for the language-model service: the scripted HTTPS peer, whose unscripted requests get
// status 599, with the chat-completion envelope and an echo mode that answers each batch with its own
// keys ("EN:" + key for English, an Arabic word, a space and the key for Arabic).
class FakeLanguageModel : public FakeSmsGateway {
public:
    explicit FakeLanguageModel(std::optional<QSslConfiguration> tls, QObject *parent = nullptr);

    void setEchoMode(bool on);
    // The echo answer to a chat-completions request; none for a request that is not one.
    static std::optional<Answer> echoAnswer(const FakeSmsRequest &request);

    // Where the secret showed up other than in an Authorization header of a received request, or in the
    // lines; empty when nowhere.
    QString secretLeak(const QString &secret, const QStringList &lines) const;

    // The answer body of a completion whose message content is the text.
    static QByteArray envelope(const QByteArray &content);
    // A 200 answer whose content is the JSON object.
    static Answer completion(const Json &translations);

    // The batch and the language of a chat-completions request, read back from its prompt.
    struct PromptedBatch {
        QString language;
        QList<QPair<QString, QString>> entries; // key, text as written in the prompt
    };
    static std::optional<PromptedBatch> promptedBatch(const QByteArray &requestBody);
    static QString echoedText(const QString &language, const QString &key);
};
