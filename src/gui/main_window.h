// The program's main window: the board, the move list, the progress panel
// and the menus. Each group of members below is defined in its own file of
// this folder.
#pragma once

#include <QMainWindow>

class TMainWindow : public QMainWindow {
    Q_OBJECT

public:
    explicit TMainWindow(QWidget* parent = nullptr);
    ~TMainWindow() override;
};
