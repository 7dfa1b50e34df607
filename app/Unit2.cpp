#include "app/Unit2.h"
#include "platform/widgets/DesignFont.h"
#include "platform/widgets/FontFit.h"

#include "components/LtLabel.h"
#include "ui_Unit2.h"

#include <QGuiApplication>
#include <QKeyEvent>
#include <QScreen>
#include <QStyle>

namespace verandel {

namespace {

const QString Author = QStringLiteral(VERANDEL_AUTHOR);
const QString HomePage = QStringLiteral(VERANDEL_HOMEPAGE);
const QString Mail = QStringLiteral(VERANDEL_MAIL);

QFont FormFont()
{
    return DesignFont(12);
}

// All three states share BtnFace, so only the font tells them apart: underlined blue, plain blue
// or plain red.
void SetLinkLooks(TLightLabel* Label, const QColor& BtnFace)
{
    const QFont plain = FormFont();
    QFont underlined = plain;
    underlined.setUnderline(true);

    Label->SetLightColor(BtnFace);
    Label->SetLightFont({underlined, Qt::blue});
    Label->SetDefaultColor(BtnFace);
    Label->SetDefaultFont({plain, Qt::blue});
    Label->SetClickColor(BtnFace);
    Label->SetClickFont({plain, Qt::red});
    Label->SetLightEnabled(true);
    Label->SetDefaultEnabled(true);
    Label->SetClickEnabled(true);
}

} // namespace

TForm2::TForm2(QWidget* Owner)
    : QDialog(Owner, Qt::Dialog | Qt::CustomizeWindowHint | Qt::WindowTitleHint), ui(std::make_unique<Ui::Form2>())
{
    ui->setupUi(this);

    const QColor btnFace = palette().color(QPalette::Button);
    QPalette pal = palette();
    pal.setColor(QPalette::Window, btnFace);
    setPalette(pal);
    setFont(FormFont());

    ui->LightLabel1->setText(QStringLiteral("url: ") + HomePage);
    ui->LightLabel1->SetJumpType(TLightLabel::jtHome);
    ui->LightLabel1->SetJumpTo(HomePage);
    SetLinkLooks(ui->LightLabel1, btnFace);

    ui->LightLabel2->setText(QStringLiteral("mailto: ") + Mail);
    ui->LightLabel2->SetJumpType(TLightLabel::jtMail);
    ui->LightLabel2->SetJumpTo(Mail);
    SetLinkLooks(ui->LightLabel2, btnFace);

    ui->Label2->setText(QStringLiteral("作者：") + Author);

    // The supplied texts and the installed font may need more room than the places drawn.
    FitToFont(this);

    // Centred on the screen rather than over the owner.
    QScreen* screen = Owner ? Owner->screen() : QGuiApplication::primaryScreen();
    if (screen)
        setGeometry(QStyle::alignedRect(Qt::LeftToRight, Qt::AlignCenter, size(), screen->availableGeometry()));
}

// Defined here because unique_ptr needs the complete Ui::Form2 to delete it.
TForm2::~TForm2() = default;

void TForm2::keyPressEvent(QKeyEvent* Event)
{
    // No cancel: only the OK button closes the dialog.
    if (Event->matches(QKeySequence::Cancel)) {
        Event->accept();
        return;
    }
    QDialog::keyPressEvent(Event);
}

} // namespace verandel
