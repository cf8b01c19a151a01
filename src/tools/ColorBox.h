// A colour box: the standard and the system colour names of the platform, each with a swatch.
#pragma once

#include <QComboBox>
#include <cstdint>

class TColorBox : public QComboBox {
public:
    explicit TColorBox(QWidget* parent = nullptr);

    // "clBtnFace"; false (and the box unchanged) for a name the box does not offer.
    bool SetColorIdent(const QString& ident);
    QString ColorIdent() const;
    // The platform colour of the chosen name (a system colour stays a system colour).
    int32_t Color() const;
};
