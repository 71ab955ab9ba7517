// The notification-area icon the window hides into. Where the icon cannot
// be added (no notification area) the user is told and the window stays
// where it is, so that it can always be brought back.
#pragma once

#include <QObject>
#include <QPointer>
#include <QSystemTrayIcon>
#include <QString>
#include <functional>

class QIcon;
class QMenu;
class QWidget;

// Whether a tray activation opens the tray menu: a click with either button
// or the context-menu request.
bool OpensTrayMenu(QSystemTrayIcon::ActivationReason reason);

class TTrayIcon : public QObject {
    Q_OBJECT

public:
    // `menu` gives the tray popup (its commands go to the window); `box`
    // shows a failure text in a box with an empty caption.
    TTrayIcon(QWidget* window, std::function<QMenu*()> menu, std::function<void(const QString&)> box);
    ~TTrayIcon() override;

    // Shows the icon (once), then minimises and hides the window. A missing
    // tray menu is reported and the hiding goes on; an icon that cannot be
    // added is reported and nothing is hidden (false).
    bool MinimizeToTray();
    // Removes the icon (the window shows itself again through its command).
    void RemoveIcon();
    bool IsIconShown() const;
    // Follows the busy indicator; nothing while the icon was never added.
    void SetIcon(const QIcon& icon);
    // The activation handler: opens the tray menu at the cursor.
    void ShowTrayMenu(QSystemTrayIcon::ActivationReason reason);

private:
    void Report(const QString& text);

    QPointer<QWidget> m_window;
    std::function<QMenu*()> m_menu;
    std::function<void(const QString&)> m_box;
    QSystemTrayIcon* m_pIcon = nullptr;
};
