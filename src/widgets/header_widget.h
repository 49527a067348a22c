#pragma once

#include "widgets/header_model.h"

#include <QColor>
#include <QDateTime>
#include <QWidget>

class QFrame;
class QGraphicsDropShadowEffect;
class QLabel;

// The main screen's title row: the title, " - " and the running clock; the database dot (green when
// healthy, red otherwise, with a soft glow); the orange status badge while a status screen is active;
// and the orange "ready" and blue "open" counters when given. Laid out in the reading direction with
// the least width it needs. A clock tick changes only the text; the rest keeps the last model.
class HeaderWidget : public QWidget {
    Q_OBJECT

public:
    explicit HeaderWidget(QWidget *parent = nullptr);

    void apply(const HeaderModel &model);
    void setCurrentTime(const QDateTime &time);

    const HeaderModel &model() const { return _model; }
    // HH:MM:SS, the hour from 0 to 23, each part two digits.
    static QString formatTime(const QDateTime &time);
    // Green when healthy, red otherwise; the main screen's empty state shows the same colours.
    static QColor healthColour(bool healthy);

private:
    void _showModel();
    void _showText();
    void _buildDbIndicator();
    void _buildStatusScreenIndicator();
    void _buildOrdersCountIndicator();

    HeaderModel _model;
    QDateTime _time;
    QLabel *const _text;
    QLabel *const _dbIndicator;
    QGraphicsDropShadowEffect *const _glow;
    QFrame *const _statusBadge;
    QLabel *const _readyCount;
    QLabel *const _openCount;
};
