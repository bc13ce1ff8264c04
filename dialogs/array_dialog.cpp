/*
 * Lets the user edit a set of named arrays on a working copy, which reaches the evaluator only on
 * OK. Execute refuses while the host is busy; otherwise FormShow copies the evaluator's arrays,
 * values included, into WorkingArrays and the list. Adding and deleting change both, and the two
 * must go on holding the same arrays. OK replaces the evaluator's arrays with the copy, while
 * Cancel leaves them untouched. Either way done empties the copy, so it must not be read after
 * closing.
 */
#include "dialogs/array_dialog.h"

#include "compiler/lexer.h"
#include "dialogs/dialog_look.h"
#include "dialogs/edit_box.h"
#include "dialogs/list_keys.h"
#include "dialogs/speed_button.h"
#include "dialogs/spoken_notice.h"
#include "frontend/core/text_file.h"

#include <QKeyEvent>
#include <QLabel>
#include <QLineEdit>
#include <QListWidget>
#include <QListWidgetItem>
#include <QPushButton>
#include <QRegularExpression>
#include <memory>

namespace {

// A line of ListBox1. The list sorts its lines by their text with letter case ignored; each
// line carries its array's name, so that Delete removes exactly the array shown, whatever
// characters its name holds.
class RArrayLine : public QListWidgetItem {
public:
    explicit RArrayLine(const RLocalArray& array)
        : QListWidgetItem(array.Name + u'(' + QString::number(array.Size) + u')'),
          ArrayName(array.Name) {}

    // The second comparison gives texts that differ only in letter case a definite order. The size
    // takes part as text: "A(5)" comes before "A1(3)", because a bracket sorts before a digit.
    bool operator<(const QListWidgetItem& other) const override {
        const int order = text().compare(other.text(), Qt::CaseInsensitive);
        return order != 0 ? order < 0 : text() < other.text();
    }

    const QString ArrayName;
};

// The evaluator's rule for array keys, so that the working copy never holds two names that
// DefineArray would take for one.
bool SameArrayName(const QString& a, const QString& b) {
    return a.toUpper() == b.toUpper();
}

// True when the text is a single name token: the first token must be a name, and the search from
// its end must find nothing more, which NextToken reports as -1. PAI is refused although it reads
// as a name. It is compared in capitals, so callers convert the text first.
bool IsOneArrayName(const QString& text) {
    QString token;
    int kind = TokenOther;
    const int end = NextToken(text, 0, token, kind);
    if (kind != TokenName || token == QStringLiteral("PAI")) {
        return false;
    }
    QString rest;
    int restKind = TokenOther;
    return NextToken(text, end, rest, restKind) == -1;
}

// The caption of an edit box, standing just above its left edge; it names the edit box for
// assistive technology, and its mnemonic takes the keyboard there.
QLabel* LabelAbove(const QString& caption, QLineEdit* edit) {
    auto* label = new QLabel(caption, edit->parentWidget());
    // Reads the edit box's position, so its geometry must be set before this call. A box at 200,
    // 32 and 73 wide gets its label at 200, 16 and 97 wide, which leaves the caption more room
    // than the narrow box has.
    label->setGeometry(edit->x(), edit->y() - 16, edit->width() + 24, 13);
    label->setBuddy(edit);
    return label;
}

} // namespace

