/*
 * Shows one bare 458 by 484 widget and runs until it closes.
 */
#include <QApplication>
#include <QWidget>

int main(int argc, char** argv)
{
    QApplication app(argc, argv);
    QWidget window;
    window.setWindowTitle(QStringLiteral("EmptyWindow"));
    window.resize(458, 484);
    window.show();
    return app.exec();
}
