/*
 * Asks a chat-completions endpoint to translate a batch of texts and turns its answer into entries
 * under the batch's own keys. translate drives the work: it checks the key, builds the body with
 * prompt and requestBody, lets askModel send it and sit out the waits, then has the answer read on
 * the store's thread, where entriesOf passes a 200 to readAnswer and makes an error of any other
 * status. Failures on the way come back to translate, which logs them and masks the key before
 * passing them on.
 */
#include "translation_model_client.h"

#include "translation/arb_key_validator.h"
#include "translation/translation_environment.h"
#include "translation/translation_file_store.h"
#include "translation/translation_http.h"
#include "utils/console.h"
#include "utils/kordal_error.h"
#include "utils/prefix_counts.h"
#include "utils/retry_with_backoff.h"

#include <QElapsedTimer>

#include <algorithm>

using namespace Qt::Literals::StringLiterals;

namespace {

const QString clientWriter = u"AiTranslationService: "_s;
// Requests of one translation when the model keeps asking to wait; and the most of an error answer shown.
constexpr int maxAttemptsAsked = 3;
// Counted in UTF-16 code units, as QString::size() is, not in bytes.
constexpr qsizetype maxErrorTextUnits = 2000;
const QString systemMessage =
    u"You are a professional translator specializing in restaurant and food service terminology. "
    "Translate all items accurately while maintaining the context of a restaurant menu. Return a JSON "
    "object where keys are the original keys and values are the translations."_s;

// The text with every occurrence of the secret replaced, so an answer that repeats the key never
// carries it into a console line or an error text.
QString masked(QString text, const QString &secret) {
    // An empty search text matches between all characters, so without this check a call with no
    // secret would fill the text with "***".
    if (!secret.isEmpty())
        text.replace(secret, u"***"_s);
    return text;
}

// A pasted key with a line break in it would split the header; it is refused before connecting, in
// words that do not show it.
void requireUsableKey(const QString &key) {
    // Everything below the space is refused, tabs included, and so is DEL: a key pasted with a
    // trailing line feed (0x0A) fails here, while a space (0x20) passes.
    const bool control = std::any_of(key.cbegin(), key.cend(),
                                     [](QChar c) { return c.unicode() < 0x20 || c.unicode() == 0x7F; });
    if (control)
        throw KordalError(u"The API key holds a control character (such as a line break); enter it again "
                          "without it"_s);
}

// Escapes a text for the quoted lines of the prompt. The backslash must go first, because the
// later steps add backslashes of their own: a"b becomes a\"b, but with the quote handled first its
// new backslash would be doubled to a\\"b.
QString promptText(QString text) {
    text.replace(u'\\', u"\\\\"_s);
    text.replace(u'"', u"\\\""_s);
    text.replace(u'\n', u"\\n"_s);
    text.replace(u'\r', u"\\r"_s);
    return text;
}

// Whole seconds are written as such, anything else in milliseconds: 30000 gives "30 seconds", 1500
// gives "1500 ms".
QString durationText(std::chrono::milliseconds duration) {
    if (duration.count() % 1000 == 0)
        return QString::number(duration.count() / 1000) + u" seconds"_s;
    return QString::number(duration.count()) + u" ms"_s;
}

// The content of the first choice's message; none when a member on the way is missing or null. Any
// other shape fails with what was met.
std::optional<Json> answerContent(const QByteArray &body) {
    ArbDocumentCodec::requireUtf8(body);
    const ArbDocument envelope = ArbDocumentCodec::parse(body);
    const Json *choices = envelope.find(u"choices"_s);
    if (!choices || choices->is_null())
        return std::nullopt;
    if (!choices->is_array())
        throw FormatError(u"The answer's \"choices\" member is not a list"_s);
    // front() needs at least one element, so an empty list has to be turned away before it is
    // called.
    if (choices->empty())
        throw FormatError(u"The answer's \"choices\" list is empty"_s);
    const Json &first = choices->front();
    if (first.is_null())
        return std::nullopt;
    if (!first.is_object())
        throw FormatError(u"The answer's first choice is not an object"_s);
    const auto message = first.find("message");
    if (message == first.end() || message->is_null())
        return std::nullopt;
    if (!message->is_object())
        throw FormatError(u"The answer's message is not an object"_s);
    const auto content = message->find("content");
    if (content == message->end() || content->is_null())
        return std::nullopt;
    return *content;
}

// The JSON object of the content, with the second, lenient try.
ArbDocument parseContent(const std::string &content, const QString &secret) {
    const QByteArray bytes(content.data(), qsizetype(content.size()));
    try {
        return ArbDocumentCodec::parse(bytes);
    } catch (const std::exception &error) {
        console(masked(clientWriter + u"Error parsing JSON content: "_s + errorText(error), secret));
        console(masked(clientWriter + u"Content preview: "_s + QString::fromUtf8(bytes).left(200), secret));
    }
    try {
        // Decoding to QString puts U+FFFD in place of invalid byte sequences, so the second try
        // sees well-formed UTF-8. It can only help when bad bytes were the obstacle; a syntax
        // error such as a missing brace fails here again.
        ArbDocument document = ArbDocumentCodec::parse(QString::fromUtf8(bytes).toUtf8());
        console(clientWriter + u"Successfully parsed with allowMalformed"_s);
        return document;
    } catch (const std::exception &error) {
        console(masked(clientWriter + u"Failed to parse even with allowMalformed: "_s + errorText(error),
                       secret));
        // The second failure is the one passed on, with its text as it is; translate masks it on
        // the way out.
        throw;
    }
}

// A status that says the model could not take the request now, and may say how long to wait.
bool asksToWait(int status) {
    // The status alone does not cause another request: askModel also needs a wait from the answer,
    // so a 503 without one is final.
    return status == 408 || status == 429 || (status >= 500 && status <= 599);
}

struct ModelRequest {
    QUrl url;
    HttpHeaderList headers;
    QByteArray body;
};

// Carries the refusal next to the answer, so that entriesOf can still quote the status and body in
// the error it throws.
struct ModelAnswer {
    OutgoingAnswer answer;
    // The model asked for a wait that does not fit in what is left of the deadline, or asked too often.
    bool waitRefused = false;
};

// The model's answer, asked again after each wait its "Retry-After" asks for while the wait fits in what
// is left of the deadline, which covers every exchange and wait of the request.
QCoro::Task<ModelAnswer> askModel(ModelRequest request) {
    const std::chrono::milliseconds limit = TranslationEnvironment::current().modelTimeout;
    const QString timeoutMessage = u"No answer from the translation API within "_s + durationText(limit);
    QElapsedTimer clock;
    clock.start();
    // What is left can be zero or negative once the limit has passed, since the clock runs on
    // through exchanges and pauses alike.
    const auto left = [&clock, limit] { return limit - std::chrono::milliseconds(clock.elapsed()); };
    for (int attempt = 1;; ++attempt) {
        // The headers and body are copied, not moved, because a later attempt sends them again.
        // The timeout is held at 1 ms or more: if a pause overran the deadline, the exchange still
        // gets a positive limit and ends with the usual timeout message.
        TranslationHttp::Request exchange{.url = request.url,
                                          .headers = request.headers,
                                          .body = request.body,
                                          .redirects = TranslationHttp::Redirects::Never,
                                          .timeout = std::max(left(), std::chrono::milliseconds(1)),
                                          .timeoutMessage = timeoutMessage};
        OutgoingAnswer answer = co_await TranslationHttp::send(std::move(exchange));
        const std::optional<std::chrono::milliseconds> wait =
            asksToWait(answer.statusCode) ? answer.retryAfter() : std::nullopt;
        // Leaves with every answer that asks for no wait, a success as well as a plain error;
        // entriesOf tells them apart.
        if (!wait)
            co_return ModelAnswer{.answer = std::move(answer), .waitRefused = false};
        // A wait equal to the time left is refused too, as nothing would remain for the exchange
        // after it. With a limit of 60 s and 20 s used, a wait of 10 s fits in the 40 s left and
        // the next exchange gets about 30 s; a wait of 40 s is given up. The third answer is final
        // however short its wait.
        if (attempt == maxAttemptsAsked || *wait >= left()) {
            console(clientWriter + u"The API asked to wait "_s + durationText(*wait) +
                    u" before asking again; giving up"_s);
            co_return ModelAnswer{.answer = std::move(answer), .waitRefused = true};
        }
        console(clientWriter + u"The API asked to wait "_s + durationText(*wait) + u"; asking again then"_s);
        co_await TranslationEnvironment::pause(*wait);
    }
}

// The translations of a 200 answer, else the failure its status and body make, with its console line.
// The store's thread.
ArbEntries entriesOf(const ModelAnswer &asked, const ArbEntries &items, const QString &targetLanguage,
                     const QString &secret) {
    const OutgoingAnswer &answer = asked.answer;
    // Only 200 counts as success. Redirects are not followed for this request, so a 3xx also ends
    // in the error below.
    if (answer.statusCode == 200 && !asked.waitRefused)
        return TranslationModelClient::readAnswer(answer.body, items, targetLanguage, secret);
    // Masked before it is cut: cutting first could leave the front part of a key at the end of the
    // text, which the replacement would no longer recognise.
    QString text = masked(QString::fromUtf8(answer.body), secret);
    if (text.size() > maxErrorTextUnits)
        text = text.left(maxErrorTextUnits) + u"..."_s;
    const QString status = QString::number(answer.statusCode);
    console(clientWriter + u"API error "_s + status + u": "_s + text);
    const QString message = u"Translation API error: "_s + status + u" - "_s + text;
    if (asked.waitRefused)
        throw RetryRefusedError(message);
    throw KordalError(message);
}

} // namespace

