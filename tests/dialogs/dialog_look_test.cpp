#include "dialog_fixture.h"
#include "dialogs/about_dialog.h"
#include "dialogs/array_dialog.h"
#include "dialogs/config_dialog.h"
#include "dialogs/dialog_look.h"
#include "dialogs/error_dialog.h"

#include <QFontMetrics>
#include <QLabel>
#include <QMessageBox>
#include <QTimer>
#include <functional>
#include <gtest/gtest.h>
#include <memory>

namespace {

// Shows a box with show and runs look on it while it is open, then answers it.
void WhileBoxIsOpen(const std::function<void()>& show,
                    const std::function<void(QMessageBox&)>& look) {
    QTimer poll;
    poll.setInterval(5);
    bool looked = false;
    QObject::connect(&poll, &QTimer::timeout, [&] {
        auto* box = qobject_cast<QMessageBox*>(QApplication::activeModalWidget());
        if (box == nullptr || looked) {
            return;
        }
        looked = true;
        look(*box);
        box->done(QMessageBox::Ok);
    });
    poll.start();
    show();
    EXPECT_TRUE(looked);
}

// Whether a label shows its text as unbroken as it would with all the room in the world.
bool Unbroken(const QLabel& label) {
    return label.heightForWidth(label.width()) == label.heightForWidth(100000);
}

TEST(DialogLookTest, MessageBoxKeepsAPathOnOneLine) {
    const QString path = QStringLiteral("/home/somebody/Documents/NUMERANT/SNAPSHOT.DAT");
    const QString text = QStringLiteral("Cannot write \"%1\": Is a directory").arg(path);
    WhileBoxIsOpen([&] { ShowFittedMessage(nullptr, QMessageBox::Critical, text); },
                   [&](QMessageBox& box) {
                       const auto* label = box.findChild<QLabel*>("qt_msgbox_label");
                       ASSERT_NE(label, nullptr);
                       EXPECT_EQ(label->text(), text);
                       EXPECT_TRUE(Unbroken(*label));
                   });

    const QString detail = QStringLiteral("\"%1\": The file is not a text file.").arg(path);
    WhileBoxIsOpen([&] { ShowPlainMessage(nullptr, QStringLiteral("Macro load error"), detail); },
                   [&](QMessageBox& box) {
                       const auto* label = box.findChild<QLabel*>("qt_msgbox_informativelabel");
                       ASSERT_NE(label, nullptr);
                       EXPECT_TRUE(Unbroken(*label));
                   });
}

TEST(DialogLookTest, MessageBoxLeavesRoomForItsTitleAndShowsTextAsItIs) {
    WhileBoxIsOpen([] { ShowPlainMessage(nullptr, QStringLiteral("<b>Already</b> exists")); },
                   [](QMessageBox& box) {
                       EXPECT_EQ(box.windowTitle(), "ZT-9");
                       QFont bold = box.font();
                       bold.setBold(true);
                       // Beside the title a window manager puts an icon and up to four buttons.
                       EXPECT_GE(box.width(), QFontMetrics(bold).horizontalAdvance("ZT-9") + 130);
                       const auto* label = box.findChild<QLabel*>("qt_msgbox_label");
                       ASSERT_NE(label, nullptr);
                       EXPECT_EQ(label->textFormat(), Qt::PlainText) << "a \"<\" from a file stays";
                   });
}

// The borders the dialogs were laid out with: a title bar that offers neither minimising nor
// maximising; a close box on all but the configuration dialog; only the error detail resizes.
TEST(DialogLookTest, DialogsAskForTheirOwnBorders) {
    RFakeHost host;
    const struct {
        const char* Name;
        std::unique_ptr<QDialog> Dialog;
        bool CloseBox;
        bool Sizeable;
    } cases[] = {
        {"configuration", std::make_unique<TForm2>(host, nullptr), false, false},
        {"error detail", std::make_unique<TForm3>(host, nullptr), true, true},
        {"about", std::make_unique<TForm5>(host, nullptr), true, false},
        {"array setting", std::make_unique<TForm6>(host, nullptr), true, false},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.Name);
        const Qt::WindowFlags flags = c.Dialog->windowFlags();
        EXPECT_EQ(flags & Qt::WindowType_Mask, Qt::Dialog);
        EXPECT_TRUE(flags & Qt::CustomizeWindowHint) << "the hints below are all there is";
        EXPECT_TRUE(flags & Qt::WindowTitleHint);
        EXPECT_FALSE(flags & (Qt::WindowMinimizeButtonHint | Qt::WindowMaximizeButtonHint));
        EXPECT_EQ(static_cast<bool>(flags & Qt::WindowCloseButtonHint), c.CloseBox);
        EXPECT_EQ(c.Dialog->minimumSize() != c.Dialog->maximumSize(), c.Sizeable);
    }
}

} // namespace
