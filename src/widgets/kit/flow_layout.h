#pragma once

#include <QLayout>
#include <QList>

// Lays its items out in rows, wrapping to the next row when one is full: chips, badges. Rows start on
// the leading side, so they run right to left under a right-to-left direction.
class FlowLayout : public QLayout {
public:
    explicit FlowLayout(QWidget *parent = nullptr, int spacing = 6);
    ~FlowLayout() override;

    void addItem(QLayoutItem *item) override;
    int count() const override { return int(_items.size()); }
    QLayoutItem *itemAt(int index) const override { return _items.value(index); }
    QLayoutItem *takeAt(int index) override;

    Qt::Orientations expandingDirections() const override { return {}; }
    bool hasHeightForWidth() const override { return true; }
    int heightForWidth(int width) const override;
    QSize minimumSize() const override;
    QSize sizeHint() const override { return minimumSize(); }
    void setGeometry(const QRect &rect) override;

private:
    int _layOut(const QRect &rect, bool apply) const;

    QList<QLayoutItem *> _items;
};
