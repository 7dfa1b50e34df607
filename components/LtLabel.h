#pragma once
#include <QColor>
#include <QFont>
#include <QLabel>
#include <QString>
#include <functional>

class QEnterEvent;
class QMouseEvent;

namespace verandel {

// The font of a look, with its text colour.
struct TLookFont {
    Q_GADGET
    Q_PROPERTY(QFont Font MEMBER Font)
    Q_PROPERTY(QColor Color MEMBER Color)
public:
    QFont Font;
    QColor Color;

    friend bool operator==(const TLookFont&, const TLookFont&) = default;
};

// A label that behaves as a hyperlink: it changes its look under the mouse and opens its link
// when clicked.
class TLightLabel : public QLabel {
    Q_OBJECT
    Q_PROPERTY(QColor LightColor READ LightColor WRITE SetLightColor)
    Q_PROPERTY(verandel::TLookFont LightFont READ LightFont WRITE SetLightFont)
    Q_PROPERTY(bool LightEnabled READ LightEnabled WRITE SetLightEnabled)
    Q_PROPERTY(QColor DefaultColor READ DefaultColor WRITE SetDefaultColor)
    Q_PROPERTY(verandel::TLookFont DefaultFont READ DefaultFont WRITE SetDefaultFont)
    Q_PROPERTY(bool DefaultEnabled READ DefaultEnabled WRITE SetDefaultEnabled)
    Q_PROPERTY(QColor ClickColor READ ClickColor WRITE SetClickColor)
    Q_PROPERTY(verandel::TLookFont ClickFont READ ClickFont WRITE SetClickFont)
    Q_PROPERTY(bool ClickEnabled READ ClickEnabled WRITE SetClickEnabled)
    Q_PROPERTY(TJumpType JumpType READ JumpType WRITE SetJumpType)
    Q_PROPERTY(QString JumpTo READ JumpTo WRITE SetJumpTo)

public:
    enum TJumpType : quint8 { jtNone, jtCust, jtHome, jtMail, jtFile, jtCaption };
    Q_ENUM(TJumpType)

    using TNotifyEvent = std::function<void(QObject* Sender)>;

    explicit TLightLabel(QWidget* Owner = nullptr);

    QColor LightColor() const { return FLightColor; }
    TLookFont LightFont() const { return FLightFont; }
    bool LightEnabled() const { return FLightEnabled; }
    QColor DefaultColor() const { return FDefaultColor; }
    TLookFont DefaultFont() const { return FDefaultFont; }
    bool DefaultEnabled() const { return FDefaultEnabled; }
    QColor ClickColor() const { return FClickColor; }
    TLookFont ClickFont() const { return FClickFont; }
    bool ClickEnabled() const { return FClickEnabled; }
    TJumpType JumpType() const { return FJumpType; }
    QString JumpTo() const { return FJumpTo; }

    // These only store; the screen follows at the next change of look.
    void SetLightColor(const QColor& Value) { FLightColor = Value; }
    void SetLightFont(const TLookFont& Value);
    void SetLightEnabled(bool Value) { FLightEnabled = Value; }
    void SetDefaultEnabled(bool Value) { FDefaultEnabled = Value; }
    void SetClickColor(const QColor& Value) { FClickColor = Value; }
    void SetClickFont(const TLookFont& Value);
    void SetClickEnabled(bool Value) { FClickEnabled = Value; }
    void SetJumpType(TJumpType Value) { FJumpType = Value; }
    void SetJumpTo(const QString& Value) { FJumpTo = Value; }

    // These show at once while DefaultEnabled is set.
    void SetDefaultColor(const QColor& Value);
    void SetDefaultFont(const TLookFont& Value);

    // Opens the link that JumpType and JumpTo (or the caption) name.
    void Jump();

    TNotifyEvent OnMouseEnter;
    TNotifyEvent OnMouseLeave;
    TNotifyEvent OnClick;

protected:
    void enterEvent(QEnterEvent* Event) override;
    void leaveEvent(QEvent* Event) override;
    void mousePressEvent(QMouseEvent* Event) override;
    void mouseReleaseEvent(QMouseEvent* Event) override;
    void mouseDoubleClickEvent(QMouseEvent* Event) override;

    // Jump, then OnClick.
    virtual void Click();

private:
    void ApplyLight();
    void ApplyDefault();
    void ShowLook(const QColor& Background, const TLookFont& Font);

    QColor FLightColor;
    TLookFont FLightFont;
    bool FLightEnabled = true;
    QColor FDefaultColor;
    TLookFont FDefaultFont;
    bool FDefaultEnabled = true;
    QColor FClickColor;
    TLookFont FClickFont;
    bool FClickEnabled = true;
    TJumpType FJumpType = jtCust;
    QString FJumpTo;
    bool FMouseIn = false;
    bool FClicked = false; // the primary button went down on the label
};

using TJumpType = TLightLabel::TJumpType;

// Has the desktop open Target; a relative target is taken from the program's folder.
// Failures are not reported.
void OpenLink(const QString& Target);

} // namespace verandel
