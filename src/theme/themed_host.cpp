/*
 * Switches the application's theme and the background under the pages, hiding the jump behind a
 * fading image of the old look. applyTheme() takes that image before anything is restyled, since
 * afterwards the old look could no longer be grabbed. The palette and sheet follow, and the
 * background is swapped last.
 */
#include "themed_host.h"

#include "theme/theme_background.h"
#include "theme/theme_look.h"

#include <QGridLayout>
#include <QPainter>
#include <QVariantAnimation>

namespace {

// An image of the old look laid over the new one, fading out; it ignores input and deletes itself.
class CrossFade : public QWidget {
public:
    CrossFade(QWidget *host, QPixmap image)
        : QWidget(host)
        , _image(std::move(image))
        , _animation(new QVariantAnimation(this)) {
        setAttribute(Qt::WA_TransparentForMouseEvents);
        setObjectName(QStringLiteral("theme_cross_fade"));
        setGeometry(host->rect());
        _animation->setStartValue(1.0);
        _animation->setEndValue(0.0);
        _animation->setDuration(ThemedHost::fadeMilliseconds);
        connect(_animation, &QVariantAnimation::valueChanged, this, [this] { update(); });
        connect(_animation, &QVariantAnimation::finished, this, &QObject::deleteLater);
        raise();
        show();
        _animation->start();
    }

protected:
    void paintEvent(QPaintEvent *) override {
        QPainter painter(this);
        // Read at paint time: valueChanged merely asks for a repaint, and the current value falls
        // from 1.0 to 0.0.
        painter.setOpacity(_animation->currentValue().toDouble());
        painter.drawPixmap(rect(), _image);
    }

private:
    QPixmap _image;
    QVariantAnimation *const _animation;
};

} // namespace

ThemedHost::ThemedHost(QWidget *pages, QWidget *parent)
    : QWidget(parent)
    , _pages(pages) {
    // One cell: the background, when the theme has one, lies under the pages.
    auto *layout = new QGridLayout(this);
    layout->setContentsMargins(0, 0, 0, 0);
    layout->addWidget(pages, 0, 0);
}

void ThemedHost::applyTheme(AppThemeKey key) {
    // _key starts as hiTech, so without _applied a first call with hiTech would be taken for a
    // repeat and nothing would be styled.
    if (_applied && key == _key)
        return;
    if (_applied && isVisible())
        _startCrossFade();
    _applied = true;
    _key = key;
    AppTheme::apply(AppTheme::themeData(key));
    _replaceBackground(key);
}

void ThemedHost::_startCrossFade() {
    for (QObject *child : children()) {
        if (child->objectName() == QStringLiteral("theme_cross_fade"))
            delete child;
    }
    new CrossFade(this, grab());
}

void ThemedHost::_replaceBackground(AppThemeKey key) {
    // Deleting a null pointer does nothing, which covers the first call and a change away from
    // hiTech.
    delete std::exchange(_background, nullptr);
    if (key != AppThemeKey::israeliNature)
        return;
    _background = new ThemeBackground(nullptr, AppTheme::buildIsraeliNatureTheme().backgroundFill);
    static_cast<QGridLayout *>(layout())->addWidget(_background, 0, 0);
    // Added after the pages and any running fade, the background would otherwise cover both.
    _background->lower();
    _background->show();
}
