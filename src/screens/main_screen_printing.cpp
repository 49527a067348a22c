// The main screen's label printing: the conditions under which the cards may print and the two
// print actions with their messages.

#include "main_screen.h"

#include "models/ruk_order.h"
#include "printer/label_printer_service.h"
#include "utils/kordal_error.h"

using namespace Qt::Literals::StringLiterals;
using namespace std::chrono_literals;

namespace {

constexpr std::chrono::milliseconds orderMessageDuration = 3s;
constexpr std::chrono::milliseconds itemMessageDuration = 2s;

// The configuration as the screen holds it when the print starts; none once the screen has gone.
std::optional<PrinterConfig> currentConfig(const QPointer<MainScreen> &screen) {
    return screen ? screen->printerConfig() : std::nullopt;
}

// Shown only while the screen still exists.
void showMessage(const QPointer<MainScreen> &screen, const QString &text,
                 std::chrono::milliseconds duration) {
    if (screen)
        emit screen->transientMessageRequested(text, duration);
}

// The text form of whatever escaped the printing service: the cards start prints without waiting,
// and an exception out of a detached task would end the program.
QString failureText(const std::exception_ptr &error) {
    try {
        std::rethrow_exception(error);
    } catch (const std::exception &exception) {
        return errorText(exception);
    } catch (...) {
        return u"Exception: unknown error"_s;
    }
}

QCoro::Task<> printOrderLabels(QPointer<MainScreen> screen, std::optional<PrinterConfig> config,
                               RukOrder order) {
    if (!config)
        co_return;
    QString message;
    try {
        const LabelPrinterService service(*config, TcpPrinterTransport::standard());
        const OrderPrintResult result = co_await service.printOrderLabels(std::move(order));
        message = result.summaryMessage();
    } catch (...) {
        message = u"ההדפסה נכשלה ("_s + failureText(std::current_exception()) + u')';
    }
    showMessage(screen, message, orderMessageDuration);
}

QCoro::Task<bool> printItem(QPointer<MainScreen> screen, std::optional<PrinterConfig> config, RukOrder order,
                            RukItem item) {
    if (!config)
        co_return false;
    QString message;
    bool printed = false;
    try {
        const LabelPrinterService service(*config, TcpPrinterTransport::standard());
        const PrintResult result = co_await service.printItemLabel(std::move(order), std::move(item));
        printed = isPrintSuccess(result);
        message = printed ? u"✅ הודפס קוז"_s : u"שגיאת הדפסה: "_s + std::get<PrintFailure>(result).message;
    } catch (...) {
        message = u"שגיאת הדפסה: "_s + failureText(std::current_exception());
    }
    showMessage(screen, message, itemMessageDuration);
    co_return printed;
}

} // namespace

bool MainScreen::isLabelPrinterUsable() const {
    return _displaySettings.labelPrinterEnabled && _printerConfig && _printerConfig->isValid();
}

bool MainScreen::isPrintOnTap() const {
    return _displaySettings.printSingleRukOnItemTap && isLabelPrinterUsable();
}

// Not coroutines themselves: each hands its arguments by value to a coroutine that outlives the call.
LabelPrintCallbacks MainScreen::labelPrintCallbacks() {
    LabelPrintCallbacks callbacks;
    const QPointer<MainScreen> screen(this);
    if (isLabelPrinterUsable()) {
        callbacks.onPrintOrderLabels = [screen](RukOrder order) {
            return printOrderLabels(screen, currentConfig(screen), std::move(order));
        };
    }
    if (isPrintOnTap()) {
        callbacks.onPrintItem = [screen](RukOrder order, RukItem item) {
            return printItem(screen, currentConfig(screen), std::move(order), std::move(item));
        };
    }
    return callbacks;
}
