#include "dialogs/config_dialog.h"

#include "dialogs/check_before_focus.h"
#include "dialogs/dialog_look.h"
#include "dialogs/edit_box.h"
#include "dialogs/speed_button.h"
#include "frontend/core/answer_format.h"
#include "frontend/core/macro_export.h"
#include "frontend/core/macro_import.h"
#include "frontend/core/text_file.h"

#include <QCheckBox>
#include <QDir>
#include <QFileDialog>
#include <QGroupBox>
#include <QLineEdit>
#include <QPlainTextEdit>
#include <QPushButton>
#include <QRadioButton>
#include <QStandardPaths>

namespace {

const QString PreviewPrefix = QStringLiteral("Format : ");

// A group box reads "&" in its title as a mnemonic marker; a format's own ampersands are shown
// as they are.
QString PreviewTitle(const QString& preview) {
    return PreviewPrefix + QString(preview).replace(u'&', QStringLiteral("&&"));
}

// The text file chosen in dialog, or an empty path when none was. Both file dialogs offer text
// files; Qt's own dialog on every desktop, so that its filter ignores letter case as the
// ".TXT" of the filter expects.
QString ChosenTextFile(QFileDialog& dialog, QFileDialog::FileMode mode,
                       QFileDialog::AcceptMode accept) {
    dialog.setOption(QFileDialog::DontUseNativeDialog);
    dialog.setDefaultSuffix(QStringLiteral("TXT"));
    dialog.setNameFilter(QStringLiteral("Text file (*.TXT)"));
    dialog.setFileMode(mode);
    dialog.setAcceptMode(accept);
    if (dialog.exec() != QDialog::Accepted) {
        return QString();
    }
    const QStringList chosen = dialog.selectedFiles();
    return chosen.isEmpty() ? QString() : chosen.first();
}

QString ExportedText(qsizetype count) {
    return count == 1 ? QStringLiteral("1 macro exported")
                      : QStringLiteral("%1 macros exported").arg(count);
}

QString StartFolder() {
    const QString documents = QStandardPaths::writableLocation(QStandardPaths::DocumentsLocation);
    return QDir(documents).exists() ? documents : QDir::homePath();
}

} // namespace