TranslationModelClient::TranslationModelClient(QUrl chatCompletionsUrl, QString model)
    : _chatCompletionsUrl(std::move(chatCompletionsUrl))
    , _model(std::move(model)) {}

// The parameters are taken by value because the coroutine still needs them after it has suspended,
// when references to the caller's temporaries would dangle.
QCoro::Task<ArbEntries> TranslationModelClient::translate(QString apiKey, ArbEntries items,
                                                          QString targetLanguage) const {
    std::exception_ptr failure;
    QString failureText;
    try {
        // Checked inside the try, so that a refused key is logged like any other failure.
        requireUsableKey(apiKey);
        // The address and model are copied into the request before the first suspension; nothing
        // after it reads the client's members.
        ModelRequest request{
            .url = _chatCompletionsUrl,
            .headers = {{QByteArrayLiteral("Content-Type"),
                         QByteArrayLiteral("application/json; charset=utf-8")},
                        {QByteArrayLiteral("Authorization"), QByteArrayLiteral("Bearer ") + apiKey.toUtf8()}},
            .body = requestBody(_model, prompt(items, targetLanguage))};
        ModelAnswer answer = co_await askModel(std::move(request));
        // An answer may hold up to 16 MiB: it is read on the store's thread, as translation files are.
        const auto read = [answer = std::move(answer), items, targetLanguage, apiKey] {
            return entriesOf(answer, items, targetLanguage, apiKey);
        };
        // The work is a named object because it owns its captures: GCC 12 would destroy a lambda
        // written inside the co_await expression twice (see co_await_argument.h). It holds copies,
        // since it runs on another thread.
        co_return co_await TranslationFileStore::instance().run(read);
    } catch (const std::exception &error) {
        failure = std::current_exception();
        failureText = errorText(error);
    }
    const QString shown = masked(failureText, apiKey);
    console(clientWriter + u"Error calling AI API: "_s + shown);
    // An error whose text did not change is rethrown as the same object, so its exact type, such
    // as TimeoutError, survives for the caller. With an empty key this is the path taken.
    if (shown == failureText)
        std::rethrow_exception(failure);
    // The error itself repeated the key: pass on the same kind of failure without it.
    try {
        // Rethrown only to find out its type. RetryRefusedError is caught ahead of KordalError so
        // that it is rebuilt as itself and still stops retries; a failure of any other type
        // becomes a KordalError with the masked text.
        std::rethrow_exception(failure);
    } catch (const RetryRefusedError &error) {
        throw RetryRefusedError(masked(error.message(), apiKey), error.kind());
    } catch (const KordalError &error) {
        throw KordalError(masked(error.message(), apiKey), error.kind());
    } catch (...) {
        throw KordalError(shown);
    }
}

