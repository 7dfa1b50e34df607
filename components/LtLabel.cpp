/*
 * Drives a label that acts as a link and switches between three looks, each a background with a
 * font and text colour. Entering shows the light look, leaving the default one and pressing the
 * click look, each only while its flag is set; a release picks light or default by where the
 * pointer is. A left press and release inside the label calls Click, which goes through Jump to
 * OpenLink and then to OnClick.
 */
#include "components/LtLabel.h"

#include <QCoreApplication>
#include <QDesktopServices>
#include <QEnterEvent>
#include <QMouseEvent>
#include <QPalette>
#include <QPointer>
#include <QUrl>

namespace verandel {

namespace {

TLookFont PlainStyle(QFont Font, const QColor& Color)
{
    Font.setBold(false);
    Font.setItalic(false);
    Font.setUnderline(false);
    Font.setStrikeOut(false);
    return {Font, Color};
}

} // namespace

TLightLabel::TLightLabel(QWidget* Owner) : QLabel(Owner)
{
    const QColor btnFace = palette().color(QPalette::Button);

    FLightColor = btnFace;
    // QFont() is the application's default font, while the other two looks start from the label's
    // own font.
    FLightFont = PlainStyle(QFont(), Qt::blue);
    FLightFont.Font.setUnderline(true);

    FDefaultColor = btnFace;
    FDefaultFont = PlainStyle(font(), Qt::blue);

    ShowLook(FDefaultColor, FDefaultFont);

    FClickColor = btnFace;
    FClickFont = PlainStyle(font(), Qt::red);
}

void TLightLabel::SetLightFont(const TLookFont& Value)
{
    FLightFont = Value;
}

void TLightLabel::SetClickFont(const TLookFont& Value)
{
    FClickFont = Value;
}

void TLightLabel::SetDefaultFont(const TLookFont& Value)
{
    FDefaultFont = Value;
    // Font and text colour change here and the background stays; SetDefaultColor does the reverse.
    if (FDefaultEnabled) {
        QPalette pal = palette();
        pal.setColor(QPalette::WindowText, Value.Color);
        setPalette(pal);
        setFont(Value.Font);
    }
}

void TLightLabel::SetDefaultColor(const QColor& Value)
{
    if (Value == FDefaultColor)
        return;
    FDefaultColor = Value;
    if (FDefaultEnabled) {
        QPalette pal = palette();
        pal.setColor(QPalette::Window, Value);
        setPalette(pal);
        setAutoFillBackground(true);
    }
}

void TLightLabel::ShowLook(const QColor& Background, const TLookFont& Font)
{
    QPalette pal = palette();
    pal.setColor(QPalette::Window, Background);
    pal.setColor(QPalette::WindowText, Font.Color);
    setPalette(pal);
    // A child widget does not fill its background by default, so the Window colour shows only with
    // this set.
    setAutoFillBackground(true);
    setFont(Font.Font);
}

void TLightLabel::ApplyLight()
{
    ShowLook(FLightColor, FLightFont);
}

void TLightLabel::ApplyDefault()
{
    ShowLook(FDefaultColor, FDefaultFont);
}

void TLightLabel::Jump()
{
    if (!FJumpTo.isEmpty()) {
        switch (FJumpType) {
        case jtCust:
        case jtHome:
            OpenLink(FJumpTo);
            break;
        case jtMail:
            OpenLink(QStringLiteral("mailto:") + FJumpTo);
            break;
        case jtFile:
            // An absolute Unix path already brings the slash that ends "file://".
            OpenLink((FJumpTo.startsWith(u'/') ? QStringLiteral("file://") : QStringLiteral("file:///")) + FJumpTo);
            break;
        case jtNone:
        case jtCaption:
            break;
        }
    }
    // The caption is the target here, so this stands outside the test of JumpTo, which may be
    // empty.
    if (FJumpType == jtCaption && !text().isEmpty())
        OpenLink(text());
}

void TLightLabel::Click()
{
    Jump();
    if (OnClick)
        OnClick(this);
}

void TLightLabel::enterEvent(QEnterEvent* Event)
{
    QLabel::enterEvent(Event);
    FMouseIn = true;
    if (FLightEnabled)
        ApplyLight();
    if (OnMouseEnter)
        OnMouseEnter(this);
}

void TLightLabel::leaveEvent(QEvent* Event)
{
    QLabel::leaveEvent(Event);
    FMouseIn = false;
    if (FDefaultEnabled)
        ApplyDefault();
    if (OnMouseLeave)
        OnMouseLeave(this);
}

void TLightLabel::mousePressEvent(QMouseEvent* Event)
{
    // The second press of a double click starts no click of its own.
    if (Event->button() == Qt::LeftButton && !(Event->flags() & Qt::MouseEventCreatedDoubleClick))
        FClicked = true;
    QLabel::mousePressEvent(Event);
    // Keep the press here so that the release comes back to the label.
    Event->accept();
    if (FClickEnabled)
        ShowLook(FClickColor, FClickFont);
}

void TLightLabel::mouseDoubleClickEvent(QMouseEvent* Event)
{
    // A double click arrives as press, release, press, double click, release. The first release
    // has clicked already; clearing the mark keeps the last one from opening the link again.
    FClicked = false;
    Event->accept();
    if (FClickEnabled)
        ShowLook(FClickColor, FClickFont);
}

void TLightLabel::mouseReleaseEvent(QMouseEvent* Event)
{
    bool click = false;
    if (Event->button() == Qt::LeftButton) {
        // A press that is dragged off the label and released outside is no click.
        click = FClicked && rect().contains(Event->position().toPoint());
        FClicked = false;
    }
    if (click) {
        // The click handler may delete the label.
        QPointer<TLightLabel> self(this);
        Click();
        if (!self)
            return;
    }
    QLabel::mouseReleaseEvent(Event);
    // While a button is held the pointer may have left without a leave event yet.
    FMouseIn = rect().contains(Event->position().toPoint());
    if (FMouseIn)
        ApplyLight();
    else
        ApplyDefault();
}

void OpenLink(const QString& Target)
{
    // With the program in /opt/app, docs/a.html becomes /opt/app/docs/a.html. The slash added to
    // the folder matters: resolved() replaces what follows the last slash and would otherwise give
    // /opt/docs/a.html. Text without a scheme counts as relative, a bare host name included.
    QUrl url(Target);
    // The link is opened as from the program's folder.
    if (url.isRelative())
        url = QUrl::fromLocalFile(QCoreApplication::applicationDirPath() + u'/').resolved(url);
    QDesktopServices::openUrl(url);
}

} // namespace verandel
