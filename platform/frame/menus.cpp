// The program's menus: collected before the frame exists, then built into its bar as QActions with
// their keys; numbered among the program's own menus, whatever else the bar carries: the platform's
// "Вид" after the first of them, and in its corners the maximised drawing window's menu and
// buttons.
#include "platform/frame/menus.h"

#include "platform/frame/view_menu.h"
#include "platform/qt_text.h"
#include "platform/test_access.h"
#include "platform/threads.h"
#include "platform/window_services.h"

#include <QAction>
#include <QKeySequence>
#include <QMainWindow>
#include <QMenu>
#include <QMenuBar>
#include <QShortcut>

#include <vector>

namespace {

struct MenuItem {
    std::int32_t flags;
    QString text;
    menu_routine routine;
    bool checked = false;
    QAction* action = nullptr;
    std::vector<std::int32_t> later_flags; // set before the bar was built, applied in order
};

struct Menu {
    std::int32_t flags;
    QString title;
    std::vector<MenuItem> items;
    QMenu* menu = nullptr;
};

// The window thread's own; the other thread reaches it through call_on_window_thread.
std::vector<Menu> menus;
QMainWindow* menu_frame = nullptr;

// Shown exactly as given: an ampersand is a character, not a mnemonic.
QString without_mnemonics(const QString& text) {
    QString shown = text;
    return shown.replace(u'&', QStringLiteral("&&"));
}

std::int32_t state_of(const MenuItem& item) {
    const std::int32_t enabled = item.action->isEnabled() ? menu_enabled : menu_grayed;
    return enabled | (item.checked ? menu_checked : menu_unchecked);
}

void apply_flags(MenuItem& item, std::int32_t flags) {
    QAction* action = item.action;
    if (flags & (menu_grayed | menu_disabled))
        action->setEnabled(false);
    else if (flags & menu_enabled)
        action->setEnabled(true);
    if (flags & menu_checked)
        item.checked = true;
    else if (flags & menu_unchecked)
        item.checked = false;
    if (flags & (menu_checked | menu_unchecked)) {
        action->setCheckable(true);
        action->setChecked(item.checked);
    }
    if (flags & menu_separator)
        action->setSeparator(true);
}

// Alt+Enter runs the full-screen command from anywhere in the frame while its item is enabled.
// The keys live in shortcuts of their own, so the menu shows only the item's text.
void add_full_screen_keys(QAction* action) {
    const QKeySequence keys[] = {
        QKeySequence(Qt::ALT | Qt::Key_Return),
        QKeySequence(Qt::ALT | Qt::Key_Enter),
        QKeySequence(QKeyCombination(Qt::AltModifier | Qt::KeypadModifier, Qt::Key_Enter)),
    };
    for (const QKeySequence& key : keys) {
        auto* shortcut = new QShortcut(key, menu_frame);
        shortcut->setContext(Qt::WindowShortcut);
        QObject::connect(shortcut, &QShortcut::activated, action, [action] {
            if (action->isEnabled() && !action->isSeparator())
                action->trigger();
        });
    }
}

// The keys of the standard commands, as the common desktops have them.
struct StandardCommandKey {
    menu_routine routine;
    QKeyCombination key;
};

const StandardCommandKey standard_command_keys[] = {
    {command_save, Qt::CTRL | Qt::Key_S},
    {command_print, Qt::CTRL | Qt::Key_P},
    {command_exit, Qt::CTRL | Qt::Key_Q},
};

// The item's key: the program's for its own item at that place, the platform's for a standard
// command, or none.
QKeySequence key_of(std::size_t menu_index, std::size_t item_index, menu_routine routine) {
    for (const MenuKey& key : menu_keys) {
        if (key.menu == static_cast<std::int32_t>(menu_index + 1) &&
            key.item == static_cast<std::int32_t>(item_index + 1))
            return QKeySequence(platform::shown_text(key.key), QKeySequence::PortableText);
    }
    for (const StandardCommandKey& key : standard_command_keys) {
        if (key.routine == routine)
            return QKeySequence(key.key);
    }
    return {};
}

void build_item(Menu& menu, std::size_t index) {
    MenuItem& item = menu.items[index];
    item.action = menu.menu->addAction(without_mnemonics(item.text));
    apply_flags(item, item.flags);
    for (std::int32_t flags : item.later_flags)
        apply_flags(item, flags);
    item.later_flags.clear();
    // The item is found again by position: the vector may move while menus grow.
    const std::size_t menu_index = static_cast<std::size_t>(&menu - menus.data());
    // Shown beside the text as Qt shows a shortcut; like the item, it is grayed with it.
    item.action->setShortcut(key_of(menu_index, index, item.routine));
    QObject::connect(item.action, &QAction::triggered, item.action, [menu_index, index] {
        MenuItem& chosen = menus[menu_index].items[index];
        // Only flags check or uncheck an item; a click does not toggle it.
        if (chosen.action->isCheckable())
            chosen.action->setChecked(chosen.checked);
        if (chosen.routine != nullptr)
            chosen.routine(state_of(chosen));
    });
    if (item.routine == command_full_screen)
        add_full_screen_keys(item.action);
}

void build_menu(Menu& menu) {
    menu.menu = menu_frame->menuBar()->addMenu(without_mnemonics(menu.title));
    if (menu.flags & (menu_grayed | menu_disabled))
        menu.menu->menuAction()->setEnabled(false);
    for (std::size_t index = 0; index < menu.items.size(); ++index)
        build_item(menu, index);
    // The platform's own "Вид" follows the program's first menu, outside its numbering.
    if (&menu == &menus.front())
        platform::add_view_menu(*menu_frame->menuBar());
}

bool append_on_window_thread(std::int32_t menu, std::int32_t flags, const QString& text,
                             menu_routine routine) {
    const auto count = static_cast<std::int32_t>(menus.size());
    if (menu < 1 || menu > count + 1)
        return false;
    if (menu == count + 1) {
        // A menu's title calls nothing: its routine is accepted and unused.
        menus.push_back(Menu{flags, text, {}, nullptr});
        if (menu_frame != nullptr)
            build_menu(menus.back());
        return true;
    }
    Menu& owner = menus[menu - 1];
    owner.items.push_back(MenuItem{flags, text, routine, false, nullptr, {}});
    if (menu_frame != nullptr)
        build_item(owner, owner.items.size() - 1);
    return true;
}

MenuItem* find_item(std::int32_t menu, std::int32_t item) {
    if (menu < 1 || menu > static_cast<std::int32_t>(menus.size()))
        return nullptr;
    std::vector<MenuItem>& items = menus[menu - 1].items;
    if (item < 1 || item > static_cast<std::int32_t>(items.size()))
        return nullptr;
    return &items[item - 1];
}

// Opens the first menu with its first item that can be chosen highlighted, as Alt and Down open
// it: Return then chooses that item at once.
void open_first_menu() {
    if (menus.empty() || menus.front().menu == nullptr)
        return;
    QMenu* first = menus.front().menu;
    if (!first->menuAction()->isEnabled())
        return;
    menu_frame->menuBar()->setActiveAction(first->menuAction());
    for (QAction* action : first->actions()) {
        if (action->isEnabled() && action->isVisible() && !action->isSeparator()) {
            first->setActiveAction(action);
            return;
        }
    }
}

} // namespace

