#include "gui/main_window.h"

TMainWindow::TMainWindow(QWidget* parent) : QMainWindow(parent) {}

TMainWindow::~TMainWindow() = default;
