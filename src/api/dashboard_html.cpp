/*
 * Builds the status page as one HTML string from figures, filters, a limit and log entries,
 * keeping no state between calls. parseLimit and chooseEntries turn the query texts and the log
 * into the entries to show, and generate joins the fragments of the page. Their order matters,
 * because pageHead opens the body that pageScript closes. The script reads the controls by id and
 * loads the same path again with log_level, log_source and log_limit in the query.
 */
#include "dashboard_html.h"

#include "services/logs/log_service.h"

#include <algorithm>
#include <array>
#include <utility>

using namespace Qt::Literals::StringLiterals;

namespace {

using Option = std::pair<QString, QString>; // value, label

const QString grey = u"#95a5a6"_s;

// Badge colours by level; any other level is grey, so the level text never reaches a style.
QString levelColour(const QString &level) {
    // A match is exact and case-sensitive: "error" gives #e74c3c, while "Error" falls through to
    // grey. Each colour must stay a six-digit hex value, because _formatLogEntry appends two more
    // digits for the pale background.
    static const std::array<std::pair<QString, QString>, 4> colours{{
        {u"error"_s, u"#e74c3c"_s},
        {u"warning"_s, u"#f39c12"_s},
        {u"info"_s, u"#3498db"_s},
        {u"debug"_s, grey},
    }};
    for (const auto &[name, colour] : colours) {
        if (name == level)
            return colour;
    }
    return grey;
}

// Empty text and exactly "all" mean no filter; other text counts as one, even "ALL" or a level
// that no entry has.
bool isFilter(const QString &text) {
    return !text.isEmpty() && text != u"all"_s;
}

// The filter text only picks which fixed option carries "selected"; it is never written itself.
QString selector(const QString &id, const QList<Option> &options, const QString &current) {
    QString html = u"<select id=\""_s + id + u"\" onchange=\"applyFilters()\">"_s;
    for (const auto &[value, label] : options) {
        // When current matches no value, as with an empty or unknown filter, no option is marked
        // and the browser shows the first one, so "all" has to stay first in the lists.
        const QString selected = value == current ? u" selected"_s : QString();
        html += u"<option value=\""_s + value + u'"' + selected + u'>' + label + u"</option>"_s;
    }
    return html + u"</select>"_s;
}

QString pageHead() {
    // The style classes are the ones the fragments below use, so a class renamed here must be
    // renamed there too. The html and body elements stay open until pageScript.
    return uR"page(<!DOCTYPE html>
<html lang="en">
<head>
<meta charset="UTF-8">
<meta name="viewport" content="width=device-width, initial-scale=1.0">
<title>Kordal - System Status</title>
<style>
body { font-family: sans-serif; margin: 0; padding: 20px; background: #f4f6f8; color: #2c3e50; }
.header { background: #2c3e50; color: #fff; padding: 20px; border-radius: 8px; margin-bottom: 20px; }
.header h1 { margin: 0 0 8px 0; }
.cards { display: grid; grid-template-columns: repeat(auto-fit, minmax(160px, 1fr)); gap: 16px; }
.card { background: #fff; border-radius: 8px; padding: 16px; box-shadow: 0 1px 3px rgba(0, 0, 0, 0.1); }
.card-caption { text-transform: uppercase; font-size: 12px; color: #7f8c8d; }
.card-value { font-size: 32px; font-weight: bold; }
.logs { background: #fff; border-radius: 8px; padding: 16px; margin-top: 20px; }
.filters { display: flex; gap: 8px; margin-bottom: 12px; }
.level-counts { display: flex; gap: 16px; margin-bottom: 12px; font-weight: bold; }
.logs-list { max-height: 600px; overflow-y: auto; }
.log-entry { border-left: 4px solid; padding: 8px 12px; margin-bottom: 8px; border-radius: 4px; }
.log-badge { color: #fff; padding: 2px 8px; border-radius: 4px; font-size: 12px; margin-right: 8px; }
.log-time { color: #7f8c8d; margin-right: 8px; }
.log-source { color: #34495e; }
.log-message { margin-top: 4px; }
.log-details { font-family: monospace; white-space: pre-wrap; background: #ecf0f1; padding: 8px; margin: 4px 0 0 0; }
.no-logs { color: #7f8c8d; text-align: center; padding: 20px; }
.refresh { position: fixed; bottom: 20px; right: 20px; padding: 12px 20px; border: none; border-radius: 24px;
  background: #3498db; color: #fff; font-size: 16px; cursor: pointer; }
</style>
</head>
<body>
)page"_s;
}

QString header(const QDateTime &builtAt) {
    return u"<div class=\"header\">\n<h1>🎯 Kordal - System Status</h1>\n<div>Last updated: "_s +
           builtAt.toLocalTime().toString(u"yyyy-MM-ddTHH:mm:ss.zzz"_s) + u"</div>\n</div>\n"_s;
}

QString countCards(const DashboardFigures &figures) {
    const std::array<std::pair<QString, int>, 6> cards{{
        {u"Total Orders"_s, figures.totalOrders},
        {u"Active Orders"_s, figures.activeOrders},
        {u"Completed"_s, figures.completed},
        {u"Preparing"_s, figures.preparing},
        {u"Ready"_s, figures.ready},
        {u"Delivered"_s, figures.delivered},
    }};
    QString html = u"<div class=\"cards\">\n"_s;
    for (const auto &[caption, count] : cards) {
        html += u"<div class=\"card\"><div class=\"card-caption\">"_s + caption +
                u"</div><div class=\"card-value\">"_s + QString::number(count) + u"</div></div>\n"_s;
    }
    return html + u"</div>\n"_s;
}

QString filterControls(const QString &levelFilter, const QString &sourceFilter, int limit) {
    static const QList<Option> levels{{u"all"_s, u"All Levels"_s},
                                      {u"error"_s, u"Errors"_s},
                                      {u"warning"_s, u"Warnings"_s},
                                      {u"info"_s, u"Info"_s},
                                      {u"debug"_s, u"Debug"_s}};
    static const QList<Option> sources{{u"all"_s, u"All Sources"_s},
                                       {u"api"_s, u"API"_s},
                                       {u"database"_s, u"Database"_s},
                                       {u"sms"_s, u"SMS"_s},
                                       {u"ui"_s, u"UI"_s}};
    // The ids log_level, log_source and log_limit are looked up by applyFilters in pageScript. The
    // limit is written back as parsed, so log_limit=abc shows 100; min and max belong to the
    // number box, and parseLimit itself applies no range.
    return u"<div class=\"filters\">\n"_s + selector(u"log_level"_s, levels, levelFilter) + u'\n' +
           selector(u"log_source"_s, sources, sourceFilter) +
           u"\n<input type=\"number\" id=\"log_limit\" value=\""_s + QString::number(limit) +
           u"\" min=\"10\" max=\"1000\" step=\"10\" placeholder=\"Limit\">\n"_s +
           u"<button onclick=\"applyFilters()\">Apply</button>\n</div>\n"_s;
}

QString levelCounts(const DashboardFigures &figures) {
    // The three colours repeat those of levelColour and have to change together with them, or the
    // counts no longer match the badges in the list.
    return u"<div class=\"level-counts\">\n<span style=\"color: #e74c3c\">Errors: "_s +
           QString::number(figures.errors) + u"</span>\n<span style=\"color: #f39c12\">Warnings: "_s +
           QString::number(figures.warnings) + u"</span>\n<span style=\"color: #3498db\">Info: "_s +
           QString::number(figures.info) + u"</span>\n</div>\n"_s;
}

// The query is built from the controls' values alone; the server writes nothing into the script.
QString pageScript() {
    // A control left on "all", or an empty limit, is left out of the query: level "error", source
    // "all" and limit 50 load ?log_level=error&log_limit=50. The reload after 30000 ms keeps the
    // current address, so the filters in force survive it.
    return uR"page(<button class="refresh" onclick="window.location.reload()">🔄 Refresh</button>
<script>
function applyFilters() {
  const params = new URLSearchParams();
  const level = document.getElementById('log_level').value;
  const source = document.getElementById('log_source').value;
  const limit = document.getElementById('log_limit').value;
  if (level !== 'all') params.set('log_level', level);
  if (source !== 'all') params.set('log_source', source);
  if (limit !== '') params.set('log_limit', limit);
  const query = params.toString();
  window.location.href = window.location.pathname + (query ? '?' + query : '');
}
setTimeout(function () { window.location.reload(); }, 30000);
</script>
</body>
</html>
)page"_s;
}

} // namespace

int DashboardHtml::parseLimit(const QString &text) {
    bool isInteger = false;
    // toInt also reports failure for a number too large for int, so "99999999999" gives 100 just
    // as "abc" does. Zero and negative numbers pass through, and chooseEntries takes them as no
    // limit.
    const int limit = text.toInt(&isInteger);
    return isInteger ? limit : defaultLimit;
}

QList<LogEntry> DashboardHtml::chooseEntries(const QList<LogEntry> &log, const QString &levelFilter,
                                             const QString &sourceFilter, int limit) {
    // The filters are not combined: level "error" with source "sms" and limit 10 gives the error
    // entries of all sources, and the limit plays no part.
    if (isFilter(levelFilter))
        return LogService::entriesOfLevel(log, levelFilter);
    if (isFilter(sourceFilter))
        return LogService::entriesOfSource(log, sourceFilter);
    // first() must not be asked for more entries than the list holds, hence the minimum: limit 100
    // on a log of 30 gives 30.
    return limit > 0 ? log.first(std::min(qsizetype(limit), log.size())) : log;
}

QString DashboardHtml::generate(const DashboardFigures &figures, const QString &levelFilter,
                                const QString &sourceFilter, int limit, const QList<LogEntry> &entries,
                                const QDateTime &builtAt) {
    return pageHead() + header(builtAt) + countCards(figures) +
           u"<div class=\"logs\">\n<h2>📋 System Logs</h2>\n"_s +
           filterControls(levelFilter, sourceFilter, limit) + levelCounts(figures) +
           u"<div class=\"logs-list\">\n"_s + _formatLogsList(entries) + u"</div>\n</div>\n"_s + pageScript();
}

QString DashboardHtml::_formatLogsList(const QList<LogEntry> &entries) {
    if (entries.isEmpty())
        return u"<div class=\"no-logs\">No logs found</div>\n"_s;
    QString html;
    for (const LogEntry &entry : entries)
        html += _formatLogEntry(entry);
    return html;
}

QString DashboardHtml::_formatLogEntry(const LogEntry &entry) {
    // The colour comes from a fixed table, so it can go into the style attributes unescaped.
    // Appending 1a makes an eight-digit hex colour whose last pair is the opacity, 26 of 255 or
    // about a tenth: #e74c3c1a is a pale red behind the text.
    const QString colour = levelColour(entry.level);
    QString html = u"<div class=\"log-entry\" style=\"border-left-color: "_s + colour + u"; background: "_s +
                   colour + u"1a\">\n<div><span class=\"log-badge\" style=\"background: "_s + colour +
                   u"\">"_s + _escapeHtml(entry.level.toUpper()) + u"</span><span class=\"log-time\">"_s +
                   _escapeHtml(entry.timestamp.toLocalTime().toString(u"yyyy-MM-dd HH:mm:ss"_s)) +
                   u"</span>"_s;
    // A source that is set but empty still prints "[]"; an absent one leaves the span out.
    if (entry.source)
        html += u"<span class=\"log-source\">["_s + _escapeHtml(*entry.source) + u"]</span>"_s;
    html += u"</div>\n<div class=\"log-message\">"_s + _escapeHtml(entry.message) + u"</div>\n"_s;
    if (entry.details)
        html += u"<pre class=\"log-details\">"_s + _escapeHtml(*entry.details) + u"</pre>\n"_s;
    return html + u"</div>\n"_s;
}

QString DashboardHtml::_escapeHtml(const QString &text) {
    QString escaped = text;
    // The ampersand has to go first. Were it replaced after "<", the "&lt;" just written would
    // become "&amp;lt;" and show as text; in this order "a<b & c" becomes "a&lt;b &amp; c".
    escaped.replace(u'&', u"&amp;"_s)
        .replace(u'<', u"&lt;"_s)
        .replace(u'>', u"&gt;"_s)
        .replace(u'"', u"&quot;"_s)
        .replace(u'\'', u"&#039;"_s);
    return escaped;
}
