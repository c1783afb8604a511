#include "Unit2.h"

#include "ErrorHandler.h"
#include "FocusedButton.h"
#include "FormFont.h"
#include "LinkLabel.h"
#include "ScreenCentring.h"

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

TAboutBox *AboutBox = nullptr;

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

TAboutBox::TAboutBox(QWidget *parent) : QDialog(parent)
{
    AboutBox = this;
    setupUi(this);
    setWindowFlags(Qt::Dialog | Qt::CustomizeWindowHint | Qt::WindowTitleHint | Qt::WindowSystemMenuHint |
                   Qt::WindowCloseButtonHint);
    setWindowModality(Qt::ApplicationModal);
    setFixedSize(392, 194);
    // Centred on the screen, not over the main window.
    ScreenCentring::install(this);

    Version->setForegroundRole(QPalette::Shadow);
    Label1->setAddress(QUrl(QStringLiteral(QUELVORA_LINK1_URL)));
    Label3->setAddress(QUrl(QStringLiteral(QUELVORA_LINK2_URL)));
    fitCaptions();

    connectGuarded(Label1, &LinkLabel::mouseEnter, this, &TAboutBox::Label1MouseEnter);
    connectGuarded(Label1, &LinkLabel::mouseLeave, this, &TAboutBox::Label1MouseLeave);
    connectGuarded(Label3, &LinkLabel::mouseEnter, this, &TAboutBox::Label3MouseEnter);
    connectGuarded(Label3, &LinkLabel::mouseLeave, this, &TAboutBox::Label3MouseLeave);
    connectGuarded(Label1, &LinkLabel::clicked, this, &TAboutBox::Label1Click);
    connectGuarded(Label3, &LinkLabel::clicked, this, &TAboutBox::Label3Click);
    connectGuarded(BitBtn1, &QPushButton::clicked, this, &TAboutBox::BitBtn1Click);
}

TAboutBox::~TAboutBox()
{
    if (AboutBox == this)
        AboutBox = nullptr;
}

void TAboutBox::fitCaptions()
{
    // Captions take the width they need, as labels that size themselves do.
    // Where the desktop's font is wider than the layout was drawn for, it is
    // narrowed further until no caption runs into its neighbour.
    for (int stretch = QFont::SemiCondensed; stretch >= QFont::ExtraCondensed; --stretch) {
        setFont(formFont(stretch));
        for (QLabel *label : Panel1->findChildren<QLabel *>(Qt::FindDirectChildrenOnly))
            if (!label->text().isEmpty())
                label->adjustSize();
        if (captionsFit(Panel1))
            return;
    }
}

void TAboutBox::Label1MouseEnter()
{
    Label1->setFontColour(LinkLabel::kHoverColour);
}

void TAboutBox::Label1MouseLeave()
{
    Label1->setFontColour(LinkLabel::kNormalColour);
}

void TAboutBox::Label3MouseEnter()
{
    Label3->setFontColour(LinkLabel::kHoverColour);
}

void TAboutBox::Label3MouseLeave()
{
    Label3->setFontColour(LinkLabel::kNormalColour);
}

void TAboutBox::Label1Click()
{
    openAddress(Label1);
}

void TAboutBox::Label3Click()
{
    openAddress(Label3);
}

void TAboutBox::BitBtn1Click()
{
    close();
}

void TAboutBox::openAddress(const LinkLabel *link)
{
    // The desktop decides how (and in which window size) the address opens;
    // whether it could is not the About box's concern.
    QDesktopServices::openUrl(link->address());
}

void TAboutBox::keyPressEvent(QKeyEvent *event)
{
    switch (event->key()) {
    case Qt::Key_Escape:
        // There is no cancel button, so Esc does nothing.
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
