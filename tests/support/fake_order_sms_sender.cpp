/*
 * Both notification kinds are packed into a Call and go through one coroutine, which records the
 * call, announces it, waits if calls are held, and then settles the outcome: a throw first, then
 * the next scripted answer, then the standing one.
 */
#include "fake_order_sms_sender.h"

#include "utils/kordal_error.h"

#include <QCoroSignal>

using namespace Qt::Literals::StringLiterals;

void FakeOrderSmsSender::hold() {
    _held = true;
}

void FakeOrderSmsSender::release() {
    _held = false;
    emit released();
}

QCoro::Task<bool> FakeOrderSmsSender::sendFinalReadyNotification(Order order) {
    Call call{.kind = u"final"_s, .message = {}, .order = std::move(order)};
    co_return co_await _answer(std::move(call));
}

QCoro::Task<bool> FakeOrderSmsSender::sendProgressUpdate(QString message, Order order) {
    Call call{.kind = u"progress"_s, .message = std::move(message), .order = std::move(order)};
    co_return co_await _answer(std::move(call));
}

QCoro::Task<bool> FakeOrderSmsSender::_answer(Call call) {
    calls.append(std::move(call));
    emit called();
    // The outcome is read after this wait, so failure and the answers can still be changed while a
    // call is held.
    if (_held)
        co_await qCoro(this, &FakeOrderSmsSender::released);
    if (failure)
        throw KordalError(*failure);
    if (scriptedAnswers.isEmpty())
        co_return answer;
    co_return scriptedAnswers.takeFirst();
}