TForm6::TForm6(RDialogHost& host, QWidget* parent)
    : QDialog(parent, Qt::Dialog | Qt::CustomizeWindowHint | Qt::WindowTitleHint |
                          Qt::WindowCloseButtonHint),
      ListBox1(new QListWidget(this)), LabeledEdit1(new REditBox(this)),
      LabeledEdit2(new REditBox(this)),
      SpeedButton1(new RSpeedButton(QStringLiteral("&Add"), this)),
      SpeedButton2(new RSpeedButton(QStringLiteral("&Delete"), this)),
      Button1(new QPushButton(QStringLiteral("OK"), this)),
      Button2(new QPushButton(QStringLiteral("Cancel"), this)), ReasonLabel(new QLabel(this)),
      Host(host), LabeledEdit1Label(nullptr), LabeledEdit2Label(nullptr) {
    setWindowTitle(QStringLiteral("Array setting"));
    setFont(SansFontOfPoints(8));
    setFixedSize(393, 222);

    ListBox1->setGeometry(8, 8, 161, 169);
    ListBox1->setFont(ListFontOfPixels(12));
    ListBox1->setSelectionMode(QAbstractItemView::ExtendedSelection);
    // Sorted rows do not follow the order of WorkingArrays, so a row number must not be used as an
    // index into it; lines are matched by name.
    ListBox1->setSortingEnabled(true);
    ListBox1->setUniformItemSizes(true);
    LetArrowKeysPickTheLine(*ListBox1);

    LabeledEdit1->setGeometry(200, 32, 73, 21);
    LabeledEdit2->setGeometry(312, 32, 41, 21);
    LabeledEdit2->setToolTip(QStringLiteral("1 to %1").arg(MaxArraySize));
    LabeledEdit1Label = LabelAbove(QStringLiteral("Array &name"), LabeledEdit1);
    LabeledEdit2Label = LabelAbove(QStringLiteral("&Size"), LabeledEdit2);

    SpeedButton1->setGeometry(248, 64, 57, 25);
    SpeedButton2->setGeometry(248, 128, 57, 25);
    ReasonLabel->setGeometry(184, 91, 201, 34);
    ReasonLabel->setWordWrap(true);
    ReasonLabel->setAlignment(Qt::AlignHCenter | Qt::AlignTop);

    Button1->setGeometry(192, 184, 89, 33);
    Button1->setDefault(true);
    Button2->setGeometry(296, 184, 89, 33);

    // The list has no caption; each of its lines reads as the array it shows.
    ListBox1->setAccessibleName(QStringLiteral("Arrays"));
    setTabOrder(ListBox1, LabeledEdit1);
    setTabOrder(LabeledEdit1, LabeledEdit2);
    setTabOrder(LabeledEdit2, SpeedButton1);
    setTabOrder(SpeedButton1, SpeedButton2);
    setTabOrder(SpeedButton2, Button1);
    setTabOrder(Button1, Button2);

    connect(ListBox1, &QListWidget::itemSelectionChanged, this, &TForm6::ListBox1Click);
    // Both edit boxes feed the same slot, because Add depends on the two texts together.
    connect(LabeledEdit1, &QLineEdit::textChanged, this, &TForm6::LabeledEdit1Change);
    connect(LabeledEdit2, &QLineEdit::textChanged, this, &TForm6::LabeledEdit1Change);
    connect(SpeedButton1, &QToolButton::clicked, this, &TForm6::SpeedButton1Click);
    connect(SpeedButton2, &QToolButton::clicked, this, &TForm6::SpeedButton2Click);
    connect(Button1, &QPushButton::clicked, this, &TForm6::Button1Click);
    connect(Button2, &QPushButton::clicked, this, &TForm6::Button2Click);
}

int TForm6::Execute() {
    // A busy host gets the same answer as Cancel, and the dialog is not shown.
    if (Host.IsBusy()) {
        return QDialog::Rejected;
    }
    FormShow();
    CentreOnParent(*this);
    return exec();
}

void TForm6::FormShow() {
    ListBox1->clear();
    WorkingArrays.clear();
    const REquationEval& evaluator = Host.EquationEval();
    QString name;
    int size = 0;
    // No count is asked for: positions are read from 0 upwards until GetArray gives null.
    for (int position = 0;; ++position) {
        const std::unique_ptr<double[]> values = evaluator.GetArray(position, name, size);
        if (!values) {
            break;
        }
        // The elements are copied because the block from GetArray is freed at the end of each
        // pass. Keeping them also lets OK give untouched arrays their old values back.
        WorkingArrays.push_back(
            RLocalArray{name, size, std::vector<double>(values.get(), values.get() + size)});
        AddListLine(WorkingArrays.back());
    }
    // The buttons are set by hand here: the edit boxes keep their text between openings, so no
    // textChanged signal can be counted on to bring Add and the reason up to date.
    ListBox1Click();
    LabeledEdit1Change();
    Button1->setFocus();
}

void TForm6::ListBox1Click() {
    SpeedButton2->setEnabled(!ListBox1->selectedItems().isEmpty());
}

