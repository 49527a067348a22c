#pragma once

#include "widgets/kit/bidi_isolate.h"
#include "widgets/overlay/overlay_chip.h"

#include <QFont>
#include <QList>
#include <QRect>
#include <QStringList>
#include <QWidget>

#include <optional>

// What stands before the chips of a row, on its leading side: a glyph and a label in one colour.
struct OverlayChipRowLead {
    QString glyph{};
    QFont glyphFont{};
    QString label{};
    int labelPixelSize = 13;
    int labelWeight = 400;
    QColor color{};
    // The label's own direction inside the row's.
    BidiIsolate labelIsolation{};
};

// Chips that wrap into rows like a flow layout (the first row starts on the leading side), painted by
// one widget: the item cards' printer and ingredient chips. A ticket of many items so lays out cheaply,
// and printer names that arrive after the card is shown only ask for one later relayout: showing a child
// widget in a shown window would lay every enclosing layout out at once, for each card. With no texts the
// row is empty and zero high, lead and top margin included.
class OverlayChipRow : public QWidget {
    Q_OBJECT

public:
    OverlayChipRow(const OverlayChipLook &look, std::optional<OverlayChipRowLead> lead, int topMargin,
                   QWidget *parent);

    void setTexts(const QStringList &texts);
    const QStringList &texts() const { return _texts; }

    bool hasHeightForWidth() const override { return true; }
    int heightForWidth(int width) const override;
    QSize sizeHint() const override;
    QSize minimumSizeHint() const override;

protected:
    void paintEvent(QPaintEvent *event) override;
    void changeEvent(QEvent *event) override;

private:
    struct Placed {
        QRect glyph{};
        QRect label{};
        QList<QRect> chips{};
        int height = 0;
    };

    // Where the lead and every chip go at that width, mirrored for a right-to-left direction.
    Placed _place(int width) const;
    void _measure();
    QFont _chipFont() const;
    QFont _labelFont() const;
    QString _shownLabel() const;

    const OverlayChipLook _look;
    const std::optional<OverlayChipRowLead> _lead;
    const int _topMargin;
    QStringList _texts;
    QList<QSize> _chipSizes;
    QSize _glyphSize;
    QSize _labelSize;
};
