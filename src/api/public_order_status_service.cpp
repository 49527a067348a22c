/*
 * Turns stored orders into the snapshot the public status screens show, and serves the page that
 * shows it. readPayload reads the two settings, fixes the time, fetches the orders and hands all
 * of it to buildPayload; buildSnapshot then splits the orders into two lists, which are sorted,
 * cut and written as JSON. The page's script first fetches that JSON and then subscribes to the
 * event stream, drawing both with the same function. Nothing is kept between calls, so each
 * snapshot depends on its arguments alone.
 */
#include "public_order_status_service.h"

#include "database/order_repository.h"
#include "http/http_response_writer.h"
#include "utils/time_order.h"

#include <algorithm>
#include <numeric>
#include <vector>

using namespace Qt::Literals::StringLiterals;

namespace {

// Times are compared as microseconds since the epoch, so the window has to be in the same unit: 5
// minutes are 300,000,000.
constexpr qint64 microsecondsPerMinute = 60'000'000;

// The page is the same for every request. Order numbers and customer names come from the point of sale,
// so the script puts them on the page as text (textContent) only, never as markup.
constexpr char statusPage[] = R"page(<!DOCTYPE html>
<html lang="he" dir="rtl">
<head>
<meta charset="utf-8">
<meta name="viewport" content="width=device-width, initial-scale=1">
<meta name="color-scheme" content="dark">
<title>KORDAL Order Status</title>
<style>
* { box-sizing: border-box; }
html, body { height: 100%; margin: 0; }
body { display: flex; flex-direction: column; background: #0b1120; color: #f8fafc;
  font-family: "Noto Sans Hebrew", "Noto Sans", Arial, sans-serif; }
header { display: flex; align-items: center; gap: 24px; padding: 16px 32px; background: #111827; }
h1 { margin: 0; font-size: 2.5rem; }
#connection { font-size: 1.25rem; color: #22c55e; }
#connection.offline { color: #ef4444; }
main { flex: 1; display: flex; gap: 24px; padding: 24px; min-height: 0; }
section { flex: 1; display: flex; flex-direction: column; min-width: 0; background: #111827;
  border-radius: 16px; padding: 16px; }
h2 { margin: 0 0 16px 0; font-size: 2rem; text-align: center; }
.grid { flex: 1; overflow: hidden; display: grid; gap: 16px; align-content: start;
  grid-template-columns: repeat(auto-fill, minmax(200px, 1fr)); }
.tile { border-radius: 12px; padding: 16px; text-align: center; min-width: 0; }
.tile.preparing { background: #1d4ed8; }
.tile.ready { background: #15803d; }
.number { font-size: 4.5rem; font-weight: bold; line-height: 1.1; overflow: hidden; text-overflow: ellipsis; }
.name { font-size: 1.5rem; white-space: nowrap; overflow: hidden; text-overflow: ellipsis; }
.empty { grid-column: 1 / -1; text-align: center; font-size: 1.5rem; color: #94a3b8; padding: 32px; }
</style>
</head>
<body>
<header>
<h1>סטטוס הזמנות</h1>
<span id="connection">מתחבר...</span>
</header>
<main>
<section>
<h2>בהכנה</h2>
<div class="grid" id="preparing"></div>
</section>
<section>
<h2>מוכן לאיסוף</h2>
<div class="grid" id="ready"></div>
</section>
</main>
<script>
"use strict";
const connection = document.getElementById("connection");

function setConnection(text, offline) {
  connection.textContent = text;
  connection.classList.toggle("offline", offline);
}

function element(className, text) {
  const node = document.createElement("div");
  node.className = className;
  node.textContent = text;
  return node;
}

function tile(entry, kind) {
  const node = element("tile " + kind, "");
  node.appendChild(element("number", String(entry.number ?? "")));
  if (entry.customer_name) {
    node.appendChild(element("name", String(entry.customer_name)));
  }
  return node;
}

function fill(kind, entries) {
  const grid = document.getElementById(kind);
  const list = Array.isArray(entries) ? entries : [];
  grid.replaceChildren();
  if (list.length === 0) {
    grid.appendChild(element("empty", "אין הזמנות להצגה"));
    return;
  }
  for (const entry of list) {
    grid.appendChild(tile(entry, kind));
  }
}

function show(snapshot) {
  const orders = (snapshot && snapshot.orders) || {};
  fill("preparing", orders.preparing);
  fill("ready", orders.ready);
  setConnection("מחובר בזמן אמת", false);
}

// The browser reconnects a dropped stream itself but gives up on an answer other than 200 (the status
// screen turned off): then the page starts over on its own a few seconds later.
const restartDelayMs = 5000;

function restartLater() {
  setTimeout(start, restartDelayMs);
}

function subscribe() {
  const events = new EventSource("/api/public/orders-status/events");
  events.addEventListener("snapshot", (event) => {
    try {
      show(JSON.parse(event.data));
    } catch (error) {
      console.error(error);
    }
  });
  events.onerror = () => {
    setConnection("מנסה להתחבר מחדש...", true);
    if (events.readyState === EventSource.CLOSED) {
      events.close();
      restartLater();
    }
  };
}

async function start() {
  try {
    const response = await fetch("/api/public/orders-status", { cache: "no-store" });
    const snapshot = await response.json();
    if (!response.ok || !snapshot || snapshot.success !== true) {
      throw new Error("The order status could not be loaded");
    }
    show(snapshot);
  } catch (error) {
    setConnection("לא ניתן לטעון סטטוס הזמנות", true);
    restartLater();
    return;
  }
  subscribe();
}

start();
</script>
</body>
</html>
)page";

// The word comes from the list an order was put in, not from its stored status, so an order
// waiting for pickup is reported as "ready". A further kind would read "preparing" until it is
// handled here.
QString kindName(PublicOrderStatusKind kind) {
    return kind == PublicOrderStatusKind::ready ? u"ready"_s : u"preparing"_s;
}

// An entry with the time its list is ordered by: creation for preparing orders, completion or else
// last change for ready ones. With the key beside the entry, one sort serves both lists.
struct Listed {
    PublicOrderStatusEntry entry;
    qint64 sortKey = 0;
};

// The customer name is dropped here when names are off, so it never gets into the snapshot and the
// later steps need no check of the setting.
PublicOrderStatusEntry entryOf(const Order &order, PublicOrderStatusKind kind, bool showCustomerName) {
    return {
        .number = PublicOrderStatusService::_displayNumber(order),
        .status = kind,
        .createdAt = order.createdAt,
        .updatedAt = order.updatedAt,
        .completedAt = order.completedAt,
        .customerName = showCustomerName ? order.customerName : std::nullopt,
    };
}

// Sorted by key (ascending or descending), cut to the first entries. The places are sorted, not the
// entries: each entry then moves once, into the answer.
QList<PublicOrderStatusEntry> firstEntries(std::vector<Listed> listed, bool newestFirst) {
    // Holds indexes into the list. Keys 30, 10, 20 start as places 0, 1, 2 and become 1, 2, 0 when
    // sorted oldest first.
    std::vector<std::size_t> places(listed.size());
    std::iota(places.begin(), places.end(), std::size_t(0));
    // Stable, so orders with equal times keep the order they were given in and do not swap places
    // between snapshots of the same input. Both comparisons must stay strict, as the sort
    // requires: with >= or <= equal keys would each come before the other.
    std::stable_sort(places.begin(), places.end(), [&listed, newestFirst](std::size_t a, std::size_t b) {
        return newestFirst ? listed[a].sortKey > listed[b].sortKey : listed[a].sortKey < listed[b].sortKey;
    });
    QList<PublicOrderStatusEntry> entries;
    const auto count = std::min<std::size_t>(places.size(), PublicOrderStatusService::maxEntriesPerList);
    entries.reserve(qsizetype(count));
    // Each place occurs once, so no entry is moved from twice. The moves come after the sort and
    // touch only the list this function owns.
    for (std::size_t i = 0; i < count; ++i)
        entries.append(std::move(listed[places[i]].entry));
    return entries;
}

// Starting from an explicit array makes an empty list come out as [] and not as null.
Json entriesJson(const QList<PublicOrderStatusEntry> &entries) {
    Json list = Json::array();
    for (const PublicOrderStatusEntry &entry : entries)
        list.push_back(entry.toJson());
    return list;
}

} // namespace

// The leading :: is needed because this member hides the free toJson functions of the same name.
Json PublicOrderStatusEntry::toJson() const {
    Json json = {
        {"number", ::toJson(number)},
        {"status", ::toJson(kindName(status))},
        {"created_at", ::toJson(createdAt.toIsoString())},
        {"updated_at", ::toJson(updatedAt.toIsoString())},
    };
    if (completedAt)
        json["completed_at"] = ::toJson(completedAt->toIsoString());
    if (customerName && !customerName->isEmpty())
        json["customer_name"] = ::toJson(*customerName);
    return json;
}

// The page's script shows a fetched snapshot only when "success" is exactly true, so that field
// has to stay.
Json PublicOrderStatusSnapshot::toJson() const {
    return {
        {"success", true},
        {"generated_at", ::toJson(generatedAt.toIsoString())},
        {"orders", {{"preparing", entriesJson(preparing)}, {"ready", entriesJson(ready)}}},
    };
}

// Takes the minutes as they are; the default for absent or too small values is applied by
// buildPayload before the call.
PublicOrderStatusSnapshot PublicOrderStatusService::buildSnapshot(const QList<Order> &orders,
                                                                  int readyDisplayMinutes,
                                                                  bool showCustomerName,
                                                                  const DateTime &now) {
    // The product needs 64 bits: 36 minutes are already 2,160,000,000 microseconds, more than an
    // int holds. At 12:00 with 5 minutes the cut-off is 11:55.
    const qint64 readyCutOff =
        microsecondsSinceEpoch(now) - qint64(readyDisplayMinutes) * microsecondsPerMinute;
    std::vector<Listed> preparing;
    std::vector<Listed> ready;
    for (const Order &order : orders) {
        // Preparing orders have no age limit; one stays listed for as long as it has this status,
        // unless the cut to the list's maximum drops it.
        if (order.status == u"preparing"_s) {
            preparing.push_back({entryOf(order, PublicOrderStatusKind::preparing, showCustomerName),
                                 microsecondsSinceEpoch(order.createdAt)});
        } else if (order.status == u"ready"_s || order.status == u"waiting_for_pickup"_s) {
            // A completion time wins even when the last change is later: at 12:00 with a 5 minute
            // window, an order completed at 11:50 and changed at 11:58 is left out. One exactly at
            // the cut-off is still shown.
            const qint64 reference = microsecondsSinceEpoch(order.completedAt.value_or(order.updatedAt));
            if (reference >= readyCutOff)
                ready.push_back({entryOf(order, PublicOrderStatusKind::ready, showCustomerName), reference});
        }
    }
    // The direction also decides who is dropped when a list is too long: of 60 preparing orders
    // the 10 newest are left out, of 60 ready ones the 10 that were ready earliest.
    return {
        .generatedAt = now,
        .preparing = firstEntries(std::move(preparing), false),
        .ready = firstEntries(std::move(ready), true),
    };
}

// An absent value becomes 0 and fails the test, so the setting is dereferenced only when it is
// there: 3 gives 3, while 0, -2 and absent give 5.
int PublicOrderStatusService::readyMinutesOf(std::optional<int> readyDisplayMinutes) {
    return readyDisplayMinutes.value_or(0) >= 1 ? *readyDisplayMinutes : defaultReadyDisplayMinutes;
}

std::optional<DateTime> PublicOrderStatusService::readyWindowStart(std::optional<int> readyDisplayMinutes,
                                                                   const DateTime &now) {
    // Widened before the multiplication, since a large minutes setting times 60 would overflow an
    // int. 5 minutes step back 300 seconds.
    const QDateTime start = now.toQDateTime().addSecs(-qint64(readyMinutesOf(readyDisplayMinutes)) * 60);
    if (!start.isValid() || start.date().year() < 1)
        return std::nullopt;
    return DateTime::fromQDateTime(start);
}

// Uses the same readyMinutesOf as readyWindowStart, so the orders fetched and the orders kept
// follow one window length. Names stay hidden unless the setting was read as true.
Json PublicOrderStatusService::buildPayload(const QList<Order> &orders,
                                            std::optional<int> readyDisplayMinutes,
                                            std::optional<bool> showCustomerName, const DateTime &now) {
    return buildSnapshot(orders, readyMinutesOf(readyDisplayMinutes), showCustomerName.value_or(false), now)
        .toJson();
}

// The repository and the readers are taken by value because the coroutine suspends several times:
// its frame then keeps them alive even if the caller has let go of its own.
QCoro::Task<Json> PublicOrderStatusService::readPayload(std::shared_ptr<OrderRepository> orderRepository,
                                                        ApiServerReaders readers) {
    const std::optional<int> minutes = co_await readSetting(readers.readyDisplayMinutesReader);
    const std::optional<bool> showCustomerName = co_await readSetting(readers.showCustomerNameReader);
    // One clock reading serves both the query's window and the snapshot's cut-off, so the two
    // agree at the edge. "generated_at" therefore tells the moment before the orders were read,
    // not when they arrived.
    const DateTime now = DateTime::currentLocal();
    const QList<Order> orders =
        co_await orderRepository->statusScreenOrders(readyWindowStart(minutes, now), maxEntriesPerList);
    co_return buildPayload(orders, minutes, showCustomerName, now);
}

// Never gives an empty text, so a tile has something to show in large type even for an order
// without ids.
QString PublicOrderStatusService::_displayNumber(const Order &order) {
    if (!order.invoiceId.isEmpty())
        return order.invoiceId;
    if (!order.orderId.isEmpty())
        return order.orderId;
    return u"-"_s;
}

// The policy has to allow inline script and style because the page carries both within itself;
// connect-src 'self' covers its fetch and its event stream, which go to the same server.
void PublicOrderStatusService::sendStatusPage(HttpResponseWriter &writer) {
    writer.send(200,
                {{"Content-Type", "text/html; charset=utf-8"},
                 {"X-Content-Type-Options", "nosniff"},
                 {"Referrer-Policy", "no-referrer"},
                 {"Content-Security-Policy", "default-src 'self'; script-src 'self' 'unsafe-inline'; "
                                             "style-src 'self' 'unsafe-inline'; connect-src 'self'"}},
                QByteArray(statusPage));
}

void PublicOrderStatusService::sendSnapshot(HttpResponseWriter &writer, const Json &payload) {
    writer.send(200, {{"Content-Type", "application/json; charset=utf-8"}}, dumpJson(payload));
}
