#pragma once

#include "widgets/kit/card_box.h"
#include "widgets/kit/icons.h"

#include <QColor>
#include <QString>

#include <optional>

class CardLabel;
class QLabel;

// How a chip of the enlarged ticket looks: text (and icon) colour, fill, border and sizes.
struct OverlayChipLook {
    QColor color{};
    QColor fill{};
    QColor border{};
    double borderWidth = 0;
    int radius = 8;
    int pixelSize = 12;
    int weight = 400;
    std::optional<IconGlyph> icon{};
    int iconSize = 14;
};

// A small rounded box with an optional icon and one line of plain text: the printer, ingredient and
// method chips of the enlarged ticket and its routing overview.
class OverlayChip : public CardBox {
    Q_OBJECT

public:
    OverlayChip(const QString &text, const OverlayChipLook &look, QWidget *parent);

    QString text() const;

private:
    CardLabel *const _text;
};