QString TranslationModelClient::prompt(const ArbEntries &items, const QString &targetLanguage) {
    const QString &l = targetLanguage;
    QString prompt;
    // An estimate that saves reallocations, not a limit: 100 items reserve 9500 units, and longer
    // texts still grow the string.
    prompt.reserve(1500 + items.size() * 80);
    const auto line = [&prompt](const QString &text) {
        prompt += text;
        prompt += u'\n';
    };
    // The key prefixes named in this list are the ones readAnswer counts for its summary line, so
    // a new kind of key belongs in both places.
    line(u"Translate the following restaurant menu items and related terms from Hebrew to "_s + l + u'.');
    line(u"This includes:"_s);
    line(u"- Regular menu items (keys starting with \"item\")"_s);
    line(u"- Sub-items/modifiers (keys starting with \"subitem\" or \"modifier\")"_s);
    line(u"- Ingredients (keys starting with \"ingredient\")"_s);
    line(u"- Questions (keys starting with \"question\")"_s);
    line(u"- Comments/instructions (keys starting with \"comment\")"_s);
    line({});
    line(u"IMPORTANT NOTES:"_s);
    line(u"- Some text may contain mixed Hebrew and Arabic characters. Translate the Hebrew parts to "_s + l +
         u'.');
    line(u"- Preserve any Arabic text as-is (do not translate Arabic to "_s + l + u")."_s);
    line(u"- Maintain restaurant and food service context."_s);
    line(u"- Return a JSON object with the same keys and translated values."_s);
    line(u"- You must translate ALL items, including sub-items, ingredients, questions, and comments."_s);
    line(u"- Keep the exact same keys."_s);
    line({});
    line(u"Items to translate:"_s);
    line({});
    // Only the text is escaped, the key goes in as it is: the model has to return it unchanged for
    // readAnswer to match it.
    for (const auto &[key, text] : items)
        line(u"  \""_s + key + u"\": \""_s + promptText(text) + u'"');
    line({});
    line(u"Return JSON in this format (keep the same keys, translate only the values):"_s);
    line(u"{"_s);
    for (const auto &[key, text] : items)
        line(u"  \""_s + key + u"\": \"translated_value\","_s);
    line(u"}"_s);
    line({});
    line(u"CRITICAL: You must return ALL keys that were sent to you, including sub-items and ingredients. Do "
         "not skip any items."_s);
    line(u"CRITICAL: If text contains Arabic characters, preserve them as-is in the translation."_s);
    return prompt;
}

