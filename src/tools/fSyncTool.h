// TFormSyncTool: the sync tool window (shift, rescale by two reference syncs, frame-rate conversion, a trial shift).
#pragma once

#include <QDialog>
#include <QString>
#include <cstdint>

class QComboBox;
class QLabel;
class QLineEdit;
class QPushButton;
class QTabWidget;
class QToolButton;

// What the tool asks of the window that holds the document.
class ISyncToolHost {
public:
    virtual ~ISyncToolHost() = default;
    // Shifts the document's syncs in the range without refilling the views (the overlay shows the new timing);
    // false when the document is not filled.
    virtual bool TrySyncShift(int64_t start, int64_t end, int32_t adjust) = 0;
    // A trial shift is in the document.
    virtual bool TrialShiftActive() const = 0;
    // Rebuilds the document from the active view, which drops a trial shift; nothing when there is none.
    virtual void DiscardTrialShift() = 0;
    virtual void ChangeSyncValue(int64_t start, int64_t end, int32_t adjust) = 0;
    virtual void ChangeSyncRate(int64_t start, int64_t end, int64_t newStart, int64_t newEnd) = 0;
    virtual void ChangeFrameRate(int64_t start, int64_t end, double destRate, double srcRate) = 0;
};

// A frame rate as the rate boxes give it; false for anything but a positive number.
bool ReadFrameRate(const QString& text, double& rate);

class TFormSyncTool : public QDialog {
    Q_OBJECT
public:
    // The host is not owned and must outlive the window (the main window deletes it first).
    TFormSyncTool(ISyncToolHost* host, QWidget* parent);

    enum TPage { tpShift = 0, tpRate = 1, tpFrameRate = 2 };

    bool TestAndSyncChanged() const { return fHost && fHost->TrialShiftActive(); }
    // Forgets the host: the window no longer touches any document.
    void DetachHost() { fHost = nullptr; }

    void btnTestClick();
    void BtnExecClick();
    void Btn_CancelClick() { close(); }
    void UpDownClick(bool up);

    QTabWidget* PageControl1;
    QLineEdit *edModVal, *edModStart, *edModEnd, *edStart, *edEnd;
    QToolButton *udUp, *udDown;
    QComboBox *cmbSrcRate, *cmbDestRate;
    QPushButton *btnTest, *BtnExec, *Btn_Cancel;

protected:
    void showEvent(QShowEvent* event) override;
    // Every way out (Esc, the title bar, "닫 기", the main window going away) drops a trial shift: kept in the
    // document while nobody sees the tool, it would go into the next save unasked.
    void hideEvent(QHideEvent* event) override;

private:
    QWidget* BuildShiftPage();
    QWidget* BuildRatePage();
    QWidget* BuildFrameRatePage();
    void PageChanged(int page);
    void FocusValueField();
    void DiscardTrial();

    ISyncToolHost* fHost;
};
