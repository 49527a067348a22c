#pragma once

#include <QCoroTask>

class HttpResponseWriter;
struct ApiContext;
struct HttpRequest;

// The read-only routes through which other programs on the network fetch what the kitchen display
// itself uses: the translation files (listed, one at a time or all at once) and the ticket display
// settings. Each handler answers once, every failure included, and finishes when the answer is written.
class ArbHandlers {
public:
    // "GET /api/settings/ruk-display": the 21 ticket display settings, each its getter's value.
    static QCoro::Task<> handleGetRukDisplaySettings(const HttpRequest &request, HttpResponseWriter &response,
                                                     const ApiContext &context);
    // "GET /api/settings/translations": every translation file's text under its name.
    static QCoro::Task<> handleGetTranslationFiles(const HttpRequest &request, HttpResponseWriter &response,
                                                   const ApiContext &context);
    // "GET /api/arb/:filename": one translation file's bytes as stored, as an attachment.
    static QCoro::Task<> handleDownloadArbFile(const HttpRequest &request, HttpResponseWriter &response,
                                               const ApiContext &context);
    // "GET /api/arb": name, size, modification time and address of every translation file.
    static QCoro::Task<> handleListArbFiles(const HttpRequest &request, HttpResponseWriter &response,
                                            const ApiContext &context);
};
