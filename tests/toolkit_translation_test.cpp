// Qt's own texts in Russian: the save dialog, the question before a file is replaced, the print
// dialog, the scroll bars' menus and the drawing window's system menu, as the real commands and
// windows show them; the program's own texts among them as they were. Without Qt's translation the
// program says so in one line and runs on in English.
#include "platform/frame/frame.h"
#include "platform/process/runtime.h"
#include "platform/test_access.h"
#include "platform/window_services.h"
#include "tests/harness/files.h"
#include "tests/harness/modal_windows.h"
#include "tests/harness/surface.h"
#include "tests/harness/threads.h"

#include <gtest/gtest.h>

#include <QAbstractItemModel>
#include <QApplication>
#include <QComboBox>
#include <QContextMenuEvent>
#include <QDialogButtonBox>
#include <QDir>
#include <QElapsedTimer>
#include <QFile>
#include <QFileDialog>
#include <QGroupBox>
#include <QLabel>
#include <QLibraryInfo>
#include <QLineEdit>
#include <QMainWindow>
#include <QMdiSubWindow>
#include <QMenu>
#include <QMessageBox>
#include <QPrintDialog>
#include <QProcess>
#include <QPushButton>
#include <QScrollArea>
#include <QScrollBar>
#include <QTemporaryDir>
#include <QTest>
#include <QTimer>
#include <QToolButton>
#include <QTreeView>

#include <map>
#include <unistd.h>