QByteArray TranslationModelClient::requestBody(const QString &model, const QString &prompt) {
    const auto message = [](const char *role, const QString &content) {
        Json object = Json::object();
        object["role"] = role;
        object["content"] = ArbDocumentCodec::jsonText(content);
        return object;
    };
    Json body = Json::object();
    body["model"] = ArbDocumentCodec::jsonText(model);
    body["messages"] = Json::array({message("system", systemMessage), message("user", prompt)});
    body["temperature"] = 0.3;
    // Asks for one JSON object as the content, which is what parseContent expects. This mode also
    // wants the word JSON in the messages, so keep it there when rewording them.
    Json format = Json::object();
    format["type"] = "json_object";
    body["response_format"] = std::move(format);
    return dumpJson(body);
}

ArbEntries TranslationModelClient::readAnswer(const QByteArray &body, const ArbEntries &items,
                                              const QString &targetLanguage, const QString &secret) {
    const std::optional<Json> content = answerContent(body);
    if (!content)
        throw KordalError(u"No translation content received from API"_s);
    if (!content->is_string())
        throw FormatError(u"The translation content is not a text"_s);
    // The content is JSON held in a JSON string, hence this second parse: "{\"item_1\":\"Soup\"}"
    // becomes a document with one member, item_1.
    const ArbDocument translated = parseContent(content->get_ref<const std::string &>(), secret);

    ArbEntries result;
    result.reserve(items.size());
    qsizetype outsideBatch = 0;
    for (const auto &[key, value] : translated) {
        // Only the batch's keys: another would overwrite a translation nobody asked for (or, with "@",
        // a file's metadata).
        if (!items.contains(key)) {
            ++outsideBatch;
            continue;
        }
        // A number, null or nested object is no translation. Its key stays out of the result and
        // so gets its Hebrew text below, as does a dropped one.
        if (!value.is_string())
            continue;
        QString text = toQString(value);
        // A text repeating the key would carry the secret into the translation files.
        if (!secret.isEmpty() && text.contains(secret)) {
            console(clientWriter + u"Dropped the translation of "_s + key + u": it holds the API key"_s);
            continue;
        }
        result.set(key, std::move(text));
    }
    if (outsideBatch > 0)
        console(clientWriter + u"Ignored "_s + QString::number(outsideBatch) +
                u" answer members whose keys were not in the batch"_s);

    // Compared with the language's name as the caller passes it; the code "ar" would not match. At
    // most three samples are written.
    if (targetLanguage == u"Arabic"_s) {
        int shown = 0;
        for (const auto &[key, text] : result) {
            if (shown++ == 3)
                break;
            console(masked(clientWriter + u"Sample Arabic translation: "_s + key + u" = "_s + text, secret));
            console(clientWriter + u"Contains Arabic characters: "_s +
                    (ArbKeyValidator::holdsArabic(text) ? u"true"_s : u"false"_s));
        }
    }

    // Counted before the gaps are filled, so the summary covers only what the model translated.
    PrefixCounts counts(
        {u"subitem"_s, u"ingredient"_s, u"modifier"_s, u"question"_s, u"item"_s, u"comment"_s});
    for (const auto &[key, text] : result)
        counts.add(key);
    // Each arg() fills the lowest marker left, so the calls must keep the order of %1 to %7. They
    // apply to the literal alone, not to the prefix before it.
    console(clientWriter + u"Translated %1 items: %2 items, %3 sub-items, %4 ingredients, %5 modifiers, %6 "
                           "questions, %7 comments"_s.arg(result.size())
                               .arg(counts[u"item"_s])
                               .arg(counts[u"subitem"_s])
                               .arg(counts[u"ingredient"_s])
                               .arg(counts[u"modifier"_s])
                               .arg(counts[u"question"_s])
                               .arg(counts[u"comment"_s]));

    // The result holds only keys of the batch, so a smaller size means that some are missing. With
    // 50 items and 38 accepted, 12 are missing: the warning names ten, adds "..." and the loop
    // brings the result back to 50.
    if (result.size() < items.size()) {
        QStringList missing;
        for (const auto &[key, text] : items) {
            if (!result.contains(key))
                missing.append(key);
        }
        QString listed = missing.mid(0, 10).join(u", "_s);
        if (missing.size() > 10)
            listed += u"..."_s;
        console(masked(clientWriter + u"WARNING - "_s + QString::number(missing.size()) +
                           u" items were not translated by AI: "_s + listed,
                       secret));
        for (const QString &key : std::as_const(missing)) {
            // The lookup cannot fail, as the missing keys were gathered from items.
            result.set(key, *items.find(key));
            console(
                masked(clientWriter + u"Added missing translation for "_s + key + u" (keeping Hebrew text)"_s,
                       secret));
        }
    }
    // Each batch key now has a text, but the entries do not show which ones kept their Hebrew;
    // only the console lines do.
    return result;
}
