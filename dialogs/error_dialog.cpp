#include "dialogs/error_dialog.h"

#include "dialogs/dialog_look.h"
#include "engine/equation_eval.h"

#include <QPlainTextEdit>
#include <QStatusBar>
#include <QVBoxLayout>

TForm3::TForm3(RDialogHost& host, QWidget* parent)
    : QDialog(parent, Qt::Dialog | Qt::CustomizeWindowHint | Qt::WindowTitleHint |
                          Qt::WindowCloseButtonHint),
      Memo1(new QPlainTextEdit(this)), StatusBar1(new QStatusBar(this)), Host(host) {
    setWindowTitle(QStringLiteral("Error detail"));
    setFont(SansFontOfPoints(8));
    resize(527, 217);

    Memo1->setReadOnly(true);
    Memo1->setFont(MonospaceFontOfPixels(12));
    Memo1->setLineWrapMode(QPlainTextEdit::NoWrap);
    Memo1->setHorizontalScrollBarPolicy(Qt::ScrollBarAlwaysOn);
    Memo1->setVerticalScrollBarPolicy(Qt::ScrollBarAlwaysOn);
    Memo1->setFrameShape(QFrame::NoFrame);
    // A caret that the arrow keys move, so that a screen reader reads the messages line by line
    // and the keyboard selects and copies them.
    Memo1->setTextInteractionFlags(Qt::TextSelectableByMouse | Qt::TextSelectableByKeyboard);
    Memo1->setAccessibleName(QStringLiteral("Messages"));
    StatusBar1->setFixedHeight(17);

    auto* layout = new QVBoxLayout(this);
    layout->setContentsMargins(0, 0, 0, 0);
    layout->setSpacing(0);
    layout->addWidget(Memo1);
    layout->addWidget(StatusBar1);
}

int TForm3::Execute() {
    if (Host.IsBusy()) {
        return QDialog::Rejected;
    }
    FormShow();
    CentreOnParent(*this);
    return exec();
}

void TForm3::FormShow() {
    // QPlainTextEdit lays its text out by blocks on demand, so the 10,000 lines that Messages
    // holds at most open at once; a QTextEdit would lay out the whole document first.
    Memo1->setPlainText(Host.ErrorDetailText());
    Memo1->setFocus();
}
