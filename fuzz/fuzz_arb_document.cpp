// Any bytes, read as a translation file, must either be refused with a FormatError or read back to the
// same document from each writer's text: the indented and the compact JSON give the same members in the
// same order, and the translation-file writer's text reads back to a document it writes identically.
#include "arb/arb_document.h"
#include "arb/unicode_json_encoder.h"
#include "utils/kordal_error.h"

#include <QByteArray>
#include <QtGlobal>

#include <cstdint>
#include <cstdio>
#include <cstdlib>

namespace {

[[noreturn]] void fail(const char *what, const QByteArray &detail) {
    std::fprintf(stderr, "%s\n%s\n", what, detail.constData());
    std::abort();
}

ArbDocument readBack(const QByteArray &written) {
    try {
        return ArbDocumentCodec::parse(written);
    } catch (const KordalError &error) {
        fail("A written document was refused:", error.text().toUtf8() + "\n" + written);
    }
}

void checkRoundTrips(const ArbDocument &document) {
    const QByteArray indented = ArbDocumentCodec::writeIndented(document);
    if (!(readBack(indented) == document))
        fail("The indented text read back differently:", indented);
    const QByteArray compact = ArbDocumentCodec::writeCompact(document);
    if (!(readBack(compact) == document))
        fail("The compact text read back differently:", compact);
    const QByteArray encoded = UnicodeJsonEncoder().encodeUtf8(document);
    const QByteArray again = UnicodeJsonEncoder().encodeUtf8(readBack(encoded));
    if (again != encoded)
        fail("The translation-file text read back differently:", encoded + "\n" + again);
}

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t *data, size_t size) {
    // The decoding fallback writes a console line for every malformed input.
    qInstallMessageHandler([](QtMsgType, const QMessageLogContext &, const QString &) {});
    const QByteArray bytes = QByteArray::fromRawData(reinterpret_cast<const char *>(data), qsizetype(size));
    ArbDocument document;
    try {
        document = ArbDocumentCodec::read(bytes, QStringLiteral("fuzz: "));
    } catch (const FormatError &) {
        return 0;
    }
    checkRoundTrips(document);
    return 0;
}
