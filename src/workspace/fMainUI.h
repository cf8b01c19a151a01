// The main window's widgets and their layout; the window's behaviour lives in fMain/fMainLogic.
#pragma once

#include <QString>

class QCheckBox;
class QComboBox;
class QFontComboBox;
class QFrame;
class QLabel;
class QLineEdit;
class QMainWindow;
class QSlider;
class QSplitter;
class QStatusBar;
class QTabWidget;
class QTableView;
class QTableWidget;
class QToolBar;
class QToolButton;
class QVBoxLayout;
class QWidget;
class TMediaPanel;
class TSciEdit;
class TSyncListModel;

// Widgets under the names the window's code uses. All are owned by the window.
struct TFormMainUI {
    // Top row beside the menu bar.
    QComboBox* cmbLangKind = nullptr;  // "언어선택"
    // Left column.
    QWidget* pnlLeft = nullptr;
    QFontComboBox* cbCaptionFont = nullptr;  // the caption style bar ("자막글꼴")
    QComboBox* cbCaptionSize = nullptr;
    QComboBox* cbCaptionWeight = nullptr;
    QComboBox* cbCaptionColor = nullptr;
    // From the media panel (SetMediaPanel): the black video area, the video widget, the slider, the status strip,
    // the position box and the volume row.
    QWidget* pnlMovieView = nullptr;
    QWidget* VideoWindow = nullptr;
    QSlider* DSTrackBar1 = nullptr;
    QLabel* LblPlayStatus = nullptr;
    QLabel* LblVolume = nullptr;
    QLabel* LblCaptionPos = nullptr;
    QLabel* LblCurrTime = nullptr;
    QLabel* LblDuration = nullptr;
    QToolBar* PlayToolBar = nullptr;
    QLineEdit* edSyncPosition = nullptr;  // read-only "현 싱크값:"
    QToolButton* btnVolumeReset = nullptr;
    QToolButton* btnMute = nullptr;
    QSlider* SoundLevel = nullptr;
    QToolButton* btnSyncHelp = nullptr;
    QCheckBox* ckAddSync = nullptr;
    QCheckBox* ckStopAfterSync = nullptr;
    QToolButton* btnAutoScroll = nullptr;
    QLabel* JvTransLED1 = nullptr;  // the play lamp; its context menu is the maintenance menu
    QToolBar* SyncToolBar = nullptr;
    QTableWidget* VLE_Sync = nullptr;  // registered sync values
    // Right: the two pages.
    QSplitter* Splitter = nullptr;
    QTabWidget* PageControl1 = nullptr;
    QWidget* tsRawText = nullptr;  // "원본 자막 편집"
    TSciEdit* CaptionEdit = nullptr;
    QWidget* tsBodyList = nullptr;  // "싱크 목록 편집"
    QLabel* LblExistsHeader = nullptr;
    QTableView* sgBodyList = nullptr;
    TSyncListModel* BodyModel = nullptr;
    // Bottom.
    QLabel* StatusPanels[5] = {};

    // Builds the window's own widgets (central widget, menu bar corner, status bar); the media panel comes later.
    void Setup(QMainWindow* window);
    // Puts the media panel into the left column under the caption style bar, the play tool bar into its volume
    // row, and takes the names of its widgets.
    void SetMediaPanel(TMediaPanel* panel);
    // Once menus, corner boxes and panels are all in: the window's minimum becomes the smallest size at which
    // nothing overlaps (at least 600 by 400).
    void HoldMinimumSize(QMainWindow* window);
    // Panel widths: the first takes what the four fixed ones leave.
    void ResizeStatusPanels();

private:
    void BuildTopRow(QMainWindow* window);
    void BuildLeftColumn();
    void BuildCaptionStyleBar(QVBoxLayout* left);
    void BuildSyncRow(QVBoxLayout* left);
    void BuildPages();
    void BuildStatusBar(QMainWindow* window);
};
