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

TTrayIcon::TTrayIcon(QWidget* window, std::function<QMenu*()> menu)
    : QObject(window), m_window(window), m_menu(std::move(menu)) {}

TTrayIcon::~TTrayIcon() = default;

bool TTrayIcon::HideWindowToTray() {
    if (!m_window) return false;
    if (!QSystemTrayIcon::isSystemTrayAvailable()) {
        // Hiding without an icon would leave no way back to the window.
        m_window->showMinimized();
        return false;
    }
    if (!m_pIcon) {
        m_pIcon = new QSystemTrayIcon(this);
        QIcon icon = m_window->windowIcon();
        if (icon.isNull()) icon = QIcon(QPixmap::fromImage(ProgramIconImage(16)));
        m_pIcon->setIcon(icon);
        m_pIcon->setToolTip(m_window->windowTitle());
        connect(m_pIcon, &QSystemTrayIcon::activated, this, &TTrayIcon::OnActivated);
    }
    m_pIcon->show();
    m_window->hide();
    return true;
}

void TTrayIcon::RemoveIcon() {
    if (m_pIcon) m_pIcon->hide();
}

bool TTrayIcon::IsIconShown() const { return m_pIcon && m_pIcon->isVisible(); }

void TTrayIcon::OnActivated(QSystemTrayIcon::ActivationReason reason) {
    if (!OpensTrayMenu(reason) || !m_menu) return;
    if (QMenu* menu = m_menu()) {
        // The menu's bottom edge at the cursor, as the notification area sits
        // at the bottom of the screen.
        const QPoint at = QCursor::pos();
        menu->popup(QPoint(at.x(), at.y() - menu->sizeHint().height()));
    }
}
