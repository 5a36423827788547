// How a dialog looks as built from its template: its controls with their texts, alignments and
// frames, its window flags, its geometry in dialog units, the frame that an untitled dialog draws
// of its own, sunken text that is not cut, and a group box's frame that runs through its caption.
#include "platform/dialog_services.h"
#include "platform/dialogs/dialog_record.h"
#include "tests/harness/dialog_test.h"

#include <gtest/gtest.h>

#include <QColor>
#include <QFontMetrics>
#include <QFrame>
#include <QGroupBox>
#include <QImage>
#include <QLabel>
#include <QPushButton>
#include <QRadioButton>
#include <QScreen>
#include <QScrollBar>
#include <QWindow>

#include <cstdlib>
#include <vector>

namespace {

using namespace harness;

using DialogLook = DialogTest;

TEST_F(DialogLook, ControlsAreBuiltFromTheTemplate) {
    run([&](QWidget* window) {
        EXPECT_EQ(dynamic_cast<QWidget*>(dialog.window), window);
        EXPECT_TRUE(window->isModal());
        EXPECT_EQ(window->windowTitle(), "Layout");
        EXPECT_EQ(window->parentWidget(), nullptr) << "no frame in this test";

        QPushButton* go = control<QPushButton>(window, 10);
        // A fatal assertion inside the lambda leaves only the lambda, which is enough to keep the
        // lines below from using a null pointer.
        ASSERT_NE(go, nullptr);
        EXPECT_EQ(go->text(), "Go") << "trailing blanks are not shown";
        QLabel* lead = control<QLabel>(window, 30);
        ASSERT_NE(lead, nullptr);
        EXPECT_EQ(lead->text(), "  lead\ttab") << "leading blanks and the tab stay";
        // The alignment also carries vertical bits, so the mask leaves just the horizontal part to
        // compare.
        EXPECT_EQ(lead->alignment() & Qt::AlignHorizontal_Mask, Qt::AlignLeft);
        EXPECT_FALSE(lead->wordWrap());
        EXPECT_EQ(lead->frameShape(), QFrame::NoFrame);
        QLabel* wrapped = control<QLabel>(window, 60);
        ASSERT_NE(wrapped, nullptr);
        EXPECT_EQ(wrapped->alignment() & Qt::AlignHorizontal_Mask, Qt::AlignHCenter);
        EXPECT_TRUE(wrapped->wordWrap());
        EXPECT_EQ(wrapped->frameShape(), QFrame::Panel);
        EXPECT_EQ(wrapped->frameShadow(), QFrame::Sunken);

        QGroupBox* box = control<QGroupBox>(window, 40);
        ASSERT_NE(box, nullptr);
        EXPECT_EQ(box->title(), "Box");
        EXPECT_EQ(box->alignment() & Qt::AlignHorizontal_Mask, Qt::AlignHCenter);
        QGroupBox* plain_box = control<QGroupBox>(window, 41);
        ASSERT_NE(plain_box, nullptr);
        EXPECT_EQ(plain_box->title(), "");

        QScrollBar* bar = control<QScrollBar>(window, 50);
        ASSERT_NE(bar, nullptr);
        EXPECT_EQ(bar->orientation(), Qt::Horizontal);
        EXPECT_EQ(bar->minimum(), 1);
        EXPECT_EQ(bar->maximum(), 100);
        EXPECT_EQ(bar->singleStep(), 1);
        EXPECT_EQ(bar->pageStep(), 10);
        // The range starts at 1, and a QScrollBar clamps its value into its range, so 0 becomes 1.
        EXPECT_EQ(bar->value(), 1) << "position 0 shows at the minimum";

        for (int id : {21, 22, 23, 31, 32})
            EXPECT_NE(control<QRadioButton>(window, id), nullptr) << id;
    });
}

// The same dialog is set up afresh for each template, and the two columns of the table say which
// of the title bar and the close box it must have. Minimise and maximise buttons are refused for
// every one of them.
TEST_F(DialogLook, WindowFlagsFollowTheTemplate) {
    struct Style {
        std::int32_t template_id;
        bool title_bar;
        bool close_box;
    };
    for (Style style :
         {Style{layout_template_id, true, false}, Style{default_template_id, false, false},
          Style{video_memory_template_id, false, false}, Style{parameters_template_id, true, false},
          Style{close_box_template_id, true, true}}) {
        ASSERT_TRUE(dialog_init(style.template_id, dialog));
        run([&](QWidget* window) {
            const Qt::WindowFlags flags = window->windowFlags();
            EXPECT_EQ(flags.testFlag(Qt::WindowTitleHint), style.title_bar) << style.template_id;
            EXPECT_EQ(flags.testFlag(Qt::WindowCloseButtonHint), style.close_box)
                << style.template_id;
            EXPECT_FALSE(flags.testFlag(Qt::WindowMinimizeButtonHint));
            EXPECT_FALSE(flags.testFlag(Qt::WindowMaximizeButtonHint));
            EXPECT_EQ(window->windowModality(), Qt::ApplicationModal);
            // This sends the window a close event as the window manager's close button would, so
            // even the template with a close box must stay up.
            window->close();
            EXPECT_TRUE(still_shown(window)) << "closing by the window manager does nothing";
        });
    }
}

TEST_F(DialogLook, GeometryInDialogUnits) {
    ASSERT_TRUE(dialog_init(video_memory_template_id, dialog));
    run([&](QWidget* window) {
        // The dialog measures 186 by 126 units; the resolution text stands at 10, 110 and
        // measures 165 by 9.
        const ControlPlace resolution_line[] = {{resolution_text, {10, 110, 165, 9}}};
        expect_layout(window, {0, 0, 186, 126}, resolution_line);
        // Centred on the screen, frame and all.
        const QRect screen = window->screen()->availableGeometry();
        // QRect::center rounds down to whole pixels, so a well-centred window can be one off. On a
        // screen 801 wide the centre is 400, while a frame 300 wide placed at 250 has its centre
        // at 399.
        EXPECT_LE(std::abs(window->frameGeometry().center().x() - screen.center().x()), 1);
        EXPECT_LE(std::abs(window->frameGeometry().center().y() - screen.center().y()), 1);
    });
}

// Rows of the image that hold text ink, darker than the dialog face.
std::vector<int> ink_rows(const QImage& image) {
    // The rows come out in rising order and each at most once, because the scan leaves a row at
    // its first dark pixel. The front is therefore the topmost row of ink, the size is the number
    // of inked rows, and an image without ink gives an empty list.
    std::vector<int> rows;
    for (int y = 0; y < image.height(); ++y) {
        for (int x = 0; x < image.width(); ++x) {
            if (qGray(image.pixel(x, y)) < 100) {
                rows.push_back(y);
                break;
            }
        }
    }
    return rows;
}

// Only a dialog without a title bar draws an edge itself. One that has a title bar, even with an
// empty title, must show the plain face right up to its sides.
TEST_F(DialogLook, UntitledDialogsDrawTheirOwnFrame) {
    struct Look {
        std::int32_t template_id;
        bool framed;
        const char* title_shown;
    };
    for (Look look :
         {Look{video_memory_template_id, true, " "}, Look{layout_template_id, false, "Layout"},
          Look{parameters_template_id, false, " "}}) {
        ASSERT_TRUE(dialog_init(look.template_id, dialog));
        run([&](QWidget* window) {
            // An empty title stays empty on the title bar instead of the program's name.
            EXPECT_EQ(window->windowHandle()->title(), look.title_shown) << look.template_id;
            // The grab holds only what the widget paints, without the window manager's frame, so
            // any edge found in it is the dialog's own.
            const QImage image = window->grab().toImage();
            const QColor face = window->palette().color(QPalette::Window);
            // Halfway down, the outermost columns are clear of the corners, where the light and
            // the dark edges meet.
            const int middle = image.height() / 2;
            const QColor left = image.pixelColor(0, middle);
            const QColor right = image.pixelColor(image.width() - 1, middle);
            if (look.framed) {
                EXPECT_GT(left.lightness(), right.lightness()) << "a raised edge";
                // Left lighter than right could also hold with a plain right side, so the dark
                // edge is checked against the face as well.
                EXPECT_NE(right, face);
            } else {
                EXPECT_EQ(left, face) << look.template_id;
                EXPECT_EQ(right, face) << look.template_id;
            }
        });
    }
}

TEST_F(DialogLook, SunkenTextIsNotCut) {
    ASSERT_TRUE(dialog_init(video_memory_template_id, dialog));
    // The Cyrillic letter р reaches below the baseline, so a box that is too low would lose rows
    // at the bottom. The text is set before the dialog runs.
    dialog_set_text(dialog, resolution_text, u"разрешение 1600 на 1200");
    run([&](QWidget* window) {
        QLabel* line = control<QLabel>(window, resolution_text);
        ASSERT_NE(line, nullptr);
        // The same text in a box of room enough shows how many rows of ink it has.
        QLabel roomy(line->text());
        roomy.setFont(line->font());
        // The width and font stay the same and only the height grows threefold, so the text is
        // laid out alike but has room above and below.
        roomy.resize(line->width(), line->height() * 3);
        const std::vector<int> whole = ink_rows(roomy.grab().toImage());
        // The sunken frame is left out, since its dark lines could be counted as ink.
        QImage inside = line->grab().toImage().copy(line->contentsRect());
        const std::vector<int> shown = ink_rows(inside);
        // Without this check two empty lists would compare equal and the test would pass with no
        // text drawn at all.
        ASSERT_FALSE(whole.empty());
        // The numbers of rows are compared, not their positions, because the text stands at
        // different heights in the two boxes.
        EXPECT_EQ(shown.size(), whole.size()) << "rows of the text lost in the box";
    });
}

TEST_F(DialogLook, GroupBoxFrameRunsThroughItsCaption) {
    ASSERT_TRUE(dialog_init(video_memory_template_id, dialog));
    dialog_set_text(dialog, memory_group_box, u"Сколько у вас видеопамяти?");
    run([&](QWidget* window) {
        QGroupBox* box = control<QGroupBox>(window, memory_group_box);
        ASSERT_NE(box, nullptr);
        const QImage image = box->grab().toImage();
        const QColor face = box->palette().color(QPalette::Window);
        // The top line, found at the left edge, beside the caption.
        int top_line = -1;
        // The scan goes down column 4 and stops at the first pixel that is not the face colour. If
        // there is none, top_line stays -1 and the comparison with the caption's middle fails.
        for (int y = 0; y < image.height() && top_line < 0; ++y) {
            if (image.pixelColor(4, y) != face)
                top_line = y;
        }
        // The line must cross the caption at half the font's height, rounded down: a font 17
        // pixels high puts it at row 8.
        const int caption_middle = QFontMetrics(box->font()).height() / 2;
        EXPECT_EQ(top_line, caption_middle);
        // Across the caption the line gives way to the text.
        const std::vector<int> caption =
            ink_rows(image.copy(image.width() / 2 - 20, 0, 40, image.height()));
        ASSERT_FALSE(caption.empty());
        // The strip is 40 pixels wide around the middle of the box. Ink above the line's row can
        // come only from the caption, which shows that the line runs through the text and not over
        // it.
        EXPECT_LT(caption.front(), caption_middle) << "the caption's ink rises above the line";
        QWidget* first = control<QWidget>(window, size_512_kb_button);
        ASSERT_NE(first, nullptr);
        // Both positions must count from the same parent for the difference to be the button's
        // offset inside the box.
        EXPECT_GT(first->y() - box->y(), top_line) << "the first button sits below the line";
    });
}

} // namespace
