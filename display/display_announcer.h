#pragma once

#include <QString>

class RCalcPanel;

// Tells assistive technology what changed on the display since it last told it: the text that
// went and came (so that a screen reader reads an answer or "ERROR F" as it appears, and
// echoes typing), the caret, and the indicator strip. The panel calls Update after every
// change it draws; changes that leave nothing different send nothing.
class RDisplayAnnouncer {
public:
    void Update(RCalcPanel& panel);

private:
    QString SentText;
    int SentCaret = 0;
    QString SentDescription;
    QString SentResult;
    bool SentAnswerState = false;
};
