#pragma once

#include "screens/settings/models/log_entry_card_model.h"

#include <QWidget>

class ElidedLabel;
class QLabel;
class QToolButton;

// One entry of the logs tab: a red error icon, the message in bold red and the one-line subtitle over
// a copy button; a tap on it opens (and closes) its details. The list reuses a card for other entries:
// setView() shows another one.
class LogEntryCard : public QWidget {
    Q_OBJECT

public:
    static constexpr int closedHeight = 76;

    explicit LogEntryCard(QWidget *parent = nullptr);

    void setView(const LogEntryCardView &view, bool opened);
    bool isOpened() const { return _opened; }

    bool hasHeightForWidth() const override { return true; }
    int heightForWidth(int width) const override;

signals:
    // A tap on the card (never a drag across it).
    void toggleRequested();
    void copyRequested(const QString &text);

private:
    void _showRows();

    LogEntryCardView _view;
    bool _opened = false;
    QWidget *const _header;
    QLabel *const _icon;
    ElidedLabel *const _title;
    ElidedLabel *const _subtitle;
    QToolButton *const _copy;
    QWidget *const _details;
};
