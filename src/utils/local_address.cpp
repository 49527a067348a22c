/*
 * Gathers the addresses of all interfaces into one list, then lets a filter that needs no network
 * pick from it.
 */
#include "local_address.h"

#include <QNetworkInterface>

std::optional<QString> pickLocalIpv4(const QList<QHostAddress> &addresses) {
    for (const QHostAddress &address : addresses) {
        if (address.protocol() == QAbstractSocket::IPv4Protocol && !address.isLoopback() &&
            !address.isLinkLocal())
            return address.toString();
    }
    return std::nullopt;
}

std::optional<QString> localIpv4() {
    QList<QHostAddress> addresses;
    const QList<QNetworkInterface> interfaces = QNetworkInterface::allInterfaces();
    for (const QNetworkInterface &networkInterface : interfaces) {
        const QList<QNetworkAddressEntry> entries = networkInterface.addressEntries();
        for (const QNetworkAddressEntry &entry : entries)
            addresses.append(entry.ip());
    }
    return pickLocalIpv4(addresses);
}
