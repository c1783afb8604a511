#pragma once

#include <QDialog>

#include <memory>

class LinkLabel;

namespace Ui {
class AboutBox;
}

// The About box: the program's name, a tagline and links to two web sites.
// Created hidden at start-up and shown modally as often as asked; closing
// it only hides it, so the same object (and the links' colours) come back.
// Its form (AboutBox.ui) is its own: tests find the controls by their
// object names (panel, ProgramIcon, firstLink, secondLink, okButton, ...).
class AboutBox : public QDialog {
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

    std::unique_ptr<Ui::AboutBox> m_ui;
};
