#pragma once

#include "models/ruk_order.h"

#include <QMetaType>
#include <QString>

// Tickets as rows of data-driven tests.
Q_DECLARE_METATYPE(RukOrder)

// Hand-made tickets for the card's tests and screenshots. The conversion from stored orders drops the
// source, the cashier and the rounding, so the rows they drive are only seen on orders made here.

// 2026-03-05 12:20:00 local, 14 min 56 s before the screenshots' fixed clock.
DateTime cardSampleTime();

// 2026-03-05 12:34:56 local: the screenshots' fixed clock, "now" for the card's tests.
DateTime cardSampleNow();

// A plain line: a name, a price, quantity 1, an item number.
RukItem cardItem(const QString &id, const QString &name, double price, qint64 itemNumber);

// A line with two mandatory questions (one without a chosen answer) and five optional ones whose names
// give the other question colours: "סוג", "האם תרצה", a preparation question, a plain one, and one
// without a chosen answer.
RukItem questionsItem();

// A line with the given comment and questions that the comment's parts take: one by name, one
// preparation question and two "+" questions.
RukItem commentItem(const QString &comment);

// Every header row on: restored, the INMANAGE source, terminal, branch, cashier, customer with phone,
// a delivery method, an amount and a rounding; three lines of which the second is ready and printed.
RukOrder everyRowOrder();
