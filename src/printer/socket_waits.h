#pragma once

#include <QCoroTask>

#include <chrono>

class QAbstractSocket;

// Bounded waits on a socket for the printer's transport and the network scan. Each resumes from the
// event loop, never from inside the signal that woke it, and leaves the socket as it found it.

// Resumes at the socket's next sign of progress (bytes written, a state change, an error) or when the
// limit has passed, whichever comes first; says nothing about which.
QCoro::Task<> nextSocketEvent(QAbstractSocket &socket, std::chrono::milliseconds limit);

// Waits until the socket is connected or has given up (unconnected again), for at most the limit. True
// when it is connected; false when it gave up or the time ran out (then it is still connecting).
QCoro::Task<bool> waitUntilConnected(QAbstractSocket &socket, std::chrono::milliseconds limit);

// Waits until every byte handed to the socket has gone to the connection, for at most the limit. True
// when nothing is left to write; false when the socket left the connected state or the time ran out.
QCoro::Task<bool> waitUntilFlushed(QAbstractSocket &socket, std::chrono::milliseconds limit);

// Waits until the socket is unconnected, for at most the limit. True when it is.
QCoro::Task<bool> waitUntilUnconnected(QAbstractSocket &socket, std::chrono::milliseconds limit);
