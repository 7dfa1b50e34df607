#include "app/SitesForm.h"

#include <QDialogButtonBox>
#include <QGridLayout>
#include <QHeaderView>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QShortcut>
#include <QTreeWidget>
#include <QVBoxLayout>

#include "app/rules/InputRules.h"
#include "app/Unit1.h"
#include "platform/widgets/Dialogs.h"

namespace verandel {

namespace {

enum { cRoot, cAddress };

QTreeWidgetItem* SiteItem(const TSite& Site)
{
    auto* Item = new QTreeWidgetItem({Site.Root, Site.Address});
    Item->setToolTip(cRoot, Site.Root);
    return Item;
}

} // namespace

TSitesForm::TSitesForm(const QList<TSite>& Sites, const QString& StartFolder, QWidget* Owner)
    : QDialog(Owner), FSites(Sites), FStartFolder(StartFolder)
{
    setObjectName(QStringLiteral("SitesForm"));
    setWindowTitle(QStringLiteral("サイト"));
    FList = new QTreeWidget(this);
    FList->setObjectName(QStringLiteral("lv_sites"));
    FList->setAccessibleName(QStringLiteral("サイトの一覧"));
    FList->setRootIsDecorated(false);
    FList->setAllColumnsShowFocus(true);
    FList->setHeaderLabels({QStringLiteral("ルートフォルダ"), QStringLiteral("アドレス")});
    FList->header()->setStretchLastSection(true);
    for (const TSite& Site : FSites)
        FList->addTopLevelItem(SiteItem(Site));
    auto* Note = new QLabel(
        QStringLiteral(
            "ルートフォルダはWebサーバーが公開するフォルダ、アドレスはそのURLです（例: https://example.jp/~user/）。"),
        this);
    Note->setWordWrap(true);

    auto* AddressLabel = new QLabel(QStringLiteral("アドレス(&U):"), this);
    FAddress = new QLineEdit(this);
    FAddress->setObjectName(QStringLiteral("edt_address"));
    FAddress->setAttribute(Qt::WA_InputMethodEnabled, false);
    AddressLabel->setBuddy(FAddress);
    auto Button = [this](const char* Name, const QString& Caption) {
        auto* B = new QPushButton(Caption, this);
        B->setObjectName(QString::fromLatin1(Name));
        B->setAutoDefault(false);
        return B;
    };
    FAdd = Button("bbtn_addsite", QStringLiteral("追加(&A)..."));
    FRemove = Button("bbtn_removesite", QStringLiteral("削除(&D)"));
    auto* Buttons = new QDialogButtonBox(this);
    QPushButton* Ok = Buttons->addButton(QStringLiteral("OK"), QDialogButtonBox::AcceptRole);
    Ok->setObjectName(QStringLiteral("bbtn_ok"));
    Ok->setDefault(true);
    QPushButton* Cancel = Buttons->addButton(QStringLiteral("キャンセル"), QDialogButtonBox::RejectRole);
    Cancel->setObjectName(QStringLiteral("bbtn_cancel"));

    auto* Grid = new QGridLayout;
    Grid->addWidget(FList, 0, 0, 3, 2);
    Grid->addWidget(FAdd, 0, 2);
    Grid->addWidget(FRemove, 1, 2);
    Grid->setRowStretch(2, 1);
    Grid->addWidget(AddressLabel, 3, 0);
    Grid->addWidget(FAddress, 3, 1);
    Grid->setColumnStretch(1, 1);
    auto* Layout = new QVBoxLayout(this);
    Layout->addLayout(Grid);
    Layout->addWidget(Note);
    Layout->addWidget(Buttons);
    resize(560, 300);
    FList->setColumnWidth(cRoot, 250);

    connect(FAdd, &QPushButton::clicked, this, &TSitesForm::Add);
    connect(FRemove, &QPushButton::clicked, this, &TSitesForm::Remove);
    connect(Buttons, &QDialogButtonBox::accepted, this, &TSitesForm::accept);
    connect(Buttons, &QDialogButtonBox::rejected, this, &TSitesForm::reject);
    connect(FList, &QTreeWidget::currentItemChanged, this, &TSitesForm::ShowCurrent);
    connect(FAddress, &QLineEdit::textEdited, this, &TSitesForm::AddressEdited);
    // Delete takes the chosen site out, where the list has the focus.
    auto* Delete = new QShortcut(QKeySequence::Delete, FList, nullptr, nullptr, Qt::WidgetShortcut);
    connect(Delete, &QShortcut::activated, this, &TSitesForm::Remove);
    if (FList->topLevelItemCount() > 0)
        FList->setCurrentItem(FList->topLevelItem(0));
    ShowCurrent();
}

void TSitesForm::ShowCurrent()
{
    const QTreeWidgetItem* Item = FList->currentItem();
    FAddress->setText(Item ? Item->text(cAddress) : QString());
    FAddress->setEnabled(Item != nullptr);
    FRemove->setEnabled(Item != nullptr);
}

void TSitesForm::AddressEdited(const QString& Text)
{
    if (QTreeWidgetItem* Item = FList->currentItem())
        Item->setText(cAddress, Text);
}

void TSitesForm::Add()
{
    const QTreeWidgetItem* Current = FList->currentItem();
    QString Folder = Current ? Current->text(cRoot) : FStartFolder;
    if (!BrowseFolder(Folder))
        return;
    const QString Root = SiteRootPath(Folder);
    for (int I = 0; I < FList->topLevelItemCount(); ++I)
        if (SameSiteRoot(FList->topLevelItem(I)->text(cRoot), Root)) {
            FList->setCurrentItem(FList->topLevelItem(I));
            FAddress->setFocus();
            return;
        }
    auto* Item = SiteItem({Root, QString()});
    FList->addTopLevelItem(Item);
    FList->setCurrentItem(Item);
    // A new site's address is typed next.
    FAddress->setFocus();
}

void TSitesForm::Remove()
{
    const int Row = FList->indexOfTopLevelItem(FList->currentItem());
    if (Row < 0)
        return;
    delete FList->takeTopLevelItem(Row);
    if (FList->topLevelItemCount() > 0)
        FList->setCurrentItem(FList->topLevelItem(qMin(Row, FList->topLevelItemCount() - 1)));
    ShowCurrent();
}

void TSitesForm::accept()
{
    QList<TSite> Sites;
    for (int I = 0; I < FList->topLevelItemCount(); ++I) {
        QTreeWidgetItem* Item = FList->topLevelItem(I);
        const TSiteAddressCheck Address = NormalizeSiteAddress(Item->text(cAddress));
        if (!Address.Error.isEmpty()) {
            FList->setCurrentItem(Item);
            ShowMessage(this, mtInformation, QString::fromUtf16(InfoCaption), Address.Error);
            FAddress->setFocus();
            return;
        }
        Sites.append({Item->text(cRoot), Address.Address});
    }
    FSites = Sites;
    QDialog::accept();
}

} // namespace verandel
