/*
 * Plays a chat completion service on top of the fake gateway. In echo mode it reads the batch back
 * out of the prompt, makes a predictable translation for each key and wraps the result in the
 * reply envelope. It can also search the recorded requests and console lines for a secret.
 */
#include "fake_language_model.h"

#include <QRegularExpression>

using namespace Qt::Literals::StringLiterals;

FakeLanguageModel::FakeLanguageModel(std::optional<QSslConfiguration> tls, QObject *parent)
    : FakeSmsGateway(std::move(tls), parent) {
    // A request that falls through to the default gets an error status, so a test that forgot to
    // script it does not see a success.
    setDefaultAnswer(Answer::respond(599, "unscripted request"));
}

void FakeLanguageModel::setEchoMode(bool on) {
    if (!on) {
        setResponder({});
        return;
    }
    setResponder(echoAnswer);
}

std::optional<FakeSmsGateway::Answer> FakeLanguageModel::echoAnswer(const FakeSmsRequest &request) {
    const std::optional<PromptedBatch> batch = promptedBatch(request.body);
    if (!batch)
        return std::nullopt;
    Json translations = Json::object();
    // The source text is ignored: the reply depends on key and language alone, so a test can work
    // out the expected value.
    for (const auto &[key, text] : batch->entries)
        translations[key.toStdString()] = echoedText(batch->language, key).toStdString();
    return completion(translations);
}

QString FakeLanguageModel::secretLeak(const QString &secret, const QStringList &lines) const {
    for (const QString &line : lines) {
        if (line.contains(secret))
            return u"console line: "_s + line;
    }
    const QByteArray bytes = secret.toUtf8();
    for (const FakeSmsRequest &request : requests()) {
        if (request.body.contains(bytes))
            return u"request body"_s;
        for (const auto &[name, value] : request.headers.fields()) {
            // Authorization is the one header allowed to hold the secret, and only as exactly
            // "Bearer " plus it; any other value there is reported, even one without the secret.
            const bool authorization = HttpHeaders::sameName(name, "Authorization");
            if (authorization ? value != "Bearer " + bytes : value.contains(bytes))
                return u"header "_s + QString::fromLatin1(name);
        }
    }
    return {};
}

QByteArray FakeLanguageModel::envelope(const QByteArray &content) {
    Json message = Json::object();
    message["role"] = "assistant";
    // The content is JSON text stored as a string inside the outer JSON, so the client has to
    // parse twice.
    message["content"] = content.toStdString();
    Json choice = Json::object();
    choice["index"] = 0;
    choice["message"] = std::move(message);
    Json body = Json::object();
    body["object"] = "chat.completion";
    body["choices"] = Json::array({std::move(choice)});
    return dumpJson(body);
}

FakeSmsGateway::Answer FakeLanguageModel::completion(const Json &translations) {
    return Answer::respond(200, envelope(dumpJson(translations)));
}

std::optional<FakeLanguageModel::PromptedBatch>
FakeLanguageModel::promptedBatch(const QByteArray &requestBody) {
    try {
        const Json body = parseJson(requestBody);
        // The prompt is the second message. at() throws when a part is missing, and the catch
        // below turns that into no batch.
        const QString prompt = toQString(body.at("messages").at(1).at("content"));
        const QStringList lines = prompt.split(u'\n');
        PromptedBatch batch;
        static const QRegularExpression languageLine(u"from Hebrew to (.+)\\.$"_s);
        // A first line ending in "from Hebrew to Arabic." gives "Arabic". Without a match the
        // language stays empty and the echo falls back to "EN:".
        if (const auto match = languageLine.match(lines.value(0)); match.hasMatch())
            batch.language = match.captured(1);
        static const QRegularExpression entryLine(u"^  \"(.*)\": \"(.*)\"$"_s);
        const qsizetype start = lines.indexOf(u"Items to translate:"_s);
        if (start < 0)
            return std::nullopt;
        // Skips the marker and the line after it: with the marker at index 4, reading starts at 6.
        // It ends at the first empty line, and lines that are not a quoted pair are passed over.
        for (qsizetype i = start + 2; i < lines.size() && !lines[i].isEmpty(); ++i) {
            if (const auto match = entryLine.match(lines[i]); match.hasMatch())
                batch.entries.append({match.captured(1), match.captured(2)});
        }
        return batch;
    } catch (const std::exception &) {
        return std::nullopt;
    }
}

QString FakeLanguageModel::echoedText(const QString &language, const QString &key) {
    return language == u"Arabic"_s ? u"ترجمة "_s + key : u"EN:"_s + key;
}
