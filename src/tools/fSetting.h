// TFormSetting: the settings window; every field against its row of the settings table, stored all at once.
#pragma once

#include <QDialog>
#include <QString>
#include <array>
#include <cstdint>
#include <functional>
#include <vector>

class QCheckBox;
class QComboBox;
class QFont;
class QLabel;
class QLineEdit;
class QPushButton;
class QTabWidget;
class TIniStore;
class TVelHotKey;
struct TSetting;

// The named platform colours a colour box offers (standard, then system colours), with English display names.
struct TColorBoxItem {
    const char* Ident;  // "clBlack", "clWindowText"
    const char* Display;
};
const TColorBoxItem* ColorBoxItems(int& count);

// Log level item from a stored value (0, 1, 2 the item of that index, 5 the fourth, anything else the second),
// and the value an item stores (-1, no selection, stores 1).
int LogLevelItem(int stored);
int LogLevelValue(int item);

class TFormSetting : public QDialog {
    Q_OBJECT
public:
    explicit TFormSetting(QWidget* parent = nullptr);

    // Fills every control from the settings store and the environment (runs when the window is first shown).
    void FormShow();
    // "저 장": every field is read first; a field that cannot be read is named and nothing is stored. Then all
    // keys are stored, the remapping follows the box, the file is written and the window closes with OK.
    // False when the window stays open.
    bool Btn_OKClick();

    // The platform's font dialog; tests answer it. Returns false when cancelled.
    std::function<bool(QFont& font)> OnAskFont;

    QTabWidget* PageControl1;
    QPushButton* Btn_OK;
    QPushButton* Btn_Cancel;

    // Page "기본 설정"
    QLineEdit *edMin, *edMax, *edAddDel, *edDelay, *edDelayEnd, *edDelClear, *edMoveInterval, *edAutoSaveSeconds,
        *edMaxChar;
    QComboBox *cmbLogLevel, *cmbAspectRatio;
    QCheckBox *ckbCheckBR, *ckbInsertNL, *ckbTing, *cbAutoSave, *chkSetScrollF2, *chkSetScrollF3, *chkCheckUpdate;

    // Page "단축키 재설정"
    QCheckBox* ckbRemap;
    std::array<TVelHotKey*, 12> HotKeys{};

    // Page "편집 폰트 / 자막재생창"
    QLineEdit *edFontName, *edFontSize, *edFontCharset, *edAlterWindowHeight, *edOutlineColor;
    QComboBox *cbFontColor, *cbBackColor, *cbUseAlterWindow;
    QCheckBox* ckbCaptionViewPos;
    QCheckBox* ckbCaptionScale;
    QPushButton* BtnSetFont;
    QLabel* Pnl_Sample;

    // Page "필터 설정"
    QCheckBox *chkDivXG400Load, *chkFfdshowVideoForce, *chkFfdshowAudioForce, *chkAudioSwitcherLoad;

    // Page "싱크 보조 / 기타": spotting, the audio lane, the caption follower, media opening, log and update check
    QCheckBox *ckbHoldSpot, *chkWaveLane, *chkWaveSnap, *chkForceLoading;
    QCheckBox* chkSpellCheck;
    TVelHotKey* HotKeyHoldSpot;
    QLineEdit *edWaveSpan, *edShotSensitivity, *edSyncTimer, *edSyncMargin, *edJumpKeyTolerance, *edLogKeepCnt, *edUpdateHost, *edUpdatePort;

    // Page "타이밍 규칙": snapping to shot changes and the limits of the timing check
    QCheckBox* chkShotSnap;
    QLineEdit *edShotZone, *edShotEnd, *edMinGap, *edReadSpeedKo, *edReadSpeedEn;

    // The field that shows and stores a setting; nullptr for one the window does not offer.
    QWidget* FieldOf(const TSetting& setting) const;

    // The colour a colour box shows (0x00BBGGRR or a system colour), and selecting one by its value.
    static int32_t BoxColor(const QComboBox* box);
    static void SelectBoxColor(QComboBox* box, int32_t color, const QString& shownText);

    void BtnSetFontClick();
    // Reaction-time test: opens the measuring window, whose result goes into the S adjustment field.
    QPushButton* BtnReactionTest;
    void BtnReactionTestClick();
    void cbUseAlterWindowChange();
    void UpdateSample();

protected:
    void showEvent(QShowEvent* event) override;

private:
    QWidget* BuildBasicPage();
    QWidget* BuildHotKeyPage();
    QWidget* BuildFontPage();
    QWidget* BuildFilterPage();
    QWidget* BuildAssistPage();
    QWidget* BuildTimingPage();
    void BindFields();
    void StoreAll(TIniStore& ini, const struct TSettingValues& v);

    bool fShown = false;
    std::vector<std::pair<const TSetting*, QWidget*>> fFields;
};