namespace {

using namespace harness;

using Texts = std::map<QString, QString>;

// The frame with its drawing window over a surface larger than the 800 x 800 screen, so that both
// scroll bars show.
class ToolkitTranslation : public testing::Test {
protected:
    // Runs once, before the first test of the suite, so the tests share one frame and one drawing
    // window. The window's size matters to the scroll bar test, and its being the only one to the
    // system menu test.
    static void SetUpTestSuite() {
        open_program_frame();
        open_drawing_window(1600, 1200);
        activate_window(10);
    }
};

// The texts of the named children of a kind, by object name.
template <typename Widget, typename Text>
Texts texts_of(QWidget* parent, const QStringList& names, Text text) {
    // A name with no child of the kind is left out of the map instead of stopping the test.
    // Compared with the full expected map, the result then fails and shows which entry is missing.
    Texts found;
    for (const QString& name : names) {
        if (auto* child = parent->findChild<Widget*>(name))
            found[name] = text(child);
    }
    return found;
}

// A dialog button box's buttons by the role they play.
QString button_text(QWidget* dialog, QDialogButtonBox::ButtonRole role) {
    // Looks through each button box of the dialog and returns the text of the first button with
    // the role. The fallback text can't equal an expected label, so a missing button shows up as a
    // readable mismatch and no null button is touched.
    for (auto* buttons : dialog->findChildren<QDialogButtonBox*>()) {
        for (QAbstractButton* button : buttons->buttons()) {
            if (buttons->buttonRole(button) == role)
                return button->text();
        }
    }
    return QStringLiteral("<no button of that role>");
}

// Runs the command and, once its modal dialog is up, the script on it; then closes it.
void on_dialog_of(void (*command)(std::int32_t), const std::function<void(QWidget*)>& script) {
    // Set only after the script has returned, so it tells a dialog that was looked at from one
    // that never came. A failed ASSERT in a script leaves only the script's own function: the flag
    // is still set, the dialog is still closed, and the failure is already recorded.
    bool looked = false;
    // This has to come before the command, because the command does not return while its modal
    // dialog is open. The lambda holds references to this function's locals, so it must have run
    // by the time the function ends.
    act_on_next_modal(
        [&](QWidget* dialog) {
            script(dialog);
            looked = true;
        },
        reject_dialog);
    command(0);
    EXPECT_TRUE(looked) << "the dialog never showed";
}

TEST_F(ToolkitTranslation, SaveDialogSpeaksRussianAroundTheProgramsOwnTexts) {
    QTemporaryDir directory;
    ASSERT_TRUE(directory.isValid());
    // The file's name and content are both used later: the name provokes the question about
    // replacing, and the content is read back after the dialog has gone.
    const QString existing = directory.filePath(QStringLiteral("old.bmp"));
    ASSERT_TRUE(write_file(existing, "an older picture"));
    ASSERT_TRUE(QDir(directory.path()).mkdir(QStringLiteral("a-folder")));
    on_dialog_of(command_save, [&](QWidget* widget) {
        // The checks below reach into the child widgets of Qt's own file dialog, so another kind
        // of window ends the script here.
        auto* dialog = qobject_cast<QFileDialog*>(widget);
        ASSERT_NE(dialog, nullptr);
        // The program's own texts.
        EXPECT_EQ(dialog->windowTitle(), QStringLiteral("Сохранить"));
        EXPECT_EQ(dialog->nameFilters(), (QStringList{QStringLiteral("Bitmap Files(*.bmp)"),
                                                      QStringLiteral("PNG Files(*.png)"),
                                                      QStringLiteral("SVG Files(*.svg)")}));
        // Qt's.
        EXPECT_EQ(button_text(dialog, QDialogButtonBox::AcceptRole), QStringLiteral("&Сохранить"));
        EXPECT_EQ(button_text(dialog, QDialogButtonBox::RejectRole), QStringLiteral("Отмена"));
        // The object names are the ones Qt gives the widgets inside its dialog, not names of this
        // program. If Qt renamed one, its entry would be absent from the map and the comparison
        // would fail.
        const Texts labels =
            texts_of<QLabel>(dialog,
                             {QStringLiteral("lookInLabel"), QStringLiteral("fileNameLabel"),
                              QStringLiteral("fileTypeLabel")},
                             [](QLabel* label) { return label->text(); });
        EXPECT_EQ(labels,
                  (Texts{{QStringLiteral("lookInLabel"), QStringLiteral("Перейти к:")},
                         {QStringLiteral("fileNameLabel"), QStringLiteral("&Имя файла:")},
                         {QStringLiteral("fileTypeLabel"), QStringLiteral("Типы файлов:")}}));
        const Texts tips = texts_of<QToolButton>(
            dialog,
            {QStringLiteral("backButton"), QStringLiteral("toParentButton"),
             QStringLiteral("newFolderButton"), QStringLiteral("detailModeButton")},
            [](QToolButton* button) { return button->toolTip(); });
        EXPECT_EQ(tips,
                  (Texts{{QStringLiteral("backButton"), QStringLiteral("Назад")},
                         {QStringLiteral("toParentButton"), QStringLiteral("Родительский каталог")},
                         {QStringLiteral("newFolderButton"), QStringLiteral("Создать папку")},
                         {QStringLiteral("detailModeButton"), QStringLiteral("Подробный вид")}}));
        auto* files = dialog->findChild<QTreeView*>(QStringLiteral("treeView"));
        ASSERT_NE(files, nullptr);
        // Collected in column order. The type is the third column, index 2, which is the column
        // that the search through the rows below reads.
        QStringList columns;
        for (int column = 0; column < files->model()->columnCount(); ++column)
            columns.append(files->model()->headerData(column, Qt::Horizontal).toString());
        EXPECT_EQ(columns, (QStringList{QStringLiteral("Имя"), QStringLiteral("Размер"),
                                        QStringLiteral("Тип"), QStringLiteral("Дата изменения")}));

        // The type of a folder and of a picture, as the list shows them.
        dialog->setDirectory(directory.path());
        QString folder_type;
        QString picture_type;
        // Qt's file system model reads a folder in the background, so the rows are not there right
        // after setDirectory. Each look goes through the rows afresh, and the wait serves the
        // events that bring them in.
        EXPECT_TRUE(wait_until([&] {
            const QAbstractItemModel* model = files->model();
            // Fetched anew at each look: a model index is not meant to be kept while the model
            // changes, and the view's root moves when the directory does.
            const QModelIndex root = files->rootIndex();
            for (int row = 0; row < model->rowCount(root); ++row) {
                const QString name = model->index(row, 0, root).data().toString();
                const QString type = model->index(row, 2, root).data().toString();
                if (name == QStringLiteral("a-folder"))
                    folder_type = type;
                else if (name == QStringLiteral("old.bmp"))
                    picture_type = type;
            }
            // Both rows must have appeared with a type. A look that finds only the folder, say,
            // goes on waiting for the picture.
            return !folder_type.isEmpty() && !picture_type.isEmpty();
        }));
        EXPECT_EQ(folder_type, QStringLiteral("Папка"));
        EXPECT_EQ(picture_type, QStringLiteral("Изображение Windows BMP"));

        // The question before a file is replaced, and its answers.
        auto* name_field = dialog->findChild<QLineEdit*>(QStringLiteral("fileNameEdit"));
        ASSERT_NE(name_field, nullptr);
        name_field->setFocus();
        // A bare name is taken relative to the directory set above, so it means the file that
        // already exists there, and accepting it raises the question.
        name_field->setText(QStringLiteral("old.bmp"));
        QStringList answers;
        // The question runs its own event loop inside the key press, so keyClick does not return
        // until the box is answered. That is why the answer is given by a callback and not by code
        // after the key press.
        const Boxes questions =
            boxes_shown_by([&] { QTest::keyClick(name_field, Qt::Key_Return); },
                           [&](QWidget* box) {
                               auto* question = qobject_cast<QMessageBox*>(box);
                               ASSERT_NE(question, nullptr);
                               for (QAbstractButton* button : question->buttons())
                                   answers.append(button->text());
                               // No turns down only the replacement. The file dialog stays open
                               // without accepting the name, and on_dialog_of then rejects it, so
                               // no save goes through.
                               question->button(QMessageBox::No)->click();
                           });
        // Must stop the script when there was no question, since the next check reads the first
        // element.
        ASSERT_EQ(questions.size(), 1u);
        EXPECT_EQ(questions[0].text, QStringLiteral("old.bmp уже существует.\nЗаменить его?"));
        // The order of the buttons in a message box depends on the platform and style, so it is
        // taken out of the comparison. Sorted by character code, "&Да" comes before "&Нет".
        answers.sort();
        EXPECT_EQ(answers, (QStringList{QStringLiteral("&Да"), QStringLiteral("&Нет")}));
    });
    // Read after the command has returned, so it covers the refused replacement as well as the
    // rejected dialog: neither may have touched the file.
    EXPECT_EQ(file_content(existing), QByteArray("an older picture"));
}

TEST_F(ToolkitTranslation, PrintDialogSpeaksRussian) {
    on_dialog_of(command_print, [](QWidget* dialog) {
        ASSERT_NE(qobject_cast<QPrintDialog*>(dialog), nullptr);
        EXPECT_EQ(dialog->windowTitle(), QStringLiteral("Печать"));
        EXPECT_EQ(button_text(dialog, QDialogButtonBox::AcceptRole), QStringLiteral("&Печать"));
        EXPECT_EQ(button_text(dialog, QDialogButtonBox::RejectRole), QStringLiteral("Отмена"));
        const Texts groups = texts_of<QGroupBox>(
            dialog, {QStringLiteral("printerGroup"), QStringLiteral("gbPrintRange")},
            [](QGroupBox* group) { return group->title(); });
        EXPECT_EQ(groups,
                  (Texts{{QStringLiteral("printerGroup"), QStringLiteral("Принтер")},
                         {QStringLiteral("gbPrintRange"), QStringLiteral("Диапазон печати")}}));
        auto* printers = dialog->findChild<QComboBox*>(QStringLiteral("printers"));
        ASSERT_NE(printers, nullptr);
        // Guards the index below: with an empty list, count() - 1 would be -1.
        ASSERT_GT(printers->count(), 0);
        // Printing to a file is the last entry, after whatever printers the machine has, so the
        // check holds with or without real printers.
        EXPECT_EQ(printers->itemText(printers->count() - 1), QStringLiteral("Печать в файл (PDF)"));
    });
}

// The items of the menu that a scroll bar opens on a right click, separators left out.
QStringList scroll_bar_menu(QScrollBar* bar) {
    // Opening the menu blocks: the scroll bar runs it in an event loop of its own until it closes.
    // The reader is therefore queued first with a zero timer, fires inside that loop, copies the
    // texts and closes the menu, which lets sendEvent return. If no menu opens, the list stays
    // empty and the caller's comparison fails.
    QStringList items;
    bool looked = false;
    QTimer::singleShot(0, [&] {
        wait_until([] { return QApplication::activePopupWidget() != nullptr; }, 3000);
        if (auto* menu = qobject_cast<QMenu*>(QApplication::activePopupWidget())) {
            for (QAction* action : menu->actions()) {
                if (!action->isSeparator())
                    items.append(action->text());
            }
            menu->close();
        }
        // Set whether or not a menu was found: it says that the timer's function is done, not that
        // it succeeded.
        looked = true;
    });
    // The event carries the same point twice, in the bar's own pixels and on the screen. For a bar
    // of 800 x 16 the inner point is (400, 8).
    const QPoint inside(bar->width() / 2, bar->height() / 2);
    QContextMenuEvent click(QContextMenuEvent::Mouse, inside, bar->mapToGlobal(inside));
    QApplication::sendEvent(bar, &click);
    // The timer's function refers to items and looked, which live in this call. If sendEvent came
    // back without opening a menu, the function may not have run yet, and returning now would
    // leave it with dangling references.
    EXPECT_TRUE(wait_until([&] { return looked; }));
    return items;
}

TEST_F(ToolkitTranslation, ScrollBarMenusSpeakRussian) {
    auto* scroll_area = qobject_cast<QScrollArea*>(platform::drawing_window_widget());
    ASSERT_NE(scroll_area, nullptr);
    // The bars appear only once the layout has compared the surface with the viewport, which takes
    // events. Both are awaited, as both menus are opened below.
    ASSERT_TRUE(wait_until([&] {
        return scroll_area->horizontalScrollBar()->isVisible() &&
               scroll_area->verticalScrollBar()->isVisible();
    }));
    // The order is that of the menu: to this place, to the two ends, by a page, by a step. The two
    // bars share only the first text, so each needs its own list.
    EXPECT_EQ(scroll_bar_menu(scroll_area->horizontalScrollBar()),
              (QStringList{QStringLiteral("Прокрутить сюда"), QStringLiteral("К левой границе"),
                           QStringLiteral("К правой границе"), QStringLiteral("На страницу влево"),
                           QStringLiteral("На страницу вправо"), QStringLiteral("Прокрутить влево"),
                           QStringLiteral("Прокрутить вправо")}));
    EXPECT_EQ(scroll_bar_menu(scroll_area->verticalScrollBar()),
              (QStringList{QStringLiteral("Прокрутить сюда"), QStringLiteral("Вверх"),
                           QStringLiteral("Вниз"), QStringLiteral("На страницу вверх"),
                           QStringLiteral("На страницу вниз"), QStringLiteral("Прокрутить вверх"),
                           QStringLiteral("Прокрутить вниз")}));
}

TEST_F(ToolkitTranslation, DrawingWindowSystemMenuSpeaksRussian) {
    // The search goes through all descendants of the frame. Exactly one window is required, so
    // that windows[0] is certain to be the drawing window opened for the suite.
    const QList<QMdiSubWindow*> windows = platform::frame()->findChildren<QMdiSubWindow*>();
    ASSERT_EQ(windows.size(), 1);
    ASSERT_NE(windows[0]->systemMenu(), nullptr);
    QStringList items;
    // The system menu exists without being shown, so its actions can be read directly, with no
    // timer or popup. Disabled items are listed too, so the result does not depend on the window's
    // state.
    for (QAction* action : windows[0]->systemMenu()->actions()) {
        if (!action->isSeparator())
            items.append(action->text());
    }
    EXPECT_EQ(items,
              (QStringList{QStringLiteral("&Восстановить"), QStringLiteral("&Переместить"),
                           QStringLiteral("&Размер"), QStringLiteral("&Свернуть"),
                           QStringLiteral("Р&аспахнуть"), QStringLiteral("Оставаться &сверху"),
                           QStringLiteral("&Закрыть")}));
}

// The lines of the text that speak of Qt's translation.
QStringList translation_lines(const QString& text) {
    // Picks lines by the translation's file name, which stays the same whatever the wording around
    // it, so other output on the error stream does not disturb the count.
    QStringList lines;
    for (const QString& line : text.split(QLatin1Char('\n'))) {
        if (line.contains(QStringLiteral("qtbase_ru.qm")))
            lines.append(line);
    }
    return lines;
}

TEST(ToolkitTranslationFallback, AMissingTranslationIsSaidInOneLineAndRefused) {
    QTemporaryDir empty;
    ASSERT_TRUE(empty.isValid());
    // Only the load runs under the capture. The captured text is taken before any check, which
    // also ends the capture, so that failure messages are not swallowed.
    testing::internal::CaptureStderr();
    const bool loaded = platform::load_toolkit_translation(empty.path());
    const QString said = QString::fromStdString(testing::internal::GetCapturedStderr());
    EXPECT_FALSE(loaded);
    // Counting line ends requires the one line to be finished as well: a text without its newline
    // would count 0.
    EXPECT_EQ(said.count(QLatin1Char('\n')), 1) << said.toStdString();
    EXPECT_TRUE(said.startsWith(QStringLiteral("dragon: "))) << said.toStdString();
    EXPECT_TRUE(said.contains(empty.path())) << said.toStdString();
    EXPECT_TRUE(said.contains(QStringLiteral("qt6-translations-l10n"))) << said.toStdString();
}

// The program itself, started where Qt looks for its translations in an empty folder (a qt.conf
// beside the binary says where), and where Qt's own folder is: only the first says that Qt speaks
// English, in one line, and both run on until they are stopped.
TEST(ToolkitTranslationFallback, TheProgramRunsOnInEnglishWithoutTheTranslation) {
    // Made under the current directory rather than the system's temporary one, which is often
    // another file system, where a hard link can't be made. Qt replaces the XXXXXX with random
    // characters.
    QTemporaryDir place(QDir::currentPath() + QStringLiteral("/translation-XXXXXX"));
    ASSERT_TRUE(place.isValid());
    // The program needs a folder of its own because Qt looks for qt.conf in the folder of the
    // running executable. A symbolic link would not do: it is resolved to its target, and Qt would
    // look beside the built binary instead.
    const QString binary = place.filePath(QStringLiteral("dragon"));
    // A hard link where the build is on the same disk, else a copy.
    if (::link(DRAGON_BINARY, QFile::encodeName(binary).constData()) != 0) {
        ASSERT_TRUE(QFile::copy(QStringLiteral(DRAGON_BINARY), binary));
    }
    const QString empty_folder = place.filePath(QStringLiteral("no-translations"));
    ASSERT_TRUE(QDir().mkpath(empty_folder));

    struct RunCase {
        const char* what;
        bool without_translation;
    };
    // The case with a qt.conf comes first and the plain one second, both with the same binary in
    // the same folder, so the configuration is the only difference between the runs.
    for (const RunCase run_case : {RunCase{"without the translation", true},
                                   RunCase{"with Qt's own translation folder", false}}) {
        SCOPED_TRACE(run_case.what);
        // Clears what the previous round left. Otherwise the second run would still be sent to the
        // empty folder. In the first round there is nothing to remove, and the result is ignored.
        QFile::remove(place.filePath(QStringLiteral("qt.conf")));
        if (run_case.without_translation) {
            // Qt's own places, as this process has them, but for the translations.
            QByteArray paths = "[Paths]\n";
            // Once a qt.conf has a Paths section, entries it leaves out fall back to defaults
            // under the prefix, not to the places this process uses. Without these lines the
            // program could miss its plugins, the offscreen platform among them, and fail for a
            // reason that has nothing to do with translations.
            const std::pair<const char*, QLibraryInfo::LibraryPath> kept[] = {
                {"Prefix", QLibraryInfo::PrefixPath},
                {"Libraries", QLibraryInfo::LibrariesPath},
                {"LibraryExecutables", QLibraryInfo::LibraryExecutablesPath},
                {"Data", QLibraryInfo::DataPath},
                {"ArchData", QLibraryInfo::ArchDataPath},
                {"Plugins", QLibraryInfo::PluginsPath},
            };
            for (const auto& [key, path] : kept)
                paths += QByteArray(key) + '=' + QFile::encodeName(QLibraryInfo::path(path)) + '\n';
            paths += "Translations=" + QFile::encodeName(empty_folder) + '\n';
            ASSERT_TRUE(write_file(place.filePath(QStringLiteral("qt.conf")), paths));
        }
        // Made anew for each round. Its destructor kills a process that is still running, so a
        // failed ASSERT leaves no program behind.
        QProcess program;
        QProcessEnvironment environment = QProcessEnvironment::systemEnvironment();
        environment.insert(QStringLiteral("QT_QPA_PLATFORM"), QStringLiteral("offscreen"));
        program.setProcessEnvironment(environment);
        program.start(binary, {});
        ASSERT_TRUE(program.waitForStarted(5000));
        // Up and waiting for the video memory answer: a second is long enough to have said it.
        QString said;
        QElapsedTimer waited;
        waited.start();
        // Gathers the error output in slices of at most about 100 ms for 1.5 seconds in all, and
        // stops early if the program ends by itself.
        while (waited.elapsed() < 1500 && program.state() == QProcess::Running) {
            program.waitForReadyRead(100);
            said += QString::fromLocal8Bit(program.readAllStandardError());
        }
        // Still running at this point is what shows that the program went on. The exit status in
        // the message means something only when it did not.
        EXPECT_EQ(program.state(), QProcess::Running)
            << "it ended with status " << program.exitCode() << ": " << said.toStdString();
        program.kill();
        program.waitForFinished(5000);
        // Reads what arrived between the last slice and the end of the process, so a late line is
        // counted too.
        said += QString::fromLocal8Bit(program.readAllStandardError());
        const QStringList lines = translation_lines(said);
        if (run_case.without_translation) {
            // One line exactly, and it must name the empty folder, which shows that the qt.conf
            // was in force and not some other cause at work.
            ASSERT_EQ(lines.size(), 1) << said.toStdString();
            EXPECT_TRUE(lines[0].contains(empty_folder)) << lines[0].toStdString();
        } else {
            // This holds only where Qt's own folder has the Russian translation installed.
            EXPECT_TRUE(lines.isEmpty()) << said.toStdString();
        }
    }
}

} // namespace
