// The floor of a Qt start-up on the same machine: a frameless window of the calculator's size
// that shows one line of text, and nothing else. startup.sh measures it beside zt9, so that
// the share of zt9's start-up that is its own work can be read off.
#include <QApplication>
#include <QLabel>

int main(int argc, char** argv) {
    QApplication application(argc, argv);
    // Text, so that the first frame has more than one colour, as the probe requires.
    QLabel window(QStringLiteral("A Qt window and nothing else"));
    window.setWindowFlags(Qt::Window | Qt::FramelessWindowHint);
    window.setFixedSize(560, 250);
    window.show();
    return QApplication::exec();
}
