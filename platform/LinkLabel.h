#pragma once

#include <QColor>
#include <QLabel>
#include <QUrl>

// A label that stands for a web address: its caption is the address as
// people write it, drawn blue and underlined under a hand cursor. It
// reports the pointer entering and leaving and a click; what they do
// (a hover colour, opening the address) is up to the owner.
class LinkLabel : public QLabel {
    Q_OBJECT
public:
    static const QColor kNormalColour; // blue (0, 0, 255)
    static const QColor kHoverColour;  // aqua (0, 255, 255)

    explicit LinkLabel(QWidget *parent = nullptr);

    // Sets the address and shows it as the caption.
    void setAddress(const QUrl &address);
    QUrl address() const { return m_address; }

    // "https://www.example.com/" reads "www.example.com".
    static QString captionFor(const QUrl &address);

    void setFontColour(const QColor &colour);
    QColor fontColour() const;

signals:
    void mouseEnter();
    void mouseLeave();
    // Primary button pressed and released over the label.
    void clicked();

protected:
    void enterEvent(QEnterEvent *event) override;
    void leaveEvent(QEvent *event) override;
    void mousePressEvent(QMouseEvent *event) override;
    void mouseReleaseEvent(QMouseEvent *event) override;

private:
    QUrl m_address;
    bool m_pressed = false;
};
