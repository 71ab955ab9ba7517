// The notification-area icon the window hides into. Where the desktop has
// no notification area the window is minimised instead, so that it can
// always be brought back.
#pragma once

#include <QObject>
#include <QPointer>
#include <QSystemTrayIcon>
#include <functional>

class QMenu;
class QWidget;

// Whether a tray activation opens the tray menu: a click with either button
// or the context-menu request.
bool OpensTrayMenu(QSystemTrayIcon::ActivationReason reason);

class TTrayIcon : public QObject {
    Q_OBJECT

public:
    // `menu` gives the tray popup (its commands go to the window).
    TTrayIcon(QWidget* window, std::function<QMenu*()> menu);
    ~TTrayIcon() override;

    // Hides the window and shows the icon; without a notification area the
    // window is minimised and false is returned.
    bool HideWindowToTray();
    // Removes the icon (the window shows itself again through its command).
    void RemoveIcon();
    bool IsIconShown() const;
    // The activation handler: opens the tray menu at the cursor.
    void OnActivated(QSystemTrayIcon::ActivationReason reason);

private:
    QPointer<QWidget> m_window;
    std::function<QMenu*()> m_menu;
    QSystemTrayIcon* m_pIcon = nullptr;
};
