#pragma once
#include <QDialog>
#include <memory>

class QKeyEvent;

namespace Ui {
class Form2;
}

namespace verandel {

// The About dialog: program icon, version, author and the home-page and mail links.
// Built for one showing; only its OK button closes it.
class TForm2 : public QDialog {
    Q_OBJECT
public:
    explicit TForm2(QWidget* Owner = nullptr);
    ~TForm2() override;

protected:
    void keyPressEvent(QKeyEvent* Event) override;

private:
    std::unique_ptr<Ui::Form2> ui;
};

} // namespace verandel
