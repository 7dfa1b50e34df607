#pragma once
#include <QDialog>
#include <QList>

#include "app/rules/Site.h"

class QLineEdit;
class QPushButton;
class QTreeWidget;

namespace verandel {

// 設定 → サイト: the sites the window knows, each a root folder and its address. Folders are
// added with the folder chooser, addresses typed, sites removed; OK takes the list when every
// address is one.
class TSitesForm : public QDialog {
    Q_OBJECT
public:
    // StartFolder: where the folder chooser opens for the first site.
    TSitesForm(const QList<TSite>& Sites, const QString& StartFolder, QWidget* Owner = nullptr);

    // The sites as OK took them, addresses normalised.
    const QList<TSite>& Sites() const { return FSites; }

public slots:
    void accept() override;

private:
    void Add();
    void Remove();
    void ShowCurrent();
    void AddressEdited(const QString& Text);

    QList<TSite> FSites;
    QString FStartFolder;
    QTreeWidget* FList;
    QLineEdit* FAddress;
    QPushButton* FAdd;
    QPushButton* FRemove;
};

} // namespace verandel
