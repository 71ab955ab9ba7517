/*
 * Hides the window behind a notification-area icon and opens a popup menu from it. MinimizeToTray
 * gets the icon visible before it hides the window, and an activation of the icon goes through
 * ShowTrayMenu, which asks the menu callback anew for the menu. The icon object, once made, is
 * shared by the later calls.
 */
#include "gui/tray.h"

#include <QCursor>
#include <QIcon>
#include <QMenu>
#include <QPixmap>
#include <QWidget>

#include "gui/window_resources.h"

bool OpensTrayMenu(QSystemTrayIcon::ActivationReason reason) {
    return reason == QSystemTrayIcon::Context || reason == QSystemTrayIcon::Trigger;
}

TTrayIcon::TTrayIcon(QWidget* window, std::function<QMenu*()> menu, std::function<void(const QString&)> box)
    : QObject(window), m_window(window), m_menu(std::move(menu)), m_box(std::move(box)) {}

TTrayIcon::~TTrayIcon() = default;

bool TTrayIcon::MinimizeToTray() {
    if (!m_window) return false;
    if (!m_menu || !m_menu()) Report(QStringLiteral("Unable to Load menu"));
    if (!IsIconShown()) {
        if (!QSystemTrayIcon::isSystemTrayAvailable()) {
            Report(QStringLiteral("Unable to Set Tray Icon"));
            return false;
        }
        // Made and connected once: RemoveIcon only hides the icon, so a later minimise shows the
        // same object and one click does not open the menu twice.
        if (!m_pIcon) {
            m_pIcon = new QSystemTrayIcon(this);
            QIcon icon = m_window->windowIcon();
            if (icon.isNull()) icon = QIcon(QPixmap::fromImage(ProgramIconImage(16)));
            m_pIcon->setIcon(icon);
            connect(m_pIcon, &QSystemTrayIcon::activated, this, &TTrayIcon::ShowTrayMenu);
        }
        m_pIcon->show();
    }
    m_window->showMinimized();
    m_window->hide();
    return true;
}

void TTrayIcon::Report(const QString& text) {
    if (m_box) m_box(text);
}

void TTrayIcon::RemoveIcon() {
    if (m_pIcon) m_pIcon->hide();
}

bool TTrayIcon::IsIconShown() const { return m_pIcon && m_pIcon->isVisible(); }

void TTrayIcon::SetIcon(const QIcon& icon) {
    if (m_pIcon) m_pIcon->setIcon(icon);
}

void TTrayIcon::ShowTrayMenu(QSystemTrayIcon::ActivationReason reason) {
    if (!OpensTrayMenu(reason) || !m_menu) return;
    if (QMenu* menu = m_menu()) {
        // The menu's bottom edge at the cursor, as the notification area sits
        // at the bottom of the screen.
        const QPoint at = QCursor::pos();
        // With the cursor at y = 1000 and a menu 200 high, the top goes to 800.
        menu->popup(QPoint(at.x(), at.y() - menu->sizeHint().height()));
    }
}
