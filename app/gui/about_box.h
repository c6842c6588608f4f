#pragma once

#include <QDialog>

class QLabel;
class QPushButton;
class TLinkLabel;

// The about box: product name, version and the link to the program's site.
class TForm4 : public QDialog
{
    Q_OBJECT

public:
    explicit TForm4(QWidget* parent = nullptr);

    QLabel* LabelProduct;
    QLabel* LabelVersion;
    TLinkLabel* Label4; // the site address, opened on click
    QPushButton* SpeedButtonOK;

    void Label4Click();
    void SpeedButtonOKClick();
};
