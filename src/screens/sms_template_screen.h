#pragma once

#include "models/ruk_order.h"
#include "widgets/toast_host.h"

#include <QCoroTask>
#include <QString>
#include <QWidget>

#include <chrono>
#include <memory>

class LaidOutText;
class QPlainTextEdit;
class QPushButton;
class QRadioButton;
class QStackedWidget;
class QToolButton;
class ScreenSettingsService;
class SettingsSwitchTile;

// The page on which staff edit the ready message's template, whether customer messages go out at all and
// the notification mode new orders get, and see at once how the ready message reads for a sample order.
// A page of the window's stack, opened from the SMS sub-tab with the settings page's own settings
// service; it takes the application's direction. It reads the three settings as it opens and writes them
// only when the user saves; leaving (back, Esc) closes it at once and drops unsaved edits.
//
// While a load or save runs the body is a progress indicator; the save controls show only once something
// was edited and work only while nothing runs, so two saves never overlap. A load or save that ends after
// the page went shows nothing.
class SmsTemplateScreen : public QWidget {
    Q_OBJECT

public:
    explicit SmsTemplateScreen(std::shared_ptr<ScreenSettingsService> settings, QWidget *parent = nullptr);
    ~SmsTemplateScreen() override;

    bool isLoading() const { return _isLoading; }
    bool hasChanges() const { return _hasChanges; }
    bool sendWhenReady() const { return _sendWhenReady; }
    // Exactly "final_only" or "in_progress".
    const QString &notificationMode() const { return _notificationMode; }
    const RukOrder &sampleOrder() const { return _sampleOrder; }
    // The ready message as the sample order would get it from the template field's text.
    QString preview() const;

signals:
    // The user leaves (after a save still writing has ended); the opener takes the page off the stack.
    void finished();
    void transientMessageRequested(const QString &text, std::chrono::milliseconds duration,
                                   ToastHost::Variant variant = ToastHost::Variant::plain);

protected:
    void changeEvent(QEvent *event) override;
    void keyPressEvent(QKeyEvent *event) override;

private:
    QWidget *_buildAppBar();
    QWidget *_buildBody();
    QWidget *_buildNotificationModeSection(QWidget *parent);
    QWidget *_buildModeChoice(QRadioButton *button, const QString &mode, const QString &subtitle,
                              QWidget *parent);
    QWidget *_buildPlaceholderBox(QWidget *parent);
    QWidget *_buildPreviewBox(QWidget *parent);

    QCoro::Task<> _loadSettings();
    QCoro::Task<> _saveSettings();
    QString _getPreview() const;
    void _onNotificationModeChanged(const QString &mode);
    void _onTemplateEdited();
    void _refresh();
    void _alignLabels();
    void _leave();

    const std::shared_ptr<ScreenSettingsService> _settings;
    bool _sendWhenReady = false;
    bool _isLoading = false;
    bool _hasChanges = false;
    // Back pressed while a save writes: the page goes once the writes have landed, so whoever reads the
    // stored values after it reads them whole.
    bool _isSaving = false;
    bool _leaveAfterSave = false;
    QString _notificationMode = QStringLiteral("final_only");
    const RukOrder _sampleOrder;

    QToolButton *const _back;
    QToolButton *const _save;
    QStackedWidget *const _body;
    SettingsSwitchTile *const _sendSwitch;
    QRadioButton *const _finalOnly;
    QRadioButton *const _inProgress;
    QPlainTextEdit *const _templateField;
    LaidOutText *const _previewText;
    QPushButton *const _saveButton;
};
