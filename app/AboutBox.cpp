#include "AboutBox.h"

#include "AccessibleControls.h"
#include "ErrorHandler.h"
#include "FocusFrame.h"
#include "FocusedButton.h"
#include "FormFont.h"
#include "LinkLabel.h"
#include "ScreenCentring.h"

#include "ui_AboutBox.h"

#include <QDesktopServices>
#include <QKeyEvent>

#include <algorithm>

// The two web sites are build settings (QUELVORA_LINK1_URL, QUELVORA_LINK2_URL).
#ifndef QUELVORA_LINK1_URL
#error "QUELVORA_LINK1_URL must name the first web site"
#endif
#ifndef QUELVORA_LINK2_URL
#error "QUELVORA_LINK2_URL must name the second web site"
#endif

namespace {
// Whether every caption in the panel ends before the next one on its row,
// or before the panel's edge.
bool captionsFit(const QFrame *panel)
{
    const QList<QLabel *> labels = panel->findChildren<QLabel *>(Qt::FindDirectChildrenOnly);
    for (const QLabel *label : labels) {
        if (label->text().isEmpty())
            continue;
        int limit = panel->contentsRect().right() + 1;
        for (const QLabel *other : labels)
            if (other->y() == label->y() && other->x() > label->x())
                limit = std::min(limit, other->x());
        if (label->geometry().right() + 1 > limit)
            return false;
    }
    return true;
}
} // namespace

AboutBox::AboutBox(QWidget *parent) : QDialog(parent), m_ui(std::make_unique<Ui::AboutBox>())
{
    AccessibleControls::install();
    m_ui->setupUi(this);
    setWindowFlags(Qt::Dialog | Qt::CustomizeWindowHint | Qt::WindowTitleHint | Qt::WindowSystemMenuHint |
                   Qt::WindowCloseButtonHint);
    setWindowModality(Qt::ApplicationModal);
    setFixedSize(392, 194);
    // Centred on the screen, not over the main window.
    ScreenCentring::install(this);

    m_ui->Version->setForegroundRole(QPalette::Shadow);
    m_ui->firstLink->setAddress(QUrl(QStringLiteral(QUELVORA_LINK1_URL)));
    m_ui->secondLink->setAddress(QUrl(QStringLiteral(QUELVORA_LINK2_URL)));
    fitCaptions();
    // Tab reaches the links after OK, which has the focus first; a ring
    // around the focused one shows where it is.
    for (LinkLabel *link : {m_ui->firstLink, m_ui->secondLink})
        new FocusFrame(link);

    connectGuarded(m_ui->firstLink, &LinkLabel::mouseEnter, this, &AboutBox::firstLinkEntered);
    connectGuarded(m_ui->firstLink, &LinkLabel::mouseLeave, this, &AboutBox::firstLinkLeft);
    connectGuarded(m_ui->secondLink, &LinkLabel::mouseEnter, this, &AboutBox::secondLinkEntered);
    connectGuarded(m_ui->secondLink, &LinkLabel::mouseLeave, this, &AboutBox::secondLinkLeft);
    connectGuarded(m_ui->firstLink, &LinkLabel::clicked, this, &AboutBox::firstLinkClicked);
    connectGuarded(m_ui->secondLink, &LinkLabel::clicked, this, &AboutBox::secondLinkClicked);
    connectGuarded(m_ui->okButton, &QPushButton::clicked, this, &AboutBox::okClicked);
}

AboutBox::~AboutBox() = default;

void AboutBox::fitCaptions()
{
    // Captions take the width they need, as labels that size themselves do.
    // Where the desktop's font is wider than the layout was drawn for, it is
    // narrowed further until no caption runs into its neighbour.
    for (int stretch = QFont::SemiCondensed; stretch >= QFont::ExtraCondensed; --stretch) {
        setFont(formFont(stretch));
        for (QLabel *label : m_ui->panel->findChildren<QLabel *>(Qt::FindDirectChildrenOnly))
            if (!label->text().isEmpty())
                label->adjustSize();
        if (captionsFit(m_ui->panel))
            return;
    }
}

void AboutBox::firstLinkEntered()
{
    m_ui->firstLink->setHovered(true);
}

void AboutBox::firstLinkLeft()
{
    m_ui->firstLink->setHovered(false);
}

void AboutBox::secondLinkEntered()
{
    m_ui->secondLink->setHovered(true);
}

void AboutBox::secondLinkLeft()
{
    m_ui->secondLink->setHovered(false);
}

void AboutBox::firstLinkClicked()
{
    openAddress(m_ui->firstLink);
}

void AboutBox::secondLinkClicked()
{
    openAddress(m_ui->secondLink);
}

void AboutBox::okClicked()
{
    close();
}

void AboutBox::openAddress(const LinkLabel *link)
{
    // The desktop decides how (and in which window size) the address opens;
    // whether it could is not the About box's concern.
    QDesktopServices::openUrl(link->address());
}

void AboutBox::showEvent(QShowEvent *event)
{
    m_ui->okButton->setFocus(Qt::OtherFocusReason);
    QDialog::showEvent(event);
}

void AboutBox::keyPressEvent(QKeyEvent *event)
{
    switch (event->key()) {
    case Qt::Key_Escape:
        // OK is no cancel button, so Esc does nothing; the dialog's own
        // handling would close the box. The title bar's close still does.
        event->accept();
        return;
    case Qt::Key_Return:
    case Qt::Key_Enter:
        // Nor a default button: Enter presses the focused button, if any.
        FocusedButton::click(*this);
        event->accept();
        return;
    default:
        QDialog::keyPressEvent(event);
    }
}
