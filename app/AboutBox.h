#pragma once

#include "ui_AboutBox.h"

#include <QDialog>

class LinkLabel;

// The About box: the program's name, a tagline and links to two web sites.
// Created hidden at start-up and shown modally as often as asked; closing
// it only hides it, so the same object (and the links' colours) come back.
class AboutBox : public QDialog, public Ui::AboutBox {
    Q_OBJECT
public:
    explicit AboutBox(QWidget *parent = nullptr);
    ~AboutBox() override;

    void firstLinkEntered();
    void firstLinkLeft();
    void secondLinkEntered();
    void secondLinkLeft();
    void firstLinkClicked();
    void secondLinkClicked();
    void okClicked();

protected:
    void keyPressEvent(QKeyEvent *event) override;
    // Each showing starts with the focus on OK, before the links.
    void showEvent(QShowEvent *event) override;

private:
    void openAddress(const LinkLabel *link);
    void fitCaptions();
};
