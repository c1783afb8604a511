#pragma once

#include "ui_Unit2.h"

#include <QDialog>

class LinkLabel;

// The About box: the program's name, a tagline and links to two web sites.
// Created hidden at start-up and shown modally as often as asked; closing
// it only hides it, so the same object (and the links' colours) come back.
class TAboutBox : public QDialog, public Ui::TAboutBox {
    Q_OBJECT
public:
    explicit TAboutBox(QWidget *parent = nullptr);
    ~TAboutBox() override;

    void Label1MouseEnter();
    void Label1MouseLeave();
    void Label3MouseEnter();
    void Label3MouseLeave();
    void Label1Click();
    void Label3Click();
    void BitBtn1Click();

protected:
    void keyPressEvent(QKeyEvent *event) override;

private:
    void openAddress(const LinkLabel *link);
    void fitCaptions();
};

extern TAboutBox *AboutBox;
