// Any bytes, read as a point-of-sale order, must either be refused with a FormatError or go the whole
// way through the records: the intake order's own JSON reads back to the same order, and its stored
// form survives JSON text and reads back to the same stored order, which converts back for display.
#include "models/order_adapter.h"
#include "utils/json_helpers.h"
#include "utils/kordal_error.h"

#include <QByteArray>

#include <cstdint>
#include <cstdio>
#include <cstdlib>

namespace {

[[noreturn]] void fail(const char *what, const QByteArray &detail) {
    std::fprintf(stderr, "%s\n%s\n", what, detail.constData());
    std::abort();
}

void checkIntakeRoundTrip(const RukOrder &intake) {
    const QByteArray written = dumpJson(intake.toJson());
    try {
        const QByteArray again = dumpJson(RukOrder::fromJson(parseJson(written)).toJson());
        if (again != written)
            fail("The intake order read back differently:", written + "\n" + again);
    } catch (const KordalError &error) {
        fail("The intake order's own JSON was refused:", error.text().toUtf8() + "\n" + written);
    }
}

void checkStoredRoundTrip(const Order &stored) {
    const QByteArray written = dumpJson(stored.toJson());
    try {
        const Order reread = Order::fromJson(parseJson(written));
        const QByteArray again = dumpJson(reread.toJson());
        if (again != written)
            fail("The stored order read back differently:", written + "\n" + again);
        OrderAdapter::toRukOrder(reread);
    } catch (const KordalError &error) {
        fail("The stored order was refused:", error.text().toUtf8() + "\n" + written);
    }
}

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t *data, std::size_t size) {
    RukOrder intake;
    try {
        intake = RukOrder::fromJson(
            parseJson(QByteArray::fromRawData(reinterpret_cast<const char *>(data), qsizetype(size))));
    } catch (const FormatError &) {
        return 0;
    }
    checkIntakeRoundTrip(intake);
    checkStoredRoundTrip(OrderAdapter::fromRukOrder(intake));
    return 0;
}
