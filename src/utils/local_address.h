#pragma once

#include <QHostAddress>
#include <QList>
#include <QString>

#include <optional>

// The machine's address on its local network: the first IPv4 address that is neither loopback nor
// link-local (169.254.0.0/16), in the order given; none when there is none.
std::optional<QString> pickLocalIpv4(const QList<QHostAddress> &addresses);

// pickLocalIpv4 over the addresses of every interface, interfaces in the order the system lists them.
std::optional<QString> localIpv4();
