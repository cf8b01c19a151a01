// The conversion option dialog.
#include <cmath>

#include "workspace/fConvertOption.h"

#include <algorithm>

#include <QCheckBox>
#include <QComboBox>
#include <QGroupBox>
#include <QHBoxLayout>
#include <QLabel>
#include <QPushButton>
#include <QVBoxLayout>

TFormConvertOption::TFormConvertOption(QWidget* owner, const QStringList& classes) : QDialog(owner) {
    setObjectName(QStringLiteral("FormConvertOption"));
    setWindowTitle(QStringLiteral("변환 작업 선택 옵션"));
    // Closed with the close box to cancel; no help button.
    setWindowFlags(windowFlags() & ~Qt::WindowContextHelpButtonHint);

    auto* classGroup = new QGroupBox(QStringLiteral(" 언어 Class 선택 "), this);
    cmbClass = new QComboBox(classGroup);
    cmbClass->setObjectName(QStringLiteral("cmbClass"));
    // An empty class list still offers "ENCC", the same fallback that Defaults uses, so the combo
    // box is never empty.
    cmbClass->addItems(classes.isEmpty() ? QStringList{QStringLiteral("ENCC")} : classes);
    (new QVBoxLayout(classGroup))->addWidget(cmbClass);

    auto* rateGroup = new QGroupBox(QStringLiteral(" 프레임율 선택"), this);
    cmbFrameRate = new QComboBox(rateGroup);
    cmbFrameRate->setObjectName(QStringLiteral("cmbFrameRate"));
    cmbFrameRate->addItems(FrameRates());
    // The frame rate list and the 0xB4 box start disabled; the caller turns them on with
    // EnableFrameRate and EnableSRT for the conversions that use them.
    cmbFrameRate->setEnabled(false);
    (new QVBoxLayout(rateGroup))->addWidget(cmbFrameRate);

    ckbSRT = new QCheckBox(QStringLiteral("0xB4 특수문자(') 변환 수행 여부"), this);
    ckbSRT->setObjectName(QStringLiteral("ckbSRT"));
    ckbSRT->setEnabled(false);

    auto* note = new QLabel(this);
    note->setObjectName(QStringLiteral("lblNote"));
    note->setTextFormat(Qt::RichText);
    note->setText(
        QStringLiteral("<font color=red>※ </font><font color=blue>Class 값 선택은 모든 작업시 "
                       "요구됩니다<br>&nbsp;&nbsp;&nbsp;&nbsp;- 프레임율 선택은 sub 변환시 필요<br>"
                       "&nbsp;&nbsp;&nbsp;&nbsp;- 0xB4 변환은 영문 srt 작업시 이용가능</font>"));

    auto* ok = new QPushButton(QStringLiteral("확인"), this);
    ok->setObjectName(QStringLiteral("btnOK"));
    ok->setDefault(true);
    // Only this button accepts; the close box or Esc rejects through QDialog.
    connect(ok, &QPushButton::clicked, this, &QDialog::accept);

    auto* groups = new QHBoxLayout;
    groups->addWidget(classGroup, 1);
    groups->addWidget(rateGroup, 1);
    auto* bottom = new QHBoxLayout;
    bottom->addWidget(note, 1);
    bottom->addWidget(ok, 0, Qt::AlignBottom);
    auto* layout = new QVBoxLayout(this);
    layout->addLayout(groups);
    layout->addWidget(ckbSRT);
    layout->addLayout(bottom);
    // The dialog is fixed to the layout's size hint, so it cannot be resized.
    layout->setSizeConstraint(QLayout::SetFixedSize);
}

// Defaults relies on this order by taking the first entry, and SetFrameRate inserts unlisted rates
// before it.
QStringList TFormConvertOption::FrameRates() {
    return {QStringLiteral("23.976"), QStringLiteral("24.000"), QStringLiteral("25.000"), QStringLiteral("29.970"),
            QStringLiteral("30.000")};
}

TConvertOptions TFormConvertOption::Defaults(const QStringList& classes) {
    TConvertOptions o;
    o.ClassName = classes.isEmpty() ? QStringLiteral("ENCC") : classes.first();
    // "23.976" reads as 23.976, the same as TConvertOptions' default.
    o.FrameRate = FrameRates().first().toDouble();
    return o;
}

void TFormConvertOption::EnableFrameRate(bool on) { cmbFrameRate->setEnabled(on); }

void TFormConvertOption::SetFrameRate(double rate) {
    for (int i = 0; i < cmbFrameRate->count(); ++i)
        if (std::abs(cmbFrameRate->itemText(i).toDouble() - rate) < 0.0005) {
            cmbFrameRate->setCurrentIndex(i);
            return;
        }
    // The added rate goes first and stays in the list, so a later call with the same rate finds it
    // instead of adding it again.
    cmbFrameRate->insertItem(0, QString::number(rate, 'f', 3));
    cmbFrameRate->setCurrentIndex(0);
}
void TFormConvertOption::EnableSRT(bool on) { ckbSRT->setEnabled(on); }

void TFormConvertOption::SelectClass(const QString& name) {
    // findText gives -1 for an unknown name, which max turns into the first class; showEvent
    // restores this index on every showing.
    fFirstClass = std::max(0, cmbClass->findText(name));
    cmbClass->setCurrentIndex(fFirstClass);
}

QString TFormConvertOption::ClassName() const {
    return cmbClass->currentIndex() >= 0 ? cmbClass->currentText() : cmbClass->itemText(0);
}

double TFormConvertOption::FrameRate() const {
    // The 29.97 fallback is used only when the list has no current item.
    return cmbFrameRate->currentIndex() >= 0 ? cmbFrameRate->currentText().toDouble() : 29.97;
}

bool TFormConvertOption::SpecialChange() const { return ckbSRT->isChecked(); }

void TFormConvertOption::showEvent(QShowEvent* event) {
    // Every showing starts from the class chosen for it (the first unless one was); centred on the owner.
    cmbClass->setCurrentIndex(fFirstClass);
    QDialog::showEvent(event);
    // The dialog is centred on the owner's top-level window rather than on the owner widget, and
    // this runs again on every showing.
    if (QWidget* owner = parentWidget()) move(owner->window()->geometry().center() - rect().center());
}
