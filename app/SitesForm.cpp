/*
 * Lets the user edit the list of sites in a dialog. The rows of the tree are the working copy:
 * ShowCurrent fills the address field from the current row, and AddressEdited writes each edit
 * back, so the rows are up to date whenever they are read. FSites is replaced only when accept has
 * found every address acceptable, so a cancelled dialog leaves it as it was given.
 */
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

// The tree's columns, in the order of the texts in SiteItem and of the header labels.
enum { cRoot, cAddress };

QTreeWidgetItem* SiteItem(const TSite& Site)
{
    auto* item = new QTreeWidgetItem({Site.Root, Site.Address});
    item->setToolTip(cRoot, Site.Root);
    return item;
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
    for (const TSite& site : FSites)
        FList->addTopLevelItem(SiteItem(site));
    auto* note = new QLabel(
        QStringLiteral(
            "ルートフォルダはWebサーバーが公開するフォルダ、アドレスはそのURLです（例: https://example.jp/~user/）。"),
        this);
    note->setWordWrap(true);

    auto* addressLabel = new QLabel(QStringLiteral("アドレス(&U):"), this);
    FAddress = new QLineEdit(this);
    FAddress->setObjectName(QStringLiteral("edt_address"));
    FAddress->setAttribute(Qt::WA_InputMethodEnabled, false);
    addressLabel->setBuddy(FAddress);
    auto button = [this](const char* Name, const QString& Caption) {
        auto* b = new QPushButton(Caption, this);
        b->setObjectName(QString::fromLatin1(Name));
        // Otherwise a focused button would take Enter over from OK.
        b->setAutoDefault(false);
        return b;
    };
    FAdd = button("bbtn_addsite", QStringLiteral("追加(&A)..."));
    FRemove = button("bbtn_removesite", QStringLiteral("削除(&D)"));
    auto* buttons = new QDialogButtonBox(this);
    QPushButton* ok = buttons->addButton(QStringLiteral("OK"), QDialogButtonBox::AcceptRole);
    ok->setObjectName(QStringLiteral("bbtn_ok"));
    ok->setDefault(true);
    QPushButton* cancel = buttons->addButton(QStringLiteral("キャンセル"), QDialogButtonBox::RejectRole);
    cancel->setObjectName(QStringLiteral("bbtn_cancel"));

    auto* grid = new QGridLayout;
    grid->addWidget(FList, 0, 0, 3, 2);
    grid->addWidget(FAdd, 0, 2);
    grid->addWidget(FRemove, 1, 2);
    grid->setRowStretch(2, 1);
    grid->addWidget(addressLabel, 3, 0);
    grid->addWidget(FAddress, 3, 1);
    grid->setColumnStretch(1, 1);
    auto* layout = new QVBoxLayout(this);
    layout->addLayout(grid);
    layout->addWidget(note);
    layout->addWidget(buttons);
    resize(560, 300);
    FList->setColumnWidth(cRoot, 250);

    connect(FAdd, &QPushButton::clicked, this, &TSitesForm::Add);
    connect(FRemove, &QPushButton::clicked, this, &TSitesForm::Remove);
    connect(buttons, &QDialogButtonBox::accepted, this, &TSitesForm::accept);
    connect(buttons, &QDialogButtonBox::rejected, this, &TSitesForm::reject);
    connect(FList, &QTreeWidget::currentItemChanged, this, &TSitesForm::ShowCurrent);
    // textEdited, unlike textChanged, stays silent when ShowCurrent sets the text, so showing a
    // row never writes to it.
    connect(FAddress, &QLineEdit::textEdited, this, &TSitesForm::AddressEdited);
    // Delete takes the chosen site out, where the list has the focus.
    auto* deleteKey = new QShortcut(QKeySequence::Delete, FList, nullptr, nullptr, Qt::WidgetShortcut);
    connect(deleteKey, &QShortcut::activated, this, &TSitesForm::Remove);
    if (FList->topLevelItemCount() > 0)
        FList->setCurrentItem(FList->topLevelItem(0));
    // With an empty list no change of row is signalled, so the field and the remove button are
    // disabled here.
    ShowCurrent();
}

void TSitesForm::ShowCurrent()
{
    const QTreeWidgetItem* item = FList->currentItem();
    FAddress->setText(item ? item->text(cAddress) : QString());
    FAddress->setEnabled(item != nullptr);
    FRemove->setEnabled(item != nullptr);
}

void TSitesForm::AddressEdited(const QString& Text)
{
    if (QTreeWidgetItem* item = FList->currentItem())
        item->setText(cAddress, Text);
}

void TSitesForm::Add()
{
    const QTreeWidgetItem* current = FList->currentItem();
    // The folder goes in as the place to start from and comes back as the one chosen: the current
    // site's root, or FStartFolder when no row is current.
    QString folder = current ? current->text(cRoot) : FStartFolder;
    if (!BrowseFolder(folder))
        return;
    // The root is put in its stored form first, then compared; a folder already listed becomes the
    // current row instead of a second entry.
    const QString root = SiteRootPath(folder);
    for (int i = 0; i < FList->topLevelItemCount(); ++i)
        if (SameSiteRoot(FList->topLevelItem(i)->text(cRoot), root)) {
            FList->setCurrentItem(FList->topLevelItem(i));
            FAddress->setFocus();
            return;
        }
    auto* item = SiteItem({root, QString()});
    FList->addTopLevelItem(item);
    // Making the row current also empties and enables the address field, which must be enabled
    // before it can take the focus.
    FList->setCurrentItem(item);
    // A new site's address is typed next.
    FAddress->setFocus();
}

void TSitesForm::Remove()
{
    // Gives -1 when there is no current row, which the Delete key can meet although the button is
    // disabled then.
    const int row = FList->indexOfTopLevelItem(FList->currentItem());
    if (row < 0)
        return;
    // A row taken out of the tree belongs to the caller, hence the delete.
    delete FList->takeTopLevelItem(row);
    // The row that moved up becomes current, or the new last one: removing row 2 of three leaves
    // two, and qMin(2, 1) picks row 1.
    if (FList->topLevelItemCount() > 0)
        FList->setCurrentItem(FList->topLevelItem(qMin(row, FList->topLevelItemCount() - 1)));
    ShowCurrent();
}

// Stops at the first address with an error and keeps the dialog open. That row is made current
// before the message, so the field shows the text to correct.
void TSitesForm::accept()
{
    QList<TSite> sites;
    for (int i = 0; i < FList->topLevelItemCount(); ++i) {
        QTreeWidgetItem* item = FList->topLevelItem(i);
        const TSiteAddressCheck address = NormalizeSiteAddress(item->text(cAddress));
        if (!address.Error.isEmpty()) {
            FList->setCurrentItem(item);
            ShowMessage(this, mtInformation, QString::fromUtf16(InfoCaption), address.Error);
            FAddress->setFocus();
            return;
        }
        // The address goes in as normalized by the check, not as typed.
        sites.append({item->text(cRoot), address.Address});
    }
    // Reached only when all rows have passed, so FSites never holds part of an edit.
    FSites = sites;
    QDialog::accept();
}

} // namespace verandel
