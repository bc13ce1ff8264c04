#pragma once

#include "dialogs/dialog_host.h"
#include "dialogs/speed_button.h"
#include "engine/equation_eval.h"

#include <QDialog>
#include <QString>
#include <vector>

class QKeyEvent;
class QLabel;
class QLineEdit;
class QListWidget;
class QPushButton;

// The array settings dialog: lists the evaluator's arrays, declares new ones and deletes
// others on a working copy that OK writes back as a whole.
//
// The window makes it at its first use, with itself as host and parent, and keeps it; it opens
// it from its "array" button with Execute(). While a macro runs it does not open (see Execute).
class TForm6 : public QDialog {
    Q_OBJECT

public:
    // The largest size Add accepts: bigger sizes keep Add disabled, and the dialog says why.
    static constexpr int MaxArraySize = 1000000;

    TForm6(RDialogHost& host, QWidget* parent);

    // Copies the evaluator's arrays, shows the dialog modally centred on the parent window and
    // returns once OK (QDialog::Accepted), Cancel or the close box (QDialog::Rejected) has
    // closed it. While the window is busy with a macro it returns QDialog::Rejected at once
    // without showing anything: the running macro reads and writes the arrays, so they can be
    // neither copied safely nor replaced, and a copy taken during the run would undo the
    // macro's writes on OK.
    int Execute();

    // Event handlers, named after their control and event.
    void FormShow();
    void ListBox1Click();
    void LabeledEdit1Change(); // both edit boxes
    void SpeedButton1Click();
    void SpeedButton2Click();
    void Button1Click();
    void Button2Click();

    // 0 added, 1 an entry of that name exists already (names compared in capitals, as the
    // evaluator compares its keys).
    int AddWorkingArray(const QString& name, int size);
    // Removes the first entry named name (compared in capitals); an absent name is ignored.
    void RemoveWorkingArray(const QString& name);

    QListWidget* ListBox1;
    QLineEdit* LabeledEdit1;
    QLineEdit* LabeledEdit2;
    RSpeedButton* SpeedButton1;
    RSpeedButton* SpeedButton2;
    QPushButton* Button1;
    QPushButton* Button2;
    // Under Add: why what the edit boxes hold cannot be added, empty while nothing is wrong.
    // The edit box at fault carries the same text as its description, for screen readers.
    QLabel* ReasonLabel;

    // The arrays as OK will leave them, names without scope prefix: the evaluator's order,
    // then additions in the order made.
    std::vector<RLocalArray> WorkingArrays;

protected:
    void done(int result) override;
    // Enter, which presses OK, first adds what the edit boxes hold; when that cannot be added
    // the dialog stays open and says why.
    void keyPressEvent(QKeyEvent* event) override;

private:
    void AddListLine(const RLocalArray& array);
    // The size typed, or 0 when it is no size Add takes; reason then says why.
    int SizeOfLabeledEdit2(QString* reason = nullptr) const;
    // Adds the array the edit boxes name, as Add does; an array of that name and size in the
    // list already counts as added. False, with the reason shown, when it cannot be added.
    bool AddTypedArray();
    // Shows why under Add and as the description of the edit box at fault. A screen reader
    // speaks neither, so a reason that comes while that box holds the focus is told to it: when
    // it is new, or evenIfShown (Enter pressed again). A box the focus moves to is read with it.
    void ShowReason(const QString& reason, QLineEdit* atFault, bool evenIfShown = false);

    RDialogHost& Host;
    QLabel* LabeledEdit1Label;
    QLabel* LabeledEdit2Label;
};
