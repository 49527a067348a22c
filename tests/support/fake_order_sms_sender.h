#pragma once

#include "services/sms/order_sms_sender.h"

#include <QList>
#include <QObject>
#include <QString>

#include <optional>

// An SMS sender that records every call and answers as the test says: from a script of answers (then
// the standing answer), after being held until release(), or by throwing.
class FakeOrderSmsSender : public QObject, public OrderSmsSender {
    Q_OBJECT

public:
    struct Call {
        // "final" or "progress".
        QString kind;
        // The text of a progress call; empty for a final one.
        QString message;
        Order order;
    };

    QList<Call> calls;
    // Answers for the coming calls, first first; once they are used up, `answer`.
    QList<bool> scriptedAnswers;
    bool answer = true;
    // When given, every call throws a KordalError with this message after being recorded.
    std::optional<QString> failure;

    // Calls that arrive from now on wait, after being recorded, until release().
    void hold();
    // Lets every waiting call answer; later calls answer at once.
    void release();

    QCoro::Task<bool> sendFinalReadyNotification(Order order) override;
    QCoro::Task<bool> sendProgressUpdate(QString message, Order order) override;

signals:
    // A call was recorded.
    void called();
    void released();

private:
    QCoro::Task<bool> _answer(Call call);

    bool _held = false;
};