TForm2::TForm2(RDialogHost& host, QWidget* parent)
    : QDialog(parent, Qt::Dialog | Qt::CustomizeWindowHint | Qt::WindowTitleHint),
      GroupBox1(new QGroupBox(QStringLiteral("Format"), this)),
      RadioButton1(new QRadioButton(QStringLiteral("&No format"), GroupBox1)),
      RadioButton2(new QRadioButton(QStringLiteral("&Format string"), GroupBox1)),
      Edit1(new REditBox(QStringLiteral("%.12g"), GroupBox1)),
      GroupBox2(new QGroupBox(QStringLiteral("Log file"), this)),
      CheckBox1(new QCheckBox(QStringLiteral("&delete previous file every starting"), GroupBox2)),
      GroupBox3(new QGroupBox(QStringLiteral("Import / Export MACRO"), this)),
      SpeedButton1(new RSpeedButton(QStringLiteral("&Import MACRO ..."), GroupBox3)),
      SpeedButton2(new RSpeedButton(QStringLiteral("&Export MACRO ..."), GroupBox3)),
      Memo1(new QPlainTextEdit(GroupBox3)), Button1(new QPushButton(QStringLiteral("OK"), this)),
      Button2(new QPushButton(QStringLiteral("Cancel"), this)), OpenDialog1(new QFileDialog(this)),
      SaveDialog1(new QFileDialog(this)), Host(host) {
    setWindowTitle(QStringLiteral("ZT-9"));
    // The title bar says only the program's name; a screen reader announces the dialog by what
    // it is.
    setAccessibleName(QStringLiteral("Configuration"));
    setFont(SansFontOfPoints(8));
    setFixedSize(479, 255);

    GroupBox1->setGeometry(8, 8, 465, 65);
    // Qt names every control lying directly in a titled group box by the title, and Orca reads
    // that name as well as the group itself: the preview twice. On a bare panel of the group's
    // size the controls keep their places and are read inside the group once. The panel has a
    // name of its own: named by the title, as Qt would name it, it would hide the group.
    auto* formatRow = new QWidget(GroupBox1);
    formatRow->setGeometry(GroupBox1->rect());
    formatRow->setAccessibleName(QStringLiteral("Format"));
    for (QWidget* control : {static_cast<QWidget*>(RadioButton1),
                             static_cast<QWidget*>(RadioButton2), static_cast<QWidget*>(Edit1)})
        control->setParent(formatRow);
    RadioButton1->setGeometry(48, 24, 137, 17);
    // Narrower than its row, so that the edit box beside it does not lie on top of it.
    RadioButton2->setGeometry(208, 24, 94, 17);
    Edit1->setGeometry(304, 22, 89, 21);

    GroupBox2->setGeometry(8, 79, 465, 58);
    // Room to spare for a stand-in face wider than the one the layout was drawn for.
    CheckBox1->setGeometry(48, 24, 260, 17);

    GroupBox3->setGeometry(8, 143, 465, 75);
    // The two buttons one above the other, where the import's button stood alone.
    SpeedButton1->setGeometry(48, 19, 121, 23);
    SpeedButton2->setGeometry(48, 46, 121, 23);
    Memo1->setGeometry(232, 19, 217, 50);
    Memo1->setReadOnly(true);
    Memo1->setFont(MonospaceFontOfPixels(11));
    Memo1->setLineWrapMode(QPlainTextEdit::NoWrap);
    Memo1->setVerticalScrollBarPolicy(Qt::ScrollBarAlwaysOn);
    Memo1->setHorizontalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
    // Reached by Tab once an import shows it, so that a list longer than its three lines can
    // be scrolled and read without a mouse.
    Memo1->setTextInteractionFlags(Qt::TextSelectableByMouse | Qt::TextSelectableByKeyboard);
    Memo1->hide();

    Button1->setGeometry(288, 224, 81, 25);
    Button1->setDefault(true);
    Button2->setGeometry(392, 224, 81, 25);

    // The edit box has no label of its own: the radio button beside it names it, and its
    // description reads the preview that the group's title shows.
    Edit1->setAccessibleName(QStringLiteral("Format string"));
    Memo1->setAccessibleName(QStringLiteral("Imported macros"));
    setTabOrder(RadioButton1, RadioButton2);
    setTabOrder(RadioButton2, Edit1);
    setTabOrder(Edit1, CheckBox1);
    setTabOrder(CheckBox1, SpeedButton1);
    setTabOrder(SpeedButton1, SpeedButton2);
    setTabOrder(SpeedButton2, Memo1);
    setTabOrder(Memo1, Button1);
    setTabOrder(Button1, Button2);

    OpenDialog1->setDirectory(StartFolder());
    SaveDialog1->setDirectory(StartFolder());

    // Alt+N and Alt+F check their option before they give it the focus, so that a screen reader
    // reads the option as chosen; Alt+D the same for the log option.
    CheckBeforeFocus(*RadioButton1);
    CheckBeforeFocus(*RadioButton2);
    CheckBeforeFocus(*CheckBox1);

    connect(RadioButton1, &QRadioButton::clicked, this, &TForm2::RadioButton2Click);
    connect(RadioButton2, &QRadioButton::clicked, this, &TForm2::RadioButton2Click);
    connect(Edit1, &QLineEdit::textChanged, this, &TForm2::Edit1Change);
    connect(SpeedButton1, &QToolButton::clicked, this, &TForm2::SpeedButton1Click);
    connect(SpeedButton2, &QToolButton::clicked, this, &TForm2::SpeedButton2Click);
    connect(Button1, &QPushButton::clicked, this, &TForm2::Button1Click);
    connect(Button2, &QPushButton::clicked, this, &TForm2::Button2Click);
}

int TForm2::Execute() {
    FormShow();
    CentreOnParent(*this);
    return exec();
}

