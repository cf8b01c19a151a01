// The main window.
#pragma once

#include <QMainWindow>

class TFormMain : public QMainWindow {
    Q_OBJECT
public:
    explicit TFormMain(QWidget* parent = nullptr);

    // Caption from the environment (title, version, short-cut set).
    void UpdateCaption();
    // Size and place from W_LEFT, W_TOP, W_WIDTH, W_HEIGHT; maximised when W_STATE is 2.
    void RestorePlacement();
};
