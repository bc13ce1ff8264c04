#include "display/accessible_display.h"

#include "display/calc_panel.h"

#include <QAccessible>
#include <QApplication>
#include <algorithm>

RAccessibleDisplay::RAccessibleDisplay(RCalcPanel* panel)
    : RAccessibleText(panel, QAccessible::EditableText) {}

// The cast holds because the constructor accepts nothing but an RCalcPanel.
const RCalcPanel& RAccessibleDisplay::Panel() const {
    return *static_cast<const RCalcPanel*>(widget());
}

QString RAccessibleDisplay::WholeText() const {
    return Panel().Text().ShownText();
}

// The display takes no keyboard focus of its own, yet everything typed into its window edits
// it: while the window holds the focus, the display is where a screen reader's attention
// belongs. Every key edits it, so it is editable, though not through this interface.
QAccessible::State RAccessibleDisplay::state() const {
    QAccessible::State state = QAccessibleWidget::state();
    state.multiLine = true;
    state.focusable = true;
    state.editable = true;
    const QWidget* window = widget()->window();
    state.focused =
        window->isActiveWindow() && QApplication::focusWidget() == window && Panel().FocusTold();
    return state;
}

// A description set on the widget explicitly takes precedence over the indicators.
QString RAccessibleDisplay::text(QAccessible::Text kind) const {
    if (kind == QAccessible::Description && widget()->accessibleDescription().isEmpty()) {
        return Panel().IndicatorDescription();
    }
    return QAccessibleWidget::text(kind);
}

// An answer on the display is selected, as the text the copy key takes would be: a screen
// reader speaks text that arrives selected whatever key came before it, so the answer is heard
// when a macro's run ends or OFF breaks it, not only right after Enter.
void RAccessibleDisplay::selection(int selectionIndex, int* startOffset, int* endOffset) const {
    *startOffset = 0;
    *endOffset = 0;
    if (selectionIndex == 0 && selectionCount() == 1) {
        *startOffset = Panel().Text().ShownAnswerStart();
        *endOffset = characterCount();
    }
}

int RAccessibleDisplay::selectionCount() const {
    const int start = Panel().Text().ShownAnswerStart();
    return start >= 0 && start < characterCount() ? 1 : 0;
}

void RAccessibleDisplay::addSelection(int /*startOffset*/, int /*endOffset*/) {}

void RAccessibleDisplay::removeSelection(int /*selectionIndex*/) {}

void RAccessibleDisplay::setSelection(int /*selectionIndex*/, int /*startOffset*/,
                                      int /*endOffset*/) {}

int RAccessibleDisplay::cursorPosition() const {
    return Panel().Text().ShownCursorOffset();
}

void RAccessibleDisplay::setCursorPosition(int /*position*/) {}

QString RAccessibleDisplay::text(int startOffset, int endOffset) const {
    const QString shown = WholeText();
    const int end = EndWithin(endOffset, static_cast<int>(shown.size()));
    const int start = std::clamp(startOffset, 0, end);
    return shown.mid(start, end - start);
}

QRect RAccessibleDisplay::characterRect(int offset) const {
    int row = 0;
    int column = 0;
    Panel().Text().ShownPlaceOf(offset, row, column);
    const QRect cell = Panel().CellRect(row, std::min(column, Panel().Text().Columns - 1));
    return QRect(widget()->mapToGlobal(cell.topLeft()), cell.size());
}

int RAccessibleDisplay::offsetAtPoint(const QPoint& point) const {
    const RCalcPanel& panel = Panel();
    const QPoint local = widget()->mapFromGlobal(point);
    const QString shown = panel.Text().ShownText();
    int start = 0;
    for (int row = 0; row < panel.Text().Rows; ++row) {
        const int end = static_cast<int>(shown.indexOf(u'\n', start));
        const int length = (end < 0 ? static_cast<int>(shown.size()) : end) - start;
        for (int column = 0; column < panel.Text().Columns; ++column) {
            if (panel.CellRect(row, column).contains(local)) {
                return start + std::min(column, length);
            }
        }
        start += length + 1;
    }
    return -1;
}

void RAccessibleDisplay::scrollToSubstring(int /*startIndex*/, int /*endIndex*/) {}

namespace {

QAccessibleInterface* DisplayAccessibleFactory(const QString& className, QObject* object) {
    if (className == QLatin1String("RCalcPanel")) {
        if (auto* panel = qobject_cast<RCalcPanel*>(object)) {
            return new RAccessibleDisplay(panel);
        }
    }
    // A null result lets Qt go on to its other factories.
    return nullptr;
}

} // namespace

void InstallDisplayAccessibility() {
    [[maybe_unused]] static const bool installed = [] {
        QAccessible::installFactory(DisplayAccessibleFactory);
        return true;
    }();
}