void TForm2::FormShow() {
    FormatValid = false;
    Memo1->clear();
    Memo1->hide();

    const QString format = Host.GetFormatString();
    if (format.isEmpty()) {
        RadioButton1->setChecked(true);
    } else {
        RadioButton2->setChecked(true);
        Edit1->setText(format);
    }
    CheckBox1->setChecked(Host.GetDeleteLogAtStart() != 0);
    RadioButton2Click();

    WorkingMacros = Host.MacroStore();
    if (Button1->isEnabled()) {
        Button1->setFocus();
    }
}

void TForm2::RadioButton2Click() {
    const bool noFormat = RadioButton1->isChecked();
    Edit1->setEnabled(!noFormat);
    if (noFormat) {
        GroupBox1->setTitle(PreviewTitle(GeneralFormat(SampleValue)));
        Edit1->setAccessibleDescription(QString());
        FormatValid = true;
    } else {
        Edit1Change();
    }
    Button1->setEnabled(FormatValid);
}

void TForm2::Edit1Change() {
    // The OK button is left alone: it follows FormatValid only on a radio click or a showing,
    // so typing a format through an invalid stage does not flicker it.
    const QString format = Edit1->text();
    FormatValid = IsValidFormatString(format);
    const QString preview = FormatValid ? AnswerText(SampleValue, format) : QString();
    GroupBox1->setTitle(PreviewTitle(preview));
    Edit1->setAccessibleDescription(PreviewPrefix + preview);
}

void TForm2::SpeedButton1Click() {
    const QString path =
        ChosenTextFile(*OpenDialog1, QFileDialog::ExistingFile, QFileDialog::AcceptOpen);
    if (!path.isEmpty()) {
        ImportMacroFile(path);
    }
}

void TForm2::ImportMacroFile(const QString& path) {
    RMacroList blocks;
    QString problem;
    if (!ReadMacroImportFile(path, blocks, problem)) {
        ShowPlainMessage(this, QStringLiteral("Macro load error"),
                         QDir::toNativeSeparators(path) + u'\n' + problem);
        return;
    }
    Memo1->show();
    for (RMacro& block : blocks) {
        const QString name = block.Name;
        Memo1->appendPlainText(
            ImportMergeLine(name, MergeImportedMacro(WorkingMacros, std::move(block))));
    }
}

void TForm2::SpeedButton2Click() {
    const QString path =
        ChosenTextFile(*SaveDialog1, QFileDialog::AnyFile, QFileDialog::AcceptSave);
    if (!path.isEmpty()) {
        ExportMacroFile(path);
    }
}

void TForm2::ExportMacroFile(const QString& path) {
    try {
        WriteMacroExportFile(path, WorkingMacros);
    } catch (const RDataFileError& error) {
        ShowPlainMessage(this, QStringLiteral("Macro save error"), error.Message());
        return;
    }
    QString detail = QDir::toNativeSeparators(path);
    const QStringList changed = MacrosChangedByReadBack(WorkingMacros);
    if (!changed.isEmpty()) {
        detail += QStringLiteral("\n\nAn import of this file turns small letters into capitals "
                                 "and characters the display cannot show into ? or a "
                                 "look-alike it can show, so these read back changed: ") +
                  changed.join(QStringLiteral(", "));
    }
    ShowPlainMessage(this, ExportedText(WorkingMacros.size()), detail);
}

void TForm2::Button1Click() {
    Host.SetFormatString(RadioButton1->isChecked() ? QString() : TrimBlanks(Edit1->text()));
    Host.SetDeleteLogAtStart(CheckBox1->isChecked() ? 1 : 0);
    if (!Memo1->isHidden()) {
        Host.ReplaceMacroStore(WorkingMacros);
    }
    Host.SetMacrosModified();
    accept();
}

void TForm2::Button2Click() {
    reject();
}

void TForm2::FormClose() {
    WorkingMacros.clear();
}

void TForm2::done(int result) {
    FormClose();
    QDialog::done(result);
}