namespace platform {

void build_menu_bar(QMainWindow& frame) {
    menu_frame = &frame;
    for (Menu& menu : menus)
        build_menu(menu);
    // F10 opens the first menu, as on the common desktops; Alt alone selects it.
    auto* first_menu_key = new QShortcut(QKeySequence(Qt::Key_F10), &frame);
    first_menu_key->setContext(Qt::WindowShortcut);
    QObject::connect(first_menu_key, &QShortcut::activated, &frame, open_first_menu);
}

// For tests (platform/test_access.h).
QMenu* program_menu(int menu) {
    if (menu < 1 || menu > static_cast<int>(menus.size()))
        return nullptr;
    return menus[menu - 1].menu;
}

QAction* program_menu_item(int menu, int item) {
    MenuItem* found = find_item(menu, item);
    return found == nullptr ? nullptr : found->action;
}

} // namespace platform

bool append_menu_item(std::int32_t menu, std::int32_t flags, text_view text, menu_routine routine) {
    const QString shown = platform::shown_text(text);
    bool appended = false;
    platform::call_on_window_thread(
        [&] { appended = append_on_window_thread(menu, flags, shown, routine); });
    return appended;
}

bool set_menu_item_flags(std::int32_t menu, std::int32_t item, std::int32_t flags) {
    bool found = false;
    platform::call_on_window_thread([&] {
        MenuItem* target = find_item(menu, item);
        if (target == nullptr)
            return;
        found = true;
        if (target->action != nullptr)
            apply_flags(*target, flags);
        else
            target->later_flags.push_back(flags);
    });
    return found;
}

// The routine of the menus' titles and of the separators, which does nothing: the item's state is
// accepted and unused.
void command_none(std::int32_t /*item_state*/) {}