void TForm6::LabeledEdit1Change() {
    QString reason;
    const int size = SizeOfLabeledEdit2(&reason);
    // Only a blank name disables Add; whether the name is a legal one is tested when the array is
    // added.
    SpeedButton1->setEnabled(!TrimBlanks(LabeledEdit1->text()).isEmpty() && size > 0);
    // A size that cannot be added says why as it is typed; an empty one waits to be typed.
    const bool typed = !TrimBlanks(LabeledEdit2->text()).isEmpty();
    ShowReason(typed ? reason : QString(), LabeledEdit2);
}

void TForm6::SpeedButton1Click() {
    // Capitals come first, so that "pai" is recognised as PAI and the array is stored under its
    // capital name.
    const QString name = LabeledEdit1->text().toUpper();
    if (!IsOneArrayName(name)) {
        ShowPlainMessage(this, QStringLiteral("Invalid array name"));
        return;
    }
    const int size = SizeOfLabeledEdit2();
    // Silent, because LabeledEdit1Change has already disabled Add and shown the reason for a typed
    // size.
    if (size < 1) {
        return;
    }
    if (AddWorkingArray(name, size) == 1) {
        ShowPlainMessage(this, QStringLiteral("Already exists"));
    }
}

void TForm6::SpeedButton2Click() {
    const QList<QListWidgetItem*> selected = ListBox1->selectedItems();
    // The lines are only read in this loop and deleted after it. Deleting an item takes it out of
    // the list, which would move the rows below up and make the loop skip some of them.
    for (int row = 0; row < ListBox1->count(); ++row) {
        const QListWidgetItem* line = ListBox1->item(row);
        if (line->isSelected()) {
            // The cast holds because AddListLine, which makes RArrayLine objects, is what fills
            // the list.
            RemoveWorkingArray(static_cast<const RArrayLine*>(line)->ArrayName);
        }
    }
    qDeleteAll(selected);
    SpeedButton2->setEnabled(false);
}

void TForm6::Button1Click() {
    // Execute does not open the dialog during a run; this keeps OK harmless should a run
    // start some other way while the dialog is open.
    if (Host.IsBusy()) {
        return;
    }
    REquationEval& evaluator = Host.EquationEval();
    // Clearing first is what makes deleted arrays disappear, since the loop only defines those
    // still in the copy. New arrays arrive filled with zeros.
    evaluator.ClearArrays();
    for (const RLocalArray& array : WorkingArrays) {
        evaluator.DefineArray(array.Name, array.Size, array.Data.data());
    }
    // Must come after the loop: accept leads to done, which empties WorkingArrays.
    accept();
}

void TForm6::Button2Click() {
    reject();
}

// Returns 0 after adding, or 1 with nothing changed when the name is taken, whatever the size.
// Resizing an array therefore means deleting it and adding it again, which loses its values.
int TForm6::AddWorkingArray(const QString& name, int size) {
    for (const RLocalArray& array : WorkingArrays) {
        if (SameArrayName(array.Name, name)) {
            return 1;
        }
    }
    WorkingArrays.push_back(
        RLocalArray{name, size, std::vector<double>(static_cast<std::size_t>(size), 0.0)});
    AddListLine(WorkingArrays.back());
    // The focus stays where the user typed; the new line is read from there.
    TellScreenReader(*ListBox1, QStringLiteral("%1(%2) added").arg(name).arg(size));
    return 0;
}

void TForm6::RemoveWorkingArray(const QString& name) {
    for (auto it = WorkingArrays.begin(); it != WorkingArrays.end(); ++it) {
        if (SameArrayName(it->Name, name)) {
            // Erasing invalidates the iterator, so the search must end here; names are unique in
            // the copy, so no second match is missed.
            WorkingArrays.erase(it);
            return;
        }
    }
}

