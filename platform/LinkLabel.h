#pragma once

#include <QColor>
#include <QLabel>
#include <QUrl>

// A label that stands for a web address: its caption is the address as
// people write it, drawn underlined in the palette's link colour under a
// hand cursor. It reports the pointer entering and leaving and a click;
// what they do (a hover colour, opening the address) is up to the owner.
// Tab reaches it, and Enter or Space on it count as a click.
class LinkLabel : public QLabel {
    Q_OBJECT
public:
    explicit LinkLabel(QWidget *parent = nullptr);

    // Sets the address and shows it as the caption.
    void setAddress(const QUrl &address);
    QUrl address() const { return m_address; }

    // "https://www.example.com/" reads "www.example.com".
    static QString captionFor(const QUrl &address);

    // The caption in the palette's link colour, or in the hover colour made
    // from it while the pointer is over the label.
    void setHovered(bool hovered);
    QColor fontColour() const;
    // The link colour turned a sixth of the colour wheel towards cyan:
    // blue turns aqua. A grey link colour gets lighter instead.
    static QColor hoverColourFor(const QColor &linkColour);

    // What a click does: reports it.
    void activate();

signals:
    void mouseEnter();
    void mouseLeave();
    // Primary button pressed and released over the label, or Enter or
    // Space while it has the focus.
    void clicked();

protected:
    void enterEvent(QEnterEvent *event) override;
    void leaveEvent(QEvent *event) override;
    void mousePressEvent(QMouseEvent *event) override;
    void mouseReleaseEvent(QMouseEvent *event) override;
    void keyPressEvent(QKeyEvent *event) override;
    void changeEvent(QEvent *event) override;

private:
    QColor wantedColour() const;
    void applyColour();

    QUrl m_address;
    bool m_pressed = false;
    bool m_hovered = false;
};