// The Enter key's counterpart of SpeedButton1Click. True means that the typed array is in the copy
// and Enter may go on to OK; false means that the user has been told why not and the dialog stays
// open.
bool TForm6::AddTypedArray() {
    // The keyboard goes to the edit box at fault, so that a screen reader reads it with its
    // reason.
    if (TrimBlanks(LabeledEdit1->text()).isEmpty()) {
        // The reason is set before the focus moves, so that it is already in the box's description
        // when the focus arrives. If the focus is there already, ShowReason speaks it, and true
        // makes it do so again at each further Enter.
        ShowReason(QStringLiteral("Type a name in Array name."), LabeledEdit1, true);
        LabeledEdit1->setFocus();
        return false;
    }
    const QString name = LabeledEdit1->text().toUpper();
    if (!IsOneArrayName(name)) {
        ShowPlainMessage(this, QStringLiteral("Invalid array name"));
        return false;
    }
    QString reason;
    const int size = SizeOfLabeledEdit2(&reason);
    if (size < 1) {
        ShowReason(reason, LabeledEdit2, true);
        LabeledEdit2->setFocus();
        return false;
    }
    // Enter after Add, with the edit boxes unchanged: that array is there.
    for (const RLocalArray& array : WorkingArrays) {
        // The size must match as well. With A(10) in the copy, A and 10 pass, while A and 20 go on
        // to AddWorkingArray, which refuses the name.
        if (SameArrayName(array.Name, name) && array.Size == size) {
            return true;
        }
    }
    if (AddWorkingArray(name, size) == 1) {
        ShowPlainMessage(this, QStringLiteral("Already exists"));
        return false;
    }
    return true;
}

void TForm6::ShowReason(const QString& reason, QLineEdit* atFault, bool evenIfShown) {
    // Compared before the label is overwritten, so that typing on with the same fault does not
    // repeat the announcement.
    const bool changed = reason != ReasonLabel->text();
    ReasonLabel->setText(reason);
    // One label serves both edit boxes, so the description goes to the one at fault and the
    // other's is cleared.
    LabeledEdit1->setAccessibleDescription(atFault == LabeledEdit1 ? reason : QString());
    LabeledEdit2->setAccessibleDescription(atFault == LabeledEdit2 ? reason : QString());
    // A box without the focus is not announced. atFault may be null only with an empty reason,
    // because it is used here without a test.
    if (!reason.isEmpty() && (changed || evenIfShown) && atFault->hasFocus())
        TellScreenReader(*atFault, reason);
}

void TForm6::keyPressEvent(QKeyEvent* event) {
    const bool enter = event->key() == Qt::Key_Return || event->key() == Qt::Key_Enter;
    const bool typed =
        !TrimBlanks(LabeledEdit1->text()).isEmpty() || !TrimBlanks(LabeledEdit2->text()).isEmpty();
    // Enter with text in either box adds the array first, and reaches QDialog, which presses the
    // default button, only when that worked. With both boxes blank it is a plain OK. The keypad
    // flag is masked out because the keypad's Enter carries it; Enter with Ctrl, Shift or Alt adds
    // nothing.
    if (enter && (event->modifiers() & ~Qt::KeypadModifier) == Qt::NoModifier && typed &&
        !AddTypedArray()) {
        // Accepting without calling the base class keeps OK from being pressed after a failed
        // addition.
        event->accept();
        return;
    }
    QDialog::keyPressEvent(event);
}

void TForm6::done(int result) {
    WorkingArrays.clear();
    QDialog::done(result);
}

void TForm6::AddListLine(const RLocalArray& array) {
    // The list takes ownership of the line and puts it in its sorted place.
    ListBox1->addItem(new RArrayLine(array));
}

// Returns a size from 1 to MaxArraySize, or 0 when the text gives none. A reason passed in is
// overwritten each time, and ends up empty exactly when the size is good.
int TForm6::SizeOfLabeledEdit2(QString* reason) const {
    const QString text = TrimBlanks(LabeledEdit2->text());
    bool readable = false;
    const qlonglong size = text.toLongLong(&readable, 10);
    // Digits beyond the 64-bit range are still a whole number, only too large.
    static const QRegularExpression digits(QStringLiteral("^[+-]?[0-9]+$"));
    QString why;
    // The order of the tests picks the message. "1.5" is no whole number; "0" and "-3" are below
    // 1. Twenty nines do not fit 64 bits but match the digits pattern, so they are reported as too
    // large, and with a minus sign in front as below 1.
    if (text.isEmpty()) {
        why = QStringLiteral("Type the number of elements in Size.");
    } else if (!readable && !digits.match(text).hasMatch()) {
        why = QStringLiteral("The size must be a whole number.");
    } else if (text.startsWith(u'-') || (readable && size < 1)) {
        why = QStringLiteral("The size must be at least 1.");
    } else if (!readable || size > MaxArraySize) {
        why = QStringLiteral("The largest size is %1.").arg(MaxArraySize);
    }
    if (reason != nullptr) {
        *reason = why;
    }
    return why.isEmpty() ? static_cast<int>(size) : 0;
}
